#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// The file formats the renderer reads and writes (WAV, AIFF, FLAC) and the
// choices that depend on them. Failures throw RenderError.
class AudioFileFormats
{
public:
    AudioFileFormats();

    std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file);

    // The format that OUT's extension names.
    juce::AudioFormat& formatFor (const juce::File& output);

    // The input's depth where the format has it; otherwise the next larger
    // depth it has, or else its largest.
    static int chooseBitDepth (juce::AudioFormat& format, int inputBitDepth);

    // Takes the stream over whether or not the writer can be made.
    static std::unique_ptr<juce::AudioFormatWriter> createWriter (juce::AudioFormat& format,
                                                                  std::unique_ptr<juce::OutputStream> stream,
                                                                  double sampleRate, int numChannels, int bitDepth);

private:
    juce::AudioFormatManager manager;
};
