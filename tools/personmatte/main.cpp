// korvel-person-matte: a stretch of a video -> a gray movie, white where a person is.
//   korvel-person-matte --input <video> --output <matte.mov> [--start <s>] [--duration <s>]
// Prints "progress <0..1>" lines while it works; exits 1 with the reason on standard error.

#include "tools/personmatte/person_matte.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
  korvel::personmatte::MatteRequest request;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    const std::string value = argv[i + 1];
    char* rest = nullptr;
    if (name == "--input") {
      request.input = value;
    } else if (name == "--output") {
      request.output = value;
    } else if (name == "--start" || name == "--duration") {
      const double seconds = std::strtod(value.c_str(), &rest);
      if (rest == value.c_str() || *rest != '\0' || !(seconds >= 0)) {
        fmt::print(stderr, "{} 必須是不小於 0 的秒數：{}\n", name, value);
        return 1;
      }
      (name == "--start" ? request.start_seconds : request.duration_seconds) = seconds;
    } else {
      fmt::print(stderr, "不認得的選項：{}\n", name);
      return 1;
    }
  }
  if (argc % 2 == 0 || request.input.empty() || request.output.empty()) {
    fmt::print(stderr, "用法：korvel-person-matte --input <影片> --output <遮罩.mov> [--start 秒] [--duration 秒]\n");
    return 1;
  }
  int last_percent = -1;
  const auto made = korvel::personmatte::make_person_matte(request, [&](double done) {
    const int percent = static_cast<int>(done * 100);
    if (percent == last_percent) return;
    last_percent = percent;
    fmt::print("progress {:.2f}\n", done);
    std::fflush(stdout);
  });
  if (!made) {
    fmt::print(stderr, "{}\n", made.error());
    return 1;
  }
  fmt::print("done {} {}\n", made->frames, made->frames_with_people);
  return 0;
}
