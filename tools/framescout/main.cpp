#include <exception>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "tools/framescout/framescout_run.h"

int main(int argc, char** argv) {
  try {
    std::vector<std::string_view> args(argv, argv + argc);
    return korvel::framescout::run_framescout(args, stdout, stderr);
  } catch (const std::exception& error) {
    fmt::print(stderr, "ERROR 分析中斷：{}\n", error.what());
    return 1;
  }
}
