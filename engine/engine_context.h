#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace korvel::engine {

// What the whole engine draws with: the row-parallel worker pool that every image pass uses. It is
// process-wide, made on first use (thread-safe) and lives until the process ends; any thread may use
// it. Passes that share state between frames serialise themselves (the compositor draws one frame
// at a time).
struct EngineContext {
  // Runs `pass(first_row, end_row)` over [0, rows) on the worker pool and waits for it.
  void (*parallel_rows)(int rows, const std::function<void(int, int)>& pass);
  // Threads a pass is spread over.
  unsigned threads;
};

[[nodiscard]] const EngineContext& engine_context();

// The engine log: frame statistics and effect lines. It lives in the user's private runtime folder
// ("korvel-native-preview.log"), never under a fixed name in a shared temporary folder.
[[nodiscard]] std::filesystem::path engine_log_path();

// Appends one line (a newline is added when missing) to the engine log; the file is opened without
// following links and closed at once; nothing happens when it cannot be opened.
void append_engine_log(std::string_view line);

// Appends to any diagnostic file the same way.
void append_diagnostic_line(const std::filesystem::path& path, std::string_view line);

}  // namespace korvel::engine
