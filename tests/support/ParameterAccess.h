#pragma once

#include "TAMSELAudioProcessor.h"

#include <vector>

// How the tests reach the parameters: as a host does, by identifier and
// through normalised values.
namespace TestSupport
{
    // Every parameter's normalised value in host order: what a host saves and compares.
    inline std::vector<float> allParameterValues (juce::AudioProcessor& processor)
    {
        std::vector<float> values;

        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());

        return values;
    }

    // Only for identifiers of the parameter table, which every processor has.
    inline juce::RangedAudioParameter& parameter (TAMSELAudioProcessor& processor, const char* id)
    {
        return *processor.valueTreeState.getParameter (id);
    }

    // A value in the parameter's own units, set as a host-notified change.
    inline void setParameterValue (TAMSELAudioProcessor& processor, const char* id, float value)
    {
        auto& param = parameter (processor, id);
        param.setValueNotifyingHost (param.convertTo0to1 (value));
    }
}
