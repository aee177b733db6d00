/*
 * Builds, samples, writes and reads three-dimensional colour tables. Conversion cubes come from
 * running a regular lattice of inputs through convert_kind, and they are cached by kinds and size;
 * cubes from files are parsed from text and cached by path and modification time. Both caches hand
 * out shared pointers to const data, so a caller can keep using a cube after its cache entry is
 * replaced. Single colours go through sample_cube and whole images through apply_cube, which both
 * interpolate between the eight lattice points around a colour.
 */
#include "engine/colour_cube.h"

#include "engine/colour.h"
#include "engine/engine_context.h"
#include "platform/image/row_pool.h"
#include "platform/system/atomic_file.h"
#include "platform/system/regular_file.h"
#include "platform/system/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace korvel::engine {
namespace {

using platform::Rgb;

// The largest cube file read: a 128-point cube written with long numbers and comments fits well.
constexpr std::uintmax_t kMostCubeFileBytes = std::uintmax_t{256} << 20;

float clamp01(double v) noexcept {
  if (!(v > 0.0)) return 0.0F;  // NaN too
  return v >= 1.0 ? 1.0F : static_cast<float>(v);
}

// The words are views into `line`, so they are valid just as long as the text being parsed.
std::vector<std::string_view> tokens(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    const std::size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// Reads a number at the start of `text` (after blanks); advances `text` past it.
bool read_number(std::string_view& text, double& value) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  // from_chars accepts a leading minus but no plus, so a plus is stepped over here.
  if (i < text.size() && text[i] == '+') ++i;
  // Parsing stops at the first character that can't belong to the number, which lets the caller
  // read the next number from what is left. On failure `text` stays where it was.
  const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
  if (error != std::errc()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

std::string kind_name(const char* text) { return text != nullptr ? std::string(text) : std::string("sdr"); }

ColorKind kind_of(const char* text) {
  return text != nullptr ? color_kind_from_json(nlohmann::json(std::string(text))) : ColorKind::sdr;
}

}  // namespace

// Weights the eight surrounding entries by the product of the three axis fractions; the weights
// add up to 1. With 33 points a component of 0.51 lands at 16.32, so it takes 0.68 of point 16 and
// 0.32 of point 17 along that axis.
Rgb sample_cube(const ColourCube& cube, const Rgb& colour) noexcept {
  const int last = cube.size - 1;
  int lower[3];
  int upper[3];
  double fraction[3];
  for (int c = 0; c < 3; ++c) {
    const double v = static_cast<double>(clamp01(colour[c])) * last;
    lower[c] = std::min(static_cast<int>(v), last);
    // At an input of 1.0 the lower point is already the last one. The upper index stays on it and
    // the fraction is 0, so nothing beyond the lattice is read.
    upper[c] = std::min(lower[c] + 1, last);
    fraction[c] = v - lower[c];
  }
  Rgb out{};
  for (int corner = 0; corner < 8; ++corner) {
    // The bits of `corner` choose the lower or upper point: bit 0 for red, bit 1 for green, bit 2
    // for blue.
    const int r = (corner & 1) ? upper[0] : lower[0];
    const int g = (corner & 2) ? upper[1] : lower[1];
    const int b = (corner & 4) ? upper[2] : lower[2];
    const double weight = ((corner & 1) ? fraction[0] : 1.0 - fraction[0]) *
                          ((corner & 2) ? fraction[1] : 1.0 - fraction[1]) *
                          ((corner & 4) ? fraction[2] : 1.0 - fraction[2]);
    // A colour exactly on a lattice point reads just that one entry.
    if (weight == 0.0) continue;
    const float* e = cube.entry(r, g, b);
    for (int c = 0; c < 3; ++c) out[c] += weight * e[c];
  }
  return out;
}

// Changes the image in place. Each row touches its own pixels and just reads the cube, so rows
// need no locking. The cube must have at least two points per axis, because the cell lookup always
// reads a lower and an upper neighbour.
void apply_cube(platform::Image& image, const ColourCube& cube) {
  const int last = cube.size - 1;
  const float scale = static_cast<float>(last);
  const std::size_t step_g = static_cast<std::size_t>(cube.size) * 3;
  const std::size_t step_b = step_g * cube.size;
  platform::parallel_rows(image.height(), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      platform::Rgba* px = image.row(y);
      for (int x = 0; x < image.width(); ++x) {
        const float a = px[x].a;
        // Nearly transparent pixels are cleared, as dividing by such an alpha would blow up their
        // colour.
        if (a <= 1e-6F) {
          px[x] = platform::Rgba{};
          continue;
        }
        const float inverse = 1.0F / a;
        int lower[3];
        float t[3];
        const float in[3] = {px[x].r * inverse, px[x].g * inverse, px[x].b * inverse};
        for (int c = 0; c < 3; ++c) {
          const float v = (in[c] > 0.0F ? (in[c] < 1.0F ? in[c] : 1.0F) : 0.0F) * scale;  // NaN reads as 0
          // The cell index stops one short of the last point so that the neighbours at +3, step_g
          // and step_b exist. With 33 points an input of 1.0 gives v = 32, lower = 31 and t = 1,
          // which still lands on the last entry.
          lower[c] = std::min(static_cast<int>(v), last - 1);
          t[c] = v - static_cast<float>(lower[c]);
        }
        const float* e000 = cube.rgb.data() + lower[2] * step_b + lower[1] * step_g + lower[0] * 3;
        const float* e010 = e000 + step_g;
        const float* e001 = e000 + step_b;
        const float* e011 = e001 + step_g;
        float out[3];
        for (int c = 0; c < 3; ++c) {
          // Interpolates along red on four edges, then along green, then along blue. Multiplying
          // by alpha at the end makes the result premultiplied again.
          const float c00 = e000[c] + (e000[c + 3] - e000[c]) * t[0];
          const float c10 = e010[c] + (e010[c + 3] - e010[c]) * t[0];
          const float c01 = e001[c] + (e001[c + 3] - e001[c]) * t[0];
          const float c11 = e011[c] + (e011[c + 3] - e011[c]) * t[0];
          const float c0 = c00 + (c10 - c00) * t[1];
          const float c1 = c01 + (c11 - c01) * t[1];
          out[c] = (c0 + (c1 - c0) * t[2]) * a;
        }
        px[x] = platform::Rgba{out[0], out[1], out[2], a};
      }
    }
  });
}

