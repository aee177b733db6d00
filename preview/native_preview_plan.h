#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <string>
#include <string_view>

// The plan the native preview was sent last, kept as the page sent it, so that a later send may
// carry only what changed: a plan update names the plan it applies to (the id the page gave the
// plan) and lists places in it with the values they now hold.
namespace korvel::preview {

// The key of a whole plan that carries its id; taken off before the engine reads the plan.
inline constexpr std::string_view kPlanIdKey = "previewPlanId";
// The one key of a `plan` argument that is an update: {base, id, changes: [[path, value], …]}, a
// path being the object keys and array indices from the plan's root to the value replaced.
inline constexpr std::string_view kPlanUpdateKey = "previewPlanUpdate";

// The refusal of an update that does not fit the plan held: the page sends the whole plan then.
inline constexpr std::string_view kPlanUpdateMismatch = "plan update does not fit the plan held";

// A plan and the id the page gave it (empty: none, and no update applies to it). One owner; the
// caller serialises access.
struct HeldPreviewPlan {
  nlohmann::json plan;
  std::string id;
};

// Whether a `plan` argument is an update rather than a plan.
[[nodiscard]] bool is_plan_update(const nlohmann::json& given);

// Takes the id off a whole plan the page sent: its value when it is a string, else empty.
[[nodiscard]] std::string take_plan_id(nlohmann::json& plan);

// Applies an update (the value under kPlanUpdateKey) to `held`. Fails with kPlanUpdateMismatch,
// leaving `held` as it was, when its base is not the held id, it has no id of its own, or a path
// does not lead to a value of the held plan; otherwise replaces each value and the held id. The
// answer says whether any value changed.
[[nodiscard]] std::expected<bool, std::string> apply_plan_update(HeldPreviewPlan& held, const nlohmann::json& update);

}  // namespace korvel::preview
