#include "RenderFixture.h"

#include <cmath>

namespace
{
    class RenderOutputTest : public RenderFixture
    {
    protected:
        static double decibels (double ratio) { return 20.0 * std::log10 (ratio); }

        static float peakReductionIn (const RenderRun& run)
        {
            return run.standardOutput.fromFirstOccurrenceOf ("peak gain reduction ", false, false).getFloatValue();
        }

        juce::File file (const juce::String& name) const { return directory.getChildFile (name); }
    };

    void expectSucceeded (const RenderRun& run, const juce::String& what)
    {
        EXPECT_EQ (run.exitCode, 0) << what << ": " << run.standardError;
        EXPECT_TRUE (run.standardError.isEmpty()) << what << ": " << run.standardError;
        EXPECT_EQ (run.standardOutput.trimEnd().indexOfChar ('\n'), -1) << what << ": summary is not one line";
    }
}

// Default settings: every burst above the 12 kHz crossover is turned well
// down, the 200 Hz tone passes untouched, and the file's shape is kept.
TEST_F (RenderOutputTest, DeEssesBurstsAndKeepsTheLowToneAndTheFileShape)
{
    const TestSignalShape shapes[] { { 1, 48000.0, 24 }, { 2, 48000.0, 24 }, { 2, 44100.0, 16 } };

    for (const auto& shape : shapes)
    {
        const auto what = juce::String (shape.numChannels) + " ch, " + juce::String (shape.sampleRate) + " Hz, "
                        + juce::String (shape.bitsPerSample) + " bit";
        const auto in = writeTestSignal ("in.wav", shape);
        const auto run = render ({ in.getFullPathName(), file ("out.wav").getFullPathName() });
        expectSucceeded (run, what);

        const auto input = readAudio (in);
        const auto output = readAudio (file ("out.wav"));
        EXPECT_EQ (output.sampleRate, shape.sampleRate) << what;
        EXPECT_EQ (output.numChannels, shape.numChannels) << what;
        EXPECT_EQ (output.bitsPerSample, shape.bitsPerSample) << what;
        ASSERT_EQ (output.samples.getNumSamples(), input.samples.getNumSamples()) << what;

        const auto rate = shape.sampleRate;

        for (int ch = 0; ch < shape.numChannels; ++ch)
        {
            // Left alone by the gain: the crossover's bands sum to an all-pass.
            const auto toneStart = (int) (0.05 * rate), toneLength = input.samples.getNumSamples() - toneStart;
            EXPECT_NEAR (decibels (toneAmplitude (output.samples, ch, toneStart, toneLength, lowToneHz, rate)
                                   / toneAmplitude (input.samples, ch, toneStart, toneLength, lowToneHz, rate)), 0.0, 0.05)
                << what << ", channel " << ch;

            // Measured after the 1 ms attack has settled, until just before the burst ends.
            for (auto burst = firstBurstSeconds; burst + burstSeconds <= signalSeconds; burst += burstPeriodSeconds)
            {
                const auto start = (int) ((burst + 0.02) * rate), length = (int) ((burstSeconds - 0.025) * rate);
                EXPECT_LT (decibels (toneAmplitude (output.samples, ch, start, length, burstHz, rate)
                                     / toneAmplitude (input.samples, ch, start, length, burstHz, rate)), -15.0)
                    << what << ", channel " << ch << ", burst at " << burst << " s";
            }
        }
    }
}

// The high band of a 0.4 burst at 18 kHz has amplitude 0.4 x 0.971 at 48 kHz
// (the digital crossover's high-pass gain there). The envelope sits between
// its mean square (RMS -11.2 dBFS) and its peak (-8.2 dBFS), so at ratio R and
// threshold T the reduction is between (1 - 1/R)(-11.2 - T) and (1 - 1/R)(-8.2 - T).
TEST_F (RenderOutputTest, SummaryReportsThePeakGainReductionOfTheOptionsGiven)
{
    struct Case
    {
        const char* name;
        juce::StringArray options;
        float lowestDb, highestDb;
    };

    const Case cases[] {
        { "defaults (-38 dB, 8:1)",   {},                                         23.4f - 0.3f, 26.1f + 0.3f },
        { "ratio 1 reduces nothing",  { "--ratio", "1" },                         0.0f,         0.0f },
        { "ratio 2",                  { "--ratio", "2" },                         13.4f - 0.3f, 14.9f + 0.3f },
        { "threshold -20 dB",         { "--threshold=-20" },                      7.7f - 0.3f,  10.3f + 0.3f },
        { "threshold -10 dB, 50:1",   { "--threshold", "-10", "--ratio", "50" },  0.0f,         1.8f + 0.3f },
        { "bypass",                   { "--bypass" },                             0.0f,         0.0f },
        { "filter mode Highpass",     { "--filter-mode", "Highpass" },            23.4f - 0.3f, 26.1f + 0.3f },
        { "filter mode bandpass",     { "--filter-mode=bandpass" },               23.4f - 0.3f, 26.1f + 0.3f },
    };

    const auto in = writeTestSignal ("in.wav", {});

    for (const auto& c : cases)
    {
        auto arguments = c.options;
        arguments.insert (0, in.getFullPathName());
        arguments.insert (1, file ("out.wav").getFullPathName());

        const auto run = render (arguments);
        expectSucceeded (run, c.name);
        EXPECT_TRUE (run.standardOutput.contains ("1.20 s")) << c.name << ": " << run.standardOutput;
        EXPECT_TRUE (run.standardOutput.contains ("x realtime")) << c.name << ": " << run.standardOutput;

        const auto reduction = peakReductionIn (run);
        EXPECT_GE (reduction, c.lowestDb) << c.name << ": " << run.standardOutput;
        EXPECT_LE (reduction, c.highestDb) << c.name << ": " << run.standardOutput;
    }
}

