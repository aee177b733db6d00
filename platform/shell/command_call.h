#pragma once

#include "platform/shell/command_registry.h"
#include "platform/shell/managed_states.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace korvel::platform {

class ShellApp;

// One decoded argument value, of the kind the command's description gives its key. JSON documents,
// records and record lists point into the request's own arguments (never copied).
using ArgumentValue = std::variant<std::string, bool, double, std::uint32_t, std::int32_t, Bytes,
                                   std::vector<std::string>, const nlohmann::json*, std::array<double, 3>>;

// One call of a named command: its arguments already decoded and checked, plus the values the
// core supplies itself. Accessors take the argument keys; an optional argument the page left out
// (or sent as null) reads as nullopt, and the plain accessor of an absent key answers an empty
// value. Lives for the handler call only; any thread.
class CommandCall {
 public:
  CommandCall(const CommandRequest& request, ShellApp* shell, ManagedStates* states);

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

  // Injected values. The shell is null in unit tests; so are the states unless the test gives them.
  [[nodiscard]] ShellApp* shell() const noexcept { return shell_; }
  [[nodiscard]] ManagedStates* states() const noexcept { return states_; }
  [[nodiscard]] const std::string& window_label() const noexcept { return request_->window_label; }
  // The raw request: body and headers.
  [[nodiscard]] const CommandRequest& request() const noexcept { return *request_; }

  // Used by the decoder: records the value of `key`.
  void set(std::string_view key, ArgumentValue value);

 private:
  [[nodiscard]] const ArgumentValue* find(std::string_view key) const;

  const CommandRequest* request_;
  ShellApp* shell_;
  ManagedStates* states_;
  std::vector<std::pair<std::string_view, ArgumentValue>> values_;
};

// A handler's answer: a JSON value, or raw bytes.
using CallAnswer = std::variant<nlohmann::json, Bytes>;
// A command's work on a decoded call. The failure text goes to the page unchanged.
using CallHandler = std::function<std::expected<CallAnswer, std::string>(const CommandCall&)>;

// Where the owners of named commands set their handlers: the program's command bridge, or a
// test's own table. Each name takes one handler; a name the table does not know, or a second
// handler, is refused with a message.
class CallHandlerTable {
 public:
  virtual ~CallHandlerTable() = default;
  [[nodiscard]] virtual std::expected<void, std::string> set_handler(std::string_view name, CallHandler handler) = 0;
};

}  // namespace korvel::platform
