#include "WavFormatChunk.h"

#include "RenderError.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace
{
    // JUCE's header after RIFF (or RF64) and WAVE: JUNK of 52 bytes and the
    // plain format chunk, or ds64 or JUNK of 28 bytes and the extensible one.
    constexpr int headerStart = 12, headerLength = 84, plainJunkSize = 52, plainFormatAt = 72, extensibleFormatAt = 48;
    constexpr std::uint32_t plainSize = 16, extensibleSize = 40;
    constexpr std::uint16_t floatTag = 3, extensibleTag = 0xfffe;

    // The sub-format identifier: the plain format tag (1 integer, 3 float)
    // in its first bytes, then the same bytes for both.
    std::array<std::uint8_t, 16> subFormat (bool floatingPoint)
    {
        return { (std::uint8_t) (floatingPoint ? 3 : 1), 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
    }

    std::uint32_t get32 (const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((std::uint32_t) p[3] << 24); }
    std::uint16_t get16 (const std::uint8_t* p) { return (std::uint16_t) (p[0] | (p[1] << 8)); }

    struct Bytes
    {
        std::vector<std::uint8_t> data;

        void put16 (std::uint32_t v) { data.push_back ((std::uint8_t) v); data.push_back ((std::uint8_t) (v >> 8)); }
        void put32 (std::uint32_t v) { put16 (v & 0xffff); put16 (v >> 16); }
        void putId (const char* id) { data.insert (data.end(), id, id + 4); }
    };

    // The data chunk's size, from the chunks that follow the header.
    bool findDataSize (std::fstream& stream, std::uint32_t& size)
    {
        std::streamoff position = headerStart + headerLength;
        std::array<std::uint8_t, 8> chunk {};

        while (stream.seekg (position) && stream.read (reinterpret_cast<char*> (chunk.data()), (std::streamsize) chunk.size()))
        {
            size = get32 (chunk.data() + 4);

            if (std::memcmp (chunk.data(), "data", 4) == 0)
                return true;

            position += 8 + (std::streamoff) size + (size & 1);
        }

        return false;
    }

    // Float: the plain format chunk with its extension's size (none), then
    // the fact chunk. Integer: the extensible format chunk, which 32-bit
    // integers call for. Then JUNK over what is left of the 84 bytes.
    std::vector<std::uint8_t> completedHeader (const std::uint8_t* plain, bool floatingPoint, std::uint32_t dataSize)
    {
        const auto numChannels = get16 (plain + 2), blockAlign = get16 (plain + 12), bits = get16 (plain + 14);

        Bytes bytes;
        bytes.putId ("fmt ");
        bytes.put32 (floatingPoint ? plainSize + 2 : extensibleSize);
        bytes.put16 (floatingPoint ? floatTag : extensibleTag);
        bytes.data.insert (bytes.data.end(), plain + 2, plain + plainSize); // channels, rate, bytes per second, alignment, bits

        if (floatingPoint)
        {
            bytes.put16 (0);
            bytes.putId ("fact");
            bytes.put32 (4);
            bytes.put32 (blockAlign > 0 ? dataSize / blockAlign : 0);
        }
        else
        {
            bytes.put16 (22);
            bytes.put16 (bits);
            bytes.put32 (numChannels == 1 ? 0x4u : 0x3u); // front centre, or front left and right
            const auto guid = subFormat (false);
            bytes.data.insert (bytes.data.end(), guid.begin(), guid.end());
        }

        bytes.putId ("JUNK");
        bytes.put32 ((std::uint32_t) (headerLength - (int) bytes.data.size() - 4));
        bytes.data.resize ((size_t) headerLength, 0);
        return bytes.data;
    }
}

void WavFormatChunk::complete (const juce::File& file, bool floatingPoint)
{
    const auto fail = [&file]
    {
        throw RenderError ("cannot complete the WAV header of '" + file.getFullPathName().toStdString() + "'");
    };

    std::fstream stream (std::filesystem::u8path (file.getFullPathName().toStdString()), std::ios::in | std::ios::out | std::ios::binary);
    std::array<std::uint8_t, headerStart + headerLength> header {};

    if (! stream.read (reinterpret_cast<char*> (header.data()), (std::streamsize) header.size()))
        fail();

    const auto idIs = [&header] (int at, const char* id) { return std::memcmp (header.data() + at, id, 4) == 0; };
    const auto sizeAt = [&header] (int at) { return get32 (header.data() + at + 4); };

    if (! (idIs (0, "RIFF") || idIs (0, "RF64")) || ! idIs (8, "WAVE"))
        fail();

    if (idIs (headerStart, "JUNK") && sizeAt (headerStart) == plainJunkSize && idIs (plainFormatAt, "fmt ") && sizeAt (plainFormatAt) == plainSize)
    {
        std::uint32_t dataSize = 0;

        if (! findDataSize (stream, dataSize))
            fail();

        const auto replacement = completedHeader (header.data() + plainFormatAt + 8, floatingPoint, dataSize);
        stream.clear();

        if (! stream.seekp (headerStart) || ! stream.write (reinterpret_cast<const char*> (replacement.data()), headerLength))
            fail();
    }
    else if (idIs (extensibleFormatAt, "fmt ") && sizeAt (extensibleFormatAt) == extensibleSize
             && get16 (header.data() + extensibleFormatAt + 8) == extensibleTag)
    {
        const auto guid = subFormat (floatingPoint);

        if (! stream.seekp (extensibleFormatAt + 8 + 24) || ! stream.write (reinterpret_cast<const char*> (guid.data()), (std::streamsize) guid.size()))
            fail();
    }
    else
    {
        fail();
    }

    if (! stream.flush())
        fail();
}
