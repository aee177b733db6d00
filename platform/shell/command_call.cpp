/*
 * Holds the decoded arguments of one command call as key and variant pairs, and hands them out by
 * type. The decoder fills the pairs through set; the getters then search them in order and check
 * which type the variant holds. Plain getters fall back to an empty value, while the optional ones
 * keep absence visible. Byte arrays and JSON come back as references, the other arguments as
 * copies.
 */
#include "platform/shell/command_call.h"

namespace korvel::platform {
namespace {

// The reference getters need an object that outlives the call to return for an absent key, hence
// these constants.
const std::vector<std::uint8_t> kNoBytes;
const nlohmann::json kNullJson;

template <typename T>
std::optional<T> value_of(const ArgumentValue* value) {
  // The stored type must match exactly: a value set as a double reads as nullopt through
  // optional_count, and so as 0 through count.
  if (const T* typed = value ? std::get_if<T>(value) : nullptr) return *typed;
  return std::nullopt;
}

}  // namespace

// Only the address of the request is kept, so the request must outlive this object.
CommandCall::CommandCall(const CommandRequest& request, ShellApp* shell, ManagedStates* states)
    : request_(&request), shell_(shell), states_(states) {}

// The key is stored as a view, so its characters must outlive this object. Setting a key twice
// keeps both pairs, and the lookup returns the first.
void CommandCall::set(std::string_view key, ArgumentValue value) { values_.emplace_back(key, std::move(value)); }

const ArgumentValue* CommandCall::find(std::string_view key) const {
  for (const auto& [name, value] : values_) {
    if (name == key) return &value;
  }
  return nullptr;
}

std::string CommandCall::text(std::string_view key) const { return optional_text(key).value_or(std::string()); }
std::optional<std::string> CommandCall::optional_text(std::string_view key) const {
  return value_of<std::string>(find(key));
}
bool CommandCall::flag(std::string_view key) const { return optional_flag(key).value_or(false); }
std::optional<bool> CommandCall::optional_flag(std::string_view key) const { return value_of<bool>(find(key)); }
double CommandCall::number(std::string_view key) const { return optional_number(key).value_or(0.0); }
std::optional<double> CommandCall::optional_number(std::string_view key) const { return value_of<double>(find(key)); }
std::uint32_t CommandCall::count(std::string_view key) const { return optional_count(key).value_or(0); }
std::optional<std::uint32_t> CommandCall::optional_count(std::string_view key) const {
  return value_of<std::uint32_t>(find(key));
}
std::optional<std::int32_t> CommandCall::optional_signed_count(std::string_view key) const {
  return value_of<std::int32_t>(find(key));
}
const std::vector<std::uint8_t>& CommandCall::byte_array(std::string_view key) const {
  const ArgumentValue* value = find(key);
  const auto* bytes = value ? std::get_if<Bytes>(value) : nullptr;
  // The reference points into the stored values, so a later set, which may reallocate them, can
  // leave it dangling.
  return bytes ? *bytes : kNoBytes;
}
std::vector<std::string> CommandCall::text_list(std::string_view key) const {
  return value_of<std::vector<std::string>>(find(key)).value_or(std::vector<std::string>());
}
const nlohmann::json& CommandCall::json(std::string_view key) const {
  const ArgumentValue* value = find(key);
  const auto* document = value ? std::get_if<const nlohmann::json*>(value) : nullptr;
  // The variant holds a pointer, hence the double dereference; a null pointer must never be stored
  // under a key.
  return document ? **document : kNullJson;
}
std::optional<std::array<double, 3>> CommandCall::colour(std::string_view key) const {
  return value_of<std::array<double, 3>>(find(key));
}

}  // namespace korvel::platform
