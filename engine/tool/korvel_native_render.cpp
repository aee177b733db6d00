// korvel-native-render: renders composition plans to movies and frames and writes colour cubes.

#include "engine/korvel_native.h"
#include "platform/system/text.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kErrorBufferSize = 1024;

// Numbers are read from the start of the text (leading blanks skipped, the longest number taken);
// text without a number reads as 0.
double number_of(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

int int_of(const std::string& text) {
  const double value = number_of(text);
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(value);
}

// The whole file as UTF-8 text, or nothing when it cannot be read or is not UTF-8.
// A folder or a read error counts as unreadable.
std::optional<std::string> read_plan(const std::string& path) {
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return std::nullopt;
  std::string text;
  char chunk[65536];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) text.append(chunk, got);
  if (std::ferror(file.get()) != 0 || !korvel::platform::is_valid_utf8(text)) return std::nullopt;
  return text;
}

int run(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fputs("usage: korvel-native-render render|list|validate ...\n", stderr);
    return 2;
  }
  const std::string& command = args[0];
  char err[kErrorBufferSize] = {};

  if (command == "hdr-cube" && args.size() >= 5) {
    if (!korvel_hdr_cube_file(args[1].c_str(), args[2].c_str(), int_of(args[3]), args[4].c_str(), err, sizeof err)) {
      std::fprintf(stderr, "hdr-cube failed: %s\n", err);
      return 1;
    }
    return 0;
  }
  if (command == "frame" && args.size() >= 4) {
    auto plan = read_plan(args[1]);
    if (!plan) {
      std::fprintf(stderr, "frame failed: %s\n", "cannot read plan");
      return 1;
    }
    if (!korvel_native_render_frame_to_png(plan->c_str(), args[3].c_str(), err, sizeof err, number_of(args[2]))) {
      std::fprintf(stderr, "frame failed: %s\n", err);
      return 1;
    }
    return 0;
  }
  if (command == "render" && args.size() >= 3) {
    auto plan = read_plan(args[1]);
    if (!plan) {
      std::fprintf(stderr, "cannot read plan: %s\n", args[1].c_str());
      return 1;
    }
    if (!korvel_native_render_plan_to_file(plan->c_str(), args[2].c_str(), err, sizeof err)) {
      std::fprintf(stderr, "render failed: %s\n", err);
      return 1;
    }
    return 0;
  }
  std::fputs("unknown command\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (...) {
    std::fputs("render failed: unexpected error\n", stderr);
    return 1;
  }
}