// The lock is held during the build as well, so a second caller waits and then finds the finished
// cube. Requests for other cubes wait too. Entries are never removed.
std::shared_ptr<const ColourCube> colour_cube_data(ColorKind from, ColorKind to, int size) {
  static std::mutex mutex;
  static std::map<std::tuple<int, int, int>, std::shared_ptr<const ColourCube>> cache;
  // At least two points also keeps the division by n - 1 valid.
  const int n = size < 3 ? 2 : size;
  const auto key = std::make_tuple(static_cast<int>(from), static_cast<int>(to), n);
  std::lock_guard lock(mutex);
  if (auto found = cache.find(key); found != cache.end()) return found->second;
  auto cube = std::make_shared<ColourCube>();
  cube->size = n;
  cube->rgb.resize(static_cast<std::size_t>(n) * n * n * 3);
  // With 33 points the step is 1/32, so index 16 stands for input 0.5.
  const double step = 1.0 / (n - 1);
  platform::parallel_rows(n, [&](int first, int end) {
    // Work is split by blue index. Each blue slice is its own stretch of the array, so threads
    // never write the same entry.
    for (int b = first; b < end; ++b) {
      for (int g = 0; g < n; ++g) {
        for (int r = 0; r < n; ++r) {
          const Rgb out = convert_kind(from, to, {r * step, g * step, b * step});
          float* e = const_cast<float*>(cube->entry(r, g, b));
          for (int c = 0; c < 3; ++c) e[c] = clamp01(out[c]);
        }
      }
    }
  });
  cache.emplace(key, cube);
  return cube;
}

Rgb colour_cube_sample(ColorKind from, ColorKind to, const Rgb& colour) {
  return sample_cube(*colour_cube_data(from, to, 33), colour);
}

std::string hdr_cube_text(const char* from_text, const char* to_text, int size) {
  const int n = size < 3 ? 2 : std::min(size, 129);
  const auto cube = colour_cube_data(kind_of(from_text), kind_of(to_text), n);
  std::string text = fmt::format("TITLE \"Korvel {} to {}\"\nLUT_3D_SIZE {}\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n",
                                 kind_name(from_text), kind_name(to_text), n);
  // A value in 0..1 prints as nine characters plus a separator, ten for each float.
  text.reserve(text.size() + cube->rgb.size() * 10);
  // Entries are stored with red fastest, so a straight walk gives the row order of the format.
  for (std::size_t i = 0; i < cube->rgb.size(); i += 3) {
    fmt::format_to(std::back_inserter(text), "{:.7f} {:.7f} {:.7f}\n", cube->rgb[i], cube->rgb[i + 1],
                   cube->rgb[i + 2]);
  }
  return text;
}

std::expected<void, std::string> write_hdr_cube_file(const char* from_text, const char* to_text, int size,
                                                     const std::filesystem::path& path) {
  auto written = platform::write_file_atomically(path, hdr_cube_text(from_text, to_text, size));
  if (!written) return std::unexpected(written.error().empty() ? std::string("write failed") : written.error());
  return {};
}

