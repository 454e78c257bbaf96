/*
 * Checks the header, then the chunk list, then each entry, and copies a chunk only once its range
 * is known to fit. The first failure ends the reading with a reason in error.
 */
#include "Vst3PresetFile.h"

#include <cctype>
#include <cstdint>
#include <utility>

namespace
{
    template <typename Int>
    bool readLittleEndian (const std::vector<char>& bytes, std::size_t at, Int& value)
    {
        // Comparing the remaining size avoids an overflow that at + sizeof (Int) could have.
        if (at > bytes.size() || bytes.size() - at < sizeof (Int))
            return false;

        std::uint64_t result = 0;
        // Bytes 0x30 0x01 give 0x30 | 0x01 << 8 = 304. The unsigned char cast stops bytes from
        // 0x80 up from being sign-extended over the higher ones.
        for (std::size_t i = 0; i < sizeof (Int); ++i)
            result |= (std::uint64_t) (unsigned char) bytes[at + i] << (8 * i);

        value = (Int) result;
        return true;
    }
}

std::optional<Vst3PresetFile> Vst3PresetFile::read (const std::vector<char>& bytes, std::string& error)
{
    // The header is 8 + 32 + 8 = 48 bytes; the size check below covers the fixed reads that ignore
    // their result.
    constexpr std::size_t classIdAt = 8, headerSize = classIdAt + 32 + 8;
    const auto refuse = [&error] (std::string why)
    {
        error = std::move (why);
        return std::nullopt;
    };

    if (bytes.size() < headerSize || std::string (bytes.data(), 4) != "VST3")
        return refuse ("no VST3 header");

    Vst3PresetFile file;
    std::int32_t version = 0;
    readLittleEndian (bytes, 4, version);
    file.version = version;
    file.classId.assign (bytes.data() + classIdAt, 32);

    for (auto c : file.classId)
        if (! std::isxdigit ((unsigned char) c))
            return refuse ("the class ID is not 32 hex digits");

    std::int64_t listAt = 0;
    readLittleEndian (bytes, classIdAt + 32, listAt);
    std::int32_t count = 0;
    // The order matters: a readable count proves that the four bytes before it exist too.
    if (listAt < (std::int64_t) headerSize || ! readLittleEndian (bytes, (std::size_t) listAt + 4, count)
        || std::string (bytes.data() + listAt, 4) != "List")
        return refuse ("no chunk list at offset " + std::to_string (listAt));

    constexpr std::size_t entrySize = 4 + 8 + 8;
    // Dividing avoids overflow from a huge count: 148 bytes with the list at 100 leave 40, room
    // for two entries.
    if (count < 0 || (bytes.size() - (std::size_t) listAt - 8) / entrySize < (std::size_t) count)
        return refuse ("the chunk list runs past the end");

    for (std::int32_t i = 0; i < count; ++i)
    {
        const auto entry = (std::size_t) listAt + 8 + (std::size_t) i * entrySize;
        const std::string id (bytes.data() + entry, 4);
        std::int64_t offset = 0, size = 0;
        readLittleEndian (bytes, entry + 4, offset);
        readLittleEndian (bytes, entry + 12, size);

        // Chunks lie between the header and the list.
        if (offset < (std::int64_t) headerSize || size < 0 || offset + size > listAt)
            return refuse ("chunk " + id + " lies outside the data area");

        if (file.chunks.count (id) != 0)
            return refuse ("chunk " + id + " twice");

        // The map sorts by ID, so the file's own order is kept separately.
        file.chunkOrder.push_back (id);
        file.chunks[id].assign (bytes.begin() + offset, bytes.begin() + offset + size);
    }

    return file;
}
