#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/app_state.h"
#include "app/bridge/command_table.h"
#include "app/bridge/frame_request.h"
#include "platform/shell/command_registry.h"

namespace korvel::platform {
class ShellApp;
}

namespace korvel::app {

// One decoded argument value, of the kind the command table gives its key. JSON documents, records
// and record lists point into the request's own arguments (never copied).
using ArgumentValue = std::variant<std::string, bool, double, std::uint32_t, std::int32_t, platform::Bytes,
                                   std::vector<std::string>, const nlohmann::json*, std::array<double, 3>>;

// One call of a named command: its arguments already decoded and checked against the command
// table, plus the values the core supplies itself. Accessors take the keys of the table; an
// optional argument the page left out (or sent as null) reads as nullopt, and the plain accessor
// of an absent key answers an empty value. Lives for the handler call only; any thread.
class CommandCall {
 public:
  CommandCall(const platform::CommandRequest& request, platform::ShellApp* shell, ManagedStates* states);

  [[nodiscard]] const std::string& name() const noexcept { return request_->name; }

  [[nodiscard]] std::string text(std::string_view key) const;
  [[nodiscard]] std::optional<std::string> optional_text(std::string_view key) const;
  [[nodiscard]] bool flag(std::string_view key) const;
  [[nodiscard]] std::optional<bool> optional_flag(std::string_view key) const;
  [[nodiscard]] double number(std::string_view key) const;
  [[nodiscard]] std::optional<double> optional_number(std::string_view key) const;
  [[nodiscard]] std::uint32_t count(std::string_view key) const;
  [[nodiscard]] std::optional<std::uint32_t> optional_count(std::string_view key) const;
  [[nodiscard]] std::optional<std::int32_t> optional_signed_count(std::string_view key) const;
  [[nodiscard]] const std::vector<std::uint8_t>& byte_array(std::string_view key) const;
  [[nodiscard]] std::vector<std::string> text_list(std::string_view key) const;
  // JSON document, record and record list arguments, as the page sent them (a present null of a
  // JSON document stays null; an absent key reads as null).
  [[nodiscard]] const nlohmann::json& json(std::string_view key) const;
  [[nodiscard]] std::optional<std::array<double, 3>> colour(std::string_view key) const;

  // Injected values. The shell ("app") is null in unit tests; so are the states unless the test
  // gives them.
  [[nodiscard]] platform::ShellApp* shell() const noexcept { return shell_; }
  [[nodiscard]] ManagedStates* states() const noexcept { return states_; }
  [[nodiscard]] const std::string& window_label() const noexcept { return request_->window_label; }
  // The raw request: body and headers.
  [[nodiscard]] const platform::CommandRequest& request() const noexcept { return *request_; }

  // Used by the decoder: records the value of `key`.
  void set(std::string_view key, ArgumentValue value);

 private:
  [[nodiscard]] const ArgumentValue* find(std::string_view key) const;

  const platform::CommandRequest* request_;
  platform::ShellApp* shell_;
  ManagedStates* states_;
  std::vector<std::pair<std::string_view, ArgumentValue>> values_;
};

// A handler's answer: a JSON value, or raw bytes.
using BridgeAnswer = std::variant<nlohmann::json, platform::Bytes>;
// A command's work. The failure text goes to the page unchanged. Runs on the thread the command
// table gives the command.
using BridgeHandler = std::function<std::expected<BridgeAnswer, std::string>(const CommandCall&)>;

// Decodes the arguments of `request` for `spec`, in table order; the first that fails ends the
// decoding with a message naming the key and the command.
[[nodiscard]] std::expected<CommandCall, std::string> decode_command_call(const CommandSpec& spec,
                                                                          const platform::CommandRequest& request,
                                                                          platform::ShellApp* shell,
                                                                          ManagedStates* states);

// The command bridge: the handlers of the 102 named commands of the command table. It registers
// every name on the shell's command registry; each call's arguments are decoded before its
// handler runs, blocking-pool commands answer their task-failure message when the handler throws,
// and the two raw-frame commands are checked and answered in the `PluginFrameReply` layout
// around a frame handler. Commands whose owner has not set a handler answer
// "指令 <name> 尚未提供". Handlers are set once each; set them on the main thread, before or
// after registration (calls look them up when they run). Must outlive the registry's workers.
class CommandBridge {
 public:
  CommandBridge(platform::ShellApp* shell, ManagedStates* states);

  // Sets the handler of one table command. Fails for a name outside the table, a raw-frame
  // command (see set_frame_handler), a command the bridge answers itself, or a second handler.
  [[nodiscard]] std::expected<void, std::string> set_handler(std::string_view name, BridgeHandler handler);
  // Sets the frame work of `run_effect_plugin_frame` or `run_native_effect_frame`.
  [[nodiscard]] std::expected<void, std::string> set_frame_handler(std::string_view name, FrameHandler handler);
  [[nodiscard]] bool has_handler(std::string_view name) const;

  // Registers the 102 names on `registry`, each on its table thread.
  [[nodiscard]] std::expected<void, std::string> register_commands(platform::CommandRegistry& registry);

  // Answers one call on the calling thread: decoding, handler, task failure. What the registry
  // runs for every table command.
  [[nodiscard]] platform::CommandAnswer answer(const platform::CommandRequest& request) const;

  // Where `native_video_decoder_capabilities` reads whether the native frame decoder can run;
  // until the decoder sets one, it cannot.
  void set_video_decoder_probe(std::function<bool()> probe);

 private:
  struct Slot {
    std::shared_ptr<const BridgeHandler> handler;
    std::shared_ptr<const FrameHandler> frame_handler;
  };
  [[nodiscard]] Slot slot(std::size_t index) const;
  [[nodiscard]] platform::CommandAnswer answer_frame(const CommandSpec& spec, const platform::CommandRequest& request,
                                                     const Slot& slot) const;

  platform::ShellApp* shell_;
  ManagedStates* states_;
  mutable std::shared_mutex mutex_;
  std::vector<Slot> slots_;
  std::shared_ptr<const std::function<bool()>> decoder_probe_;
};

// The answer of `native_modifier_keys` for a modifier bit set (1 command, 2 shift, 4 alt, 8 control).
[[nodiscard]] nlohmann::json native_modifier_keys_answer(std::int32_t bits);
// The answer of `native_video_decoder_capabilities` when the decoder can (or cannot) run.
[[nodiscard]] nlohmann::json native_video_decoder_capabilities_answer(bool available);

}  // namespace korvel::app
