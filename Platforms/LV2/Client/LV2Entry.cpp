// The module's two entry points: the plug-in and its editor window.

#include "LV2EditorUi.h"
#include "LV2HostOptions.h"
#include "LV2PluginInstance.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <cstring>

namespace
{
    // A handle is the object pointer that the instantiate function below returned, so these casts
    // only restore its type.
    LV2PluginInstance* asPlugin (LV2_Handle handle) { return static_cast<LV2PluginInstance*> (handle); }
    LV2EditorUi* asUi (LV2UI_Handle handle) { return static_cast<LV2EditorUi*> (handle); }

    // Both functions ignore the flags and features and pass on the instance's own status. Lambdas
    // without captures convert to the plain C function pointers that this table and the ones below
    // need.
    const LV2_State_Interface stateInterface {
        [] (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle s, uint32_t, const LV2_Feature* const*)
        { return asPlugin (h)->save (store, s); },
        [] (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle s, uint32_t, const LV2_Feature* const*)
        { return asPlugin (h)->restore (retrieve, s); }
    };

    // The entries are matched by position, so they must keep the field order of LV2_Descriptor.
    // The instance created in the first function belongs to the host until the cleanup entry
    // deletes it.
    const LV2_Descriptor pluginDescriptor {
        JucePlugin_LV2URI,
        [] (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) -> LV2_Handle
        {
            // Written as a negation so that a NaN is refused along with zero and negative rates.
            if (! (rate > 0.0))
                return nullptr;
            return new LV2PluginInstance (rate, features);
        },
        [] (LV2_Handle h, uint32_t port, void* data) { asPlugin (h)->connectPort (port, data); },
        [] (LV2_Handle h) { asPlugin (h)->activate(); },
        [] (LV2_Handle h, uint32_t n) { asPlugin (h)->run (n); },
        [] (LV2_Handle h) { asPlugin (h)->deactivate(); },
        [] (LV2_Handle h) { delete asPlugin (h); },
        [] (const char* uri) -> const void*
        {
            // Null tells the host that an extension is not supported; state is the only one
            // offered here.
            return std::strcmp (uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr;
        }
    };

    // The host obtains this through the extension query of uiDescriptor and calls it repeatedly to
    // keep the window alive.
    const LV2UI_Idle_Interface idleInterface { [] (LV2UI_Handle h) { return asUi (h)->idle(); } };

    const LV2UI_Descriptor uiDescriptor {
        TAMSEL_LV2_UI_URI,
        [] (const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write,
            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle
        {
            // The face shows the running processor itself, so it needs the instance.
            auto* instance = LV2HostOptions::findFeature (features, LV2_INSTANCE_ACCESS_URI);
            // The null tests stand before strcmp, which must not be given a null pointer. The URI
            // has to match because the instance is cast to LV2PluginInstance below without any
            // further check.
            if (instance == nullptr || pluginUri == nullptr || std::strcmp (pluginUri, JucePlugin_LV2URI) != 0
                || write == nullptr || widget == nullptr)
                return nullptr;

            // The window keeps a reference to the instance, so the host must close the window
            // before it cleans up the plug-in.
            auto* ui = new LV2EditorUi (*asPlugin (const_cast<void*> (instance)), write, controller, features);
            *widget = ui->getWidget();
            return ui;
        },
        [] (LV2UI_Handle h) { delete asUi (h); },
        // Port values reach the face through the processor, which the plug-in
        // updates from its ports; the meter likewise.
        [] (LV2UI_Handle, uint32_t, uint32_t, uint32_t, const void*) {},
        [] (const char* uri) -> const void*
        {
            return std::strcmp (uri, LV2_UI__idleInterface) == 0 ? &idleInterface : nullptr;
        }
    };
}

// C linkage keeps the two names unmangled, so that a host can find them in the loaded module.
extern "C"
{
    LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
    {
        // Hosts count up from zero until they get null, so the null at index 1 ends the list.
        return index == 0 ? &pluginDescriptor : nullptr;
    }

    LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
    {
        return index == 0 ? &uiDescriptor : nullptr;
    }
}
