/*
 * Turns the bytes of a JSON configuration into an OverlayConfig, and colour texts into Rgba
 * values. read_overlay_config parses the text, wraps its root object in a Record and hands that to
 * read_root, which works down through one reader per nested object. A wrong type or a missing
 * required key is thrown as a ReadError from wherever it is found and becomes the returned error
 * in read_overlay_config. The records refer into the parsed document, so it has to outlive them.
 * Ranges are not checked here: a negative width or an opacity of 7 passes through as read.
 */
#include "tools/overlayforge/overlay_config.h"

#include "platform/system/json_text.h"
#include "platform/system/text.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace korvel::overlayforge {
namespace {

using nlohmann::json;

// Failure of one key, carried up to the reader's single exit as a description.
struct ReadError {
  std::string message;
};

// One JSON object being read, with the path of keys that led to it for messages.
class Record {
 public:
  // Keeps a reference to the value, not a copy. The check runs after both members are set because
  // where() needs path_; the root has an empty path and is reported as "configuration".
  Record(const json& value, std::string path) : value_(value), path_(std::move(path)) {
    if (!value_.is_object()) throw ReadError{fmt::format("{}: expected an object", where())};
  }

  [[nodiscard]] bool has(const char* key) const {
    const auto it = value_.find(key);
    return it != value_.end() && !it->is_null();
  }

  // Absent or null gives nothing, while a value of another type throws, so a mistyped key cannot
  // pass for one left out. The other typed readers follow the same rule.
  [[nodiscard]] std::optional<std::string> text(const char* key) const {
    const json* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_string()) throw wrong(key, "a string");
    return value->get<std::string>();
  }

  // Takes integers as well as fractions, so 12 and 12.0 read alike.
  [[nodiscard]] std::optional<double> number(const char* key) const {
    const json* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_number()) throw wrong(key, "a number");
    return value->get<double>();
  }

  // Reads 12, -3 and 12.0 as whole numbers; 12.5 and anything outside the signed 64-bit range
  // reach the throw at the end.
  [[nodiscard]] std::optional<std::int64_t> whole(const char* key) const {
    const json* value = find(key);
    if (value == nullptr) return std::nullopt;
    // Unsigned first: every unsigned number also counts as an integer, and the largest ones do
    // not fit a signed 64-bit value.
    if (value->is_number_unsigned()) {
      const auto unsigned_value = value->get<std::uint64_t>();
      // A larger value, such as 9223372036854775808, returns nothing here and drops out of the
      // chain to the throw below.
      if (unsigned_value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(unsigned_value);
    } else if (value->is_number_integer()) {
      return value->get<std::int64_t>();
    } else if (value->is_number_float()) {
      const double number = value->get<double>();
      // The bound lies just under 2^63 (about 9.223e18), which keeps the cast defined. Infinity
      // equals its own truncation, so it is the bound that stops it.
      if (std::trunc(number) == number && std::fabs(number) < 9.2e18) return static_cast<std::int64_t>(number);
    }
    throw wrong(key, "a whole number");
  }

  [[nodiscard]] std::optional<bool> flag(const char* key) const {
    const json* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_boolean()) throw wrong(key, "true or false");
    return value->get<bool>();
  }

  // The nested record carries the longer path, so a bad colour inside the glow is reported as
  // "style.glow.color".
  [[nodiscard]] std::optional<Record> record(const char* key) const {
    const json* value = find(key);
    if (value == nullptr) return std::nullopt;
    return Record(*value, child(key));
  }

  // Elements of an array of records.
  [[nodiscard]] std::optional<std::vector<Record>> records(const char* key) const {
    const json* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_array()) throw wrong(key, "an array");
    std::vector<Record> elements;
    // The index goes into the path, as in "style.strokes[1]". A null element is not skipped as a
    // null key would be: the Record constructor rejects it as not an object.
    for (std::size_t i = 0; i < value->size(); ++i)
      elements.emplace_back((*value)[i], fmt::format("{}[{}]", child(key), i));
    return elements;
  }

  // Wraps one of the optional readers. That reader has already run by the time this is called, so
  // a wrong type is reported as such and only an absent or null key as missing. The key is passed
  // again just for the message and must match the one that was read.
  template <typename T>
  [[nodiscard]] T required(std::optional<T> value, const char* key) const {
    if (!value) throw ReadError{fmt::format("{}: required key is missing", child(key))};
    return std::move(*value);
  }

 private:
  // The one lookup behind the typed readers, and the place where null is made equal to absent for
  // them. The pointer goes into the parsed document.
  [[nodiscard]] const json* find(const char* key) const {
    const auto it = value_.find(key);
    return it == value_.end() || it->is_null() ? nullptr : &*it;
  }
  [[nodiscard]] std::string where() const { return path_.empty() ? std::string("configuration") : path_; }
  [[nodiscard]] std::string child(const char* key) const {
    return path_.empty() ? std::string(key) : fmt::format("{}.{}", path_, key);
  }
  [[nodiscard]] ReadError wrong(const char* key, const char* expected) const {
    return ReadError{fmt::format("{}: expected {}", child(key), expected)};
  }

  // Not owned: valid as long as the document parsed in read_overlay_config.
  const json& value_;
  std::string path_;
};

