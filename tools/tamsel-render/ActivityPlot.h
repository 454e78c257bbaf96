#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

// The picture of one render: the input's waveform, the high band's level
// against the threshold, and the gain reduction over time. The level is
// what the processor's records held at the end of each block (the
// envelope), the reduction the deepest of the block, so they show what it
// acted on, at the resolution of the block size. Each pixel column shows the extremes of its
// stretch of time, over both channels of a stereo file: the waveform's lowest
// and highest sample, the louder channel's level and the larger reduction.
class ActivityPlot
{
public:
    struct Settings
    {
        double sampleRate = 48000.0;
        float thresholdDb = 0.0f;
        juce::String thresholdText, details; // as the parameters show their values
        bool bypassed = false;
    };

    // The picture's layout, which its tests read back: one pixel column per
    // stretch of time, three panels from top to bottom, and the reduction
    // drawn downwards from the top of its panel in one opaque colour.
    static constexpr int width = 1200, height = 760;
    static constexpr int left = 78, right = width - 24, columns = right - left;
    static constexpr int waveTop = 72, waveHeight = 180, levelTop = 282, levelHeight = 230, reductionTop = 542, reductionHeight = 160;
    static constexpr juce::uint32 reductionArgb = 0xfff0a040;

    ActivityPlot (const Settings& settings, juce::int64 lengthInFrames);

    // The input block, before the processor changes it in place.
    void addInput (const juce::AudioBuffer<float>& block, juce::int64 position);

    // What the processor held after the block: the envelope (a power), and the deepest reduction in it, in dB.
    void addBlockEnd (juce::int64 position, int numSamples, float envelope, float reductionDb);

    // Throws RenderError where no font is installed, which would leave the picture without a word.
    juce::Image draw (const juce::String& title, float peakReductionDb, double reducingShare) const;

    // Throws RenderError if the file cannot be written; never leaves a partial file.
    static void writePng (const juce::Image& image, const juce::File& file);

private:
    void drawHeading (juce::Graphics&, const juce::String& title) const;
    void drawWaveform (juce::Graphics&) const;
    void drawLevel (juce::Graphics&) const;
    void drawReduction (juce::Graphics&, float peakReductionDb, double reducingShare) const;
    void drawTimeAxis (juce::Graphics&) const;

    int columnOf (juce::int64 frame) const;
    juce::int64 firstFrameOf (int column) const;

    Settings settings;
    juce::int64 length;

    // One entry per pixel column of the plot, sized once for the whole file.
    std::vector<float> waveMin, waveMax, levelPower, reductionDb;
};
