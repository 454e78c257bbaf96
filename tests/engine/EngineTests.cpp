#include "DeEsserEngine.h"
#include "PlainDeEsser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // A few channels of audio with the pointer table the engine takes.
    struct TestBuffer
    {
        TestBuffer (int numChannels, int numSamples)
            : data ((size_t) numChannels, std::vector<float> ((size_t) numSamples)), pointers ((size_t) numChannels)
        {
            for (size_t ch = 0; ch < data.size(); ++ch)
                pointers[ch] = data[ch].data();
        }

        float* const* channels() { return pointers.data(); }
        int numChannels() const { return (int) data.size(); }
        int numSamples() const { return data.empty() ? 0 : (int) data[0].size(); }

        std::vector<std::vector<float>> data;
        std::vector<float*> pointers;
    };

    struct Records
    {
        explicit Records (int n) : states ((size_t) n), pointers ((size_t) n)
        {
            for (size_t i = 0; i < states.size(); ++i)
                pointers[i] = &states[i];
        }

        ChannelState* const* data() { return pointers.data(); }
        int size() const { return (int) states.size(); }

        std::vector<ChannelState> states;
        std::vector<ChannelState*> pointers;
    };

    // Speech-like test material: a voiced low tone with bursts of bright noise.
    void fillSibilantVoice (TestBuffer& buffer, double sampleRate, unsigned seed, int offset = 0)
    {
        std::mt19937 rng (seed);
        std::normal_distribution<float> noise (0.0f, 0.25f);

        for (int ch = 0; ch < buffer.numChannels(); ++ch)
            for (int i = 0; i < buffer.numSamples(); ++i)
            {
                const auto t = (double) (i + offset) / sampleRate;
                const auto burst = std::fmod (t, 0.25) < 0.08;
                buffer.data[(size_t) ch][(size_t) i] = (float) (0.3 * std::sin (2.0 * pi * 180.0 * t))
                                                     + (burst ? noise (rng) : 0.0f);
            }
    }

    // RMS gain of the engine for a steady sine, measured after the filters settle.
    float sineGainThrough (DeEsserEngine& engine, const DeEsserEngine::Settings& settings, double sampleRate, double frequency)
    {
        Records records (1);
        const int n = (int) sampleRate / 2;
        TestBuffer buffer (1, n);
        for (int i = 0; i < n; ++i)
            buffer.data[0][(size_t) i] = (float) std::sin (2.0 * pi * frequency * i / sampleRate);

        engine.process (buffer.channels(), 1, n, settings, records.data(), records.size());

        double sum = 0.0;
        for (int i = n / 2; i < n; ++i)
            sum += (double) buffer.data[0][(size_t) i] * buffer.data[0][(size_t) i];
        return (float) std::sqrt (2.0 * sum / (n - n / 2));
    }

    // Magnitude of a normalised biquad at a frequency, from its transfer function.
    double sectionMagnitude (const DeEsserEngine::SectionCoefficients& c, double frequency, double sampleRate)
    {
        const std::complex<double> z = std::polar (1.0, 2.0 * pi * frequency / sampleRate);
        const auto zi = 1.0 / z;
        const double b0 = c.b0, b1 = c.b1, b2 = c.b2, a1 = c.a1, a2 = c.a2;
        return std::abs ((b0 + b1 * zi + b2 * zi * zi) / (1.0 + a1 * zi + a2 * zi * zi));
    }
}

TEST (GainComputer, FollowsRatioAboveThreshold)
{
    struct Case { const char* name; float levelDb, thresholdDb, ratio, expectedGainDb; };
    const Case cases[] = {
        { "20 dB over at 50:1",   -20.0f, -40.0f, 50.0f, -19.6f  },
        { "10 dB over at 8:1",    -28.0f, -38.0f,  8.0f, -8.75f  },
        { "ratio 1 never reduces", -5.0f, -80.0f,  1.0f,  0.0f   },
        { "just under threshold", -38.5f, -38.0f,  8.0f,  0.0f   },
        { "1 dB over at 2:1",     -37.0f, -38.0f,  2.0f, -0.5f   },
    };

    for (const auto& c : cases)
    {
        const auto level = juce::Decibels::decibelsToGain (c.levelDb);
        const auto gain = DeEsserEngine::GainComputer (c.thresholdDb, c.ratio).gainForPower (level * level);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (gain), c.expectedGainDb, 1.0e-3f) << c.name;
    }

    EXPECT_NEAR (DeEsserEngine::GainComputer (-40.0f, 50.0f).gainForPower (0.01f), std::pow (10.0f, -0.98f), 1.0e-6f);
    EXPECT_NEAR (DeEsserEngine::GainComputer (-38.0f, 8.0f).gainForPower (std::pow (10.0f, -2.8f)), std::pow (10.0f, -0.4375f), 1.0e-6f);
}

