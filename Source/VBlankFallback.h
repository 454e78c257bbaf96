#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Puts a component's repaints on the screen at the face's frame rate while its
// window sends no vertical-blank callbacks. JUCE's Windows window collects
// repaints and hands them to Windows only at a vertical blank, which never
// comes where IDXGIOutput::WaitForVBlank fails (Wine, some remote desktops
// and virtual machines); the face would then stay on its first frame. Where
// the callbacks arrive, as on Linux and real Windows, this does nothing.
class VBlankFallback : private juce::Timer
{
public:
    explicit VBlankFallback (juce::Component& component);
    ~VBlankFallback() override;

private:
    void timerCallback() override;

    juce::Component& component;
    bool sawVBlank = false;
    juce::VBlankAttachment vBlank;
};
