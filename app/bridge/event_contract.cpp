#include "app/bridge/event_contract.h"

#include "app/bridge/command_contract.h"

namespace korvel::app {
namespace {

constexpr std::string_view kEventConstant = "EVENT_CONTRACT";

}  // namespace

std::string_view event_direction_name(EventDirection direction) noexcept {
  switch (direction) {
    case EventDirection::to_pages:
      return "to_pages";
    case EventDirection::to_core:
      return "to_core";
    case EventDirection::between_pages:
      return "between_pages";
  }
  return "unknown";
}

nlohmann::json event_contract_json(std::span<const EventSpec> events) {
  auto contract = nlohmann::json::array();
  for (const EventSpec& spec : events) {
    contract.push_back(
        {{"name", spec.name}, {"direction", event_direction_name(spec.direction)}, {"payload", spec.payload}});
  }
  return contract;
}

std::string event_contract_module(std::span<const EventSpec> events) {
  return contract_module(
      kEventConstant,
      "// Written at build time by command_contract_gen from the native event table; do not edit.\n"
      "// One entry per named event, in table order: who sends it (the core to the pages, a page to the\n"
      "// core, or a page to the pages of every window), its name, and what its payload holds.\n",
      event_contract_json(events));
}

std::expected<nlohmann::json, std::string> read_event_contract_module(std::string_view module) {
  return read_contract_module(module, kEventConstant);
}

}  // namespace korvel::app
