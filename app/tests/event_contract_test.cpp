/*
 * Checks that the event contract given to the pages agrees with the native event table, and that
 * the table itself is well formed. The generated module is read from the path in
 * KORVEL_EVENT_CONTRACT, which must be set before the run, and compared by position. Other tests
 * check the spelling, uniqueness and lookup of names, and that a module written from the table
 * reads back as the same JSON.
 */
#include "app/bridge/event_contract.h"

#include "app/bridge/event_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace korvel::app {
namespace {

TEST(EventContractTest, TheGeneratedModuleOfThePagesMatchesTheNativeTable) {
  const char* path = std::getenv("KORVEL_EVENT_CONTRACT");
  ASSERT_NE(path, nullptr) << "KORVEL_EVENT_CONTRACT names the generated module";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << path << "; the build writes it";
  const std::string module(std::istreambuf_iterator<char>(in), {});
  auto contract = read_event_contract_module(module);
  ASSERT_TRUE(contract.has_value()) << contract.error();
  // Stops the test on a length mismatch, because the loop indexes the contract by table position.
  ASSERT_EQ(contract->size(), event_table().size());
  for (std::size_t i = 0; i < event_table().size(); ++i) {
    const EventSpec& spec = event_table()[i];
    SCOPED_TRACE(std::string(spec.name));
    const nlohmann::json& entry = (*contract)[i];
    EXPECT_EQ(entry.value("name", ""), spec.name);
    // Written out here rather than taken from the generator.
    const char* direction = spec.direction == EventDirection::to_pages  ? "to_pages"
                            : spec.direction == EventDirection::to_core ? "to_core"
                                                                        : "between_pages";
    // The expected text falls back to "between_pages", so a further direction would be expected
    // under that name until it gets a branch above.
    EXPECT_EQ(entry.value("direction", ""), direction);
    EXPECT_EQ(entry.value("payload", ""), spec.payload);
  }
}

TEST(EventContractTest, EveryNameIsKebabCaseOnceAndFoundByName) {
  std::set<std::string_view> seen;
  for (const EventSpec& spec : event_table()) {
    SCOPED_TRACE(std::string(spec.name));
    EXPECT_TRUE(seen.insert(spec.name).second) << "named twice";
    ASSERT_FALSE(spec.name.empty());
    // A name may carry one namespace before a colon ("text-studio:ready"); each side is kebab-case.
    const std::size_t colon = spec.name.find(':');
    // "text-studio:ready" has its colon at 11 and gives "text-studio" and "ready". Without a colon
    // the first part is the whole name and the second an empty placeholder.
    for (std::string_view part : {spec.name.substr(0, colon),
                                  colon == std::string_view::npos ? std::string_view() : spec.name.substr(colon + 1)}) {
      // Skips just that placeholder; a name such as "ready:" still fails on its empty second part.
      if (colon == std::string_view::npos && part.empty()) continue;
      ASSERT_FALSE(part.empty());
      EXPECT_NE(part.front(), '-');
      EXPECT_NE(part.back(), '-');
      // Digits, capitals and a second colon all fail here.
      for (char c : part) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '-') << c;
    }
    EXPECT_FALSE(spec.payload.empty());
    // Compares addresses: the lookup must return the table's own entry, not an equal copy.
    EXPECT_EQ(find_event(spec.name), &spec);
  }
  EXPECT_EQ(find_event("project-file-open-pendin"), nullptr);
  EXPECT_EQ(find_event(""), nullptr);
}

TEST(EventContractTest, TheModuleIsReadBackAndOtherTextIsRefused) {
  auto read = read_event_contract_module(event_contract_module(event_table()));
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(*read, event_contract_json(event_table()));

  struct Case {
    std::string name;
    std::string text;
  };
  // The second text is well formed apart from the constant's name, so the reader must check which
  // contract it was given.
  const Case bad[] = {
      {"empty", ""},
      {"the command contract", "export const COMMAND_CONTRACT = [] as const;"},
      {"no end", "export const EVENT_CONTRACT = []"},
      {"not json", "export const EVENT_CONTRACT = [name] as const;"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(read_event_contract_module(c.text).has_value());
  }
}

}  // namespace
}  // namespace korvel::app
