#pragma once

#include "AAX_Types.h"

// Stand-in for the host's side of one effect instance: what the instance
// tells the host about itself while it runs.
class AAX_IController
{
public:
    virtual ~AAX_IController() = default;

    virtual AAX_Result SetSignalLatency (int32_t samples) = 0;

    // A parameter changed on the plug-in's side (its editor, a restored state):
    // the host records it as the parameter's new normalised value.
    virtual AAX_Result PostSetValueRequest (AAX_CParamID parameterID, double normalisedValue) = 0;
};
