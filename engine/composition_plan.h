#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvel::engine {

// Colour kind of a source or of the output.
enum class ColorKind : std::int32_t { sdr = 0, hlg = 1, pq = 2 };

// Reads a colour kind the way plans write it: only a string counts, compared without letter case;
// "hlg" and "arib-std-b67" are HLG, "pq" and "smpte2084" are PQ, anything else is SDR.
[[nodiscard]] ColorKind color_kind_from_json(const nlohmann::json& value);
[[nodiscard]] ColorKind color_kind_from_text(std::string_view text);

// Viewer the SDR output is matched to: none, "web", "mac", "tv".
enum class ViewTarget : std::int32_t { none = 0, web = 1, mac = 2, tv = 3 };

// A [lane, segment] pair as written in a plan. Both numbers are unsigned (fractions cut); whether the
// pair resolves is decided against the plan's lanes when it is used.
struct PlanSegmentRef {
  std::uint64_t lane = 0;
  std::uint64_t segment = 0;
  friend bool operator==(const PlanSegmentRef&, const PlanSegmentRef&) = default;
};

// One placement row: scale, x and y offsets (percent of the fitted size, right and down positive),
// rotation (degrees clockwise on screen), opacity, extra horizontal and vertical stretch.
struct PlanTransformRow {
  double scale = 1;
  double x_percent = 0;
  double y_percent = 0;
  double rotation = 0;
  double opacity = 1;
  double stretch_x = 1;
  double stretch_y = 1;
  friend bool operator==(const PlanTransformRow&, const PlanTransformRow&) = default;
};

// A fade of the whole picture to ("out") or from a colour.
struct PlanDip {
  double red = 0;
  double green = 0;
  double blue = 0;
  double start_frame = 0;
  double frames = 1;
  bool out = false;
};

// Motion track that drives one effect parameter as the pair [x, y].
struct PlanEffectTrack {
  std::string key;
  std::vector<double> t;  // sample times in effect seconds; the three lists have equal length
  std::vector<double> x;
  std::vector<double> y;
};

struct PlanEffect {
  enum class Kind : std::uint8_t { skin, plugin, folder };
  Kind kind = Kind::plugin;
  std::string target;                                // plug-in id (plugin) or folder path (folder); empty for skin
  nlohmann::json params = nlohmann::json::object();  // always an object
  std::optional<PlanEffectTrack> track;              // never for skin
};

struct PlanMatte {
  std::int64_t lane = 0;  // signed as written: a negative number marks the matte missing
  std::int64_t segment = 0;
  bool luma = false;  // luminance is the mask; otherwise alpha
  bool inverted = false;
};

struct PlanSegment {
  std::optional<std::string> path;  // absent when the plan's value is not a string
  double source_start = 0;
  double duration = 0;
  double timeline_start = 0;
  double speed = 1;
  double transform_start_frame = 0;
  std::vector<PlanTransformRow> transforms;  // rows of fewer than five numbers are dropped
  ColorKind color_source = ColorKind::sdr;
  bool straight_alpha = false;
  std::optional<std::string> blend;
  std::vector<float> curves;  // kept only when the plan gives more than five numbers
  std::vector<PlanDip> dips;
  std::vector<PlanEffect> effects;
  double effect_start = 0;  // 0 when there are no effects
  std::optional<PlanMatte> matte;
};

struct PlanLane {
  bool has_segment_list = false;  // `segments` was a list (an empty one counts)
  std::vector<PlanSegment> segments;
};

// A matted layer: `picture` masked by the luma of `matte`.
struct PlanMattedRef {
  PlanSegmentRef picture;
  PlanSegmentRef matte;
  bool inverted = false;
};

// A transition layer by index into `transitions`.
struct PlanTransitionRef {
  std::uint64_t index = 0;
};

// One entry of an instruction's `layers`. `std::monostate` is an entry that can never draw
// (a list that is too short, a string, a number…).
using PlanLayerRef = std::variant<std::monostate, PlanSegmentRef, PlanTransitionRef, PlanMattedRef>;

struct PlanInstruction {
  double end = 0;
  std::vector<PlanLayerRef> layers;
  std::vector<PlanSegmentRef> prefetch;
};

struct PlanTransition {
  std::optional<PlanSegmentRef> from;
  std::optional<PlanSegmentRef> to;
  std::string plugin = "dissolve";
  std::optional<nlohmann::json> params;  // present only when the plan gives an object
  double start_frame = 0;
  double frames = 1;  // at least 1
  std::string easing = "linear";
};

struct PlanVolumePoint {
  double seconds = 0;
  double gain = 1;
};

struct PlanAudioSegment {
  std::optional<std::string> path;
  double source_start = 0;
  double duration = 0;
  double timeline_start = 0;
  double speed = 1;
  std::int64_t lane = 0;                       // cut toward zero
  std::vector<PlanVolumePoint> volume_points;  // well-formed [seconds, gain] pairs only
  bool has_volume_points = false;              // `volumePoints` was a non-empty list
  double volume = 1;
};

// The whole plan as read, with every default and clamp applied. Plain value; any thread.
struct CompositionPlan {
  double duration = 0;
  double fps = 30;              // at least 1
  double render_width = 1920;   // at least 16
  double render_height = 1080;  // at least 16
  std::string media_key;
  std::vector<PlanLane> lanes;
  std::vector<PlanInstruction> instructions;
  std::optional<std::vector<PlanTransition>> transitions;  // absent when the plan has no list
  std::vector<PlanAudioSegment> audio;
  ViewTarget view_target = ViewTarget::none;  // as written; the output colour state drops it for HDR
  bool show_over_range = false;
  ColorKind hdr_output = ColorKind::sdr;
  bool transparent = false;
  bool straight_output = false;
  bool codec_prores4444 = false;  // `codec` is exactly "prores4444"
  bool deep = false;

  // Deep (half-float) compositing: `codec` "prores4444" or `deep`.
  [[nodiscard]] bool wants_deep() const noexcept { return codec_prores4444 || deep; }
  // The segment a reference names, or nothing when it does not resolve.
  [[nodiscard]] const PlanSegment* segment(const PlanSegmentRef& ref) const noexcept;
};

// Reads a plan. Only the top level can fail: text that is not a JSON object gives
// "invalid plan json". Below it every key of the wrong type takes its default and every entry of
// the wrong type is skipped.
[[nodiscard]] std::expected<CompositionPlan, std::string> parse_composition_plan(std::string_view text);
[[nodiscard]] std::expected<CompositionPlan, std::string> read_composition_plan(const nlohmann::json& root);

}  // namespace korvel::engine
