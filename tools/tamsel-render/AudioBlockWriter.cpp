/*
 * Feeds a JUCE writer one block at a time through tables of channel pointers, sized in the
 * constructor, whose last entry stays null. Float files get the block's own samples; integer files
 * get copies converted into integerSamples, with a count of those cut at full scale. finish()
 * closes the file.
 */
#include "AudioBlockWriter.h"

#include "RenderError.h"

#include <cmath>
#include <cstdint>

AudioBlockWriter::AudioBlockWriter (std::unique_ptr<juce::AudioFormatWriter> w, bool isFloat, int numChannels, int maxBlockSize)
    : writer (std::move (w)),
      floatingPoint (isFloat),
      integerSamples ((size_t) numChannels, std::vector<int> ((size_t) maxBlockSize)),
      integerChannels ((size_t) numChannels + 1, nullptr),
      floatChannels ((size_t) numChannels + 1, nullptr)
{
    for (size_t ch = 0; ch < integerSamples.size(); ++ch)
        integerChannels[ch] = integerSamples[ch].data();
}

void AudioBlockWriter::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    const auto numChannels = (int) integerSamples.size();
    bool written;

    if (floatingPoint)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            floatChannels[(size_t) ch] = block.getReadPointer (ch);

        // The writer's interface is typed int for both kinds of file; a floating-point writer
        // takes the same bits as floats.
        written = writer->write (reinterpret_cast<const int**> (floatChannels.data()), numSamples);
    }
    else
    {
        // Integer writers take 32-bit left-justified samples and drop the low bits.
        const auto bits = writer->getBitsPerSample();
        const auto scale = std::ldexp (1.0, bits - 1);
        const auto largest = scale - 1.0;
        const auto shift = 32 - bits;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto* source = block.getReadPointer (ch);
            auto* dest = integerSamples[(size_t) ch].data();

            // dest holds maxBlockSize samples, so numSamples must not exceed that.
            for (int i = 0; i < numSamples; ++i)
            {
                // At 16 bits, 0.5 becomes 16384 and is then shifted up by 16; 1.0 becomes 32768
                // and is limited to 32767.
                const auto level = juce::jlimit (-scale, largest, std::round ((double) source[i] * scale));
                dest[i] = (int) (std::uint32_t) ((std::uint32_t) (std::int32_t) level << shift);

                // Full scale itself lands on the largest step, which is no clipping to speak of.
                if (std::abs (source[i]) > 1.0f)
                {
                    ++numClipped;
                    largestClipped = std::max (largestClipped, std::abs (source[i]));
                }
            }
        }

        written = writer->write (integerChannels.data(), numSamples);
    }

    if (! written)
        throw RenderError ("cannot write the output file (is the disk full?)");
}

void AudioBlockWriter::finish()
{
    // Destroying the writer closes the file, so write() must not be called afterwards.
    writer.reset();
}
