#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// A .vstpreset file as a host reads it, by the tests' own reading of the
// format: the header (VST3, version, the component's class ID as 32 hex
// digits, the chunk list's offset), then the chunk list at that offset (List,
// a count, and per chunk its four-character ID, offset and size), every
// number little endian. Reading refuses a file whose header, list or chunks
// do not fit inside it.
class Vst3PresetFile
{
public:
    static std::optional<Vst3PresetFile> read (const std::vector<char>& bytes, std::string& error);

    int version = 0;
    std::string classId;
    std::vector<std::string> chunkOrder;
    std::map<std::string, std::vector<char>> chunks;
};
