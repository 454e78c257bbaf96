// Carries a saved state between the Linux and the Windows build, through the
// modules as hosts load them: this build's VST3 bundle and AAX module.
//   tamsel-state-exchange save DIR NAME
//       sets every parameter to a value off its default through the AAX
//       module, and writes its "juce" chunk to DIR/NAME.aaxchunk and the VST3
//       component's state, restored from that chunk, to DIR/NAME.vst3state;
//   tamsel-state-exchange restore DIR NAME
//       restores both files (saved by either build) in this build's modules
//       and fails unless each saves them back byte for byte.
// Errors go to stderr as one line each, with a non-zero exit.

#include "AAXModule.h"
#include "AAX_Collection.h"
#include "AAX_Controller.h"
#include "AAX_IEffectParameters.h"
#include "Vst3AudioComponent.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    using Bytes = std::vector<uint8_t>;

    constexpr AAX_CTypeID juceChunk = AAX_MakeFourCC ("juce");

    // Normalised values away from every default, stepped ones included.
    const std::pair<const char*, double> offDefaultValues[] {
        { "threshold", 0.21 }, { "frequency", 0.73 }, { "attack", 0.37 }, { "release", 0.91 },
        { "ratio", 0.64 }, { "bypass", 1.0 }, { "filterMode", 1.0 },
    };

    Bytes readFile (const std::string& path)
    {
        std::ifstream file (path, std::ios::binary);

        if (! file)
            throw std::runtime_error ("cannot read " + path);

        return { std::istreambuf_iterator<char> (file), {} };
    }

    void writeFile (const std::string& path, const Bytes& bytes)
    {
        std::ofstream file (path, std::ios::binary);
        file.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());

        if (! file)
            throw std::runtime_error ("cannot write " + path);
    }

    // The processor's block at the start of a VST3 state: "VC2!", a 32-bit
    // little-endian count of XML bytes, the XML and a zero.
    Bytes processorBlockOf (const Bytes& vst3State)
    {
        if (vst3State.size() < 8 || std::memcmp (vst3State.data(), "VC2!", 4) != 0)
            return {};

        const auto count = (size_t) vst3State[4] | (size_t) vst3State[5] << 8 | (size_t) vst3State[6] << 16 | (size_t) vst3State[7] << 24;
        return { vst3State.begin(), vst3State.begin() + (std::ptrdiff_t) std::min (vst3State.size(), 8 + count + 1) };
    }

    // One instance of the AAX module's effect, created as an AAX host creates it.
    class AAXInstance
    {
    public:
        AAXInstance() : module (TAMSEL_AAX_MODULE_PATH)
        {
            if (module.startup (nullptr) != AAX_SUCCESS || module.registerPlugin (nullptr, &collection) != AAX_SUCCESS
                || collection.GetEffects().size() != 1)
                throw std::runtime_error ("the AAX module describes no effect");

            const auto& effect = *collection.GetEffects().front().descriptor;
            auto create = reinterpret_cast<AAX_CreateEffectParametersProc> (effect.GetProcPtr (AAX_eProcPtrID_Create_EffectParameters));

            if (create != nullptr)
                instance.reset (create());

            if (instance == nullptr || instance->Initialize (&controller) != AAX_SUCCESS)
                throw std::runtime_error ("the AAX module gives no instance");
        }

        ~AAXInstance()
        {
            instance->Uninitialize();
            instance.reset();
            module.shutdown (nullptr);
        }

        void setParameter (const char* id, double value)
        {
            if (instance->SetParameterNormalizedValue (id, value) != AAX_SUCCESS)
                throw std::runtime_error (std::string ("the AAX instance refuses a value for ") + id);
        }

        Bytes getChunk() const
        {
            uint32_t size = 0, written = 0;

            if (instance->GetChunkSize (juceChunk, &size) != AAX_SUCCESS)
                throw std::runtime_error ("the AAX instance gives no chunk size");

            Bytes data (size);

            if (instance->GetChunk (juceChunk, data.data(), size, &written) != AAX_SUCCESS)
                throw std::runtime_error ("the AAX instance gives no chunk");

            data.resize (written);
            return data;
        }

        void setChunk (const Bytes& data)
        {
            if (instance->SetChunk (juceChunk, data.data(), (uint32_t) data.size()) != AAX_SUCCESS)
                throw std::runtime_error ("the AAX instance refuses the chunk");
        }

    private:
        AAXModule module;
        AAX_Collection collection;
        AAX_Controller controller;
        std::unique_ptr<AAX_IEffectParameters> instance;
    };

    void save (const std::string& stem)
    {
        Bytes chunk;
        {
            AAXInstance aax;
            const auto fresh = aax.getChunk();

            for (const auto& [id, value] : offDefaultValues)
                aax.setParameter (id, value);

            chunk = aax.getChunk();

            if (chunk == fresh)
                throw std::runtime_error ("the AAX chunk did not change with the parameters");
        }

        Vst3AudioComponent vst3 (TAMSEL_VST3_BUNDLE);

        if (! vst3.setState (chunk))
            throw std::runtime_error ("the VST3 component refuses the AAX chunk");

        const auto state = vst3.getState();

        if (processorBlockOf (state) != chunk)
            throw std::runtime_error ("the VST3 state does not carry the AAX chunk");

        writeFile (stem + ".aaxchunk", chunk);
        writeFile (stem + ".vst3state", state);
    }

    int restore (const std::string& stem)
    {
        int failures = 0;
        const auto chunk = readFile (stem + ".aaxchunk");
        const auto state = readFile (stem + ".vst3state");

        {
            AAXInstance aax;
            aax.setChunk (chunk);

            if (aax.getChunk() != chunk)
            {
                std::cerr << stem << ".aaxchunk: the AAX module saves it back changed\n";
                ++failures;
            }
        }

        Vst3AudioComponent vst3 (TAMSEL_VST3_BUNDLE);

        if (! vst3.setState (state) || vst3.getState() != state)
        {
            std::cerr << stem << ".vst3state: the VST3 module saves it back changed\n";
            ++failures;
        }

        return failures == 0 ? 0 : 1;
    }
}

int main (int argc, char** argv)
{
    const std::string command = argc == 4 ? argv[1] : "";

    if (command != "save" && command != "restore")
    {
        std::cerr << "usage: tamsel-state-exchange save|restore DIR NAME\n";
        return 2;
    }

    try
    {
        const auto stem = std::string (argv[2]) + "/" + argv[3];

        if (command == "save")
        {
            save (stem);
            return 0;
        }

        return restore (stem);
    }
    catch (const std::exception& error)
    {
        std::cerr << "tamsel-state-exchange: " << error.what() << "\n";
        return 1;
    }
}
