/*
 * Implements a byte stream over a vector with a single cursor, which reading, writing and seeking
 * all move. Reads stop at the end of the data, while writes overwrite what is there and grow the
 * vector when they pass its end.
 */
#include "Vst3MemoryStream.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;

tresult PLUGIN_API Vst3MemoryStream::queryInterface (const TUID queriedIID, void** object)
{
    if (FUnknownPrivate::iidEqual (queriedIID, IBStream::iid) || FUnknownPrivate::iidEqual (queriedIID, FUnknown::iid))
    {
        // The caller receives a counted reference and has to release it.
        addRef();
        *object = static_cast<IBStream*> (this);
        return kResultOk;
    }

    *object = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API Vst3MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (buffer == nullptr || numBytes < 0)
        return kInvalidArgument;

    // With 10 bytes held and the cursor at 8, a request for 5 gives 2. At or past the end the
    // count is 0, and the result is still kResultOk.
    const auto count = std::min ((size_t) numBytes, data.size() - std::min (cursor, data.size()));
    std::memcpy (buffer, data.data() + cursor, count);
    cursor += count;

    if (numBytesRead != nullptr)
        *numBytesRead = (int32) count;

    return kResultOk;
}

tresult PLUGIN_API Vst3MemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (buffer == nullptr || numBytes < 0)
        return kInvalidArgument;

    // With 10 bytes held and the cursor at 8, writing 5 grows the data to 13.
    if (cursor + (size_t) numBytes > data.size())
        data.resize (cursor + (size_t) numBytes);

    std::memcpy (data.data() + cursor, buffer, (size_t) numBytes);
    cursor += (size_t) numBytes;

    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;

    return kResultOk;
}

tresult PLUGIN_API Vst3MemoryStream::seek (int64 position, int32 mode, int64* result)
{
    int64 base = 0;

    if (mode == kIBSeekCur)
        base = (int64) cursor;
    else if (mode == kIBSeekEnd)
        base = (int64) data.size();
    else if (mode != kIBSeekSet)
        return kInvalidArgument;

    if (base + position < 0)
        return kInvalidArgument;

    // A position past the end is allowed. The data stays as it is until a write, whose resize
    // fills the gap with zeros.
    cursor = (size_t) (base + position);

    if (result != nullptr)
        *result = (int64) cursor;

    return kResultOk;
}

tresult PLUGIN_API Vst3MemoryStream::tell (int64* position)
{
    if (position == nullptr)
        return kInvalidArgument;

    *position = (int64) cursor;
    return kResultOk;
}
