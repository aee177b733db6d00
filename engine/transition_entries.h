#pragma once

// The entries of the transition plug-ins for the editor and the render tool, in two forms: C++
// functions for callers in this process, and flat C entries that wrap them. Neither throws: an
// unexpected failure inside answers the entry's own failure form. Any thread.
//
// Flat entries: text arguments are NUL-terminated UTF-8 (NULL reads as the empty text, bytes that
// are not UTF-8 as the empty text too); JSON results are compact heap text, released with
// korvel_free_cstring, never NULL.

#include <stdint.h>

#ifdef __cplusplus
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace korvel::engine {

// Stores both roots (either may be absent: no such root; one that is not UTF-8 names no folder) and
// reloads, compiling every plug-in.
void transitions_set_folders(std::optional<std::string> builtin_root, std::optional<std::string> user_root) noexcept;
// The same, with the plug-ins compiled on a thread of its own; look-ups wait for that load.
void transitions_set_folders_in_background(std::optional<std::string> builtin_root,
                                           std::optional<std::string> user_root) noexcept;
// The list entries in load order; `reload` rescans the roots first. An empty list on failure.
[[nodiscard]] nlohmann::json transitions_list_json(bool reload) noexcept;
// The validation report of a folder loaded as a user plug-in, never registered.
[[nodiscard]] nlohmann::json transitions_validate_json(const std::string& folder) noexcept;
// The thumbnail strip of a registered plug-in.
[[nodiscard]] nlohmann::json transitions_thumbnail_json(const std::string& plugin_id, int32_t frames, int32_t width,
                                                        int32_t height) noexcept;
// The edge check of a plug-in id or folder.
[[nodiscard]] nlohmann::json transitions_edges_json(const std::string& plugin_id_or_folder) noexcept;

}  // namespace korvel::engine

extern "C" {
#endif

void korvel_transitions_set_folders(const char* builtin_root, const char* user_root);
char* korvel_transitions_list_json(int32_t reload);
char* korvel_transitions_validate_json(const char* folder);
char* korvel_transitions_thumbnail_json(const char* plugin_id, int32_t frames, int32_t width, int32_t height);
char* korvel_transitions_edges_json(const char* plugin_id_or_folder);

#ifdef __cplusplus
}
#endif
