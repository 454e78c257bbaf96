// Writes one .vstpreset file per factory preset, named after it, so that a
// VST3 host's preset browser offers what the editor's button steps through.
// Usage: tamsel-vst3-presets <folder>
//
// A file is the header (the four bytes VST3, the format version, the
// component's class ID in hex, the offset of the chunk list), the chunks,
// and the list naming each chunk's ID, offset and size; every number little
// endian. The component's chunk is the processor's own state, as the VST3
// wrapper hands it to the processor on restoring: without the wrapper's
// trailer, which holds only the host's bypass, so that loading a preset
// leaves that switch as it was.

#include "FactoryPresets.h"
#include "TAMSELAudioProcessor.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace
{
    struct Chunk
    {
        const char* id;
        std::string bytes;
    };

    void append (std::string& out, const void* data, std::size_t size)
    {
        out.append (static_cast<const char*> (data), size);
    }

    template <typename Int>
    void appendLittleEndian (std::string& out, Int value)
    {
        for (std::size_t i = 0; i < sizeof (Int); ++i)
            out += (char) (((std::uint64_t) value >> (8 * i)) & 0xff);
    }

    // The component's class ID as JUCE's VST3 wrapper makes it from the
    // maker's and the plug-in's codes, in the file's form: 32 hex digits.
    std::string componentClassId()
    {
        const std::uint32_t words[] { 0xABCDEF01u, 0x9182FAEBu, (std::uint32_t) JucePlugin_ManufacturerCode, (std::uint32_t) JucePlugin_PluginCode };
        std::string text;

        for (auto word : words)
        {
            char hex[9];
            std::snprintf (hex, sizeof (hex), "%08X", (unsigned) word);
            text += hex;
        }

        return text;
    }

    std::string componentState (const FactoryPreset& preset)
    {
        TAMSELAudioProcessor processor;
        const auto values = preset.values();

        for (std::size_t i = 0; i < parameterSpecs.size(); ++i)
        {
            auto* parameter = processor.valueTreeState.getParameter (parameterSpecs[i].id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (values[i]));
        }

        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return std::string (static_cast<const char*> (block.getData()), block.getSize());
    }

    // What a preset browser shows before it loads the file.
    std::string metaInfo (const FactoryPreset& preset)
    {
        juce::XmlElement info ("MetaInfo");
        const auto add = [&info] (const char* id, const char* value)
        {
            auto* attribute = info.createNewChildElement ("Attr");
            attribute->setAttribute ("id", id);
            attribute->setAttribute ("value", value);
            attribute->setAttribute ("type", "string");
            attribute->setAttribute ("flags", "writeProtected");
        };
        add ("MediaType", "VstPreset");
        add ("PlugInName", JucePlugin_Name);
        add ("PlugInCategory", JucePlugin_Vst3Category);
        add ("Name", preset.name);
        return info.toString().toStdString();
    }

    std::string presetFile (const FactoryPreset& preset)
    {
        const std::vector<Chunk> chunks { { "Comp", componentState (preset) }, { "Info", metaInfo (preset) } };

        std::string out = "VST3";
        appendLittleEndian (out, (std::int32_t) 1);
        out += componentClassId();
        const auto listOffsetAt = out.size();
        appendLittleEndian (out, (std::int64_t) 0);

        std::string list = "List";
        appendLittleEndian (list, (std::int32_t) chunks.size());

        for (const auto& chunk : chunks)
        {
            append (list, chunk.id, 4);
            appendLittleEndian (list, (std::int64_t) out.size());
            appendLittleEndian (list, (std::int64_t) chunk.bytes.size());
            out += chunk.bytes;
        }

        std::string offset;
        appendLittleEndian (offset, (std::int64_t) out.size());
        out.replace (listOffsetAt, offset.size(), offset);
        return out + list;
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: tamsel-vst3-presets <folder>\n";
        return 2;
    }

    // The processor's parameter state runs timers, which need a message manager.
    const juce::ScopedJuceInitialiser_GUI juceLibrary;

    for (const auto& preset : FactoryPresets::all)
    {
        const auto path = std::string (argv[1]) + "/" + preset.name + ".vstpreset";
        const auto bytes = presetFile (preset);
        std::ofstream file (path, std::ios::binary | std::ios::trunc);
        file << bytes;

        if (! file)
        {
            std::cerr << "tamsel-vst3-presets: cannot write " << path << "\n";
            return 1;
        }
    }

    return 0;
}
