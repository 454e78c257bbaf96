#pragma once

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <vector>

// One plug-in instance set up as a host sets it up: the component and its
// controller created from the factory, initialised, connected to each other,
// and the controller given the component's state.
class Vst3Instance
{
public:
    explicit Vst3Instance (Steinberg::IPluginFactory& factory);
    ~Vst3Instance();

    Vst3Instance (const Vst3Instance&) = delete;
    Vst3Instance& operator= (const Vst3Instance&) = delete;

    bool isValid() const noexcept { return component && processor && controller; }

    std::vector<char> getComponentState() const;

    // As a host restores a project: the component first, then the controller
    // learns the same state. False when the component refuses it.
    bool setComponentState (const std::vector<char>& state) const;

    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;

private:
    bool connected = false;
};
