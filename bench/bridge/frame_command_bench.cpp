// Core-side cost of a 1080p raw-frame command (one and five frames): the command table's dispatch,
// the bridge's header and size checks, a frame handler handing back the chosen frame, and the
// answer in the frame reply layout. Printed beside a plain command of the table that takes the same
// body and answers the same frame copied the same way (one fresh frame-size buffer per call on both
// sides, the request copied outside the timing on both), which is what the transport alone costs in
// the core: the difference is the bridge's own work, not memory allocation. Medians of many runs.
#include "app/bridge/command_bridge.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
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

// Milliseconds of one dispatch of a copy of `request`; exits when the command gives no bytes.
double dispatch_ms(korvel::platform::CommandRegistry& registry, const CommandRequest& request) {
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
  return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Medians of the two commands run in turn, after one warm-up run of each.
std::pair<double, double> alternated_medians(korvel::platform::CommandRegistry& registry, const CommandRequest& first,
                                             const CommandRequest& second, int runs) {
  std::vector<double> a, b;
  for (int i = 0; i <= runs; ++i) {
    const double took_a = dispatch_ms(registry, first);
    const double took_b = dispatch_ms(registry, second);
    if (i == 0) continue;
    a.push_back(took_a);
    b.push_back(took_b);
  }
  return {median(a), median(b)};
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
                                 [](const CommandRequest& request) -> CommandAnswer {
                                   // The same answer as the frame handler's, made the same way: the
                                   // last frame of the body copied into a fresh buffer.
                                   const Bytes& body = *request.bytes();
                                   const std::size_t frame = std::size_t{1920} * 1080 * 4;
                                   return Bytes(body.end() - static_cast<std::ptrdiff_t>(frame), body.end());
                                 })) {
    fmt::print(stderr, "set-up failed\n");
    return 1;
  }
  fmt::print("1080p raw-frame commands in the core, median of {} alternated runs\n", runs);
  for (std::uint32_t count : {1u, 5u}) {
    auto frame_command = frames_request("run_effect_plugin_frame", count);
    auto echo = frames_request("plain_echo", count);
    const auto [bridged, plain] = alternated_medians(registry, frame_command, echo, runs);
    fmt::print("  {} frame{}: frame command {:.2f} ms   (plain command, same body and answer: {:.2f} ms)\n", count,
               count == 1 ? " " : "s", bridged, plain);
  }
  return 0;
}
