#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Where a WAV or AIFF file keeps its samples, read from its chunks, and
// whether the bytes after them belong to a chunk. A recorder that stopped
// before it wrote its header's sizes leaves a data chunk that claims less
// than the file holds (often nothing), with the rest of the audio after it
// where no chunk can start; JUCE's readers trust the size and read only that.
struct AudioChunkLayout
{
    juce::int64 dataStart = 0, dataBytes = 0;

    // Bytes after the data chunk that no chunk claims: audio its size leaves out.
    juce::int64 unclaimedBytes = 0;

    // Empty for a file that is not WAV or AIFF, or whose chunks cannot be read up to the samples.
    static std::optional<AudioChunkLayout> read (const juce::File& file);
};
