/*
 * Checks the plug-in's parameters as a host sees them: order, names, ranges, defaults, displayed
 * texts and the reading of typed text. Tests that need a processor build a fresh one, so they
 * start from the defaults and share no state. The first test holds the processor to HostContract
 * and the last holds it to parameterSpecs, so a changed table row must still agree with both. JUCE
 * passes parameter values as positions from 0 to 1, so the tests convert between positions and
 * plain units before comparing.
 */
#include "HostContract.h"
#include "ParameterAccess.h"
#include "ParameterTable.h"
#include "TAMSELAudioProcessor.h"

#include <gtest/gtest.h>

using TestSupport::parameter;

TEST (Parameters, HostOrderNamesRangesAndDefaults)
{
    TAMSELAudioProcessor p;
    const auto& params = p.getParameters();
    // Ends the test on a mismatch, because the loop uses one index for the processor's list, the
    // contract and the seven default texts.
    ASSERT_EQ (params.size(), (int) HostContract::parameters.size());

    // In the contract's order.
    const char* const defaultTexts[] { "-38.0 dB", "12000 Hz", "1.0 ms", "50 ms", "8.0:1", "Off", "Bandpass" };

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& expected = HostContract::parameters[(size_t) i];
        SCOPED_TRACE (expected.id);
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getParameterID(), expected.id);
        EXPECT_EQ (param->getName (100), expected.name);
        // Nothing has set a value yet, so the current text is also the default's text.
        EXPECT_EQ (param->getCurrentValueAsText(), defaultTexts[i]);
        EXPECT_NEAR (param->getDefaultValue(), HostContract::defaultPosition (expected), 1.0e-6);
        EXPECT_TRUE (param->isAutomatable());
        EXPECT_FALSE (param->isMetaParameter());
        EXPECT_EQ (param->getLabel(), juce::String());
        EXPECT_EQ (param->getCategory(), juce::AudioProcessorParameter::genericParameter);

        const auto& range = param->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, (float) expected.minimum);
        EXPECT_FLOAT_EQ (range.end, (float) expected.maximum);
        EXPECT_FLOAT_EQ (range.skew, (float) expected.skew);
    }
}

TEST (Parameters, SkewedMappingMatchesTheRanges)
{
    TAMSELAudioProcessor p;
    // atHalf is in plain units, defaultPosition is on the 0 to 1 scale. Threshold is linear: from
    // -45 at 0.5 to -38 at 0.6 is 7 dB for a tenth of the travel, so 70 dB in all. Frequency is
    // skewed: a linear range from 1000 to 20000 Hz would have 10500 in the middle, not 2890.
    struct Case { const char* id; float atHalf; float defaultPosition; };
    const Case cases[] = {
        { ParameterIds::threshold, -45.0f, 0.6f },
        { ParameterIds::frequency, 2890.0f, 0.849f },
        { ParameterIds::attack, 10.0f, 0.243f },
        { ParameterIds::release, 100.0f, 0.405f },
        { ParameterIds::ratio, 25.5f, 0.143f },
    };

    for (const auto& c : cases)
    {
        auto& param = parameter (p, c.id);
        EXPECT_FLOAT_EQ (param.convertFrom0to1 (0.5f), c.atHalf) << c.id;
        EXPECT_NEAR (param.getDefaultValue(), c.defaultPosition, 1.0e-3f) << c.id;
    }
}

TEST (Parameters, ValueTexts)
{
    TAMSELAudioProcessor p;
    struct Case { const char* id; float value; const char* text; };
    const Case cases[] = {
        { ParameterIds::frequency, 20000.0f, "20000 Hz" },
        { ParameterIds::frequency, 1000.0f, "1000 Hz" },
        { ParameterIds::attack, 0.1f, "0.1 ms" },
        { ParameterIds::ratio, 50.0f, "50.0:1" },
        { ParameterIds::threshold, -10.0f, "-10.0 dB" },
        { ParameterIds::release, 384.0f, "384 ms" },
    };

    for (const auto& c : cases)
    {
        auto& param = parameter (p, c.id);
        // The value passes through the 0 to 1 scale and back before it is formatted, so rounding
        // in a skewed mapping must not show: 384 ms may not turn into 383.
        EXPECT_EQ (param.getText (param.convertTo0to1 (c.value), 100), c.text);
    }

    // The host's length limit never shortens the text.
    auto& frequency = parameter (p, ParameterIds::frequency);
    EXPECT_EQ (frequency.getText (frequency.getValue(), 4), "12000 Hz");

    auto& mode = parameter (p, ParameterIds::filterMode);
    // With two choices, index 0 sits at position 0.0 and index 1 at 1.0.
    EXPECT_EQ (mode.getText (0.0f, 100), "Bandpass");
    EXPECT_EQ (mode.getText (1.0f, 100), "Highpass");
}

