// Composition plans as the render tool and the preview read them.
#include "engine/composition_plan.h"
#include "fuzz/fuzz_driver.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)korvel::engine::parse_composition_plan(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
