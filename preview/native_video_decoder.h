#pragma once

namespace korvel::preview {

// Stops every frame-decoder session and frees its decoder; a second call finds nothing to stop.
// Called at exit before the render service stops. Main thread.
void shutdown_all();

}  // namespace korvel::preview
