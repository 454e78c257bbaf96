/*
 * Turns the command line into RenderOptions, or throws RenderError with a message for the user.
 * parse walks the arguments once: options go to parseOption, which checks each value as it comes,
 * and the rest are collected as file names. Only then does placeFiles split those into inputs and
 * destination and decide between one file and a folder, which checkPlot needs in order to judge
 * the plot's path. The limits that are checked and the ones usage prints come from the same
 * parameter table and RenderOptions constants, so a change there reaches both.
 */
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

    // Both ends carry the suffix, so limits of -60 and 0 with " dB" would read "-60 dB to 0 dB".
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

    // Accepts text only if strtod uses it up to its end, so "12" passes and "12dB" does not.
    float parseNumber (const juce::String& option, const juce::String& text)
    {
        const auto utf8 = text.toStdString();
        char* end = nullptr;
        // strtod sets errno on a range error but does not clear it on success, so a value left
        // from an earlier call would be taken for a failure.
        errno = 0;
        const auto value = std::strtod (utf8.c_str(), &end);

        // Empty text needs its own test because end then equals the start and the length test
        // would pass. ERANGE catches numbers such as 1e999, and isfinite turns away "inf" and
        // "nan", which strtod accepts.
        if (utf8.empty() || end != utf8.c_str() + utf8.size() || errno == ERANGE || ! std::isfinite (value))
            throw RenderError (option.toStdString() + " expects a number, got '" + utf8 + "'");

        return (float) value;
    }

    int parseBlockSize (const juce::String& option, const juce::String& text)
    {
        // Only digits are let through, so a sign, a decimal point or a space is refused here,
        // before any conversion.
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

    // Works like parseBlockSize. 0 is refused, so the value that BatchRender takes as a request
    // for the number of cores can only be the one left when --jobs is absent.
    int parseJobs (const juce::String& option, const juce::String& text)
    {
        if (text.isEmpty() || ! text.containsOnly ("0123456789"))
            throw RenderError (option.toStdString() + " expects a whole number of jobs, got '" + text.toStdString() + "'");

        const auto value = text.length() > 18 ? std::numeric_limits<juce::int64>::max() : text.getLargeIntValue();

        if (value < 1 || value > RenderOptions::maxJobs)
            throw RenderError (option.toStdString() + " " + text.toStdString() + " is outside 1 to "
                               + std::to_string (RenderOptions::maxJobs));

        return (int) value;
    }

    // The parameter table must contain filterMode: the pointer that the search returns is
    // dereferenced as it is.
    const ParameterSpec& filterModeSpec()
    {
        return *findParameterSpec (ParameterIds::filterMode);
    }

    juce::String filterModeList()
    {
        juce::StringArray names;

        for (const auto* choice : filterModeSpec().choices)
            names.add (choice);

        return names.joinIntoString (" or ");
    }

    // Returns the position in the choices list, ignoring case. usage reads the spec's defaultValue
    // as such a position too, so reordering the choices changes what a stored number means.
    int parseFilterMode (const juce::String& option, const juce::String& text)
    {
        const auto& choices = filterModeSpec().choices;

        for (size_t i = 0; i < choices.size(); ++i)
            if (text.equalsIgnoreCase (choices[i]))
                return (int) i;

        throw RenderError (option.toStdString() + " expects " + filterModeList().toStdString() + ", got '" + text.toStdString() + "'");
    }

    float parseParameter (const juce::String& option, const juce::String& text, const ParameterSpec& spec)
    {
        const auto value = parseNumber (option, text);

        // Both limits are themselves allowed. A NaN would pass these comparisons, since each is
        // false for it, but parseNumber has already refused it.
        if (value < spec.minimum || value > spec.maximum)
            throw RenderError (option.toStdString() + " " + text.toStdString() + " is outside " + describeRange (spec));

        return value;
    }

    // One option at arguments[i], with its value, which may be the next
    // argument (then i moves past it).
    void parseOption (const juce::StringArray& arguments, int& i, RenderOptions& options)
    {
        auto argument = arguments[i];

        // Values come as "--name VALUE" or "--name=VALUE"; a VALUE may itself
        // start with '-', as thresholds do.
        juce::String value;
        // Looks only at the option's own argument. In "--plot a=b.png" the '=' belongs to the next
        // argument and does not count.
        const auto hasValue = argument.contains ("=");

        if (hasValue)
        {
            // Splits at the first '=', so "--plot=a=b.png" keeps "a=b.png" as its value. The value
            // must be taken before argument is shortened.
            value = argument.fromFirstOccurrenceOf ("=", false, false);
            argument = argument.upToFirstOccurrenceOf ("=", false, false);
        }

        // Handled ahead of the rest because it is the one option here without a value; further
        // down it would swallow the next argument.
        if (argument == "--bypass")
        {
            if (hasValue)
                throw RenderError ("--bypass takes no value");

            options.bypass = true;
            return;
        }

        // With a single dash, as in "-x", the name stays empty and the option is reported as
        // unknown.
        const auto name = argument.startsWith ("--") ? argument.substring (2) : juce::String();
        const auto* spec = findFloatParameterSpec (name.toStdString());
        const juce::StringArray otherOptions { "block", "jobs", "filter-mode", "plot" };

        // Tested before a value is fetched, so a misspelt option at the end of the line is called
        // unknown and not short of a value.
        if (spec == nullptr && ! otherOptions.contains (name))
            throw RenderError ("unknown option '" + argument.toStdString() + "' (see --help)");

        if (! hasValue)
        {
            if (i + 1 >= arguments.size())
                throw RenderError ("missing value for " + argument.toStdString());

            // Moving i on keeps parse from seeing the value again. For "--name -24" the "-24" is
            // consumed here and is not mistaken for an option; by the same rule "--plot --help"
            // takes "--help" as the plot's name.
            value = arguments[++i];
        }

        // Parameter values are appended, so one given twice is in the list twice, in the order
        // typed. The other options overwrite what an earlier use set.
        if (spec != nullptr)
            options.parameterValues.emplace_back (spec->id, parseParameter (argument, value, *spec));
        else if (name == "block")
            options.blockSize = parseBlockSize (argument, value);
        else if (name == "jobs")
            options.jobs = parseJobs (argument, value);
        else if (name == "filter-mode")
            options.filterMode = parseFilterMode (argument, value);
        else if (value.isEmpty())
            throw RenderError ("--plot expects a file or folder name");
        else
            options.plot = juce::File::getCurrentWorkingDirectory().getChildFile (value);
    }

    // The positional arguments: every one but the last is an input, and the
    // last is OUT or, as with cp, an existing folder that takes every input.
    void placeFiles (const juce::StringArray& positional, RenderOptions& options)
    {
        if (positional.size() < 2)
            throw RenderError ("expected IN and OUT files (see --help)");

        // Relative names are resolved against this folder, while getChildFile takes an absolute
        // path as it is.
        const auto here = juce::File::getCurrentWorkingDirectory();

        for (int i = 0; i < positional.size() - 1; ++i)
            options.inputs.add (here.getChildFile (positional[i]));

        // The text as typed is kept besides the File, because a File drops a trailing slash and
        // the test below needs to see it.
        const auto& last = positional[positional.size() - 1];
        options.destination = here.getChildFile (last);
        options.intoFolder = options.destination.isDirectory();

        // A folder as the one IN and a name that is no audio file's as OUT
        // is a batch whose destination is missing, not an attempt to read a folder.
        const auto folderInput = options.inputs.getFirst().isDirectory();
        // With a folder as IN, "out", "out/" and "out.wav/" are read as a missing folder, but
        // "out.wav" as an audio file.
        const auto namesAFolder = last.endsWithChar ('/') || last.endsWithChar (juce::File::getSeparatorChar()) || ! options.destination.hasFileExtension ("wav;aif;aiff;flac");

        // Two cases are settled here: an existing folder takes any number of inputs, and a pair of
        // names is a single render unless it looks like a batch. What is left is a batch without a
        // folder to go to, so the rest of the function always throws.
        if (options.intoFolder || (positional.size() == 2 && ! (folderInput && namesAFolder)))
            return;

        const auto why = positional.size() > 2 ? "with several inputs" : "with a folder as IN";

        // An existing folder has returned above, so whatever exists under this name is not one.
        if (options.destination.exists())
            throw RenderError (std::string (why) + " the last argument must be an existing folder, and '" + last.toStdString()
                               + "' is a file (see --help)");

        throw RenderError (std::string (why) + " the last argument must be an existing folder, and '" + last.toStdString()
                           + "' does not exist; make it first (mkdir -p '" + last.toStdString() + "')");
    }

    // Relies on intoFolder, so it must run after placeFiles. It finds a plot path that cannot work
    // before any audio is rendered.
    void checkPlot (const RenderOptions& options)
    {
        if (options.plot == juce::File())
            return;

        if (options.intoFolder && ! options.plot.isDirectory())
            throw RenderError ("--plot must name an existing folder when rendering into a folder");

        if (! options.intoFolder && ! options.plot.hasFileExtension ("png"))
            throw RenderError ("--plot must name a .png file");

        // The .png itself need not exist yet, but the folder it goes into must.
        if (! options.intoFolder && ! options.plot.getParentDirectory().isDirectory())
            throw RenderError ("cannot write the plot '" + options.plot.getFullPathName().toStdString() + "': its folder does not exist");
    }
}