TEST (GainComputer, StaysWithinAMillionthOfTheLiteralChain)
{
    // The literal chain: square root, 20 log10, the ratio, 10^(dB / 20).
    for (const float threshold : { -80.0f, -60.0f, -38.0f, -10.0f })
        for (const float ratio : { 1.0f, 1.5f, 8.0f, 50.0f })
        {
            const DeEsserEngine::GainComputer computer (threshold, ratio);
            for (float power = 1.0e-9f; power < 100.0f; power *= 1.003f)
                ASSERT_NEAR (computer.gainForPower (power), PlainDeEsser::gainFor (std::sqrt (power), threshold, ratio), 1.0e-6f)
                    << "threshold " << threshold << " ratio " << ratio << " power " << power;
        }
}

TEST (GainComputer, EdgesAreExact)
{
    // At the threshold there is no reduction, just above it there is.
    EXPECT_EQ (DeEsserEngine::GainComputer (-40.0f, 50.0f).gainForPower (1.0e-4f), 1.0f);
    EXPECT_LT (DeEsserEngine::GainComputer (-40.0f, 50.0f).gainForPower (1.001e-4f), 1.0f);

    // Levels at or below the -80 dB floor pass whatever the threshold.
    EXPECT_EQ (DeEsserEngine::GainComputer (-80.0f, 50.0f).gainForPower (1.0e-8f), 1.0f);
    EXPECT_EQ (DeEsserEngine::GainComputer (-80.0f, 50.0f).gainForPower (0.25e-8f), 1.0f);

    // 100 dB or more of reduction removes the band completely.
    EXPECT_EQ (DeEsserEngine::GainComputer (-80.0f, 50.0f).gainForPower (1.0e6f), 0.0f);
    EXPECT_GT (DeEsserEngine::GainComputer (-80.0f, 50.0f).gainForPower (1.0f), 0.0f);
}

TEST (Crossover, BandsSumToAFlatAllPass)
{
    constexpr double fs = 48000.0;
    DeEsserEngine engine;
    engine.prepare (fs, 6000.0f);

    DeEsserEngine::Settings unity;
    unity.frequencyHz = 6000.0f;
    unity.ratio = 1.0f;

    for (const double f : { 60.0, 500.0, 3000.0, 6000.0, 9000.0, 15000.0, 20000.0 })
        EXPECT_NEAR (sineGainThrough (engine, unity, fs, f), 1.0f, 2.0e-3f) << f << " Hz";

    // Each band is 6 dB down at the crossover frequency.
    const auto c = DeEsserEngine::makeCrossover (fs, 6000.0f);
    EXPECT_NEAR (20.0 * std::log10 (std::pow (sectionMagnitude (c.lowPass, 6000.0, fs), 2.0)), -6.02, 0.01);
    EXPECT_NEAR (20.0 * std::log10 (std::pow (sectionMagnitude (c.highPass, 6000.0, fs), 2.0)), -6.02, 0.01);
}

TEST (Crossover, StaysStableAtLowSampleRates)
{
    for (const double fs : { 8000.0, 22050.0, 32000.0 })
    {
        DeEsserEngine engine;
        engine.prepare (fs, 20000.0f);
        DeEsserEngine::Settings settings;
        settings.frequencyHz = 20000.0f;

        Records records (1);
        TestBuffer buffer (1, (int) fs);
        fillSibilantVoice (buffer, fs, 7);
        engine.process (buffer.channels(), 1, buffer.numSamples(), settings, records.data(), records.size());

        for (auto x : buffer.data[0])
            ASSERT_TRUE (std::isfinite (x) && std::abs (x) < 10.0f) << fs << " Hz";

        // The design is held below Nyquist, so the two bands still sum to the input's level.
        settings.ratio = 1.0f;
        EXPECT_NEAR (sineGainThrough (engine, settings, fs, 200.0), 1.0f, 2.0e-3f) << fs << " Hz";
    }

}

