#pragma once

#include "platform/shell/command_call.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>

namespace korvel::project::testing {

// A call-handler table for tests: it keeps the handlers the project's commands set and runs one
// with arguments read from a JSON object by their JSON type (text, flag, number, list of texts;
// objects and anything else as JSON documents), the way the bridge hands them over after
// decoding. A second handler for a name is refused, like the bridge does.
class CommandTestTable : public platform::CallHandlerTable {
 public:
  explicit CommandTestTable(platform::ManagedStates* states = nullptr) : states_(states) {}

  std::expected<void, std::string> set_handler(std::string_view name, platform::CallHandler handler) override {
    if (!handlers_.emplace(std::string(name), std::move(handler)).second)
      return std::unexpected("command " + std::string(name) + " has a handler already");
    return {};
  }

  // The handler's JSON answer, or {"failure": message}.
  nlohmann::json call(const std::string& name, const nlohmann::json& arguments) const {
    const auto found = handlers_.find(name);
    if (found == handlers_.end()) return {{"failure", "no handler for " + name}};
    platform::CommandRequest request;
    request.name = name;
    request.payload = arguments;
    request.window_label = "main";
    platform::CommandCall call(request, nullptr, states_);
    const nlohmann::json& args = *request.json();
    for (const auto& [key, value] : args.items()) {
      if (value.is_string()) {
        call.set(key, value.get<std::string>());
      } else if (value.is_boolean()) {
        call.set(key, value.get<bool>());
      } else if (value.is_number()) {
        call.set(key, value.get<double>());
      } else if (value.is_array() && !value.empty() && value[0].is_string()) {
        call.set(key, value.get<std::vector<std::string>>());
      } else if (!value.is_null()) {
        call.set(key, &value);
      }
    }
    auto answer = found->second(call);
    if (!answer) return {{"failure", answer.error()}};
    const auto* json = std::get_if<nlohmann::json>(&*answer);
    if (!json) ADD_FAILURE() << name << " answered bytes";
    return json ? *json : nlohmann::json();
  }

 private:
  platform::ManagedStates* states_;
  std::map<std::string, platform::CallHandler> handlers_;
};

}  // namespace korvel::project::testing
