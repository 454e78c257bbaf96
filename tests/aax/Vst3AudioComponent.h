#pragma once

#include "Vst3Module.h"

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <cstdint>
#include <string>
#include <vector>

// The VST3 build as a VST3 host loads it: the bundle's module, its factory,
// and one audio component, initialised, whose state can be read and written.
// Throws std::runtime_error when any step fails.
class Vst3AudioComponent
{
public:
    explicit Vst3AudioComponent (const std::string& bundlePath);
    ~Vst3AudioComponent();

    Vst3AudioComponent (const Vst3AudioComponent&) = delete;
    Vst3AudioComponent& operator= (const Vst3AudioComponent&) = delete;

    std::vector<uint8_t> getState() const;
    bool setState (const std::vector<uint8_t>& state);

private:
    Vst3Module module;
    Steinberg::IPtr<Steinberg::IPluginFactory> factory;
    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
};
