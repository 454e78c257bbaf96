/*
 * Loads the built VST3 bundle through JUCE's plug-in hosting and checks it from the host's side:
 * scan result, parameters, audio, bypass, saved state and editor. For each test the fixture scans
 * the bundle again and creates a new instance. Tests that play audio call prepare() first and then
 * process(), which feeds the signal through in blocks. main() settles whether a display is
 * available and starts JUCE before the tests run, and the editor test is skipped without a
 * display.
 */
#include "HostContract.h"
#include "TestSignals.h"
#include "Vst3BundleUnderTest.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include "BareXServerAtoms.h"
#endif

#include <cmath>
#include <memory>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    bool displayAvailable = false;

    // Used directly as indexes into the plug-in's parameter list, which requires that list to
    // follow the contract's order.
    const int frequencyIndex = HostContract::indexOf ("frequency");
    const int bypassIndex = HostContract::indexOf ("bypass");

    juce::AudioBuffer<float> makeStereo (int numSamples, const std::function<float (int)>& sampleAt)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);

        for (int i = 0; i < numSamples; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, sampleAt (i));

        return buffer;
    }

    juce::AudioBuffer<float> sine (double hz, float amplitude, int numSamples)
    {
        return makeStereo (numSamples, [=] (int i) { return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate); });
    }

    // Sibilant-like: short loud bursts of a high tone with silence between.
    constexpr int burstLength = 4800, burstPeriod = 9600;

    juce::AudioBuffer<float> highBursts (int numSamples)
    {
        return makeStereo (numSamples, [] (int i)
        {
            // At 48 kHz a burst lasts 100 ms of every 200: samples 0 to 4799 sound, 4800 to 9599
            // are silent, and one second holds five bursts.
            const auto inBurst = i % burstPeriod < burstLength;
            return inBurst ? 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 16000.0 * i / sampleRate) : 0.0f;
        });
    }

    // Level over the second half of every burst, once the envelope has settled.
    double burstLevelDb (const juce::AudioBuffer<float>& buffer)
    {
        // Counts samples 2400 to 4799 of the first burst, 12000 to 14399 of the second and so on,
        // and skips a burst that the buffer cuts short. The buffer needs two channels and at least
        // one whole burst, or count stays zero.
        double sum = 0.0;
        int count = 0;

        for (int start = 0; start + burstLength <= buffer.getNumSamples(); start += burstPeriod)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = start + burstLength / 2; i < start + burstLength; ++i, ++count)
                    sum += juce::square ((double) buffer.getSample (ch, i));

        // Ten times the log of the mean square equals twenty times the log of the RMS. A sine of
        // amplitude 0.25 has a mean square of 0.03125, which gives about -15 dB.
        return 10.0 * std::log10 (sum / count);
    }

    double levelDb (const juce::AudioBuffer<float>& buffer, int from)
    {
        double sum = 0.0;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = from; i < buffer.getNumSamples(); ++i)
                sum += juce::square ((double) buffer.getSample (ch, i));

        return 10.0 * std::log10 (sum / (buffer.getNumChannels() * (buffer.getNumSamples() - from)));
    }

    struct HostedThroughJuce : public ::testing::Test
    {
        void SetUp() override
        {
            juce::OwnedArray<juce::PluginDescription> found;
            // The build's path is a Unix one; on Windows it names a folder
            // from the root of the current drive, which JUCE wants spelt out.
            // JUCE's Windows hosting takes the module inside the bundle, as
            // its scan of a VST3 folder finds it.
            auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (vst3BundleUnderTest().c_str()));
           #if JUCE_WINDOWS
            bundle = bundle.getChildFile ("Contents/x86_64-win").getChildFile (bundle.getFileName());
           #endif
            format.findAllTypesForFile (found, bundle.getFullPathName());
            ASSERT_EQ (found.size(), 1);
            // Copied because found deletes its entries when SetUp returns, while createInstance()
            // may be called again later for a second instance.
            description = *found.getFirst();

            plugin = createInstance();
            ASSERT_NE (plugin, nullptr);
        }

        std::unique_ptr<juce::AudioPluginInstance> createInstance()
        {
            juce::String error;
            auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
            // EXPECT rather than ASSERT, since gtest's fatal assertions work only in functions
            // that return void. Callers must check for null themselves.
            EXPECT_NE (instance, nullptr) << error;
            return instance;
        }

        // Runs the signal through the plug-in block by block, as a host's
        // audio callback would.
        juce::AudioBuffer<float> process (juce::AudioBuffer<float> signal)
        {
            juce::MidiBuffer midi;

            for (int start = 0; start < signal.getNumSamples(); start += blockSize)
            {
                // One second is 48000 samples: 93 full blocks and a last one of 384, which also
                // exercises a block shorter than the prepared size.
                const auto length = std::min (blockSize, signal.getNumSamples() - start);
                // This buffer refers to the signal's own memory, so processBlock writes its output
                // straight back into it. The signal came in by value, so the caller's input stays
                // unchanged for comparison.
                juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, length);
                plugin->processBlock (block, midi);
            }

            return signal;
        }

        void prepare()
        {
            plugin->prepareToPlay (sampleRate, blockSize);
        }

        juce::VST3PluginFormat format;
        juce::PluginDescription description;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
    };
}

