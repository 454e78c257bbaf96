/*
 * Runs tamsel-render as a separate process and gives the tests the means to judge it: WAV input of
 * known content, files read back as float samples, and comparison either bit for bit or by the
 * strength of one tone. SetUp picks the scratch folder and the stderr file that the other helpers
 * write to, and TearDown removes both. A fatal assertion in a helper ends that helper alone, so
 * its caller carries on with the failure recorded.
 */
#include "RenderFixture.h"

#include <cmath>
#include <cstring>

void RenderFixture::SetUp()
{
    // A random name: CTest runs the tests as parallel processes, which could
    // otherwise pick the same "nonexistent" folder at once.
    directory = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("tamsel-render-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    errorFile = directory.getSiblingFile (directory.getFileName() + "-stderr.txt");
    ASSERT_TRUE (directory.createDirectory().wasOk());
}

void RenderFixture::TearDown()
{
    directory.deleteRecursively();
    errorFile.deleteFile();
}

RenderRun RenderFixture::render (const juce::StringArray& arguments, const juce::StringArray& launcher) const
{
    // ChildProcess merges stdout and stderr; a shell sends stderr to a file
    // beside the scratch folder so that the two can be told apart.
    juce::StringArray command { "/bin/sh", "-c", "err=$1; shift; exec \"$@\" 2>\"$err\"", "sh", errorFile.getFullPathName() };
    // The word sh becomes $0 and the error path $1; after the shift, "$@" holds launcher, renderer
    // and arguments, each still one word even with spaces in it. Through exec, the exit code is
    // the command's own.
    command.addArray (launcher);
    command.add (TAMSEL_RENDER_PATH);
    command.addArray (arguments);

    RenderRun run;
    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return run;

    // Reading first drains the pipe until it is closed; waiting first could hang on a child
    // blocked by a full pipe. The 60 s limit starts only after that.
    run.standardOutput = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    run.exitCode = (int) process.getExitCode();
    run.standardError = errorFile.loadFileAsString();
    return run;
}

juce::AudioBuffer<float> RenderFixture::makeTestSignal (const TestSignalShape& shape)
{
    const auto length = (int) (signalSeconds * shape.sampleRate);
    juce::AudioBuffer<float> samples (shape.numChannels, length);

    for (int ch = 0; ch < shape.numChannels; ++ch)
    {
        auto* data = samples.getWritePointer (ch);

        for (int i = 0; i < length; ++i)
        {
            const auto t = i / shape.sampleRate;
            // Without the first condition, fmod would be negative before 0.1 s and count as a
            // burst. At 0.5 s the remainder is 0.1, inside a burst; at 0.6 s it is 0.2, outside.
            const auto inBurst = t >= firstBurstSeconds && std::fmod (t - firstBurstSeconds, burstPeriodSeconds) < burstSeconds;
            // Adding ch shifts the burst by one radian per channel, so that swapped channels would
            // differ.
            data[i] = lowToneLevel * (float) std::sin (juce::MathConstants<double>::twoPi * lowToneHz * t)
                    + (inBurst ? burstLevel * (float) std::sin (juce::MathConstants<double>::twoPi * burstHz * t + ch) : 0.0f);
        }

        data[0] = 1.0f;
        data[1] = -1.0f;
    }

    return samples;
}

juce::File RenderFixture::writeTestSignal (const juce::String& name, const TestSignalShape& shape) const
{
    const auto file = directory.getChildFile (name);
    writeWav (file, makeTestSignal (shape), shape.sampleRate, shape.bitsPerSample);
    return file;
}

void RenderFixture::writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bitsPerSample)
{
    juce::WavAudioFormat wav;
    file.deleteFile(); // a FileOutputStream appends to what is there
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) samples.getNumChannels(),
                                                                          bitsPerSample, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The writer owns the stream once it exists; releasing it earlier would leak the stream when
    // creation fails.
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

AudioFileContents RenderFixture::readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    AudioFileContents contents;

    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return contents;
    }

    contents.sampleRate = reader->sampleRate;
    contents.numChannels = (int) reader->numChannels;
    contents.bitsPerSample = (int) reader->bitsPerSample;
    contents.isFloat = reader->usesFloatingPointData;
    contents.samples.setSize (contents.numChannels, (int) reader->lengthInSamples);
    reader->read (&contents.samples, 0, contents.samples.getNumSamples(), 0, true, true);
    return contents;
}

// Compares bytes, so even 0.0 and -0.0 differ; the size checks keep memcmp inside both buffers.
void RenderFixture::expectSameSamples (const AudioFileContents& expected, const AudioFileContents& actual, const juce::String& what)
{
    ASSERT_EQ (expected.samples.getNumChannels(), actual.samples.getNumChannels()) << what;
    ASSERT_EQ (expected.samples.getNumSamples(), actual.samples.getNumSamples()) << what;

    for (int ch = 0; ch < expected.samples.getNumChannels(); ++ch)
        EXPECT_EQ (0, std::memcmp (expected.samples.getReadPointer (ch), actual.samples.getReadPointer (ch),
                                   sizeof (float) * (size_t) expected.samples.getNumSamples()))
            << what << ", channel " << ch;
}

// Correlates with both cosine and sine, so the tone's phase does not matter: amplitude 0.25 over
// 48000 samples sums to about 6000, and 2 x 6000 / 48000 gives 0.25 again. The length must not be
// zero.
double RenderFixture::toneAmplitude (const juce::AudioBuffer<float>& samples, int channel, int start, int length,
                                     double frequencyHz, double sampleRate)
{
    double re = 0.0, im = 0.0;
    const auto* data = samples.getReadPointer (channel);

    for (int i = start; i < start + length; ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * frequencyHz * i / sampleRate;
        re += data[i] * std::cos (phase);
        im += data[i] * std::sin (phase);
    }

    return 2.0 * std::hypot (re, im) / length;
}
