/*
 * Draws synthetic pictures, runs a transition plug-in over them, and turns the resulting pixels
 * into JSON answers. For the edge check, a reference is resolved to a plug-in, one variant of
 * parameter values is built at a time, and each variant is rendered four times and measured
 * against fixed limits. For the thumbnail, frames are rendered one by one into a wide strip that
 * becomes a PNG data URL, which can be decoded back to PNG bytes here too. Failures travel as JSON
 * with `ok` false and a message. The edge reports share one mutex, taken inside each report.
 */
#include "engine/transition_checks.h"

#include "engine/transition_render.h"
#include "platform/image/image_file.h"
#include "platform/system/atomic_file.h"
#include "platform/system/regular_file.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

namespace korvel::engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::Image;
using platform::Rgba;

// Cards and edge renders share this size because the measurements pair pixel i of a render with
// pixel i of a card.
constexpr int kCardWidth = 128;
constexpr int kCardHeight = 72;

// `colour` gets the row, the column and the pixel centre as fractions, so at width 128 column 0
// has x = 0.5 / 128, about 0.004, and x never reaches 0 or 1. `at` takes the column first, the
// reverse of `colour`. A size that `Image::create` refuses makes `value()` throw.
Image make_card(int width, int height, auto colour) {
  Image image = Image::create(width, height).value();
  for (int i = 0; i < height; ++i) {
    for (int j = 0; j < width; ++j) {
      const double x = (j + 0.5) / width;
      const double y = (i + 0.5) / height;
      const auto [r, g, b] = colour(i, j, x, y);
      image.at(j, i) = Rgba{static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1.0F};
    }
  }
  return image;
}

struct Triple {
  double r, g, b;
};

// The largest difference of red, green or blue between two pictures of the same size.
double largest_difference(const Image& a, const Image& b) {
  // The loop is bounded by `a` alone, so `b` must have at least as many pixels. Alpha plays no
  // part in the result.
  double most = 0;
  for (std::size_t i = 0; i < a.pixel_count(); ++i) {
    const Rgba& p = a.pixels()[i];
    const Rgba& q = b.pixels()[i];
    most = std::max({most, std::abs(double(p.r) - q.r), std::abs(double(p.g) - q.g), std::abs(double(p.b) - q.b)});
  }
  return most;
}

// The weights add up to 1, so a grey of 0.5 has a luma of 0.5 and results can be compared directly
// with channel values.
double luma(const Rgba& p) noexcept { return 0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b; }

// The largest light above the brighter card and shade below the darker card, over the output
// pixels that are nearly opaque.
std::pair<double, double> light_and_shade(const Image& out, const Image& from, const Image& to) {
  // Starting from 0 means that an output lying between the two cards scores 0 for both. With lumas
  // 0.5 and 0.6 on the cards and 0.7 in the output, light is 0.1 and shade stays 0.
  double light = 0, shade = 0;
  for (std::size_t i = 0; i < out.pixel_count(); ++i) {
    const Rgba& p = out.pixels()[i];
    // Skipped pixels count for neither measure, so an output that is transparent throughout gives
    // 0 and 0.
    if (p.a < 0.98F) continue;
    const double l = luma(p), lf = luma(from.pixels()[i]), lt = luma(to.pixels()[i]);
    light = std::max(light, l - std::max(lf, lt));
    shade = std::max(shade, std::min(lf, lt) - l);
  }
  return {light, shade};
}

// Keeps one decimal: 0.0123 becomes round(31.365) / 10 = 3.1.
double in_255ths(double value) { return std::round(value * 2550.0) / 10.0; }

// A JSON number as its shortest text: 10 for 10.0, 0.5 for 0.5.
std::string number_text(const json& number) {
  if (number.is_number_integer() || number.is_number_unsigned()) return number.dump();
  const double value = number.get<double>();
  // The bound of 1e15 keeps the cast within `long long`. Larger and non-finite values go to the
  // general format below.
  if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 1e15) {
    return fmt::format("{}", static_cast<long long>(value));
  }
  return fmt::format("{}", value);
}

json failed_report(std::string problem) { return json{{"ok", false}, {"problems", json::array({problem})}}; }

