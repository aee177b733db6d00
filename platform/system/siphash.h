#pragma once

#include <cstdint>
#include <span>

namespace korvel::platform {

// A 64-bit SipHash-1-3 of the bytes with both keys zero: a stable identity of cache entries and
// plug-in states, the same across runs and machines. Not a secret-keyed hash. Any thread.
[[nodiscard]] std::uint64_t siphash13(std::span<const std::uint8_t> bytes) noexcept;

}  // namespace korvel::platform
