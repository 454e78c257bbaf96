#pragma once

// A one-line progress bar on stderr. It stays hidden unless stderr is a
// terminal and the run has already taken half a second, so short renders
// and logs see nothing of it.
class ProgressBar
{
public:
    ProgressBar();
    ~ProgressBar();

    void update (double fraction);

private:
    void clear();

    bool enabled;
    bool shown = false;
    double startMs, lastDrawMs = 0.0;
};
