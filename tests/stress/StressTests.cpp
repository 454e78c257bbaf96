/*
 * Drives a whole TAMSELAudioProcessor the way a host would, with seeded pseudo-random audio and
 * parameter moves, and judges the result after the blocks it processes. A test fills a
 * ChannelBlock, passes its view to processBlock, which writes in place, and then has outputIsSane
 * read the same samples and stateIsSane read the filter memories, envelopes, gains and smoother.
 * The output bound depends on the largest input seen so far, so the peak has to be carried from
 * block to block along with the processor. HostRun bundles processor, generator and peak for the
 * tests that keep one stream going; the others hold these themselves. The bus layout is set before
 * prepareToPlay.
 */
#include "TAMSELAudioProcessor.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

// Hosts at every sample rate and block size, parameters pinned at their
// extremes or thrown around per block, prepares at odd moments and garbage
// samples: the output stays finite and bounded and the engine's state finite.
// Each channel is its own exact-size allocation, so the AddressSanitizer
// build sees any access past a channel's end.

namespace
{
    constexpr std::array<double, 11> sampleRates { 8000, 11025, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 384000 };
    // The empty block comes first, so in the matrix a freshly prepared processor meets a block
    // without samples before it meets audio. The two largest sizes exceed the 512 samples that
    // HostRun announces to prepareToPlay.
    constexpr std::array<int, 7> blockSizes { 0, 1, 7, 64, 512, 4096, 8192 };

    // The crossover's two bands each ring a little; with the high band turned
    // down by at most 1 and the frequency gliding per sample, no output comes
    // near this multiple of the largest input seen so far.
    constexpr float outputBound = 8.0f;

    // Owns the samples, a table of pointers to them and the AudioBuffer view built on that table.
    // Pass it by reference: a copy's table would still point at the original's samples.
    class ChannelBlock
    {
    public:
        ChannelBlock (int numChannels, int numSamples)
            : channels ((size_t) numChannels, std::vector<float> ((size_t) numSamples)),
              pointers ((size_t) numChannels)
        {
            // The table is filled only once the vectors have their final size, since resizing one
            // could move its samples and leave the pointer dangling. In an empty channel data()
            // may be null, and nothing may be read through it.
            for (size_t ch = 0; ch < channels.size(); ++ch)
                pointers[ch] = channels[ch].data();
        }

        juce::AudioBuffer<float>& buffer()
        {
            // The view refers to the samples without copying them, so what processBlock writes is
            // what at() reads afterwards.
            view.setDataToReferTo (pointers.data(), (int) pointers.size(), numSamples());
            return view;
        }

        int numChannels() const { return (int) channels.size(); }
        // Without channels this is 0 whatever length was asked for: ChannelBlock (0, 256) reports
        // 0 samples.
        int numSamples() const { return channels.empty() ? 0 : (int) channels[0].size(); }
        float& at (int ch, int i) { return channels[(size_t) ch][(size_t) i]; }

    private:
        std::vector<std::vector<float>> channels;
        std::vector<float*> pointers;
        juce::AudioBuffer<float> view;
    };

    // Returns void because ASSERT_TRUE needs that. A refused layout ends only this helper: the
    // failure is recorded and the caller carries on.
    void setLayout (TAMSELAudioProcessor& processor, int numChannels)
    {
        // Every count other than 1 means stereo; input and output get the same set.
        const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        ASSERT_TRUE (processor.setBusesLayout ({ { set }, { set } }));
    }

    // Noise with a swept tone on top, at a level that changes per block, so
    // the envelope both attacks and releases.
    float fillWithProgramme (ChannelBlock& block, std::mt19937& random)
    {
        std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
        std::uniform_real_distribution<float> level (0.0f, 1.0f);
        // Drawn once per block, so all its channels share one level while the noise differs from
        // sample to sample.
        const auto amplitude = level (random);
        float peak = 0.0f;

        for (int ch = 0; ch < block.numChannels(); ++ch)
            for (int i = 0; i < block.numSamples(); ++i)
            {
                // The phase grows with the square of i, so the tone climbs by 0.002 radians per
                // sample at each step: about 1 radian per sample at the end of a 512-sample block.
                // Past i = 1571 it exceeds half the sample rate and folds back. It starts afresh
                // in each channel.
                const auto tone = std::sin (0.001f * (float) i * (float) i);
                // Noise and tone each reach 1 at most, so the factor 0.5 keeps the sample within
                // the amplitude.
                block.at (ch, i) = amplitude * 0.5f * (unit (random) + tone);
                peak = std::max (peak, std::abs (block.at (ch, i)));
            }

        // The peak actually reached rather than the amplitude drawn, which keeps the output bound
        // tight. An empty block gives 0.
        return peak;
    }

