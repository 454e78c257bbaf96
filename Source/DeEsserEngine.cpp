#include "DeEsserEngine.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

struct DeEsserEngine::BlockConstants
{
    float attackStep;  // 1 - attack coefficient
    float releaseStep; // 1 - release coefficient
    float thresholdDb;
    float ratio;

    // Below this power the gain is 1 for certain: the level is either under
    // the -80 dB floor or more than 4e-4 dB under the threshold, far beyond
    // the rounding of the logarithm. Such samples need no sqrt, log or pow.
    float quietPower;

    BlockConstants (const Settings& s, float fs) noexcept
        : attackStep (1.0f - std::exp (-1.0f / (fs * (s.attackMs * 0.001f)))),
          releaseStep (1.0f - std::exp (-1.0f / (fs * (s.releaseMs * 0.001f)))),
          thresholdDb (s.thresholdDb),
          ratio (s.ratio)
    {
        const auto thresholdPower = std::pow (10.0, s.thresholdDb / 10.0);
        quietPower = (float) (std::max (thresholdPower, 1.0e-8) * (1.0 - 1.0e-4));
    }

    float gainFor (float envelope) const noexcept
    {
        if (envelope < quietPower)
            return 1.0f;

        return computeGain (std::sqrt (envelope), thresholdDb, ratio);
    }
};

namespace
{
    inline float processSection (const DeEsserEngine::SectionCoefficients& c, float& s1, float& s2, float x) noexcept
    {
        const auto y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }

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

    using Design = juce::dsp::IIR::ArrayCoefficients<float>;
    const auto lp = Design::makeLowPass (fs, f);
    const auto hp = Design::makeHighPass (fs, f);

    // The designs come normalised (a0 == 1), as the filter classes store them.
    return { { lp[0], lp[1], lp[2], lp[4], lp[5] },
             { hp[0], hp[1], hp[2], hp[4], hp[5] } };
}

float DeEsserEngine::computeGain (float level, float thresholdDb, float ratio) noexcept
{
    if (level <= 0.0001f)
        return 1.0f;

    const auto levelDb = juce::Decibels::gainToDecibels (level);

    if (levelDb <= thresholdDb)
        return 1.0f;

    const auto reductionDb = (1.0f - 1.0f / ratio) * (levelDb - thresholdDb);
    return juce::Decibels::decibelsToGain (-reductionDb);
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

    for (int ch = 0; ch < numProcessed; ++ch)
        processChannel (channels[ch], numSamples, *states[ch], constants);

    return numChannels > 0 && hasSignal (channels[0], numSamples);
}

void DeEsserEngine::processChannel (float* x, int numSamples, ChannelState& s, const BlockConstants& k) noexcept
{
    if (numSamples <= 0)
        return;

    auto lp1 = s.lowPass1, lp2 = s.lowPass2, hp1 = s.highPass1, hp2 = s.highPass2;
    auto envelope = s.envelope;
    auto gain = 1.0f;

    const auto step = [&] (float in, const CrossoverCoefficients& c) noexcept
    {
        const auto low = processSection (c.lowPass, lp2.s1, lp2.s2, processSection (c.lowPass, lp1.s1, lp1.s2, in));
        const auto high = processSection (c.highPass, hp2.s1, hp2.s2, processSection (c.highPass, hp1.s1, hp1.s2, in));

        const auto power = high * high;
        envelope = (power - envelope) * (power > envelope ? k.attackStep : k.releaseStep) + envelope;

        gain = k.gainFor (envelope);
        return gain * high + low;
    };

    // The smoother is shared by all channels and advanced once per sample of
    // each, so a ramp may end part-way through this channel.
    int i = 0;
    for (; i < numSamples && frequencySmoother.isSmoothing(); ++i)
    {
        useFrequency (frequencySmoother.getNextValue());
        x[i] = step (x[i], coefficients);
    }

    if (i < numSamples)
    {
        useFrequency (frequencySmoother.getTargetValue());
        const auto c = coefficients;

        for (; i < numSamples; ++i)
            x[i] = step (x[i], c);
    }

    s.lowPass1 = lp1; s.lowPass2 = lp2; s.highPass1 = hp1; s.highPass2 = hp2;
    s.envelope = envelope;

    if (! isFinite (s))
    {
        // A non-finite input poisons the recursive filters until the block
        // ends; drop what it touched and start the channel afresh.
        for (int n = 0; n < numSamples; ++n)
            if (! std::isfinite (x[n]))
                x[n] = 0.0f;

        s.reset();
        return;
    }

    s.gain.store (gain, std::memory_order_relaxed);
    s.gainDb.store (juce::Decibels::gainToDecibels (gain), std::memory_order_relaxed);
}
