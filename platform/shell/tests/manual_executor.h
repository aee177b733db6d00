#pragma once

#include "platform/shell/command_registry.h"

#include <functional>
#include <iterator>
#include <vector>

namespace korvel::platform {

// A command executor for tests: holds posted work until the test runs it, so the order of events
// is explicit. Blocking work waits in a queue of its own.
class ManualExecutor : public CommandExecutor {
 public:
  void post_to_interface(std::function<void()> task) override { interface.push_back(std::move(task)); }
  void run_in_background(std::function<void()> task) override { background.push_back(std::move(task)); }
  void run_blocking(std::function<void()> task) override { blocking.push_back(std::move(task)); }

  // Runs background and blocking work, then what it posted back, until nothing is left.
  void run_all() {
    while (!background.empty() || !blocking.empty() || !interface.empty()) {
      auto tasks = std::move(background);
      background.clear();
      tasks.insert(tasks.end(), std::make_move_iterator(blocking.begin()), std::make_move_iterator(blocking.end()));
      blocking.clear();
      for (auto& task : tasks) task();
      auto posted = std::move(interface);
      interface.clear();
      for (auto& task : posted) task();
    }
  }

  std::vector<std::function<void()>> interface;
  std::vector<std::function<void()>> background;
  std::vector<std::function<void()>> blocking;
};

}  // namespace korvel::platform