// Held for a whole report, renders included. `std::mutex` cannot be locked twice by one thread, so
// code that calls KVTransitionsEdgeReport must not already hold it.
std::mutex& edge_lock() {
  static std::mutex mutex;
  return mutex;
}

std::string base64(const std::string& bytes) {
  // Four characters for each started group of three bytes, plus one for the NUL that
  // EVP_EncodeBlock writes. Five bytes need 4 * 2 + 1 = 9; the call returns 8, and the resize
  // drops the NUL.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(std::max(written, 0)));
  return text;
}

// The PNG bytes of a premultiplied picture, through a private temporary file.
std::optional<std::string> png_bytes(const Image& image) {
  std::error_code error;
  const fs::path folder = fs::temp_directory_path(error);
  if (error) return std::nullopt;
  const fs::path file = folder / fmt::format(".korvel-transition-strip-{}.png", platform::unique_stamp());
  std::optional<std::string> bytes;
  if (platform::write_png(file, image)) {
    if (auto read = platform::read_regular_file(file, 64u << 20)) bytes = std::move(*read);
  }
  // Reached whether or not the write and read succeeded, so a failed write leaves no partial file
  // behind. An error from the removal does not affect the result.
  fs::remove(file, error);
  if (bytes && bytes->empty()) return std::nullopt;
  return bytes;
}

}  // namespace

Image edgeTestImage(bool outgoing, bool textured) {
  // The lumas are about 0.464 (outgoing) and 0.429 (incoming). A plain mix stays between them, so
  // only light or shade added by the transition is measured.
  if (!textured) {
    const Triple flat = outgoing ? Triple{0.55, 0.45, 0.35} : Triple{0.3, 0.45, 0.6};
    return make_card(kCardWidth, kCardHeight, [&](int, int, double, double) { return flat; });
  }
  return make_card(kCardWidth, kCardHeight, [&](int i, int j, double x, double y) {
    // The checker flips every 8 pixels: row 0, column 0 gets -0.05 and column 8 gets +0.05. With
    // the gradients and the stripes of 6 columns, all channels stay within 0.2 to 0.75, so nothing
    // is clipped.
    const double d = ((i / 8 + j / 8) % 2 == 1) ? 0.05 : -0.05;
    if (outgoing) return Triple{0.55 + 0.15 * x + d, 0.45 + 0.2 * std::sin(9 * y) + d, 0.35 + 0.1 * y + d};
    return Triple{0.3 + d, 0.45 + 0.15 * y + d, 0.6 - 0.1 * x + ((j / 6) % 2 == 1 ? 0.08 : 0.0)};
  });
}

Image thumbnailSampleImage(bool outgoing, int width, int height) {
  // Scaling x by the aspect expresses both distances in picture heights, which keeps the spot
  // round. At 160 × 90 its radius is 0.26 * 90, about 23 pixels.
  const double aspect = static_cast<double>(width) / height;
  return make_card(width, height, [&](int, int, double x, double y) {
    if (outgoing) {
      const double disc = std::hypot((x - 0.62) * aspect, y - 0.45) < 0.26 ? 1.0 : 0.0;
      return Triple{0.8 + 0.12 * x + 0.15 * disc, 0.48 + 0.18 * y + 0.3 * disc, 0.22 + 0.1 * x + 0.45 * disc};
    }
    const double band = y > 0.58 && y < 0.74 ? 1.0 : 0.0;
    return Triple{0.16 + 0.1 * y - 0.08 * band, 0.36 + 0.25 * x - 0.15 * band, 0.62 + 0.2 * (1 - y) - 0.25 * band};
  });
}

