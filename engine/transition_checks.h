#pragma once

// Help for plug-in authors and the transition picker: the edge check renders a transition on
// test cards at its very start and end and measures jumps, light and shade; the thumbnail strip
// renders it at evenly spaced progress values between two sample pictures, as one PNG.

#include "engine/transition_plugins.h"
#include "platform/image/image.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <string>

namespace korvel::engine {

// The 128 × 72 test cards (sRGB-encoded, opaque): the outgoing or incoming card, textured
// (gradients, an 8 × 8 checker, stripes on the incoming card) or flat.
[[nodiscard]] platform::Image edgeTestImage(bool outgoing, bool textured);

// The thumbnail sample pictures at width × height: a warm picture with a round spot (outgoing), a
// cool one with a band (incoming).
[[nodiscard]] platform::Image thumbnailSampleImage(bool outgoing, int width, int height);

// One report (`TransitionEdgeReport`) with the given parameter values (an object, or null for the
// defaults). Reports run one at a time.
[[nodiscard]] nlohmann::json KVTransitionsEdgeReport(const KVTransitionPlugin& plugin, const nlohmann::json& values);

// The whole check (`TransitionEdgeCheck`): defaults, each number parameter at its `max`, and all
// of them at their `max` together when there are two or more.
[[nodiscard]] nlohmann::json KVTransitionsEdgeCheck(const KVTransitionPlugin& plugin);

// An existing folder is loaded as a user plug-in (never registered); anything else is an id.
[[nodiscard]] TransitionPluginRef KVTransitionsLoadRef(const std::string& reference);

// The edge check of a plug-in id or folder, with `id` added; {"ok": false, "problems":
// ["找不到這個轉場"]} when nothing is found.
[[nodiscard]] nlohmann::json transition_edges(const std::string& reference);

// The strip (`TransitionThumbnail`): frames 2..60 of width 16..512 × height 9..512, left to right
// in progress order, as a PNG data URL; {"ok": false, "error": …} on failure.
[[nodiscard]] nlohmann::json KVTransitionsThumbnailSprite(const std::string& id, int frames, int width, int height);

// The PNG bytes of a strip answer: the Base64 text after the data URL's first comma. The failure is
// the answer's `error` (or why the data URL does not decode).
[[nodiscard]] std::expected<std::string, std::string> thumbnail_png(const nlohmann::json& answer);

}  // namespace korvel::engine
