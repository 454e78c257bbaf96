#pragma once

#include <pluginterfaces/base/ipluginbase.h>

#include <string>

// A VST3 bundle loaded the way a host loads one: on Linux the binary inside
// Contents/x86_64-linux (aarch64-linux on ARM) is opened with dlopen and
// entered with ModuleEntry, on Windows the one inside Contents/x86_64-win
// with LoadLibrary and InitDll;
// the destructor leaves with ModuleExit or ExitDll and closes it.
class Vst3Module
{
public:
    explicit Vst3Module (const std::string& bundlePath);
    ~Vst3Module();

    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

    static std::string binaryPathInBundle (const std::string& bundlePath);

    bool isEntered() const noexcept { return entered; }
    const std::string& getError() const noexcept { return error; }

    // Each call hands the caller one reference, which it must release.
    Steinberg::IPluginFactory* getFactory() const;

    bool callModuleEntry() const;
    bool callModuleExit() const;

private:
    void* handle = nullptr;
    bool entered = false;
    std::string error;
};