    // Each parameter at its minimum, its maximum or anywhere in between.
    void automateAll (TAMSELAudioProcessor& processor, std::mt19937& random, bool allowBypass)
    {
        std::uniform_int_distribution<int> pick (0, 2);
        std::uniform_real_distribution<float> anywhere (0.0f, 1.0f);

        for (auto* parameter : processor.getParameters())
        {
            // One case in three each. The extremes get this much weight because a uniform draw
            // would hardly ever land exactly on 0 or 1.
            const auto choice = pick (random);
            parameter->setValueNotifyingHost (choice == 0 ? 0.0f : choice == 1 ? 1.0f : anywhere (random));
        }

        // Done after the loop, which may just have switched bypass on.
        if (! allowBypass)
            processor.valueTreeState.getParameter ("bypass")->setValueNotifyingHost (0.0f);
    }

    ::testing::AssertionResult outputIsSane (ChannelBlock& block, float peakInput)
    {
        for (int ch = 0; ch < block.numChannels(); ++ch)
            for (int i = 0; i < block.numSamples(); ++i)
            {
                const auto y = block.at (ch, i);

                // Has to come before the bound: a NaN compares false with everything and would
                // slip through the test below.
                if (! std::isfinite (y))
                    return ::testing::AssertionFailure() << "non-finite output " << y << " at channel " << ch << ", sample " << i;

                // With a peak of 0.5 the limit is 4.000001. The small constant leaves room for
                // rounding when the input so far was silent and the product is 0.
                if (std::abs (y) > outputBound * peakInput + 1.0e-6f)
                    return ::testing::AssertionFailure() << "output " << y << " at channel " << ch << ", sample " << i
                                                         << " beyond " << outputBound << " x the input peak " << peakInput;
            }

        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult stateIsSane (const TAMSELAudioProcessor& processor)
    {
        const auto& smoother = processor.getEngine().getFrequencySmoother();

        if (! std::isfinite (smoother.getCurrentValue()) || ! std::isfinite (smoother.getTargetValue()))
            return ::testing::AssertionFailure() << "crossover frequency " << smoother.getCurrentValue() << " -> " << smoother.getTargetValue();

        if (! std::isfinite (processor.getMeterGainDb()))
            return ::testing::AssertionFailure() << "meter gain " << processor.getMeterGainDb();

        for (int k = 0; k < processor.channelStates.size(); ++k)
        {
            const auto& s = *processor.channelStates.getUnchecked (k);
            // Plain copies of the filters' memories and the envelope. A NaN here would feed back
            // into later blocks, even if the output just checked was still finite.
            const float memory[] { s.lowPass1.s1, s.lowPass1.s2, s.lowPass2.s1, s.lowPass2.s2,
                                   s.highPass1.s1, s.highPass1.s2, s.highPass2.s1, s.highPass2.s2, s.envelope };

            for (auto v : memory)
                if (! std::isfinite (v))
                    return ::testing::AssertionFailure() << "record " << k << " holds " << v;

            const auto gain = s.gain.load();
            const auto gainDb = s.gainDb.load();

            // Written as "not inside the range" so that a NaN fails too: both its comparisons are
            // false, and the negation turns that into a failure.
            if (! (gain >= 0.0f && gain <= 1.0f) || ! (gainDb >= -100.0f && gainDb <= 0.0f))
                return ::testing::AssertionFailure() << "record " << k << " gain " << gain << ", " << gainDb << " dB";
        }

        return ::testing::AssertionSuccess();
    }

    // One host session whose filter memories, random sequence and input peak carry on from block
    // to block. The fixed seed gives every run the same sequence of draws, so a failure can be
    // repeated.
    struct HostRun
    {
        TAMSELAudioProcessor processor;
        juce::MidiBuffer midi;
        std::mt19937 random { 1234 };
        float peakInput = 0.0f;

        HostRun (double sampleRate, int numChannels)
        {
            setLayout (processor, numChannels);
            processor.prepareToPlay (sampleRate, 512);
        }

        // Processes the block and checks output and state.
        ::testing::AssertionResult process (ChannelBlock& block, float blockPeak)
        {
            // Raised before the check and never lowered, because the filters may still ring from
            // an earlier, louder block. After peaks of 0.9 and then 0.1 the limit stays near 7.2.
            peakInput = std::max (peakInput, blockPeak);
            processor.processBlock (block.buffer(), midi);

            // The output is judged first, so when both are bad the message names the channel and
            // sample.
            if (auto output = outputIsSane (block, peakInput); ! output)
                return output;

            return stateIsSane (processor);
        }
    };
}

//==============================================================================
class StressMatrix : public ::testing::TestWithParam<std::tuple<double, int>> {};

// Eleven rates by two layouts make 22 cases of 14 blocks each. The second round repeats the sizes
// on the same processor, so the 8192-sample block is followed directly by an empty one.
TEST_P (StressMatrix, EveryBlockSizeWithParametersAutomatedPerBlock)
{
    const auto [sampleRate, numChannels] = GetParam();
    HostRun run (sampleRate, numChannels);

    for (int round = 0; round < 2; ++round)
        for (auto size : blockSizes)
        {
            SCOPED_TRACE (::testing::Message() << "round " << round << ", block of " << size);
            automateAll (run.processor, run.random, true);
            // Allocated anew for each size, so that the end of the allocation is the end of the
            // block.
            ChannelBlock block (numChannels, size);
            const auto peak = fillWithProgramme (block, run.random);
            ASSERT_TRUE (run.process (block, peak));
        }
}

INSTANTIATE_TEST_SUITE_P (RatesAndLayouts, StressMatrix,
                          ::testing::Combine (::testing::ValuesIn (sampleRates), ::testing::Values (1, 2)),
                          [] (const auto& caseInfo)
                          {
                              // GoogleTest wants unique names of letters, digits and underscores,
                              // such as 44100Hz_stereo. The rates are whole numbers, so the cast
                              // loses nothing.
                              return std::to_string ((int) std::get<0> (caseInfo.param)) + "Hz_"
                                   + (std::get<1> (caseInfo.param) == 1 ? "mono" : "stereo");
                          });

//==============================================================================
TEST (StressExtremes, EveryCornerOfTheFloatParametersOnLoudMaterial)
{
    // The order assigns the bits of corner: bit 0 is threshold, bit 4 is ratio. Corner 5, binary
    // 00101, puts threshold and attack at their maximum and the other three at their minimum.
    const char* ids[] { "threshold", "frequency", "attack", "release", "ratio" };

    for (auto sampleRate : { 8000.0, 44100.0, 384000.0 })
        for (int corner = 0; corner < 32; ++corner)
        {
            SCOPED_TRACE (::testing::Message() << sampleRate << " Hz, corner " << corner);
            HostRun run (sampleRate, 2);

            for (int bit = 0; bit < 5; ++bit)
                run.processor.valueTreeState.getParameter (ids[bit])->setValueNotifyingHost ((corner >> bit) & 1 ? 1.0f : 0.0f);

            // The wave's period is 4 samples and 512 is a multiple of that, so the four blocks
            // join without a break.
            for (int b = 0; b < 4; ++b)
            {
                ChannelBlock block (2, 512);

                // Full-scale square wave at a quarter of the sample rate: as
                // much high band as a block can hold.
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 512; ++i)
                        block.at (ch, i) = (i / 2) % 2 == 0 ? 1.0f : -1.0f;

                ASSERT_TRUE (run.process (block, 1.0f));
            }
        }
}

