#include "RenderJob.h"

#include "ActivityPlot.h"
#include "AudioBlockWriter.h"
#include "AudioFileFormats.h"
#include "DeEsserEngine.h"
#include "InterruptCleanup.h"
#include "ParameterTable.h"
#include "RenderError.h"

#include <filesystem>
#include <optional>

namespace
{
    std::string quoted (const juce::File& file)
    {
        return "'" + file.getFullPathName().toStdString() + "'";
    }

    // The engine holds the crossover just under Nyquist, so above that a
    // setting reaches only a sliver of the spectrum, or nothing at all.
    juce::String crossoverWarning (float frequencyHz, double sampleRate)
    {
        const auto highest = DeEsserEngine::highestCrossoverHz (sampleRate);

        if (frequencyHz <= highest)
            return {};

        return "the " + juce::String (juce::roundToInt (frequencyHz)) + " Hz crossover is above "
             + juce::String (juce::roundToInt (highest)) + " Hz, the highest that acts at this file's rate of "
             + juce::String (sampleRate, 0) + " Hz (Nyquist " + juce::String (juce::roundToInt (sampleRate / 2.0))
             + " Hz); it is held there, so little or nothing is reduced";
    }
}

RenderJob::RenderJob (const RenderOptions& o, const juce::File& in, const juce::File& out, const juce::File& plotFile)
    : options (o), input (in), output (out), plot (plotFile)
{
}

void RenderJob::checkFiles() const
{
    // Compares the files themselves, so another path to IN (a link, "./",
    // "..", other letter case where the file system ignores it) is caught too.
    std::error_code error;

    if (std::filesystem::equivalent (std::filesystem::u8path (input.getFullPathName().toStdString()),
                                     std::filesystem::u8path (output.getFullPathName().toStdString()), error))
        throw RenderError ("OUT is the same file as IN (" + quoted (input) + ")");

    if (output.isDirectory())
        throw RenderError (quoted (output) + " is a folder; OUT must be a file");

    if (! output.getParentDirectory().isDirectory())
        throw RenderError ("cannot write " + quoted (output) + ": its folder does not exist");
}

RenderJob::Result RenderJob::run (const std::function<void (double)>& progress)
{
    checkFiles();

    AudioFileFormats formats;
    auto reader = formats.openReader (input);
    const auto numChannels = (int) reader->numChannels;
    const auto sampleRate = reader->sampleRate;

    if (numChannels < 1 || numChannels > 2)
        throw RenderError (quoted (input) + " has " + std::to_string (numChannels)
                           + " channels; only mono and stereo files can be rendered");

    auto& format = formats.formatFor (output);

    Result result;
    result.numChannels = numChannels;
    result.sampleRate = sampleRate;
    result.inputBits = (int) reader->bitsPerSample;
    result.outputBits = AudioFileFormats::chooseBitDepth (format, result.inputBits);
    result.formatName = format.getFormatName().upToFirstOccurrenceOf (" ", false, false);
    result.durationSeconds = (double) reader->lengthInSamples / sampleRate;

    const juce::TemporaryFile temporary (output, juce::TemporaryFile::useHiddenFile);
    const InterruptCleanup cleanup (temporary.getFile());
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

    if (! stream->openedOk())
        throw RenderError ("cannot write in " + quoted (output.getParentDirectory()) + ": "
                           + stream->getStatus().getErrorMessage().toStdString());

    AudioBlockWriter writer (AudioFileFormats::createWriter (format, std::move (stream), sampleRate, numChannels, result.outputBits),
                             numChannels, options.blockSize);

    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    std::optional<ActivityPlot> activityPlot;

    {
        OfflineRenderer renderer (options, numChannels, sampleRate);

        const auto frequencyHz = renderer.parameterValue (ParameterIds::frequency);

        if (! options.bypass)
            result.warning = crossoverWarning (frequencyHz, sampleRate);

        ActivityPlot::Settings settings;
        settings.sampleRate = sampleRate;
        settings.thresholdDb = renderer.parameterValue (ParameterIds::threshold);
        settings.thresholdText = renderer.parameterText (ParameterIds::threshold);
        settings.bypassed = options.bypass;
        settings.details << "threshold " << settings.thresholdText << "   crossover " << renderer.parameterText (ParameterIds::frequency);

        if (frequencyHz > DeEsserEngine::highestCrossoverHz (sampleRate))
            settings.details << " (acts as " << juce::roundToInt (DeEsserEngine::highestCrossoverHz (sampleRate)) << " Hz here)";

        settings.details << "   ratio " << renderer.parameterText (ParameterIds::ratio)
                         << "   attack " << renderer.parameterText (ParameterIds::attack)
                         << "   release " << renderer.parameterText (ParameterIds::release);

        if (plot != juce::File())
            activityPlot.emplace (settings, reader->lengthInSamples);

        result.activity = renderer.render (*reader, writer, activityPlot ? &*activityPlot : nullptr, progress);
    }

    writer.finish();

    // A file that does not read back whole (a full disk) never becomes OUT.
    const auto readsBackWhole = [&]
    {
        try
        {
            const auto written = formats.openReader (temporary.getFile());
            return written->lengthInSamples == reader->lengthInSamples && (int) written->numChannels == numChannels;
        }
        catch (const RenderError&)
        {
            return false;
        }
    };

    if (! readsBackWhole())
        throw RenderError ("the output file came out incomplete (is the disk full?)");

    if (! temporary.overwriteTargetFileWithTemporary())
        throw RenderError ("cannot rename the finished file to " + quoted (output));

    if (activityPlot)
        ActivityPlot::writePng (activityPlot->draw (input.getFileName(), result.activity.peakReductionDb, result.activity.reducingShare),
                                plot);

    result.elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
    return result;
}

juce::String RenderJob::summarise (const Result& result) const
{
    juce::String summary;
    summary << input.getFileName() << " -> " << output.getFileName() << ": "
            << juce::String (result.durationSeconds, 2) << " s of " << juce::String (result.sampleRate, 0) << " Hz "
            << (result.numChannels == 1 ? "mono" : "stereo") << ", " << result.outputBits << "-bit " << result.formatName;

    if (result.outputBits != result.inputBits)
        summary << " (from " << result.inputBits << "-bit)";

    summary << ", peak gain reduction " << juce::String (result.activity.peakReductionDb, 1) << " dB"
            << ", reducing " << juce::roundToInt (result.activity.reducingShare * 100.0) << "% of the time"
            << ", took " << juce::String (result.elapsedSeconds, 2) << " s";

    if (result.elapsedSeconds > 0.0 && result.durationSeconds > 0.0)
        summary << " (" << juce::roundToInt (result.durationSeconds / result.elapsedSeconds) << "x realtime)";

    return summary;
}
