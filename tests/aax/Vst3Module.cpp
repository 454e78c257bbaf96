/*
 * Opens a VST3 module with dlopen, enters it, and creates and initialises one audio component,
 * whose state then passes through memory streams. Each step needs the one before it, and the
 * destructor undoes them in reverse, because the objects' code lives in the library and must not
 * be called once that is closed.
 */
#include "Vst3Module.h"

#include "Vst3MemoryStream.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>

namespace Steinberg::Vst
{
    // Defines the storage for IComponent::iid, which createInstance is given below.
    DEF_CLASS_IID (IComponent)
}

using namespace Steinberg;

// Defined here so that the header needs no VST3 SDK types. Both pointers are raw and hold one
// reference each, which the destructor releases.
struct Vst3Module::Interfaces
{
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
};

Vst3Module::Vst3Module (const std::string& path)
    : interfaces (std::make_unique<Interfaces>())
{
    handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
        throw std::runtime_error (std::string ("cannot load the VST3 module: ") + dlerror());

    // Linux VST3 modules are entered before their factory is asked for.
    using ModuleEntryProc = bool (*) (void*);

    auto moduleEntry = reinterpret_cast<ModuleEntryProc> (dlsym (handle, "ModuleEntry"));
    auto getFactory = reinterpret_cast<GetFactoryProc> (dlsym (handle, "GetPluginFactory"));

    // The null tests come first, so moduleEntry is called only when both symbols were found. It
    // receives the handle from dlopen.
    if (moduleEntry == nullptr || getFactory == nullptr || ! moduleEntry (handle))
        throw std::runtime_error ("the VST3 module has no usable entry points");

    interfaces->factory = getFactory();

    if (interfaces->factory == nullptr)
        throw std::runtime_error ("the VST3 module gave no factory");

    for (int32 index = 0; index < interfaces->factory->countClasses(); ++index)
    {
        PClassInfo info {};

        if (interfaces->factory->getClassInfo (index, &info) == kResultOk
            && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            void* object = nullptr;

            if (interfaces->factory->createInstance (info.cid, Vst::IComponent::iid, &object) == kResultOk)
                interfaces->component = static_cast<Vst::IComponent*> (object);

            // Stops at the first audio effect class, whether or not it could be created. A failure
            // shows below as a null component.
            break;
        }
    }

    if (interfaces->component == nullptr || interfaces->component->initialize (nullptr) != kResultOk)
        throw std::runtime_error ("the VST3 module gave no audio component");
}

Vst3Module::~Vst3Module()
{
    if (interfaces->component != nullptr)
    {
        // terminate pairs with initialize and must precede the release, which may destroy the
        // component.
        interfaces->component->terminate();
        interfaces->component->release();
    }

    if (interfaces->factory != nullptr)
        interfaces->factory->release();

    // ModuleExit is called only if the module exports it, after the last release and before the
    // library is closed.
    if (auto moduleExit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
        moduleExit();

    dlclose (handle);
}

std::vector<uint8_t> Vst3Module::getState() const
{
    Vst3MemoryStream stream;

    if (interfaces->component->getState (&stream) != kResultOk)
        throw std::runtime_error ("the VST3 component gave no state");

    // Copies the bytes out, since the stream ends with this call.
    return stream.getData();
}

bool Vst3Module::setState (const std::vector<uint8_t>& state)
{
    // The stream works on its own copy, with the cursor at 0, so the component reads from the
    // first byte and the caller's vector stays untouched.
    Vst3MemoryStream stream (state);
    return interfaces->component->setState (&stream) == kResultOk;
}
