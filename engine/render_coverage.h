#pragma once

#include "engine/composition_plan.h"

#include <optional>
#include <string>
#include <vector>

namespace korvel::engine {

// What this build of the engine can draw beyond plain layers, dips, curves, mattes and the built-in
// cross dissolve, and the plug-in effects the effect registry can run. Transition plug-ins other than
// "dissolve" are not built yet.
struct RenderSupport {
  bool effects = false;
  bool skin = true;  // skin retouching runs through the skin step
  bool transition_plugins = false;
};

// The things the instructions of a plan draw that a render leaves out, each named once in the
// order of the plan:
// "effect skin", "effect \"glow\"", "effect folder /p/x", "transition \"wipe\"".
[[nodiscard]] std::vector<std::string> left_out_of_render(const CompositionPlan& plan, RenderSupport support = {});

// One line naming everything `left_out_of_render` finds, or nothing when the render is complete:
// "left out (not built yet): effect \"glow\", transition \"wipe\"".
[[nodiscard]] std::optional<std::string> left_out_line(const CompositionPlan& plan, RenderSupport support = {});

}  // namespace korvel::engine
