/*
 * Connects command requests from the pages to native handlers, with one slot per entry of the
 * command table. Modules fill the slots and register_commands gives the shell a callback for each
 * command; a request is then looked up, decoded by its argument specification, run, and turned
 * into an answer. The two raw-frame commands take a separate path that checks sizes on the way in
 * and on the way out. A shared mutex guards the slots, but handlers run outside it on a copied
 * slot, so several may run at once. The registered callbacks hold the bridge's address, so it must
 * outlive their use.
 */
#include "app/bridge/command_bridge.h"

#include "engine/modifier_keys.h"
#include "platform/shell/modifier_keys.h"
#include "preview/native_video_decoder.h"

#include <fmt/format.h>

#include <exception>
#include <limits>
#include <mutex>

namespace korvel::app {
namespace {

// Words a number for the refusal texts, telling a float such as 1.5 from an integer such as -3, so
// the message shows why it was not accepted.
std::string describe_number(const nlohmann::json& value) {
  if (value.is_number_float()) return fmt::format("floating point `{}`", value.dump());
  return fmt::format("integer `{}`", value.dump());
}

// Reads one argument's JSON value as its kind; the failure is the reason only.
std::expected<std::optional<ArgumentValue>, std::string> read_argument(const ArgumentSpec& argument,
                                                                       const nlohmann::json* value,
                                                                       std::string_view command) {
  // A missing key and a key set to null count the same from here on, except for json_document
  // below.
  const bool absent = value == nullptr || value->is_null();
  auto missing = [&] {
    return std::unexpected(fmt::format("command {} missing required key {}", command, argument.key));
  };
  auto wrong_type = [&](std::string_view expected) {
    return std::unexpected(fmt::format("invalid type: {}, expected {}", value->type_name(), expected));
  };
  // Accepts whole numbers from 0 to max. A float is refused even when its value is whole, so 3.0
  // fails where 3 passes.
  auto read_unsigned = [&](std::uint64_t max, std::string_view expected) -> std::expected<std::uint64_t, std::string> {
    if (!value->is_number()) return wrong_type(expected);
    if (value->is_number_float())
      return std::unexpected(fmt::format("invalid type: {}, expected {}", describe_number(*value), expected));
    // is_number_integer is also true for unsigned values. One of 2^63 or more turns negative in
    // this cast and is refused here, which agrees with the far smaller maximum in use.
    if (value->is_number_integer() && value->get<std::int64_t>() < 0)
      return std::unexpected(fmt::format("invalid value: {}, expected {}", describe_number(*value), expected));
    auto number = value->get<std::uint64_t>();
    if (number > max)
      return std::unexpected(fmt::format("invalid value: {}, expected {}", describe_number(*value), expected));
    return number;
  };

  // Handled before the absence test because null is a valid document; only a missing key is
  // refused. The pointer into the request's JSON is handed on, not a copy.
  if (argument.kind == ArgumentKind::json_document) {
    if (value == nullptr) return missing();
    return std::optional<ArgumentValue>(value);
  }
  if (absent) {
    // Success with an empty optional: the caller then leaves the key unset in the call.
    if (argument_is_optional(argument.kind)) return std::optional<ArgumentValue>();
    return missing();
  }

  switch (argument.kind) {
    case ArgumentKind::text:
    case ArgumentKind::optional_text:
      if (!value->is_string()) return wrong_type("a string");
      return std::optional<ArgumentValue>(value->get<std::string>());
    case ArgumentKind::flag:
    case ArgumentKind::optional_flag:
      if (!value->is_boolean()) return wrong_type("a boolean");
      return std::optional<ArgumentValue>(value->get<bool>());
    case ArgumentKind::number:
    case ArgumentKind::optional_number:
      // Integers are accepted too and converted to double, so 2 arrives as 2.0.
      if (!value->is_number()) return wrong_type("f64");
      return std::optional<ArgumentValue>(value->get<double>());
    case ArgumentKind::count:
    case ArgumentKind::optional_count: {
      // With this maximum 4294967295 passes and 4294967296 is refused, so the narrowing cast below
      // loses nothing.
      auto number = read_unsigned(std::numeric_limits<std::uint32_t>::max(), "u32");
      if (!number) return std::unexpected(number.error());
      return std::optional<ArgumentValue>(static_cast<std::uint32_t>(*number));
    }
    case ArgumentKind::optional_signed_count: {
      if (!value->is_number()) return wrong_type("i32");
      if (value->is_number_float())
        return std::unexpected(fmt::format("invalid type: {}, expected i32", describe_number(*value)));
      // The two storage forms need separate comparisons. An unsigned 3000000000 is compared as
      // unsigned with 2147483647 and refused; a signed -5 takes the other branch and is tested at
      // both ends.
      bool fits = value->is_number_unsigned()
                      ? value->get<std::uint64_t>() <= std::uint64_t{std::numeric_limits<std::int32_t>::max()}
                      : value->get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                            value->get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
      if (!fits) return std::unexpected(fmt::format("invalid value: {}, expected i32", describe_number(*value)));
      return std::optional<ArgumentValue>(static_cast<std::int32_t>(value->get<std::int64_t>()));
    }
    case ArgumentKind::byte_array: {
      if (!value->is_array()) return wrong_type("a sequence of u8");
      platform::Bytes bytes;
      bytes.reserve(value->size());
      for (std::size_t i = 0; i < value->size(); ++i) {
        const auto& element = (*value)[i];
        // The type tests come first because reading a number from another type would throw. For
        // [0, 255, 256] the first two elements pass and the error names index 2.
        if (!element.is_number() || element.is_number_float() ||
            (element.is_number_integer() && element.get<std::int64_t>() < 0) || element.get<std::uint64_t>() > 255) {
          std::string what = element.is_number() ? describe_number(element) : std::string(element.type_name());
          return std::unexpected(fmt::format("invalid value at index {}: {}, expected u8", i, what));
        }
        bytes.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
      }
      return std::optional<ArgumentValue>(std::move(bytes));
    }
    case ArgumentKind::text_list: {
      if (!value->is_array()) return wrong_type("a sequence of strings");
      std::vector<std::string> texts;
      texts.reserve(value->size());
      for (std::size_t i = 0; i < value->size(); ++i) {
        if (!(*value)[i].is_string())
          return std::unexpected(
              fmt::format("invalid type at index {}: {}, expected a string", i, (*value)[i].type_name()));
        texts.push_back((*value)[i].get<std::string>());
      }
      return std::optional<ArgumentValue>(std::move(texts));
    }
    case ArgumentKind::colour: {
      if (!value->is_array()) return wrong_type("an array of 3 numbers");
      // The length is settled first, so the loop can read three elements without testing for the
      // end. The numbers are not limited to a range.
      if (value->size() != 3)
        return std::unexpected(fmt::format("invalid length {}, expected an array of 3 numbers", value->size()));
      std::array<double, 3> colour{};
      for (std::size_t i = 0; i < 3; ++i) {
        if (!(*value)[i].is_number())
          return std::unexpected(fmt::format("invalid type at index {}: {}, expected f64", i, (*value)[i].type_name()));
        colour[i] = (*value)[i].get<double>();
      }
      return std::optional<ArgumentValue>(colour);
    }
    case ArgumentKind::record:
      // Only the outer shape is checked: an object passes whatever its fields are. The value stays
      // in the request's JSON and is handed on by pointer.
      if (!value->is_object()) return wrong_type(fmt::format("struct {}", argument.record));
      return std::optional<ArgumentValue>(value);
    case ArgumentKind::record_list:
      if (!value->is_array()) return wrong_type(fmt::format("a sequence of struct {}", argument.record));
      // One wrong element refuses the whole list; an empty list passes.
      for (std::size_t i = 0; i < value->size(); ++i) {
        if (!(*value)[i].is_object())
          return std::unexpected(fmt::format("invalid type at index {}: {}, expected struct {}", i,
                                             (*value)[i].type_name(), argument.record));
      }
      return std::optional<ArgumentValue>(value);
    case ArgumentKind::json_document:
      break;  // handled above
  }
  // Reached by a kind that no case above returns for, so that the function still answers with an
  // error.
  return std::unexpected(std::string("unknown argument kind"));
}

// Folds the three outcomes of a handler into the shell's answer type: error text, raw bytes or
// JSON. The contents are moved out, as the parameter belongs to this function.
platform::CommandAnswer to_command_answer(std::expected<BridgeAnswer, std::string> result) {
  if (!result) return platform::CommandFailure{std::move(result.error())};
  if (auto* bytes = std::get_if<platform::Bytes>(&*result)) return std::move(*bytes);
  return std::move(std::get<nlohmann::json>(*result));
}

// What a blocking-pool command answers when its job ended abnormally.
platform::CommandAnswer task_failure_answer(const CommandSpec& spec, std::string_view description) {
  // This command reports a failed job as an ordinary JSON answer with ok set to false, not as a
  // command failure.
  if (spec.failure == TaskFailure::transition_thumbnail)
    return nlohmann::json{{"ok", false}, {"error", "縮圖執行緒失敗"}};
  // The format text comes from the table at run time, so fmt::runtime is needed to pass over the
  // compile-time format check.
  return platform::CommandFailure{fmt::format(fmt::runtime(spec.task_failure), description)};
}

// Runs `work`; on a blocking-pool command an exception escaping it is the failed job.
template <typename Work>
platform::CommandAnswer run_job(const CommandSpec& spec, Work&& work) {
  // For the other kinds an exception is not caught here and travels on to the caller.
  if (spec.runs != CommandRuns::background_pool) return work();
  try {
    return work();
  } catch (const std::exception& error) {
    return task_failure_answer(spec, error.what());
  } catch (...) {
    return task_failure_answer(spec, "the blocking job ended without a result");
  }
}

// The two raw-body commands whose bodies are frames, checked and answered around a frame handler.
bool is_frame_command(std::string_view name) {
  return name == "run_effect_plugin_frame" || name == "run_native_effect_frame";
}

std::string not_available_message(std::string_view name) { return fmt::format("指令 {} 尚未提供", name); }

}  // namespace

// Builds the argument set a handler sees. Arguments are read in table order and the first bad one
// ends the decoding, with its key and the command in the message; keys the specification does not
// name are ignored. Record and document values point into the request, so the request must outlive
// the returned call.
std::expected<CommandCall, std::string> decode_command_call(const CommandSpec& spec,
                                                            const platform::CommandRequest& request,
                                                            platform::ShellApp* shell, ManagedStates* states) {
  CommandCall call(request, shell, states);
  if (spec.arguments.empty()) return call;  // the payload is not read at all
  const nlohmann::json* args = request.json();
  for (const ArgumentSpec& argument : spec.arguments) {
    auto refuse = [&](std::string_view reason) {
      return std::unexpected(fmt::format("invalid args `{}` for command `{}`: {}", argument.key, spec.name, reason));
    };
    // Tested inside the loop so that the message can name the first key that was expected.
    if (!args) return refuse("the call used a bytes payload where a value for the key was expected");
    if (!args->is_object())
      return refuse(fmt::format("invalid type: {}, expected an object of arguments", args->type_name()));
    auto member = args->find(argument.key);
    auto read = read_argument(argument, member == args->end() ? nullptr : &*member, spec.name);
    if (!read) return refuse(read.error());
    // The outer layer says whether reading succeeded, the inner one whether there is a value to
    // set.
    if (*read) call.set(argument.key, std::move(**read));
  }
  return call;
}

// ---- CommandBridge ----------------------------------------------------------------------------

CommandBridge::CommandBridge(platform::ShellApp* shell, ManagedStates* states)
    : shell_(shell), states_(states), slots_(command_table().size()) {
  // The two commands the bridge answers itself, from native queries.
  auto set_own = [this](std::string_view name, BridgeHandler handler) {
    // No lock is needed, as no other thread can use the object during construction. The name must
    // be in the command table, because the lookup result is dereferenced directly.
    slots_[command_index(*find_command(name))].handler = std::make_shared<const BridgeHandler>(std::move(handler));
  };
  // The engine reads the keyboard through the shell's query of the display.
  engine::set_modifier_keys_source(&platform::current_modifier_keys);
  set_own("native_modifier_keys", [](const CommandCall&) -> std::expected<BridgeAnswer, std::string> {
    return native_modifier_keys_answer(engine::current_modifier_keys());
  });
  set_own("native_video_decoder_capabilities", [](const CommandCall&) -> std::expected<BridgeAnswer, std::string> {
    return preview::native_video_decoder_capabilities();
  });
}

// Fills a slot once. The duplicate test and the store share one exclusive lock, so of two threads
// setting the same name only one succeeds. The commands the constructor answers itself are already
// taken and are refused here.
std::expected<void, std::string> CommandBridge::set_handler(std::string_view name, BridgeHandler handler) {
  const CommandSpec* spec = find_command(name);
  if (!spec) return std::unexpected(fmt::format("command {} is not in the command table", name));
  if (is_frame_command(spec->name)) return std::unexpected(fmt::format("command {} takes a frame handler", name));
  if (!handler) return std::unexpected(fmt::format("command {} needs a handler", name));
  std::unique_lock lock(mutex_);
  auto& slot = slots_[command_index(*spec)];
  if (slot.handler) return std::unexpected(fmt::format("command {} already has a handler", name));
  slot.handler = std::make_shared<const BridgeHandler>(std::move(handler));
  return {};
}

// Counterpart of set_handler for the frame commands. The name tests are opposite, so a command can
// have one kind of handler but not both.
std::expected<void, std::string> CommandBridge::set_frame_handler(std::string_view name, FrameHandler handler) {
  const CommandSpec* spec = find_command(name);
  if (!spec || !is_frame_command(spec->name))
    return std::unexpected(fmt::format("command {} is not a raw-frame command", name));
  if (!handler) return std::unexpected(fmt::format("command {} needs a handler", name));
  std::unique_lock lock(mutex_);
  auto& slot = slots_[command_index(*spec)];
  if (slot.frame_handler) return std::unexpected(fmt::format("command {} already has a handler", name));
  slot.frame_handler = std::make_shared<const FrameHandler>(std::move(handler));
  return {};
}

// Open to raw-body commands other than the frame ones, whose headers register_commands tests with
// fixed functions.
std::expected<void, std::string> CommandBridge::set_body_check(std::string_view name, platform::BodyCheck check) {
  const CommandSpec* spec = find_command(name);
  if (!spec || !spec->raw_body || is_frame_command(spec->name))
    return std::unexpected(fmt::format("command {} takes no body check", name));
  if (!check) return std::unexpected(fmt::format("command {} needs a body check", name));
  std::unique_lock lock(mutex_);
  auto& slot = slots_[command_index(*spec)];
  if (slot.body_check) return std::unexpected(fmt::format("command {} already has a body check", name));
  slot.body_check = std::make_shared<const platform::BodyCheck>(std::move(check));
  return {};
}

bool CommandBridge::has_handler(std::string_view name) const {
  const CommandSpec* spec = find_command(name);
  if (!spec) return false;
  Slot found = slot(command_index(*spec));
  return found.handler || found.frame_handler;
}

// Returns a copy made under the shared lock. Its shared pointers keep the handler alive after the
// lock is released, so a slow handler does not hold up others that read or fill slots.
CommandBridge::Slot CommandBridge::slot(std::size_t index) const {
  std::shared_lock lock(mutex_);
  return slots_[index];
}

std::expected<void, std::string> CommandBridge::register_commands(platform::CommandRegistry& registry) {
  // Commands without a handler are registered too; a well-formed request for one gets the
  // not-available message.
  for (const CommandSpec& spec : command_table()) {
    // Whatever is neither interface nor background, background_pool included, goes to the blocking
    // threads.
    auto thread = spec.runs == CommandRuns::interface    ? platform::CommandThread::interface
                  : spec.runs == CommandRuns::background ? platform::CommandThread::background
                                                         : platform::CommandThread::blocking;
    auto registered = registry.register_command(
        std::string(spec.name), thread, [this](const platform::CommandRequest& request) { return answer(request); });
    if (!registered) return registered;
    if (spec.raw_body) {
      // Headers and sizes are checked before the shell reads a frame body, so a request that
      // declares an absurd size is refused without its body ever being held in memory.
      auto checked = registry.set_body_check(
          spec.name, [this, &spec](const platform::CommandRequest& request) -> std::optional<std::string> {
            if (!is_frame_command(spec.name)) {
              // Looked up at request time, so a check set after registration also counts. An empty
              // optional lets the request through.
              Slot found = slot(command_index(spec));
              return found.body_check ? (*found.body_check)(request) : std::nullopt;
            }
            auto frame = request.name == "run_effect_plugin_frame" ? check_effect_plugin_frame_headers(request)
                                                                   : check_native_effect_frame_headers(request);
            if (frame) return std::nullopt;
            return frame.error();
          });
      if (!checked) return checked;
    }
  }
  return {};
}

platform::CommandAnswer CommandBridge::answer(const platform::CommandRequest& request) const {
  const CommandSpec* spec = find_command(request.name);
  if (!spec) return platform::CommandFailure{fmt::format("command {} not found", request.name)};
  Slot found = slot(command_index(*spec));
  if (is_frame_command(spec->name)) return answer_frame(*spec, request, found);

  // Arguments are decoded before the handler is tested, so a malformed call gets its argument
  // error even when the command has no handler.
  auto call = decode_command_call(*spec, request, shell_, states_);
  if (!call) return platform::CommandFailure{std::move(call.error())};
  if (!found.handler) return platform::CommandFailure{not_available_message(spec->name)};
  return run_job(*spec, [&] { return to_command_answer((*found.handler)(*call)); });
}

// Decodes the request into a frame, runs the handler on it, and compares the size of the returned
// pixels with the size the request's frame calls for before anything goes back.
platform::CommandAnswer CommandBridge::answer_frame(const CommandSpec& spec, const platform::CommandRequest& request,
                                                    const Slot& found) const {
  auto frame = spec.name == "run_effect_plugin_frame" ? decode_effect_plugin_frame_request(request)
                                                      : decode_native_effect_frame_request(request);
  if (!frame) return platform::CommandFailure{std::move(frame.error())};
  if (!found.frame_handler) return platform::CommandFailure{not_available_message(spec.name)};
  CommandCall call(request, shell_, states_);
  return run_job(spec, [&]() -> platform::CommandAnswer {
    auto result = (*found.frame_handler)(call, *frame);
    if (!result) return platform::CommandFailure{std::move(result.error())};
    // A non-empty reply was packed by the handler; with an empty one, info and frame are packed at
    // the end.
    if (!result->reply.empty()) {
      const platform::Bytes& reply = result->reply;
      // The first four bytes hold the info length, lowest byte first: 44, 1, 0, 0 gives 44 + 256 =
      // 300. The top byte is widened before its shift, because 128 or more shifted by 24 does not
      // fit a signed 32-bit int.
      const std::uint64_t info_length =
          reply.size() < 4 ? 0 : (reply[0] | reply[1] << 8 | reply[2] << 16 | std::uint64_t{reply[3]} << 24);
      // The order of the tests keeps the unsigned subtractions from wrapping. With an info length
      // of 300 a reply must hold 304 bytes plus the frame; one of 10 bytes stops at the second
      // test, as 6 is less than 300, and is reported as 0 received.
      if (reply.size() < 4 || reply.size() - 4 < info_length || reply.size() - 4 - info_length != frame->frame_bytes())
        return platform::CommandFailure{fmt::format("畫面資料長度不符：收到 {} 預期 {}",
                                                    reply.size() < 4 + info_length ? 0 : reply.size() - 4 - info_length,
                                                    frame->frame_bytes())};
      return std::move(result->reply);
    }
    if (result->frame.size() != frame->frame_bytes())
      return platform::CommandFailure{
          fmt::format("畫面資料長度不符：收到 {} 預期 {}", result->frame.size(), frame->frame_bytes())};
    return plugin_frame_reply(result->info, result->frame);
  });
}

// ---- answers of the bridge's own commands --------------------------------------------------------

nlohmann::json native_modifier_keys_answer(std::int32_t bits) {
  // Each key is one bit. A value of 5 is 1 + 4, so meta and alt are true and shift and ctrl false;
  // higher bits are ignored.
  return {{"meta", (bits & 1) != 0}, {"shift", (bits & 2) != 0}, {"alt", (bits & 4) != 0}, {"ctrl", (bits & 8) != 0}};
}

}  // namespace korvel::app
