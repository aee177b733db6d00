#include "app/bridge/command_contract.h"

#include <fmt/format.h>

namespace korvel::app {
namespace {

constexpr std::string_view kArrayStart = "export const COMMAND_CONTRACT = ";
constexpr std::string_view kArrayEnd = " as const;";

}  // namespace

std::string_view argument_kind_name(ArgumentKind kind) noexcept {
  switch (kind) {
    case ArgumentKind::text:
      return "text";
    case ArgumentKind::optional_text:
      return "optional_text";
    case ArgumentKind::flag:
      return "flag";
    case ArgumentKind::optional_flag:
      return "optional_flag";
    case ArgumentKind::number:
      return "number";
    case ArgumentKind::optional_number:
      return "optional_number";
    case ArgumentKind::count:
      return "count";
    case ArgumentKind::optional_count:
      return "optional_count";
    case ArgumentKind::optional_signed_count:
      return "optional_signed_count";
    case ArgumentKind::byte_array:
      return "byte_array";
    case ArgumentKind::text_list:
      return "text_list";
    case ArgumentKind::json_document:
      return "json_document";
    case ArgumentKind::colour:
      return "colour";
    case ArgumentKind::record:
      return "record";
    case ArgumentKind::record_list:
      return "record_list";
  }
  return "unknown";
}

nlohmann::json command_contract_json(std::span<const CommandSpec> commands) {
  auto contract = nlohmann::json::array();
  for (const CommandSpec& spec : commands) {
    auto arguments = nlohmann::json::array();
    for (const ArgumentSpec& argument : spec.arguments) {
      nlohmann::json entry = {{"key", argument.key},
                              {"kind", argument_kind_name(argument.kind)},
                              {"optional", argument_is_optional(argument.kind)}};
      if (!argument.record.empty()) entry["record"] = argument.record;
      arguments.push_back(std::move(entry));
    }
    contract.push_back(
        {{"name", spec.name}, {"group", spec.group}, {"rawBody", spec.raw_body}, {"arguments", std::move(arguments)}});
  }
  return contract;
}

std::string command_contract_module(std::span<const CommandSpec> commands) {
  // One command a line; nlohmann writes an object's keys sorted, and the pages read them by name.
  std::string entries;
  for (const auto& entry : command_contract_json(commands)) {
    entries += fmt::format("{}\n  {}", entries.empty() ? "" : ",", entry.dump());
  }
  return fmt::format(
      "// Written at build time by command_contract_gen from the native command table; do not edit.\n"
      "// One entry per command, in table order: its arguments in decoding order, its owning group,\n"
      "// its name, and whether its arguments travel in request headers with raw bytes as the body.\n"
      "{}[{}\n]{}\n",
      kArrayStart, entries, kArrayEnd);
}

std::expected<nlohmann::json, std::string> read_command_contract_module(std::string_view module) {
  const auto start = module.find(kArrayStart);
  if (start == std::string_view::npos) return std::unexpected(fmt::format("no `{}` in the module", kArrayStart));
  const auto body = start + kArrayStart.size();
  const auto end = module.find(kArrayEnd, body);
  if (end == std::string_view::npos) return std::unexpected(fmt::format("no `{}` after the contract", kArrayEnd));
  auto parsed = nlohmann::json::parse(module.substr(body, end - body), nullptr, false);
  if (parsed.is_discarded()) return std::unexpected(std::string("the contract is not JSON text"));
  return parsed;
}

}  // namespace korvel::app
