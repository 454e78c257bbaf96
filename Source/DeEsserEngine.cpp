#include "DeEsserEngine.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
    // Short tables for the gain computer's log and exp, made once at load:
    // with them a cubic is enough for an error near 1e-9.
    struct GainTables
    {
        GainTables()
        {
            for (int k = 0; k < 128; ++k)
            {
                const auto centre = 1.0 + k / 128.0;
                log2OfCentre[k] = std::log2 (centre);
                inverseOfCentre[k] = 1.0 / centre;
            }

            for (int j = 0; j < 64; ++j)
                exp2OfStep[j] = std::exp2 (j / 64.0);
        }

        double log2OfCentre[128], inverseOfCentre[128], exp2OfStep[64];
    };

    const GainTables gainTables;

    // log2 of a positive normal float: the exponent is exact, the top seven
    // mantissa bits pick a table entry, a cubic covers the rest (r < 1/128).
    inline double log2Positive (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        const auto exponent = (int) ((bits >> 23) & 0xffu) - 127;
        const auto k = (bits >> 16) & 0x7fu;

        const auto mantissaBits = (bits & 0x7fffffu) | 0x3f800000u;
        float mantissa;
        std::memcpy (&mantissa, &mantissaBits, sizeof mantissa);

        const auto r = (double) mantissa * gainTables.inverseOfCentre[k] - 1.0;
        const auto log1p = r * (1.0 + r * (-0.5 + r * (1.0 / 3.0)));
        return exponent + gainTables.log2OfCentre[k] + log1p * 1.4426950408889634; // 1 / ln 2
    }

    // 2^y for y in [-17, 0]: the nearest 64th of an octave from the table,
    // the whole octaves exactly through the exponent, a cubic for the rest.
    inline double exp2Negative (double y) noexcept
    {
        constexpr double roundingShift = 6755399441055744.0; // 1.5 * 2^52
        const auto sixtyFourths = y * 64.0;
        const auto shifted = sixtyFourths + roundingShift;

        std::uint64_t shiftedBits;
        std::memcpy (&shiftedBits, &shifted, sizeof shiftedBits);
        const auto nearest = (std::int32_t) (std::uint32_t) shiftedBits;

        const auto f = (sixtyFourths - (shifted - roundingShift)) * (0.69314718055994531 / 64.0);
        const auto fraction = 1.0 + f * (1.0 + f * (0.5 + f * (1.0 / 6.0)));

        const auto scaleBits = (std::uint64_t) ((std::int64_t) (nearest >> 6) + 1023) << 52;
        double scale;
        std::memcpy (&scale, &scaleBits, sizeof scale);
        return fraction * gainTables.exp2OfStep[nearest & 63] * scale;
    }
}

namespace
{
    constexpr double octavesPerDb = 0.16609640474436813; // log2 (10) / 20
}

// Above the threshold the gain is a power law of the envelope:
// log2 g = -(1 - 1/R) / 2 * log2 (power) + (1 - 1/R) * T * log2 (10) / 20.
// Evaluated so in double precision it stays within a few 1e-7 of the square
// root, log and pow chain in single precision, at a fraction of the cost.
DeEsserEngine::GainComputer::GainComputer (float thresholdDb, float ratio) noexcept
{
    // Below this power the gain is 1 for certain: the level is either under
    // the -80 dB floor or more than 4e-4 dB under the threshold, far beyond
    // the rounding of the logarithm. Such samples need no log or exp at all.
    const auto thresholdPower = std::pow (10.0, thresholdDb / 10.0);
    quietPower = (float) (std::max (thresholdPower, 1.0e-8) * (1.0 - 1.0e-4));

    const double reductionPerDb = 1.0f - 1.0f / ratio;
    slope = -0.5 * reductionPerDb;
    offset = reductionPerDb * thresholdDb * octavesPerDb;
}

float DeEsserEngine::GainComputer::gainForPower (float power) const noexcept
{
    if (power < quietPower || power <= 1.0e-8f)
        return 1.0f;

    const auto octaves = slope * log2Positive (power) + offset;

    if (octaves >= 0.0)
        return 1.0f;

    if (octaves <= -100.0 * octavesPerDb) // 100 dB or more of reduction
        return 0.0f;

    return (float) exp2Negative (octaves);
}

struct DeEsserEngine::BlockConstants
{
    float attackStep;  // 1 - attack coefficient
    float releaseStep; // 1 - release coefficient
    GainComputer gain;

