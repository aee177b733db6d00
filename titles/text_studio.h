#pragma once

#include "platform/shell/command_call.h"
#include "platform/shell/shell_app.h"

#include <expected>
#include <string>
#include <string_view>

// The Text Studio window: a window of its own, labelled "text-studio", whose page
// ("text-studio.html") runs the standalone studio. It is built by the shell like the main window,
// on the same web context and website data manager, so page storage is shared and the shell's
// events reach it as they reach every window; it gets the same page bridge and capability as the
// main window. Its header drags the window through the page's `start_dragging` built-in.
namespace korvel::titles {

inline constexpr std::string_view text_studio_window_label = "text-studio";

// What opening and closing the window fail with, each followed by the error text.
inline constexpr std::string_view text_studio_open_failed = "無法打開字卡工作室：";
inline constexpr std::string_view text_studio_close_failed = "無法關閉字卡工作室：";

// The window as it is built: its page, title "字卡工作室", 1600 × 960 points, at least 1000 × 640.
[[nodiscard]] platform::ShellWindowSpec text_studio_window_spec();

// Brings an existing studio window forward (un-minimised, shown, focused, failures of each step
// ignored), or builds it and then maximises it. Fails only when building fails. However the built
// window goes later, every window then hears "text-studio:closed". Main thread only.
[[nodiscard]] std::expected<void, std::string> open_text_studio_window(platform::ShellApp& shell);

// Closes the studio window when there is one (a failure fails with nothing else done), then gives
// the main window focus when it exists. Main thread only.
[[nodiscard]] std::expected<void, std::string> close_text_studio_window(platform::ShellApp& shell);

// Sets the handlers of `open_text_studio_window` (a background command: the window work is queued
// to the main thread and the call waits for it) and `close_text_studio_window` (an interface
// command). Both answer null.
[[nodiscard]] std::expected<void, std::string> register_text_studio_commands(platform::CallHandlerTable& table);

}  // namespace korvel::titles
