#pragma once

#include "platform/shell/command_call.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace korvel::update {

// What the update and problem-report commands need from the program around them.
struct UpdateCommandSettings {
  std::string version;            // the running version ("0.3.630")
  std::string bundle_identifier;  // the program's identifier
  // Shows a file selected in the file manager; returns at once.
  std::function<void(const std::string& path)> reveal;
  // Ends the program in an orderly way with status 0 (any thread).
  std::function<void()> quit;
  // The render service's output and start-up logs, whose tails go into problem reports.
  std::filesystem::path server_log;
  std::filesystem::path bootstrap_log;
  // The secrets of this run that problem reports mask wherever they appear (none when unset).
  std::function<std::vector<std::string>()> known_secrets;
};

// Sets the handlers of `fetch_app_update_feed` (the feed, never a failure), `install_app_update`
// {release, allowDowngrade} (answers the installed folder's path, then starts the new version
// once this process has ended and quits 300 ms later) and `create_problem_report` {description,
// frontendLog, projectSummary, reveal?} (answers the report's path). Fails when a handler is
// already set.
[[nodiscard]] std::expected<void, std::string> register_app_update_commands(platform::CallHandlerTable& table,
                                                                            UpdateCommandSettings settings);

}  // namespace korvel::update
