// glyphhost: renders text-card frames to PNG through the text-render page in an off-screen web
// view, on requests read as JSON lines from standard input; one JSON reply line each.
#include "platform/system/paths.h"
#include "platform/text/font_catalog.h"
#include "tools/glyphhost/host_protocol.h"
#include "tools/glyphhost/text_render_host.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

using korvel::glyphhost::LineReader;
using korvel::glyphhost::TextRenderHost;

// Writes the whole line in one go where the pipe allows, never interleaved with another reply.
void write_reply(const nlohmann::json& reply) {
  const auto line = korvel::glyphhost::reply_line(reply);
  std::size_t written = 0;
  while (written < line.size()) {
    const auto n = ::write(STDOUT_FILENO, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

[[noreturn]] void end_process(int status) { ::_exit(status); }

struct Input {
  TextRenderHost* host = nullptr;
  LineReader reader;
};

gboolean on_input(gint fd, GIOCondition, gpointer data) {
  auto* input = static_cast<Input*>(data);
  char buffer[1 << 16];
  const auto n = ::read(fd, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return G_SOURCE_CONTINUE;
  if (n <= 0) {
    g_idle_add(
        +[](gpointer) -> gboolean { end_process(0); }, nullptr);
    return G_SOURCE_REMOVE;
  }
  for (auto& line : input->reader.push(std::string_view(buffer, static_cast<std::size_t>(n))))
    if (auto request = korvel::glyphhost::parse_request(line)) input->host->enqueue(std::move(*request));
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // The page finds the same fonts as the program's own text, by the program's font aliases.
  if (auto config = korvel::platform::install_process_font_config(korvel::platform::app_runtime_dir() / "glyphhost");
      !config)
    std::fprintf(stderr, "glyphhost: %s\n", config.error().c_str());
  gtk_init(&argc, &argv);
  TextRenderHost host({.reply = write_reply, .exit = [](int status) { end_process(status); }});
  Input input{&host, LineReader{}};
  g_unix_set_fd_nonblocking(STDIN_FILENO, TRUE, nullptr);
  g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &on_input, &input);
  write_reply({{"id", nullptr}, {"ok", true}, {"event", "ready"}});
  gtk_main();
  return 0;
}
