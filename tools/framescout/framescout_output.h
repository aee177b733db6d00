#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvel::framescout {

// One detection in fractions of the upright picture, origin at the top left; not clamped.
struct Box {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  float c = 0;  // the detector's confidence, 0..1
};

struct InfoLine {
  std::int64_t width = 0;  // of the upright picture, pixels
  std::int64_t height = 0;
  float nominal_fps = 30;
};

struct SampleLine {
  double t = 0;  // seconds from the start of the stretch, never negative
  std::vector<Box> people;
  std::vector<Box> faces;
  std::vector<Box> salient;
};

struct CutLine {
  double t = 0;      // seconds from the start of the stretch to the first frame of the new shot
  double score = 0;  // to three decimals
};

struct DoneLine {
  std::int64_t samples = 0;
};

using Record = std::variant<InfoLine, SampleLine, CutLine, DoneLine>;

// One record as a compact JSON object without a line end: keys in a fixed order, numbers in the
// shortest form that reads back to the same 64-bit value (whole values without a fraction;
// single-precision values widened first). Nothing when the record holds a number that is not
// finite.
[[nodiscard]] std::optional<std::string> encode_line(const Record& record);

// Writes the encoded record and a line feed to `out` and flushes it at once. A record that cannot
// be encoded is skipped without a word. Answers whether a line was written.
bool emit(std::FILE* out, const Record& record);

}  // namespace korvel::framescout
