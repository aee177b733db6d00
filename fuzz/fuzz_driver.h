#pragma once

#include <cstddef>
#include <cstdint>

// One fuzz target: runs the reader under test on one input. It must return normally for every
// input (a refusal is a normal return); a crash, a sanitizer report or a hang is the fault found.
// The signature is the common one, so a target also runs under libFuzzer where that is available.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
