#pragma once

#include "InterruptCleanup.h"

#include <juce_core/juce_core.h>

#include <memory>

// A file the renderer makes (OUT or a plot), written under a hidden name
// beside its target and renamed over it only once complete, so it appears
// whole or not at all. As cp does, a symbolic link is written through to
// the file it points at, and an existing file that this user may not write
// is refused, even where the folder would let it be replaced.
class OutputFile
{
public:
    // Throws RenderError if the target may not be written; what names the
    // file in messages ("OUT", "the plot").
    OutputFile (const juce::File& requested, const juce::String& what);

    // Where to write until commit.
    const juce::File& getTemporary() const { return temporary.getFile(); }

    // The file that commit replaces: the requested one with its links followed.
    const juce::File& getTarget() const { return target; }

    // Puts the finished file in place, with the permissions of the file it
    // replaces; throws RenderError if it cannot.
    void commit();

private:
    const juce::File target;
    const juce::String what;
    const juce::TemporaryFile temporary;
    const InterruptCleanup cleanup;
};
