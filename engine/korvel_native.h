#pragma once

// The engine's flat entry points for the editor and the render tool. Text is NUL-terminated UTF-8;
// a failing entry returns false (0) and writes its message into the caller's buffer (when the
// pointer is not NULL and the length above 0; untouched on success, so callers clear it first).
// JSON results are heap text released with korvel_free_cstring.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Native preview player (the editor links it; the render tool does not). One player per process,
// made by the first attach and shown under the attached web view. Every entry does its work on the
// main thread (called from another thread it waits for it). Before the first attach the entries do
// nothing, except that set_volume keeps its values for later and set_timeline fails with "native
// preview is not attached".
int32_t korvel_native_preview_is_available(void);
uint8_t korvel_native_preview_attach(void* web_view, double r, double g, double b);
void korvel_native_preview_detach(void);
void korvel_native_preview_set_frame(uint8_t visible, double x, double y, double width, double height, double clip_x,
                                     double clip_y, double clip_width, double clip_height);
uint8_t korvel_native_preview_set_timeline(const char* plan_json, char* err, size_t err_len);
void korvel_native_preview_play(double at_seconds, double rate);
void korvel_native_preview_pause(void);
void korvel_native_preview_seek(uint8_t exact, double seconds);
void korvel_native_preview_set_volume(uint8_t muted, double volume);
void korvel_native_preview_state(double* seconds, double* rate, int32_t* status, int32_t* playing);
void korvel_native_preview_refresh(void);
// Where the preview's sound goes: 0 not asked yet, 1 the desktop's sound server, 2 nowhere (no
// sound server: the player plays silently on the system clock).
int32_t korvel_native_preview_sound_output(void);

// Offline render; both block the calling thread until done.
uint8_t korvel_native_render_plan_to_file(const char* plan_json, const char* out_path, char* err, size_t err_len);
uint8_t korvel_native_render_frame_to_png(const char* plan_json, const char* out_path, char* err, size_t err_len,
                                          double seconds);

// Colour cube between two colour kinds ("sdr", "hlg", "pq", …; NULL reads as "sdr") as a .cube
// file of size 2..129 (clamped).
uint8_t korvel_hdr_cube_file(const char* from_kind, const char* to_kind, int32_t size, const char* out_path, char* err,
                             size_t err_len);

// Releases a JSON result of any entry; NULL is allowed.
void korvel_free_cstring(char* text);

// Modifier keys held right now: 1 Ctrl (the command key), 2 Shift, 4 Alt, 8 Super; other bits 0.
// The engine knows no display: it asks the source the program installed, and answers 0 while none
// is installed (as in the render tool). Any thread.
int32_t korvel_current_modifier_keys(void);
// Installs the query korvel_current_modifier_keys answers from; NULL removes it. Any thread.
void korvel_set_modifier_keys_source(int32_t (*source)(void));

#ifdef __cplusplus
}
#endif
