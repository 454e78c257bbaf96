/*
 * Exports the module's C entry points. Registration is passed on to the plug-in's
 * GetEffectDescriptions, and unloading depends on the library's count of live instances.
 */
#include "AAX_ACF.h"

#include "AAX_EffectParameters.h"

#if defined (_WIN32)
 #define AAX_ENTRY_POINT extern "C" __declspec (dllexport)
#else
 // Keeps the entry points visible even in a module built with hidden symbols.
 #define AAX_ENTRY_POINT extern "C" __attribute__ ((visibility ("default")))
#endif

AAX_ENTRY_POINT AAX_Result ACFStartup (void*) { return AAX_SUCCESS; }
AAX_ENTRY_POINT AAX_Result ACFShutdown (void*) { return AAX_SUCCESS; }

AAX_ENTRY_POINT AAX_Result ACFGetSDKVersion (uint64_t* version)
{
    if (version == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    *version = AAX_StandInSDKVersion;
    return AAX_SUCCESS;
}

AAX_ENTRY_POINT AAX_Result ACFRegisterPlugin (void*, AAX_ICollection* collection)
{
    if (collection == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    return GetEffectDescriptions (collection);
}

AAX_ENTRY_POINT AAX_Result ACFRegisterComponent (void*, uint32_t, void** result)
{
    // A caller may pass null here; otherwise its pointer is cleared, so it holds no stale value
    // after the refusal.
    if (result != nullptr)
        *result = nullptr;

    return AAX_ERROR_UNIMPLEMENTED;
}

AAX_ENTRY_POINT AAX_Result ACFGetClassFactory (void*, const char*, void** result)
{
    if (result != nullptr)
        *result = nullptr;

    return AAX_ERROR_UNIMPLEMENTED;
}

AAX_ENTRY_POINT AAX_Result ACFCanUnloadNow (void*)
{
    return AAX_EffectParameters::GetNumberOfLiveInstances() == 0 ? AAX_SUCCESS : AAX_ERROR_MODULE_IN_USE;
}
