/*
 * Turns the JSON text of a composition plan into a CompositionPlan. Parsing the text comes first,
 * then one pass over the root object hands each nested list to a small reader that returns a plain
 * value. An error comes back when the text does not parse or the root is not an object; below
 * that, a missing or mistyped value becomes a default or its entry is dropped. Lanes, segments and
 * transitions are referred to by position, so their unusable entries stay in place as defaults to
 * keep later indices right. References are stored as bare numbers and are checked against the
 * lanes when a segment is looked up.
 */
#include "engine/composition_plan.h"

#include "platform/system/json_text.h"
#include "platform/system/text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace korvel::engine {

namespace {

using nlohmann::json;

// A reference number that can never resolve (negative, not finite, or too large).
constexpr std::uint64_t kNoIndex = std::numeric_limits<std::uint64_t>::max();

// The result points into `object` and lives no longer than it. A key holding JSON null still
// counts as present, which matters where callers treat "absent" and "not usable" differently.
const json* member(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

double number_or(const json& object, const char* key, double fallback) {
  const json* value = member(object, key);
  return value != nullptr && value->is_number() ? value->get<double>() : fallback;
}

// Strings, lists, objects and null count as false, so the text "true" does not switch a flag on; 1
// and 0.5 do.
bool truth(const json* value) {
  if (value == nullptr) return false;
  if (value->is_boolean()) return value->get<bool>();
  if (value->is_number()) return value->get<double>() != 0.0;
  return false;
}

bool truth_of(const json& object, const char* key) { return truth(member(object, key)); }

std::optional<std::string> string_of(const json& object, const char* key) {
  const json* value = member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// An empty list is returned as a list, not as nullptr, so callers can tell "given but empty" from
// "not given".
const json* list_of(const json& object, const char* key) {
  const json* value = member(object, key);
  return value != nullptr && value->is_array() ? value : nullptr;
}

std::uint64_t unsigned_index(const json& value) {
  if (!value.is_number()) return kNoIndex;
  // This test has to precede the next one: is_number_integer() is also true for unsigned values,
  // and reading a large one as int64 would turn it negative.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    return v < 0 ? kNoIndex : static_cast<std::uint64_t>(v);
  }
  const double v = value.get<double>();
  // The upper bound lies below 2^64 (about 1.845e19), so the cast that follows is always in range.
  // Fractions are cut toward zero: 2.9 gives 2 and -0.5 gives 0, while -1.0 is refused.
  if (!std::isfinite(v) || v <= -1.0 || v >= 1.8e19) return kNoIndex;
  return static_cast<std::uint64_t>(std::max(0.0, std::trunc(v)));
}

std::int64_t signed_index(const json* value, std::int64_t fallback) {
  if (value == nullptr || !value->is_number()) return fallback;
  // Unsigned values go through double instead, so that those beyond the int64 range meet the clamp
  // below rather than wrapping. Negative numbers are kept as they are, unlike in unsigned_index.
  if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
  const double v = value->get<double>();
  if (!std::isfinite(v)) return fallback;
  // 9.0e18 is just inside the int64 limit of about 9.22e18, which keeps the cast defined after
  // clamping.
  return static_cast<std::int64_t>(std::clamp(std::trunc(v), -9.0e18, 9.0e18));
}

// [lane, segment]: a list of at least two numbers.
std::optional<PlanSegmentRef> segment_ref(const json& value) {
  // Items after the second are ignored, so [1, 2, 9] reads as lane 1, segment 2. A negative number
  // still yields a reference, but one that cannot resolve.
  if (!value.is_array() || value.size() < 2 || !value[0].is_number() || !value[1].is_number()) return std::nullopt;
  return PlanSegmentRef{unsigned_index(value[0]), unsigned_index(value[1])};
}

// A reference that was asked for but can never resolve.
PlanSegmentRef ref_or_nothing(const json* value) {
  if (value != nullptr) {
    if (auto ref = segment_ref(*value)) return *ref;
  }
  return PlanSegmentRef{kNoIndex, kNoIndex};
}

std::vector<PlanTransformRow> transform_rows(const json* list) {
  std::vector<PlanTransformRow> rows;
  if (list == nullptr) return rows;
  for (const json& entry : *list) {
    if (!entry.is_array() || entry.size() < 5) continue;
    // The first five numbers are required and the last two are optional, staying at 1 when absent
    // or not numeric. [2, 0, 0, 0, 2] gives 2, 0, 0, 0, 2, 1, 1.
    double values[7] = {1, 0, 0, 0, 1, 1, 1};
    bool usable = true;
    for (size_t i = 0; i < std::min<size_t>(entry.size(), 7); ++i) {
      if (entry[i].is_number()) {
        values[i] = entry[i].get<double>();
      } else if (i < 5) {
        usable = false;
      }
    }
    // A dropped row leaves no gap: the rows after it move up by one, so positions here can differ
    // from those in the JSON list.
    if (!usable) continue;
    rows.push_back({values[0], values[1], values[2], values[3], values[4], values[5], values[6]});
  }
  return rows;
}

std::optional<PlanEffectTrack> effect_track(const json* value) {
  if (value == nullptr || !value->is_object()) return std::nullopt;
  PlanEffectTrack track;
  if (auto key = string_of(*value, "key")) track.key = *key;
  auto numbers = [&](const char* key) {
    std::vector<double> out;
    if (const json* list = list_of(*value, key)) {
      // A non-number becomes 0 instead of being skipped, because t, x and y are matched by index
      // and a skipped item would shift the rest of its list.
      for (const json& v : *list) out.push_back(v.is_number() ? v.get<double>() : 0.0);
    }
    return out;
  };
  track.t = numbers("t");
  track.x = numbers("x");
  track.y = numbers("y");
  // All three lists are cut to the shortest, so one index is valid in each. Lengths 3, 2 and 3
  // leave two points; if one list is missing, the track exists but has no points.
  const size_t n = std::min({track.t.size(), track.x.size(), track.y.size()});
  track.t.resize(n);
  track.x.resize(n);
  track.y.resize(n);
  return track;
}

std::vector<PlanEffect> effects_of(const json* list) {
  std::vector<PlanEffect> effects;
  if (list == nullptr) return effects;
  for (const json& entry : *list) {
    if (!entry.is_object()) continue;
    PlanEffect effect;
    const json* params = member(entry, "params");
    // Params always end up as an object, empty when the key is missing or holds something else, so
    // later key lookups need no type check.
    effect.params = params != nullptr && params->is_object() ? *params : json::object();
    // The order sets precedence when several keys are present: skin, then plugin, then dir. A skin
    // effect gets neither target nor track, and an entry with none of the three is dropped.
    if (truth_of(entry, "skin")) {
      effect.kind = PlanEffect::Kind::skin;
    } else if (auto plugin = string_of(entry, "plugin")) {
      effect.kind = PlanEffect::Kind::plugin;
      effect.target = *plugin;
      effect.track = effect_track(member(entry, "track"));
    } else if (auto dir = string_of(entry, "dir")) {
      effect.kind = PlanEffect::Kind::folder;
      effect.target = *dir;
      effect.track = effect_track(member(entry, "track"));
    } else {
      continue;
    }
    effects.push_back(std::move(effect));
  }
  return effects;
}

// The keys a video segment and an audio entry share: the file and which part of it plays where.
template <typename Entry>
void read_placement(const json& entry, Entry& out) {
  out.path = string_of(entry, "path");
  out.source_start = number_or(entry, "sourceStart", 0);
  out.duration = number_or(entry, "duration", 0);
  out.timeline_start = number_or(entry, "timelineStart", 0);
  out.speed = number_or(entry, "speed", 1);
}

PlanSegment segment_of(const json& entry) {
  PlanSegment segment;
  // A default segment is returned rather than nothing, since the caller appends it and references
  // count segments by position.
  if (!entry.is_object()) return segment;
  read_placement(entry, segment);
  segment.transform_start_frame = number_or(entry, "transformStartFrame", 0);
  segment.transforms = transform_rows(list_of(entry, "transforms"));
  if (const json* source = member(entry, "colorSource")) segment.color_source = color_kind_from_json(*source);
  segment.straight_alpha = string_of(entry, "alpha") == "straight";
  segment.blend = string_of(entry, "blend");
  // Five or fewer values leave the curves empty. In a longer list non-numbers become 0, so the
  // other values keep their positions.
  if (const json* curves = list_of(entry, "curves"); curves != nullptr && curves->size() > 5) {
    for (const json& v : *curves) segment.curves.push_back(v.is_number() ? v.get<float>() : 0.0f);
  }
  if (const json* dips = list_of(entry, "dips")) {
    for (const json& d : *dips) {
      if (!d.is_object()) continue;
      PlanDip dip;
      if (const json* color = list_of(d, "color")) {
        double* channels[3] = {&dip.red, &dip.green, &dip.blue};
        // Channels beyond the list's length keep the defaults of PlanDip, while a listed
        // non-number sets its channel to 0. A fourth item is ignored.
        for (size_t i = 0; i < std::min<size_t>(color->size(), 3); ++i) {
          *channels[i] = (*color)[i].is_number() ? (*color)[i].get<double>() : 0.0;
        }
      }
      dip.start_frame = number_or(d, "startFrame", 0);
      dip.frames = number_or(d, "frames", 1);
      dip.out = string_of(d, "direction") == "out";
      segment.dips.push_back(dip);
    }
  }
  // effectStart is read only along with a non-empty effects list, even if every entry in that list
  // is then dropped.
  if (const json* effects = list_of(entry, "effects"); effects != nullptr && !effects->empty()) {
    segment.effects = effects_of(effects);
    segment.effect_start = number_or(entry, "effectStart", 0);
  }
  if (const json* matte = member(entry, "matte"); matte != nullptr && matte->is_object()) {
    PlanMatte m;
    m.lane = signed_index(member(*matte, "lane"), 0);
    m.segment = signed_index(member(*matte, "segment"), 0);
    m.luma = string_of(*matte, "channel") == "luma";
    m.inverted = truth_of(*matte, "inverted");
    segment.matte = m;
  }
  return segment;
}

PlanLayerRef layer_ref_of(const json& entry) {
  if (entry.is_object()) {
    // An object with a "p" list is a matted picture, and any other object is a transition. A
    // malformed "p" or "m" becomes a reference that never resolves, so the layer keeps its matted
    // form.
    if (const json* picture = list_of(entry, "p")) {
      return PlanMattedRef{ref_or_nothing(picture), ref_or_nothing(member(entry, "m")), truth_of(entry, "inv")};
    }
    const json* index = member(entry, "t");
    // A missing "t" means the first transition, but a "t" that is not a usable number gives an
    // index that matches none.
    return PlanTransitionRef{index == nullptr ? 0 : unsigned_index(*index)};
  }
  if (auto ref = segment_ref(entry)) return *ref;
  // An unreadable layer stays in the list as an empty alternative, so the number and order of
  // layers match the JSON.
  return std::monostate{};
}

PlanInstruction instruction_of(const json& entry) {
  PlanInstruction instruction;
  instruction.end = number_or(entry, "end", 0);
  if (const json* layers = list_of(entry, "layers")) {
    for (const json& layer : *layers) instruction.layers.push_back(layer_ref_of(layer));
  }
  if (const json* prefetch = list_of(entry, "prefetch")) {
    for (const json& ref : *prefetch) {
      // Unlike layers, prefetch entries that are not references are simply left out.
      if (auto r = segment_ref(ref)) instruction.prefetch.push_back(*r);
    }
  }
  return instruction;
}

PlanTransition transition_of(const json& entry) {
  PlanTransition transition;
  // The default entry holds the place, because layers name transitions by their index in this
  // list.
  if (!entry.is_object()) return transition;
  if (const json* from = member(entry, "from")) transition.from = segment_ref(*from);
  if (const json* to = member(entry, "to")) transition.to = segment_ref(*to);
  if (auto plugin = string_of(entry, "plugin")) transition.plugin = *plugin;
  if (const json* params = member(entry, "params"); params != nullptr && params->is_object())
    transition.params = *params;
  transition.start_frame = number_or(entry, "startFrame", 0);
  // At least one frame, so the length is never zero or negative: 0 and -5 both become 1.
  transition.frames = std::max(number_or(entry, "frames", 1), 1.0);
  if (auto easing = string_of(entry, "easing")) transition.easing = *easing;
  return transition;
}

PlanAudioSegment audio_of(const json& entry) {
  PlanAudioSegment audio;
  if (!entry.is_object()) return audio;
  read_placement(entry, audio);
  audio.lane = signed_index(member(entry, "lane"), 0);
  audio.volume = number_or(entry, "volume", 1);
  if (const json* points = list_of(entry, "volumePoints"); points != nullptr && !points->empty()) {
    // Set as soon as the list has entries, before they are checked. If every point is malformed,
    // the flag is true and volume_points is empty.
    audio.has_volume_points = true;
    for (const json& point : *points) {
      if (!point.is_array() || point.size() < 2 || !point[0].is_number() || !point[1].is_number()) continue;
      audio.volume_points.push_back({point[0].get<double>(), point[1].get<double>()});
    }
  }
  return audio;
}

}  // namespace

// Letter case is ignored and both short names and transfer names are accepted, so "HLG" and
// "arib-std-b67" give the same kind. Unknown text counts as sdr.
ColorKind color_kind_from_text(std::string_view text) {
  const std::string lower = platform::ascii_lower(text);
  if (lower == "hlg" || lower == "arib-std-b67") return ColorKind::hlg;
  if (lower == "pq" || lower == "smpte2084") return ColorKind::pq;
  return ColorKind::sdr;
}

ColorKind color_kind_from_json(const nlohmann::json& value) {
  return value.is_string() ? color_kind_from_text(value.get_ref<const std::string&>()) : ColorKind::sdr;
}

const PlanSegment* CompositionPlan::segment(const PlanSegmentRef& ref) const noexcept {
  // The indices are unsigned, so one comparison per index covers every bad value, including the
  // kNoIndex marker. The returned pointer goes into this plan's vectors and is valid only while
  // they are unchanged.
  if (ref.lane >= lanes.size()) return nullptr;
  const PlanLane& lane = lanes[ref.lane];
  if (!lane.has_segment_list || ref.segment >= lane.segments.size()) return nullptr;
  return &lane.segments[ref.segment];
}

std::expected<CompositionPlan, std::string> read_composition_plan(const nlohmann::json& root) {
  if (!root.is_object()) return std::unexpected("invalid plan json");
  CompositionPlan plan;
  plan.duration = number_or(root, "duration", 0);
  plan.fps = std::max(number_or(root, "fps", 30), 1.0);
  // A size that is given but is not a number counts as the smallest size, like one below 16.
  plan.render_width = std::max(member(root, "renderWidth") ? number_or(root, "renderWidth", 16) : 1920.0, 16.0);
  plan.render_height = std::max(member(root, "renderHeight") ? number_or(root, "renderHeight", 16) : 1080.0, 16.0);
  if (auto key = string_of(root, "mediaKey")) plan.media_key = *key;
  if (const json* lanes = list_of(root, "lanes")) {
    for (const json& entry : *lanes) {
      PlanLane lane;
      // A lane is added even when its entry has no segment list or is not an object, so lane
      // numbers stay equal to JSON positions. has_segment_list separates such a lane from one with
      // an empty list.
      if (const json* segments = list_of(entry, "segments")) {
        lane.has_segment_list = true;
        for (const json& segment : *segments) lane.segments.push_back(segment_of(segment));
      }
      plan.lanes.push_back(std::move(lane));
    }
  }
  if (const json* instructions = list_of(root, "instructions")) {
    for (const json& entry : *instructions) {
      // Entries that are not objects are skipped here, not kept as defaults.
      if (entry.is_object()) plan.instructions.push_back(instruction_of(entry));
    }
  }
  if (const json* transitions = list_of(root, "transitions")) {
    // Created before the loop so that an empty list still gives a present, empty value, distinct
    // from a plan without the key.
    plan.transitions.emplace();
    for (const json& entry : *transitions) plan.transitions->push_back(transition_of(entry));
  }
  if (const json* audio = list_of(root, "audio")) {
    for (const json& entry : *audio) plan.audio.push_back(audio_of(entry));
  }
  if (auto target = string_of(root, "viewTarget")) {
    if (*target == "web") plan.view_target = ViewTarget::web;
    if (*target == "mac") plan.view_target = ViewTarget::mac;
    if (*target == "tv") plan.view_target = ViewTarget::tv;
  }
  plan.show_over_range = truth_of(root, "showOverRange");
  // Assigned only when the key is present; a present value that is not a string, null included,
  // reads as sdr.
  if (const json* hdr = member(root, "hdrOutput")) plan.hdr_output = color_kind_from_json(*hdr);
  plan.transparent = truth_of(root, "transparent");
  plan.straight_output = truth_of(root, "straightOutput");
  plan.codec_prores4444 = string_of(root, "codec") == "prores4444";
  plan.deep = truth_of(root, "deep");
  return plan;
}

std::expected<CompositionPlan, std::string> parse_composition_plan(std::string_view text) {
  auto root = platform::parse_json_text(text);  // depth-checked before anything walks it
  if (!root) {
    // Only the depth error carries its own message to the caller; other parse errors share the
    // text used for a root that is not an object.
    if (root.error().kind == platform::JsonTextError::Kind::too_deep)
      return std::unexpected("invalid plan json: " + root.error().message);
    return std::unexpected("invalid plan json");
  }
  return read_composition_plan(*root);
}

}  // namespace korvel::engine