//==============================================================================
TEST (StressPrepare, NewRatesAndLayoutsBetweenBlocksWithoutRelease)
{
    // One processor lives through all 40 steps, so whatever a prepare fails to clear is carried
    // into the next step.
    TAMSELAudioProcessor processor;
    juce::MidiBuffer midi;
    std::mt19937 random (99);
    std::uniform_int_distribution<size_t> anyRate (0, sampleRates.size() - 1);
    std::uniform_int_distribution<size_t> anySize (0, blockSizes.size() - 1);
    float peak = 0.0f;

    for (int step = 0; step < 40; ++step)
    {
        const auto numChannels = step % 3 == 0 ? 1 : 2;
        const auto sampleRate = sampleRates[anyRate (random)];
        SCOPED_TRACE (::testing::Message() << "step " << step << ": " << sampleRate << " Hz, " << numChannels << " channels");

        setLayout (processor, numChannels);
        // The announced size is drawn independently of the sizes processed below, so blocks may be
        // larger than announced, and the announcement may be 0.
        processor.prepareToPlay (sampleRate, blockSizes[anySize (random)]);

        // Two records are expected in the mono steps as well.
        ASSERT_EQ (processor.channelStates.size(), 2);
        for (auto* s : processor.channelStates)
            EXPECT_EQ (s->envelope, 0.0f);

        for (int b = 0; b < 3; ++b)
        {
            automateAll (processor, random, false);
            ChannelBlock block (numChannels, blockSizes[anySize (random)]);
            peak = std::max (peak, fillWithProgramme (block, random));
            processor.processBlock (block.buffer(), midi);
            ASSERT_TRUE (outputIsSane (block, peak));
            ASSERT_TRUE (stateIsSane (processor));
        }

        // A host that prepares again mid-stream at another rate.
        processor.prepareToPlay (sampleRates[anyRate (random)], 64);
        ChannelBlock block (numChannels, 64);
        peak = std::max (peak, fillWithProgramme (block, random));
        processor.processBlock (block.buffer(), midi);
        ASSERT_TRUE (outputIsSane (block, peak));
        ASSERT_TRUE (stateIsSane (processor));
    }
}

