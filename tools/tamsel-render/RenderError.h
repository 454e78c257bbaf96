#pragma once

#include <stdexcept>

// A failure the user can act on: main prints its message as one line and
// exits non-zero. Anything else that goes wrong is a bug.
class RenderError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
