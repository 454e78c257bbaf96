/*
 * Checks that plug-in state survives the trip between a JUCE processor, an AAX instance and the
 * VST3 build. The fixture holds a bare reference processor beside an AAX instance: a test moves
 * the reference, takes its state bytes, hands them to the other side and compares both the values
 * and the bytes read back. The controller records the values that the instance pushes to the host,
 * so tests clear it before they count. SetUp must have made the instance before a test uses it,
 * and TearDown takes it down before the module is shut down.
 */
#include "AAXTestHost.h"
#include "Vst3AudioComponent.h"

#include "ParameterTable.h"
#include "TAMSELAudioProcessor.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
    constexpr AAX_CTypeID juceChunk = AAX_MakeFourCC ("juce");

    std::vector<uint8_t> toBytes (const juce::MemoryBlock& block)
    {
        const auto* begin = static_cast<const uint8_t*> (block.getData());
        return { begin, begin + block.getSize() };
    }

    // The processor's block of a VST3 state: the "VC2!" header, its 32-bit
    // little-endian count of XML bytes, the XML and a final zero. JUCE's
    // private block follows it.
    std::vector<uint8_t> withoutPrivateBlock (const std::vector<uint8_t>& vst3State)
    {
        // The size is tested first, so the comparison and the four count bytes below stay inside
        // the vector. Anything without the header gives an empty result.
        if (vst3State.size() < 8 || std::memcmp (vst3State.data(), "VC2!", 4) != 0)
            return {};

        // Count bytes 0x2C, 0x01, 0, 0 give 44 + 256 = 300, so the block ends at 8 + 300 + 1 =
        // 309. The minimum below keeps a count larger than the data from running past its end.
        const auto count = (size_t) vst3State[4] | (size_t) vst3State[5] << 8 | (size_t) vst3State[6] << 16 | (size_t) vst3State[7] << 24;
        const auto end = std::min (vst3State.size(), 8 + count + 1);
        return { vst3State.begin(), vst3State.begin() + (std::ptrdiff_t) end };
    }

    class AAXState : public AAXTestHost
    {
    protected:
        void SetUp() override
        {
            AAXTestHost::SetUp();
            instance = createInstance (controller);
            ASSERT_NE (instance, nullptr);
            // Drops any requests made while the instance was set up, so that a test sees only
            // those its own calls cause.
            controller.ClearValueRequests();
        }

        void TearDown() override
        {
            // TearDown runs even when SetUp failed, and then there may be no instance.
            if (instance != nullptr)
            {
                EXPECT_EQ (instance->Uninitialize(), AAX_SUCCESS);
            }

            instance.reset();
            AAXTestHost::TearDown();
        }

        double valueOf (const AAX_IEffectParameters& effect, const char* id) const
        {
            // Lies outside the normalised range of 0 to 1, so a read that left it untouched cannot
            // pass for a real value.
            double value = -1.0;
            EXPECT_EQ (effect.GetParameterNormalizedValue (id, &value), AAX_SUCCESS) << id;
            return value;
        }

        // Moves every parameter of the reference processor off its default.
        std::vector<uint8_t> makeReferenceState()
        {
            // One normalised position per parameter, in the processor's order. The loop is bounded
            // by the parameters and not by this array, so a new parameter needs an entry here too.
            const float positions[] { 0.25f, 0.9f, 0.5f, 0.1f, 0.75f, 1.0f, 1.0f };
            const auto& parameters = reference.getParameters();

            for (int i = 0; i < parameters.size(); ++i)
                parameters[i]->setValueNotifyingHost (positions[i]);

            juce::MemoryBlock state;
            reference.getStateInformation (state);
            return toBytes (state);
        }

        // Members are destroyed in reverse order, so JUCE stays initialised until the processor is
        // gone, and the controller outlives the instance that was given a pointer to it.
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        TAMSELAudioProcessor reference;
        AAX_Controller controller;
        std::unique_ptr<AAX_IEffectParameters> instance;
    };
}

// Compares bytes twice, at the defaults and after each parameter has moved, so a chunk that merely
// repeated the default state would fail the second time.
TEST_F (AAXState, TheJuceChunkIsExactlyTheProcessorsState)
{
    juce::MemoryBlock fresh;
    reference.getStateInformation (fresh);
    EXPECT_EQ (readChunk (*instance, juceChunk), toBytes (fresh));

    const auto moved = makeReferenceState();

    // Passes on the values the reference reports after its move, not the raw positions, so both
    // sides start from the same numbers.
    for (size_t i = 0; i < parameterSpecs.size(); ++i)
        ASSERT_EQ (instance->SetParameterNormalizedValue (parameterSpecs[i].id, reference.getParameters()[(int) i]->getValue()), AAX_SUCCESS);

    EXPECT_EQ (readChunk (*instance, juceChunk), moved);
}

