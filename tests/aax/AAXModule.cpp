/*
 * Loads a shared library through four small wrappers, which hide whether the platform is Windows
 * or one with dlopen, and looks up its entry points by name. The constructor opens the file before
 * it resolves anything, and a failure at either step throws, so a finished object has every
 * pointer filled. Those pointers lead into the library and must not be called once the destructor
 * has closed it.
 */
#include "AAXModule.h"

#if defined (_WIN32)
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

#include <stdexcept>

namespace
{
   #if defined (_WIN32)
    void* openLibrary (const std::string& path) { return reinterpret_cast<void*> (LoadLibraryA (path.c_str())); }
    std::string lastError() { return "error " + std::to_string (GetLastError()); }
    void* findSymbol (void* library, const char* name) { return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (library), name)); }
    void closeLibrary (void* library) { FreeLibrary (static_cast<HMODULE> (library)); }
   #else
    // RTLD_NOW makes an unresolved symbol fail the load here, not at a later call.
    void* openLibrary (const std::string& path) { return dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL); }
    std::string lastError() { return dlerror(); }
    void* findSymbol (void* library, const char* name) { return dlsym (library, name); }
    void closeLibrary (void* library) { dlclose (library); }
   #endif
}

AAXModule::AAXModule (const std::string& path)
    : handle (openLibrary (path))
{
    if (handle == nullptr)
        throw std::runtime_error ("cannot load the AAX module: " + lastError());

    startup = reinterpret_cast<ACFStartupProc> (resolve ("ACFStartup"));
    shutdown = reinterpret_cast<ACFShutdownProc> (resolve ("ACFShutdown"));
    getSDKVersion = reinterpret_cast<ACFGetSDKVersionProc> (resolve ("ACFGetSDKVersion"));
    registerPlugin = reinterpret_cast<ACFRegisterPluginProc> (resolve ("ACFRegisterPlugin"));
    registerComponent = reinterpret_cast<ACFRegisterComponentProc> (resolve ("ACFRegisterComponent"));
    getClassFactory = reinterpret_cast<ACFGetClassFactoryProc> (resolve ("ACFGetClassFactory"));
    canUnloadNow = reinterpret_cast<ACFCanUnloadNowProc> (resolve ("ACFCanUnloadNow"));
}

AAXModule::~AAXModule()
{
    closeLibrary (handle);
}

void* AAXModule::resolve (const char* name) const
{
    if (auto* symbol = findSymbol (handle, name))
        return symbol;

    // The destructor does not run when the constructor throws, so the library is closed here
    // first.
    closeLibrary (handle);
    throw std::runtime_error (std::string ("the AAX module lacks ") + name);
}
