#include "AudioChunkLayout.h"

#include <algorithm>
#include <cstring>

namespace
{
    struct ChunkHeader
    {
        char id[4];
        juce::int64 size;
    };

    bool isChunkId (const char* id)
    {
        return std::all_of (id, id + 4, [] (char c) { return c >= 0x20 && c <= 0x7e; });
    }

    bool readChunkHeader (juce::InputStream& stream, bool bigEndian, ChunkHeader& chunk)
    {
        if (stream.read (chunk.id, 4) != 4 || stream.getNumBytesRemaining() < 4)
            return false;

        chunk.size = (juce::int64) (juce::uint32) (bigEndian ? stream.readIntBigEndian() : stream.readInt());
        return true;
    }

    // The layout from the samples' chunk, whose payload starts at payload.
    AudioChunkLayout samplesChunk (juce::InputStream& stream, bool isAiff, ChunkHeader chunk, juce::int64 payload, juce::int64 rf64DataSize)
    {
        AudioChunkLayout layout;
        layout.dataStart = payload;
        layout.dataBytes = ! isAiff && chunk.size == 0xffffffff && rf64DataSize >= 0 ? rf64DataSize : chunk.size;

        // SSND's samples start after its offset and block size fields, and the offset.
        if (isAiff)
        {
            const auto offset = (juce::int64) (juce::uint32) stream.readIntBigEndian();
            layout.dataStart += 8 + offset;
            layout.dataBytes = std::max<juce::int64> (0, chunk.size - 8 - offset);
        }

        const auto fileLength = stream.getTotalLength();
        const auto dataEnd = layout.dataStart + layout.dataBytes;
        const auto next = std::min (fileLength, dataEnd + (dataEnd & 1));

        // A pad byte or a few stray bytes at the very end are no audio; eight or more that do not start a chunk are.
        if (fileLength - next >= 8 && stream.setPosition (next) && readChunkHeader (stream, isAiff, chunk) && ! isChunkId (chunk.id))
            layout.unclaimedBytes = fileLength - dataEnd;

        return layout;
    }
}

std::optional<AudioChunkLayout> AudioChunkLayout::read (const juce::File& file)
{
    juce::FileInputStream stream (file);
    char form[4], type[4];

    // The form's own size is left unread: the chunks and the file's length are what count.
    if (! stream.openedOk() || stream.read (form, 4) != 4 || ! stream.setPosition (8) || stream.read (type, 4) != 4)
        return {};

    const auto isWav = (std::memcmp (form, "RIFF", 4) == 0 || std::memcmp (form, "RF64", 4) == 0) && std::memcmp (type, "WAVE", 4) == 0;
    const auto isAiff = std::memcmp (form, "FORM", 4) == 0 && (std::memcmp (type, "AIFF", 4) == 0 || std::memcmp (type, "AIFC", 4) == 0);

    if (! isWav && ! isAiff)
        return {};

    juce::int64 rf64DataSize = -1;
    ChunkHeader chunk {};

    while (readChunkHeader (stream, isAiff, chunk))
    {
        const auto payload = stream.getPosition();

        if (isWav && std::memcmp (chunk.id, "ds64", 4) == 0)
        {
            stream.readInt64();
            rf64DataSize = stream.readInt64();
        }

        if (std::memcmp (chunk.id, isWav ? "data" : "SSND", 4) == 0)
            return samplesChunk (stream, isAiff, chunk, payload, rf64DataSize);

        if (! stream.setPosition (payload + chunk.size + (chunk.size & 1)))
            return {};
    }

    return {};
}
