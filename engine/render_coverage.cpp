/*
 * Walks the instructions of a plan and collects readable names for the effects and transitions
 * that a render with the given support would not draw as asked. A layer leads to one segment, or
 * through a transition to two, and the effects of those segments are tested one by one. The
 * one-line summary is built from the same list, so the two agree.
 */
#include "engine/render_coverage.h"

#include "engine/effect_render.h"
#include "engine/transition_plugins.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <variant>

namespace korvel::engine {
namespace {

// The linear search keeps names in the order they were first met, which a sorted set would lose.
void add_once(std::vector<std::string>& names, std::string name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
}

std::string effect_name(const PlanEffect& effect) {
  switch (effect.kind) {
    case PlanEffect::Kind::skin:
      return "effect skin";
    case PlanEffect::Kind::plugin:
      return fmt::format("effect \"{}\"", effect.target);
    case PlanEffect::Kind::folder:
      break;
  }
  return fmt::format("effect folder {}", effect.target);
}

}  // namespace

std::vector<std::string> left_out_of_render(const CompositionPlan& plan, RenderSupport support) {
  std::vector<std::string> names;
  // Only what some instruction draws counts: the effects of the segments it shows and the
  // transitions it names.
  auto effects_of = [&](const std::optional<PlanSegmentRef>& ref) {
    // A missing reference, or one the plan cannot resolve to a segment, adds nothing.
    if (!ref) return;
    if (const PlanSegment* segment = plan.segment(*ref)) {
      for (const PlanEffect& effect : segment->effects) {
        // Skin depends on support.skin alone. Another kind counts as drawn when support.effects is
        // set or when effect_renders accepts that one effect.
        const bool drawn =
            effect.kind == PlanEffect::Kind::skin ? support.skin : support.effects || effect_renders(effect);
        if (!drawn) add_once(names, effect_name(effect));
      }
    }
  };
  for (const PlanInstruction& instruction : plan.instructions) {
    for (const PlanLayerRef& layer : instruction.layers) {
      if (const auto* ref = std::get_if<PlanSegmentRef>(&layer)) {
        effects_of(*ref);
      } else if (const auto* matted = std::get_if<PlanMattedRef>(&layer)) {
        effects_of(matted->picture);
      } else if (const auto* index = std::get_if<PlanTransitionRef>(&layer)) {
        // The index is checked against the list first, because the plan may carry no transitions
        // or fewer than the layer names.
        if (!plan.transitions || index->index >= plan.transitions->size()) continue;
        const PlanTransition& transition = (*plan.transitions)[index->index];
        effects_of(transition.from);
        effects_of(transition.to);
        // A transition the registry cannot draw as itself is drawn as a dissolve.
        if (!support.transition_plugins && transition.plugin != "dissolve" &&
            !transition_renders_as_itself(transition.plugin))
          add_once(names, fmt::format("transition \"{}\"", transition.plugin));
      }
    }
  }
  return names;
}

std::optional<std::string> left_out_line(const CompositionPlan& plan, RenderSupport support) {
  const auto names = left_out_of_render(plan, support);
  if (names.empty()) return std::nullopt;
  return fmt::format("left out (not built yet): {}", fmt::join(names, ", "));
}

}  // namespace korvel::engine
