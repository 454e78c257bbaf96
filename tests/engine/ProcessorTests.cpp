/*
 * Runs whole processors the way a host does: set the bus layout and parameters, call
 * prepareToPlay, pass blocks through processBlock, then look at the samples, the channel records
 * and the meter. The Processor tests cover layouts, preparation, release, bypass and odd input.
 * The State tests save and restore settings, and feed setStateInformation damaged data that must
 * leave the parameters as they were. Tests usually move a parameter off its default first, so that
 * a refused state, a restored one and a reset to defaults give different values.
 */
#include "ParameterAccess.h"
#include "ParameterTable.h"
#include "TAMSELAudioProcessor.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
    using Set = juce::AudioChannelSet;

    using TestSupport::allParameterValues;
    using TestSupport::parameter;
    using TestSupport::setParameterValue;

    juce::MemoryBlock stateOf (TAMSELAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    juce::AudioBuffer<float> sibilantBlock (int numChannels, int numSamples)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        // The generator starts from the same seed on each call, so two blocks of equal size hold
        // the same noise. Tests that compare two renders depend on this.
        juce::Random random (3);
        TestSupport::fillWithNoise (buffer, random, 0.5f);
        return buffer;
    }

    // XML state with a chosen root tag, in the host's binary form.
    juce::MemoryBlock stateWithTag (const juce::String& tag, float threshold)
    {
        juce::XmlElement xml (tag);
        auto* param = xml.createNewChildElement ("PARAM");
        param->setAttribute ("id", ParameterIds::threshold);
        param->setAttribute ("value", threshold);
        juce::MemoryBlock block;
        // JUCE's binary form is the four characters VC2!, a four-byte little-endian count of the
        // text's bytes, the XML text and a final zero. The hand-built blobs further down follow
        // the same layout.
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }
}