// The values are matched to the fields by position, so their order here must follow the
// declaration of TextStroke. Swapping two numbers would still compile. The same holds for the
// other readers that return a braced list.
TextStroke read_stroke(const Record& r) {
  return {r.flag("enabled"), r.text("color"), r.number("width"), r.number("opacity"), r.number("order")};
}

TextGlow read_glow(const Record& r) {
  return {r.flag("enabled"), r.text("color"), r.number("intensity"), r.number("blur"), r.number("opacity")};
}

// The id is read for its type check alone: a number there fails the whole read, although a valid
// text is dropped. Other readers treat their discarded keys the same way.
TextShadow read_shadow(const Record& r) {
  (void)r.text("id");
  return {r.flag("enabled"), r.text("color"), r.number("blur"), r.number("opacity"),
          r.number("x"),     r.number("y"),   r.number("order")};
}

TextBackgroundBox read_box(const Record& r) {
  TextBackgroundBox box;
  box.enabled = r.flag("enabled");
  box.color = r.text("color");
  box.opacity = r.number("opacity");
  box.borderRadius = r.number("borderRadius");
  box.paddingX = r.number("paddingX");
  box.paddingY = r.number("paddingY");
  box.widthMode = r.text("widthMode");
  box.widthPercent = r.number("widthPercent");
  box.heightMode = r.text("heightMode");
  box.heightPx = r.number("heightPx");
  box.offsetX = r.number("offsetX");
  box.offsetY = r.number("offsetY");
  box.borderColor = r.text("borderColor");
  box.borderWidth = r.number("borderWidth");
  return box;
}

TextCallout read_callout(const Record& r) {
  return {r.flag("enabled"),    r.text("shape"),   r.text("direction"),
          r.number("position"), r.number("width"), r.number("height")};
}

// A tangent may be left out, but one that is given needs both coordinates.
TextMattePathTangent read_tangent(const Record& r) {
  return {r.required(r.number("xPercent"), "xPercent"), r.required(r.number("yPercent"), "yPercent")};
}

TextMattePathPoint read_point(const Record& r) {
  (void)r.text("id");
  TextMattePathPoint point;
  point.xPercent = r.required(r.number("xPercent"), "xPercent");
  point.yPercent = r.required(r.number("yPercent"), "yPercent");
  // The two handles are independent, so a point may have one, both or neither.
  if (auto tangent = r.record("inTangent")) point.inTangent = read_tangent(*tangent);
  if (auto tangent = r.record("outTangent")) point.outTangent = read_tangent(*tangent);
  return point;
}

TextMatteSource read_matte(const Record& r) {
  TextMatteSource matte;
  matte.kind = r.text("kind");
  (void)r.text("channel");
  matte.inverted = r.flag("inverted");
  matte.opacity = r.number("opacity");
  (void)r.flag("maskOnlyFill");
  matte.shape = r.text("shape");
  matte.xPercent = r.number("xPercent");
  matte.yPercent = r.number("yPercent");
  matte.widthPercent = r.number("widthPercent");
  matte.heightPercent = r.number("heightPercent");
  matte.rotation = r.number("rotation");
  matte.feather = r.number("feather");
  matte.expansion = r.number("expansion");
  matte.closed = r.flag("closed");
  if (auto points = r.records("points")) {
    // Made before the loop so that an empty array gives a present, empty list, distinct from an
    // absent key. Strokes, shadows and text runs are handled likewise.
    matte.points.emplace();
    for (const Record& point : *points) matte.points->push_back(read_point(point));
  }
  return matte;
}

