/*
 * Feeds a file through the processor in blocks of a fixed size and gathers what it did to the
 * gain. The constructor settles layout, parameters and preparation in that order, and render may
 * then be called. Each block passes through one shared buffer: read, checked, shown to the plot,
 * processed in place, measured and written, so the order of those steps matters.
 */
#include "OfflineRenderer.h"

#include "ActivityPlot.h"
#include "ParameterTable.h"
#include "RenderError.h"

#include <cmath>
#include <sstream>

OfflineRenderer::OfflineRenderer (const RenderOptions& options, int channels, double rate)
    : buffer (channels, options.blockSize),
      numChannels (channels),
      blockSize (options.blockSize),
      sampleRate (rate)
{
    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);

    if (! processor.setBusesLayout (layout))
        throw RenderError ("the processor refuses a " + std::to_string (numChannels) + "-channel layout");

    // Parameters are set before prepareToPlay, so the processor is prepared with the values it
    // will render with. Bypass and filter mode follow the map and so win over an entry with the
    // same id.
    for (const auto& [id, value] : options.parameterValues)
        setParameter (id, value);

    setParameter (ParameterIds::bypass, options.bypass ? 1.0f : 0.0f);
    setParameter (ParameterIds::filterMode, (float) options.filterMode);

    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

OfflineRenderer::~OfflineRenderer()
{
    processor.releaseResources();
}

void OfflineRenderer::setParameter (const juce::String& id, float value)
{
    // The id must name a parameter of the processor, which the assertion checks in debug builds
    // only. The value comes in the parameter's own units and is mapped to the 0 to 1 range that
    // setValueNotifyingHost takes.
    auto* parameter = processor.valueTreeState.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float OfflineRenderer::parameterValue (const char* id) const
{
    return processor.valueTreeState.getRawParameterValue (id)->load();
}

juce::String OfflineRenderer::parameterText (const char* id) const
{
    return processor.valueTreeState.getParameter (id)->getCurrentValueAsText();
}

void OfflineRenderer::checkFinite (juce::int64 position, int numSamples) const
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            if (! std::isfinite (samples[i]))
            {
                // The time counts from the start of the file: index 480 of the block at 96000, at
                // 48000 Hz, reads 2.010 s.
                std::ostringstream where;
                where.precision (3);
                where << std::fixed << (double) (position + i) / sampleRate;
                throw RenderError ("the input has a sample that is not a number (NaN or infinity) at "
                                   + where.str() + " s, channel " + std::to_string (ch + 1));
            }
        }
    }
}

OfflineRenderer::Activity OfflineRenderer::render (juce::AudioFormatReader& reader, AudioBlockWriter& writer, ActivityPlot* plot,
                                                   const std::function<void (double)>& progress)
{
    const auto length = reader.lengthInSamples;
    auto peakReductionDb = 0.0f;
    juce::int64 reducedSamples = 0; // over every channel

    for (juce::int64 position = 0; position < length; position += blockSize)
    {
        // The last block may be shorter: 1100 samples in blocks of 512 give 512, 512 and 76. An
        // empty file skips the loop, so progress is not called.
        const auto numSamples = (int) std::min<juce::int64> (blockSize, length - position);

        if (! reader.read (&buffer, 0, numSamples, position, true, true))
            throw RenderError ("cannot read the input file at sample " + std::to_string (position));

        checkFinite (position, numSamples);

        // A view of the block's length over the one buffer, as a host hands over a short last block.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), numChannels, numSamples);

        // processBlock overwrites the block, so the plot must take the input before it.
        if (plot != nullptr)
            plot->addInput (block, position);

        processor.processBlock (block, midi);

        auto blockDeepestGain = 1.0f, blockEnvelope = 0.0f;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            // These records describe the block just processed, so they are read before the next
            // one. The smallest gain of the channels is the deepest reduction: gains of 0.8 and
            // 0.5 give 0.5, about 6 dB.
            const auto& state = *processor.channelStates[ch];
            blockDeepestGain = std::min (blockDeepestGain, state.lastBlock.deepestGain);
            blockEnvelope = std::max (blockEnvelope, state.envelope);
            reducedSamples += state.lastBlock.reducedSamples;
        }

        // The floor keeps a gain of zero finite, as 100 dB of reduction.
        const auto blockReductionDb = blockDeepestGain < 1.0f ? -juce::Decibels::gainToDecibels (blockDeepestGain, -100.0f) : 0.0f;
        peakReductionDb = std::max (peakReductionDb, blockReductionDb);

        if (plot != nullptr)
            plot->addBlockEnd (position, numSamples, blockEnvelope, blockReductionDb);

        writer.write (block, numSamples);
        progress ((double) (position + numSamples) / (double) length);
    }

    Activity activity;
    activity.peakReductionDb = peakReductionDb;
    // The count runs over every channel, so the divisor does too: 500 reduced samples in one
    // channel of a 1000-sample stereo file give 0.25.
    activity.reducingShare = length > 0 ? (double) reducedSamples / (double) (length * numChannels) : 0.0;
    return activity;
}
