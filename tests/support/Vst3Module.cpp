#include "Vst3Module.h"

#include <dlfcn.h>

namespace
{
    using ModuleEntryFunction = bool (*) (void*);
    using ModuleExitFunction = bool (*)();
    using GetFactoryFunction = Steinberg::IPluginFactory* (PLUGIN_API*)();
}

std::string Vst3Module::binaryPathInBundle (const std::string& bundlePath)
{
    const auto slash = bundlePath.find_last_of ('/');
    const auto fileName = slash == std::string::npos ? bundlePath : bundlePath.substr (slash + 1);
    const auto stem = fileName.substr (0, fileName.rfind (".vst3"));
    return bundlePath + "/Contents/x86_64-linux/" + stem + ".so";
}

Vst3Module::Vst3Module (const std::string& bundlePath)
{
    handle = dlopen (binaryPathInBundle (bundlePath).c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        const char* message = dlerror();
        error = message != nullptr ? message : "dlopen failed";
        return;
    }

    entered = callModuleEntry();

    if (! entered)
        error = "ModuleEntry failed";
}

Vst3Module::~Vst3Module()
{
    if (entered)
        callModuleExit();

    if (handle != nullptr)
        dlclose (handle);
}

bool Vst3Module::callModuleEntry() const
{
    auto entry = handle != nullptr ? reinterpret_cast<ModuleEntryFunction> (dlsym (handle, "ModuleEntry")) : nullptr;
    return entry != nullptr && entry (handle);
}

bool Vst3Module::callModuleExit() const
{
    auto exitFunction = handle != nullptr ? reinterpret_cast<ModuleExitFunction> (dlsym (handle, "ModuleExit")) : nullptr;
    return exitFunction != nullptr && exitFunction();
}

Steinberg::IPluginFactory* Vst3Module::getFactory() const
{
    auto getFactoryFunction = handle != nullptr ? reinterpret_cast<GetFactoryFunction> (dlsym (handle, "GetPluginFactory")) : nullptr;
    return getFactoryFunction != nullptr ? getFactoryFunction() : nullptr;
}
