/*
 * Splits the signal into a low and a high band, follows the power of the high band with an attack
 * and release envelope, and turns that band down above the threshold before adding the low band
 * back. process() works in place and keeps filter memory, envelopes and the frequency glide from
 * call to call, so blocks must arrive in playing order.
 */
#pragma once

#include "DeEsserEngine.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

// The de-esser's formulas read literally, one step after the other, with JUCE's
// filter sections and a freshly designed coefficient set for every sample of
// every channel. Slow and allocating on purpose: it is the yardstick that the
// optimised engine must match sample for sample.
class PlainDeEsser
{
public:
    struct Channel
    {
        juce::dsp::IIR::Filter<float> lowPass1, lowPass2, highPass1, highPass2;
        float envelope = 0.0f;
        float gain = 1.0f;
        float gainDb = 0.0f;
    };

    PlainDeEsser (double rate, float frequencyHz, int numChannels)
        : sampleRate (rate), channels ((size_t) numChannels)
    {
        smoother.reset (sampleRate, 0.05);
        smoother.setCurrentAndTargetValue (frequencyHz);
    }

    void process (float* const* data, int numChannels, int numSamples, const DeEsserEngine::Settings& s)
    {
        smoother.setTargetValue (s.frequencyHz);

        const auto fs = (float) sampleRate;
        // One-pole coefficients per sample: 10 ms at 48000 Hz is 480 samples, so a = exp (-1/480),
        // about 0.9979, and each step covers about 0.2 % of the distance.
        const auto a = std::exp (-1.0f / (fs * (s.attackMs * 0.001f)));
        const auto r = std::exp (-1.0f / (fs * (s.releaseMs * 0.001f)));

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& c = channels[(size_t) ch];

            for (int i = 0; i < numSamples; ++i)
            {
                // The channels share one smoother and run one after the other, so channel 1
                // continues the glide where channel 0 ended. The limit keeps the filter design
                // below Nyquist: 20000 Hz becomes 15680 Hz at a 32000 Hz rate.
                const auto f = std::min (smoother.getNextValue(), (float) (0.49 * sampleRate));
                const auto lp = juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, f);
                const auto hp = juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, f);
                c.lowPass1.coefficients = lp;
                c.lowPass2.coefficients = lp;
                c.highPass1.coefficients = hp;
                c.highPass2.coefficients = hp;

                const auto x = data[ch][i];
                const auto low = c.lowPass2.processSample (c.lowPass1.processSample (x));
                const auto high = c.highPass2.processSample (c.highPass1.processSample (x));

                const auto p = high * high;
                if (p > c.envelope)
                    c.envelope = (p - c.envelope) * (1.0f - a) + c.envelope;
                else
                    c.envelope = (p - c.envelope) * (1.0f - r) + c.envelope;

                const auto g = gainFor (std::sqrt (c.envelope), s.thresholdDb, s.ratio);
                data[ch][i] = g * high + low;

                c.gain = g;
                c.gainDb = g > 0.0f ? juce::Decibels::gainToDecibels (g) : -100.0f;
            }
        }
    }

    static float gainFor (float level, float thresholdDb, float ratio)
    {
        if (level <= 0.0001f)
            return 1.0f;

        const auto levelDb = juce::Decibels::gainToDecibels (level);
        if (levelDb <= thresholdDb)
            return 1.0f;

        // At level 0.1 (-20 dB), threshold -40 dB and ratio 4 this is 0.75 * 20 = 15 dB, a gain of
        // about 0.178.
        const auto reduction = (1.0f - 1.0f / ratio) * (levelDb - thresholdDb);
        const auto gainDb = -reduction;
        return gainDb > -100.0f ? std::pow (10.0f, gainDb * 0.05f) : 0.0f;
    }

    double sampleRate;
    juce::SmoothedValue<float> smoother;
    std::vector<Channel> channels;
};
