#pragma once

#include "AAX_IController.h"

#include <optional>
#include <string>
#include <vector>

// The host side's controller of one instance: records what the instance
// reported, so that a host (or a test) can read it back.
class AAX_Controller : public AAX_IController
{
public:
    struct ValueRequest
    {
        std::string parameterID;
        double normalisedValue;
    };

    AAX_Result SetSignalLatency (int32_t samples) override;
    AAX_Result PostSetValueRequest (AAX_CParamID parameterID, double normalisedValue) override;

    std::optional<int32_t> GetSignalLatency() const noexcept { return latency; }
    const std::vector<ValueRequest>& GetValueRequests() const noexcept { return valueRequests; }
    void ClearValueRequests() { valueRequests.clear(); }

private:
    std::optional<int32_t> latency;
    std::vector<ValueRequest> valueRequests;
};