json KVTransitionsEdgeReport(const KVTransitionPlugin& plugin, const json& values) {
  if (!plugin.pipeline) return failed_report(plugin.error.value_or("外掛沒有編譯成功"));
  std::lock_guard lock(edge_lock());
  const json* params = values.is_object() ? &values : nullptr;
  auto render = [&](const Image& from, const Image& to, double progress) {
    return renderWithPlugin(&plugin, {&from, &to}, params, kCardWidth, kCardHeight, progress, 1.0, 1.0);
  };
  // Textured cards serve the exact ends, because there the output must match the card and even a
  // small shift shows at the checker edges, where the step is about 0.1, or 25/255.
  const Image from = edgeTestImage(true, true);
  const Image to = edgeTestImage(false, true);
  const auto first = render(from, to, 0.0);
  const auto last = render(from, to, 1.0);
  // Flat cards serve 2% and 98%, where the transition is already moving: shifting a flat picture
  // changes no colour, so movement is not mistaken for light or shade.
  const Image flat_from = edgeTestImage(true, false);
  const Image flat_to = edgeTestImage(false, false);
  const auto early = render(flat_from, flat_to, 0.02);
  const auto late = render(flat_from, flat_to, 0.98);
  if (!first || !last || !early || !late) return failed_report("算不出畫面");

  const double start = largest_difference(*first, from);
  const double end = largest_difference(*last, to);
  const auto [start_light, start_shade] = light_and_shade(*early, flat_from, flat_to);
  const auto [end_light, end_shade] = light_and_shade(*late, flat_from, flat_to);

  std::vector<std::string> problems;
  // `value` is on the 0 to 1 scale and `limit` in 255ths. The comparison is strict: 0.02 is 5.1
  // and breaks the limit of 2.5, while 0.03 is 7.65 and passes the limit of 8.
  auto over = [&](double value, double limit, std::string_view format) {
    if (value * 255.0 > limit) problems.push_back(fmt::format(fmt::runtime(format), value * 255.0));
  };
  over(start, 2.5, "進度 0 時跟舊畫面差 {:.0f}/255（轉場第一格會跳一下）");
  over(end, 2.5, "進度 1 時跟新畫面差 {:.0f}/255（轉場結束那一格會跳一下）");
  over(start_light, 8, "一開始（進度 2%）就有光，比新舊畫面都亮 {:.0f}/255——進場會閃一下；光乘上 edgeFade(…)");
  over(end_light, 8, "快結束（進度 98%）光還沒收，比新舊畫面都亮 {:.0f}/255——離場不乾淨；光乘上 edgeFade(…)");
  over(start_shade, 8, "一開始（進度 2%）就有陰影或壓暗 {:.0f}/255——進場會跳一下；陰影乘上 edgeFade(…)");
  over(end_shade, 8, "快結束（進度 98%）陰影或壓暗還沒收 {:.0f}/255——離場不乾淨；陰影乘上 edgeFade(…)");
  return json{{"ok", problems.empty() ? 1 : 0},
              {"problems", problems},
              {"start", in_255ths(start)},
              {"end", in_255ths(end)},
              {"startLight", in_255ths(start_light)},
              {"endLight", in_255ths(end_light)},
              {"startShade", in_255ths(start_shade)},
              {"endShade", in_255ths(end_shade)}};
}

json KVTransitionsEdgeCheck(const KVTransitionPlugin& plugin) {
  // The null value stands for the defaults, since KVTransitionsEdgeReport passes on parameters
  // only when it gets an object.
  std::vector<std::pair<std::string, json>> variants{{"預設值", json(nullptr)}};
  json all_at_max = json::object();
  for (const TransitionParam& param : accepted_transition_params(plugin.manifest)) {
    if (param.type != TransitionParamType::number) continue;
    const auto max = param.entry->find("max");
    if (max == param.entry->end() || !max->is_number()) continue;
    variants.emplace_back(fmt::format("{}={}", param.key, number_text(*max)), json{{param.key, *max}});
    all_at_max[param.key] = *max;
  }
  // The defaults take one place, so three variants mean at least two number parameters. With only
  // one, this would repeat its own variant. Three such parameters give 5 variants and 20 renders.
  if (variants.size() >= 3) variants.emplace_back("數字參數全部拉到最大", all_at_max);

  json problems = json::array();
  json reports = json::array();
  for (const auto& [name, values] : variants) {
    json report = KVTransitionsEdgeReport(plugin, values);
    // Failed and finished reports both carry `problems`. It must be read before the report is
    // moved into the list below.
    for (const json& problem : report["problems"]) {
      problems.push_back(fmt::format("頭尾檢查（{}）：{}", name, problem.get<std::string>()));
    }
    reports.push_back(json{{"variant", name}, {"report", std::move(report)}});
  }
  return json{{"ok", problems.empty() ? 1 : 0}, {"problems", problems}, {"variants", reports}};
}

