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

    struct Encoding
    {
        int bits = 16;
        bool floatingPoint = false;
    };

    // How OUT stores its samples: the input's depth where the format has it,
    // otherwise the next larger depth it has, or else its largest; float
    // only for a float input into WAV, so integers stay integers.
    static Encoding chooseEncoding (juce::AudioFormat& format, const juce::AudioFormatReader& input);

    // The input's metadata that OUT's format carries: WAV's chunks into a
    // WAV, AIFF's into an AIFF. What is left behind is named in lost, one
    // phrase, empty when nothing is.
    static juce::StringPairArray metadataFor (const juce::File& inputFile, const juce::AudioFormatReader& input,
                                              juce::AudioFormat& format, juce::String& lost);

    // Takes the stream over whether or not the writer can be made.
    static std::unique_ptr<juce::AudioFormatWriter> createWriter (juce::AudioFormat& format,
                                                                  std::unique_ptr<juce::OutputStream> stream,
                                                                  double sampleRate, int numChannels, int bitDepth,
                                                                  const juce::StringPairArray& metadata);

private:
    // Refuses a file whose header and contents disagree about its length.
    static void checkLength (const juce::File& file, juce::AudioFormatReader& reader);

    juce::AudioFormatManager manager;
};