TEST_F (HostedThroughJuce, ScanDescribesThePlugin)
{
    EXPECT_EQ (description.name, TAMSEL_EXPECTED_NAME);
    EXPECT_EQ (description.manufacturerName, TAMSEL_EXPECTED_VENDOR);
    EXPECT_EQ (description.version, TAMSEL_EXPECTED_VERSION);
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.category, TAMSEL_EXPECTED_VST3_CATEGORIES);
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST_F (HostedThroughJuce, InstanceAnswersAsTheProcessorDoes)
{
    EXPECT_EQ (plugin->getName(), TAMSEL_EXPECTED_NAME);
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_TRUE (plugin->hasEditor());
    // JUCE's host learns programs only through a program-change parameter,
    // which a plug-in with a single program does not have.
    EXPECT_EQ (plugin->getNumPrograms(), 0);

    // The contract's parameters, then the host's own bypass switch.
    juce::StringArray names;
    for (const auto& p : HostContract::parameters)
        names.add (p.name);
    names.add ("Bypass");

    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), names.size());

    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ (parameters[i]->getName (64), names[i]) << "parameter " << i;

    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    EXPECT_EQ (plugin->getBypassParameter(), parameters.getLast());
    EXPECT_EQ (parameters[frequencyIndex]->getCurrentValueAsText(), "12000 Hz");

    auto layout = plugin->getBusesLayout();
    EXPECT_EQ (layout.getMainInputChannelSet(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (layout.getMainOutputChannelSet(), juce::AudioChannelSet::stereo());

    layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout));

    // Changes the output alone: mono to mono is accepted above, mono to stereo must be refused.
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout));
}

TEST_F (HostedThroughJuce, HighBurstsAreTamedWhileALowTonePasses)
{
    prepare();

    const auto lowIn = sine (200.0, 0.25f, (int) sampleRate);
    const auto lowOut = process (lowIn);
    ASSERT_TRUE (TestSupport::isFinite (lowOut));
    // Both levels skip the first 4800 samples, 100 ms, so that any settling at the start doesn't
    // count.
    EXPECT_NEAR (levelDb (lowOut, 4800), levelDb (lowIn, 4800), 0.5);

    const auto burstsIn = highBursts ((int) sampleRate);
    const auto burstsOut = process (burstsIn);
    ASSERT_TRUE (TestSupport::isFinite (burstsOut));
    // Input level minus output level, so a positive figure means quieter. The limits amount to
    // leaving between about 1 and 50 percent of the amplitude.
    const auto reductionDb = burstLevelDb (burstsIn) - burstLevelDb (burstsOut);
    EXPECT_GT (reductionDb, 6.0);
    EXPECT_LT (reductionDb, 40.0) << "the bursts should be turned down, not removed";
    RecordProperty ("burstReductionDb", juce::String (reductionDb, 2).toStdString());
}

