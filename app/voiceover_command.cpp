/*
 * Turns a raw request into a saved voice-over recording. The declared sizes are parsed from the
 * headers and drive both the early check and the later split of the body into document and
 * recording. Registration puts the early check and the handler on the bridge under the same
 * command name, and the handler repeats the check before it touches the body. Errors travel back
 * as plain strings, and the first one found ends the request.
 */
#include "app/voiceover_command.h"

#include "app/bridge/command_bridge.h"
#include "app/bridge/frame_request.h"
#include "platform/shell/command_call.h"
#include "platform/system/json_text.h"
#include "platform/system/text.h"
#include "project/voiceover_recording.h"

#include <fmt/format.h>

#include <span>

namespace korvel::app {
namespace {

struct DeclaredSizes {
  std::uint32_t project = 0;
  std::uint32_t recording = 0;
};

std::expected<DeclaredSizes, std::string> declared_sizes(const platform::CommandRequest& request) {
  auto project = number_header(request, "x-project-bytes");
  if (!project) return std::unexpected(project.error());
  auto recording = number_header(request, "x-recording-bytes");
  if (!recording) return std::unexpected(recording.error());
  return DeclaredSizes{*project, *recording};
}

}  // namespace

// An empty optional means the request may go on; a string is the reason for refusing it. A missing
// or unreadable size header is reported before the limit is considered.
std::optional<std::string> check_voiceover_headers(const platform::CommandRequest& request) {
  auto sizes = declared_sizes(request);
  if (!sizes) return sizes.error();
  return project::voiceover_size_refusal(sizes->recording);
}

std::expected<nlohmann::json, std::string> answer_voiceover_request(const project::ProjectFolders& folders,
                                                                    const platform::CommandRequest& request) {
  if (auto refused = check_voiceover_headers(request)) return std::unexpected(*refused);
  // Dereferencing is sound because the check above has just parsed the same headers successfully.
  const DeclaredSizes sizes = *declared_sizes(request);
  const platform::Bytes* body = request.bytes();
  // Widened before adding, since two 32-bit sizes can wrap: 4294967295 + 1 would give 0.
  const std::uint64_t expected = std::uint64_t{sizes.project} + sizes.recording;
  // The match must be exact, because the view and the span below rely on it to stay inside the
  // body. With sizes 2 and 5 the body must hold 7 bytes: the document is bytes 0 to 1, the
  // recording bytes 2 to 6.
  if (!body || body->size() != expected)
    return std::unexpected(fmt::format("voiceover request body holds {} bytes, its headers declare {}",
                                       body ? body->size() : 0, expected));
  auto mime = text_header(request, "x-mime-type");
  if (!mime) return std::unexpected(mime.error());
  auto device = text_header(request, "x-input-device-id");
  if (!device) return std::unexpected(device.error());
  std::optional<std::string> label;
  // An absent label stays empty and is accepted, while one that is present but unreadable refuses
  // the request.
  if (request.header("x-input-device-label")) {
    auto text = text_header(request, "x-input-device-label");
    if (!text) return std::unexpected(text.error());
    label = platform::percent_decode_lossy(*text);
  }
  auto document = platform::parse_json_body(
      std::string_view(reinterpret_cast<const char*>(body->data()), sizes.project), "the project is");
  if (!document) return std::unexpected(document.error());
  // This span borrows from the request's body without copying, so the request has to outlive the
  // save.
  const std::span<const std::uint8_t> recording(body->data() + sizes.project, sizes.recording);
  return project::save_voiceover_recording(
      folders, *document,
      {recording, platform::percent_decode_lossy(*mime), platform::percent_decode_lossy(*device), std::move(label)});
}

std::expected<void, std::string> register_voiceover_command(CommandBridge& bridge) {
  // The check is set first, so if that fails no handler is installed without it.
  if (auto set = bridge.set_body_check("save_voiceover_recording", check_voiceover_headers); !set) return set;
  return bridge.set_handler("save_voiceover_recording",
                            [](const platform::CommandCall& call) -> std::expected<platform::CallAnswer, std::string> {
                              // The folders are looked up on every call, not once at registration.
                              auto saved = answer_voiceover_request(project::default_project_folders(), call.request());
                              if (!saved) return std::unexpected(std::move(saved.error()));
                              return platform::CallAnswer(std::move(*saved));
                            });
}

}  // namespace korvel::app
