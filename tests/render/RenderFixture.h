#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

// What one run of tamsel-render gave back.
struct RenderRun
{
    int exitCode = -1;
    juce::String standardOutput, standardError;
};

// An audio file as read back through JUCE: the samples and how they are stored.
struct AudioFileContents
{
    double sampleRate = 0.0;
    int numChannels = 0, bitsPerSample = 0;
    bool isFloat = false;
    juce::AudioBuffer<float> samples;
};

struct TestSignalShape
{
    int numChannels = 2;
    double sampleRate = 48000.0;
    int bitsPerSample = 24;
};

// A scratch folder per test, the renderer to run in it, and the test signal:
// a steady 200 Hz tone under 18 kHz bursts (the "sibilants"), with the first
// samples at full scale so that exactness at the extremes is checked too.
class RenderFixture : public ::testing::Test
{
protected:
    static constexpr double lowToneHz = 200.0;
    static constexpr float lowToneLevel = 0.25f;
    static constexpr double burstHz = 18000.0;
    static constexpr float burstLevel = 0.4f;
    static constexpr double burstPeriodSeconds = 0.3, burstSeconds = 0.15, firstBurstSeconds = 0.1;
    static constexpr double signalSeconds = 1.2;

    void SetUp() override;
    void TearDown() override;

    // launcher: words run before the renderer, as "env NAME=VALUE" or "setpriv ...".
    RenderRun render (const juce::StringArray& arguments, const juce::StringArray& launcher = {}) const;

    static juce::AudioBuffer<float> makeTestSignal (const TestSignalShape& shape);
    juce::File writeTestSignal (const juce::String& name, const TestSignalShape& shape) const;
    static void writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bitsPerSample);
    static AudioFileContents readAudio (const juce::File& file);
    static void expectSameSamples (const AudioFileContents& expected, const AudioFileContents& actual, const juce::String& what);

    // The amplitude of the component at frequencyHz over [start, start + length).
    static double toneAmplitude (const juce::AudioBuffer<float>& samples, int channel, int start, int length,
                                 double frequencyHz, double sampleRate);

    juce::File directory, errorFile;
};
