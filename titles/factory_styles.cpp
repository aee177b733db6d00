#include "titles/factory_styles.h"

#include <nlohmann/json.hpp>

namespace korvel::titles {

std::expected<void, std::string> register_factory_style_commands(platform::CallHandlerTable& table) {
  using Answer = std::expected<platform::CallAnswer, std::string>;
  auto set = table.set_handler("factory_styles_status", [](const platform::CommandCall&) -> Answer {
    return platform::CallAnswer(nlohmann::json{{"available", false}});
  });
  if (!set) return set;
  set = table.set_handler("factory_styles_load", [](const platform::CommandCall&) -> Answer {
    return std::unexpected(std::string(factory_styles_missing));
  });
  if (!set) return set;
  // The contents were checked by the bridge; with no file to write they are dropped.
  return table.set_handler("factory_styles_save", [](const platform::CommandCall&) -> Answer {
    return std::unexpected(std::string(factory_styles_missing));
  });
}

}  // namespace korvel::titles
