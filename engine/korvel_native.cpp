#include "engine/korvel_native.h"

#include "engine/colour_cube.h"
#include "engine/engine_context.h"
#include "engine/offline_render.h"
#include "engine/render_coverage.h"
#include "platform/system/text.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Copies at most length − 1 bytes, fills the rest with NUL and ends with NUL. A message that is
// not UTF-8 is replaced by "unknown error".
void bounded_copy(char* buffer, size_t length, std::string_view message) {
  if (buffer == nullptr || length == 0) return;
  if (!korvel::platform::is_valid_utf8(message)) message = "unknown error";
  const size_t n = std::min(message.size(), length - 1);
  std::memcpy(buffer, message.data(), n);
  std::memset(buffer + n, 0, length - n);
}

// Copies the message truncated to length − 1 bytes and NUL-terminated.
void formatted_copy(char* buffer, size_t length, std::string_view message) {
  if (buffer == nullptr || length == 0) return;
  const size_t n = std::min(message.size(), length - 1);
  std::memcpy(buffer, message.data(), n);
  buffer[n] = '\0';
}

// Writes to the engine log the line naming what a render of the plan leaves out, if anything.
void log_left_out(std::string_view plan_text) {
  const auto plan = korvel::engine::parse_composition_plan(plan_text);
  if (!plan) return;
  if (auto line = korvel::engine::left_out_line(*plan)) korvel::engine::append_engine_log(*line);
}

// Text arguments: NULL reads as empty; bytes that are not UTF-8 name nothing.
std::string_view text_of(const char* text) { return text == nullptr ? std::string_view{} : std::string_view{text}; }

// Where korvel_current_modifier_keys reads the keyboard; installed by the program.
std::atomic<int32_t (*)(void)> modifier_keys_source{nullptr};

}  // namespace

extern "C" {

uint8_t korvel_native_render_plan_to_file(const char* plan_json, const char* out_path, char* err, size_t err_len) {
  try {
    if (plan_json == nullptr) {
      bounded_copy(err, err_len, "invalid plan json");
      return 0;
    }
    if (out_path == nullptr) {
      bounded_copy(err, err_len, "export failed");
      return 0;
    }
    log_left_out(plan_json);
    auto rendered = korvel::engine::render_plan_to_file(plan_json, out_path);
    if (!rendered) {
      bounded_copy(err, err_len, rendered.error().empty() ? "export failed" : rendered.error());
      return 0;
    }
    return 1;
  } catch (const std::exception& e) {
    bounded_copy(err, err_len, e.what());
  } catch (...) {
    bounded_copy(err, err_len, "export failed");
  }
  return 0;
}

uint8_t korvel_native_render_frame_to_png(const char* plan_json, const char* out_path, char* err, size_t err_len,
                                          double seconds) {
  try {
    if (out_path == nullptr) {
      bounded_copy(err, err_len, "cannot write png");
      return 0;
    }
    log_left_out(text_of(plan_json));
    auto rendered = korvel::engine::render_frame_to_png(text_of(plan_json), out_path, seconds);
    if (!rendered) {
      bounded_copy(err, err_len, rendered.error().empty() ? "no frame" : rendered.error());
      return 0;
    }
    return 1;
  } catch (const std::exception& e) {
    bounded_copy(err, err_len, e.what());
  } catch (...) {
    bounded_copy(err, err_len, "no frame");
  }
  return 0;
}

uint8_t korvel_hdr_cube_file(const char* from_kind, const char* to_kind, int32_t size, const char* out_path, char* err,
                             size_t err_len) {
  try {
    if (out_path == nullptr || !korvel::platform::is_valid_utf8(out_path)) {
      formatted_copy(err, err_len, "write failed");
      return 0;
    }
    auto written = korvel::engine::write_hdr_cube_file(from_kind, to_kind, size, out_path);
    if (!written) {
      formatted_copy(err, err_len, written.error().empty() ? "write failed" : written.error());
      return 0;
    }
    return 1;
  } catch (...) {
    formatted_copy(err, err_len, "write failed");
  }
  return 0;
}

void korvel_free_cstring(char* text) { std::free(text); }

int32_t korvel_current_modifier_keys(void) {
  int32_t (*source)(void) = modifier_keys_source.load();
  return source == nullptr ? 0 : source() & 15;
}

void korvel_set_modifier_keys_source(int32_t (*source)(void)) { modifier_keys_source.store(source); }

}  // extern "C"
