#pragma once

#include <mutex>

namespace korvel::project {

// Serialises every access to the AI-generated asset libraries: the library commands hold it for
// the whole read-modify-write. Holds no data. Any thread may lock it.
struct AiGenLibraryState {
  std::mutex mutex;
};

}  // namespace korvel::project
