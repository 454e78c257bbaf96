#pragma once

#include "AudioBlockWriter.h"
#include "RenderOptions.h"
#include "TAMSELAudioProcessor.h"

#include <functional>

// Runs a whole file through the plug-in's own processor, block by block, as a
// host would: parameters set through the value tree state, the bus layout
// matched to the file, prepared once, then processBlock until the end.
class OfflineRenderer
{
public:
    OfflineRenderer (const RenderOptions& options, int numChannels, double sampleRate);
    ~OfflineRenderer();

    // Returns the peak gain reduction in dB (0 or above): the largest that any
    // channel's record published at the end of a block. Throws RenderError on
    // an unreadable block or a sample that is not finite.
    float render (juce::AudioFormatReader& reader, AudioBlockWriter& writer,
                  const std::function<void (double fraction)>& progress);

private:
    void setParameter (const juce::String& id, float value);

    TAMSELAudioProcessor processor;
    juce::AudioBuffer<float> buffer; // one block, sized here: processing allocates nothing
    juce::MidiBuffer midi;
    int numChannels, blockSize;
    double sampleRate;
};
