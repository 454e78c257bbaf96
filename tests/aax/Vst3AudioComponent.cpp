/*
 * Takes a VST3 module from its factory to one initialised audio component, then copies that
 * component's state in and out through memory streams. Construction runs strictly in that order
 * and throws at the first step that fails, so the other methods can use the component without
 * testing it.
 */
#include "Vst3AudioComponent.h"

#include "Vst3MemoryStream.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <cstring>
#include <stdexcept>

namespace Steinberg::Vst
{
    // Defines the storage for IComponent::iid, which createInstance is given below.
    DEF_CLASS_IID (IComponent)
}

using namespace Steinberg;

Vst3AudioComponent::Vst3AudioComponent (const std::string& bundlePath)
    : module (bundlePath)
{
    if (! module.isEntered())
        throw std::runtime_error ("cannot load the VST3 module: " + module.getError());

    // owned takes over the reference already held, without adding another.
    factory = owned (module.getFactory());

    if (! factory)
        throw std::runtime_error ("the VST3 module gave no factory");

    for (int32 index = 0; index < factory->countClasses(); ++index)
    {
        PClassInfo info {};

        if (factory->getClassInfo (index, &info) == kResultOk
            && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            Vst::IComponent* object = nullptr;

            if (factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&object)) == kResultOk)
                component = owned (object);

            // Only the first audio effect class is tried, even if creating it fails.
            break;
        }
    }

    if (! component || component->initialize (nullptr) != kResultOk)
        throw std::runtime_error ("the VST3 module gave no audio component");
}

Vst3AudioComponent::~Vst3AudioComponent()
{
    // Must come before the members go: the component is released first, then the factory, and the
    // module last.
    component->terminate();
}

std::vector<uint8_t> Vst3AudioComponent::getState() const
{
    Vst3MemoryStream stream;

    if (component->getState (&stream) != kResultOk)
        throw std::runtime_error ("the VST3 component gave no state");

    const auto& bytes = stream.getBytes();
    return { bytes.begin(), bytes.end() };
}

bool Vst3AudioComponent::setState (const std::vector<uint8_t>& state)
{
    Vst3MemoryStream stream (std::vector<char> (state.begin(), state.end()));
    return component->setState (&stream) == kResultOk;
}
