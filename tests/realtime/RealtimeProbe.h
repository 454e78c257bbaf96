#pragma once

// Counts what the calling thread does that a real-time thread must not:
// heap allocations and frees (every operator new/delete form and the malloc
// family) and lock acquisitions (pthread mutexes, read-write locks and spin
// locks), but only while a probe is alive on that thread. The counting
// replacements live in RealtimeProbe.cpp and take over the whole test binary.
class RealtimeProbe
{
public:
    RealtimeProbe() noexcept;
    ~RealtimeProbe();

    RealtimeProbe (const RealtimeProbe&) = delete;
    RealtimeProbe& operator= (const RealtimeProbe&) = delete;

    long allocations() const noexcept;
    long deallocations() const noexcept;
    long locks() const noexcept;
};
