#pragma once

#include "RenderOptions.h"

// One render from IN to OUT: opens and checks both files, renders into a
// hidden temporary file beside OUT and renames it to OUT only once it is
// complete and reads back whole. Returns the one-line summary; throws
// RenderError, leaving no OUT behind, on any failure.
class RenderJob
{
public:
    explicit RenderJob (const RenderOptions& options);

    juce::String run();

private:
    void checkFiles() const;

    const RenderOptions& options;
};