TEST (Envelope, AttackAndReleaseCoefficients)
{
    constexpr double fs = 48000.0;
    DeEsserEngine engine;
    engine.prepare (fs, 5000.0f);

    DeEsserEngine::Settings settings;
    settings.frequencyHz = 5000.0f;
    settings.attackMs = 1.0f;
    settings.releaseMs = 50.0f;

    // An impulse: the high band rises on the first sample, then rings down.
    const float input[] = { 1.0f, 0.0f, 0.0f, 0.0f };
    TestBuffer buffer (1, 4);
    std::copy (std::begin (input), std::end (input), buffer.data[0].begin());
    Records records (1);
    engine.process (buffer.channels(), 1, 4, settings, records.data(), records.size());

    // The same by hand: the high-pass cascade, then the follower with
    // a = exp(-1/48) while rising and r = exp(-1/2400) while falling.
    const auto c = DeEsserEngine::makeCrossover (fs, 5000.0f).highPass;
    const double a = std::exp (-1.0 / 48.0), r = std::exp (-1.0 / 2400.0);
    EXPECT_NEAR (a, 0.979, 1.0e-3);

    double s[4] = {}, envelope = 0.0;
    bool rose = false, fell = false;
    for (auto x : input)
    {
        auto section = [&] (double in, double& s1, double& s2)
        {
            const auto y = c.b0 * in + s1;
            s1 = c.b1 * in - c.a1 * y + s2;
            s2 = c.b2 * in - c.a2 * y;
            return y;
        };
        const auto high = section (section (x, s[0], s[1]), s[2], s[3]);
        const auto p = high * high;
        (p > envelope ? rose : fell) = true;
        envelope += (p - envelope) * (1.0 - (p > envelope ? a : r));
    }

    ASSERT_TRUE (rose && fell);
    EXPECT_NEAR (records.states[0].envelope, envelope, 1.0e-5 * envelope);
}

TEST (Crossover, DesignIsJucesButterworthBitForBit)
{
    using Design = juce::dsp::IIR::ArrayCoefficients<float>;
    for (const double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (float f = 1000.0f; f <= 20000.0f; f += 7.3f)
        {
            const auto c = DeEsserEngine::makeCrossover (fs, f);
            const auto lp = Design::makeLowPass (fs, f);
            const auto hp = Design::makeHighPass (fs, f);
            const float ours[] = { c.lowPass.b0, c.lowPass.b1, c.lowPass.b2, c.lowPass.a1, c.lowPass.a2,
                                   c.highPass.b0, c.highPass.b1, c.highPass.b2, c.highPass.a1, c.highPass.a2 };
            const float juces[] = { lp[0], lp[1], lp[2], lp[4], lp[5], hp[0], hp[1], hp[2], hp[4], hp[5] };
            for (int i = 0; i < 10; ++i)
                ASSERT_EQ (ours[i], juces[i]) << fs << " Hz, " << f << " Hz, coefficient " << i;
        }
}

TEST (Engine, MatchesThePlainReadingSampleForSample)
{
    constexpr double fs = 48000.0;
    constexpr int numChannels = 2, blockSize = 480;

    DeEsserEngine::Settings settings;
    DeEsserEngine engine;
    engine.prepare (fs, settings.frequencyHz);
    PlainDeEsser plain (fs, settings.frequencyHz, numChannels);
    Records records (numChannels);

    std::mt19937 rng (1);
    std::uniform_real_distribution<float> thresholds (-60.0f, -20.0f), frequencies (2000.0f, 12000.0f);

    for (int block = 0; block < 60; ++block)
    {
        // Settings move every few blocks, so steady stretches, ramps and
        // ramps that end part-way through a channel all occur.
        if (block % 7 == 3)
        {
            settings.thresholdDb = thresholds (rng);
            settings.frequencyHz = frequencies (rng);
            settings.ratio = block % 2 == 0 ? 50.0f : 4.0f;
            settings.attackMs = block % 3 == 0 ? 0.1f : 5.0f;
        }

        TestBuffer a (numChannels, blockSize - (block % 5) * 37);
        fillSibilantVoice (a, fs, (unsigned) block, block * blockSize);
        auto b = a;
        b.pointers = { b.data[0].data(), b.data[1].data() };

        engine.process (a.channels(), numChannels, a.numSamples(), settings, records.data(), records.size());
        plain.process (b.channels(), numChannels, b.numSamples(), settings);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            // At a steady crossover the filters and the envelope are the
            // literal arithmetic; the gain's log and exp are evaluated
            // differently, and so are glides' designs in mid-range.
            for (int i = 0; i < a.numSamples(); ++i)
                ASSERT_NEAR (a.data[(size_t) ch][(size_t) i], b.data[(size_t) ch][(size_t) i], 1.0e-6f)
                    << "block " << block << " channel " << ch << " sample " << i;

            // While the crossover glides, the engine may design its sections
            // by another formula than JUCE's, so the envelopes agree to
            // within rounding rather than bit for bit.
            EXPECT_NEAR (records.states[(size_t) ch].envelope, plain.channels[(size_t) ch].envelope, 1.0e-6f);
            EXPECT_NEAR (records.states[(size_t) ch].gain.load(), plain.channels[(size_t) ch].gain, 1.0e-6f);
            EXPECT_NEAR (records.states[(size_t) ch].gainDb.load(), plain.channels[(size_t) ch].gainDb, 1.0e-4f);
        }
    }

    // The material must actually have been reduced for the comparison to mean much.
    EXPECT_LT (plain.channels[0].gainDb, 0.0f);
}

