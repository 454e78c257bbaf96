#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

// Writes float blocks to an audio file without changing a sample that is
// already on the file's grid, so a bypassed render gives its input back bit
// for bit. JUCE's own float-to-integer path scales by 2^31 - 1 and turns
// loud positive samples one step down; here each sample is rounded to the
// file's bit depth with a scale of exactly 2^(bits - 1). Integer samples go
// to 32-bit WAV writers too, whose header then needs WavFormatChunk.
class AudioBlockWriter
{
public:
    AudioBlockWriter (std::unique_ptr<juce::AudioFormatWriter> writer, bool floatingPoint, int numChannels, int maxBlockSize);

    // Throws RenderError if the file cannot take the block.
    void write (const juce::AudioBuffer<float>& block, int numSamples);

    // Completes the file: the writers fill in their headers as they close.
    void finish();

    // Samples above full scale that an integer file has cut to it, and the largest of them.
    juce::int64 getNumClipped() const { return numClipped; }
    float getLargestClipped() const { return largestClipped; }

private:
    std::unique_ptr<juce::AudioFormatWriter> writer;
    const bool floatingPoint;
    juce::int64 numClipped = 0;
    float largestClipped = 0.0f;
    std::vector<std::vector<int>> integerSamples; // sized once: one block per channel
    std::vector<const int*> integerChannels;       // null-terminated, as the writers expect
    std::vector<const float*> floatChannels;
};
