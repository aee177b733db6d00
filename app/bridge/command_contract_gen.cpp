// Build-time generator of the pages' command contract: writes the TypeScript module that types
// `invokeCommand` by name from the native command table. The file is rewritten only when its text
// changes, so an unchanged table does not rebuild the pages.
//
//   command_contract_gen --out <commandContract.ts>

#include "app/bridge/command_contract.h"
#include "app/bridge/command_table.h"
#include "platform/system/atomic_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
  if (argc != 3 || std::string_view(argv[1]) != "--out") {
    std::fprintf(stderr, "usage: command_contract_gen --out <commandContract.ts>\n");
    return 2;
  }
  const std::filesystem::path target = argv[2];
  const std::string module = korvel::app::command_contract_module(korvel::app::command_table());

  std::ifstream existing(target, std::ios::binary);
  if (existing && std::string(std::istreambuf_iterator<char>(existing), {}) == module) return 0;

  std::error_code error;
  std::filesystem::create_directories(target.parent_path(), error);
  if (auto written = korvel::platform::write_file_atomically(target, module); !written) {
    std::fprintf(stderr, "command_contract_gen: %s\n", written.error().c_str());
    return 1;
  }
  return 0;
}
