// Renders real voice through the processor over a table of settings and
// writes every output sample's bits, so that the builds for two processors
// can be compared bit for bit:
//   tamsel-render-table VOICE.wav OUT.raw
//   tamsel-render-table --compare A.raw B.raw
// The comparison sums up the steady and the gliding cases, names each case
// that fails, and fails if a steady case differs at all, or a gliding one by more than
// glideTolerance: a glide designs its sections from the C library's
// single-precision tangent, as JUCE's design does, and that rounds about
// three results in a thousand differently on x86-64 and on aarch64; at the angles
// where the design hangs on its last bits, one ulp of the tangent moves the
// output by a few millionths.
#include "ParameterAccess.h"
#include "ParameterTable.h"
#include "TAMSELAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
    struct Case
    {
        double sampleRate;
        int numChannels;
        int blockSize;
        bool gliding;
    };

    // Frames per case: two seconds of the 48 kHz clip, its first sibilants among them.
    constexpr int caseFrames = 96000;
    // A gliding case moves the crossover this often, between the range's ends,
    // so that glides run through the low and high angles and, at low rates,
    // up against Nyquist.
    constexpr int glideEvery = 6000;
    constexpr double glideTolerance = 1.0e-5;

    std::vector<Case> caseTable()
    {
        std::vector<Case> cases;
        for (const double rate : { 8000.0, 11025.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 })
            for (const int channels : { 1, 2 })
                for (const int block : { 1, 64, 512, 4096 })
                    for (const bool gliding : { false, true })
                        cases.push_back ({ rate, channels, block, gliding });
        return cases;
    }

    juce::String describe (const Case& c)
    {
        return juce::String (c.sampleRate, 0) + " Hz, " + (c.numChannels == 1 ? "mono" : "stereo") + ", blocks of "
               + juce::String (c.blockSize) + (c.gliding ? ", gliding" : ", steady");
    }

    // The clip's first channel, and beside it the same voice later and
    // quieter, so that the two channels of a stereo case differ.
    juce::AudioBuffer<float> voiceFrom (const juce::File& file, int numChannels)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr)
            return {};

        constexpr int offset = 1000;
        juce::AudioBuffer<float> clip (1, caseFrames + offset);
        clip.clear();
        reader->read (&clip, 0, (int) std::min<juce::int64> (reader->lengthInSamples, clip.getNumSamples()), 0, true, false);

        juce::AudioBuffer<float> voice (numChannels, caseFrames);
        voice.copyFrom (0, 0, clip, 0, offset, caseFrames);
        if (numChannels > 1)
            voice.copyFrom (1, 0, clip.getReadPointer (0), caseFrames, 0.7f);
        return voice;
    }

    void render (const Case& c, juce::AudioBuffer<float>& audio)
    {
        using Set = juce::AudioChannelSet;
        TAMSELAudioProcessor processor;
        const auto layout = c.numChannels == 1 ? Set::mono() : Set::stereo();
        processor.setBusesLayout ({ { layout }, { layout } });
        TestSupport::setParameterValue (processor, ParameterIds::threshold, -50.0f);
        TestSupport::setParameterValue (processor, ParameterIds::frequency, 6500.0f);
        processor.prepareToPlay (c.sampleRate, c.blockSize);

        juce::MidiBuffer midi;
        for (int start = 0; start < caseFrames; start += c.blockSize)
        {
            if (c.gliding && start % glideEvery < c.blockSize)
                TestSupport::setParameterValue (processor, ParameterIds::frequency, (start / glideEvery) % 2 == 0 ? 19000.0f : 1500.0f);

            const auto n = std::min (c.blockSize, caseFrames - start);
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), c.numChannels, start, n);
            processor.processBlock (block, midi);
        }
    }

    int write (const juce::File& voiceFile, const char* outPath)
    {
        std::ofstream out (outPath, std::ios::binary);
        for (const auto& c : caseTable())
        {
            auto audio = voiceFrom (voiceFile, c.numChannels);
            if (audio.getNumSamples() == 0)
            {
                std::fprintf (stderr, "tamsel-render-table: cannot read %s\n", voiceFile.getFullPathName().toRawUTF8());
                return 1;
            }
            render (c, audio);
            for (int ch = 0; ch < c.numChannels; ++ch)
                out.write (reinterpret_cast<const char*> (audio.getReadPointer (ch)), (std::streamsize) (sizeof (float) * caseFrames));
        }
        out.close();
        if (! out)
        {
            std::fprintf (stderr, "tamsel-render-table: cannot write %s\n", outPath);
            return 1;
        }
        return 0;
    }

    std::vector<float> samplesOf (const char* path)
    {
        std::ifstream in (path, std::ios::binary);
        const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        std::vector<float> samples (bytes.size() / sizeof (float));
        std::copy (bytes.begin(), bytes.begin() + (std::ptrdiff_t) (samples.size() * sizeof (float)), reinterpret_cast<char*> (samples.data()));
        return samples;
    }

    int compare (const char* pathA, const char* pathB)
    {
        const auto a = samplesOf (pathA), b = samplesOf (pathB);
        const auto cases = caseTable();
        std::size_t expected = 0;
        for (const auto& c : cases)
            expected += (std::size_t) (c.numChannels * caseFrames);

        if (a.size() != expected || b.size() != expected)
        {
            std::fprintf (stderr, "tamsel-render-table: expected %zu samples in each file, found %zu and %zu\n", expected, a.size(), b.size());
            return 1;
        }

        std::size_t at = 0;
        std::size_t differing[2] {}, differingCases[2] {}, numCases[2] {};
        double largest[2] {};
        bool failed = false;
        for (const auto& c : cases)
        {
            double caseLargest = 0.0;
            std::size_t caseDiffering = 0;
            for (int i = 0; i < c.numChannels * caseFrames; ++i, ++at)
            {
                // Bits, not values: a NaN or a signed zero counts as well.
                if (std::memcmp (&a[at], &b[at], sizeof (float)) != 0)
                {
                    ++caseDiffering;
                    const auto difference = std::abs ((double) a[at] - (double) b[at]);
                    caseLargest = std::isnan (difference) ? difference : std::max (caseLargest, difference);
                }
            }
            const auto caseFails = caseDiffering > 0 && (! c.gliding || ! (caseLargest <= glideTolerance));
            if (caseFails)
                std::printf ("FAILS: %s: %zu samples differ, by up to %g\n", describe (c).toRawUTF8(), caseDiffering, caseLargest);
            failed = failed || caseFails;

            const auto kind = c.gliding ? 1 : 0;
            ++numCases[kind];
            differingCases[kind] += caseDiffering > 0 ? 1 : 0;
            differing[kind] += caseDiffering;
            largest[kind] = std::max (largest[kind], caseLargest);
        }

        for (const auto kind : { 0, 1 })
            std::printf ("%s: %zu cases, %zu of them with samples that differ, %zu samples in all, by up to %g\n",
                         kind == 0 ? "steady" : "gliding", numCases[kind], differingCases[kind], differing[kind], largest[kind]);
        return failed ? 1 : 0;
    }
}

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    if (argc == 4 && juce::String (argv[1]) == "--compare")
        return compare (argv[2], argv[3]);
    if (argc == 3)
        return write (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]), argv[2]);

    std::fprintf (stderr, "usage: tamsel-render-table VOICE.wav OUT.raw | --compare A.raw B.raw\n");
    return 2;
}
