/*
 * Reads the options of a built-in out of JSON the caller keeps, copying out strings and flags but
 * only pointing at the objects. The read function accepts null or an object, and the typed getters
 * then go through one lookup that treats a missing key and a null value alike. A value of the
 * wrong kind becomes an error text built from the key, the built-in's name and the path prefix
 * that record lists pass down to their items.
 */
#include "platform/shell/builtin_arguments.h"

#include <fmt/format.h>

namespace korvel::platform {
namespace {

std::string wrong_type(const nlohmann::json& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", value.type_name(), expected);
}

}  // namespace

BuiltinArguments::BuiltinArguments(const nlohmann::json* object, std::string builtin, std::string prefix)
    : object_(object), builtin_(std::move(builtin)), prefix_(std::move(prefix)) {}

std::expected<BuiltinArguments, std::string> BuiltinArguments::read(const nlohmann::json& args, std::string builtin) {
  // With a null object pointer the lookup finds nothing, so each getter gives its empty value.
  if (args.is_null()) return BuiltinArguments(nullptr, std::move(builtin), {});
  if (!args.is_object())
    return std::unexpected(fmt::format("invalid args for {}: {}", builtin, wrong_type(args, "an object of options")));
  return BuiltinArguments(&args, std::move(builtin), {});
}

const nlohmann::json* BuiltinArguments::find(std::string_view key) const {
  if (!object_) return nullptr;
  const auto found = object_->find(key);
  if (found == object_->end() || found->is_null()) return nullptr;
  // The address is that of the element inside the caller's JSON, so it is valid only while that
  // document lives unchanged.
  return &*found;
}

// The prefix places a key inside nested records: `name` in the second item of `filters` is
// reported as `filters[1].name`.
std::string BuiltinArguments::refusal(std::string_view key, std::string_view reason) const {
  return fmt::format("invalid args `{}{}` for {}: {}", prefix_, key, builtin_, reason);
}

std::expected<std::string, std::string> BuiltinArguments::text(std::string_view key) const {
  const auto* value = find(key);
  if (!value) return std::string();
  if (!value->is_string()) return std::unexpected(refusal(key, wrong_type(*value, "a string")));
  return value->get<std::string>();
}

std::expected<bool, std::string> BuiltinArguments::flag(std::string_view key) const {
  const auto* value = find(key);
  if (!value) return false;
  // Nothing is converted: 1 or "true" is refused rather than read as true.
  if (!value->is_boolean()) return std::unexpected(refusal(key, wrong_type(*value, "a boolean")));
  return value->get<bool>();
}

std::expected<std::vector<std::string>, std::string> BuiltinArguments::text_list(std::string_view key) const {
  std::vector<std::string> texts;
  const auto* value = find(key);
  if (!value) return texts;
  if (!value->is_array()) return std::unexpected(refusal(key, wrong_type(*value, "a sequence of strings")));
  for (std::size_t i = 0; i < value->size(); ++i) {
    const auto& item = (*value)[i];
    // One bad item refuses the whole list: ["png", 5] fails at index 1. A null item fails too,
    // although a null list reads as empty.
    if (!item.is_string())
      return std::unexpected(
          refusal(key, fmt::format("invalid type at index {}: {}, expected a string", i, item.type_name())));
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

std::expected<std::vector<BuiltinArguments>, std::string> BuiltinArguments::record_list(std::string_view key) const {
  std::vector<BuiltinArguments> records;
  const auto* value = find(key);
  if (!value) return records;
  if (!value->is_array()) return std::unexpected(refusal(key, wrong_type(*value, "a sequence of objects")));
  for (std::size_t i = 0; i < value->size(); ++i) {
    const auto& item = (*value)[i];
    if (!item.is_object())
      return std::unexpected(
          refusal(key, fmt::format("invalid type at index {}: {}, expected an object", i, item.type_name())));
    // The record keeps the address of the array element, not a copy. Prefixes add up when lists
    // nest: key `b`, index 2, under prefix `a[0].` gives `a[0].b[2].`.
    records.push_back(BuiltinArguments(&item, builtin_, fmt::format("{}{}[{}].", prefix_, key, i)));
  }
  return records;
}

}  // namespace korvel::platform
