#pragma once

#include "platform/system/process.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one place that decides which executable runs for the media tools (`ffmpeg`, `ffprobe`) and
// the script runtime (`node`). Nothing is cached: every call reads the environment and the file
// system again, so a tool installed or removed while the program runs is noticed at the next call.
// No shared state; any thread may call these.
namespace korvel::project::media_tools {

enum class MediaTool { ffmpeg, ffprobe };

// "ffmpeg" / "ffprobe": the file name of the tool.
[[nodiscard]] std::string_view file_name(MediaTool tool) noexcept;
// "KORVEL_FFMPEG_PATH" / "KORVEL_FFPROBE_PATH": the variable that names the tool's file directly.
[[nodiscard]] std::string_view override_variable(MediaTool tool) noexcept;

// The program's own tool folder: KORVEL_BUNDLED_TOOL_DIR when set (and then only when it names an
// existing folder), else <executable>/../../Resources/runtime/bin when that folder exists.
[[nodiscard]] std::optional<std::filesystem::path> bundled_tool_dir();

// The exec effect plug-in roots in scan order: every non-empty entry of KORVEL_PLUGIN_DIRS (split at
// ":"), the data folder's "Plugins", then "plugins" beside the tool folder when that folder exists.
// None is tested for existence. The editor scans them and hands them to the render service.
[[nodiscard]] std::vector<std::filesystem::path> exec_plugin_roots();

// The fixed folders searched after the tool folder and before PATH: the package manager's
// (/usr/bin), then the administrator's (/usr/local/bin). Tests pass their own.
[[nodiscard]] const std::vector<std::filesystem::path>& system_tool_dirs();

// A child-process command for the located tool: only the program is set; callers add arguments and
// choose how to run it. Fails with "<VAR> 指定的工具不存在：<path>" when the override variable names no
// file (a set variable never falls back to the search), or "找不到 <tool>。…" when no candidate is
// found: the tool folder, the system tool folders, then the absolute entries of PATH.
[[nodiscard]] std::expected<platform::ProcessSpec, std::string> command(
    MediaTool tool, const std::vector<std::filesystem::path>& fixed_dirs = system_tool_dirs());

// The `node` program: the tool folder's, ~/.local/bin's, the system tool folders', then the
// first on PATH; the bare name "node" when none exists. Never fails.
[[nodiscard]] std::filesystem::path node_executable(
    const std::vector<std::filesystem::path>& fixed_dirs = system_tool_dirs());

// The PATH value for `node` children: the tool folder, the system tool folders, then the entries
// of PATH that are not blank, with repeats directly after one another removed, joined with ":".
// Never fails.
[[nodiscard]] std::string augmented_path();

}  // namespace korvel::project::media_tools
