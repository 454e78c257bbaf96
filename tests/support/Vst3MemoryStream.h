#pragma once

#include <pluginterfaces/base/ibstream.h>

#include <atomic>
#include <vector>

// A growable in-memory IBStream, as a host hands one to getState and
// setState. The caller owns it, so the reference count never deletes it.
class Vst3MemoryStream final : public Steinberg::IBStream
{
public:
    Vst3MemoryStream() = default;
    explicit Vst3MemoryStream (std::vector<char> initialBytes);

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queriedIID, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    const std::vector<char>& getBytes() const noexcept { return bytes; }
    void rewind() noexcept { position = 0; }

private:
    std::vector<char> bytes;
    std::size_t position = 0;
    std::atomic<Steinberg::uint32> refCount { 1 };
};
