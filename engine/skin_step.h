#pragma once

// The compositor's skin step: runs skin retouching on the picture of a layer that carries the skin
// effect, through the skin engine's entry, and keeps the layer unretouched when the engine refuses
// or fails (the reason goes to the skin log and to the list the render tool reports).

#include "engine/composition_plan.h"
#include "engine/composition_records.h"
#include "platform/image/image.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvel::engine {

// Installs `skin_step` as the layer-effect hook of the skin kind. Called once at start-up by the
// editor and the render tool.
void install_skin_step();

// When a segment of `plan` carries the skin effect, starts loading the face models in the
// background, so that they are ready by the render's first frame. Any thread; cheap otherwise.
void prepare_skin_step(const CompositionPlan& plan);

// One skin pass over `picture` (working values, premultiplied). SDR output: the picture is retouched
// in sRGB encoding. HDR output: the picture is taken into SDR through the 33-point cube, retouched
// there, and only the change the retouch made (after − before, both taken back through the reverse
// cube) is added to the HDR picture, so highlights SDR would clip stay intact. Nothing when the skin
// engine refuses or fails. Any thread.
[[nodiscard]] std::optional<platform::Image> skin_step(const nlohmann::json& params, const platform::Image& picture,
                                                       std::int64_t frame_index, const OutputColorState& colour);

// The distinct reasons skin passes failed in this process, oldest first (each once): what an
// export must report as left out of its picture.
[[nodiscard]] std::vector<std::string> skin_step_failures();

}  // namespace korvel::engine