TEST (Parameters, TypedTextReadsTheLeadingNumber)
{
    TAMSELAudioProcessor p;
    struct Case { const char* id; const char* text; float value; };
    const Case cases[] = {
        { ParameterIds::frequency, "12000 Hz", 12000.0f },
        { ParameterIds::threshold, "-38.0 dB", -38.0f },
        { ParameterIds::ratio, "8.0:1", 8.0f },
        { ParameterIds::frequency, "loud", 1000.0f }, // 0, held to the range
        { ParameterIds::release, "5000", 1000.0f },
    };

    for (const auto& c : cases)
    {
        auto& param = parameter (p, c.id);
        // getValueForText returns a position, hence the conversion back. Reading "8.0:1" stops at
        // the colon and gives 8, and "5000" is above the release range, so it comes back as the
        // top, 1000.
        EXPECT_FLOAT_EQ (param.convertFrom0to1 (param.getValueForText (c.text)), c.value) << c.text;
    }
}

TEST (Parameters, TableLookup)
{
    ASSERT_NE (findFloatParameterSpec ("ratio"), nullptr);
    EXPECT_EQ (findFloatParameterSpec ("ratio")->maximum, 50.0f);
    // The bypass row exists but is not a number, so the float lookup has to treat it like an
    // unknown id.
    EXPECT_EQ (findFloatParameterSpec ("bypass"), nullptr);
    EXPECT_EQ (findFloatParameterSpec ("nonsense"), nullptr);

    ASSERT_NE (findParameterSpec ("filterMode"), nullptr);
    EXPECT_EQ (findParameterSpec ("filterMode")->kind, ParameterSpec::Kind::choice);
    EXPECT_EQ (findParameterSpec ("nonsense"), nullptr);
    EXPECT_EQ (floatParameterSpecs.size(), 5u);

    EXPECT_EQ (parameterIndex ("threshold"), 0);
    EXPECT_EQ (parameterIndex ("filterMode"), 6);
    EXPECT_EQ (parameterIndex ("nonsense"), -1);
}

// The processor's parameters are the table's rows, one for one and in the
// table's order, so a row moved in the table moves in every host.
TEST (Parameters, ProcessorFollowsTheTableRowByRow)
{
    TAMSELAudioProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ ((size_t) params.size(), parameterSpecs.size());

    for (size_t i = 0; i < parameterSpecs.size(); ++i)
    {
        const auto& spec = parameterSpecs[i];
        SCOPED_TRACE (spec.id);
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[(int) i]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getParameterID(), spec.id);
        EXPECT_EQ (param->getName (100), spec.name);
        EXPECT_FLOAT_EQ (param->convertFrom0to1 (param->getDefaultValue()), spec.defaultValue);
        EXPECT_FLOAT_EQ (param->getNormalisableRange().start, spec.minimum);
        // Toggle and choice rows are compared here too. JUCE ends a choice range at the number of
        // choices minus one, so a third filter mode would need a row maximum of 2.
        EXPECT_FLOAT_EQ (param->getNormalisableRange().end, spec.maximum);

        switch (spec.kind)
        {
            case ParameterSpec::Kind::number:
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (param), nullptr);
                EXPECT_FLOAT_EQ (param->getNormalisableRange().interval, spec.step);
                EXPECT_FLOAT_EQ (param->getNormalisableRange().skew, spec.skew);
                break;
            case ParameterSpec::Kind::toggle:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (param), nullptr);
                break;
            case ParameterSpec::Kind::choice:
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (param);
                ASSERT_NE (choice, nullptr);
                // Order counts as well as text: the parameter's value is an index into this list,
                // so swapping two entries would change what a stored 1 means.
                EXPECT_EQ (choice->choices, juce::StringArray (spec.choices.data(), (int) spec.choices.size()));
                break;
            }
        }
    }
}