TextMediaFill read_media_fill(const Record& r) {
  TextMediaFill fill;
  fill.enabled = r.flag("enabled");
  (void)r.text("assetId");
  fill.fit = r.text("fit");
  fill.offsetXPercent = r.number("offsetXPercent");
  fill.offsetYPercent = r.number("offsetYPercent");
  (void)r.flag("loop");
  if (auto matte = r.record("matte")) fill.matte = read_matte(*matte);
  return fill;
}

TrackingCoordinate read_coordinate(const Record& r) {
  return {r.required(r.number("xPercent"), "xPercent"), r.required(r.number("yPercent"), "yPercent")};
}

CornerPin read_pin(const Record& r) {
  // The corner's key serves both the lookup and the message, giving for instance
  // "style.perspectiveTransform.source.topLeft: required key is missing".
  auto corner = [&](const char* key) { return read_coordinate(r.required(r.record(key), key)); };
  // Clockwise from the top left, in the field order of CornerPin.
  return {corner("topLeft"), corner("topRight"), corner("bottomRight"), corner("bottomLeft")};
}

PerspectiveTransform read_perspective(const Record& r) {
  return {read_pin(r.required(r.record("source"), "source")),
          read_pin(r.required(r.record("destination"), "destination"))};
}

// Serves both the main style and the style of a single run. No key is required at this level, so
// {} gives a style with everything unset, but nested objects may have required keys of their own.
TextStyle read_style(const Record& r) {
  TextStyle style;
  style.fontFamily = r.text("fontFamily");
  style.fontSize = r.number("fontSize");
  style.fontWeight = r.text("fontWeight");
  style.fontStyle = r.text("fontStyle");
  style.color = r.text("color");
  style.backgroundColor = r.text("backgroundColor");
  style.align = r.text("align");
  style.letterSpacing = r.number("letterSpacing");
  style.lineHeight = r.number("lineHeight");
  style.baselineOffset = r.number("baselineOffset");
  style.opacity = r.number("opacity");
  if (auto strokes = r.records("strokes")) {
    style.strokes.emplace();
    for (const Record& stroke : *strokes) style.strokes->push_back(read_stroke(stroke));
  }
  if (auto glow = r.record("glow")) style.glow = read_glow(*glow);
  if (auto shadows = r.records("shadows")) {
    style.shadows.emplace();
    for (const Record& shadow : *shadows) style.shadows->push_back(read_shadow(shadow));
  }
  // The single shadow is kept beside the list of shadows; neither replaces the other here.
  if (auto shadow = r.record("shadow")) style.shadow = read_shadow(*shadow);
  if (auto box = r.record("backgroundBox")) style.backgroundBox = read_box(*box);
  if (auto callout = r.record("callout")) style.callout = read_callout(*callout);
  if (auto fill = r.record("mediaFill")) style.mediaFill = read_media_fill(*fill);
  style.xPercent = r.number("xPercent");
  style.yPercent = r.number("yPercent");
  style.widthPercent = r.number("widthPercent");
  style.rotation = r.number("rotation");
  if (auto transform = r.record("perspectiveTransform")) style.perspectiveTransform = read_perspective(*transform);
  return style;
}

TextRun read_run(const Record& r) {
  TextRun run;
  // Offsets are not compared with each other or with the length of the text, so code that uses a
  // run has to cope with reversed, negative or missing ones.
  run.startOffset = r.whole("startOffset");
  run.endOffset = r.whole("endOffset");
  if (auto style = r.record("style")) run.style = read_style(*style);
  (void)r.text("label");
  return run;
}

// Keys are read in this order and the first failure ends the read, so a configuration with several
// mistakes reports one at a time.
OverlayConfig read_root(const Record& r) {
  OverlayConfig config;
  config.width = r.required(r.whole("width"), "width");
  config.height = r.required(r.whole("height"), "height");
  config.text = r.required(r.text("text"), "text");
  if (auto runs = r.records("textRuns")) {
    config.textRuns.emplace();
    for (const Record& run : *runs) config.textRuns->push_back(read_run(run));
  }
  // The style must be present, though it may be an empty object.
  config.style = read_style(r.required(r.record("style"), "style"));
  config.mediaFillPath = r.text("mediaFillPath");
  config.outputPath = r.required(r.text("outputPath"), "outputPath");
  return config;
}

