#pragma once

// Rendering one frame of a transition: the outgoing and incoming pictures, a progress, the
// parameter values and the two edge guards go through a compiled transition program on the GPU
// layer; a plug-in that cannot run is replaced by the "dissolve" plug-in, and without one by a
// plain cross dissolve worked out on the CPU.

#include "engine/transition_plugins.h"
#include "platform/image/image.h"

#include <nlohmann/json.hpp>

#include <array>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::engine {

// Why a transition shader did not become a program.
struct TransitionCompileFailure {
  enum class Kind { no_gpu, compile, pipeline };
  Kind kind;
  std::string detail;  // the compiler's messages, lines counted from the source's first line
};

// Compiles the assembled shader: `head` (prelude and parameter lines, GLSL), the author's source
// (read through the GPU layer's translator) and the host kernel. Any thread.
[[nodiscard]] std::expected<std::shared_ptr<const TransitionProgram>, TransitionCompileFailure>
compile_transition_program(const std::string& head, const std::string& source);

// The host kernel appended after every plug-in source.
[[nodiscard]] const std::string& transition_host_kernel();

// One float4 slot per accepted parameter (at least one), filled from `values` (a JSON object of
// key → value, or anything else for "all defaults") and the manifest's defaults.
using TransitionSlot = std::array<float, 4>;
[[nodiscard]] std::vector<TransitionSlot> transition_param_slots(const nlohmann::json& manifest,
                                                                 const nlohmann::json* values);

// "#rrggbb" exactly (7 characters); reading stops at the first non-hexadecimal character and
// succeeds with at least one digit read. Alpha 1.
[[nodiscard]] std::optional<TransitionSlot> hexColor(const nlohmann::json& value);

// The guard of an edge: 0 at the edge, rising to 1 within a quarter of the duration or 0.1 s.
[[nodiscard]] double KVTransitionsGuard(double seconds_from_edge, double duration) noexcept;

// Pictures handed to a render: premultiplied, sRGB-encoded values, rows top first; nullptr for a
// missing side (transparent).
struct TransitionInputs {
  const platform::Image* from = nullptr;
  const platform::Image* to = nullptr;
};

// Renders one frame of `plugin` at width × height (each rounded, at least 1): the pictures' pixels
// inside that rectangle (from its top-left corner), progress 0..1, guards 0..1. A plug-in without
// a pipeline (or none) gives the plain cross dissolve. The result is premultiplied sRGB-encoded
// values, each 0..1, rows top first. Nothing only when no picture can be made at all.
// Any thread; GPU renders run one at a time.
[[nodiscard]] std::optional<platform::Image> renderWithPlugin(const KVTransitionPlugin* plugin,
                                                              const TransitionInputs& inputs,
                                                              const nlohmann::json* params, double width, double height,
                                                              double progress, double start_guard, double end_guard);

// Looks the id up; an unknown id, or a plug-in without pipeline, renders as "dissolve" (its own
// parameters read from `params`), and without a usable "dissolve" as the plain cross dissolve.
[[nodiscard]] std::optional<platform::Image> KVTransitionsRenderGuarded(std::string_view id,
                                                                        const TransitionInputs& inputs,
                                                                        const nlohmann::json* params, double width,
                                                                        double height, double progress,
                                                                        double start_guard, double end_guard);
// The same with both guards 1.
[[nodiscard]] std::optional<platform::Image> KVTransitionsRender(std::string_view id, const TransitionInputs& inputs,
                                                                 const nlohmann::json* params, double width,
                                                                 double height, double progress);

// The plain cross dissolve of two pictures (transparent where one is missing) at width × height.
[[nodiscard]] std::optional<platform::Image> cross_dissolve(const TransitionInputs& inputs, int width, int height,
                                                            double progress);

// Installs the compositor's transition renderer: every transition of a frame is drawn by its
// plug-in. Called once at start-up by the editor and the render tool.
void install_transition_plugins();

}  // namespace korvel::engine
