/*
 * Connects the derived media functions to the bridge by command name. Each handler reads its
 * arguments from the call by key, calls the matching function directly, and passes the outcome
 * through `as_answer`. The handlers capture nothing, so they share no state through this code and
 * depend on nothing local to the registration.
 */
#include "project/derived/derived_media_commands.h"

#include "platform/shell/command_call.h"
#include "project/derived/audio_waveform.h"
#include "project/derived/filmstrip.h"
#include "project/derived/freeze_frame.h"
#include "project/derived/program_cache.h"
#include "project/derived/video_proxy.h"
#include "project/project_paths.h"

#include <utility>

namespace korvel::project {
namespace {

using Json = nlohmann::json;
using Answer = std::expected<platform::CallAnswer, std::string>;

// Moves the value or the message across unchanged, so a failure reaches the bridge worded as the
// called function worded it.
Answer as_answer(std::expected<Json, std::string> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  return platform::CallAnswer(std::move(*result));
}

}  // namespace

std::expected<void, std::string> register_derived_media_commands(platform::CallHandlerTable& table) {
  const std::pair<const char*, platform::CallHandler> handlers[] = {
      {"create_video_proxy",
       [](const platform::CommandCall& call) {
         return as_answer(create_video_proxy_blocking(call.text("assetId"), call.text("sourcePath"),
                                                      call.text("projectRootPath"), call.number("projectFps")));
       }},
      {"generate_filmstrip",
       [](const platform::CommandCall& call) {
         // Filled by position, so the order here has to match the fields of `FilmstripRequest`.
         // The two clip frames stay optional; a strip of the whole source is made unless both are
         // given.
         FilmstripRequest request{call.json("project"),
                                  call.text("sourcePath"),
                                  call.text("assetId"),
                                  call.count("frameCount"),
                                  call.optional_number("clipInFrame"),
                                  call.optional_number("clipOutFrame")};
         return as_answer(generate_filmstrip_blocking(default_project_folders(), request));
       }},
      {"extract_freeze_frame",
       [](const platform::CommandCall& call) {
         return as_answer(extract_freeze_frame_blocking(call.text("sourcePath"), call.text("projectRootPath"),
                                                        call.text("assetId"), call.number("sourceSeconds")));
       }},
      {"ensure_audio_waveform",
       [](const platform::CommandCall& call) {
         return as_answer(ensure_audio_waveform_blocking(call.text("assetId"), call.text("sourcePath"),
                                                         call.text("projectRootPath")));
       }},
      {"get_cache_status",
       [](const platform::CommandCall& call) { return as_answer(cache_status(call.number("maxSizeGb"))); }},
      {"enforce_cache_limit",
       [](const platform::CommandCall& call) { return as_answer(enforce_cache_limit(call.number("maxSizeGb"))); }},
  };
  for (const auto& [name, handler] : handlers) {
    // Stops at the first name the table refuses and returns that error; handlers set before it are
    // not taken back.
    if (auto set = table.set_handler(name, handler); !set) return set;
  }
  return {};
}

}  // namespace korvel::project
