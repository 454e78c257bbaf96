#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The VST3 build as a VST3 host loads it: the module file opened with dlopen,
// its factory, and one audio component, initialised, whose state can be read
// and written. Throws std::runtime_error when any step fails.
class Vst3Module
{
public:
    explicit Vst3Module (const std::string& path);
    ~Vst3Module();

    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

    std::vector<uint8_t> getState() const;
    bool setState (const std::vector<uint8_t>& state);

private:
    struct Interfaces;

    void* handle = nullptr;
    std::unique_ptr<Interfaces> interfaces;
};