// The piece must not be empty: an empty one would be found again at the same place without
// shortening the text, and the loop would not end.
void remove_all(std::string& text, std::string_view piece) {
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) text.erase(at, piece.size());
}

// Worked example: "#336699" gives 0x336699, then 0x336699ff once the opaque alpha is added, and so
// red 0.2, green 0.4, blue 0.6, alpha 1.
std::optional<Rgba> hex_color(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  // Short forms such as "#fff" are not accepted.
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    int digit = 0;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    value = value * 16 + static_cast<std::uint64_t>(digit);
  }
  // Moves six-digit colours into the RRGGBBAA layout, so the shifts below suit both lengths.
  if (text.size() == 6) value = value << 8 | 0xff;
  auto byte = [&](int shift) { return static_cast<double>((value >> shift) & 0xff) / 255.0; };
  return Rgba{byte(24), byte(16), byte(8), byte(0)};
}

// Strips the function name and brackets, then splits at commas: "rgba(255, 128, 0, 0.5)" leaves
// "255, 128, 0, 0.5" and gives red 1, green about 0.502, blue 0, alpha 0.5.
std::optional<Rgba> functional_color(std::string_view text) {
  if (text.size() < 3) return std::nullopt;
  if (platform::ascii_lower(text.substr(0, 3)) != "rgb") return std::nullopt;
  std::string rest(text);
  // "rgba" has to go before "rgb"; the other way round a stray "a" would stay in front of the
  // first number.
  for (std::string_view piece : {"rgba", "rgb", "(", ")"}) remove_all(rest, piece);
  std::vector<double> numbers;
  std::size_t start = 0;
  while (start <= rest.size()) {
    // With no comma left the piece runs to the end of the text, and start then moves past the end,
    // which stops the loop.
    const std::size_t comma = std::min(rest.find(',', start), rest.size());
    const std::string_view piece = std::string_view(rest).substr(start, comma - start);
    // Empty pieces are skipped, not counted as 0, so "255,,0,0" yields the three numbers 255, 0
    // and 0.
    if (!piece.empty()) {
      const double number = platform::parse_decimal(platform::trim(piece)).value_or(0);
      // A piece that does not parse counts as 0. NaN is replaced as well, because both comparisons
      // in clamp are false for it and it would come out unchanged.
      numbers.push_back(std::isnan(number) ? 0 : number);
    }
    start = comma + 1;
  }
  if (numbers.size() < 3) return std::nullopt;
  // Colour parts are on a 0 to 255 scale but alpha is on 0 to 1. Numbers after the fourth are
  // ignored.
  return Rgba{clamp(numbers[0], 0, 255) / 255, clamp(numbers[1], 0, 255) / 255, clamp(numbers[2], 0, 255) / 255,
              numbers.size() >= 4 ? clamp(numbers[3], 0, 1) : 1.0};
}

}  // namespace

std::expected<OverlayConfig, std::string> read_overlay_config(std::string_view json_text) {
  auto parsed = platform::parse_json_text(json_text);
  if (!parsed)
    return std::unexpected(parsed.error().kind == platform::JsonTextError::Kind::too_deep
                               ? "the configuration is " + parsed.error().message
                               : std::string("the configuration is not valid JSON"));
  const json& document = *parsed;
  try {
    // ReadError does not derive from std::exception, so it needs its own handler; the second one
    // takes what the libraries throw, such as a failed allocation.
    return read_root(Record(document, ""));
  } catch (const ReadError& error) {
    return std::unexpected(error.message);
  } catch (const std::exception& error) {
    return std::unexpected(std::string("the configuration cannot be read: ") + error.what());
  }
}

Rgba color_from(const std::optional<std::string>& text, Rgba fallback) {
  if (!text) return fallback;
  const std::string_view value = platform::trim(*text);
  if (value.empty()) return fallback;
  // Hex goes first. The two forms cannot be confused, since "r" is not a hex digit.
  if (auto color = hex_color(value)) return *color;
  if (auto color = functional_color(value)) return *color;
  return fallback;
}

// The opacity also scales the fallback's alpha. For "#ff000080" with opacity 0.5, alpha is 128/255
// × 0.5, about 0.251.
Rgba color_with_opacity(const std::optional<std::string>& text, Rgba fallback, std::optional<double> opacity) {
  Rgba color = color_from(text, fallback);
  color.alpha *= clamp(opacity.value_or(1), 0, 1);
  return color;
}

}  // namespace korvel::overlayforge
