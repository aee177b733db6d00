#include "app/bridge/command_contract.h"

#include <fmt/format.h>

namespace korvel::app {
namespace {

constexpr std::string_view kCommandConstant = "COMMAND_CONTRACT";
constexpr std::string_view kArrayEnd = " as const;";

std::string array_start(std::string_view constant) { return fmt::format("export const {} = ", constant); }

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

std::string contract_module(std::string_view constant, std::string_view comment, const nlohmann::json& entries) {
  // One entry a line; nlohmann writes an object's keys sorted, and the pages read them by name.
  std::string lines;
  for (const auto& entry : entries) {
    lines += fmt::format("{}\n  {}", lines.empty() ? "" : ",", entry.dump());
  }
  return fmt::format("{}{}[{}\n]{}\n", comment, array_start(constant), lines, kArrayEnd);
}

std::expected<nlohmann::json, std::string> read_contract_module(std::string_view module, std::string_view constant) {
  const std::string start_marker = array_start(constant);
  const auto start = module.find(start_marker);
  if (start == std::string_view::npos) return std::unexpected(fmt::format("no `{}` in the module", start_marker));
  const auto body = start + start_marker.size();
  const auto end = module.find(kArrayEnd, body);
  if (end == std::string_view::npos) return std::unexpected(fmt::format("no `{}` after the contract", kArrayEnd));
  auto parsed = nlohmann::json::parse(module.substr(body, end - body), nullptr, false);
  if (parsed.is_discarded()) return std::unexpected(std::string("the contract is not JSON text"));
  return parsed;
}

std::string command_contract_module(std::span<const CommandSpec> commands) {
  return contract_module(
      kCommandConstant,
      "// Written at build time by command_contract_gen from the native command table; do not edit.\n"
      "// One entry per command, in table order: its arguments in decoding order, its owning group,\n"
      "// its name, and whether its arguments travel in request headers with raw bytes as the body.\n",
      command_contract_json(commands));
}

std::expected<nlohmann::json, std::string> read_command_contract_module(std::string_view module) {
  return read_contract_module(module, kCommandConstant);
}

}  // namespace korvel::app
