#include "RenderJob.h"

#include "AudioBlockWriter.h"
#include "AudioFileFormats.h"
#include "InterruptCleanup.h"
#include "OfflineRenderer.h"
#include "ProgressBar.h"
#include "RenderError.h"

#include <filesystem>

namespace
{
    std::string quoted (const juce::File& file)
    {
        return "'" + file.getFullPathName().toStdString() + "'";
    }
}

RenderJob::RenderJob (const RenderOptions& o) : options (o) {}

void RenderJob::checkFiles() const
{
    // Compares the files themselves, so another path to IN (a link, "./",
    // "..") is caught too.
    std::error_code error;

    if (std::filesystem::equivalent (options.input.getFullPathName().toStdString(),
                                     options.output.getFullPathName().toStdString(), error))
        throw RenderError ("OUT is the same file as IN (" + quoted (options.input) + ")");

    if (options.output.isDirectory())
        throw RenderError (quoted (options.output) + " is a folder; OUT must be a file");

    if (! options.output.getParentDirectory().isDirectory())
        throw RenderError ("cannot write " + quoted (options.output) + ": its folder does not exist");
}

juce::String RenderJob::run()
{
    checkFiles();

    AudioFileFormats formats;
    auto reader = formats.openReader (options.input);
    const auto numChannels = (int) reader->numChannels;
    const auto sampleRate = reader->sampleRate;

    if (numChannels < 1 || numChannels > 2)
        throw RenderError (quoted (options.input) + " has " + std::to_string (numChannels)
                           + " channels; only mono and stereo files can be rendered");

    auto& format = formats.formatFor (options.output);
    const auto inputBits = (int) reader->bitsPerSample;
    const auto outputBits = AudioFileFormats::chooseBitDepth (format, inputBits);

    const juce::TemporaryFile temporary (options.output, juce::TemporaryFile::useHiddenFile);
    const InterruptCleanup cleanup (temporary.getFile());
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

    if (! stream->openedOk())
        throw RenderError ("cannot write in " + quoted (options.output.getParentDirectory()) + ": "
                           + stream->getStatus().getErrorMessage().toStdString());

    AudioBlockWriter writer (AudioFileFormats::createWriter (format, std::move (stream), sampleRate, numChannels, outputBits),
                             numChannels, options.blockSize);

    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    float peakReductionDb;

    {
        OfflineRenderer renderer (options, numChannels, sampleRate);
        ProgressBar progressBar;
        peakReductionDb = renderer.render (*reader, writer, [&] (double fraction) { progressBar.update (fraction); });
    }

    writer.finish();

    // A file that does not read back whole (a full disk) never becomes OUT.
    const auto written = formats.openReader (temporary.getFile());

    if (written->lengthInSamples != reader->lengthInSamples || (int) written->numChannels != numChannels)
        throw RenderError ("the output file came out incomplete (is the disk full?)");

    if (! temporary.overwriteTargetFileWithTemporary())
        throw RenderError ("cannot rename the finished file to " + quoted (options.output));

    const auto elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
    const auto durationSeconds = (double) reader->lengthInSamples / sampleRate;

    juce::String summary;
    summary << options.input.getFileName() << " -> " << options.output.getFileName() << ": "
            << juce::String (durationSeconds, 2) << " s of " << juce::String (sampleRate, 0) << " Hz "
            << (numChannels == 1 ? "mono" : "stereo") << ", " << outputBits << "-bit "
            << format.getFormatName().upToFirstOccurrenceOf (" ", false, false);

    if (outputBits != inputBits)
        summary << " (from " << inputBits << "-bit)";

    summary << ", peak gain reduction " << juce::String (peakReductionDb, 1) << " dB"
            << ", took " << juce::String (elapsedSeconds, 2) << " s";

    if (elapsedSeconds > 0.0 && durationSeconds > 0.0)
        summary << " (" << juce::roundToInt (durationSeconds / elapsedSeconds) << "x realtime)";

    return summary;
}