    BlockConstants (const Settings& s, float fs) noexcept
        : attackStep (1.0f - std::exp (-1.0f / (fs * (s.attackMs * 0.001f)))),
          releaseStep (1.0f - std::exp (-1.0f / (fs * (s.releaseMs * 0.001f)))),
          gain (s.thresholdDb, s.ratio)
    {
    }
};

namespace
{
    // Samples per pass: the high band and the envelope of a stretch wait on
    // the stack while its gains are applied.
    constexpr int chunkSize = 256;

    // Samples of a frequency glide designed ahead of filtering.
    constexpr int glideStretch = 32;

    inline float processSection (const DeEsserEngine::SectionCoefficients& c, BiquadState& s, float x) noexcept
    {
        const auto y = c.b0 * x + s.s1;
        s.s1 = c.b1 * x - c.a1 * y + s.s2;
        s.s2 = c.b2 * x - c.a2 * y;
        return y;
    }

    // The envelope follower: power, not amplitude.
    inline float follow (float envelope, float high, float attackStep, float releaseStep) noexcept
    {
        const auto power = high * high;
        return (power - envelope) * (power > envelope ? attackStep : releaseStep) + envelope;
    }

    // The recursive half of the work for one sample: the crossover and the
    // envelope. Leaves the low band in place of the input.
    struct Splitter
    {
        explicit Splitter (const ChannelState& s) noexcept
            : lp1 (s.lowPass1), lp2 (s.lowPass2), hp1 (s.highPass1), hp2 (s.highPass2), envelope (s.envelope) {}

        inline void step (float& sample, float& high, float& env, const DeEsserEngine::CrossoverCoefficients& c,
                          float attackStep, float releaseStep) noexcept
        {
            const auto x = sample;
            sample = processSection (c.lowPass, lp2, processSection (c.lowPass, lp1, x));
            high = processSection (c.highPass, hp2, processSection (c.highPass, hp1, x));

            envelope = follow (envelope, high, attackStep, releaseStep);
            env = envelope;
        }

        void store (ChannelState& s) const noexcept
        {
            s.lowPass1 = lp1; s.lowPass2 = lp2; s.highPass1 = hp1; s.highPass2 = hp2;
            s.envelope = envelope;
        }

        BiquadState lp1, lp2, hp1, hp2;
        float envelope;
    };

    // Four filter chains side by side: left low, left high, right low and
    // right high. One vector operation runs the same step of all four, with
    // exactly the scalar result of each chain.
    using Lanes = juce::dsp::SIMDRegister<float>;
    static_assert (Lanes::SIMDNumElements == 4, "the stereo pass needs four float lanes");

    inline Lanes makeLanes (float a, float b, float c, float d) noexcept
    {
        alignas (16) const float values[4] = { a, b, c, d };
        return Lanes::fromRawArray (values);
    }

    struct PairSplitter
    {
        struct Section
        {
            Lanes s1, s2;

            inline Lanes process (const PairSplitter& c, Lanes x) noexcept
            {
                const auto y = c.b0 * x + s1;
                s1 = c.b1 * x - c.a1 * y + s2;
                s2 = c.b2 * x - c.a2 * y;
                return y;
            }
        };

        PairSplitter (const DeEsserEngine::CrossoverCoefficients& c, const ChannelState& left, const ChannelState& right) noexcept
        {
            const auto& lp = c.lowPass;
            const auto& hp = c.highPass;
            b0 = makeLanes (lp.b0, hp.b0, lp.b0, hp.b0);
            b1 = makeLanes (lp.b1, hp.b1, lp.b1, hp.b1);
            b2 = makeLanes (lp.b2, hp.b2, lp.b2, hp.b2);
            a1 = makeLanes (lp.a1, hp.a1, lp.a1, hp.a1);
            a2 = makeLanes (lp.a2, hp.a2, lp.a2, hp.a2);
            first.s1 = makeLanes (left.lowPass1.s1, left.highPass1.s1, right.lowPass1.s1, right.highPass1.s1);
            first.s2 = makeLanes (left.lowPass1.s2, left.highPass1.s2, right.lowPass1.s2, right.highPass1.s2);
            second.s1 = makeLanes (left.lowPass2.s1, left.highPass2.s1, right.lowPass2.s1, right.highPass2.s1);
            second.s2 = makeLanes (left.lowPass2.s2, left.highPass2.s2, right.lowPass2.s2, right.highPass2.s2);
        }

