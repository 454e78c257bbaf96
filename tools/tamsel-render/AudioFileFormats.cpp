#include "AudioFileFormats.h"

#include "RenderError.h"

namespace
{
    std::string quoted (const juce::File& file)
    {
        return "'" + file.getFullPathName().toStdString() + "'";
    }
}

AudioFileFormats::AudioFileFormats()
{
    manager.registerFormat (new juce::WavAudioFormat(), true);
    manager.registerFormat (new juce::AiffAudioFormat(), false);
    manager.registerFormat (new juce::FlacAudioFormat(), false);
}

std::unique_ptr<juce::AudioFormatReader> AudioFileFormats::openReader (const juce::File& file)
{
    if (file.isDirectory())
        throw RenderError (quoted (file) + " is a folder, not an audio file");

    if (! file.existsAsFile())
        throw RenderError ("cannot find " + quoted (file));

    if (! file.hasReadAccess())
        throw RenderError ("cannot read " + quoted (file) + ": permission denied");

    std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (file));

    if (reader == nullptr)
        throw RenderError (quoted (file) + " is not a readable WAV, AIFF or FLAC file");

    return reader;
}

juce::AudioFormat& AudioFileFormats::formatFor (const juce::File& output)
{
    auto* format = manager.findFormatForFileExtension (output.getFileExtension());

    if (format == nullptr || output.getFileExtension().isEmpty())
        throw RenderError ("cannot write " + quoted (output)
                           + ": the extension must be .wav, .aif, .aiff or .flac");

    return *format;
}

int AudioFileFormats::chooseBitDepth (juce::AudioFormat& format, int inputBitDepth)
{
    auto depths = format.getPossibleBitDepths();
    depths.sort();

    for (auto depth : depths)
        if (depth >= inputBitDepth)
            return depth;

    return depths.getLast();
}

std::unique_ptr<juce::AudioFormatWriter> AudioFileFormats::createWriter (juce::AudioFormat& format,
                                                                         std::unique_ptr<juce::OutputStream> stream,
                                                                         double sampleRate, int numChannels, int bitDepth)
{
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels,
                                                                             bitDepth, {}, 0));

    // On success the writer owns the stream.
    if (writer != nullptr)
        stream.release();
    else
        throw RenderError ("cannot write " + std::to_string (bitDepth) + "-bit " + std::to_string ((int) sampleRate)
                           + " Hz audio as " + format.getFormatName().toStdString());

    return writer;
}
