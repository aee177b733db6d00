#pragma once

#include "engine/player/preview_player.h"

#include <expected>
#include <string>
#include <string_view>

// The editor's native preview: one player per process, made by the first attach and never freed,
// shown under the attached web view. The editor calls these functions; the flat entries
// korvel_native_preview_* of engine/korvel_native.h wrap them for other callers. Every function
// does its work on the main thread (called from another thread it waits for it), and none throws.
// Before the first attach they do nothing, except that set_volume keeps its values for later and
// set_timeline fails with "native preview is not attached".
namespace korvel::engine {

// Always true here: the player decodes in software.
[[nodiscard]] bool native_preview_is_available() noexcept;
// Shows the preview under `web_view` (a GtkWidget inside a window) with the background colour
// (r, g, b) in 0..1; false when it is no such widget or the view cannot be made.
[[nodiscard]] bool native_preview_attach(void* web_view, double r, double g, double b) noexcept;
void native_preview_detach() noexcept;
// Where the video rectangle and its visible part lie in the web view, in page pixels.
void native_preview_set_frame(bool visible, double x, double y, double width, double height, double clip_x,
                              double clip_y, double clip_width, double clip_height) noexcept;
// Loads a composition plan (JSON text); fails with the player's message.
[[nodiscard]] std::expected<void, std::string> native_preview_set_timeline(std::string_view plan_json) noexcept;
void native_preview_play(double at_seconds, double rate) noexcept;
void native_preview_pause() noexcept;
void native_preview_seek(bool exact, double seconds) noexcept;
void native_preview_set_volume(bool muted, double volume) noexcept;
// The player's state; all zero (paused, nothing loaded, sound not asked yet) before the first attach.
[[nodiscard]] PreviewPlayerState native_preview_state() noexcept;
// Makes the paused frame again.
void native_preview_refresh() noexcept;

}  // namespace korvel::engine
