#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform {

// The options a page passes to one of the shell's own built-ins ("dialog.open", "window.set_fullscreen"),
// read the way the command bridge reads a command's arguments: a key left out or sent as null reads
// as its empty value, and a value of another kind is refused with a message naming the key
// ("invalid args `multiple` for dialog.open: invalid type: number, expected a boolean").
// Points into the caller's JSON, which must outlive it. Any thread.
class BuiltinArguments {
 public:
  // The options object of the built-in named `builtin`; null reads as no options, any other
  // non-object is refused.
  [[nodiscard]] static std::expected<BuiltinArguments, std::string> read(const nlohmann::json& args,
                                                                         std::string builtin);

  [[nodiscard]] std::expected<std::string, std::string> text(std::string_view key) const;
  [[nodiscard]] std::expected<bool, std::string> flag(std::string_view key) const;
  [[nodiscard]] std::expected<std::vector<std::string>, std::string> text_list(std::string_view key) const;
  // A list of option objects, each read by its own BuiltinArguments (keys named "filters[0].name").
  [[nodiscard]] std::expected<std::vector<BuiltinArguments>, std::string> record_list(std::string_view key) const;

 private:
  BuiltinArguments(const nlohmann::json* object, std::string builtin, std::string prefix);
  [[nodiscard]] const nlohmann::json* find(std::string_view key) const;
  [[nodiscard]] std::string refusal(std::string_view key, std::string_view reason) const;

  const nlohmann::json* object_;  // an object, or null for no options
  std::string builtin_;
  std::string prefix_;  // "filters[0]." inside a record list
};

}  // namespace korvel::platform
