/*
 * Connects the effect plug-in commands to two kinds of plug-in: native effects inside the engine,
 * and exec plug-ins that run as processes of their own. The commands that answer JSON are lambdas
 * set on the call table, while the two render functions carry pixels and answer either bytes or
 * one message.
 */
#include "preview/effect_plugin_commands.h"

#include "engine/effect_entries.h"
#include "platform/shell/command_call.h"
#include "platform/system/text.h"
#include "preview/effect_plugins.h"
#include "preview/engine_answers.h"
#include "preview/exec_plugin_process.h"

#include <algorithm>

namespace korvel::preview {

using platform::CallAnswer;
using platform::CommandCall;

std::expected<void, std::string> register_effect_plugin_commands(platform::CallHandlerTable& table) {
  auto list = [](const CommandCall& call) -> std::expected<CallAnswer, std::string> {
    return plugin_list_answer(engine::effects_list_json(call.optional_flag("reload").value_or(false)),
                              user_effects_folder());
  };
  auto validate = [](const CommandCall& call) -> std::expected<CallAnswer, std::string> {
    return CallAnswer(engine::effects_validate_json(engine_text(call.text("folder"))));
  };
  auto stats = [](const CommandCall& call) -> std::expected<CallAnswer, std::string> {
    return CallAnswer(engine::effects_image_stats_json(engine_text(call.text("path")),
                                                       call.optional_signed_count("maxEdge").value_or(256)));
  };
  auto exec_list = [](const CommandCall&) -> std::expected<CallAnswer, std::string> {
    return CallAnswer(list_effect_plugins());
  };
  // Stops at the first handler that is refused; the ones set before it are not taken back here.
  if (auto done = table.set_handler("list_effect_plugins", exec_list); !done) return done;
  if (auto done = table.set_handler("list_native_effect_plugins", list); !done) return done;
  if (auto done = table.set_handler("validate_native_effect_plugin", validate); !done) return done;
  return table.set_handler("native_image_color_stats", stats);
}

std::expected<std::vector<std::uint8_t>, std::string> render_native_effect_frame(
    const std::string& effect_id, std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels,
    const std::string& params, double time) {
  // Refused with a message of its own, unlike the JSON commands, where engine_text turns such a
  // text into an empty one.
  if (effect_id.find('\0') != std::string::npos) return std::unexpected("外掛 id 不合法");
  if (params.find('\0') != std::string::npos) return std::unexpected("參數不合法");
  // The engine draws in place: this copy goes in as the source and comes back as the result, so
  // the caller's pixels stay unchanged.
  std::vector<std::uint8_t> frame(pixels.begin(), pixels.end());
  // Widening to size_t comes before the multiplication, which would wrap in 32 bits: 65536 × 65536
  // would give 0.
  if (frame.size() != std::size_t{width} * height * 4) return std::unexpected("畫面效果外掛算不出來");
  auto rendered = engine::effects_render_rgba(effect_id, width, height, frame, params, time);
  if (rendered) return frame;
  const std::string message = platform::utf8_lossy(rendered.error());
  // An empty engine message is replaced, so a failure always carries some text.
  return std::unexpected(message.empty() ? std::string("畫面效果外掛算不出來") : message);
}

std::expected<std::vector<std::uint8_t>, std::string> render_exec_plugin_frame(const ExecFrameRequest& request) {
  // Looked up for every frame, so a plug-in missing from the registry gets its rescan here.
  auto executable = exec_for_plugin(request.plugin_id);
  if (!executable) return std::unexpected(executable.error());
  // `pixels` is only a view, so the caller's buffer has to last until this call returns.
  return run_frame_blocking({.plugin_id = request.plugin_id,
                             .executable = *executable,
                             .params = request.params,
                             .width = request.width,
                             .height = request.height,
                             .frames = request.frames,
                             .frame_index = request.frame_index,
                             .pixels = request.pixels});
}

}  // namespace korvel::preview
