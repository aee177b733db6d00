/*
 * Makes the process-wide drawing context on first request and appends diagnostic lines to files,
 * the engine log being one path handed to the same append routine.
 */
#include "engine/engine_context.h"

#include "platform/image/row_pool.h"
#include "platform/system/paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace korvel::engine {

const EngineContext& engine_context() {
  static const EngineContext context{
      .parallel_rows = &platform::parallel_rows,
      .threads = platform::parallel_rows_width(),
  };
  return context;
}

void append_diagnostic_line(const std::filesystem::path& path, std::string_view line) {
  if (path.has_parent_path() && !platform::ensure_dir(path.parent_path())) return;
  // O_APPEND places each write at the file's current end; mode 0600 limits a newly created file to
  // its owner.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string text(line);
  // The newline joins the text first, so a single write carries both.
  if (text.empty() || text.back() != '\n') text.push_back('\n');
  [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
  ::close(fd);
}

std::filesystem::path engine_log_path() { return platform::app_runtime_dir() / "korvel-native-preview.log"; }

void append_engine_log(std::string_view line) { append_diagnostic_line(engine_log_path(), line); }

}  // namespace korvel::engine
