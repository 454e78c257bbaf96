// The built VST3 as a host runs it: loaded through JUCE's VST3 hosting
// classes, prepared for 48 kHz stereo in 512-frame blocks and fed a stretch of
// looped material. Prints the thread CPU seconds spent inside processBlock and
// the largest difference from the reference output it was given.
//
//   tamsel-hosted-timer BUNDLE MATERIAL THRESHOLD_DB FRAMES [REFERENCE]
//
// MATERIAL holds the two channels one after the other as 32-bit floats;
// REFERENCE, if given, the output expected for the first blocks, laid out
// the same way (the engine's own output, so the hosted plug-in is seen to do
// the same work).

#include <juce_audio_processors/juce_audio_processors.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

std::vector<float> readFloats (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.getSize() < numChannels * sizeof (float))
        return {};

    std::vector<float> values (data.getSize() / sizeof (float));
    std::memcpy (values.data(), data.getData(), values.size() * sizeof (float));
    return values;
}

int fail (const juce::String& message)
{
    std::fprintf (stderr, "tamsel-hosted-timer: %s\n", message.toRawUTF8());
    return 1;
}

// The material, channel after channel, looped: a block can start at any frame.
struct LoopedMaterial
{
    std::vector<float> samples;
    size_t length = samples.size() / numChannels;

    void copyInto (juce::AudioBuffer<float>& block, size_t frame) const
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto* source = samples.data() + (size_t) ch * length;
            auto* destination = block.getWritePointer (ch);
            auto start = frame % length;
            for (int i = 0; i < blockSize;)
            {
                const auto n = (int) std::min<size_t> ((size_t) (blockSize - i), length - start);
                std::memcpy (destination + i, source + start, (size_t) n * sizeof (float));
                i += n;
                start = 0;
            }
        }
    }
};

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& bundle, juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle);
    if (found.isEmpty())
    {
        error = "no VST3 plug-in in " + bundle;
        return {};
    }

    auto plugin = format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
    if (plugin == nullptr)
        error = "the plug-in did not load: " + error;

    return plugin;
}

// The largest difference of the output for the first blocks from the
// reference, which holds as many frames per channel as it has.
float largestDifference (juce::AudioPluginInstance& plugin, const LoopedMaterial& material, const std::vector<float>& reference)
{
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;
    float largest = 0.0f;
    const auto referenceFrames = reference.size() / numChannels;

    for (size_t frame = 0; frame + blockSize <= referenceFrames; frame += blockSize)
    {
        material.copyInto (block, frame);
        plugin.processBlock (block, midi);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                largest = std::max (largest, std::abs (block.getSample (ch, i) - reference[(size_t) ch * referenceFrames + frame + (size_t) i]));
    }

    return largest;
}

// Thread CPU seconds spent processing the frames. Loading the blocks is
// timed alone and taken off, as for the peers.
double processingSeconds (juce::AudioPluginInstance& plugin, const LoopedMaterial& material, size_t totalFrames)
{
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;

    const auto t0 = threadCpuSeconds();
    for (size_t frame = 0; frame < totalFrames; frame += blockSize)
        material.copyInto (block, frame);
    const auto t1 = threadCpuSeconds();
    for (size_t frame = 0; frame < totalFrames; frame += blockSize)
    {
        material.copyInto (block, frame);
        plugin.processBlock (block, midi);
    }
    const auto t2 = threadCpuSeconds();

    return (t2 - t1) - (t1 - t0);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 5)
        return fail ("usage: tamsel-hosted-timer BUNDLE MATERIAL THRESHOLD_DB FRAMES [REFERENCE]");

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const LoopedMaterial material { readFloats (cwd.getChildFile (argv[2])) };
    const juce::String thresholdText (argv[3]);
    const auto totalFrames = (size_t) std::max (1LL, std::atoll (argv[4]));
    const auto reference = argc > 5 ? readFloats (cwd.getChildFile (argv[5])) : std::vector<float>();

    if (material.length == 0)
        return fail ("cannot read the material");

    juce::String error;
    const auto plugin = loadPlugin (juce::String (argv[1]), error);
    if (plugin == nullptr)
        return fail (error);

    for (auto* parameter : plugin->getParameters())
        if (parameter->getName (64) == "Threshold")
            parameter->setValueNotifyingHost (parameter->getValueForText (thresholdText));

    plugin->setPlayConfigDetails (numChannels, numChannels, sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);

    // The first pass checks the output against the reference without
    // timing; the plug-in is then prepared afresh, as at the start of playback.
    const auto difference = largestDifference (*plugin, material, reference);
    plugin->releaseResources();
    plugin->prepareToPlay (sampleRate, blockSize);

    const auto seconds = processingSeconds (*plugin, material, totalFrames);
    plugin->releaseResources();
    std::printf ("%.9f %.3g\n", seconds, (double) difference);
    return 0;
}
