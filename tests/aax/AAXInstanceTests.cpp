/*
 * Drives one live plug-in instance through the AAX parameter and chunk calls and checks what it
 * answers. The fixture creates the instance against its own controller, which records what the
 * plug-in sends to the host. Expected values come from the HostContract table, from hand-written
 * cases and from a second processor, the reference, which also decodes the instance's saved state
 * into plain parameter values.
 */
#include "AAXTestHost.h"

#include "HostContract.h"
#include "ParameterTable.h"
#include "TAMSELAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
    // Gives each test a fresh instance. The members' order matters: the instance is declared after
    // the controller it was created with, so it is destroyed first even if TearDown has not
    // released it.
    class AAXInstance : public AAXTestHost
    {
    protected:
        void SetUp() override
        {
            AAXTestHost::SetUp();
            instance = createInstance (controller);
            ASSERT_NE (instance, nullptr);
        }

        void TearDown() override
        {
            // GoogleTest runs TearDown even when an assertion in SetUp failed, so the instance may
            // be null here.
            if (instance != nullptr)
            {
                EXPECT_EQ (instance->Uninitialize(), AAX_SUCCESS);
            }

            // Released before the base fixture is torn down, the reverse of the order in SetUp.
            instance.reset();
            AAXTestHost::TearDown();
        }

        double valueOf (const char* id) const
        {
            // Normalized values run from 0 to 1, so -1 cannot be mistaken for a real reading if
            // the call fails without writing.
            double value = -1.0;
            EXPECT_EQ (instance->GetParameterNormalizedValue (id, &value), AAX_SUCCESS) << id;
            return value;
        }

        // A processor of the same build in this process, to read a state with.
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        // Declared after the JUCE initialiser so that it is built once JUCE is running and
        // destroyed before JUCE shuts down.
        TAMSELAudioProcessor reference;
        AAX_Controller controller;
        std::unique_ptr<AAX_IEffectParameters> instance;
    };
}

TEST_F (AAXInstance, TellsTheHostItsLatencyIsZero)
{
    EXPECT_EQ (controller.GetSignalLatency(), 0);
}

