// Build-time generator of the pages' contracts with the core: writes the TypeScript modules that
// type `invokeCommand` by command name (from the native command table) and the event functions by
// event name (from the native event table). A file is rewritten only when its text changes, so an
// unchanged table does not rebuild the pages.
//
//   command_contract_gen --out <commandContract.ts> --events <eventContract.ts>

#include "app/bridge/command_contract.h"
#include "app/bridge/command_table.h"
#include "app/bridge/event_contract.h"
#include "app/bridge/event_table.h"
#include "platform/system/atomic_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

// Writes `module` at `target` unless the file already holds exactly that text.
bool write_if_changed(const std::filesystem::path& target, const std::string& module) {
  std::ifstream existing(target, std::ios::binary);
  if (existing && std::string(std::istreambuf_iterator<char>(existing), {}) == module) return true;
  std::error_code error;
  std::filesystem::create_directories(target.parent_path(), error);
  if (auto written = korvel::platform::write_file_atomically(target, module); !written) {
    std::fprintf(stderr, "command_contract_gen: %s\n", written.error().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || std::string_view(argv[1]) != "--out" || std::string_view(argv[3]) != "--events") {
    std::fprintf(stderr, "usage: command_contract_gen --out <commandContract.ts> --events <eventContract.ts>\n");
    return 2;
  }
  const bool commands = write_if_changed(argv[2], korvel::app::command_contract_module(korvel::app::command_table()));
  const bool events = write_if_changed(argv[4], korvel::app::event_contract_module(korvel::app::event_table()));
  return commands && events ? 0 : 1;
}
