/*
 * Connects the page's preview commands to the engine's player: each handler reads its arguments,
 * calls an engine function and turns the result into a JSON answer. Attaching is posted to the
 * main thread and waited for with a time limit. Timeline loads go through a process-wide held
 * plan, guarded by a mutex, so that a page can send only changes; the engine still receives the
 * whole plan as text. Detaching or a refused load empties the held plan, after which a page must
 * send a whole one again.
 */
#include "preview/native_preview_commands.h"

#include "engine/player/native_preview_entries.h"
#include "platform/shell/command_call.h"
#include "platform/shell/shell_app.h"
#include "platform/system/text.h"
#include "preview/native_preview_plan.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <future>
#include <memory>
#include <mutex>

namespace korvel::preview {

namespace {

using Json = nlohmann::json;
using platform::CallAnswer;
using platform::CommandCall;

// JSON has no number for NaN or infinity, so those are sent as an explicit null.
Json finite_or_null(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

// Handlers of commands that answer null after one engine call.
platform::CallHandler answers_null(std::function<void(const CommandCall&)> work) {
  // The work returns nothing, so an engine call wrapped this way has no result that reaches the
  // page.
  return [work = std::move(work)](const CommandCall& call) -> std::expected<CallAnswer, std::string> {
    work(call);
    return CallAnswer(Json(nullptr));
  };
}

// The plan last loaded, for the updates that follow it. One plan loads at a time: an update is
// applied to the plan the load before it left.
struct HeldPlan {
  // Held for the whole load, engine call included, so a detach's forget_plan waits until a running
  // load has stored its plan.
  std::mutex mutex;
  HeldPreviewPlan held;
};

HeldPlan& held_plan() {
  // Allocated once and not freed, so the mutex stays valid for a handler still running while the
  // process shuts down.
  static auto* held = new HeldPlan();
  return *held;
}

// Loads a plan or an update of the plan held. The text the engine reads is the whole plan either way.
std::expected<void, std::string> load_plan(const Json& given) {
  HeldPlan& h = held_plan();
  std::lock_guard lock(h.mutex);
  Json plan;
  std::string id;
  if (is_plan_update(given)) {
    auto applied = apply_plan_update(h.held, given[std::string(kPlanUpdateKey)]);
    if (!applied) return std::unexpected(applied.error());
    // The held id has still moved on: an update from "a" to "b" that changes no value skips the
    // engine, yet the next update must name "b" as its base.
    if (!*applied) return {};  // the plan loaded already is this one
    plan = std::move(h.held.plan);
    id = std::move(h.held.id);
  } else {
    // Works on a copy, because taking the id off erases its key and the engine must not receive
    // that key.
    plan = given;
    id = take_plan_id(plan);
  }
  // Emptied before the engine is asked, so a refused plan is not kept as a base: the next update
  // then fails with the mismatch message instead of building on something the player does not
  // hold.
  h.held = {};
  // Compact output. The replace handler puts U+FFFD in place of invalid UTF-8, where the default
  // handler would throw.
  const std::string text = plan.dump(-1, ' ', false, Json::error_handler_t::replace);
  auto loaded = engine::native_preview_set_timeline(text);
  if (!loaded) return std::unexpected(timeline_failure_text(loaded.error()));
  // A whole plan without an id is stored too, but its empty id makes apply_plan_update refuse
  // every update to it.
  h.held = {std::move(plan), std::move(id)};
  return {};
}

// After a detach the player holds no item: no update applies until a whole plan came.
void forget_plan() {
  HeldPlan& h = held_plan();
  std::lock_guard lock(h.mutex);
  h.held = {};
}

}  // namespace

std::expected<bool, std::string> attach_on_main_thread(
    const std::function<std::expected<void, std::string>(std::function<void()>)>& post, std::function<bool()> attach,
    std::chrono::milliseconds timeout) {
  // Shared between this call and the task, since the task may run after the wait has given up and
  // must still find a live promise. The shared pointer also keeps the lambda copyable, as
  // std::function requires.
  auto answer = std::make_shared<std::promise<bool>>();
  std::future<bool> answered = answer->get_future();
  auto posted = post([answer, attach = std::move(attach)] {
    try {
      answer->set_value(attach());
    } catch (...) {
      // The channel closes without an answer; the waiting command reports the time-out.
    }
  });
  // Nothing will run in this case, so the error is returned without waiting.
  if (!posted) return std::unexpected(posted.error());
  // Giving up does not cancel the task: a late attach can still take place, and its answer is then
  // dropped.
  if (answered.wait_for(timeout) != std::future_status::ready) return std::unexpected(std::string("原生預覽掛載逾時"));
  try {
    return answered.get();
  } catch (...) {
    return std::unexpected(std::string("原生預覽掛載逾時"));
  }
}

Json native_preview_state_answer(double seconds, double rate, std::int32_t status, std::int32_t control,
                                 std::int32_t sound, std::optional<double> shownSeconds) {
  Json answer = Json::object();
  answer["seconds"] = finite_or_null(seconds);
  answer["rate"] = finite_or_null(rate);
  answer["status"] = status;
  answer["control"] = control;
  // Any value other than 1 or 2 is reported as "pending".
  answer["sound"] = sound == 1 ? "server" : sound == 2 ? "none" : "pending";
  // Null covers both a missing time and one that is not finite.
  answer["shownSeconds"] = shownSeconds ? finite_or_null(*shownSeconds) : Json(nullptr);
  return answer;
}

std::string timeline_failure_text(std::string_view message) {
  if (message.empty()) return "原生預覽載入時間軸失敗";
  // The engine's text goes into a JSON answer, so it is passed through the lossy UTF-8 conversion
  // first.
  return platform::utf8_lossy(message);
}

// Sets the handlers one after another and returns the first error, leaving the later commands
// unset.
std::expected<void, std::string> register_native_preview_commands(platform::CallHandlerTable& table) {
  auto set = [&](std::string_view name, platform::CallHandler handler) {
    return table.set_handler(name, std::move(handler));
  };

  if (auto done =
          set("native_preview_attach",
              [](const CommandCall& call) -> std::expected<CallAnswer, std::string> {
                const std::array<double, 3> colour =
                    call.colour("background")
                        .value_or(std::array<double, 3>{kDefaultPreviewBackground[0], kDefaultPreviewBackground[1],
                                                        kDefaultPreviewBackground[2]});
                platform::ShellApp* shell = call.shell();
                const std::string label = call.window_label();
                // Capturing label by reference is fine here, because post is called only while
                // this handler is still running. The attach task below copies it, as it can
                // outlive the handler after a time-out.
                auto post = [shell, &label](std::function<void()> task) -> std::expected<void, std::string> {
                  // Checked before posting, so the task below never runs with a null shell.
                  if (shell == nullptr) return std::unexpected(fmt::format("window {} does not exist", label));
                  platform::ShellApp::post_to_main(std::move(task));
                  return {};
                };
                auto attached = attach_on_main_thread(post, [shell, label, colour] {
                  // Looked up inside the task, because the window may close between the command
                  // and its turn on the main thread. A missing window answers false and is not an
                  // error.
                  if (!shell->has_window(label)) return false;
                  return engine::native_preview_attach(shell->web_view(label), colour[0], colour[1], colour[2]);
                });
                if (!attached) return std::unexpected(attached.error());
                return CallAnswer(Json(*attached));
              });
      !done) {
    return done;
  }
  // Forgetting the plan matters as much as the detach: otherwise an update that changes no value
  // would be answered as already loaded, although the player no longer holds an item.
  if (auto done = set("native_preview_detach", answers_null([](const CommandCall&) {
                        engine::native_preview_detach();
                        forget_plan();
                      }));
      !done) {
    return done;
  }
  if (auto done = set("native_preview_available",
                      [](const CommandCall&) -> std::expected<CallAnswer, std::string> {
                        return CallAnswer(Json(engine::native_preview_is_available()));
                      });
      !done) {
    return done;
  }
  if (auto done = set("native_preview_set_timeline",
                      [](const CommandCall& call) -> std::expected<CallAnswer, std::string> {
                        // The argument is either a whole plan or an object with the update key
                        // alone; load_plan tells them apart.
                        auto loaded = load_plan(call.json("plan"));
                        if (!loaded) return std::unexpected(loaded.error());
                        return CallAnswer(Json(nullptr));
                      });
      !done) {
    return done;
  }
  if (auto done = set("native_preview_play", answers_null([](const CommandCall& call) {
                        engine::native_preview_play(call.number("fromSeconds"), call.number("rate"));
                      }));
      !done) {
    return done;
  }
  if (auto done = set("native_preview_pause", answers_null([](const CommandCall&) { engine::native_preview_pause(); }));
      !done) {
    return done;
  }
  if (auto done = set("native_preview_seek", answers_null([](const CommandCall& call) {
                        // The engine takes the flag before the number, here and for the volume.
                        engine::native_preview_seek(call.flag("exact"), call.number("seconds"));
                      }));
      !done) {
    return done;
  }
  if (auto done =
          set("native_preview_refresh", answers_null([](const CommandCall&) { engine::native_preview_refresh(); }));
      !done) {
    return done;
  }
  if (auto done = set("native_preview_set_volume", answers_null([](const CommandCall& call) {
                        engine::native_preview_set_volume(call.flag("muted"), call.number("volume"));
                      }));
      !done) {
    return done;
  }
  if (auto done = set("native_preview_set_frame", answers_null([](const CommandCall& call) {
                        // The clip values are optional and each falls back to 0 by itself, so a
                        // page may leave out some or all of them.
                        engine::native_preview_set_frame(
                            call.flag("visible"), call.number("x"), call.number("y"), call.number("width"),
                            call.number("height"), call.optional_number("clipX").value_or(0),
                            call.optional_number("clipY").value_or(0), call.optional_number("clipWidth").value_or(0),
                            call.optional_number("clipHeight").value_or(0));
                      }));
      !done) {
    return done;
  }
  return set("native_preview_state", [](const CommandCall&) -> std::expected<CallAnswer, std::string> {
    const engine::PreviewPlayerState state = engine::native_preview_state();
    // The enums cross to the page as plain integers, so renumbering them in the engine changes
    // what the page reads; for the sound it would also break the 1 and 2 tested in
    // native_preview_state_answer.
    return CallAnswer(native_preview_state_answer(state.seconds, state.rate, static_cast<std::int32_t>(state.status),
                                                  static_cast<std::int32_t>(state.control),
                                                  static_cast<std::int32_t>(state.sound), state.shownSeconds));
  });
}

}  // namespace korvel::preview
