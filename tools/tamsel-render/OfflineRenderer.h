#pragma once

#include "AudioBlockWriter.h"
#include "RenderOptions.h"
#include "TAMSELAudioProcessor.h"

#include <functional>

class ActivityPlot;

// Runs a whole file through the plug-in's own processor, block by block, as a
// host would: parameters set through the value tree state, the bus layout
// matched to the file, prepared once, then processBlock until the end.
class OfflineRenderer
{
public:
    // What the processor did to the file, from every sample's gain (the
    // records gather it over each block), so the block size changes nothing.
    struct Activity
    {
        float peakReductionDb = 0.0f; // the largest reduction, 0 or above
        double reducingShare = 0.0;   // share of the samples reduced, over every channel
    };

    OfflineRenderer (const RenderOptions& options, int numChannels, double sampleRate);
    ~OfflineRenderer();

    // The value the processor holds, in the parameter's own units (snapped to its step).
    float parameterValue (const char* id) const;

    // The same value as hosts show it, with its unit.
    juce::String parameterText (const char* id) const;

    // Throws RenderError on an unreadable block or a sample that is not
    // finite. A plot, if given, sees each block before and after processing.
    Activity render (juce::AudioFormatReader& reader, AudioBlockWriter& writer, ActivityPlot* plot,
                     const std::function<void (double fraction)>& progress);

private:
    void setParameter (const juce::String& id, float value);

    // Throws RenderError naming the first sample of the block in the buffer that is not finite.
    void checkFinite (juce::int64 position, int numSamples) const;

    TAMSELAudioProcessor processor;
    juce::AudioBuffer<float> buffer; // one block, sized here: processing allocates nothing
    juce::MidiBuffer midi;
    int numChannels, blockSize;
    double sampleRate;
};
