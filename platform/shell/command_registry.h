#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace korvel::platform {

using Bytes = std::vector<std::uint8_t>;

// Where a named command runs: on the interface (main) thread, one at a time in arrival order, on
// a worker of the background pool, concurrently with everything else, or on the pool for blocking
// work (child processes, file copies, decoding), so long jobs never hold up background commands.
enum class CommandThread { interface, background, blocking };

// One call of a named command as the page sent it.
struct CommandRequest {
  std::string name;
  // JSON arguments (one object for almost every command), or the raw request body.
  std::variant<nlohmann::json, Bytes> payload = nlohmann::json::object();
  // Request headers, names in lower case.
  std::map<std::string, std::string> headers;
  // The label of the window whose page made the call ("main", "text-studio").
  std::string window_label;

  [[nodiscard]] const nlohmann::json* json() const noexcept { return std::get_if<nlohmann::json>(&payload); }
  [[nodiscard]] const Bytes* bytes() const noexcept { return std::get_if<Bytes>(&payload); }
  // A header by name, letter case ignored.
  [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
};

// The one failure message a command answers; the page's call rejects with exactly this text.
struct CommandFailure {
  std::string message;
};

// A command's one answer: a JSON value, a failure message, or raw bytes.
using CommandAnswer = std::variant<nlohmann::json, CommandFailure, Bytes>;

using CommandHandler = std::function<CommandAnswer(const CommandRequest&)>;
// Looks at a request's name and headers before its body is read: a message refuses the call
// (the body is then never read), nothing lets it go on. Any thread, once registration is done.
using BodyCheck = std::function<std::optional<std::string>(const CommandRequest& headers_only)>;
// Receives the answer of a dispatched request; called exactly once, on the interface thread.
using CommandReply = std::function<void(CommandAnswer)>;

// Where the registry runs work. The shell posts to the GTK main loop and a worker pool; tests
// supply their own.
class CommandExecutor {
 public:
  virtual ~CommandExecutor() = default;
  // Runs `task` later on the interface thread. Any thread may call it.
  virtual void post_to_interface(std::function<void()> task) = 0;
  // Runs `task` on a background worker. Any thread may call it.
  virtual void run_in_background(std::function<void()> task) = 0;
  // Runs blocking `task` on a worker meant for long work; by default the background pool's.
  // Any thread may call it.
  virtual void run_blocking(std::function<void()> task) { run_in_background(std::move(task)); }
};

// Runs interface-thread work one item at a time in arrival order. When an item spins a nested
// main loop (a modal dialog) and new work arrives meanwhile, the new work waits in the queue
// until the running item has returned. Interface thread only.
class InterfaceQueue {
 public:
  void push(std::function<void()> task);
  [[nodiscard]] bool busy() const noexcept { return draining_; }

 private:
  std::deque<std::function<void()>> tasks_;
  bool draining_ = false;
};

// The table of named commands: name → handler and thread. Registering a name twice is an error.
// Every dispatched request gets exactly one answer, unknown names included. Owned by the shell;
// registration and dispatch happen on the interface thread.
class CommandRegistry {
 public:
  explicit CommandRegistry(CommandExecutor& executor) : executor_(executor) {}

  [[nodiscard]] std::expected<void, std::string> register_command(std::string name, CommandThread thread,
                                                                  CommandHandler handler);
  [[nodiscard]] bool contains(std::string_view name) const;
  // Sets the header check of a registered command (the raw-body commands, whose bodies are big).
  [[nodiscard]] std::expected<void, std::string> set_body_check(std::string_view name, BodyCheck check);
  // The refusal of the command's header check for `request` (whose payload is not read yet).
  [[nodiscard]] std::optional<std::string> check_before_body(const CommandRequest& request) const;

  // Runs the named command and hands its answer to `reply`. An unknown name is answered with
  // the failure "command <name> not found".
  void dispatch(CommandRequest request, CommandReply reply);

 private:
  struct Entry {
    CommandThread thread;
    std::shared_ptr<const CommandHandler> handler;
    BodyCheck body_check;
  };
  // Looked up by std::string_view without building a std::string.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
  };
  CommandExecutor& executor_;
  std::unordered_map<std::string, Entry, NameHash, std::equal_to<>> entries_;
  InterfaceQueue interface_queue_;
};

// Runs a handler and turns an escaping exception into a failure answer naming the command.
[[nodiscard]] CommandAnswer run_command_handler(const CommandHandler& handler, const CommandRequest& request);

}  // namespace korvel::platform