RenderOptions CommandLine::parse (const juce::StringArray& arguments)
{
    RenderOptions options;
    juce::StringArray positional;

    // The index is shared with parseOption, which moves it past a value given as a separate
    // argument.
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // Returns at once, without file names and without the checks below, so a caller must look
        // at showHelp and showVersion before using the rest. An invalid option further left has
        // already thrown by then.
        if (argument == "--help" || argument == "-h")
        {
            options.showHelp = true;
            return options;
        }

        if (argument == "--version")
        {
            options.showVersion = true;
            return options;
        }

        // A lone "-" counts as a file name. A file whose name starts with '-' has to be written
        // with a path, such as "./-take.wav".
        if (argument.startsWith ("-") && argument != "-")
            parseOption (arguments, i, options);
        else
            positional.add (argument);
    }

    // Waits until the whole line is read, because options may stand between or after the file
    // names and only the last name is the destination.
    placeFiles (positional, options);
    checkPlot (options);
    return options;
}

juce::String CommandLine::version()
{
    return juce::String ("tamsel-render ") + JucePlugin_VersionString + " (" + JucePlugin_Name + " by " + JucePlugin_Manufacturer + ")";
}

// Over a screen long, but one text that reads as it prints.
juce::String CommandLine::usage()
{
    // Pads to a column of 22 characters but does not cut, so a longer label would run straight
    // into its description. An empty text gives the indent for a continued line.
    const auto option = [] (const juce::String& text) { return text.paddedRight (' ', 22); };

    juce::String text;
    text << "Usage: tamsel-render IN OUT [options]\n"
         << "       tamsel-render IN... FOLDER [options]\n"
         << "De-esses the audio file IN into OUT with the TAMSEL plug-in's processor. When\n"
         << "the last argument is an existing folder, renders every IN into it under its\n"
         << "own name and format, several files at once; an IN that is a folder stands\n"
         << "for the WAV, AIFF and FLAC files directly inside it.\n"
         << "\n"
         << "Files: WAV (.wav), AIFF (.aif, .aiff) and FLAC (.flac); OUT's extension picks\n"
         << "its format. OUT keeps IN's sample rate, channel count (mono or stereo), bit\n"
         << "depth and, from WAV into WAV and AIFF into AIFF, its metadata. Where OUT's\n"
         << "format lacks that depth (FLAC: 16 and 24 bit; AIFF: 8, 16 and 24 bit; WAV: 8,\n"
         << "16, 24 and 32 bit, 32 also as float) it uses the next larger depth it has, or\n"
         << "else its largest (so 32-bit float becomes 24-bit in FLAC and AIFF). A warning\n"
         << "names samples clipped at full scale and metadata left behind.\n"
         << "OUT appears only once it is complete; a link as OUT is written through, and an\n"
         << "OUT that may not be written is refused. An IN that holds fewer samples than its\n"
         << "header promises (a cut-off copy), or more audio than its header counts, or none,\n"
         << "is refused.\n"
         << "\n"
         << "Options:\n";

    // One line per float parameter. A parameter added to the table appears here by itself, with
    // the range that parseParameter enforces.
    for (const auto& spec : floatParameterSpecs)
        text << option ("  --" + juce::String (spec.id) + " " + valuePlaceholder (spec)) << spec.name << ", " << describeRange (spec)
             << " (default " << formatNumber (spec.defaultValue) << spec.suffix << ")\n";

    // defaultValue is a number in the table, and for this parameter it serves as the index into
    // choices.
    text << option ("  --filter-mode MODE") << filterModeSpec().name << ", " << filterModeList() << " (default "
         << filterModeSpec().choices[(size_t) filterModeSpec().defaultValue] << ");\n"
         << option ("") << "both modes split and reduce alike\n"
         << option ("  --bypass") << "pass the audio through the bypassed processor\n"
         << option ("  --block N") << "samples per processing block, " << RenderOptions::minBlockSize << " to "
         << RenderOptions::maxBlockSize << " (default " << RenderOptions::defaultBlockSize << ")\n"
         << option ("  --jobs N") << "files rendered at once into a FOLDER, 1 to " << RenderOptions::maxJobs << "\n"
         << option ("") << "(default: one per core the program may use)\n"
         << option ("  --plot FILE.png") << "also draw the input's waveform, the high band's level\n"
         << option ("") << "against the threshold and the gain reduction over time;\n"
         << option ("") << "into a FOLDER, --plot names a folder for one NAME.png\n"
         << option ("") << "per input (NAME.EXT.png where two inputs share a NAME)\n"
         << option ("  -h, --help") << "print this text and exit\n"
         << option ("  --version") << "print the version and exit\n"
         << "\n"
         << "Output: for one file, one summary line: duration, peak gain reduction (the\n"
         << "largest reduction any channel applied to any sample), the share of samples\n"
         << "reduced, time taken and realtime factor. Into a FOLDER, a progress line\n"
         << "while it runs, then a table (file, duration, peak reduction, share of time\n"
         << "reducing); each file that fails is named on stderr with its error while the\n"
         << "others finish. A plot that cannot be made is named the same way; its file is\n"
         << "still rendered.\n"
         << "\n"
         << "A crossover above the highest frequency that acts at a file's sample rate\n"
         << "(just under half the rate) is held there, and a warning says so.\n"
         << "\n"
         << "Exit status: 0 when every file was rendered (with its plot, if asked for),\n"
         << "1 otherwise.\n";
    return text;
}
