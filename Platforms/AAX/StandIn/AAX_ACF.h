#pragma once

#include "AAX_ICollection.h"

// The module's entry points. In the stand-in, the host context is an opaque
// pointer that the library does not look at.
extern "C"
{
    AAX_Result ACFStartup (void* host);
    AAX_Result ACFShutdown (void* host);
    AAX_Result ACFGetSDKVersion (uint64_t* version);

    // Fills the host's collection through GetEffectDescriptions.
    AAX_Result ACFRegisterPlugin (void* host, AAX_ICollection* collection);

    // The stand-in registers no ACF components and hands out no class
    // factories of its own: instances come from the creation procedure in the
    // effect descriptor. Both clear *result and answer AAX_ERROR_UNIMPLEMENTED.
    AAX_Result ACFRegisterComponent (void* host, uint32_t index, void** result);
    AAX_Result ACFGetClassFactory (void* host, const char* classID, void** result);

    // AAX_SUCCESS once no instance is alive, AAX_ERROR_MODULE_IN_USE before.
    AAX_Result ACFCanUnloadNow (void* host);

    using ACFStartupProc = AAX_Result (*) (void*);
    using ACFShutdownProc = AAX_Result (*) (void*);
    using ACFGetSDKVersionProc = AAX_Result (*) (uint64_t*);
    using ACFRegisterPluginProc = AAX_Result (*) (void*, AAX_ICollection*);
    using ACFRegisterComponentProc = AAX_Result (*) (void*, uint32_t, void**);
    using ACFGetClassFactoryProc = AAX_Result (*) (void*, const char*, void**);
    using ACFCanUnloadNowProc = AAX_Result (*) (void*);
}

// Provided by the plug-in's format client: describes its effects into the
// collection.
AAX_Result GetEffectDescriptions (AAX_ICollection* collection);