TEST (Processor, AcceptsOnlyMatchingMonoOrStereo)
{
    TAMSELAudioProcessor p;
    // A layout passes only when input and output are the same and are mono or stereo. Matching
    // sides are not enough, as the 5.1 and disabled rows show.
    struct Case { Set in, out; bool accepted; };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::disabled(), Set::disabled(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (Processor, AnswersTheHost)
{
    TAMSELAudioProcessor p;
    EXPECT_EQ (p.getName(), "TAMSEL");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi() || p.producesMidi() || p.isMidiEffect());
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_TRUE (p.hasEditor());
    // Bypass is an ordinary parameter in the list and is not announced to the host as its special
    // bypass control.
    EXPECT_EQ (p.getBypassParameter(), nullptr);
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");

    EXPECT_EQ (p.getNumPrograms(), 1);
    const auto before = allParameterValues (p);
    // There is one program, so indices past the end and below zero must be harmless: selecting or
    // renaming one leaves the current program at 0 and the parameter values unchanged.
    for (int index : { 0, 1, -1, 99 })
    {
        EXPECT_EQ (p.getProgramName (index), juce::String());
        p.setCurrentProgram (index);
        p.changeProgramName (index, "x");
        EXPECT_EQ (p.getCurrentProgram(), 0);
    }
    EXPECT_EQ (allParameterValues (p), before);
}

TEST (Processor, PrepareSizesAndResetsRecords)
{
    TAMSELAudioProcessor p;
    EXPECT_TRUE (p.channelStates.isEmpty());

    p.setBusesLayout ({ { Set::mono() }, { Set::mono() } });
    p.prepareToPlay (48000.0, 512);
    // Two records exist even for a mono layout, so a later switch to stereo needs no new ones.
    ASSERT_EQ (p.channelStates.size(), 2);

    // 2400 steps at 48 kHz, starting on the current frequency with no ramp.
    setParameterValue (p, ParameterIds::frequency, 7000.0f);
    p.prepareToPlay (48000.0, 512);
    const auto& smoother = p.getEngine().getFrequencySmoother();
    EXPECT_FALSE (smoother.isSmoothing());
    EXPECT_EQ (smoother.getCurrentValue(), 7000.0f);

    auto buffer = sibilantBlock (1, 512);
    juce::MidiBuffer midi;
    // This block has to run before the frequency moves. A change made before the first processed
    // sample is taken over at once, and there would be no ramp to measure.
    p.processBlock (buffer, midi);
    buffer = sibilantBlock (1, 512);
    setParameterValue (p, ParameterIds::frequency, 8000.0f);
    p.processBlock (buffer, midi);
    // The ramp moves 1000 Hz in 2400 steps, about 0.417 Hz a step, so 512 samples end near 7213.3
    // Hz. The tolerance of 0.5 allows for roughly one step.
    EXPECT_NEAR (smoother.getCurrentValue(), 7000.0f + 512.0f * 1000.0f / 2400.0f, 0.5f);

    // A second prepare keeps the records in place, reset.
    auto* first = p.channelStates[0];
    // The envelope must have moved first, or finding it at zero after the second prepare would
    // prove nothing.
    EXPECT_NE (first->envelope, 0.0f);
    p.prepareToPlay (96000.0, 512);
    EXPECT_EQ (p.channelStates[0], first);
    EXPECT_EQ (first->envelope, 0.0f);
    EXPECT_EQ (first->gain.load(), 1.0f);

    p.setBusesLayout ({ { Set::stereo() }, { Set::stereo() } });
    p.prepareToPlay (44100.0, 512);
    EXPECT_EQ (p.channelStates.size(), 2);
}

TEST (Processor, SettingsGivenAfterPrepareTakeEffectFromTheFirstSampleWithoutAGlide)
{
    // What a host that sets the parameters only after preparing hears must
    // be what one that set them first hears: the frequency's change lands
    // before any sample is processed, so it is no glide.
    const auto render = [] (int numChannels, bool settingsFirst, bool bypassFirstBlock)
    {
        TAMSELAudioProcessor p;
        p.setBusesLayout (numChannels == 1 ? juce::AudioProcessor::BusesLayout { { Set::mono() }, { Set::mono() } }
                                           : juce::AudioProcessor::BusesLayout { { Set::stereo() }, { Set::stereo() } });
        const auto set = [&p]
        {
            setParameterValue (p, ParameterIds::frequency, 5000.0f);
            setParameterValue (p, ParameterIds::threshold, -50.0f);
        };

        if (settingsFirst)
            set();
        p.prepareToPlay (48000.0, 512);
        if (! settingsFirst)
            set();

        juce::MidiBuffer midi;
        std::vector<float> out;
        for (int block = 0; block < 8; ++block)
        {
            // With bypassFirstBlock the first block passes with no sample processed, so the new
            // frequency must still be taken over without a glide when the second block starts.
            setParameterValue (p, ParameterIds::bypass, bypassFirstBlock && block == 0 ? 1.0f : 0.0f);
            auto buffer = sibilantBlock (numChannels, 512);
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < numChannels; ++ch)
                out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + 512);
        }
        // Eight blocks are 4096 samples, or 3584 without a bypassed first one. Both are longer
        // than the 2400-step ramp, so the comparison covers the settled sound as well as the
        // start. EXPECT is needed here because ASSERT does not compile in a lambda that returns a
        // value.
        EXPECT_FALSE (p.getEngine().getFrequencySmoother().isSmoothing());
        return out;
    };

    for (const auto numChannels : { 1, 2 })
        for (const auto bypassFirstBlock : { false, true })
        {
            SCOPED_TRACE (testing::Message() << numChannels << " channels, first block bypassed: " << bypassFirstBlock);
            // The samples are compared exactly, with no tolerance, since both runs should do the
            // same arithmetic on the same noise.
            EXPECT_EQ (render (numChannels, false, bypassFirstBlock), render (numChannels, true, bypassFirstBlock));
        }
}

TEST (Processor, ReleaseResetsAndProcessingGoesOn)
{
    TAMSELAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    juce::MidiBuffer midi;
    auto loud = sibilantBlock (2, 256);
    p.processBlock (loud, midi);
    EXPECT_TRUE (p.signalPresent.load());

    p.releaseResources();
    for (auto* state : p.channelStates)
        EXPECT_EQ (state->envelope, 0.0f);

    auto again = sibilantBlock (2, 256);
    // No prepareToPlay comes between release and this block: the processor has to keep working
    // with the settings it was last prepared with.
    p.processBlock (again, midi);
    for (int i = 0; i < again.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (again.getSample (0, i)));
    EXPECT_TRUE (p.signalPresent.load());
}

