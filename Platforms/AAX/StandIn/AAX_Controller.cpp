/*
 * Keeps the latest latency an instance reports and its value requests in order of arrival,
 * refusing a null identifier.
 */
#include "AAX_Controller.h"

AAX_Result AAX_Controller::SetSignalLatency (int32_t samples)
{
    latency = samples;
    return AAX_SUCCESS;
}

AAX_Result AAX_Controller::PostSetValueRequest (AAX_CParamID parameterID, double normalisedValue)
{
    if (parameterID == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    valueRequests.push_back ({ parameterID, normalisedValue });
    return AAX_SUCCESS;
}
