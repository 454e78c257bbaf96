#pragma once

#include "AAX_ICollection.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Describes the plug-in to an AAX host: one effect, learnt from a processor
// made for the purpose, with one component per pair of main layouts that the
// processor accepts.
class AAXEffectDescription
{
public:
    static AAX_Result describe (AAX_ICollection& collection);

private:
    static AAX_Result describeEffect (AAX_IEffectDescriptor& descriptor, juce::AudioProcessor& processor);
    static AAX_Result describeComponent (AAX_IComponentDescriptor& component, const juce::AudioProcessor& processor,
                                         const juce::AudioProcessor::BusesLayout& layout);
};