TEST_F (AAXState, SettingTheJuceChunkRestoresAndPushesEveryValueButTheMasterBypass)
{
    // Set before the chunk is loaded, so that a restore which reset the bypass would show at the
    // end.
    ASSERT_EQ (instance->SetParameterNormalizedValue ("MasterBypassID", 1.0), AAX_SUCCESS);
    const auto state = makeReferenceState();

    ASSERT_EQ (instance->SetChunk (juceChunk, state.data(), (uint32_t) state.size()), AAX_SUCCESS);

    const auto& pushes = controller.GetValueRequests();
    // One push per parameter and none for the master bypass. The loop below also requires them in
    // the order of parameterSpecs.
    ASSERT_EQ (pushes.size(), parameterSpecs.size());

    for (size_t i = 0; i < pushes.size(); ++i)
    {
        const auto expected = (double) reference.getParameters()[(int) i]->getValue();
        EXPECT_EQ (pushes[i].parameterID, parameterSpecs[i].id);
        EXPECT_NEAR (pushes[i].normalisedValue, expected, 1e-6) << parameterSpecs[i].id;
        EXPECT_NEAR (valueOf (*instance, parameterSpecs[i].id), expected, 1e-6) << parameterSpecs[i].id;
    }

    EXPECT_EQ (valueOf (*instance, "MasterBypassID"), 1.0) << "the host's bypass is no part of the state";
    EXPECT_EQ (readChunk (*instance, juceChunk), state);
}

// An unreadable chunk still returns success, and each parameter is still pushed to the host, but
// with the state as it was before. The controller is cleared for each case, so the count belongs
// to that one call.
TEST_F (AAXState, AJuceChunkThatDoesNotReadChangesNothing)
{
    ASSERT_EQ (instance->SetParameterNormalizedValue (ParameterIds::ratio, 0.5), AAX_SUCCESS);
    const auto before = readChunk (*instance, juceChunk);

    // Gives a well-formed binary block whose root tag alone is foreign, so the header and length
    // checks cannot be what turns it down.
    juce::MemoryBlock otherTag;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SomethingElse"), otherTag);

    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases {
        { "empty", {} },
        { "header only", { 'V', 'C', '2', '!', 0, 0, 0, 0 } },
        { "zero count", { 'V', 'C', '2', '!', 0, 0, 0, 0, '<', 'a', '/', '>', 0 } },
        { "random bytes", { 0x13, 0x77, 0xfe, 0x00, 0x42, 0x99, 0x01, 0x02, 0x03, 0x04, 0x05 } },
        { "another root tag", toBytes (otherTag) },
    };

    for (const auto& [name, data] : cases)
    {
        controller.ClearValueRequests();
        EXPECT_EQ (instance->SetChunk (juceChunk, data.data(), (uint32_t) data.size()), AAX_SUCCESS) << name;
        EXPECT_EQ (readChunk (*instance, juceChunk), before) << name;
        EXPECT_EQ (valueOf (*instance, ParameterIds::ratio), 0.5) << name;
        EXPECT_EQ (controller.GetValueRequests().size(), parameterSpecs.size()) << name;
    }

    // A null pointer with a size is an argument error. The empty case above differs: its vector
    // may also hand over null, but with size 0, and must succeed.
    EXPECT_EQ (instance->SetChunk (juceChunk, nullptr, 16), AAX_ERROR_NULL_ARGUMENT);
}

// Four bytes are too few for either chunk, and a refused call must leave the written count at 0.
TEST_F (AAXState, AChunkIsNotWrittenIntoTooSmallARoom)
{
    uint8_t room[4] {};
    uint32_t written = 0;
    EXPECT_EQ (instance->GetChunk (juceChunk, room, sizeof (room), &written), AAX_ERROR_CHUNK_TOO_SMALL);
    EXPECT_EQ (instance->GetChunk (AAX_ControlsChunkID, room, sizeof (room), &written), AAX_ERROR_CHUNK_TOO_SMALL);
    EXPECT_EQ (written, 0u);
}

