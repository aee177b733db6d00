#pragma once

#include "app/bridge/command_table.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace korvel::app {

// The name the pages use for an argument kind: the enumerator's own name ("optional_text").
[[nodiscard]] std::string_view argument_kind_name(ArgumentKind kind) noexcept;

// The pages' view of the commands, in table order: one object per command with its name, group,
// rawBody and its arguments ({key, kind, optional[, record]}) in decoding order.
[[nodiscard]] nlohmann::json command_contract_json(std::span<const CommandSpec> commands);

// A TypeScript module that holds `entries` as the constant array `constant`, one entry a line, after
// `comment` (whole lines): JSON text between `export const <constant> = ` and ` as const;`.
[[nodiscard]] std::string contract_module(std::string_view constant, std::string_view comment,
                                          const nlohmann::json& entries);

// Reads the array `constant` back out of a module written by contract_module; fails on any other text.
[[nodiscard]] std::expected<nlohmann::json, std::string> read_contract_module(std::string_view module,
                                                                              std::string_view constant);

// The TypeScript module the pages import: the contract above as a constant array `COMMAND_CONTRACT`,
// written as JSON text between `COMMAND_CONTRACT = ` and ` as const;` so tools can read it back.
[[nodiscard]] std::string command_contract_module(std::span<const CommandSpec> commands);

// Reads the contract back out of a module written by command_contract_module; fails on any other text.
[[nodiscard]] std::expected<nlohmann::json, std::string> read_command_contract_module(std::string_view module);

}  // namespace korvel::app
