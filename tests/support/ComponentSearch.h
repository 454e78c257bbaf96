#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The editor keeps its parts private: the tests and the tools reach them as
// a user meets them, as the children of a component in stacking order.
namespace TestSupport
{
    template <typename ChildType>
    std::vector<ChildType*> childrenOfType (juce::Component& parent)
    {
        std::vector<ChildType*> found;

        for (auto* child : parent.getChildren())
            if (auto* typed = dynamic_cast<ChildType*> (child))
                found.push_back (typed);

        return found;
    }

    // The first of them, or nullptr.
    template <typename ChildType>
    ChildType* findChild (juce::Component& parent)
    {
        const auto found = childrenOfType<ChildType> (parent);
        return found.empty() ? nullptr : found.front();
    }
}
