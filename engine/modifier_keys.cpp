/*
 * Forwards modifier queries to a replaceable function held in one atomic pointer.
 */
#include "engine/modifier_keys.h"

#include <atomic>

namespace korvel::engine {
namespace {

std::atomic<std::int32_t (*)()> modifier_keys_source{nullptr};

}  // namespace

std::int32_t current_modifier_keys() noexcept {
  // Loaded once, so a concurrent removal cannot null it between check and call.
  std::int32_t (*source)() = modifier_keys_source.load();
  return source == nullptr ? 0 : source() & 15;
}

void set_modifier_keys_source(std::int32_t (*source)()) noexcept { modifier_keys_source.store(source); }

}  // namespace korvel::engine
