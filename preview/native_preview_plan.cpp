#include "preview/native_preview_plan.h"

#include <cstdint>

namespace korvel::preview {

namespace {

using Json = nlohmann::json;

// The value a path leads to in `root`, or none when a step does not exist.
Json* at_path(Json& root, const Json& path) {
  if (!path.is_array() || path.empty()) return nullptr;
  Json* node = &root;
  for (const Json& step : path) {
    if (step.is_string()) {
      if (!node->is_object()) return nullptr;
      auto found = node->find(step.get_ref<const std::string&>());
      if (found == node->end()) return nullptr;
      node = &*found;
    } else if (step.is_number_unsigned() || (step.is_number_integer() && step.get<std::int64_t>() >= 0)) {
      const auto index = step.get<std::uint64_t>();
      if (!node->is_array() || index >= node->size()) return nullptr;
      node = &(*node)[static_cast<std::size_t>(index)];
    } else {
      return nullptr;
    }
  }
  return node;
}

std::unexpected<std::string> mismatch() { return std::unexpected(std::string(kPlanUpdateMismatch)); }

}  // namespace

bool is_plan_update(const Json& given) {
  return given.is_object() && given.size() == 1 && given.contains(kPlanUpdateKey);
}

std::string take_plan_id(Json& plan) {
  if (!plan.is_object()) return {};
  auto found = plan.find(kPlanIdKey);
  if (found == plan.end()) return {};
  std::string id = found->is_string() ? found->get<std::string>() : std::string();
  plan.erase(found);
  return id;
}

std::expected<bool, std::string> apply_plan_update(HeldPreviewPlan& held, const Json& update) {
  if (held.id.empty() || !update.is_object()) return mismatch();
  const auto base = update.find("base");
  const auto id = update.find("id");
  const auto changes = update.find("changes");
  if (base == update.end() || !base->is_string() || base->get_ref<const std::string&>() != held.id) return mismatch();
  if (id == update.end() || !id->is_string() || id->get_ref<const std::string&>().empty()) return mismatch();
  if (changes == update.end() || !changes->is_array()) return mismatch();
  // Every place is found before anything is replaced, so a bad update leaves the plan whole.
  for (const Json& change : *changes) {
    if (!change.is_array() || change.size() != 2 || at_path(held.plan, change[0]) == nullptr) return mismatch();
  }
  bool changed = false;
  for (const Json& change : *changes) {
    Json* place = at_path(held.plan, change[0]);
    if (place == nullptr) {
      // A place inside a value an earlier change replaced: the plan is no longer the one named.
      held = {};
      return mismatch();
    }
    if (*place == change[1]) continue;
    *place = change[1];
    changed = true;
  }
  held.id = id->get<std::string>();
  return changed;
}

}  // namespace korvel::preview
