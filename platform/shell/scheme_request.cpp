/*
 * Reads the body and headers of a page request and builds its answer. finish_text and finish_json
 * turn their value into bytes and pass them to finish_request, which sets status and headers and
 * hands the response to WebKit.
 */
#include "platform/shell/scheme_request.h"

#include "platform/system/text.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <vector>

namespace korvel::platform {

// A request without a body stream gives an empty body, which callers can tell apart from the
// nothing that means too large.
std::optional<Bytes> read_request_body(WebKitURISchemeRequest* request, std::size_t limit) {
  Bytes body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  std::vector<std::uint8_t> chunk(256 * 1024);
  bool too_large = false;
  for (;;) {
    gssize got = g_input_stream_read(stream, chunk.data(), chunk.size(), nullptr, nullptr);
    if (got <= 0) break;
    // Checked before appending, so the body never grows past the limit. At 64 MiB, 256 full chunks
    // of 256 KiB just fit and one more byte is refused.
    if (body.size() + static_cast<std::size_t>(got) > limit) {
      too_large = true;
      break;
    }
    body.insert(body.end(), chunk.begin(), chunk.begin() + got);
  }
  // The getter hands over a reference, so both ways out of the loop must pass here.
  g_object_unref(stream);
  if (too_large) return std::nullopt;
  return body;
}

std::map<std::string, std::string> read_request_headers(WebKitURISchemeRequest* request) {
  std::map<std::string, std::string> headers;
  SoupMessageHeaders* native = webkit_uri_scheme_request_get_http_headers(request);
  if (!native) return headers;
  // A header that appears twice keeps its last value, since each assignment replaces the one
  // before.
  soup_message_headers_foreach(
      native,
      [](const char* name, const char* value, gpointer data) {
        (*static_cast<std::map<std::string, std::string>*>(data))[ascii_lower(name)] = value;
      },
      &headers);
  return headers;
}

void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type, Bytes body,
                    const std::string& allowed_origin) {
  // The buffer moves to the heap so WebKit can read it after this function returns, without
  // another copy. The free function deletes it when the last reference to the GBytes goes.
  auto* heap = new Bytes(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      heap->data(), heap->size(), [](gpointer data) { delete static_cast<Bytes*>(data); }, heap);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  const char* reason = status == 200 ? "OK" : status == 404 ? "Not Found" : status == 403 ? "Forbidden" : "Bad Request";
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The page reads the type from the headers; the response's own type is not exposed to fetch.
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", allowed_origin.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  // The response takes ownership of the headers, so they are not released below.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void finish_text(WebKitURISchemeRequest* request, int status, std::string_view text, const std::string& origin) {
  finish_request(request, status, "text/plain; charset=utf-8", Bytes(text.begin(), text.end()), origin);
}

void finish_json(WebKitURISchemeRequest* request, const nlohmann::json& value, const std::string& origin) {
  std::string text = dump_json(value);
  finish_request(request, 200, "application/json", Bytes(text.begin(), text.end()), origin);
}

std::string dump_json(const nlohmann::json& value) {
  // The library's default handler throws on invalid UTF-8; replacing the bad bytes keeps one
  // broken string from costing the whole answer.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace korvel::platform
