#pragma once

#include "AAX_Types.h"

#include <string>
#include <vector>

// How one parameter of an instance presents itself to the host.
struct AAX_ParameterDescription
{
    std::string id;
    std::string name;
    std::vector<std::string> shortenedNames;
    double defaultValue = 0.0; // normalised
    AAX_ETaperType taper = AAX_eTaper_Linear;
    double taperMinimum = 0.0, taperMaximum = 1.0;
    AAX_EDisplayType display = AAX_eDisplay_Number;
    uint32_t numberOfSteps = 0;
    AAX_EParameterType type = AAX_eParameterType_Continuous;
    bool automatable = true;
    AAX_EParameterOrientation orientation = AAX_eParameterOrientation_Default;
    bool drivesBypassPort = false; // the effect's bypass follows this parameter
};
