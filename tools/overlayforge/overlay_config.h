#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::overlayforge {

// The overlay configuration as read: every optional key stays optional here; defaults and clamps
// are applied where the values are used. Plain values; nothing is shared.

struct TextStroke {
  std::optional<bool> enabled;
  std::optional<std::string> color;
  std::optional<double> width;
  std::optional<double> opacity;
  std::optional<double> order;
};

struct TextGlow {
  std::optional<bool> enabled;
  std::optional<std::string> color;
  std::optional<double> intensity;
  std::optional<double> blur;
  std::optional<double> opacity;
};

struct TextShadow {
  std::optional<bool> enabled;
  std::optional<std::string> color;
  std::optional<double> blur;
  std::optional<double> opacity;
  std::optional<double> x;
  std::optional<double> y;
  std::optional<double> order;
};

struct TextBackgroundBox {
  std::optional<bool> enabled;
  std::optional<std::string> color;
  std::optional<double> opacity;
  std::optional<double> borderRadius;
  std::optional<double> paddingX;
  std::optional<double> paddingY;
  std::optional<std::string> widthMode;
  std::optional<double> widthPercent;
  std::optional<std::string> heightMode;
  std::optional<double> heightPx;
  std::optional<double> offsetX;
  std::optional<double> offsetY;
  std::optional<std::string> borderColor;
  std::optional<double> borderWidth;
};

struct TextCallout {
  std::optional<bool> enabled;
  std::optional<std::string> shape;
  std::optional<std::string> direction;
  std::optional<double> position;
  std::optional<double> width;
  std::optional<double> height;
};

struct TextMattePathTangent {
  double xPercent = 0;
  double yPercent = 0;
};

struct TextMattePathPoint {
  double xPercent = 0;
  double yPercent = 0;
  std::optional<TextMattePathTangent> inTangent;
  std::optional<TextMattePathTangent> outTangent;
};

struct TextMatteSource {
  std::optional<std::string> kind;
  std::optional<bool> inverted;
  std::optional<double> opacity;
  std::optional<std::string> shape;
  std::optional<double> xPercent;
  std::optional<double> yPercent;
  std::optional<double> widthPercent;
  std::optional<double> heightPercent;
  std::optional<double> rotation;
  std::optional<double> feather;
  std::optional<double> expansion;
  std::optional<bool> closed;
  std::optional<std::vector<TextMattePathPoint>> points;
};

struct TextMediaFill {
  std::optional<bool> enabled;
  std::optional<std::string> fit;
  std::optional<double> offsetXPercent;
  std::optional<double> offsetYPercent;
  std::optional<TextMatteSource> matte;
};

struct TrackingCoordinate {
  double xPercent = 0;
  double yPercent = 0;
};

struct CornerPin {
  TrackingCoordinate topLeft;
  TrackingCoordinate topRight;
  TrackingCoordinate bottomRight;
  TrackingCoordinate bottomLeft;
};

struct PerspectiveTransform {
  CornerPin source;
  CornerPin destination;
};

struct TextStyle {
  std::optional<std::string> fontFamily;
  std::optional<double> fontSize;
  std::optional<std::string> fontWeight;
  std::optional<std::string> fontStyle;
  std::optional<std::string> color;
  std::optional<std::string> backgroundColor;
  std::optional<std::string> align;
  std::optional<double> letterSpacing;
  std::optional<double> lineHeight;
  std::optional<double> baselineOffset;
  std::optional<double> opacity;
  std::optional<std::vector<TextStroke>> strokes;
  std::optional<TextGlow> glow;
  std::optional<std::vector<TextShadow>> shadows;
  std::optional<TextShadow> shadow;
  std::optional<TextBackgroundBox> backgroundBox;
  std::optional<TextCallout> callout;
  std::optional<TextMediaFill> mediaFill;
  std::optional<double> xPercent;
  std::optional<double> yPercent;
  std::optional<double> widthPercent;
  std::optional<double> rotation;
  std::optional<PerspectiveTransform> perspectiveTransform;
};

struct TextRun {
  std::optional<std::int64_t> startOffset;
  std::optional<std::int64_t> endOffset;
  std::optional<TextStyle> style;
};

struct OverlayConfig {
  std::int64_t width = 1;
  std::int64_t height = 1;
  std::string text;
  std::optional<std::vector<TextRun>> textRuns;
  TextStyle style;
  std::optional<std::string> mediaFillPath;
  std::string outputPath;
};

// Reads a configuration from the bytes of a JSON file. Keys match exactly; unknown keys are
// ignored; absent and null are alike; a value of the wrong JSON type or a missing required key
// fails with a description naming the key.
[[nodiscard]] std::expected<OverlayConfig, std::string> read_overlay_config(std::string_view json_text);

// A colour with components 0..1, not premultiplied.
struct Rgba {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 0;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

inline constexpr Rgba white{1, 1, 1, 1};
inline constexpr Rgba black{0, 0, 0, 1};
inline constexpr Rgba clear{0, 0, 0, 0};

// min(max(v, lo), hi).
[[nodiscard]] constexpr double clamp(double value, double lo, double hi) noexcept {
  return value < lo ? lo : (value > hi ? hi : value);
}

// Reads "#RRGGBB", "RRGGBBAA" (the "#" optional) and rgb()/rgba() texts; anything else, or no
// text, gives the fallback. Never fails.
[[nodiscard]] Rgba color_from(const std::optional<std::string>& text, Rgba fallback);
// The colour with its alpha multiplied by clamp(opacity, 0, 1); no opacity multiplies by 1.
[[nodiscard]] Rgba color_with_opacity(const std::optional<std::string>& text, Rgba fallback,
                                      std::optional<double> opacity);

}  // namespace korvel::overlayforge