// Parameters are fixed for the whole run, so how the file is cut into blocks
// (and how short the last one is) must not change a single sample.
TEST_F (RenderOutputTest, BlockSizeDoesNotChangeTheResult)
{
    const auto in = writeTestSignal ("in.wav", { 2, 48000.0, 24 });
    expectSucceeded (render ({ in.getFullPathName(), file ("default.wav").getFullPathName() }), "default block");

    for (const auto* block : { "1", "7", "16384" })
    {
        expectSucceeded (render ({ in.getFullPathName(), file ("other.wav").getFullPathName(), "--block", block }), block);
        expectSameSamples (readAudio (file ("default.wav")), readAudio (file ("other.wav")), juce::String ("block ") + block);
    }
}

// Bypassed, the processor hands the audio back untouched and each format
// keeps it to the bit, full-scale samples included; rendering that output
// back to WAV also reads each format back exactly.
TEST_F (RenderOutputTest, BypassGivesTheInputBackBitForBitThroughEachFormat)
{
    struct Case
    {
        int bitsPerSample;
        const char* extension;
    };

    const Case cases[] { { 24, ".wav" }, { 24, ".aiff" }, { 24, ".flac" }, { 16, ".flac" }, { 16, ".aif" }, { 32, ".wav" } };

    for (const auto& c : cases)
    {
        const auto what = juce::String (c.bitsPerSample) + "-bit WAV to " + c.extension;
        auto signal = makeTestSignal ({ 2, 48000.0, c.bitsPerSample });

        if (c.bitsPerSample == 32)
        {
            // Float keeps what no integer file can: overs and tiny values.
            signal.setSample (0, 2, 1.5f);
            signal.setSample (1, 3, -2.0f);
            signal.setSample (0, 4, 1.0e-30f);
        }

        const auto in = file ("in.wav");
        writeWav (in, signal, 48000.0, c.bitsPerSample);
        const auto middle = file (juce::String ("middle") + c.extension);

        expectSucceeded (render ({ in.getFullPathName(), middle.getFullPathName(), "--bypass" }), what);
        expectSucceeded (render ({ middle.getFullPathName(), file ("back.wav").getFullPathName(), "--bypass" }), what + " and back");

        const auto input = readAudio (in);
        const auto output = readAudio (middle);
        EXPECT_EQ (output.bitsPerSample, c.bitsPerSample) << what;
        EXPECT_EQ (output.isFloat, input.isFloat) << what;
        expectSameSamples (input, output, what);
        expectSameSamples (input, readAudio (file ("back.wav")), what + " and back");
    }
}

// FLAC and AIFF have no 32-bit float: the output falls back to 24-bit
// integers, within half a 24-bit step of the input, and the summary says so.
TEST_F (RenderOutputTest, FloatInputBecomes24BitWhereTheFormatHasNoFloat)
{
    const auto in = writeTestSignal ("in.wav", { 2, 48000.0, 32 });

    for (const auto* extension : { ".flac", ".aiff" })
    {
        const auto out = file (juce::String ("out") + extension);
        const auto run = render ({ in.getFullPathName(), out.getFullPathName(), "--bypass" });
        expectSucceeded (run, extension);
        EXPECT_TRUE (run.standardOutput.contains ("24-bit")) << run.standardOutput;
        EXPECT_TRUE (run.standardOutput.contains ("from 32-bit")) << run.standardOutput;

        const auto input = readAudio (in);
        const auto output = readAudio (out);
        EXPECT_EQ (output.bitsPerSample, 24) << extension;
        EXPECT_FALSE (output.isFloat) << extension;
        ASSERT_EQ (output.samples.getNumSamples(), input.samples.getNumSamples()) << extension;

        const auto halfStep = 0.5f / 8388608.0f;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 2; i < input.samples.getNumSamples(); ++i)
                ASSERT_NEAR (output.samples.getSample (ch, i), input.samples.getSample (ch, i), halfStep)
                    << extension << ", channel " << ch << ", sample " << i;
    }
}

