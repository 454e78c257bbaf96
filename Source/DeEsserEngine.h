#pragma once

#include "ChannelState.h"
#include "ParameterDefaults.h"

#include <cstdint>
#include <limits>

#include <juce_audio_basics/juce_audio_basics.h>

// The de-esser's signal path, free of host and parameter types so that tests
// and benchmarks can drive it directly. Per channel: a fourth-order
// Linkwitz-Riley split at the smoothed crossover frequency, an attack/release
// follower on the high band's power, and a downward gain on the high band
// above the threshold. Allocates nothing and takes no lock.
class DeEsserEngine
{
public:
    struct Settings
    {
        float thresholdDb = ParameterDefaults::thresholdDb;
        float frequencyHz = ParameterDefaults::frequencyHz;
        float attackMs = ParameterDefaults::attackMs;
        float releaseMs = ParameterDefaults::releaseMs;
        float ratio = ParameterDefaults::ratio;
    };

    struct SectionCoefficients
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    struct CrossoverCoefficients
    {
        SectionCoefficients lowPass, highPass;
    };

    // Sets the sample rate and puts the smoother on frequencyHz with no ramp.
    void prepare (double sampleRate, float frequencyHz) noexcept;

    // Processes min(numChannels, numStates) channels in place; channels
    // without a record pass unchanged. Returns whether channel 0 carries
    // signal after processing (RMS above 0.001).
    bool process (float* const* channels, int numChannels, int numSamples,
                  const Settings& settings, ChannelState* const* states, int numStates) noexcept;

    const juce::SmoothedValue<float>& getFrequencySmoother() const noexcept { return frequencySmoother; }
    double getSampleRate() const noexcept { return sampleRate; }

    // The crossover at frequencyHz, held at highestCrossoverHz so the sections stay stable.
    static CrossoverCoefficients makeCrossover (double sampleRate, float frequencyHz) noexcept;

    // At sample rates under 40 kHz the top of the frequency range reaches
    // Nyquist, where the bilinear design breaks down; higher settings act as this.
    static float highestCrossoverHz (double sampleRate) noexcept { return (float) (0.49 * sampleRate); }

    // The downward gain on the high band: 1 up to the threshold, then
    // (1 - 1/ratio) dB of reduction for every dB above it, and 0 from 100 dB
    // of reduction on. Works on the envelope, a power.
    class GainComputer
    {
    public:
        GainComputer (float thresholdDb, float ratio) noexcept;
        float gainForPower (float power) const noexcept;

        // gainForPower in three steps, always inlined and defined in the
        // engine's source only: the engine runs each step over a stretch in a
        // loop of its own, four samples at a time, so that fewer dependent
        // operations wait at once. The power's logarithm in two parts, then
        // log2 of the gain (0 or below), then the gain.
        forcedinline void logParts (float power, float& exponent, float& s) const noexcept;
        forcedinline float octavesFromParts (float power, float exponent, float s) const noexcept;
        forcedinline static float gainForOctaves (float octaves) noexcept;

        // Whether every one of the powers is under the level where the gain is 1 for certain.
        bool isQuiet (const float* powers, int count) const noexcept;
        bool isLoud (float power) const noexcept { return ! isQuiet (&power, 1); }

    private:
        std::uint32_t quietBits; // the bits of the power below which nothing is reduced
        std::int32_t exponentBias;
        float slope, offset;
    };

    static bool hasSignal (const float* samples, int numSamples) noexcept;

private:
    // What a block needs of the settings beyond the frequency: the
    // follower's steps and the gain computer. Their exponentials and powers
    // are made again only when a setting or the sample rate changes, which
    // matters in hosts that run blocks of a few dozen samples.
    struct BlockConstants
    {
        float attackStep;  // 1 - attack coefficient
        float releaseStep; // 1 - release coefficient
        GainComputer gain;

        BlockConstants (const Settings&, double fs) noexcept;
    };

    // Compares every setting but the frequency, which goes to the smoother.
    const BlockConstants& constantsFor (const Settings&) noexcept;

    void processPair (float* left, float* right, int numSamples, ChannelState& leftState, ChannelState& rightState,
                      const BlockConstants&) noexcept;
    void processMono (float* samples, int numSamples, ChannelState&, const BlockConstants&) noexcept;
    // Returns the gain of the last sample.
    static float applyGain (float* __restrict lowInSumOut, const float* __restrict high, const float* __restrict envelope,
                            int numSamples, std::uint32_t loudGroups, const BlockConstants&, BlockReduction&) noexcept;

    // lastGain: the gain the block's last sample got, which the meters show.
    static void finishChannel (float* samples, int numSamples, ChannelState&, float lastGain, const BlockReduction&) noexcept;
    void useFrequency (float frequencyHz) noexcept;

    // A glide's last design may be an ulp away from the steady one, which is
    // made with std::tan as JUCE's is; after a glide it is made again.
    void forgetSteadyDesign() noexcept { coefficientFrequency = std::numeric_limits<float>::quiet_NaN(); }

    // Where the crossover sits until the first prepare puts it on the settings' frequency.
    static constexpr float frequencyBeforePrepareHz = 7500.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> frequencySmoother { frequencyBeforePrepareHz };
    double sampleRate = 44100.0;

    // Under 44.1 kHz the top of the frequency range holds the crossover at
    // highestCrossoverHz, near Nyquist, where the sections' own rounding
    // makes the least difference in their state grow to about 1e-6 of full
    // scale. There a glide is designed exactly as a steady crossover is, so
    // that the filters keep the plain reading's state bit for bit.
    static constexpr double lowestFastGlideRate = 44100.0;
    bool fastGlides() const noexcept { return sampleRate >= lowestFastGlideRate; }

    // Coefficients depend only on the smoothed frequency and the sample rate,
    // so they are rebuilt only when the frequency moves.
    float coefficientFrequency = frequencyBeforePrepareHz;
    CrossoverCoefficients coefficients = makeCrossover (sampleRate, coefficientFrequency);

    Settings constantsSettings;
    BlockConstants constants { constantsSettings, sampleRate };
};
