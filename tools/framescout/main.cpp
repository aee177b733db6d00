#include <cstdarg>
#include <exception>
#include <string_view>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "tools/framescout/framescout_run.h"

#include <fmt/format.h>

namespace {

// Standard error carries progress lines and one error line for the reading process; the media
// libraries' own reports would only get in the way.
void drop_library_report(void*, int, const char*, va_list) {}

}  // namespace

int main(int argc, char** argv) {
  av_log_set_callback(drop_library_report);
  try {
    std::vector<std::string_view> args(argv, argv + argc);
    return korvel::framescout::run_framescout(args, stdout, stderr);
  } catch (const std::exception& error) {
    fmt::print(stderr, "ERROR 分析中斷：{}\n", error.what());
    return 1;
  }
}
