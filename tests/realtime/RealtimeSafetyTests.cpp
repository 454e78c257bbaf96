/*
 * Proves that the probe counts correctly, then relies on it to check that processBlock leaves the
 * heap and the locks alone. The second test takes the processor through several channel and block
 * sizes, and changes parameters and fills in noise outside the probe, so that only the audio call
 * is measured. Zero counts mean little if the processing was idle, so it also counts the blocks in
 * which the crossover smoother moved.
 */
#include "RealtimeProbe.h"

#include "TAMSELAudioProcessor.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace
{
    // Keeps the compiler from removing an allocation whose result is unused.
    void* volatile allocationSink = nullptr;

    struct Scenario
    {
        const char* name;
        int numChannels;
        int preparedBlockSize;
        int blockSize; // may exceed the prepared size: hosts do that
    };

    const Scenario scenarios[] {
        { "stereo 512", 2, 512, 512 },
        { "mono 64", 1, 64, 64 },
        { "stereo single samples", 2, 512, 1 },
        { "stereo block larger than prepared", 2, 512, 4096 },
    };
}

TEST (RealtimeProbe, CountsAllocationsFreesAndLocksInsideTheProbeOnly)
{
    std::mutex mutex;
    juce::CriticalSection criticalSection;
    long allocations = 0, deallocations = 0, locks = 0;

    {
        RealtimeProbe probe;

        allocationSink = std::malloc (16);
        std::free (allocationSink);
        allocationSink = new int[4];
        delete[] static_cast<int*> (allocationSink);
        allocationSink = new std::string (100, 'x');
        delete static_cast<std::string*> (allocationSink);

        mutex.lock();
        mutex.unlock();
        const juce::ScopedLock scoped (criticalSection);

        // Read while the probe is alive but checked after it has gone, so that whatever the test
        // macros allocate stays out of the counts.
        allocations = probe.allocations();
        deallocations = probe.deallocations();
        locks = probe.locks();
    }

    EXPECT_GE (allocations, 4); // the std::string adds its own buffer
    EXPECT_GE (deallocations, 4);
    // One from mutex.lock() and one from the ScopedLock; unlocking does not count.
    EXPECT_EQ (locks, 2);

    // Counting is per thread: what another thread does meanwhile is not ours.
    std::atomic<bool> go { false };
    // Started before the second probe exists, since creating a thread may itself allocate here. It
    // waits for go, so its work falls within that probe's lifetime.
    std::thread other ([&]
    {
        while (! go.load())
            std::this_thread::yield();

        allocationSink = std::malloc (8);
        std::free (allocationSink);
        const std::lock_guard<std::mutex> lock (mutex);
    });

    {
        RealtimeProbe probe;
        go.store (true);
        // Joined before the counts are read, so the other thread's malloc, free and lock have all
        // happened by then.
        other.join();
        EXPECT_EQ (probe.allocations() + probe.deallocations() + probe.locks(), 0);
    }
}

TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocksWhileEverythingMoves)
{
    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.name);

        TAMSELAudioProcessor processor;
        const auto layout = scenario.numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        ASSERT_TRUE (processor.setBusesLayout ({ { layout }, { layout } }));
        processor.prepareToPlay (48000.0, scenario.preparedBlockSize);

        juce::AudioBuffer<float> buffer (scenario.numChannels, scenario.blockSize);
        juce::MidiBuffer midi;
        std::mt19937 random (42);
        std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
        juce::Random noise (42);

        auto& parameters = processor.getParameters();
        auto* frequency = processor.valueTreeState.getParameter ("frequency");
        auto* bypass = processor.valueTreeState.getParameter ("bypass");
        ASSERT_NE (frequency, nullptr);
        ASSERT_NE (bypass, nullptr);

        long allocations = 0, deallocations = 0, locks = 0, movingBlocks = 0;
        const int numBlocks = 400;

        // Bypass is on for seven blocks in every 21: off for blocks 0 to 13, on for 14 to 20, off
        // again from 21.
        for (int block = 0; block < numBlocks; ++block)
        {
            // The random values come first because the bypass and frequency settings below must
            // win over them.
            for (auto* parameter : parameters)
                parameter->setValueNotifyingHost (normalised (random));

            // Runs of processed blocks with the crossover gliding in between,
            // so that ramps are live when bypass is switched on and off.
            bypass->setValueNotifyingHost ((block / 7) % 3 == 2 ? 1.0f : 0.0f);
            // Climbs from 0 at block 0 to 1 at block 49 and falls back to 0 at block 50, so the
            // target differs from one block to the next.
            frequency->setValueNotifyingHost ((float) (block % 50) / 49.0f);
            TestSupport::fillWithNoise (buffer, noise, 0.8f);

            const auto& smoother = processor.getEngine().getFrequencySmoother();
            const auto frequencyBefore = smoother.getCurrentValue();

            {
                RealtimeProbe probe;
                processor.processBlock (buffer, midi);
                allocations += probe.allocations();
                deallocations += probe.deallocations();
                locks += probe.locks();
            }

            if (smoother.getCurrentValue() != frequencyBefore)
                ++movingBlocks;
        }

        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (deallocations, 0);
        EXPECT_EQ (locks, 0);
        // Of 400 blocks, more than 100 must end on another smoother value than they began with.
        EXPECT_GT (movingBlocks, numBlocks / 4) << "the crossover should have been gliding";
    }
}
