#pragma once

#include <cstdlib>
#include <string>

// The VST3 bundle a test loads: the build's own (TAMSEL_VST3_BUNDLE, defined
// by the test's target), or an installed one named by the environment
// variable of the same name, as the package stage and the Windows installer
// test do.
inline std::string vst3BundleUnderTest()
{
    const auto* installed = std::getenv ("TAMSEL_VST3_BUNDLE");
    return installed != nullptr && *installed != 0 ? installed : TAMSEL_VST3_BUNDLE;
}
