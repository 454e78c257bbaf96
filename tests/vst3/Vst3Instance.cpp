/*
 * Brings up a VST3 component and its edit controller in the order a host does, then moves state
 * between them. The constructor stops early when the component or the controller cannot be had, so
 * callers check isValid() before the state methods, which dereference both pointers. State passes
 * through a memory stream that is rewound between writing and reading.
 */
#include "Vst3Instance.h"

#include "Vst3MemoryStream.h"

#include <pluginterfaces/vst/ivstmessage.h>

#include <string>

using namespace Steinberg;

namespace
{
    template <typename Interface>
    IPtr<Interface> createFromFactory (IPluginFactory& factory, const TUID classId)
    {
        Interface* object = nullptr;

        if (factory.createInstance (classId, Interface::iid, reinterpret_cast<void**> (&object)) != kResultOk)
            return {};

        // createInstance has already counted a reference for the caller; owned() adopts it, where
        // a plain IPtr would add a second and the object would never be freed.
        return owned (object);
    }

    // Null when the object is null or has no connection point, so callers can test the result
    // alone.
    IPtr<Vst::IConnectionPoint> connectionPointOf (FUnknown* object)
    {
        Vst::IConnectionPoint* point = nullptr;

        if (object == nullptr || object->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&point)) != kResultOk)
            return {};

        return owned (point);
    }
}

Vst3Instance::Vst3Instance (IPluginFactory& factory)
{
    PClassInfo info {};

    // The loop runs on after a match, so among several audio effect classes the last one decides.
    for (int32 i = 0; i < factory.countClasses(); ++i)
        if (factory.getClassInfo (i, &info) == kResultOk && std::string (info.category) == kVstAudioEffectClass)
            component = createFromFactory<Vst::IComponent> (factory, info.cid);

    if (! component || component->initialize (nullptr) != kResultOk)
        return;

    Vst::IAudioProcessor* audioProcessor = nullptr;

    if (component->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&audioProcessor)) == kResultOk)
        processor = owned (audioProcessor);

    TUID controllerId {};

    if (component->getControllerClassId (controllerId) != kResultOk)
        return;

    controller = createFromFactory<Vst::IEditController> (factory, controllerId);

    if (! controller || controller->initialize (nullptr) != kResultOk)
        return;

    auto componentPoint = connectionPointOf (component);
    auto controllerPoint = connectionPointOf (controller);

    // Both ends must exist before either is connected; the destructor relies on that when it uses
    // them unchecked.
    if (componentPoint && controllerPoint)
    {
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
        connected = true;
    }

    Vst3MemoryStream state;

    if (component->getState (&state) == kResultOk)
    {
        // Writing left the position at the end, where the controller would find nothing to read.
        state.rewind();
        controller->setComponentState (&state);
    }
}

Vst3Instance::~Vst3Instance()
{
    if (connected)
    {
        auto componentPoint = connectionPointOf (component);
        auto controllerPoint = connectionPointOf (controller);
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
    }

    if (controller)
        controller->terminate();

    if (component)
        component->terminate();
}

std::vector<char> Vst3Instance::getComponentState() const
{
    Vst3MemoryStream stream;

    // An empty vector stands for failure.
    if (component->getState (&stream) != kResultOk)
        return {};

    return stream.getBytes();
}

bool Vst3Instance::setComponentState (const std::vector<char>& state) const
{
    Vst3MemoryStream stream (state);

    if (component->setState (&stream) != kResultOk)
        return false;

    // JUCE's controller reads the values from the processor and answers
    // "not implemented" for the stream itself, which hosts accept.
    stream.rewind();
    controller->setComponentState (&stream);
    return true;
}