TEST (Engine, AtASteadyCrossoverTheFiltersAndEnvelopeAreThePlainReadingBitForBit)
{
    for (const double fs : { 44100.0, 96000.0, 192000.0 })
        for (const int numChannels : { 1, 2 })
        {
            DeEsserEngine::Settings settings;
            settings.frequencyHz = 1000.0f; // where the low-pass is most sensitive to its last bits
            settings.thresholdDb = -60.0f;
            DeEsserEngine engine;
            engine.prepare (fs, settings.frequencyHz);
            PlainDeEsser plain (fs, settings.frequencyHz, numChannels);
            Records records (numChannels);

            for (int block = 0; block < 20; ++block)
            {
                TestBuffer a (numChannels, 512);
                fillSibilantVoice (a, fs, (unsigned) block, block * 512);
                auto b = a;
                for (int ch = 0; ch < numChannels; ++ch)
                    b.pointers[(size_t) ch] = b.data[(size_t) ch].data();

                engine.process (a.channels(), numChannels, 512, settings, records.data(), records.size());
                plain.process (b.channels(), numChannels, 512, settings);
            }

            for (int ch = 0; ch < numChannels; ++ch)
                EXPECT_EQ (records.states[(size_t) ch].envelope, plain.channels[(size_t) ch].envelope)
                    << fs << " Hz, channel " << ch << " of " << numChannels;
        }
}

TEST (Engine, GlidesStayWithinAMillionthOfThePlainReadingAtEveryRate)
{
    // Glides over the whole frequency range, up and down and between nearby
    // values, in mono and stereo, at every sample rate a host may run. Four
    // takes with other material and block lengths, which end ramps at other
    // points of a channel: a difference of rounding in the filters' state can
    // grow where the crossover is held near Nyquist or sits far below it, and
    // one take alone may miss where it does.
    const double rates[] { 8000, 11025, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 384000 };
    const float targets[] { 1000.0f, 20000.0f, 1000.0f, 5000.0f, 5300.0f, 15000.0f };

    for (const auto fs : rates)
        for (const int numChannels : { 1, 2 })
        {
            float largest = 0.0f;
            for (int take = 0; take < 4; ++take)
            {
                DeEsserEngine::Settings settings;
                settings.frequencyHz = 12000.0f;
                settings.thresholdDb = -50.0f;
                DeEsserEngine engine;
                engine.prepare (fs, settings.frequencyHz);
                PlainDeEsser plain (fs, settings.frequencyHz, numChannels);
                Records records (numChannels);

                // Long enough at each target for the ramp of 0.05 s to arrive.
                const auto blockSize = 500 + 13 * numChannels + 5 * take;
                const auto blocksPerTarget = (int) std::ceil (0.06 * fs / blockSize);
                int block = 0;

                for (const auto target : targets)
                {
                    settings.frequencyHz = target;
                    for (int b = 0; b < blocksPerTarget; ++b, ++block)
                    {
                        TestBuffer a (numChannels, blockSize);
                        fillSibilantVoice (a, fs, (unsigned) (block + 1000 * take), block * blockSize);
                        auto expected = a;
                        for (int ch = 0; ch < numChannels; ++ch)
                            expected.pointers[(size_t) ch] = expected.data[(size_t) ch].data();

                        engine.process (a.channels(), numChannels, blockSize, settings, records.data(), records.size());
                        plain.process (expected.channels(), numChannels, blockSize, settings);

                        for (int ch = 0; ch < numChannels; ++ch)
                            for (int i = 0; i < blockSize; ++i)
                                largest = std::max (largest, std::abs (a.data[(size_t) ch][(size_t) i] - expected.data[(size_t) ch][(size_t) i]));
                    }
                }

                EXPECT_LT (plain.channels[0].gainDb, 0.0f) << fs << " Hz: the material must be reduced for the comparison to mean much";
            }

            EXPECT_LE (largest, 1.0e-6f) << fs << " Hz, " << numChannels << " channel(s)";
        }
}

