#pragma once

#include "platform/shell/command_call.h"

#include <expected>
#include <string>

// The factory-style file commands. Factory styles are not editable in this build: the status says
// so and reading or writing the file always fails. Any thread.
namespace korvel::titles {

// What loading or saving the factory-style file answers.
inline constexpr const char* factory_styles_missing = "原廠樣式檔不存在";

// Sets the handlers of `factory_styles_status`, `factory_styles_load` and `factory_styles_save`.
[[nodiscard]] std::expected<void, std::string> register_factory_style_commands(platform::CallHandlerTable& table);

}  // namespace korvel::titles
