/*
 * Wraps the offline renders, the cube writer and the modifier-key query in C functions, turning
 * render and cube results and exceptions into 1, or 0 plus a message. The two render entries first
 * log what the plan leaves out, then hand the same plan text to the engine. An engine error with
 * empty text is replaced by a fixed one, so the caller still gets a reason.
 */
#include "engine/korvel_native.h"

#include "engine/colour_cube.h"
#include "engine/engine_context.h"
#include "engine/entry_text.h"
#include "engine/modifier_keys.h"
#include "engine/offline_render.h"
#include "engine/render_coverage.h"
#include "platform/system/text.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using korvel::engine::entry_failure;

// Writes to the engine log the line naming what a render of the plan leaves out, if anything.
void log_left_out(std::string_view plan_text) {
  // Parsed here for the log alone: a plan that does not parse adds no line, and the caller goes on
  // to the render.
  const auto plan = korvel::engine::parse_composition_plan(plan_text);
  if (!plan) return;
  if (auto line = korvel::engine::left_out_line(*plan)) korvel::engine::append_engine_log(*line);
}

}  // namespace

extern "C" {

uint8_t korvel_native_render_plan_to_file(const char* plan_json, const char* out_path, char* err, size_t err_len) {
  try {
    // Null must be refused before log_left_out, whose string_view parameter would read through the
    // pointer.
    if (plan_json == nullptr) return entry_failure("invalid plan json", err, err_len);
    if (out_path == nullptr) return entry_failure("export failed", err, err_len);
    log_left_out(plan_json);
    auto rendered = korvel::engine::render_plan_to_file(plan_json, out_path);
    if (!rendered) return entry_failure(rendered.error().empty() ? "export failed" : rendered.error(), err, err_len);
    return 1;
  } catch (const std::exception& e) {
    // Standard exceptions keep their own text, others get the fixed one; neither may cross into C
    // callers.
    return entry_failure(e.what(), err, err_len);
  } catch (...) {
    return entry_failure("export failed", err, err_len);
  }
}

uint8_t korvel_native_render_frame_to_png(const char* plan_json, const char* out_path, char* err, size_t err_len,
                                          double seconds) {
  try {
    if (out_path == nullptr) return entry_failure("cannot write png", err, err_len);
    // Unlike the file render, a null plan is not refused here: text_arg makes it empty text and
    // the renderer decides.
    log_left_out(korvel::engine::text_arg(plan_json));
    auto rendered = korvel::engine::render_frame_to_png(korvel::engine::text_arg(plan_json), out_path, seconds);
    if (!rendered) return entry_failure(rendered.error().empty() ? "no frame" : rendered.error(), err, err_len);
    return 1;
  } catch (const std::exception& e) {
    return entry_failure(e.what(), err, err_len);
  } catch (...) {
    return entry_failure("no frame", err, err_len);
  }
}

uint8_t korvel_hdr_cube_file(const char* from_kind, const char* to_kind, int32_t size, const char* out_path, char* err,
                             size_t err_len) {
  try {
    // The null test comes first so that the UTF-8 check is not handed a null pointer.
    if (out_path == nullptr || !korvel::platform::is_valid_utf8(out_path))
      return entry_failure("write failed", err, err_len);
    auto written = korvel::engine::write_hdr_cube_file(from_kind, to_kind, size, out_path);
    if (!written) return entry_failure(written.error().empty() ? "write failed" : written.error(), err, err_len);
    return 1;
  } catch (...) {
    return entry_failure("write failed", err, err_len);
  }
}

// Pairs with the malloc in heap_text, so memory from `new` must not be passed here.
void korvel_free_cstring(char* text) { std::free(text); }

int32_t korvel_current_modifier_keys(void) { return korvel::engine::current_modifier_keys(); }

void korvel_set_modifier_keys_source(int32_t (*source)(void)) { korvel::engine::set_modifier_keys_source(source); }

}  // extern "C"