TEST (Smoother, StereoRampUsesStepsPerSampleOfEachChannel)
{
    constexpr double fs = 44100.0;
    DeEsserEngine engine;
    engine.prepare (fs, 12000.0f);
    EXPECT_FALSE (engine.getFrequencySmoother().isSmoothing());

    DeEsserEngine::Settings settings;
    settings.frequencyHz = 5000.0f;
    Records records (2);

    auto run = [&] (int numChannels, int numSamples)
    {
        TestBuffer buffer (numChannels, numSamples);
        fillSibilantVoice (buffer, fs, 3);
        engine.process (buffer.channels(), numChannels, numSamples, settings, records.data(), records.size());
    };

    // 2205 steps; two stereo blocks of 512 frames use 2048 of them.
    run (2, 512);
    run (2, 512);
    const auto step = (5000.0f - 12000.0f) / 2205.0f;
    EXPECT_NEAR (engine.getFrequencySmoother().getCurrentValue(), 12000.0f + 2048.0f * step, 1.0f);

    // 157 remain: channel 0 of the third block arrives at its 157th sample.
    run (1, 156);
    EXPECT_TRUE (engine.getFrequencySmoother().isSmoothing());
    run (1, 1);
    EXPECT_FALSE (engine.getFrequencySmoother().isSmoothing());
    EXPECT_EQ (engine.getFrequencySmoother().getCurrentValue(), 5000.0f);

    // An empty block reads the target but takes no step.
    settings.frequencyHz = 9000.0f;
    run (2, 0);
    EXPECT_EQ (engine.getFrequencySmoother().getCurrentValue(), 5000.0f);
}

TEST (Engine, SignalFlagFollowsChannelZeroRms)
{
    const float loud[] = { 0.5f, -0.5f, 0.5f, -0.5f };
    const float quiet[] = { 0.001f, -0.001f, 0.001f, -0.001f };
    EXPECT_TRUE (DeEsserEngine::hasSignal (loud, 4));
    EXPECT_FALSE (DeEsserEngine::hasSignal (quiet, 4)); // RMS exactly 0.001 is not above it
    EXPECT_FALSE (DeEsserEngine::hasSignal (loud, 0));
}

TEST (Engine, SignalFlagIsTheRmsOfChannelZerosProcessedSamples)
{
    // Levels swept across the 0.001 edge, block lengths around the engine's
    // stretches, every layout, and a block with a non-finite sample: the flag
    // always follows the RMS of what the engine wrote.
    constexpr double fs = 48000.0;
    DeEsserEngine::Settings settings;
    settings.thresholdDb = -70.0f;

    for (const int numChannels : { 1, 2, 3 })
        for (const int blockSize : { 1, 15, 16, 17, 33, 100, 257, 512, 1000 })
            for (int step = 0; step <= 40; ++step)
            {
                DeEsserEngine engine;
                engine.prepare (fs, settings.frequencyHz);
                Records records (numChannels);

                TestBuffer buffer (numChannels, blockSize);
                fillSibilantVoice (buffer, fs, (unsigned) step);
                const auto scale = 0.0025f + 0.0001f * (float) step;
                for (auto& channel : buffer.data)
                    for (auto& x : channel)
                        x *= scale;
                if (step == 40)
                    buffer.data[0][(size_t) blockSize / 2] = std::numeric_limits<float>::quiet_NaN();

                const auto flag = engine.process (buffer.channels(), numChannels, blockSize, settings, records.data(), records.size());
                EXPECT_EQ (flag, DeEsserEngine::hasSignal (buffer.data[0].data(), blockSize))
                    << numChannels << " channels, " << blockSize << " samples, scale " << scale;
            }
}

