#pragma once

#include <expected>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace korvel::platform {

// Values the program owns for its whole life and hands to command handlers by type. Each type is
// registered once, before the event loop starts; registering a type twice is a programming error.
// Registration on the main thread; the states themselves guard their own data.
class ManagedStates {
 public:
  template <typename T>
  [[nodiscard]] std::expected<void, std::string> manage(std::string name) {
    std::type_index key(typeid(T));
    if (states_.contains(key)) return std::unexpected("state " + name + " is registered twice");
    states_.emplace(key, std::make_shared<T>());
    order_.push_back(std::move(name));
    return {};
  }

  // The registered state of type T, or null.
  template <typename T>
  [[nodiscard]] T* find() const {
    auto found = states_.find(std::type_index(typeid(T)));
    return found == states_.end() ? nullptr : static_cast<T*>(found->second.get());
  }

  [[nodiscard]] const std::vector<std::string>& order() const noexcept { return order_; }

 private:
  std::map<std::type_index, std::shared_ptr<void>> states_;
  std::vector<std::string> order_;
};

}  // namespace korvel::platform
