#pragma once

#include "platform/shell/command_registry.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace korvel::platform {

// Reading one request of the page scheme and giving it its one answer. Interface thread only.
// Every answer carries the page origin as the allowed origin and is never cached.

// The most a command body may hold: five frames of 8K RGBA, or one 16384 × 16384 frame, and a
// little over. A larger body is not read.
inline constexpr std::size_t kMaxCommandBody = (std::size_t{1} << 30) + 64 * 1024;
// Events and built-ins carry small JSON.
inline constexpr std::size_t kMaxEventBody = std::size_t{64} << 20;

// The whole request body (the web process hands it over in memory); nothing when it is larger
// than `limit`.
[[nodiscard]] std::optional<Bytes> read_request_body(WebKitURISchemeRequest* request,
                                                     std::size_t limit = kMaxCommandBody);
// The request headers, names in lower case.
[[nodiscard]] std::map<std::string, std::string> read_request_headers(WebKitURISchemeRequest* request);

// Answers the request with `body` of `content_type`.
void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type, Bytes body,
                    const std::string& allowed_origin);
void finish_text(WebKitURISchemeRequest* request, int status, std::string_view text, const std::string& origin);
void finish_json(WebKitURISchemeRequest* request, const nlohmann::json& value, const std::string& origin);

// JSON text as the pages get it: compact, invalid UTF-8 replaced.
[[nodiscard]] std::string dump_json(const nlohmann::json& value);

}  // namespace korvel::platform