// Unlike the juce chunk, this one must carry the master bypass as well, which is why it is among
// the moves.
TEST_F (AAXState, TheControlsChunkCarriesEveryValueToAnotherInstance)
{
    const std::pair<const char*, double> moves[] {
        { ParameterIds::threshold, 0.3 }, { ParameterIds::frequency, 0.77 }, { ParameterIds::bypass, 1.0 },
        { ParameterIds::filterMode, 1.0 }, { "MasterBypassID", 1.0 },
    };

    for (const auto& [id, value] : moves)
        ASSERT_EQ (instance->SetParameterNormalizedValue (id, value), AAX_SUCCESS) << id;

    auto controls = readChunk (*instance, AAX_ControlsChunkID);
    ASSERT_FALSE (controls.empty());

    // Lines another version might write, or damage, are passed over.
    for (const char* extra : { "unknownParameter 0.5\n", "ratio\n", "ratio nonsense\n", "attack 0.5x\n" })
        controls.insert (controls.end(), extra, extra + std::strlen (extra));

    AAX_Controller otherController;
    auto other = createInstance (otherController);
    ASSERT_NE (other, nullptr);
    // The added lines must not fail the call, nor may a half-read value, such as 0.5 out of
    // "0.5x", displace a real one.
    ASSERT_EQ (other->SetChunk (AAX_ControlsChunkID, controls.data(), (uint32_t) controls.size()), AAX_SUCCESS);

    int32_t count = 0;
    // Walks the parameters that the instance itself reports, so the comparison is not limited to
    // those in parameterSpecs.
    ASSERT_EQ (instance->GetNumberOfParameters (&count), AAX_SUCCESS);

    for (int32_t i = 0; i < count; ++i)
    {
        const AAX_ParameterDescription* description = nullptr;
        ASSERT_EQ (instance->GetParameterDescription (i, &description), AAX_SUCCESS);
        const auto* id = description->id.c_str();
        // Equality is exact here, so the chunk has to keep a value such as 0.77 without losing
        // digits.
        EXPECT_EQ (valueOf (*other, id), valueOf (*instance, id)) << id;
    }

    EXPECT_EQ (readChunk (*other, juceChunk), readChunk (*instance, juceChunk));
    // TearDown looks after the fixture's instance only, so this one is uninitialised by hand. It
    // is declared after its controller and so is destroyed before it.
    EXPECT_EQ (other->Uninitialize(), AAX_SUCCESS);
}

// The VST3 build loaded through its own interfaces, in the same process.
class AAXAndVst3State : public AAXState
{
protected:
    // Built with the fixture, before SetUp runs, and destroyed after TearDown.
    Vst3AudioComponent vst3 { TAMSEL_VST3_BUNDLE };
};

TEST_F (AAXAndVst3State, AVst3StateWithoutJucesPrivateBlockRestoresTheSameValuesInAAX)
{
    const auto state = makeReferenceState();
    ASSERT_TRUE (vst3.setState (state));

    const auto saved = vst3.getState();
    // Cutting off JUCE's private block must leave exactly the bytes that went in, which shows that
    // the VST3 build writes the same processor state as the reference.
    const auto processorBlock = withoutPrivateBlock (saved);
    ASSERT_GT (saved.size(), processorBlock.size()) << "the VST3 state carries JUCE's private block";
    ASSERT_EQ (processorBlock, state);

    ASSERT_EQ (instance->SetChunk (juceChunk, processorBlock.data(), (uint32_t) processorBlock.size()), AAX_SUCCESS);

    for (size_t i = 0; i < parameterSpecs.size(); ++i)
        EXPECT_NEAR (valueOf (*instance, parameterSpecs[i].id), reference.getParameters()[(int) i]->getValue(), 1e-6)
            << parameterSpecs[i].id;

    EXPECT_EQ (readChunk (*instance, juceChunk), processorBlock);
}

TEST_F (AAXAndVst3State, AnAAXJuceChunkRestoresTheSameValuesInVst3)
{
    // Host positions in parameter order; the processor snaps each to its step.
    const double positions[] { 0.6, 0.2, 0.95, 0.05, 0.4, 0.0, 1.0 };
    // Takes the same positions directly, while the reference is later filled from the restored
    // bytes. Comparing the two shows what the trip through both formats did to the values.
    TAMSELAudioProcessor expected;

    for (size_t i = 0; i < parameterSpecs.size(); ++i)
    {
        ASSERT_EQ (instance->SetParameterNormalizedValue (parameterSpecs[i].id, positions[i]), AAX_SUCCESS);
        expected.getParameters()[(int) i]->setValueNotifyingHost ((float) positions[i]);
    }

    const auto chunk = readChunk (*instance, juceChunk);
    ASSERT_TRUE (vst3.setState (chunk));
    const auto restored = withoutPrivateBlock (vst3.getState());
    EXPECT_EQ (restored, chunk);

    reference.setStateInformation (restored.data(), (int) restored.size());

    // Both sides hold values from the same processor class, so no tolerance is needed.
    for (size_t i = 0; i < parameterSpecs.size(); ++i)
        EXPECT_EQ (reference.getParameters()[(int) i]->getValue(), expected.getParameters()[(int) i]->getValue()) << parameterSpecs[i].id;
}
