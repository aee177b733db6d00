#pragma once

#include "app/bridge/event_table.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace korvel::app {

// The name the pages use for a direction: the enumerator's own name ("to_pages").
[[nodiscard]] std::string_view event_direction_name(EventDirection direction) noexcept;

// The pages' view of the events, in table order: one object per event with its name, direction and
// payload description.
[[nodiscard]] nlohmann::json event_contract_json(std::span<const EventSpec> events);

// The TypeScript module the pages import: the contract above as a constant array `EVENT_CONTRACT`
// (see contract_module), so `listenEvent` and `emitEvent` take only the table's names.
[[nodiscard]] std::string event_contract_module(std::span<const EventSpec> events);

// Reads the contract back out of a module written by event_contract_module; fails on any other text.
[[nodiscard]] std::expected<nlohmann::json, std::string> read_event_contract_module(std::string_view module);

}  // namespace korvel::app