TEST_F (RenderOutputTest, HelpNamesTheFormatsAndEveryOptionWithItsRange)
{
    for (const auto* flag : { "--help", "-h" })
    {
        const auto run = render ({ flag });
        EXPECT_EQ (run.exitCode, 0) << flag;
        EXPECT_TRUE (run.standardError.isEmpty()) << flag;

        for (const auto* text : { "WAV", "AIFF", "FLAC", "--threshold DB", "-80 dB to -10 dB", "--frequency HZ", "1000 Hz to 20000 Hz",
                                  "--attack MS", "0.1 ms to 100 ms", "--release MS", "1 ms to 1000 ms", "--ratio R", "1:1 to 50:1",
                                  "--bypass", "--block N", "1 to 16384", "IN... FOLDER", "--jobs N", "1 to 256",
                                  "--filter-mode MODE", "Bandpass or Highpass", "--plot FILE.png", "NAME.png", "Exit status" })
            EXPECT_TRUE (run.standardOutput.contains (text)) << flag << " lacks " << text;
    }
}

// Where the crossover lies above what acts at the file's rate, the render
// still runs, and one line says so with the frequency the engine holds it
// at: 0.49 of the rate, just under Nyquist.
TEST_F (RenderOutputTest, CrossoverAboveWhatActsAtTheRateGivesOneWarning)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        juce::StringArray options;
        const char* warning; // nullptr: none
    };

    const Case cases[] {
        { "8 kHz, default 12 kHz",          8000.0,  {},                          "12000 Hz crossover is above 3920 Hz" },
        { "22.05 kHz, default 12 kHz",      22050.0, {},                          "12000 Hz crossover is above 10804 Hz" },
        { "22.05 kHz, just above 10804",    22050.0, { "--frequency", "10810" },  "10810 Hz crossover is above 10804 Hz" },
        { "22.05 kHz, just below 10804",    22050.0, { "--frequency", "10800" },  nullptr },
        { "8 kHz at 3000 Hz",               8000.0,  { "--frequency", "3000" },   nullptr },
        { "8 kHz, bypassed",                8000.0,  { "--bypass" },              nullptr },
    };

    for (const auto& c : cases)
    {
        const auto in = file ("in.wav");
        writeWav (in, makeTestSignal ({ 1, c.sampleRate, 16 }), c.sampleRate, 16);

        auto arguments = c.options;
        arguments.insert (0, in.getFullPathName());
        arguments.insert (1, file ("out.wav").getFullPathName());
        const auto run = render (arguments);

        EXPECT_EQ (run.exitCode, 0) << c.name << ": " << run.standardError;
        EXPECT_TRUE (file ("out.wav").existsAsFile()) << c.name;
        EXPECT_TRUE (run.standardOutput.contains ("1.20 s")) << c.name << ": " << run.standardOutput;

        if (c.warning == nullptr)
        {
            EXPECT_TRUE (run.standardError.isEmpty()) << c.name << ": " << run.standardError;
            continue;
        }

        const auto lines = juce::StringArray::fromLines (run.standardError.trimEnd());
        EXPECT_EQ (lines.size(), 1) << c.name << ": " << run.standardError;
        EXPECT_TRUE (lines[0].startsWith ("tamsel-render: warning: ")) << c.name << ": " << run.standardError;
        EXPECT_TRUE (lines[0].contains (c.warning)) << c.name << ": " << run.standardError;
        EXPECT_TRUE (lines[0].contains ("Nyquist " + juce::String (juce::roundToInt (c.sampleRate / 2.0)) + " Hz")) << c.name;
    }
}

// The manual page follows --help: every option that --help lists has an
// entry there, written as troff writes dashes.
TEST_F (RenderOutputTest, ManualPageHasAnEntryForEveryOptionOfHelp)
{
    const auto manPage = juce::File (TAMSEL_RENDER_MAN_PAGE).loadFileAsString();
    ASSERT_TRUE (manPage.isNotEmpty());

    const auto help = render ({ "--help" }).standardOutput;
    auto numOptions = 0;

    for (const auto& line : juce::StringArray::fromLines (help))
    {
        if (! line.startsWith ("  -"))
            continue;

        for (const auto& word : juce::StringArray::fromTokens (line.trim().upToFirstOccurrenceOf ("  ", false, false), ", ", ""))
        {
            if (! word.startsWith ("-"))
                continue;

            ++numOptions;
            EXPECT_TRUE (manPage.contains (word.replace ("-", "\\-"))) << word << " has no entry in the manual page";
        }
    }

    EXPECT_GE (numOptions, 11) << help;
}
