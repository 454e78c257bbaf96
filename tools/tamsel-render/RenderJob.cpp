/*
 * Renders one input file to one output file, with an optional plot of the activity. run checks the
 * paths, opens the input, describes the result, renders into a temporary file, reads that back and
 * only then commits it as OUT; the plot comes last. The Result is filled along the way: describe
 * sets the formats, renderInto the activity and warnings, drawPlot a plot failure, and summarise
 * turns it into one line. Failures before the commit are thrown, so OUT is left as it was.
 */
#include "RenderJob.h"

#include "ActivityPlot.h"
#include "AudioBlockWriter.h"
#include "DeEsserEngine.h"
#include "OutputFile.h"
#include "ParameterTable.h"
#include "RenderError.h"
#include "WavFormatChunk.h"

#include <filesystem>

namespace
{
    std::string quoted (const juce::File& file)
    {
        return "'" + file.getFullPathName().toStdString() + "'";
    }

    juce::String depthText (int bits, bool floatingPoint)
    {
        return juce::String (bits) + (floatingPoint ? "-bit float" : "-bit");
    }

    // The engine holds the crossover just under Nyquist, so above that a
    // setting reaches only a sliver of the spectrum, or nothing at all.
    juce::String crossoverWarning (float frequencyHz, double sampleRate)
    {
        const auto highest = DeEsserEngine::highestCrossoverHz (sampleRate);

        // An empty text means there is nothing to warn of; renderInto drops such entries from the
        // list at its end.
        if (frequencyHz <= highest)
            return {};

        return "the " + juce::String (juce::roundToInt (frequencyHz)) + " Hz crossover is above "
             + juce::String (juce::roundToInt (highest)) + " Hz, the highest that acts at this file's rate of "
             + juce::String (sampleRate, 0) + " Hz (Nyquist " + juce::String (juce::roundToInt (sampleRate / 2.0))
             + " Hz); it is held there, so little or nothing is reduced";
    }

