#pragma once

// Exported entries of the effect plug-ins (same conventions as engine/korvel_native.h: NUL-terminated
// UTF-8 in, false plus a message in the caller's buffer on failure, JSON results released with
// korvel_free_cstring). They run on the calling thread.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void korvel_effects_set_folders(const char* builtin_root, const char* user_root);
char* korvel_effects_list_json(int32_t reload);
char* korvel_effects_validate_json(const char* folder);
char* korvel_effects_image_stats_json(const char* image_path, int32_t max_edge);
uint8_t korvel_effects_render_rgba(const char* effect_id, uint32_t width, uint32_t height, uint8_t* rgba,
                                   const char* params_json, char* err, size_t err_len, double time_seconds);
uint8_t korvel_effects_render_image(const char* id_or_folder, const char* in_path, const char* out_png_path,
                                    const char* params_json, char* err, size_t err_len, double time_seconds);

#ifdef __cplusplus
}
#endif
