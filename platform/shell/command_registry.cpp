/*
 * Keeps the table of named commands and runs a dispatched request on the thread its entry asks
 * for. Interface commands pass through a queue that runs one item at a time; the others go to the
 * executor, which posts their answer back to the interface thread. Handler, request and reply are
 * held by shared pointers, so a task owns what it needs after dispatch returns. The reply sits in
 * a wrapper that lets one answer through and sends a failure if it is destroyed unused.
 */
#include "platform/shell/command_registry.h"

#include "platform/system/text.h"

#include <fmt/format.h>

#include <exception>
#include <utility>

namespace korvel::platform {
namespace {

// Calls the reply once; a reply dropped unanswered (a task lost at shutdown) still answers.
class ReplyOnce {
 public:
  ReplyOnce(std::string name, CommandReply reply) : name_(std::move(name)), reply_(std::move(reply)) {}
  ReplyOnce(const ReplyOnce&) = delete;
  ReplyOnce& operator=(const ReplyOnce&) = delete;
  ~ReplyOnce() {
    if (reply_) answer(CommandFailure{fmt::format("command {} gave no answer", name_)});
  }
  void answer(CommandAnswer answer) {
    if (!reply_) return;
    // The reply is cleared before it is called, so neither a nested answer nor the destructor can
    // send a second one.
    auto reply = std::exchange(reply_, nullptr);
    reply(std::move(answer));
  }

 private:
  std::string name_;
  CommandReply reply_;
};

}  // namespace

std::optional<std::string> CommandRequest::header(std::string_view name) const {
  // The map is ordered by exact spelling, so a lookup that ignores case has to scan it.
  for (const auto& [key, value] : headers) {
    if (ascii_equals_ignoring_case(key, name)) return value;
  }
  return std::nullopt;
}

void InterfaceQueue::push(std::function<void()> task) {
  tasks_.push_back(std::move(task));
  // Say item A opens a nested loop and B is pushed meanwhile: B is only appended here, and the
  // loop below, still inside A's push, runs it after A returns.
  if (draining_) return;  // the running item's caller drains the rest when it returns
  draining_ = true;
  while (!tasks_.empty()) {
    // The task is taken out of the deque before it runs, because it may push more items while
    // running.
    auto next = std::move(tasks_.front());
    tasks_.pop_front();
    // An exception leaving this loop would skip the reset of draining_, and later pushes would
    // then only append and never run.
    try {
      next();
    } catch (...) {
      // Tasks answer their own failures; nothing may stop the queue.
    }
  }
  draining_ = false;
}

CommandAnswer run_command_handler(const CommandHandler& handler, const CommandRequest& request) {
  try {
    return handler(request);
  } catch (const std::exception& error) {
    return CommandFailure{fmt::format("command {} failed: {}", request.name, error.what())};
  } catch (...) {
    return CommandFailure{fmt::format("command {} failed", request.name)};
  }
}

std::expected<void, std::string> CommandRegistry::register_command(std::string name, CommandThread thread,
                                                                   CommandHandler handler) {
  if (name.empty()) return std::unexpected(std::string("a command needs a name"));
  if (!handler) return std::unexpected(fmt::format("command {} has no handler", name));
  if (entries_.contains(name)) return std::unexpected(fmt::format("command {} is already registered", name));
  // The handler is shared so that a task already handed out keeps it alive by itself. The header
  // check stays empty until set_body_check fills it.
  entries_.emplace(std::move(name), Entry{thread, std::make_shared<const CommandHandler>(std::move(handler))});
  return {};
}

bool CommandRegistry::contains(std::string_view name) const { return entries_.contains(name); }

std::expected<void, std::string> CommandRegistry::set_body_check(std::string_view name, BodyCheck check) {
  auto found = entries_.find(name);
  if (found == entries_.end()) return std::unexpected(fmt::format("command {} is not registered", name));
  found->second.body_check = std::move(check);
  return {};
}

std::optional<std::string> CommandRegistry::check_before_body(const CommandRequest& request) const {
  auto found = entries_.find(request.name);
  // An unknown name is not refused here; dispatch answers it as not found.
  if (found == entries_.end() || !found->second.body_check) return std::nullopt;
  return found->second.body_check(request);
}

void CommandRegistry::dispatch(CommandRequest request, CommandReply reply) {
  auto found = entries_.find(request.name);
  if (found == entries_.end()) {
    reply(CommandFailure{fmt::format("command {} not found", request.name)});
    return;
  }
  auto handler = found->second.handler;
  // The name is copied here, before the next statement moves the request away. std::function needs
  // copyable callables and ReplyOnce cannot be copied, so the tasks share one through a pointer.
  auto once = std::make_shared<ReplyOnce>(request.name, std::move(reply));
  auto shared_request = std::make_shared<const CommandRequest>(std::move(request));

  if (found->second.thread == CommandThread::interface) {
    // With an idle queue the handler runs inside this call, so the reply may arrive before
    // dispatch returns.
    interface_queue_.push(
        [handler, once, shared_request] { once->answer(run_command_handler(*handler, *shared_request)); });
    return;
  }
  auto task = [this, handler, once, shared_request] {
    auto answer = std::make_shared<CommandAnswer>(run_command_handler(*handler, *shared_request));
    // The shared pointer lets the posted task move the answer out instead of copying what may be a
    // large byte array. This delivery does not pass through interface_queue_.
    executor_.post_to_interface([once, answer] { once->answer(std::move(*answer)); });
  };
  if (found->second.thread == CommandThread::blocking)
    executor_.run_blocking(std::move(task));
  else
    executor_.run_in_background(std::move(task));
}

}  // namespace korvel::platform
