#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace korvel::app {

// How an argument's JSON value is read. Optional kinds take an absent key or null as absent.
enum class ArgumentKind : std::uint8_t {
  text,
  optional_text,
  flag,
  optional_flag,
  number,
  optional_number,
  count,                  // integer 0..4294967295
  optional_count,         // integer 0..4294967295
  optional_signed_count,  // integer in the signed 32-bit range
  byte_array,             // array of integers 0..255
  text_list,              // array of strings
  json_document,          // any JSON value, handed on unchanged; an absent key is refused
  colour,                 // array of exactly three numbers; optional
  record,                 // an object, read by the owner's record definition
  record_list,            // an array of such objects
};

// Whether a kind takes an absent key or null as absent (json_document takes null as a value).
[[nodiscard]] bool argument_is_optional(ArgumentKind kind) noexcept;

struct ArgumentSpec {
  std::string_view key;
  ArgumentKind kind;
  std::string_view record = {};  // the record's name, for record and record_list
};

// Where a command's handler runs: the interface thread (one at a time, in arrival order), a
// background task, or a background task whose blocking part runs on the blocking pool.
enum class CommandRuns : std::uint8_t { interface, background, background_pool };

// Values the bridge gives a handler that the page never sends.
namespace injected {
inline constexpr unsigned none = 0;
inline constexpr unsigned app = 1;
inline constexpr unsigned project_file_state = 2;
inline constexpr unsigned ai_gen_library_state = 4;
inline constexpr unsigned window = 8;
inline constexpr unsigned raw = 16;
}  // namespace injected

// What a blocking-pool command answers when its blocking job does not complete.
enum class TaskFailure : std::uint8_t {
  none,                  // not a blocking-pool command
  prefixed,              // `task_failure` with "{}" replaced by the failure's description
  transition_thumbnail,  // success: {"error": "縮圖執行緒失敗", "ok": false}
};

// One named command of the table.
struct CommandSpec {
  std::string_view name;
  std::string_view group;  // the owning subsystem: "shell", "project", "preview", "titles", "camera", "update"
  std::span<const ArgumentSpec> arguments;  // in decoding order
  CommandRuns runs;
  unsigned injected;
  TaskFailure failure = TaskFailure::none;
  std::string_view task_failure = {};  // a format with one "{}"
  bool raw_body = false;               // arguments travel in request headers, bytes in the body
};

// The 103 commands, grouped by owner in table order.
[[nodiscard]] std::span<const CommandSpec> command_table() noexcept;

// The command named exactly `name`, or null. Allocates nothing.
[[nodiscard]] const CommandSpec* find_command(std::string_view name) noexcept;

// The position of `spec` in command_table().
[[nodiscard]] std::size_t command_index(const CommandSpec& spec) noexcept;

}  // namespace korvel::app
