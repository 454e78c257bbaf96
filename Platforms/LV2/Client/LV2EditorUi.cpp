/*
 * Shows the plug-in's editor in a window inside the host's and reports the parameter changes made
 * there. The constructor creates the editor, listens to the parameters and attaches the window;
 * idle then runs the waiting messages, and the destructor takes everything down. Each of these
 * first makes the calling thread JUCE's message thread, which parameterValueChanged relies on to
 * tell the editor's changes from the host's.
 */
#include "LV2EditorUi.h"

#include "LV2HostOptions.h"

namespace juce
{
    // JUCE's Linux message loop, one message per call; false when none is waiting.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

LV2EditorUi::LV2EditorUi (LV2PluginInstance& pluginIn, LV2UI_Write_Function writeIn, LV2UI_Controller controllerIn,
                          const LV2_Feature* const* features)
    : plugin (pluginIn),
      write (writeIn),
      controller (controllerIn)
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    auto& processor = plugin.getProcessor();
    editor.reset (processor.createEditorIfNeeded());
    setOpaque (true);
    setSize (editor->getWidth(), editor->getHeight());
    addAndMakeVisible (*editor);

    for (uint32_t slot = 0; slot < LV2Ports::numParameters; ++slot)
        plugin.getParameter (slot).addListener (this);

    auto* parent = LV2HostOptions::findFeature (features, LV2_UI__parent);
    // Without a parent feature the pointer is null, and JUCE opens a separate window.
    addToDesktop (0, const_cast<void*> (parent));
    setVisible (true);

    if (auto* resize = static_cast<const LV2UI_Resize*> (LV2HostOptions::findFeature (features, LV2_UI__resize)))
        resize->ui_resize (resize->handle, getWidth(), getHeight());
}

LV2EditorUi::~LV2EditorUi()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    // The parameters belong to the plug-in and outlive this window, so no listener may stay
    // behind.
    for (uint32_t slot = 0; slot < LV2Ports::numParameters; ++slot)
        plugin.getParameter (slot).removeListener (this);

    // The processor has to forget the editor before it is deleted.
    plugin.getProcessor().editorBeingDeleted (editor.get());
    editor.reset();
    removeFromDesktop();
}

LV2UI_Widget LV2EditorUi::getWidget()
{
    return reinterpret_cast<LV2UI_Widget> (getWindowHandle());
}

int LV2EditorUi::idle()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    // Passing true makes the call return when the queue is empty, so the host's thread does not
    // block.
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }

    // Zero tells the host that the window is still open.
    return 0;
}

int LV2EditorUi::findSlot (int parameterIndex) const
{
    for (uint32_t slot = 0; slot < LV2Ports::numParameters; ++slot)
        if (plugin.getParameter (slot).getParameterIndex() == parameterIndex)
            return (int) slot;

    return -1;
}

// Changes that the plug-in makes from its ports on the audio thread come
// from the host already; only the face's own, on this thread, go back.
void LV2EditorUi::parameterValueChanged (int parameterIndex, float newValue)
{
    const auto slot = findSlot (parameterIndex);
    if (slot < 0 || ! juce::MessageManager::getInstance()->isThisTheMessageThread())
        return;

    // The listener gets a normalised value, but the port takes the parameter's own range: on a
    // linear range of 0 to 10, 0.5 is sent as 5.
    const auto value = plugin.getParameter ((uint32_t) slot).convertFrom0to1 (newValue);
    // Format 0 is LV2's plain float for a control port.
    write (controller, LV2Ports::firstParameter + (uint32_t) slot, sizeof (float), 0, &value);
}