// The contract's parameters, each with its name cut to four characters as
// the short name, continuous numbers and discrete switches, then the host's
// master bypass.
TEST_F (AAXInstance, HasTheSevenParametersThenTheMasterBypass)
{
    struct Expected
    {
        std::string id;
        std::string name;
        AAX_EParameterType type;
        double defaultValue;
    };

    std::vector<Expected> cases;

    for (const auto& p : HostContract::parameters)
        cases.push_back ({ p.id, p.name,
                           p.kind == HostContract::Kind::number ? AAX_eParameterType_Continuous : AAX_eParameterType_Discrete,
                           HostContract::defaultPosition (p) });

    // The bypass is not in the contract table and is appended last, which is why the loop below
    // recognises it by the index count - 1.
    cases.push_back ({ "MasterBypassID", "Master Bypass", AAX_eParameterType_Discrete, 0.0 });

    int32_t count = 0;
    ASSERT_EQ (instance->GetNumberOfParameters (&count), AAX_SUCCESS);
    // The loop indexes cases with the host's parameter index, so a different count has to end the
    // test here.
    ASSERT_EQ (count, (int32_t) cases.size());

    const auto referenceParameters = reference.getParameters();

    for (int32_t i = 0; i < count; ++i)
    {
        const auto& expected = cases[(size_t) i];
        const AAX_ParameterDescription* description = nullptr;
        ASSERT_EQ (instance->GetParameterDescription (i, &description), AAX_SUCCESS);

        const bool isMasterBypass = i == count - 1;
        // The bypass has no counterpart among the reference's parameters, so its pointer stays
        // null and its two steps are written out below instead of being read.
        const auto* juceParameter = isMasterBypass ? nullptr : referenceParameters[i];
        // The step count is capped at 2048: a parameter reporting 5000 steps is expected to show
        // 2048, while one with 2 keeps its 2.
        const auto expectedSteps = isMasterBypass ? 2 : std::min (juceParameter->getNumSteps(), 2048);

        SCOPED_TRACE (expected.id);
        EXPECT_EQ (description->id, expected.id);
        EXPECT_EQ (description->name, expected.name);
        // "Master Bypass" gives "Mast"; a name of four characters or fewer stays whole.
        EXPECT_EQ (description->shortenedNames, std::vector<std::string> { expected.name.substr (0, 4) });
        EXPECT_EQ (description->type, expected.type);
        EXPECT_NEAR (description->defaultValue, expected.defaultValue, 1e-6);
        // The description and the live value are separate answers, and a new instance must give
        // the default in both.
        EXPECT_NEAR (valueOf (expected.id.c_str()), expected.defaultValue, 1e-6);
        EXPECT_EQ (description->numberOfSteps, (uint32_t) expectedSteps);
        EXPECT_LE (description->numberOfSteps, 2048u);
        EXPECT_EQ (description->taper, AAX_eTaper_Linear);
        EXPECT_EQ (description->taperMinimum, 0.0);
        EXPECT_EQ (description->taperMaximum, 1.0);
        EXPECT_EQ (description->display, AAX_eDisplay_Number);
        EXPECT_TRUE (description->automatable);
        EXPECT_EQ (description->orientation, AAX_eParameterOrientation_Default);
        EXPECT_EQ (description->drivesBypassPort, isMasterBypass);
    }

    // Worked by hand: the switch and the choice have two positions each.
    for (int32_t index : { 5, 6 })
    {
        const AAX_ParameterDescription* description = nullptr;
        ASSERT_EQ (instance->GetParameterDescription (index, &description), AAX_SUCCESS);
        EXPECT_EQ (description->numberOfSteps, 2u) << description->id;
    }
}

TEST_F (AAXInstance, ShowsTheParametersOwnValueTexts)
{
    struct Case
    {
        const char* id;
        double value;
        int32_t maxLength;
        const char* text;
    };

    // The default is asked from the reference as a normalized position, so the case does not need
    // to know how the frequency range maps onto 0 to 1.
    const auto defaultFrequency = (double) reference.getParameters()[parameterIndex (ParameterIds::frequency)]->getDefaultValue();

    // The first case allows 4 characters but expects all 8 of "12000 Hz", which pins down that the
    // maximum length does not cut the text.
    const Case cases[] {
        { ParameterIds::frequency,  defaultFrequency, 4,  "12000 Hz" },
        { ParameterIds::frequency,  1.0,              32, "20000 Hz" },
        { ParameterIds::threshold,  0.0,              32, "-80.0 dB" },
        { ParameterIds::ratio,      1.0,              32, "50.0:1" },
        { ParameterIds::filterMode, 0.0,              32, "Bandpass" },
        { ParameterIds::filterMode, 1.0,              32, "Highpass" },
    };

    for (const auto& c : cases)
    {
        std::string text;
        EXPECT_EQ (instance->GetParameterValueString (c.id, c.value, c.maxLength, &text), AAX_SUCCESS) << c.id;
        EXPECT_EQ (text, c.text) << c.id << " at " << c.value;
    }

    std::string text;
    EXPECT_EQ (instance->GetParameterValueString ("nonsense", 0.5, 32, &text), AAX_ERROR_INVALID_PARAMETER_ID);
}

