/*
 * Builds one JUCE parameter object per row of the parameter table, of the class the row's kind
 * asks for, and collects them in row order, which becomes the order hosts see.
 */
#include "ParameterTable.h"

namespace
{
    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterSpec& spec)
    {
        const juce::ParameterID id { spec.id };

        switch (spec.kind)
        {
            case ParameterSpec::Kind::toggle:
                return std::make_unique<juce::AudioParameterBool> (id, spec.name, spec.defaultValue > 0.5f);

            case ParameterSpec::Kind::choice:
                return std::make_unique<juce::AudioParameterChoice> (id, spec.name,
                                                                     juce::StringArray (spec.choices.data(), (int) spec.choices.size()),
                                                                     (int) spec.defaultValue);

            // Left to the code after the switch, so a kind with no case of its own would also come
            // out as a float parameter.
            case ParameterSpec::Kind::number:
                break;
        }

        const juce::NormalisableRange<float> range (spec.minimum, spec.maximum, spec.step, spec.skew);
        // Copied because the parameter keeps the lambda below long after this call: with 1 decimal
        // and the suffix " dB", the value -38 reads "-38.0 dB".
        const auto decimals = spec.decimals;
        const juce::String suffix (spec.suffix);

        return std::make_unique<juce::AudioParameterFloat> (
            id, spec.name, range, spec.defaultValue,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                [decimals, suffix] (float value, int) { return juce::String (value, decimals) + suffix; }));
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : parameterSpecs)
        layout.add (makeParameter (spec));

    return layout;
}
