/*
 * Connects three page commands to the engine's transition functions. Each handler reads its
 * arguments from the call, fills in defaults and wraps the engine's JSON as the answer; the
 * handlers capture nothing and share no state.
 */
#include "preview/transition_plugin_commands.h"

#include "engine/transition_entries.h"
#include "platform/shell/command_call.h"
#include "preview/effect_plugins.h"
#include "preview/engine_answers.h"

namespace korvel::preview {

using platform::CallAnswer;
using platform::CommandCall;

std::expected<void, std::string> register_transition_plugin_commands(platform::CallHandlerTable& table) {
  auto list = [](const CommandCall& call) -> std::expected<CallAnswer, std::string> {
    // Without `reload` the engine is asked for its list with false.
    return plugin_list_answer(engine::transitions_list_json(call.optional_flag("reload").value_or(false)),
                              user_transitions_folder());
  };
  auto validate = [](const CommandCall& call) -> std::expected<CallAnswer, std::string> {
    return CallAnswer(engine::transitions_validate_json(engine_text(call.text("folder"))));
  };
  // The bridge runs this one on its worker pool.
  auto thumbnail = [](const CommandCall& call) -> std::expected<CallAnswer, std::string> {
    // Omitted arguments give 12 frames of 160 × 90.
    return CallAnswer(engine::transitions_thumbnail_json(
        engine_text(call.text("pluginId")), call.optional_signed_count("frames").value_or(12),
        call.optional_signed_count("width").value_or(160), call.optional_signed_count("height").value_or(90)));
  };
  // The first refusal is returned at once; handlers set before it stay in the table.
  if (auto done = table.set_handler("list_transition_plugins", list); !done) return done;
  if (auto done = table.set_handler("validate_transition_plugin", validate); !done) return done;
  return table.set_handler("transition_thumbnail", thumbnail);
}

}  // namespace korvel::preview
