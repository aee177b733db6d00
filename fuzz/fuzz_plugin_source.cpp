// Plug-in shader sources as authors save them: the translation to GLSL must answer a text or a list
// of problems for any bytes, and keep every line where it was.
#include "fuzz/fuzz_driver.h"
#include "platform/gpu/gpu.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  auto translated = korvel::platform::gpu::translate_plugin_source(source);
  if (translated && std::ranges::count(translated->text, '\n') != std::ranges::count(source, '\n')) std::abort();
  return 0;
}
