#include "ParameterTable.h"

juce::AudioProcessorValueTreeState::ParameterLayout makeParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : floatParameterSpecs)
    {
        const juce::NormalisableRange<float> range (spec.minimum, spec.maximum, spec.step, spec.skew);
        const auto decimals = spec.decimals;
        const juce::String suffix (spec.suffix);

        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { spec.id }, spec.name, range, spec.defaultValue,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                [decimals, suffix] (float value, int) { return juce::String (value, decimals) + suffix; })));
    }

    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ParameterIds::bypass }, bypassName, false));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParameterIds::filterMode }, filterModeName,
                                                              juce::StringArray (filterModeChoices.data(), (int) filterModeChoices.size()), 0));
    return layout;
}
