// Prints the loudness analysis (the windows the silence finder reads) of a whole local sound file as
// one JSON line, for the silence benchmark's driver.
// Usage: ai_silence_windows <file> <seconds>
#include "preview/audio_plugins.h"

#include <fmt/format.h>

#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    fmt::print(stderr, "usage: ai_silence_windows <file> <seconds>\n");
    return 2;
  }
  auto analysis = korvel::preview::analyze(argv[1], 0, std::stod(argv[2]));
  if (!analysis) {
    fmt::print(stderr, "{}\n", analysis.error());
    return 1;
  }
  fmt::print("{}\n", analysis->dump());
  return 0;
}
