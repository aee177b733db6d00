#include "engine/transition_entries.h"

#include "engine/transition_checks.h"
#include "engine/transition_plugins.h"
#include "platform/system/text.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

using nlohmann::json;

// Text arguments: NULL reads as empty; bytes that are not UTF-8 name nothing.
std::string text_of(const char* text) {
  if (text == nullptr) return {};
  std::string value(text);
  return korvel::platform::is_valid_utf8(value) ? value : std::string();
}

std::optional<std::string> root_of(const char* text) {
  if (text == nullptr) return std::nullopt;
  return text_of(text);
}

// The value as compact JSON on the heap (malloc, released by korvel_free_cstring); "null" when it
// cannot be written.
char* json_cstring(const json& value) {
  std::string text;
  try {
    text = value.dump(-1, ' ', false, json::error_handler_t::strict);
  } catch (...) {
    text = "null";
  }
  char* heap = static_cast<char*>(std::malloc(text.size() + 1));
  if (heap == nullptr) return nullptr;
  std::memcpy(heap, text.c_str(), text.size() + 1);
  return heap;
}

// Runs `make` and answers its JSON; an unexpected failure inside answers {"ok": false, ...} in
// the entry's own failure form.
template <typename Make>
char* answer(Make make, const json& failure) {
  try {
    return json_cstring(make());
  } catch (...) {
    return json_cstring(failure);
  }
}

}  // namespace

extern "C" {

void korvel_transitions_set_folders(const char* builtin_root, const char* user_root) {
  try {
    korvel::engine::KVTransitionsSetFolders(root_of(builtin_root), root_of(user_root));
  } catch (...) {
    // An entry without a result cannot fail visibly.
  }
}

char* korvel_transitions_list_json(int32_t reload) {
  return answer(
      [&] {
        if (reload != 0) korvel::engine::KVTransitionsReload();
        return korvel::engine::KVTransitionsList();
      },
      json::array());
}

char* korvel_transitions_validate_json(const char* folder) {
  return answer([&] { return korvel::engine::KVTransitionsValidateFolder(text_of(folder)); },
                json{{"ok", 0}, {"errors", json::array({"failed to validate"})}});
}

char* korvel_transitions_thumbnail_json(const char* plugin_id, int32_t frames, int32_t width, int32_t height) {
  return answer([&] { return korvel::engine::KVTransitionsThumbnailSprite(text_of(plugin_id), frames, width, height); },
                json{{"ok", false}, {"error", "轉場算不出畫面"}});
}

char* korvel_transitions_edges_json(const char* plugin_id_or_folder) {
  return answer([&] { return korvel::engine::transition_edges(text_of(plugin_id_or_folder)); },
                json{{"ok", false}, {"problems", json::array({"算不出畫面"})}});
}

}  // extern "C"
