/*
 * Checks that the command contract given to the pages agrees with the native command table, entry
 * by entry and in the same order. A helper walks both in step and returns readable differences,
 * which are joined so that one expectation can print them all. One test compares the generated
 * module, read from the path in KORVEL_COMMAND_CONTRACT, which must be set before the run. Another
 * feeds the helper altered contracts, proving that it does notice changes, and the last covers
 * reading a module's text back, with three malformed texts.
 */
#include "app/bridge/command_contract.h"

#include "app/bridge/command_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace korvel::app {
namespace {

// How the pages must see each kind, written out here rather than taken from the generator.
struct KindCase {
  ArgumentKind kind;
  std::string_view name;
  bool optional;
};
// Each kind a command argument uses needs a row here, or the comparison reports it as unknown.
// Optionality is stated per row and not derived from the name: colour is optional without the
// optional_ prefix.
constexpr KindCase kKinds[] = {
    {ArgumentKind::text, "text", false},
    {ArgumentKind::optional_text, "optional_text", true},
    {ArgumentKind::flag, "flag", false},
    {ArgumentKind::optional_flag, "optional_flag", true},
    {ArgumentKind::number, "number", false},
    {ArgumentKind::optional_number, "optional_number", true},
    {ArgumentKind::count, "count", false},
    {ArgumentKind::optional_count, "optional_count", true},
    {ArgumentKind::optional_signed_count, "optional_signed_count", true},
    {ArgumentKind::byte_array, "byte_array", false},
    {ArgumentKind::text_list, "text_list", false},
    {ArgumentKind::json_document, "json_document", false},
    {ArgumentKind::colour, "colour", true},
    {ArgumentKind::record, "record", false},
    {ArgumentKind::record_list, "record_list", false},
};

// Returns a pointer into the static table, or null for a kind without a row, which callers must
// check.
const KindCase* kind_case(ArgumentKind kind) {
  for (const KindCase& c : kKinds) {
    if (c.kind == kind) return &c;
  }
  return nullptr;
}

// Every way the contract read from a module differs from `table`, one line each; empty when equal.
std::vector<std::string> differences(const nlohmann::json& contract, std::span<const CommandSpec> table) {
  std::vector<std::string> found;
  if (!contract.is_array()) return {"the contract is not an array"};
  if (contract.size() != table.size()) {
    found.push_back("the contract has " + std::to_string(contract.size()) + " commands, the table " +
                    std::to_string(table.size()));
  }
  // Stopping at the shorter length keeps both indexes in range after a count mismatch, so the
  // entries they share are still compared.
  for (std::size_t i = 0; i < std::min(contract.size(), table.size()); ++i) {
    const CommandSpec& spec = table[i];
    const nlohmann::json& entry = contract[i];
    const std::string where = "command " + std::to_string(i) + " (" + std::string(spec.name) + ")";
    if (entry.value("name", "") != spec.name) found.push_back(where + ": name " + entry.value("name", "<none>"));
    if (entry.value("group", "") != spec.group) found.push_back(where + ": group " + entry.value("group", "<none>"));
    // The default is the opposite of the wanted value, so an entry without rawBody is reported
    // instead of passing as false.
    if (entry.value("rawBody", !spec.raw_body) != spec.raw_body) found.push_back(where + ": rawBody");
    // An entry without arguments reads as an empty array and so matches a command that takes none.
    const nlohmann::json arguments = entry.value("arguments", nlohmann::json::array());
    if (arguments.size() != spec.arguments.size()) {
      found.push_back(where + ": " + std::to_string(arguments.size()) + " arguments");
      // The loop below indexes both lists by one position, so it may run only when their lengths
      // agree.
      continue;
    }
    for (std::size_t a = 0; a < arguments.size(); ++a) {
      const ArgumentSpec& want = spec.arguments[a];
      const KindCase* kind = kind_case(want.kind);
      const nlohmann::json& got = arguments[a];
      const std::string at = where + " argument " + std::string(want.key);
      if (got.value("key", "") != want.key) found.push_back(at + ": key " + got.value("key", "<none>"));
      if (kind == nullptr) {
        found.push_back(at + ": a kind this test does not know");
        continue;
      }
      if (got.value("kind", "") != kind->name) found.push_back(at + ": kind " + got.value("kind", "<none>"));
      if (got.value("optional", !kind->optional) != kind->optional) found.push_back(at + ": optional");
      // An absent record reads as empty text, which fits arguments whose spec names no record.
      if (got.value("record", "") != want.record) found.push_back(at + ": record " + got.value("record", "<none>"));
    }
  }
  return found;
}

// No differences give empty text, so comparing with "" both decides the test and prints each
// difference on failure.
std::string join(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

TEST(CommandContractTest, TheGeneratedModuleOfThePagesMatchesTheNativeTable) {
  const char* path = std::getenv("KORVEL_COMMAND_CONTRACT");
  ASSERT_NE(path, nullptr) << "KORVEL_COMMAND_CONTRACT names the generated module";
  // Binary mode hands the reader the file's exact bytes, without newline translation.
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << path << "; the build writes it";
  const std::string module(std::istreambuf_iterator<char>(in), {});
  auto contract = read_command_contract_module(module);
  ASSERT_TRUE(contract.has_value()) << contract.error();
  EXPECT_EQ(join(differences(*contract, command_table())), "");
}

TEST(CommandContractTest, AContractMissingOrChangingACommandIsReported) {
  const auto table = command_table();
  auto contract = command_contract_json(table);
  ASSERT_EQ(join(differences(contract, table)), "");

  auto without_one = contract;
  // Dropping the fourth entry changes the count and also shifts the later ones, so this needs at
  // least four commands in the table.
  without_one.erase(without_one.begin() + 3);
  EXPECT_NE(join(differences(without_one, table)), "");

  auto renamed = contract;
  renamed[0]["name"] = "set_editor_window_titel";
  EXPECT_NE(join(differences(renamed, table)), "");

  // load_project's projectId is optional text; made required, the contract no longer fits.
  auto required = contract;
  // Pins the position the next line edits: if the table is reordered, the test stops here instead
  // of altering some other command's argument.
  ASSERT_EQ(required[2]["arguments"][0]["key"], "projectId");
  required[2]["arguments"][0]["optional"] = false;
  EXPECT_NE(join(differences(required, table)), "");
}

TEST(CommandContractTest, OnlyAModuleWithTheContractBetweenItsMarkersIsRead) {
  const auto module = command_contract_module(command_table());
  auto read = read_command_contract_module(module);
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->size(), command_table().size());

  struct Case {
    std::string name;
    std::string text;
  };
  // The second text lacks the closing " as const;" that the third has; the third has both ends,
  // but the bare word name is not JSON.
  const Case bad[] = {
      {"empty", ""},
      {"no end", "export const COMMAND_CONTRACT = []"},
      {"not json", "export const COMMAND_CONTRACT = [name] as const;"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(read_command_contract_module(c.text).has_value());
  }
}

}  // namespace
}  // namespace korvel::app
