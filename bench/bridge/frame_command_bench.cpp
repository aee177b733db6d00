// Core-side cost of a 1080p raw-frame command (one and five frames): the command table's dispatch,
// the bridge's header and size checks, a frame handler handing back the chosen frame, and the
// answer in the frame reply layout. Printed beside the table's plain echo of the same body, which
// is what the transport alone costs in the core. Medians of many runs.
#include "app/bridge/command_bridge.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using korvel::app::CommandBridge;
using korvel::app::CommandCall;
using korvel::app::FrameRequest;
using korvel::app::FrameResult;
using korvel::platform::Bytes;
using korvel::platform::CommandAnswer;
using korvel::platform::CommandRequest;

// Runs everything at once on the calling thread, so the figures hold only the table's own work.
class InlineExecutor : public korvel::platform::CommandExecutor {
 public:
  void post_to_interface(std::function<void()> task) override { task(); }
  void run_in_background(std::function<void()> task) override { task(); }
};

CommandRequest frames_request(std::string name, std::uint32_t count) {
  CommandRequest request;
  request.name = std::move(name);
  request.headers = {{"x-plugin-id", "bench"},
                     {"x-width", "1920"},
                     {"x-height", "1080"},
                     {"x-frames", std::to_string(count)},
                     {"x-frame-index", std::to_string(count - 1)},
                     {"x-params", "%7B%22radius%22%3A2%7D"}};
  Bytes body(std::size_t{1920} * 1080 * 4 * count);
  for (std::size_t i = 0; i < body.size(); i += 4096) body[i] = static_cast<std::uint8_t>(i);
  request.payload = std::move(body);
  return request;
}

double median_ms(korvel::platform::CommandRegistry& registry, const CommandRequest& request, int runs) {
  std::vector<double> took;
  for (int i = 0; i <= runs; ++i) {
    CommandRequest copy = request;  // the transport hands each call its own request
    auto start = std::chrono::steady_clock::now();
    std::size_t answered = 0;
    registry.dispatch(std::move(copy), [&](CommandAnswer answer) {
      if (auto* bytes = std::get_if<Bytes>(&answer)) answered = bytes->size();
    });
    auto end = std::chrono::steady_clock::now();
    if (answered == 0) {
      fmt::print(stderr, "{} gave no bytes\n", request.name);
      std::exit(1);
    }
    if (i > 0) took.push_back(std::chrono::duration<double, std::milli>(end - start).count());  // first is warm-up
  }
  std::sort(took.begin(), took.end());
  return took[took.size() / 2];
}

}  // namespace

int main() {
  const int runs = std::getenv("KORVEL_BENCH_RUNS") ? std::atoi(std::getenv("KORVEL_BENCH_RUNS")) : 31;
  InlineExecutor executor;
  korvel::platform::CommandRegistry registry(executor);
  CommandBridge bridge(nullptr, nullptr);
  if (!bridge.register_commands(registry) ||
      !bridge.set_frame_handler(
          "run_effect_plugin_frame",
          [](const CommandCall&, const FrameRequest& frame) -> std::expected<FrameResult, std::string> {
            auto chosen = frame.frame(frame.frame_index);
            return FrameResult{"", Bytes(chosen.begin(), chosen.end())};
          }) ||
      !registry.register_command("plain_echo", korvel::platform::CommandThread::background,
                                 [](const CommandRequest& request) -> CommandAnswer { return *request.bytes(); })) {
    fmt::print(stderr, "set-up failed\n");
    return 1;
  }
  fmt::print("1080p raw-frame commands in the core, median of {} runs\n", runs);
  for (std::uint32_t count : {1u, 5u}) {
    auto frame_command = frames_request("run_effect_plugin_frame", count);
    auto echo = frames_request("plain_echo", count);
    const double bridged = median_ms(registry, frame_command, runs);
    const double plain = median_ms(registry, echo, runs);
    fmt::print("  {} frame{}: frame command {:.2f} ms   (plain echo of the same body: {:.2f} ms)\n", count,
               count == 1 ? " " : "s", bridged, plain);
  }
  return 0;
}
