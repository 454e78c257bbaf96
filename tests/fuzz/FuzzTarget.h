#pragma once

#include <cstddef>
#include <cstdint>

// The entry point that libFuzzer, or the corpus replay, calls with each input.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