    juce::String clippingWarning (const AudioBlockWriter& writer, const RenderJob::Result& result)
    {
        if (writer.getNumClipped() == 0)
            return {};

        // Only WAV has float samples, and only a float input gets them.
        const auto hint = result.inputFloat && result.formatName != "WAV" ? juce::String ("; a WAV output keeps them as float") : juce::String();

        // The largest clipped value is a linear level, so 2.0 is reported as +6.0 dBFS.
        return juce::String (writer.getNumClipped()) + (writer.getNumClipped() == 1 ? " sample" : " samples")
             + " above full scale (up to +" + juce::String (juce::Decibels::gainToDecibels (writer.getLargestClipped()), 1)
             + " dBFS) were clipped in the " + depthText (result.output.bits, false) + " " + result.formatName + " output" + hint;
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

    // When OUT does not exist yet, the usual case, this overload returns false instead of
    // throwing. The error is therefore left unread and the checks below go on.
    if (std::filesystem::equivalent (std::filesystem::u8path (input.getFullPathName().toStdString()),
                                     std::filesystem::u8path (output.getFullPathName().toStdString()), error))
        throw RenderError ("OUT is the same file as IN (" + quoted (input) + ")");

    if (output.isDirectory())
        throw RenderError (quoted (output) + " is a folder; OUT must be a file");

    // The folder has to exist beforehand, since the temporary file is written beside the target
    // and nothing here creates folders.
    if (! output.getParentDirectory().isDirectory())
        throw RenderError ("cannot write " + quoted (output) + ": its folder does not exist");
}

std::unique_ptr<juce::AudioFormatReader> RenderJob::openInput (AudioFileFormats& formats) const
{
    auto reader = formats.openReader (input);

    // Later code leans on this limit: summarise calls every count other than 1 stereo.
    if (reader->numChannels < 1 || reader->numChannels > 2)
        throw RenderError (quoted (input) + " has " + std::to_string (reader->numChannels)
                           + " channels; only mono and stereo files can be rendered");

    return reader;
}

RenderJob::Result RenderJob::describe (const juce::AudioFormatReader& reader, juce::AudioFormat& format)
{
    Result result;
    result.numChannels = (int) reader.numChannels;
    result.sampleRate = reader.sampleRate;
    result.inputBits = (int) reader.bitsPerSample;
    result.inputFloat = reader.usesFloatingPointData;
    result.output = AudioFileFormats::chooseEncoding (format, reader);
    // Keeps the first word, so "WAV file" becomes "WAV". clippingWarning and renderInto compare
    // against that short name.
    result.formatName = format.getFormatName().upToFirstOccurrenceOf (" ", false, false);
    result.durationSeconds = (double) reader.lengthInSamples / reader.sampleRate;
    return result;
}

RenderJob::Result RenderJob::run (const std::function<void (double)>& progress)
{
    // Comes before anything is opened or written, so a wrong path costs no rendering time and
    // touches no file.
    checkFiles();

    AudioFileFormats formats;
    const auto reader = openInput (formats);
    auto& format = formats.formatFor (output);
    auto result = describe (*reader, format);
    // Owns the temporary file from here on. If a later step throws before commit, its destructor
    // removes the unfinished file and the target stays untouched.
    OutputFile finished (output, "OUT");

    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    // Filled by renderInto only when a plot was asked for. It is declared here because it must
    // outlive the render, to be drawn after the commit.
    std::optional<ActivityPlot> activityPlot;
    renderInto (finished, *reader, format, result, activityPlot, progress);

    // A file that does not read back whole (a full disk) never becomes OUT.
    checkReadsBackWhole (formats, finished.getTemporary(), *reader);
    finished.commit();

    // Drawn once OUT is in place, so a plot that fails cannot cost the user the audio.
    if (activityPlot)
        drawPlot (*activityPlot, result);

    // Covers rendering, reading back, committing and plotting, but not opening the input.
    result.elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
    return result;
}

void RenderJob::renderInto (const OutputFile& file, juce::AudioFormatReader& reader, juce::AudioFormat& format, Result& result,
                            std::optional<ActivityPlot>& activityPlot, const std::function<void (double)>& progress) const
{
    // The stream is checked here, while it is still owned, because the writer takes it over below.
    auto stream = std::make_unique<juce::FileOutputStream> (file.getTemporary());

    if (! stream->openedOk())
        throw RenderError ("cannot write in " + quoted (file.getTarget().getParentDirectory()) + ": "
                           + stream->getStatus().getErrorMessage().toStdString());

    juce::String lostMetadata;
    const auto metadata = AudioFileFormats::metadataFor (input, reader, format, lostMetadata);
    AudioBlockWriter writer (AudioFileFormats::createWriter (format, std::move (stream), result.sampleRate, result.numChannels,
                                                             result.output.bits, metadata),
                             result.output.floatingPoint, result.numChannels, options.blockSize);

    {
        OfflineRenderer renderer (options, result.numChannels, result.sampleRate);

        // Uses the value the processor holds, after snapping, rather than the one typed. Under
        // bypass the crossover reduces nothing, so there is no warning.
        if (! options.bypass)
            result.warnings.add (crossoverWarning (renderer.parameterValue (ParameterIds::frequency), result.sampleRate));

        // A default-constructed File stands for no plot; the optional then stays empty and render
        // gets a null pointer.
        if (plot != juce::File())
            activityPlot.emplace (makePlot (renderer, result.sampleRate, reader.lengthInSamples));

        result.activity = renderer.render (reader, writer, activityPlot ? &*activityPlot : nullptr, progress);
    }

    // Must come before the header is completed and the file read back, since both open the file
    // anew by its name.
    writer.finish();

    if (result.output.bits == 32 && result.formatName == "WAV")
        WavFormatChunk::complete (file.getTemporary(), result.output.floatingPoint);

    // The clip count is final only after the last block. Warnings that turned out empty are
    // removed together below.
    result.warnings.add (clippingWarning (writer, result));
    result.warnings.add (lostMetadata);
    result.warnings.removeEmptyStrings();
}

ActivityPlot RenderJob::makePlot (const OfflineRenderer& renderer, double sampleRate, juce::int64 length) const
{
    ActivityPlot::Settings settings;
    settings.sampleRate = sampleRate;
    // Values and texts come from the renderer, not from the options, so the plot shows what was in
    // effect, defaults and snapping included.
    settings.thresholdDb = renderer.parameterValue (ParameterIds::threshold);
    settings.thresholdText = renderer.parameterText (ParameterIds::threshold);
    settings.bypassed = options.bypass;
    settings.details << "threshold " << settings.thresholdText << "   crossover " << renderer.parameterText (ParameterIds::frequency);

    // The details give the crossover as set and, when the engine holds it lower, the frequency
    // that really acts.
    if (renderer.parameterValue (ParameterIds::frequency) > DeEsserEngine::highestCrossoverHz (sampleRate))
        settings.details << " (acts as " << juce::roundToInt (DeEsserEngine::highestCrossoverHz (sampleRate)) << " Hz here)";

    settings.details << "   ratio " << renderer.parameterText (ParameterIds::ratio)
                     << "   attack " << renderer.parameterText (ParameterIds::attack)
                     << "   release " << renderer.parameterText (ParameterIds::release);

    return ActivityPlot (settings, length);
}

void RenderJob::checkReadsBackWhole (AudioFileFormats& formats, const juce::File& written, const juce::AudioFormatReader& reader)
{
    try
    {
        const auto back = formats.openReader (written);

        // Compares length and channel count, not the samples themselves. A file too damaged to
        // open throws a RenderError, which is swallowed so that both cases end in the one message
        // below.
        if (back->lengthInSamples == reader.lengthInSamples && back->numChannels == reader.numChannels)
            return;
    }
    catch (const RenderError&)
    {
    }

    throw RenderError ("the output file came out incomplete (is the disk full?)");
}

void RenderJob::drawPlot (const ActivityPlot& activityPlot, Result& result) const
{
    try
    {
        ActivityPlot::writePng (activityPlot.draw (input.getFileName(), result.activity.peakReductionDb, result.activity.reducingShare),
                                plot);
    }
    catch (const RenderError& error)
    {
        // The audio is already committed, so the failure is recorded instead of thrown. main still
        // prints the summary, then this text, and exits with 1.
        result.plotError = error.what();
    }
}

juce::String RenderJob::summarise (const Result& result) const
{
    juce::String summary;
    summary << input.getFileName() << " -> " << output.getFileName() << ": "
            << juce::String (result.durationSeconds, 2) << " s of " << juce::String (result.sampleRate, 0) << " Hz "
            << (result.numChannels == 1 ? "mono" : "stereo") << ", " << depthText (result.output.bits, result.output.floatingPoint)
            << " " << result.formatName;

    // Names the source encoding only when it differs: a 32-bit float input written as 24 bits adds
    // "(from 32-bit float)".
    if (result.output.bits != result.inputBits || result.output.floatingPoint != result.inputFloat)
        summary << " (from " << depthText (result.inputBits, result.inputFloat) << ")";

    summary << ", peak gain reduction " << juce::String (result.activity.peakReductionDb, 1) << " dB"
            << ", reducing " << juce::roundToInt (result.activity.reducingShare * 100.0) << "% of the time"
            << ", took " << juce::String (result.elapsedSeconds, 2) << " s";

    // 180 s of audio rendered in 4.5 s reads "40x realtime". The test avoids a division by zero
    // and a meaningless 0x for an empty file.
    if (result.elapsedSeconds > 0.0 && result.durationSeconds > 0.0)
        summary << " (" << juce::roundToInt (result.durationSeconds / result.elapsedSeconds) << "x realtime)";

    return summary;
}
