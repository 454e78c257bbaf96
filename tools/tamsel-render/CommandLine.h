#pragma once

#include "RenderOptions.h"

// Turns the arguments after the program name into RenderOptions. Every
// mistake (unknown option, missing or non-numeric value, a value outside the
// parameter's range) throws a RenderError naming the option.
class CommandLine
{
public:
    static RenderOptions parse (const juce::StringArray& arguments);
    static juce::String usage();

    // "tamsel-render VERSION (PRODUCT by COMPANY)", from the plug-in's identity.
    static juce::String version();
};
