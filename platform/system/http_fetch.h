#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace korvel::platform {

// Plain HTTP(S) GETs through libcurl, for the update feed and downloads. Redirects are followed
// (to http and https only), an HTTP status of 400 or above is a failure, and the body is capped
// while it is read: a server that sends more than the cap is cut off, never buffered or written
// whole. Blocking; any thread may call these.

struct FetchLimits {
  std::uint64_t max_bytes = 1024 * 1024;
  std::chrono::seconds timeout{15};
};

// Why a fetch failed. `setup`: the transfer could not even be prepared (no handle, bad address);
// `transfer`: the network, the server, an HTTP error status, the time limit or the size cap;
// `too_large`: the body passed `max_bytes` (reported separately so callers can word it);
// `write`: the target file could not be written.
struct FetchError {
  enum class Kind { setup, transfer, too_large, write };
  Kind kind;
  std::string message;  // libcurl's or the system's description
};

// The whole body as bytes.
[[nodiscard]] std::expected<std::string, FetchError> http_get_text(const std::string& url, const FetchLimits& limits);

// Streams the body into `target` (created or emptied). On failure the partial file stays for the
// caller to remove. Answers the number of bytes written.
[[nodiscard]] std::expected<std::uint64_t, FetchError> http_get_file(const std::string& url,
                                                                     const std::filesystem::path& target,
                                                                     const FetchLimits& limits);

}  // namespace korvel::platform
