#pragma once

// The flat entries of the transition plug-ins for the editor and the render tool. Text arguments
// are NUL-terminated UTF-8 (NULL reads as the empty text); JSON results are compact heap text,
// released with korvel_free_cstring, never NULL. Any thread.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Stores both roots (either may be NULL: no such root) and reloads, compiling every plug-in.
void korvel_transitions_set_folders(const char* builtin_root, const char* user_root);
// The list entries in load order; `reload` non-zero rescans the roots first.
char* korvel_transitions_list_json(int32_t reload);
// The validation report of a folder loaded as a user plug-in, never registered.
char* korvel_transitions_validate_json(const char* folder);
// The thumbnail strip of a registered plug-in.
char* korvel_transitions_thumbnail_json(const char* plugin_id, int32_t frames, int32_t width, int32_t height);
// The edge check of a plug-in id or folder.
char* korvel_transitions_edges_json(const char* plugin_id_or_folder);

#ifdef __cplusplus
}
#endif
