// Overlay configurations as overlayforge reads them.
#include "fuzz/fuzz_driver.h"
#include "tools/overlayforge/overlay_config.h"

#include <string_view>

// The bytes go in as pointer and length, so zero bytes inside them and a missing terminator reach
// the reader unchanged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)korvel::overlayforge::read_overlay_config(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
