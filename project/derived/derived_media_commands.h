#pragma once

#include <expected>
#include <string>

namespace korvel::platform {
class CallHandlerTable;
}

// The commands of derived media: `create_video_proxy`, `generate_filmstrip`,
// `extract_freeze_frame`, `ensure_audio_waveform`, `get_cache_status` and `enforce_cache_limit`.
// The bridge runs each on its blocking pool and words a failed task with the command's own prefix.
namespace korvel::project {

// Sets the handlers of the six commands on the bridge.
[[nodiscard]] std::expected<void, std::string> register_derived_media_commands(platform::CallHandlerTable& table);

}  // namespace korvel::project
