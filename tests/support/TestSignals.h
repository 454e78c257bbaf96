#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace TestSupport
{
    // Uniform white noise from -level to level on every channel.
    inline void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float level)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, level * (random.nextFloat() * 2.0f - 1.0f));
    }

    inline bool isFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;

        return true;
    }

    // Blocks of noise through a processor, as many channels as its buses
    // have; whether every block came out finite.
    inline bool processNoise (juce::AudioProcessor& processor, int numBlocks, int blockSize, juce::Random& random, float level)
    {
        juce::AudioBuffer<float> buffer (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()),
                                         blockSize);
        juce::MidiBuffer midi;
        bool finite = true;

        for (int block = 0; block < numBlocks; ++block)
        {
            fillWithNoise (buffer, random, level);
            processor.processBlock (buffer, midi);
            finite = finite && isFinite (buffer);
        }

        return finite;
    }
}
