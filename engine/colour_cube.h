#pragma once

#include "engine/composition_plan.h"
#include "platform/image/colour_transfer.h"
#include "platform/image/image.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::engine {

// A three-dimensional colour lookup table: size³ RGB entries, red index fastest, then green, then
// blue. Entry (i, j, k) holds the output colour of the input (i, j, k) / (size − 1).
struct ColourCube {
  int size = 0;
  std::vector<float> rgb;  // size³ × 3

  [[nodiscard]] const float* entry(int r, int g, int b) const noexcept {
    return rgb.data() + (static_cast<std::size_t>(b) * size * size + static_cast<std::size_t>(g) * size + r) * 3;
  }
};

// Trilinear interpolation in `cube`; inputs are clamped to 0..1 first (NaN reads as 0).
[[nodiscard]] platform::Rgb sample_cube(const ColourCube& cube, const platform::Rgb& colour) noexcept;

// Applies `cube` to the colour of every pixel of a premultiplied image (un-premultiplied around the
// lookup; alpha is kept). Row-parallel.
void apply_cube(platform::Image& image, const ColourCube& cube);

// Kind-to-kind conversion cube: the identity lattice converted from one colour kind's signal values
// into another's, each component clamped to 0..1 (non-finite values become 0). Sizes below 3 give
// the 2-point cube. Computed once per (from, to, size) and kept for the life of the process; any
// thread (two threads asking for the same cube build it once).
[[nodiscard]] std::shared_ptr<const ColourCube> colour_cube_data(ColorKind from, ColorKind to, int size);

// Converts one colour through the 33-point cube of (from, to).
[[nodiscard]] platform::Rgb colour_cube_sample(ColorKind from, ColorKind to, const platform::Rgb& colour);

// The .cube text of a kind-to-kind cube: TITLE "Korvel <from> to <to>", LUT_3D_SIZE, the domain lines
// and one "%.7f %.7f %.7f" line per entry. `from_text`/`to_text` are the names as given (nullptr
// reads as "sdr" and SDR); the size is clamped to 2..129.
[[nodiscard]] std::string hdr_cube_text(const char* from_text, const char* to_text, int size);

// Writes `hdr_cube_text` to `path` crash-safely. Fails with the write error's text, or
// "write failed" when there is none; an existing file is then left as it was.
[[nodiscard]] std::expected<void, std::string> write_hdr_cube_file(const char* from_text, const char* to_text, int size,
                                                                   const std::filesystem::path& path);

// Parses .cube text: LUT_3D_SIZE 2..128, optional DOMAIN_MIN/DOMAIN_MAX (values are mapped onto
// 0..1 when max > min, never clamped), comment lines "#", rows beyond size³ ignored. A 1-D table,
// a size outside 2..128, a row with fewer than three numbers or too few rows fail.
[[nodiscard]] std::expected<ColourCube, std::string> parse_cube_text(std::string_view text);
[[nodiscard]] std::expected<ColourCube, std::string> read_cube_file(const std::filesystem::path& path);

// A LUT named by an effect parameter: `name` must be a plain file name (no folder part, not empty,
// not starting with "."), read from `folder`. Parsed files are cached by path and modification time,
// so an edited file is re-read at the next call; a broken file is logged once per modification to
// the engine log ("LUT 讀不到或格式不對：" and the name) and answers nothing until it changes.
// A missing file answers nothing without a log line. Any thread.
[[nodiscard]] std::shared_ptr<const ColourCube> lut_named(std::string_view name, const std::filesystem::path& folder);

}  // namespace korvel::engine
