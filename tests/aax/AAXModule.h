#pragma once

#include "AAX_ACF.h"

#include <string>

// The AAX module as a host sees it: the file loaded (dlopen on Linux,
// LoadLibrary on Windows) and its seven entry points. Throws
// std::runtime_error when the file or an entry point is missing.
class AAXModule
{
public:
    explicit AAXModule (const std::string& path);
    ~AAXModule();

    AAXModule (const AAXModule&) = delete;
    AAXModule& operator= (const AAXModule&) = delete;

    ACFStartupProc startup;
    ACFShutdownProc shutdown;
    ACFGetSDKVersionProc getSDKVersion;
    ACFRegisterPluginProc registerPlugin;
    ACFRegisterComponentProc registerComponent;
    ACFGetClassFactoryProc getClassFactory;
    ACFCanUnloadNowProc canUnloadNow;

private:
    void* resolve (const char* name) const;

    void* handle;
};