TEST (StressPrepare, ProcessingWithoutOrAfterPrepareNeverFails)
{
    juce::MidiBuffer midi;
    std::mt19937 random (5);

    {
        // The trace lasts until the closing brace, so each scenario labels only its own failures.
        SCOPED_TRACE ("never prepared, released first");
        TAMSELAudioProcessor processor;
        processor.releaseResources();
        ChannelBlock block (2, 512);
        const auto peak = fillWithProgramme (block, random);
        processor.processBlock (block.buffer(), midi);
        EXPECT_TRUE (outputIsSane (block, peak));
        EXPECT_TRUE (stateIsSane (processor));
    }

    {
        SCOPED_TRACE ("released after loud material, processed without a new prepare");
        HostRun run (48000.0, 2);
        ChannelBlock loud (2, 4096);
        // The block goes in by reference, so it is filled while the arguments are evaluated and
        // process sees the finished samples.
        ASSERT_TRUE (run.process (loud, fillWithProgramme (loud, run.random)));

        // Releasing must clear the envelopes and bring the displayed gain back to 0 dB, so that
        // nothing is left over from the loud block.
        run.processor.releaseResources();
        for (auto* s : run.processor.channelStates)
        {
            EXPECT_EQ (s->envelope, 0.0f);
            EXPECT_EQ (s->gainDb.load(), 0.0f);
        }

        ChannelBlock next (2, 512);
        EXPECT_TRUE (run.process (next, fillWithProgramme (next, run.random)));
    }
}

TEST (StressPrepare, BuffersWithOtherChannelCountsThanTheLayout)
{
    juce::MidiBuffer midi;
    std::mt19937 random (8);

    // Only the first pair is spelled out, which settles the element type for the rest. With 0
    // channels the output check has nothing to look at, so that case rests on processBlock
    // returning and the state staying finite.
    for (auto [layoutChannels, bufferChannels] : { std::pair { 1, 4 }, { 2, 1 }, { 2, 0 }, { 1, 2 }, { 2, 8 } })
    {
        SCOPED_TRACE (::testing::Message() << layoutChannels << "-channel layout, " << bufferChannels << "-channel buffer");
        TAMSELAudioProcessor processor;
        setLayout (processor, layoutChannels);
        processor.prepareToPlay (44100.0, 256);

        for (int b = 0; b < 3; ++b)
        {
            ChannelBlock block (bufferChannels, 256);
            const auto peak = fillWithProgramme (block, random);
            processor.processBlock (block.buffer(), midi);
            ASSERT_TRUE (outputIsSane (block, peak));
            ASSERT_TRUE (stateIsSane (processor));
        }
    }
}