TEST (Processor, BypassFreezesEverythingButGainDb)
{
    TAMSELAudioProcessor p;
    // A threshold this low makes the noise cause gain reduction, so the meter is below zero before
    // bypass and its return to 0 dB means something.
    setParameterValue (p, ParameterIds::threshold, -80.0f);
    p.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;

    auto loud = sibilantBlock (2, 512);
    p.processBlock (loud, midi);
    ASSERT_LT (p.getMeterGainDb(), 0.0f);
    const auto envelope = p.channelStates[0]->envelope;

    setParameterValue (p, ParameterIds::bypass, 1.0f);
    // Moved while bypassed, to show further down that a bypassed block does not start the
    // frequency ramp.
    setParameterValue (p, ParameterIds::frequency, 3000.0f);
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    auto untouched = sibilantBlock (2, 512);
    // A full copy of the samples, needed because processBlock works in place.
    const auto original = untouched;
    p.processBlock (untouched, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (untouched.getSample (ch, i), original.getSample (ch, i));

    EXPECT_EQ (p.channelStates[0]->gainDb.load(), 0.0f);
    EXPECT_EQ (p.channelStates[1]->gainDb.load(), 0.0f);
    EXPECT_EQ (p.getMeterGainDb(), 0.0f);
    // The envelope stays where the last active block left it, while the gain readings go to 0 dB
    // so that the meter shows no reduction during bypass.
    EXPECT_EQ (p.channelStates[0]->envelope, envelope);
    EXPECT_TRUE (p.signalPresent.load());
    EXPECT_FALSE (p.getEngine().getFrequencySmoother().isSmoothing());

    // A silent block while bypassed does not clear the flag either.
    p.processBlock (silence, midi);
    EXPECT_TRUE (p.signalPresent.load());
}

TEST (Processor, EmptyBlockClearsTheSignalFlag)
{
    TAMSELAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;
    auto loud = sibilantBlock (2, 512);
    p.processBlock (loud, midi);
    ASSERT_TRUE (p.signalPresent.load());

    juce::AudioBuffer<float> empty (2, 0);
    // A block with no samples still counts as a processed block without signal when bypass is off,
    // so the flag set by the loud block has to fall.
    p.processBlock (empty, midi);
    EXPECT_FALSE (p.signalPresent.load());
}

TEST (Processor, ExtraOutputChannelsAreCleared)
{
    TAMSELAudioProcessor p;
    p.setBusesLayout ({ { Set::mono() }, { Set::mono() } });
    p.prepareToPlay (48000.0, 64);

    // A host handing more channels than the layout has: the extra ones are
    // neither processed nor read past the records.
    auto buffer = sibilantBlock (3, 64);
    const auto extra = buffer;
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (buffer.getSample (2, i), extra.getSample (2, i));
}

TEST (State, RoundTripRestoresEveryParameter)
{
    TAMSELAudioProcessor source;
    // None of these seven values is its parameter's default, so one that was not saved or not
    // restored would differ in the final comparison.
    setParameterValue (source, ParameterIds::threshold, -61.3f);
    setParameterValue (source, ParameterIds::frequency, 4560.0f);
    setParameterValue (source, ParameterIds::attack, 12.5f);
    setParameterValue (source, ParameterIds::release, 321.0f);
    setParameterValue (source, ParameterIds::ratio, 17.2f);
    setParameterValue (source, ParameterIds::bypass, 1.0f);
    setParameterValue (source, ParameterIds::filterMode, 1.0f);

    const auto state = stateOf (source);
    // The header alone takes eight bytes, so a longer blob is needed for it to hold any XML.
    ASSERT_GT (state.getSize(), 8u);
    EXPECT_EQ (juce::String ((const char*) state.getData(), 4), "VC2!");

    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TAMSELParameters");
    EXPECT_EQ (xml->getNumChildElements(), 7);

    TAMSELAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (allParameterValues (restored), allParameterValues (source));
}

TEST (State, RejectedBlobsChangeNothing)
{
    TAMSELAudioProcessor p;
    // An accepted state without a threshold entry would set it to the default of -38 dB, and one
    // with an entry would set it to -20. At -50, either one shows as a change.
    setParameterValue (p, ParameterIds::threshold, -50.0f);
    const auto before = allParameterValues (p);

    auto valid = stateOf (p);
    std::vector<juce::MemoryBlock> blobs;
    blobs.push_back (stateWithTag ("OtherPlugin", -20.0f));
    blobs.emplace_back (valid.getData(), 8);                   // header only
    // The lengths are given explicitly because the literals contain zero bytes. 27 is four bytes
    // of magic, four of count and nineteen of text.
    blobs.emplace_back ("VC2!\0\0\0\0<TAMSELParameters/>", 27); // count of zero
    blobs.emplace_back ("VC2!\xff\xff\xff\xff<TAMSELParameters/>", 27); // negative count
    blobs.emplace_back ("XC2!\x14\0\0\0<TAMSELParameters/>", 27);
    blobs.emplace_back ("VC2!\x0a\0\0\0not xml at all", 22);

    // Well-formed but for one byte that is not UTF-8.
    const char badText[] = "<TAMSELParameters><PARAM id=\"threshold\" value=\"-20\xff\"/></TAMSELParameters>";
    juce::MemoryBlock badUtf8 ("VC2!", 4);
    // The count leaves out the final zero, but the append below includes it, as in a state written
    // by JUCE. Only the bad byte is then left as a reason to refuse the blob.
    const auto badLength = (juce::uint32) (sizeof (badText) - 1);
    badUtf8.append (&badLength, 4);
    badUtf8.append (badText, sizeof (badText));
    blobs.push_back (badUtf8);

    // Text, then a processing instruction, inside the root: JUCE's reader never returns from it.
    const char looping[] = "<TAMSELParameters>x<?a?>y</TAMSELParameters>";
    juce::MemoryBlock loopingState ("VC2!", 4);
    const auto loopingLength = (juce::uint32) (sizeof (looping) - 1);
    loopingState.append (&loopingLength, 4);
    loopingState.append (looping, sizeof (looping));
    blobs.push_back (loopingState);

    // A fixed seed keeps the random blobs the same from run to run, so a failure can be repeated.
    // Their sizes run from 0 to 199 bytes.
    std::mt19937 rng (11);
    for (int n = 0; n < 50; ++n)
    {
        juce::MemoryBlock random ((size_t) (rng() % 200));
        for (size_t i = 0; i < random.getSize(); ++i)
            random[i] = (char) rng();
        blobs.push_back (random);
    }

    for (auto& blob : blobs)
    {
        // The blobs go to the same processor one after another, so the values must survive the
        // whole series and not just one call.
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        ASSERT_EQ (allParameterValues (p), before);
    }

    p.setStateInformation (nullptr, 0);
    EXPECT_EQ (allParameterValues (p), before);
}

// A blob cut anywhere, however much of it is left, restores nothing: the
// cut closing tag of the root and a count past the end are the cases JUCE's
// own reader lets through.
TEST (State, CutBlobsAreRefusedWhole)
{
    TAMSELAudioProcessor source;
    setParameterValue (source, ParameterIds::threshold, -61.0f);
    setParameterValue (source, ParameterIds::ratio, 33.0f);
    const auto state = stateOf (source);

    TAMSELAudioProcessor p;
    setParameterValue (p, ParameterIds::threshold, -50.0f);
    const auto before = allParameterValues (p);

    // Without its final zero the document is still whole.
    for (size_t size = 9; size < state.getSize() - 1; ++size)
    {
        p.setStateInformation (state.getData(), (int) size);
        ASSERT_EQ (allParameterValues (p), before) << "cut to " << size << " of " << state.getSize() << " bytes";
    }

    // The same cuts with the count made to fit: the document itself is incomplete.
    for (size_t size = 9; size < state.getSize() - 1; ++size)
    {
        juce::MemoryBlock cut (state.getData(), size);
        const auto count = (juce::uint32) (size - 8);
        // Overwrites the four count bytes that follow the magic. A cut to 9 bytes gets a count of
        // 1, and the longest cut has lost only the last character of the closing tag, so the
        // refusal has to come from the document itself.
        cut.copyFrom (&count, 4, 4);
        p.setStateInformation (cut.getData(), (int) cut.getSize());
        ASSERT_EQ (allParameterValues (p), before) << "cut to " << size << " bytes, count " << count;
    }

    // Dropping just the final zero leaves all the counted text in place, so this one must restore
    // in full.
    juce::MemoryBlock noZero (state.getData(), state.getSize() - 1);
    p.setStateInformation (noZero.getData(), (int) noZero.getSize());
    EXPECT_EQ (allParameterValues (p), allParameterValues (source));
}

// What this and earlier builds wrote, and what hosts hand back around it.
TEST (State, WholeStatesOfEveryWriterRestore)
{
    TAMSELAudioProcessor source;
    setParameterValue (source, ParameterIds::threshold, -61.0f);
    setParameterValue (source, ParameterIds::frequency, 5500.0f);
    const auto xml = source.valueTreeState.copyState().createXml();

    // Puts the header in front of any text. The count is copied in the machine's byte order, which
    // fits the format on little-endian machines, and count + 1 bytes are appended to take in the
    // string's own final zero.
    const auto framed = [] (const juce::String& text)
    {
        juce::MemoryBlock block ("VC2!", 4);
        const auto count = (juce::uint32) text.getNumBytesAsUTF8();
        block.append (&count, 4);
        block.append (text.toRawUTF8(), count + 1);
        return block;
    };

    auto withTrailingBytes = stateOf (source);
    // The 19 bytes are four zeros and fifteen letters. The count in the header is not raised, so
    // they lie outside the document and must be ignored.
    withTrailingBytes.append ("\0\0\0\0JUCEPrivateData", 19);

    const auto defaultThreshold = findFloatParameterSpec (ParameterIds::threshold)->defaultValue;
    // Each case starts from -50 dB, which tells three outcomes apart: -50 means refused, -61
    // restored, and the default means accepted with no threshold in it. The empty element expects
    // the default, because a parameter missing from a valid state does not keep its current value.
    const struct { const char* name; juce::MemoryBlock blob; float threshold; } cases[] {
        { "this build", stateOf (source), -61.0f },
        { "indented with a declaration", framed (xml->toString()), -61.0f },
        { "indented, closing tag spaced", framed (xml->toString().replace ("</TAMSELParameters>", "</TAMSELParameters >")), -61.0f },
        { "bytes after the final zero", withTrailingBytes, -61.0f },
        { "one empty element", framed ("<TAMSELParameters/>"), defaultThreshold },
    };

    for (const auto& c : cases)
    {
        TAMSELAudioProcessor p;
        setParameterValue (p, ParameterIds::threshold, -50.0f);
        p.setStateInformation (c.blob.getData(), (int) c.blob.getSize());
        EXPECT_FLOAT_EQ (p.valueTreeState.getRawParameterValue (ParameterIds::threshold)->load(), c.threshold) << c.name;
    }
}

TEST (State, RootTagIsMatchedWithoutRegardToCase)
{
    TAMSELAudioProcessor p;
    // Differs from the refused OtherPlugin state only in its root tag, so the tag alone decides.
    const auto state = stateWithTag ("tamselparameters", -20.0f);
    p.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (p.valueTreeState.getRawParameterValue (ParameterIds::threshold)->load(), -20.0f);
}

TEST (State, ValuesAStateCannotGiveKeepTheCurrentOnes)
{
    TAMSELAudioProcessor p;
    setParameterValue (p, ParameterIds::threshold, -50.0f);

    juce::XmlElement xml ("TAMSELParameters");
    auto* threshold = xml.createNewChildElement ("PARAM");
    threshold->setAttribute ("id", ParameterIds::threshold);
    // The entry is there but its value is not a usable number. Unlike a missing entry, this keeps
    // the current -50 dB and does not fall back to the default.
    threshold->setAttribute ("value", "nan");
    auto* ratio = xml.createNewChildElement ("PARAM");
    ratio->setAttribute ("id", ParameterIds::ratio);
    ratio->setAttribute ("value", 20.0);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);

    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (p.valueTreeState.getRawParameterValue (ParameterIds::threshold)->load(), -50.0f);
    // One unusable value does not spoil the rest: the ratio from the same state is still applied.
    EXPECT_FLOAT_EQ (p.valueTreeState.getRawParameterValue (ParameterIds::ratio)->load(), 20.0f);
}

TEST (Processor, NonFiniteHostValuesNeverReachTheAudio)
{
    TAMSELAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    // The values arrive after prepareToPlay, so the block itself has to cope with them.
    // Comparisons with NaN are false, so a plain clamp can let it through, and once inside a
    // filter's or envelope's feedback it would stay for the samples that follow.
    for (auto* parameter : p.getParameters())
        parameter->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());

    auto buffer = sibilantBlock (2, 512);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
}
