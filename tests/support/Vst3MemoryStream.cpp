/*
 * Keeps one position for reading and writing over a byte vector: write() moves it forward, so a
 * reader has to rewind or seek first. Running out of data is not an error; read() then reports
 * fewer bytes, down to zero.
 */
#include "Vst3MemoryStream.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;

Vst3MemoryStream::Vst3MemoryStream (std::vector<char> initialBytes) : bytes (std::move (initialBytes)) {}

tresult PLUGIN_API Vst3MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (buffer == nullptr || numBytes < 0)
        return kInvalidArgument;

    // The inner min stops the unsigned subtraction from wrapping when seek() has gone past the
    // end.
    const auto available = bytes.size() - std::min (position, bytes.size());
    const auto count = std::min (available, (std::size_t) numBytes);
    std::memcpy (buffer, bytes.data() + position, count);
    position += count;

    if (numBytesRead != nullptr)
        *numBytesRead = (int32) count;

    return kResultOk;
}

tresult PLUGIN_API Vst3MemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (buffer == nullptr || numBytes < 0)
        return kInvalidArgument;

    // Only growth happens here: overwriting in the middle keeps the bytes behind, and a gap left
    // by seeking past the end is filled with zeros.
    if (bytes.size() < position + (std::size_t) numBytes)
        bytes.resize (position + (std::size_t) numBytes);

    std::memcpy (bytes.data() + position, buffer, (std::size_t) numBytes);
    position += (std::size_t) numBytes;

    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;

    return kResultOk;
}

tresult PLUGIN_API Vst3MemoryStream::seek (int64 pos, int32 mode, int64* result)
{
    int64 base = 0;

    switch (mode)
    {
        case kIBSeekSet: base = 0; break;
        case kIBSeekCur: base = (int64) position; break;
        case kIBSeekEnd: base = (int64) bytes.size(); break;
        default: return kInvalidArgument;
    }

    // A target before the start is refused and the position stays put; one past the end is
    // allowed.
    if (base + pos < 0)
        return kInvalidArgument;

    position = (std::size_t) (base + pos);

    if (result != nullptr)
        *result = (int64) position;

    return kResultTrue;
}

tresult PLUGIN_API Vst3MemoryStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;

    *pos = (int64) position;
    return kResultTrue;
}

tresult PLUGIN_API Vst3MemoryStream::queryInterface (const TUID queriedIID, void** object)
{
    if (FUnknownPrivate::iidEqual (queriedIID, IBStream::iid) || FUnknownPrivate::iidEqual (queriedIID, FUnknown::iid))
    {
        // The caller receives a counted reference, as COM rules ask.
        addRef();
        *object = static_cast<IBStream*> (this);
        return kResultOk;
    }

    *object = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API Vst3MemoryStream::addRef() { return ++refCount; }
uint32 PLUGIN_API Vst3MemoryStream::release() { return --refCount; }
