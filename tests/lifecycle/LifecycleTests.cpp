/*
 * Drives TAMSELAudioProcessor through its life cycle and checks that output stays finite, saved
 * state survives and a closed editor is forgotten. A JUCE initialiser registered with GoogleTest
 * spans the test run, because timers and editors need JUCE's message manager. Two tests work on
 * the test thread alone; the other two let AudioThread call processBlock while a second thread
 * saves state or the test thread opens windows. AudioThread reports through two atomics;
 * prepareToPlay must come before it is built, and stop() before its results are judged.
 */
#include "MessagePump.h"
#include "ParameterAccess.h"
#include "TAMSELAudioProcessor.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

// What hosts do to a plug-in over a session: scan it (create and destroy
// many instances), start and stop playback, save the project while audio
// runs, open and close the window during playback. Leaks show in the
// AddressSanitizer build, whose leak checker runs when each test program ends.

namespace
{
    class JuceEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
        void TearDown() override { juce.reset(); }

    private:
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    };

    // GoogleTest takes ownership of the environment, so nothing here deletes it. The initialiser
    // of this constant does the registering before main runs.
    [[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment());

    using TestSupport::fillWithNoise;
    using TestSupport::isFinite;

    // An audio thread that processes blocks of noise until it is stopped.
    class AudioThread
    {
    public:
        explicit AudioThread (TAMSELAudioProcessor& p)
            : thread ([this, &p]
              {
                  juce::AudioBuffer<float> buffer (2, 256);
                  juce::MidiBuffer midi;
                  juce::Random random (4);

                  while (running.load())
                  {
                      // processBlock overwrites the buffer with its output, so fresh noise goes in
                      // before each call.
                      fillWithNoise (buffer, random, 0.5f);
                      p.processBlock (buffer, midi);

                      if (! isFinite (buffer))
                          finite.store (false);

                      ++blocks;
                  }
              })
        {
        }

        ~AudioThread() { stop(); }

        // May be called more than once: joinable() is false after the first join, so the
        // destructor can follow an explicit stop().
        void stop()
        {
            running.store (false);

            if (thread.joinable())
                thread.join();
        }

        std::atomic<bool> finite { true };
        std::atomic<int> blocks { 0 };

    private:
        std::atomic<bool> running { true };
        // Declared last because members are built in order: the thread starts at once and reads
        // running, finite and blocks, which must exist by then.
        std::thread thread;
    };

    using TestSupport::allParameterValues;
}

TEST (Lifecycle, HundredInstancesCreatedUsedAndDestroyed)
{
    juce::Random random (1);
    juce::MemoryBlock previousState;

    for (int n = 0; n < 100; ++n)
    {
        SCOPED_TRACE (n);
        auto processor = std::make_unique<TAMSELAudioProcessor>();

        // Odd instances are never prepared, so state calls on an unprepared processor are covered
        // too. Of the even ones, n = 0, 4, 8 run at 44100 Hz and n = 2, 6, 10 at 96000 Hz.
        if (n % 2 == 0)
        {
            processor->prepareToPlay (n % 4 == 0 ? 44100.0 : 96000.0, 512);
            ASSERT_TRUE (TestSupport::processNoise (*processor, 1, 512, random, 0.5f));
            processor->releaseResources();
        }

        // Each instance after the first takes over the state its predecessor saved.
        if (previousState.getSize() > 0)
            processor->setStateInformation (previousState.getData(), (int) previousState.getSize());

        processor->getParameters()[n % 7]->setValueNotifyingHost (random.nextFloat());
        previousState.reset();
        processor->getStateInformation (previousState);
        ASSERT_GT (previousState.getSize(), 8u);
    }
}

TEST (Lifecycle, PrepareReleaseCyclesAtChangingRatesAndLayouts)
{
    TAMSELAudioProcessor processor;
    juce::Random random (2);
    const double rates[] { 44100.0, 48000.0, 96000.0, 22050.0, 192000.0 };

    for (int cycle = 0; cycle < 50; ++cycle)
    {
        SCOPED_TRACE (cycle);
        // Cycles 4, 9, 14 and so on are mono. The rate also goes by cycle % 5, so mono coincides
        // with 192000 Hz.
        const auto numChannels = cycle % 5 == 4 ? 1 : 2;
        const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        ASSERT_TRUE (processor.setBusesLayout ({ { set }, { set } }));

        // Gives 32, 64, 128, 256, 512 and 1024 samples in turn. Six sizes against five rates pair
        // differently from one round to the next.
        const auto blockSize = 32 << (cycle % 6);
        processor.prepareToPlay (rates[cycle % 5], blockSize);
        // Two channel states are expected in the mono cycles as well.
        ASSERT_EQ (processor.channelStates.size(), 2);

        ASSERT_TRUE (TestSupport::processNoise (processor, 4, blockSize, random, 0.7f));

        EXPECT_LT (processor.getMeterGainDb(), 0.0f) << "loud hiss is turned down";

        processor.releaseResources();
        EXPECT_EQ (processor.getMeterGainDb(), 0.0f);
        EXPECT_EQ (processor.channelStates[0]->envelope, 0.0f);
    }
}

TEST (Lifecycle, StateSavedFromAnotherThreadWhileProcessingRestoresCleanly)
{
    TAMSELAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    processor.valueTreeState.getParameter ("threshold")->setValueNotifyingHost (0.25f);
    processor.valueTreeState.getParameter ("ratio")->setValueNotifyingHost (0.75f);
    const auto expected = allParameterValues (processor);

    AudioThread audio (processor);
    std::vector<juce::MemoryBlock> saved;

    std::thread saver ([&]
    {
        for (int n = 0; n < 200; ++n)
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            saved.push_back (std::move (block));
        }
    });

    // The saver is joined before the audio stops, so the saves overlap with processing; after the
    // join the vector can be read without a lock.
    saver.join();
    audio.stop();
    EXPECT_TRUE (audio.finite.load());
    EXPECT_GT (audio.blocks.load(), 0);

    for (size_t n = 0; n < saved.size(); ++n)
    {
        SCOPED_TRACE (n);
        TAMSELAudioProcessor restored;
        restored.setStateInformation (saved[n].getData(), (int) saved[n].getSize());
        ASSERT_EQ (allParameterValues (restored), expected);
    }
}

TEST (Lifecycle, EditorOpenedAndClosedWhileAudioRuns)
{
    TAMSELAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    AudioThread audio (processor);

    for (int n = 0; n < 20; ++n)
    {
        SCOPED_TRACE (n);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        ASSERT_EQ (processor.getActiveEditor(), editor.get());

        editor->setVisible (true);

        // Let the editor's timers run against live audio, and draw it.
        pumpMessages (n % 4 == 0 ? 120 : 10);
        const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds());
        EXPECT_EQ (snapshot.getWidth(), editor->getWidth());

        // Deleting the editor must also clear the processor's pointer to it, or the next
        // createEditorIfNeeded would hand back a dead window.
        editor.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }

    audio.stop();
    EXPECT_TRUE (audio.finite.load());
}