TransitionPluginRef KVTransitionsLoadRef(const std::string& reference) {
  std::error_code error;
  // The folder test comes first, so an id that is also the name of a folder in the working
  // directory loads that folder.
  if (!reference.empty() && fs::is_directory(reference, error)) {
    const fs::path folder = fs::absolute(reference, error).lexically_normal();
    std::vector<std::string> discarded;
    // A path with a trailing slash has no file name after normalising: `/a/b/` is passed on as
    // `/a/b`.
    return loadPlugin(folder.has_filename() ? folder : folder.parent_path(), "user", discarded);
  }
  return KVTransitionsFind(reference);
}

json transition_edges(const std::string& reference) {
  const auto plugin = KVTransitionsLoadRef(reference);
  if (!plugin) return failed_report("找不到這個轉場");
  json check = KVTransitionsEdgeCheck(*plugin);
  check["id"] = plugin->pluginId;
  return check;
}

json KVTransitionsThumbnailSprite(const std::string& id, int frames, int width, int height) {
  // At least 2 frames keeps `frames - 1` above zero in the progress step. Five frames give 0,
  // 0.25, 0.5, 0.75 and 1.
  frames = std::clamp(frames, 2, 60);
  width = std::clamp(width, 16, 512);
  height = std::clamp(height, 9, 512);
  auto failed = [](std::string error) { return json{{"ok", false}, {"error", std::move(error)}}; };
  const auto plugin = KVTransitionsFind(id);
  if (!plugin || !plugin->pipeline) return failed(plugin && plugin->error ? *plugin->error : "找不到這個轉場");

  const Image from = thumbnailSampleImage(true, width, height);
  const Image to = thumbnailSampleImage(false, width, height);
  auto strip = Image::create(width * frames, height);
  if (!strip) return failed("轉場算不出畫面");
  for (int i = 0; i < frames; ++i) {
    const double progress = static_cast<double>(i) / (frames - 1);
    const auto frame = KVTransitionsRenderGuarded(id, {&from, &to}, nullptr, width, height, progress, 1.0, 1.0);
    // A smaller frame would make the row copy read past its end. A larger one is cropped to its
    // top left corner.
    if (!frame || frame->width() < width || frame->height() < height) return failed("轉場算不出畫面");
    for (int y = 0; y < height; ++y) std::copy_n(frame->row(y), width, strip->row(y) + i * width);
  }
  const auto png = png_bytes(*strip);
  if (!png) return failed("PNG 存不出來");
  // These are the clamped sizes, not the requested ones, so a reader can cut the strip by them:
  // frame i starts at column i * width.
  return json{{"ok", true},     {"id", id},         {"frames", frames},
              {"width", width}, {"height", height}, {"dataUrl", "data:image/png;base64," + base64(*png)}};
}

std::expected<std::string, std::string> thumbnail_png(const json& answer) {
  const auto ok = answer.find("ok");
  const auto url = answer.find("dataUrl");
  // Only the boolean true passes; the number 1 used by the edge reports does not equal it in this
  // JSON library.
  if (ok == answer.end() || *ok != true || url == answer.end() || !url->is_string()) {
    const auto error = answer.find("error");
    return std::unexpected(error != answer.end() && error->is_string() ? error->get<std::string>() : std::string());
  }
  const auto& text = url->get_ref<const std::string&>();
  const auto comma = text.find(',');
  const std::string encoded = comma == std::string::npos ? std::string() : text.substr(comma + 1);
  if (encoded.empty() || encoded.size() % 4 != 0) return std::unexpected(std::string("the thumbnail is not Base64"));
  std::string bytes(encoded.size() / 4 * 3, '\0');
  const int decoded =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                      reinterpret_cast<const unsigned char*>(encoded.data()), static_cast<int>(encoded.size()));
  if (decoded < 0) return std::unexpected(std::string("the thumbnail is not Base64"));
  // The decoder counts padding as zero bytes.
  std::size_t length = static_cast<std::size_t>(decoded);
  // Eight characters ending in two `=` decode to 6 bytes, and this leaves the 4 real ones.
  for (std::size_t i = encoded.size(); i > 0 && encoded[i - 1] == '=' && length > 0; --i) --length;
  bytes.resize(length);
  return bytes;
}

}  // namespace korvel::engine
