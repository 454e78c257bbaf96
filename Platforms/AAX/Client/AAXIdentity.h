/*
 * Turns the build's macros into typed constants, so the client code can use them without touching
 * the macros; a definition left out of the build stops compilation.
 */
#pragma once

#include "AAX_Types.h"

// The plug-in's identity as the build passes it in from Builds/Identity.cmake.
namespace AAXIdentity
{
    inline constexpr const char* effectID = TAMSEL_AAX_IDENTIFIER;
    inline constexpr const char* manufacturerName = TAMSEL_AAX_MANUFACTURER_NAME;
    inline constexpr const char* description = TAMSEL_AAX_DESCRIPTION;
    inline constexpr const char* productName = TAMSEL_AAX_PRODUCT_NAME;
    inline constexpr uint32_t versionCode = TAMSEL_AAX_VERSION_CODE;
    inline constexpr uint32_t category = TAMSEL_AAX_CATEGORY;
    // Packed at compile time; describeComponent passes both on as property values.
    inline constexpr AAX_CTypeID manufacturerID = AAX_MakeFourCC (TAMSEL_AAX_MANUFACTURER_CODE);
    inline constexpr AAX_CTypeID productID = AAX_MakeFourCC (TAMSEL_AAX_PLUGIN_CODE);
}
