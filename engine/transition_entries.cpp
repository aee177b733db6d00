/*
 * Puts a C interface over the transition functions and keeps exceptions from reaching its callers.
 * A C function turns its pointers into strings and calls the matching C++ entry, which is
 * `noexcept` and supplies a fixed fallback answer for failures. The JSON result is then written as
 * heap text for the caller. Setting the folders returns nothing, so failures there are swallowed.
 */
#include "engine/transition_entries.h"

#include "engine/entry_text.h"
#include "engine/transition_checks.h"
#include "engine/transition_plugins.h"
#include "platform/system/text.h"

#include <optional>
#include <string>

namespace korvel::engine {
namespace {

using nlohmann::json;

}  // namespace

namespace {

// A root that is not UTF-8 names no folder.
void drop_roots_not_utf8(std::optional<std::string>& builtin_root, std::optional<std::string>& user_root) {
  for (auto* root : {&builtin_root, &user_root}) {
    // `emplace()` leaves an empty string rather than no value, so a bad root stays distinct from
    // one that was not given.
    if (*root && !platform::is_valid_utf8(**root)) root->emplace();
  }
}

}  // namespace

void transitions_set_folders(std::optional<std::string> builtin_root, std::optional<std::string> user_root) noexcept {
  drop_roots_not_utf8(builtin_root, user_root);
  try {
    KVTransitionsSetFolders(std::move(builtin_root), std::move(user_root));
  } catch (...) {
    // An entry without a result cannot fail visibly.
  }
}

// Treats its roots exactly as the entry above does; only the engine call differs.
void transitions_set_folders_in_background(std::optional<std::string> builtin_root,
                                           std::optional<std::string> user_root) noexcept {
  drop_roots_not_utf8(builtin_root, user_root);
  try {
    KVTransitionsSetFoldersInBackground(std::move(builtin_root), std::move(user_root));
  } catch (...) {
    // An entry without a result cannot fail visibly.
  }
}

json transitions_list_json(bool reload) noexcept {
  return answer_or(
      [&] {
        // Reloading comes first so that the list reflects it, and a failure in either step leads
        // to the same empty array.
        if (reload) KVTransitionsReload();
        return KVTransitionsList();
      },
      json::array());
}

json transitions_validate_json(const std::string& folder) noexcept {
  return answer_or([&] { return KVTransitionsValidateFolder(folder); },
                   json{{"ok", 0}, {"errors", json::array({"failed to validate"})}});
}

json transitions_thumbnail_json(const std::string& plugin_id, int32_t frames, int32_t width, int32_t height) noexcept {
  // The fallback has the same keys and message as a failed render in KVTransitionsThumbnailSprite,
  // so callers handle one failure shape.
  return answer_or([&] { return KVTransitionsThumbnailSprite(plugin_id, frames, width, height); },
                   json{{"ok", false}, {"error", "轉場算不出畫面"}});
}

json transitions_edges_json(const std::string& plugin_id_or_folder) noexcept {
  return answer_or([&] { return transition_edges(plugin_id_or_folder); },
                   json{{"ok", false}, {"problems", json::array({"算不出畫面"})}});
}

}  // namespace korvel::engine

namespace {

using nlohmann::json;

// Text arguments: NULL reads as empty; bytes that are not UTF-8 name nothing.
std::string text_of(const char* text) {
  // Text that is not UTF-8 becomes empty, so an edge check on it skips the folder test and goes to
  // the lookup by id.
  const std::string_view value = korvel::engine::text_arg(text);
  return korvel::platform::is_valid_utf8(value) ? std::string(value) : std::string();
}

// Unlike `text_of`, this keeps NULL apart from empty text and leaves the UTF-8 check to
// `drop_roots_not_utf8`.
std::optional<std::string> root_of(const char* text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

// The value as compact JSON on the heap; "null" when it cannot be written.
char* json_cstring(const json& value) noexcept {
  try {
    // The strict handler throws on a string that is not valid UTF-8, so one bad string turns the
    // whole answer into "null".
    return korvel::engine::heap_text(value.dump(-1, ' ', false, json::error_handler_t::strict));
  } catch (...) {
    return korvel::engine::heap_text("null");
  }
}

}  // namespace

extern "C" {

// The `try` is for the string copies made by `root_of`, which happen before the `noexcept` entry
// is entered.
void korvel_transitions_set_folders(const char* builtin_root, const char* user_root) {
  try {
    korvel::engine::transitions_set_folders(root_of(builtin_root), root_of(user_root));
  } catch (...) {
    // An entry without a result cannot fail visibly.
  }
}

// No pointer to the returned text is kept here, so releasing it is up to the caller.
char* korvel_transitions_list_json(int32_t reload) {
  return json_cstring(korvel::engine::transitions_list_json(reload != 0));
}

char* korvel_transitions_validate_json(const char* folder) {
  return json_cstring(korvel::engine::transitions_validate_json(text_of(folder)));
}

// The numbers pass through unchecked and are clamped further down: 1 frame becomes 2, and a height
// of 4000 becomes 512.
char* korvel_transitions_thumbnail_json(const char* plugin_id, int32_t frames, int32_t width, int32_t height) {
  return json_cstring(korvel::engine::transitions_thumbnail_json(text_of(plugin_id), frames, width, height));
}

char* korvel_transitions_edges_json(const char* plugin_id_or_folder) {
  return json_cstring(korvel::engine::transitions_edges_json(text_of(plugin_id_or_folder)));
}

}  // extern "C"
