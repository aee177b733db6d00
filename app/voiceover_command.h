#pragma once

#include "platform/shell/command_registry.h"
#include "project/project_paths.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>

namespace korvel::app {

class CommandBridge;

// `save_voiceover_recording` takes its recording as the raw request body rather than as JSON:
// the body is the document's JSON text ("x-project-bytes" long), then the recording
// ("x-recording-bytes" long). "x-mime-type", "x-input-device-id" and the optional
// "x-input-device-label" are percent-encoded headers. The declared recording size is checked
// before the shell reads the body, so an oversized recording is refused before anything is held
// or written.

// The check run before the body is read: the two sizes, then the recording's size limit.
[[nodiscard]] std::optional<std::string> check_voiceover_headers(const platform::CommandRequest& request);

// Reads a whole request and saves the recording into the document's project.
[[nodiscard]] std::expected<nlohmann::json, std::string> answer_voiceover_request(
    const project::ProjectFolders& folders, const platform::CommandRequest& request);

// Sets the handler and the body check on the bridge.
[[nodiscard]] std::expected<void, std::string> register_voiceover_command(CommandBridge& bridge);

}  // namespace korvel::app
