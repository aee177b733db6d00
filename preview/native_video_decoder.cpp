#include "preview/native_video_decoder.h"

namespace korvel::preview {

// No frame-decoder sessions exist yet, so there is nothing to stop.
void shutdown_all() {}

}  // namespace korvel::preview