//==============================================================================
TEST (StressInput, NonFiniteAndHugeSamplesLeaveOutputFiniteAndTheEngineWorking)
{
    constexpr auto inf = std::numeric_limits<float>::infinity();
    // The large finite values matter as much as the infinities: 1e30 squared is far beyond the
    // float range and becomes infinite inside a calculation.
    const float badValues[] { std::numeric_limits<float>::quiet_NaN(), inf, -inf,
                              std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                              1.0e30f, std::numeric_limits<float>::denorm_min(), -0.0f };

    enum class Where { oneSampleMidBlock, firstSampleOfChannel1, wholeBlock };

    for (auto bad : badValues)
        for (auto where : { Where::oneSampleMidBlock, Where::firstSampleOfChannel1, Where::wholeBlock })
        {
            SCOPED_TRACE (::testing::Message() << "value " << bad << ", placement " << (int) where);
            TAMSELAudioProcessor processor;
            processor.prepareToPlay (48000.0, 512);
            juce::MidiBuffer midi;
            juce::Random noise (17);

            const auto hiss = [&] (ChannelBlock& block) { TestSupport::fillWithNoise (block.buffer(), noise, 0.5f); };

            ChannelBlock block (2, 512);
            hiss (block);
            // A block of ordinary noise first, so that the bad value meets filters and envelopes
            // already in motion.
            processor.processBlock (block.buffer(), midi);

            hiss (block);
            if (where == Where::oneSampleMidBlock)
                block.at (0, 256) = bad;
            else if (where == Where::firstSampleOfChannel1)
                block.at (1, 0) = bad;
            else
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 512; ++i)
                        block.at (ch, i) = bad;

            processor.processBlock (block.buffer(), midi);

            // Only finiteness is asked of this block. Its input may be infinite or NaN, which
            // leaves no peak to measure a bound against.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_TRUE (std::isfinite (block.at (ch, i))) << "channel " << ch << ", sample " << i;

            ASSERT_TRUE (stateIsSane (processor));

            // Clean hiss again: finite, bounded, and de-essed once more.
            for (int b = 0; b < 4; ++b)
            {
                hiss (block);
                processor.processBlock (block.buffer(), midi);
                // The peak is the noise level, not the bad value, so the limit is about 4 and a
                // remnant of a huge sample ringing on in the filters would fail.
                ASSERT_TRUE (outputIsSane (block, 0.5f));
                ASSERT_TRUE (stateIsSane (processor));
            }

            // An engine that had fallen silent or stopped reducing gain would pass the checks
            // above; more than 1 dB of reduction on both channels shows it still works.
            EXPECT_LT (processor.channelStates[0]->gainDb.load(), -1.0f);
            EXPECT_LT (processor.channelStates[1]->gainDb.load(), -1.0f);
            EXPECT_TRUE (processor.signalPresent.load());
        }
}

TEST (StressInput, NonFiniteParameterValuesFromTheHostLeaveOutputFiniteAndRecover)
{
    constexpr auto inf = std::numeric_limits<float>::infinity();
    const float badNormalised[] { std::numeric_limits<float>::quiet_NaN(), inf, -inf, -1.0f, 2.0f };

    // Serves only to count and name the parameters; each case sets the bad value on a fresh
    // processor of its own.
    TAMSELAudioProcessor reference;

    for (int index = 0; index < reference.getParameters().size(); ++index)
        for (auto bad : badNormalised)
        {
            const auto name = reference.getParameters()[index]->getName (32);
            SCOPED_TRACE (::testing::Message() << name << " set to " << bad);
            HostRun run (48000.0, 2);
            auto* parameter = run.processor.getParameters()[index];
            parameter->setValueNotifyingHost (bad);

            for (int b = 0; b < 4; ++b)
            {
                ChannelBlock block (2, 512);
                const auto sane = run.process (block, fillWithProgramme (block, run.random));
                EXPECT_TRUE (sane) << "block " << b << " with the bad value";

                // One failure is enough to report; the recovery below is tested all the same.
                if (! sane)
                    break;
            }

            // The host sends a proper value again; a ramp later all is well.
            parameter->setValueNotifyingHost (0.5f);

            // At 48 kHz the first 8 blocks last about 85 ms and are processed without judgement,
            // giving ramps time to finish. The last 4 must pass.
            for (int b = 0; b < 12; ++b)
            {
                ChannelBlock block (2, 512);
                const auto sane = run.process (block, fillWithProgramme (block, run.random));

                if (b >= 8)
                {
                    EXPECT_TRUE (sane) << "block " << b << " after the value was mended";
                }
            }
        }
}
