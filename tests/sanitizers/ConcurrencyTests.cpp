#include "MessagePump.h"
#include "TAMSELAudioProcessor.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

// What a host and an open editor do to one processor at the same time: the
// audio thread processes blocks, the message thread reads the values the
// editor shows and saves and restores state, and an automation thread moves
// every parameter. Built with ThreadSanitizer, this shows the threads share
// nothing but atomics and properly locked structures.

namespace
{
    // The editor's timer reads these, and nothing else of the engine's.
    class EditorLikeReader : private juce::Timer
    {
    public:
        explicit EditorLikeReader (TAMSELAudioProcessor& p) : processor (p) { startTimer (1); }
        ~EditorLikeReader() override { stopTimer(); }

        int ticks = 0;
        bool allFinite = true;
        bool everSawSignal = false;

    private:
        void timerCallback() override
        {
            ++ticks;
            const auto meter = processor.getMeterGainDb();
            const auto record0 = processor.channelStates.isEmpty() ? 0.0f : processor.channelStates[0]->gainDb.load();
            everSawSignal |= processor.signalPresent.load();
            allFinite &= std::isfinite (meter) && std::isfinite (record0) && meter <= 0.0f && record0 <= 0.0f;
        }

        TAMSELAudioProcessor& processor;
    };
}

TEST (Concurrency, AudioAutomationEditorReadsAndStateTogether)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    TAMSELAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    juce::MemoryBlock initialState;
    processor.getStateInformation (initialState);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 }, automationRounds { 0 };
    std::atomic<bool> outputFinite { true };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (1);

        while (running.load())
        {
            TestSupport::fillWithNoise (buffer, random, 0.5f);
            processor.processBlock (buffer, midi);

            if (! TestSupport::isFinite (buffer))
                outputFinite.store (false);

            ++blocks;
        }
    });

    std::thread automation ([&]
    {
        std::mt19937 random (2);
        std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
        auto& parameters = processor.getParameters();

        while (running.load())
        {
            for (auto* parameter : parameters)
                parameter->setValueNotifyingHost (normalised (random));

            ++automationRounds;
            std::this_thread::yield();
        }
    });

    // Some hosts save from a background thread of their own.
    std::atomic<int> saves { 0 };
    std::thread saver ([&]
    {
        while (running.load())
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);

            if (block.getSize() > 8)
                ++saves;

            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    // The real editor with its own timers, plus a reader of exactly what
    // its timer reads, at a much higher rate.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EditorLikeReader reader (processor);
    int restores = 0;

    // At least 1.5 s, and on until every thread has done its work a few
    // times: under ThreadSanitizer on a busy machine a round of restores can
    // take a tenth of a second. A minute at most.
    const auto start = juce::Time::getMillisecondCounter();
    const auto eachDidEnough = [&]
    {
        return restores > 10 && reader.ticks > 10 && blocks.load() > 10 && automationRounds.load() > 10 && saves.load() > 10;
    };
    const auto elapsed = [start] { return juce::Time::getMillisecondCounter() - start; };

    while (elapsed() < 1500 || (! eachDidEnough() && elapsed() < 60000))
    {
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        processor.setStateInformation (saved.getData(), (int) saved.getSize());
        processor.setStateInformation (initialState.getData(), (int) initialState.getSize());
        ++restores;

        pumpMessages (5);
    }

    // Closed while audio and automation still run, as hosts do.
    editor.reset();
    running.store (false);
    audio.join();
    automation.join();
    saver.join();

    EXPECT_TRUE (outputFinite.load());
    EXPECT_TRUE (reader.allFinite);
    EXPECT_TRUE (reader.everSawSignal);
    EXPECT_GT (reader.ticks, 10);
    EXPECT_GT (blocks.load(), 10);
    EXPECT_GT (automationRounds.load(), 10);
    EXPECT_GT (saves.load(), 10);
    EXPECT_GT (restores, 10);
}
