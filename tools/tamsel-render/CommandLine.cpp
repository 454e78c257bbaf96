#include "CommandLine.h"

#include "ParameterTable.h"
#include "RenderError.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace
{
    // Six significant digits and no trailing zeros, as the ranges are written.
    std::string formatNumber (float value)
    {
        std::ostringstream stream;
        stream << value;
        return stream.str();
    }

    std::string describeRange (const ParameterSpec& spec)
    {
        return formatNumber (spec.minimum) + spec.suffix + " to " + formatNumber (spec.maximum) + spec.suffix;
    }

    // The unit in capitals (DB, HZ, MS), or R for the ratio, which has none.
    juce::String valuePlaceholder (const ParameterSpec& spec)
    {
        const auto unit = juce::String (spec.suffix).trim().toUpperCase();
        return unit.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZ") ? unit : juce::String ("R");
    }

    float parseNumber (const juce::String& option, const juce::String& text)
    {
        const auto utf8 = text.toStdString();
        char* end = nullptr;
        errno = 0;
        const auto value = std::strtod (utf8.c_str(), &end);

        if (utf8.empty() || end != utf8.c_str() + utf8.size() || errno == ERANGE || ! std::isfinite (value))
            throw RenderError (option.toStdString() + " expects a number, got '" + utf8 + "'");

        return (float) value;
    }

    int parseBlockSize (const juce::String& option, const juce::String& text)
    {
        if (text.isEmpty() || ! text.containsOnly ("0123456789"))
            throw RenderError (option.toStdString() + " expects a whole number of samples, got '" + text.toStdString() + "'");

        // Past 18 digits a 64-bit value would overflow; such a size is out of range anyway.
        const auto value = text.length() > 18 ? std::numeric_limits<juce::int64>::max() : text.getLargeIntValue();

        if (value < RenderOptions::minBlockSize || value > RenderOptions::maxBlockSize)
            throw RenderError (option.toStdString() + " " + text.toStdString() + " is outside "
                               + std::to_string (RenderOptions::minBlockSize) + " to "
                               + std::to_string (RenderOptions::maxBlockSize) + " samples");

        return (int) value;
    }

    float parseParameter (const juce::String& option, const juce::String& text, const ParameterSpec& spec)
    {
        const auto value = parseNumber (option, text);

        if (value < spec.minimum || value > spec.maximum)
            throw RenderError (option.toStdString() + " " + text.toStdString() + " is outside " + describeRange (spec));

        return value;
    }
}

RenderOptions CommandLine::parse (const juce::StringArray& arguments)
{
    RenderOptions options;
    juce::StringArray positional;

    for (int i = 0; i < arguments.size(); ++i)
    {
        auto argument = arguments[i];

        if (argument == "--help" || argument == "-h")
        {
            options.showHelp = true;
            return options;
        }

        if (! argument.startsWith ("-") || argument == "-")
        {
            positional.add (argument);
            continue;
        }

        // Values come as "--name VALUE" or "--name=VALUE"; a VALUE may itself
        // start with '-', as thresholds do.
        juce::String value;
        bool hasValue = false;

        if (argument.contains ("="))
        {
            value = argument.fromFirstOccurrenceOf ("=", false, false);
            argument = argument.upToFirstOccurrenceOf ("=", false, false);
            hasValue = true;
        }

        if (argument == "--bypass")
        {
            if (hasValue)
                throw RenderError ("--bypass takes no value");

            options.bypass = true;
            continue;
        }

        const auto name = argument.startsWith ("--") ? argument.substring (2) : juce::String();
        const auto* spec = findFloatParameterSpec (name.toStdString());

        if (spec == nullptr && name != "block")
            throw RenderError ("unknown option '" + argument.toStdString() + "' (see --help)");

        if (! hasValue)
        {
            if (i + 1 >= arguments.size())
                throw RenderError ("missing value for " + argument.toStdString());

            value = arguments[++i];
        }

        if (spec == nullptr)
            options.blockSize = parseBlockSize (argument, value);
        else
            options.parameterValues.emplace_back (spec->id, parseParameter (argument, value, *spec));
    }

    if (positional.size() < 2)
        throw RenderError ("expected IN and OUT files (see --help)");

    if (positional.size() > 2)
        throw RenderError ("unexpected argument '" + positional[2].toStdString() + "' (see --help)");

    options.input = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);
    return options;
}

juce::String CommandLine::usage()
{
    juce::String text;
    text << "Usage: tamsel-render IN OUT [options]\n"
         << "De-esses the audio file IN into OUT with the TAMSEL plug-in's processor.\n"
         << "\n"
         << "Files: WAV (.wav), AIFF (.aif, .aiff) and FLAC (.flac); OUT's extension picks\n"
         << "its format. OUT keeps IN's sample rate, channel count (mono or stereo) and bit\n"
         << "depth. Where OUT's format lacks that depth (FLAC: 16 and 24 bit; AIFF: 8, 16 and\n"
         << "24 bit; WAV: 8, 16, 24 and 32-bit float) it uses the next larger depth it has,\n"
         << "or else its largest (so 32-bit float becomes 24-bit in FLAC and AIFF).\n"
         << "OUT appears only once it is complete.\n"
         << "\n"
         << "Options:\n";

    for (const auto& spec : floatParameterSpecs)
    {
        const auto option = juce::String ("  --") + spec.id + " " + valuePlaceholder (spec);
        text << option.paddedRight (' ', 18) << spec.name << ", " << describeRange (spec)
             << " (default " << formatNumber (spec.defaultValue) << spec.suffix << ")\n";
    }

    text << juce::String ("  --bypass").paddedRight (' ', 18) << "pass the audio through the bypassed processor\n"
         << juce::String ("  --block N").paddedRight (' ', 18) << "samples per processing block, "
         << RenderOptions::minBlockSize << " to " << RenderOptions::maxBlockSize
         << " (default " << RenderOptions::defaultBlockSize << ")\n"
         << juce::String ("  -h, --help").paddedRight (' ', 18) << "print this text and exit\n"
         << "\n"
         << "Prints one summary line: duration, peak gain reduction (the largest reduction\n"
         << "any channel applied at the end of a block), time taken and realtime factor.\n";
    return text;
}