TEST (Engine, EachRecordHoldsTheGainOfItsChannelsLastSample)
{
    // Bursts of bright noise between silences, with a fast release, cut
    // into blocks of lengths around the engine's groups and stretches: blocks
    // end during a burst, in the silence after it, and quiet after a burst
    // that the same block reduced. The records always hold the gain law at
    // the last sample's envelope, as the meters show it.
    constexpr double fs = 48000.0;
    DeEsserEngine::Settings settings;
    settings.thresholdDb = -30.0f;
    settings.releaseMs = 1.0f;
    const DeEsserEngine::GainComputer law (settings.thresholdDb, settings.ratio);

    for (const int numChannels : { 1, 2, 3 })
        for (const int blockSize : { 1, 8, 9, 256, 257, 300 })
        {
            DeEsserEngine engine;
            engine.prepare (fs, settings.frequencyHz);
            Records records (numChannels);
            std::mt19937 rng ((unsigned) blockSize);
            std::normal_distribution<float> noise (0.0f, 0.3f);
            int reducedEndings = 0, unityEndings = 0;

            for (int start = 0; start < 12000; start += blockSize)
            {
                TestBuffer buffer (numChannels, blockSize);
                for (auto& channel : buffer.data)
                    for (int i = 0; i < blockSize; ++i)
                        channel[(size_t) i] = (start + i) % 400 < 100 ? noise (rng) : 0.0f;

                engine.process (buffer.channels(), numChannels, blockSize, settings, records.data(), records.size());

                for (const auto& s : records.states)
                {
                    const auto gain = law.gainForPower (s.envelope);
                    ASSERT_EQ (s.gain.load(), gain) << numChannels << " channels, " << blockSize << " samples, at " << start;
                    ASSERT_EQ (s.gainDb.load(), juce::Decibels::gainToDecibels (gain));
                    ++(gain < 1.0f ? reducedEndings : unityEndings);
                }
            }

            EXPECT_GT (reducedEndings, 0);
            EXPECT_GT (unityEndings, 0);
        }
}

TEST (Engine, NonFiniteInputDoesNotSilenceTheChannel)
{
    constexpr double fs = 48000.0;
    DeEsserEngine::Settings settings;

    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3.0e38f })
    {
        DeEsserEngine engine;
        engine.prepare (fs, settings.frequencyHz);
        Records records (2);

        TestBuffer poisoned (2, 512);
        fillSibilantVoice (poisoned, fs, 5);
        poisoned.data[0][100] = bad;
        engine.process (poisoned.channels(), 2, 512, settings, records.data(), records.size());

        for (auto x : poisoned.data[0])
            ASSERT_TRUE (std::isfinite (x)) << bad;
        EXPECT_TRUE (std::isfinite (records.states[0].envelope));
        EXPECT_TRUE (std::isfinite (records.states[0].gainDb.load()));

        // The next block sounds as it would from a freshly reset channel.
        DeEsserEngine fresh;
        fresh.prepare (fs, settings.frequencyHz);
        Records freshRecords (2);

        TestBuffer next (2, 512), expected (2, 512);
        fillSibilantVoice (next, fs, 6);
        fillSibilantVoice (expected, fs, 6);
        engine.process (next.channels(), 2, 512, settings, records.data(), records.size());
        fresh.process (expected.channels(), 2, 512, settings, freshRecords.data(), freshRecords.size());
        EXPECT_EQ (next.data[0], expected.data[0]) << bad;
        EXPECT_NE (next.data[0], std::vector<float> (512, 0.0f));
    }
}

TEST (Engine, ChannelsWithoutARecordPassUnchanged)
{
    DeEsserEngine engine;
    engine.prepare (48000.0, 12000.0f);
    Records records (2);

    TestBuffer buffer (3, 256);
    fillSibilantVoice (buffer, 48000.0, 9);
    const auto untouched = buffer.data[2];

    engine.process (buffer.channels(), 3, 256, {}, records.data(), records.size());
    EXPECT_EQ (buffer.data[2], untouched);

    TestBuffer none (2, 64);
    fillSibilantVoice (none, 48000.0, 9);
    const auto before = none.data;
    engine.process (none.channels(), 2, 64, {}, nullptr, 0);
    EXPECT_EQ (none.data, before);
}