TEST_F (HostedThroughJuce, BypassParameterLetsTheBurstsThrough)
{
    auto* bypass = plugin->getParameters()[bypassIndex];
    ASSERT_EQ (bypass->getName (64), "Bypass");
    prepare();
    bypass->setValueNotifyingHost (1.0f);

    const auto burstsIn = highBursts ((int) sampleRate / 2);
    const auto burstsOut = process (burstsIn);

    // Exact equality from sample 0: a delay, a fade into bypass or a change of gain would fail.
    // ASSERT stops at the first mismatch rather than reporting up to 48000 of them.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < burstsIn.getNumSamples(); ++i)
            ASSERT_EQ (burstsOut.getSample (ch, i), burstsIn.getSample (ch, i)) << "sample " << i;
}

TEST_F (HostedThroughJuce, StateRestoresIntoAFreshInstance)
{
    // Positions of values on the parameters' steps (-59 dB, 5000 Hz, 20 ms,
    // 200 ms, 25.5:1, on, Highpass, host bypass on), set as host automation
    // while playing.
    const auto position = [] (double minimum, double maximum, double skew, double value)
    {
        // Turns a plain value into the host's 0 to 1 range. For 5000 Hz, 4000 / 19000 is 0.2105,
        // and to the power 0.3 that gives about 0.627; a skew of 1 is linear, so -59 dB gives 21 /
        // 70 = 0.3.
        return (float) std::pow ((value - minimum) / (maximum - minimum), skew);
    };

    const float values[] { position (-80.0, -10.0, 1.0, -59.0), position (1000.0, 20000.0, 0.3, 5000.0),
                           position (0.1, 100.0, 0.3, 20.0),    position (1.0, 1000.0, 0.3, 200.0),
                           position (1.0, 50.0, 1.0, 25.5),     1.0f, 1.0f, 1.0f };
    const auto& parameters = plugin->getParameters();
    // The values are matched to parameters by position, so a parameter added to the plug-in needs
    // one here too; the check also keeps the loops inside the array.
    ASSERT_EQ (parameters.size(), (int) std::size (values));
    prepare();

    for (int i = 0; i < parameters.size(); ++i)
        parameters[i]->setValueNotifyingHost (values[i]);

    // A single block, whose output is ignored, lets the plug-in take up the new values before its
    // state is saved.
    process (sine (200.0, 0.1f, blockSize));

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    plugin->releaseResources();

    auto fresh = createInstance();
    ASSERT_NE (fresh, nullptr);
    ASSERT_EQ (fresh->getParameters().size(), parameters.size());
    // Without this difference, a restore that did nothing could pass the frequency comparison
    // below.
    EXPECT_NE (fresh->getParameters()[frequencyIndex]->getValue(), values[frequencyIndex]);

    fresh->setStateInformation (saved.getData(), (int) saved.getSize());

    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_NEAR (fresh->getParameters()[i]->getValue(), values[i], 1e-5) << "parameter " << i;

    EXPECT_EQ (fresh->getParameters()[frequencyIndex]->getCurrentValueAsText(),
               parameters[frequencyIndex]->getCurrentValueAsText());
}

TEST_F (HostedThroughJuce, EditorOpensWithItsFixedSizeAndCloses)
{
    if (! displayAvailable)
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);
    // The test runs on the message thread, so window events are handled only while this loop runs.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    ASSERT_NE (editor->getPeer(), nullptr);
    const auto openedSize = editor->getBounds().withZeroOrigin();
    EXPECT_FALSE (editor->isResizable());

    EXPECT_EQ (openedSize, juce::Rectangle<int> (400, 400));

    // A host that makes its window larger anyway leaves the plug-in's view,
    // the window's one child, at its fixed size.
    editor->setSize (600, 500);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    ASSERT_EQ (editor->getNumChildComponents(), 1);
    EXPECT_EQ (editor->getChildComponent (0)->getBounds().withZeroOrigin(), juce::Rectangle<int> (400, 400));

    // The editor has to go before the plug-in it belongs to, and deleting it should clear the
    // plug-in's active editor.
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (plugin->getActiveEditor(), nullptr);
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

   #if JUCE_LINUX
    // Before JUCE opens its own connection to the display.
    BareXServerAtoms atoms;
    displayAvailable = atoms.hasDisplay();
   #else
    displayAvailable = true;
   #endif

    // Destroyed before atoms, as locals go in reverse order, so JUCE shuts down while that
    // connection is still open.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