        // Four floats per frame in `out`: left low, left high, right low, right high.
        void run (const float* left, const float* right, float* out, int n) noexcept
        {
            for (int i = 0; i < n; ++i)
            {
                alignas (16) float frame[4] = { left[i], left[i], right[i], right[i] };
                second.process (*this, first.process (*this, Lanes::fromRawArray (frame))).copyToRawArray (out + 4 * i);
            }
        }

        void store (ChannelState& left, ChannelState& right) const noexcept
        {
            alignas (16) float s1[4], s2[4], t1[4], t2[4];
            first.s1.copyToRawArray (s1);
            first.s2.copyToRawArray (s2);
            second.s1.copyToRawArray (t1);
            second.s2.copyToRawArray (t2);
            left.lowPass1 = { s1[0], s2[0] };
            left.highPass1 = { s1[1], s2[1] };
            right.lowPass1 = { s1[2], s2[2] };
            right.highPass1 = { s1[3], s2[3] };
            left.lowPass2 = { t1[0], t2[0] };
            left.highPass2 = { t1[1], t2[1] };
            right.lowPass2 = { t1[2], t2[2] };
            right.highPass2 = { t1[3], t2[3] };
        }

        Lanes b0, b1, b2, a1, a2;
        Section first, second;
    };

    inline bool isFinite (const ChannelState& s) noexcept
    {
        // One sum is non-finite as soon as any of its terms is.
        const auto sum = s.lowPass1.s1 + s.lowPass1.s2 + s.lowPass2.s1 + s.lowPass2.s2
                       + s.highPass1.s1 + s.highPass1.s2 + s.highPass2.s1 + s.highPass2.s2
                       + s.envelope;
        return std::isfinite (sum);
    }
}

void DeEsserEngine::prepare (double newSampleRate, float frequencyHz) noexcept
{
    sampleRate = newSampleRate;
    frequencySmoother.reset (newSampleRate, 0.05);
    frequencySmoother.setCurrentAndTargetValue (frequencyHz);
    coefficientFrequency = frequencyHz;
    coefficients = makeCrossover (sampleRate, coefficientFrequency);
}

DeEsserEngine::CrossoverCoefficients DeEsserEngine::makeCrossover (double fs, float frequencyHz) noexcept
{
    // At sample rates under 40 kHz the top of the frequency range reaches
    // Nyquist, where the bilinear design breaks down.
    const auto f = std::min (frequencyHz, (float) (0.49 * fs));

    // JUCE's Butterworth low- and high-pass designs (Q = 1/sqrt 2), step for
    // step, sharing the one tangent that both compute.
    const auto tangent = std::tan (juce::MathConstants<float>::pi * f / (float) fs);
    const auto invQ = 1.0f / static_cast<float> (0.70710678118654752440L);

    const auto design = [invQ] (float n, bool lowPass) noexcept
    {
        const auto nSquared = n * n;
        const auto c1 = 1.0f / (1.0f + invQ * n + nSquared);
        return SectionCoefficients { c1, lowPass ? c1 * 2.0f : c1 * -2.0f, c1,
                                     lowPass ? c1 * 2.0f * (1.0f - nSquared) : c1 * 2.0f * (nSquared - 1.0f),
                                     c1 * (1.0f - invQ * n + nSquared) };
    };

    return { design (1.0f / tangent, true), design (tangent, false) };
}

bool DeEsserEngine::hasSignal (const float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return false;

    float sum = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        sum += samples[i] * samples[i];

    return std::sqrt (sum / (float) numSamples) > 0.001f;
}

void DeEsserEngine::useFrequency (float frequencyHz) noexcept
{
    if (frequencyHz != coefficientFrequency)
    {
        coefficientFrequency = frequencyHz;
        coefficients = makeCrossover (sampleRate, frequencyHz);
    }
}

bool DeEsserEngine::process (float* const* channels, int numChannels, int numSamples,
                             const Settings& settings, ChannelState* const* states, int numStates) noexcept
{
    const BlockConstants constants (settings, (float) sampleRate);
    frequencySmoother.setTargetValue (settings.frequencyHz);

    const auto numProcessed = std::min (numChannels, numStates);

    // At a steady frequency both channels use the same coefficients, so one
    // pass can interleave their independent recursions.
    if (numProcessed == 2 && ! frequencySmoother.isSmoothing())
        processSteadyPair (channels, numSamples, states, constants);
    else
        for (int ch = 0; ch < numProcessed; ++ch)
            processChannel (channels[ch], numSamples, *states[ch], constants);

    return numChannels > 0 && hasSignal (channels[0], numSamples);
}

