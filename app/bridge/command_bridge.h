#pragma once

#include "app/app_state.h"
#include "app/bridge/command_table.h"
#include "app/bridge/frame_request.h"
#include "platform/shell/command_call.h"
#include "platform/shell/command_registry.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace korvel::platform {
class ShellApp;
}

namespace korvel::app {

// The call, answer and handler types live with the shell's command registry so the subsystems
// that own commands set handlers without depending on the application.
using ArgumentValue = platform::ArgumentValue;
using CommandCall = platform::CommandCall;
using BridgeAnswer = platform::CallAnswer;
using BridgeHandler = platform::CallHandler;

// Decodes the arguments of `request` for `spec`, in table order; the first that fails ends the
// decoding with a message naming the key and the command.
[[nodiscard]] std::expected<CommandCall, std::string> decode_command_call(const CommandSpec& spec,
                                                                          const platform::CommandRequest& request,
                                                                          platform::ShellApp* shell,
                                                                          ManagedStates* states);

// The command bridge: the handlers of the 103 named commands of the command table. It registers
// every name on the shell's command registry; each call's arguments are decoded before its
// handler runs, blocking-pool commands answer their task-failure message when the handler throws,
// and the two raw-frame commands are checked and answered in the `PluginFrameReply` layout
// around a frame handler. Commands whose owner has not set a handler answer
// "指令 <name> 尚未提供". Handlers are set once each; set them on the main thread, before or
// after registration (calls look them up when they run). Must outlive the registry's workers.
class CommandBridge : public platform::CallHandlerTable {
 public:
  CommandBridge(platform::ShellApp* shell, ManagedStates* states);

  // Sets the handler of one table command. Fails for a name outside the table, a raw-frame
  // command (see set_frame_handler), a command the bridge answers itself, or a second handler.
  [[nodiscard]] std::expected<void, std::string> set_handler(std::string_view name, BridgeHandler handler) override;
  // Sets the frame work of `run_effect_plugin_frame` or `run_native_effect_frame`.
  [[nodiscard]] std::expected<void, std::string> set_frame_handler(std::string_view name, FrameHandler handler);
  // Sets the header check of a raw-body command other than the frame commands: it runs before the
  // shell reads the body, so a body declared too large is refused without being held.
  [[nodiscard]] std::expected<void, std::string> set_body_check(std::string_view name, platform::BodyCheck check);
  [[nodiscard]] bool has_handler(std::string_view name) const;

  // Registers the 103 names on `registry`, each on its table thread.
  [[nodiscard]] std::expected<void, std::string> register_commands(platform::CommandRegistry& registry);

  // Answers one call on the calling thread: decoding, handler, task failure. What the registry
  // runs for every table command.
  [[nodiscard]] platform::CommandAnswer answer(const platform::CommandRequest& request) const;

 private:
  struct Slot {
    std::shared_ptr<const BridgeHandler> handler;
    std::shared_ptr<const FrameHandler> frame_handler;
    std::shared_ptr<const platform::BodyCheck> body_check;
  };
  [[nodiscard]] Slot slot(std::size_t index) const;
  [[nodiscard]] platform::CommandAnswer answer_frame(const CommandSpec& spec, const platform::CommandRequest& request,
                                                     const Slot& slot) const;

  platform::ShellApp* shell_;
  ManagedStates* states_;
  mutable std::shared_mutex mutex_;
  std::vector<Slot> slots_;
};

// The answer of `native_modifier_keys` for a modifier bit set (1 command, 2 shift, 4 alt, 8 control).
[[nodiscard]] nlohmann::json native_modifier_keys_answer(std::int32_t bits);

}  // namespace korvel::app
