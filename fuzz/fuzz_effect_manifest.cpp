// Effect manifests as plug-in folders hold them: the checks must answer messages for any JSON.
#include "engine/effect_plugin.h"
#include "fuzz/fuzz_driver.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto manifest = nlohmann::json::parse(data, data + size, nullptr, false);
  if (manifest.is_discarded()) return 0;
  std::vector<std::string> messages;
  (void)korvel::engine::checkManifest(manifest, "/nonexistent", messages);
  return 0;
}
