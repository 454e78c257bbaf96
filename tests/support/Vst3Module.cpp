/*
 * Finds the binary inside a bundle, loads it, and enters it through its exported entry function,
 * with the platform differences kept in a few helpers and constants. The constructor reports
 * failure through isEntered() and getError() instead of throwing. Entry must precede use of the
 * factory, and exit must precede unloading.
 */
#include "Vst3Module.h"

#if defined (_WIN32)
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

// Linux hosts enter a module with ModuleEntry (handing it the module's
// handle) and leave with ModuleExit; Windows hosts call InitDll and ExitDll.
namespace
{
   #if defined (_WIN32)
    using ModuleEntryFunction = bool (PLUGIN_API*)();
    constexpr auto moduleEntryName = "InitDll";
    constexpr auto moduleExitName = "ExitDll";
    constexpr auto architectureFolder = "/Contents/x86_64-win/";
    constexpr auto binarySuffix = ".vst3";

    void* openLibrary (const std::string& path, std::string& error)
    {
        auto* library = LoadLibraryA (path.c_str());

        if (library == nullptr)
            error = "LoadLibrary failed with error " + std::to_string (GetLastError());

        return reinterpret_cast<void*> (library);
    }

    void* findSymbol (void* library, const char* name)
    {
        return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (library), name));
    }

    void closeLibrary (void* library) { FreeLibrary (static_cast<HMODULE> (library)); }
   #else
    using ModuleEntryFunction = bool (*) (void*);
    constexpr auto moduleEntryName = "ModuleEntry";
    constexpr auto moduleExitName = "ModuleExit";
    constexpr auto architectureFolder = "/Contents/" TAMSEL_VST3_LINUX_ARCHITECTURE "/";
    constexpr auto binarySuffix = ".so";

    void* openLibrary (const std::string& path, std::string& error)
    {
        // RTLD_NOW makes an unresolved symbol fail here with a message, not later in the middle of
        // a call; RTLD_LOCAL keeps the module's symbols out of later lookups by other libraries.
        auto* library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

        if (library == nullptr)
        {
            // dlerror clears its message when read, so it is called once and the result kept.
            const char* message = dlerror();
            error = message != nullptr ? message : "dlopen failed";
        }

        return library;
    }

    void* findSymbol (void* library, const char* name) { return dlsym (library, name); }
    void closeLibrary (void* library) { dlclose (library); }
   #endif

    using ModuleExitFunction = bool (PLUGIN_API*)();
    using GetFactoryFunction = Steinberg::IPluginFactory* (PLUGIN_API*)();
}

// The binary is named after the bundle: "/a/X.vst3" gives the stem "X" and, on x86-64 Linux,
// "/a/X.vst3/Contents/x86_64-linux/X.so".
std::string Vst3Module::binaryPathInBundle (const std::string& bundlePath)
{
    const auto slash = bundlePath.find_last_of ('/');
    const auto fileName = slash == std::string::npos ? bundlePath : bundlePath.substr (slash + 1);
    const auto stem = fileName.substr (0, fileName.rfind (".vst3"));
    return bundlePath + architectureFolder + stem + binarySuffix;
}

Vst3Module::Vst3Module (const std::string& bundlePath)
{
    handle = openLibrary (binaryPathInBundle (bundlePath), error);

    if (handle == nullptr)
        return;

    // If entry fails the handle stays set, so the destructor still closes the library but does not
    // call the exit function.
    entered = callModuleEntry();

    if (! entered)
        error = "ModuleEntry failed";
}

Vst3Module::~Vst3Module()
{
    if (entered)
        callModuleExit();

    if (handle != nullptr)
        closeLibrary (handle);
}

bool Vst3Module::callModuleEntry() const
{
    // A missing library or a missing export both end as nullptr, which counts as a failed entry.
    auto entry = handle != nullptr ? reinterpret_cast<ModuleEntryFunction> (findSymbol (handle, moduleEntryName)) : nullptr;

   #if defined (_WIN32)
    return entry != nullptr && entry();
   #else
    return entry != nullptr && entry (handle);
   #endif
}

bool Vst3Module::callModuleExit() const
{
    auto exitFunction = handle != nullptr ? reinterpret_cast<ModuleExitFunction> (findSymbol (handle, moduleExitName)) : nullptr;
    return exitFunction != nullptr && exitFunction();
}

// The factory's code lives in the loaded library, so references to it must be released before this
// module is destroyed.
Steinberg::IPluginFactory* Vst3Module::getFactory() const
{
    auto getFactoryFunction = handle != nullptr ? reinterpret_cast<GetFactoryFunction> (findSymbol (handle, "GetPluginFactory")) : nullptr;
    return getFactoryFunction != nullptr ? getFactoryFunction() : nullptr;
}