float DeEsserEngine::applyGain (float* lowInSumOut, const float* high, const float* envelope, int n, const BlockConstants& k) noexcept
{
    auto gain = 1.0f;
    for (int i = 0; i < n; ++i)
    {
        gain = k.gain.gainForPower (envelope[i]);
        lowInSumOut[i] = gain * high[i] + lowInSumOut[i];
    }
    return gain;
}

void DeEsserEngine::processChannel (float* x, int numSamples, ChannelState& s, const BlockConstants& k) noexcept
{
    if (numSamples <= 0)
        return;

    Splitter splitter (s);
    auto gain = 1.0f;

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const auto n = std::min (chunkSize, numSamples - start);
        float high[chunkSize], envelope[chunkSize];
        auto* chunk = x + start;

        // The smoother is shared by all channels and advanced once per sample
        // of each, so a ramp may end part-way through this channel.
        int i = 0;
        while (i < n && frequencySmoother.isSmoothing())
        {
            // The designs for a stretch of the glide come first: they do not
            // depend on the audio, so their tangents overlap instead of each
            // waiting for the filters.
            CrossoverCoefficients designs[glideStretch];
            int m = 0;
            for (; m < glideStretch && i + m < n && frequencySmoother.isSmoothing(); ++m)
            {
                coefficientFrequency = frequencySmoother.getNextValue();
                designs[m] = makeCrossover (sampleRate, coefficientFrequency);
            }

            for (int j = 0; j < m; ++j, ++i)
                splitter.step (chunk[i], high[i], envelope[i], designs[j], k.attackStep, k.releaseStep);

            coefficients = designs[m - 1];
        }

        if (i < n)
        {
            useFrequency (frequencySmoother.getTargetValue());
            const auto c = coefficients;

            for (; i < n; ++i)
                splitter.step (chunk[i], high[i], envelope[i], c, k.attackStep, k.releaseStep);
        }

        gain = applyGain (chunk, high, envelope, n, k);
    }

    splitter.store (s);
    finishChannel (x, numSamples, s, gain);
}

void DeEsserEngine::processSteadyPair (float* const* x, int numSamples, ChannelState* const* states, const BlockConstants& k) noexcept
{
    if (numSamples <= 0)
        return;

    useFrequency (frequencySmoother.getTargetValue());
    const auto c = coefficients;

    PairSplitter filters (c, *states[0], *states[1]);
    auto leftEnvelope = states[0]->envelope, rightEnvelope = states[1]->envelope;
    auto leftGain = 1.0f, rightGain = 1.0f;

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const auto n = std::min (chunkSize, numSamples - start);
        alignas (16) float bands[4 * chunkSize];
        float leftHigh[chunkSize], leftEnvelopes[chunkSize], rightHigh[chunkSize], rightEnvelopes[chunkSize];
        auto* l = x[0] + start;
        auto* r = x[1] + start;

        filters.run (l, r, bands, n);

        for (int i = 0; i < n; ++i)
        {
            l[i] = bands[4 * i];
            leftHigh[i] = bands[4 * i + 1];
            r[i] = bands[4 * i + 2];
            rightHigh[i] = bands[4 * i + 3];
            leftEnvelope = leftEnvelopes[i] = follow (leftEnvelope, leftHigh[i], k.attackStep, k.releaseStep);
            rightEnvelope = rightEnvelopes[i] = follow (rightEnvelope, rightHigh[i], k.attackStep, k.releaseStep);
        }

        leftGain = applyGain (l, leftHigh, leftEnvelopes, n, k);
        rightGain = applyGain (r, rightHigh, rightEnvelopes, n, k);
    }

    filters.store (*states[0], *states[1]);
    states[0]->envelope = leftEnvelope;
    states[1]->envelope = rightEnvelope;
    finishChannel (x[0], numSamples, *states[0], leftGain);
    finishChannel (x[1], numSamples, *states[1], rightGain);
}

void DeEsserEngine::finishChannel (float* x, int numSamples, ChannelState& s, float lastGain) noexcept
{
    if (! isFinite (s))
    {
        // A non-finite input poisons the recursive filters until the block
        // ends; drop what it touched and start the channel afresh.
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (x[i]))
                x[i] = 0.0f;

        s.reset();
        return;
    }

    s.gain.store (lastGain, std::memory_order_relaxed);
    s.gainDb.store (juce::Decibels::gainToDecibels (lastGain), std::memory_order_relaxed);
}
