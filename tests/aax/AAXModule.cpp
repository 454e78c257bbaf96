#include "AAXModule.h"

#include <dlfcn.h>

#include <stdexcept>

AAXModule::AAXModule (const std::string& path)
    : handle (dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL))
{
    if (handle == nullptr)
        throw std::runtime_error (std::string ("cannot load the AAX module: ") + dlerror());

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
    dlclose (handle);
}

void* AAXModule::resolve (const char* name) const
{
    if (auto* symbol = dlsym (handle, name))
        return symbol;

    dlclose (handle);
    throw std::runtime_error (std::string ("the AAX module lacks ") + name);
}
