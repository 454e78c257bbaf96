#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The first direct child of the given type, in stacking order, or nullptr:
// how the tools reach the editor's meter and overlay, which it keeps private.
template <typename ChildType>
ChildType* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<ChildType*> (child))
            return typed;

    return nullptr;
}
