#include "DeEsserEngine.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
    constexpr double octavesPerDb = 0.16609640474436813; // log2 (10) / 20

    // -100 dB of gain in octaves, as float bits: more negative floats have
    // larger patterns, so "above" is an unsigned "below" on the bits.
    constexpr std::uint32_t fullReductionBits = 0xc184e08bu; // -16.60964f

    inline std::uint32_t toBits (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    }

    inline float fromBits (std::uint32_t bits) noexcept
    {
        float x;
        std::memcpy (&x, &bits, sizeof x);
        return x;
    }

    // All ones where the condition holds: selections by masking keep the
    // gain loop free of branches, so it runs four samples at a time.
    inline std::uint32_t maskIf (bool condition) noexcept { return 0u - (std::uint32_t) condition; }

    // log2 of a positive float, less a whole number of octaves (the float
    // exponent `exponentBias` stands for): the exponent is exact; the mantissa,
    // taken into [sqrt 1/2, sqrt 2), goes through the atanh series (|s| < 0.172).
    inline float log2Positive (std::uint32_t bits, std::int32_t exponentBias) noexcept
    {
        const auto aboveRootTwo = (std::uint32_t) ((bits & 0x7fffffu) > 0x3504f3u);
        const auto exponent = (std::int32_t) (bits >> 23) - exponentBias + (std::int32_t) aboveRootTwo;
        const auto mantissa = fromBits (((bits & 0x7fffffu) | 0x3f800000u) - (aboveRootTwo << 23));

        const auto s = (mantissa - 1.0f) / (mantissa + 1.0f);
        const auto s2 = s * s;
        const auto series = s * (2.8853900817779268f + s2 * (0.96179669392597560f + s2 * (0.57707801635558536f
                                 + s2 * (0.41219858311113240f + s2 * 0.32059889797532520f))));
        return (float) exponent + series;
    }

    // 2^y for y in [-17, 0]: whole octaves through the exponent bits, the
    // remaining half octave by its Taylor polynomial.
    inline float exp2Negative (float y) noexcept
    {
        constexpr float roundingShift = 12582912.0f; // 1.5 * 2^23
        const auto whole = (y + roundingShift) - roundingShift;
        const auto f = y - whole;
        const auto fraction = 1.0f + f * (0.69314718f + f * (0.24022651f + f * (0.055504109f + f * (0.0096181291f
                                  + f * (0.0013333558f + f * (0.00015403530f + f * 1.5252734e-5f))))));
        return fraction * fromBits ((std::uint32_t) ((std::int32_t) whole + 127) << 23);
    }
}

// Above the threshold the gain is a power law of the envelope:
// log2 g = -(1 - 1/R) / 2 * log2 (power) + (1 - 1/R) * T * log2 (10) / 20.
// The octaves of the threshold's own exponent are taken out of both terms,
// so near the threshold neither is large and single precision stays within
// about 1e-7 of the square root, log and pow chain. Without branches, the
// loop over a block runs four samples at a time.
DeEsserEngine::GainComputer::GainComputer (float thresholdDb, float ratio) noexcept
{
    // Below this power the gain is 1 for certain: the level is either at or
    // under the -80 dB floor or more than 4e-4 dB under the threshold, far
    // beyond the rounding of the logarithm.
    const auto thresholdPower = std::pow (10.0, thresholdDb / 10.0);
    const auto floorPower = std::nextafter (1.0e-8f, 1.0f);
    quietBits = toBits (std::max ((float) (thresholdPower * (1.0 - 1.0e-4)), floorPower));

    const auto thresholdOctave = (std::int32_t) (toBits ((float) thresholdPower) >> 23) - 127;
    exponentBias = 127 + thresholdOctave;

    const auto reductionPerDb = 1.0f - 1.0f / ratio;
    slope = -0.5f * reductionPerDb;
    offset = (float) (reductionPerDb * thresholdDb * octavesPerDb + (double) slope * thresholdOctave);
}

float DeEsserEngine::GainComputer::gainForPower (float power) const noexcept
{
    // Powers are never negative, so their bits order as their values do.
    const auto bits = toBits (power);
    const auto octaves = slope * log2Positive (bits, exponentBias) + offset;

    // At or under the threshold the exponent is 0: a gain of exactly 1.
    const auto octavesBits = toBits (octaves);
    const auto reducing = octavesBits & (std::uint32_t) ((std::int32_t) octavesBits >> 31) & maskIf (bits >= quietBits);
    const auto gain = exp2Negative (fromBits (reducing));
    return fromBits (toBits (gain) & maskIf (reducing < fullReductionBits));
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
    const auto f = std::min (frequencyHz, highestCrossoverHz (fs));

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

float DeEsserEngine::applyGain (float* __restrict lowInSumOut, const float* __restrict high, const float* __restrict envelope,
                                 int n, const BlockConstants& k) noexcept
{
    for (int i = 0; i < n; ++i)
        lowInSumOut[i] = k.gain.gainForPower (envelope[i]) * high[i] + lowInSumOut[i];

    return n > 0 ? k.gain.gainForPower (envelope[n - 1]) : 1.0f;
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