TEST_F (AAXInstance, AHostChangeReachesTheProcessorAndIsNotSentBack)
{
    ASSERT_EQ (instance->SetParameterNormalizedValue (ParameterIds::ratio, 1.0), AAX_SUCCESS);
    ASSERT_EQ (instance->SetParameterNormalizedValue (ParameterIds::filterMode, 1.0), AAX_SUCCESS);
    // The controller records value requests from the plug-in; one here would mean that the host's
    // own change came back to it as a new edit.
    EXPECT_TRUE (controller.GetValueRequests().empty());

    // The instance's state is loaded into the reference, where the values can be read in plain
    // units: position 1.0 of the ratio must arrive as 50.0. This shows that the change reached the
    // processor and not just the AAX side.
    const auto state = readChunk (*instance, AAX_MakeFourCC ("juce"));
    reference.setStateInformation (state.data(), (int) state.size());
    EXPECT_FLOAT_EQ (reference.valueTreeState.getRawParameterValue (ParameterIds::ratio)->load(), 50.0f);
    EXPECT_FLOAT_EQ (reference.valueTreeState.getRawParameterValue (ParameterIds::filterMode)->load(), 1.0f);
}

TEST_F (AAXInstance, IgnoresValuesThatAreNoPositionAndClampsTheRest)
{
    const auto before = valueOf (ParameterIds::threshold);

    // NaN compares false with both limits, so clamping alone would let it through. It is accepted
    // without an error and the old value stays exactly as it was.
    EXPECT_EQ (instance->SetParameterNormalizedValue (ParameterIds::threshold, std::nan ("")), AAX_SUCCESS);
    EXPECT_EQ (valueOf (ParameterIds::threshold), before);

    // Values outside the range are pulled to the nearer end and still reported as a success: 1.5
    // becomes 1.0, and -3.0 below becomes 0.0.
    EXPECT_EQ (instance->SetParameterNormalizedValue (ParameterIds::threshold, 1.5), AAX_SUCCESS);
    EXPECT_EQ (valueOf (ParameterIds::threshold), 1.0);

    EXPECT_EQ (instance->SetParameterNormalizedValue (ParameterIds::threshold, -3.0), AAX_SUCCESS);
    EXPECT_EQ (valueOf (ParameterIds::threshold), 0.0);

    EXPECT_EQ (instance->SetParameterNormalizedValue ("nonsense", 0.5), AAX_ERROR_INVALID_PARAMETER_ID);
    // A null ID gets the same error as an unknown one.
    EXPECT_EQ (instance->SetParameterNormalizedValue (nullptr, 0.5), AAX_ERROR_INVALID_PARAMETER_ID);
}

TEST_F (AAXInstance, ListsTheControlsChunkThenTheJuceChunk)
{
    int32_t count = 0;
    ASSERT_EQ (instance->GetNumberOfChunks (&count), AAX_SUCCESS);
    ASSERT_EQ (count, 2);

    AAX_CTypeID first = 0, second = 0;
    ASSERT_EQ (instance->GetChunkIDFromIndex (0, &first), AAX_SUCCESS);
    ASSERT_EQ (instance->GetChunkIDFromIndex (1, &second), AAX_SUCCESS);
    // The four bytes are the ASCII codes of j, u, c and e, the same ID that the state test builds
    // with AAX_MakeFourCC.
    EXPECT_EQ (second, 0x6A756365u) << "juce";

    std::string name;
    ASSERT_EQ (instance->GetChunkName (first, &name), AAX_SUCCESS);
    EXPECT_EQ (name, "Complete Controls State");

    AAX_CTypeID beyond = 0;
    // With two chunks the valid indices are 0 and 1, so both the count itself and a negative index
    // must be refused.
    EXPECT_EQ (instance->GetChunkIDFromIndex (2, &beyond), AAX_ERROR_INVALID_CHUNK_INDEX);
    EXPECT_EQ (instance->GetChunkIDFromIndex (-1, &beyond), AAX_ERROR_INVALID_CHUNK_INDEX);

    uint32_t size = 0;
    // A well-formed ID that no chunk carries has its own error, distinct from the one for a bad
    // index.
    EXPECT_EQ (instance->GetChunkSize (AAX_MakeFourCC ("none"), &size), AAX_ERROR_INVALID_CHUNK_ID);
}
