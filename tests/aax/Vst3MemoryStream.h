/*
 * Declares a stream that a caller can keep on the stack, pass to a plug-in as an IBStream and then
 * read back as plain bytes. Its reference count is kept for the interface's sake and never frees
 * the object, so the stream must outlive every pointer given out.
 */
#pragma once

#include "pluginterfaces/base/ibstream.h"

#include <atomic>
#include <cstdint>
#include <vector>

// A growable in-memory IBStream, as a VST3 host hands one to getState and
// setState.
class Vst3MemoryStream final : public Steinberg::IBStream
{
public:
    Vst3MemoryStream() = default;
    explicit Vst3MemoryStream (std::vector<uint8_t> initialData) : data (std::move (initialData)) {}

    // Returns a reference into the stream, so copy the bytes if they must outlive it.
    const std::vector<uint8_t>& getData() const noexcept { return data; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queriedIID, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; } // owned by the caller, never deleted here

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 position, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* position) override;

private:
    std::vector<uint8_t> data;
    size_t cursor = 0;
    // Starts at 1 for the creator's own reference.
    std::atomic<Steinberg::uint32> references { 1 };
};
