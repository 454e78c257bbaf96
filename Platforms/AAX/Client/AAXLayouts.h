#pragma once

#include "AAX_Types.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// JUCE's list of AAX layouts: the channel sets a main bus can take in AAX, in
// JUCE's order. A set's position in it is also what JUCE's default plug-in
// IDs are made from.
class AAXLayouts
{
public:
    struct Layout
    {
        AAX_EStemFormat stemFormat;
        juce::AudioChannelSet channels;
    };

    // Position 0 is the disabled set: no bus in that direction.
    static const std::vector<Layout>& getAll();

    // -1 for a set that AAX has no stem format for.
    static int indexOf (const juce::AudioChannelSet& channels);

    // The four characters "jcaa" (native) or "jyaa" (AudioSuite), the third
    // advanced along the ID alphabet by the input set's position, the fourth
    // by the output set's.
    static AAX_CTypeID getPluginID (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output, bool forAudioSuite);
};