std::expected<ColourCube, std::string> parse_cube_text(std::string_view text) {
  ColourCube cube;
  std::size_t wanted = 0;
  bool started = false;
  double domain_min[3] = {0, 0, 0};
  double domain_max[3] = {1, 1, 1};
  bool has_domain = false;
  std::size_t line_number = 0;
  while (!text.empty()) {
    const auto newline = text.find('\n');
    std::string_view line = platform::trim_ascii(text.substr(0, newline));
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    ++line_number;
    if (line.empty() || line.front() == '#') continue;
    const char first = line.front();
    if (std::isdigit(static_cast<unsigned char>(first)) || first == '+' || first == '-' || first == '.') {
      // Numeric rows above the size line and rows past the full count are skipped without being
      // parsed, so errors in them aren't reported.
      if (!started || cube.rgb.size() >= wanted * 3) continue;
      double v[3];
      std::string_view rest = line;
      for (double& value : v) {
        if (!read_number(rest, value)) {
          return std::unexpected(fmt::format("line {}: a row needs three numbers", line_number));
        }
      }
      for (int c = 0; c < 3; ++c) {
        const double span = domain_max[c] - domain_min[c];
        cube.rgb.push_back(static_cast<float>(has_domain && span > 0 ? (v[c] - domain_min[c]) / span : v[c]));
      }
      continue;
    }
    const auto words = tokens(line);
    const std::string keyword = platform::ascii_upper(words.front());
    if (keyword == "LUT_1D_SIZE") return std::unexpected(std::string("one-dimensional tables are not supported"));
    if (keyword == "LUT_3D_SIZE" && words.size() >= 2) {
      int n = 0;
      const auto [end, error] = std::from_chars(words[1].data(), words[1].data() + words[1].size(), n);
      (void)end;
      // The limit also bounds the memory reserved below: 128 points mean 2,097,152 rows of three
      // floats.
      if (error != std::errc() || n < 2 || n > 128) {
        return std::unexpected(fmt::format("line {}: LUT_3D_SIZE must be 2 to 128", line_number));
      }
      // A repeated size line starts over and drops the rows read so far.
      cube = ColourCube{};
      cube.size = n;
      wanted = static_cast<std::size_t>(n) * n * n;
      cube.rgb.reserve(wanted * 3);
      started = true;
    } else if ((keyword == "DOMAIN_MIN" || keyword == "DOMAIN_MAX") && words.size() >= 4) {
      double values[3];
      bool ok = true;
      for (int c = 0; c < 3; ++c) {
        std::string_view word = words[c + 1];
        ok = ok && read_number(word, values[c]);
      }
      if (ok) {
        std::copy_n(values, 3, keyword == "DOMAIN_MIN" ? domain_min : domain_max);
        has_domain = true;
      }
    }
  }
  if (!started) return std::unexpected(std::string("no LUT_3D_SIZE line"));
  // Surplus rows were skipped above, so this catches too few. A size of 2 needs 8 rows, which is
  // 24 floats.
  if (cube.rgb.size() != wanted * 3) {
    return std::unexpected(fmt::format("{} rows for a size of {} (needs {})", cube.rgb.size() / 3, cube.size, wanted));
  }
  return cube;
}

std::expected<ColourCube, std::string> read_cube_file(const std::filesystem::path& path) {
  // Only a regular file of bounded size: a named pipe or a device would block the reader.
  auto text = platform::read_regular_file(path, kMostCubeFileBytes);
  if (!text) return std::unexpected(fmt::format("cannot read {}: {}", path.string(), text.error()));
  return parse_cube_text(*text);
}

std::shared_ptr<const ColourCube> lut_named(std::string_view name, const std::filesystem::path& folder) {
  // A leading dot rules out "." and ".." as well as hidden files. The filename comparison covers
  // further separators or root names the platform knows.
  if (name.empty() || name.front() == '.' || name.find('/') != std::string_view::npos ||
      std::filesystem::path(name).filename() != std::filesystem::path(name)) {
    return nullptr;
  }
  const auto path = folder / std::filesystem::path(name);
  std::error_code error;
  // The time is taken before the file is read. If the file changes in between, the stored time is
  // older than the one on disk, and the next call reads it again.
  const auto modified = std::filesystem::last_write_time(path, error);
  if (error) return nullptr;

  struct Entry {
    std::filesystem::file_time_type modified;
    std::shared_ptr<const ColourCube> cube;  // null: the file failed
  };
  static std::mutex mutex;
  static std::map<std::filesystem::path, Entry> cache;
  {
    std::lock_guard lock(mutex);
    if (auto found = cache.find(path); found != cache.end() && found->second.modified == modified) {
      return found->second.cube;
    }
  }
  // Read outside the lock: two renders missing at once may both parse; the later store wins.
  std::shared_ptr<const ColourCube> cube;
  if (auto parsed = read_cube_file(path)) {
    cube = std::make_shared<const ColourCube>(std::move(*parsed));
  } else {
    append_engine_log(fmt::format("effect: LUT 讀不到或格式不對：{}", name));
  }
  std::lock_guard lock(mutex);
  // Failures are stored too, as a null cube, so an unchanged broken file isn't parsed and logged
  // at each call.
  cache[path] = Entry{modified, cube};
  return cube;
}

}  // namespace korvel::engine
