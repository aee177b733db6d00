/*
 * Runs raw RGBA frames from one descriptor through a row of exec plug-ins and writes the results
 * to another. run_exec_effects_command turns the command line into ChainOptions;
 * run_exec_plugin_chain builds a Stage for each effect and feeds frames to Chain::emit, which
 * stores them and lets drain call the plug-in. Each result goes through emit to the next stage,
 * and past the last stage to the output. Chain::end has to follow the last frame, or stages that
 * wait for later frames would keep their final ones.
 */
#include "preview/exec_plugin_chain.h"

#include "preview/exec_plugin_process.h"
#include "preview/exec_plugin_registry.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

namespace korvel::preview {
namespace {

using Frame = std::vector<std::uint8_t>;

// One plug-in of the chain with the frames it still needs: it handles frame i once frame i + ahead
// has arrived (or the stream ended) and keeps frames back to i − behind.
struct Stage {
  ChainEffect effect;
  std::filesystem::path executable;
  std::string params_text;
  // Distances from the current frame, in the order the plug-in receives them; a negative one is
  // earlier.
  std::vector<int> offsets;
  // Neither drops below 0: offsets {-2, 1} give ahead 1 and behind 2.
  std::int64_t ahead = 0;
  std::int64_t behind = 0;
  // Keyed by the frame's number in this stage's input, counted from 0.
  std::map<std::int64_t, Frame> buffer;
  // `next` is the frame to process now and `received` the number that has arrived, so the newest
  // key is received - 1.
  std::int64_t next = 0;
  std::int64_t received = 0;
  bool ended = false;
};

struct Chain {
  // A reference, so the chain must not outlive the options it was made from.
  const ChainOptions& options;
  std::vector<Stage> stages;
  int out_fd;
  std::uint64_t written = 0;

  // Hands a frame to stage `index`; one past the last stage means the output. emit and drain call
  // each other, so the call depth grows with the number of stages, and an error in any of them
  // returns through all the callers and stops the run.
  std::expected<void, std::string> emit(std::size_t index, Frame frame) {
    if (index == stages.size()) {
      std::size_t done = 0;
      while (done < frame.size()) {
        // A pipe may take only part of a frame, so writing goes on from `done`.
        const ssize_t n = ::write(out_fd, frame.data() + done, frame.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::unexpected(std::string("寫出畫面失敗：") + std::strerror(errno));
        done += static_cast<std::size_t>(n);
      }
      ++written;
      return {};
    }
    Stage& stage = stages[index];
    stage.buffer[stage.received++] = std::move(frame);
    return drain(index);
  }

  // Processes every frame of the stage that is ready. With ahead 1, frame 0 waits until two frames
  // have arrived (0 + 1 < 2); once the stream has ended, the rest goes out without waiting.
  std::expected<void, std::string> drain(std::size_t index) {
    Stage& stage = stages[index];
    while (stage.next < stage.received && (stage.ended || stage.next + stage.ahead < stage.received)) {
      const std::int64_t current = stage.next;
      const std::int64_t last = stage.received - 1;
      // The current frame comes first, then its neighbours in offset order, as one block.
      std::vector<std::uint8_t> pixels = stage.buffer.at(current);
      for (const int offset : stage.offsets) {
        // At the edges the nearest frame is repeated: offset -1 at frame 0 takes frame 0 again.
        // The upper limit matters only after the end, since `ahead` has otherwise waited for the
        // frame, and `behind` has kept the earlier ones in the buffer.
        const Frame& neighbour = stage.buffer.at(std::clamp<std::int64_t>(current + offset, 0, last));
        pixels.insert(pixels.end(), neighbour.begin(), neighbour.end());
      }
      auto reply = run_frame_blocking({.plugin_id = stage.effect.plugin_id,
                                       .executable = stage.executable,
                                       .params = stage.params_text,
                                       .width = options.width,
                                       .height = options.height,
                                       .frames = static_cast<std::uint32_t>(1 + stage.offsets.size()),
                                       .frame_index = options.first_frame_index + static_cast<std::uint32_t>(current),
                                       .pixels = pixels});
      if (!reply) return std::unexpected(reply.error());
      // The reply starts with the info length as four bytes, lowest first, then the info, then the
      // frame. The info is skipped: with a length of 5 the frame begins at byte 9.
      const std::uint32_t info_length = (*reply)[0] | (*reply)[1] << 8 | (*reply)[2] << 16 | (*reply)[3] << 24;
      Frame output(reply->begin() + 4 + info_length, reply->end());
      ++stage.next;
      // Runs after `next` has moved on. With next 5 and behind 2, frames 0 to 2 go and 3 onwards
      // stay.
      stage.buffer.erase(stage.buffer.begin(), stage.buffer.lower_bound(stage.next - stage.behind));
      if (auto sent = emit(index + 1, std::move(output)); !sent) return sent;
    }
    return {};
  }

  // Ends the stages front to back. A stage is drained before the next one is marked as ended,
  // because its last frames are still input for that one.
  std::expected<void, std::string> end(std::size_t index) {
    if (index == stages.size()) return {};
    stages[index].ended = true;
    if (auto done = drain(index); !done) return done;
    return end(index + 1);
  }
};

}  // namespace

// Picks the neighbour frames a plug-in wants for these parameters. An empty answer means the
// current frame alone, and an unusable rule gives that too instead of an error.
std::vector<int> exec_neighbor_offsets(const nlohmann::json& manifest, const nlohmann::json& params) {
  const auto rule = manifest.find("neighbors");
  if (rule == manifest.end() || !rule->is_object()) return {};
  // Every listed key must be present and numerically equal; one mismatch turns the neighbours off.
  if (const auto only = rule->find("onlyWhenParam"); only != rule->end() && only->is_object()) {
    for (const auto& [key, wanted] : only->items()) {
      const auto value = params.find(key);
      if (value == params.end() || !value->is_number() || !wanted.is_number() ||
          value->get<double>() != wanted.get<double>())
        return {};
    }
  }
  // Stays 0 when the parameter is missing, not a number or negative; 1.5 rounds to 2.
  double driver = 0;
  if (const auto key = rule->find("param"); key != rule->end() && key->is_string()) {
    const auto value = params.find(key->get<std::string>());
    if (value != params.end() && value->is_number() && std::isfinite(value->get<double>()))
      driver = std::max(0.0, std::round(value->get<double>()));
  }
  const auto counts = rule->find("countByValue");
  const auto order = rule->find("order");
  if (counts == rule->end() || !counts->is_array() || counts->empty() || order == rule->end() || !order->is_array())
    return {};
  // Values past the table use its last entry. With countByValue [0, 2, 4] and order [-1, 1, -2,
  // 2], value 1 gives {-1, 1}, and both 2 and 9 give all four.
  const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(driver), counts->size() - 1);
  const auto count_value = (*counts)[at];
  const std::size_t count =
      count_value.is_number_integer() ? std::max<std::int64_t>(0, count_value.get<std::int64_t>()) : 0;
  std::vector<int> offsets;
  // `count` limits the places looked at, so an entry that is not an integer still uses one up.
  for (std::size_t i = 0; i < count && i < order->size(); ++i)
    if ((*order)[i].is_number_integer()) offsets.push_back((*order)[i].get<int>());
  return offsets;
}

std::expected<std::uint64_t, std::string> run_exec_plugin_chain(const ChainOptions& options, int in_fd, int out_fd) {
  // Without this, a reader that closes the output would end the program by a signal instead of
  // letting write fail with an error to report.
  ignore_broken_pipe_signal();
  if (options.width < 16 || options.height < 16 || options.width > 16384 || options.height > 16384)
    return std::unexpected(std::string("畫面尺寸不合理"));
  const auto listed = scan_plugin_roots(options.roots);
  Chain chain{options, {}, out_fd};
  for (const ChainEffect& effect : options.effects) {
    // The first available plug-in with the id wins. An effect named twice in the options gets two
    // stages, each with its own buffer.
    const auto found = std::find_if(listed.begin(), listed.end(), [&](const EffectPluginInfo& info) {
      return info.available && info.manifest.is_object() &&
             info.manifest.value("id", std::string()) == effect.plugin_id;
    });
    if (found == listed.end()) return std::unexpected("找不到效果外掛：" + effect.plugin_id);
    Stage stage;
    stage.effect = effect;
    stage.executable = found->executable;
    nlohmann::json params = effect.params.is_object() ? effect.params : nlohmann::json::object();
    stage.offsets = exec_neighbor_offsets(found->manifest, params);
    // Set on the copy after the offsets are worked out, and it replaces a value of that name from
    // the caller.
    params["_pixelOrder"] = "rgba";
    stage.params_text = params.dump();
    for (const int offset : stage.offsets) {
      stage.ahead = std::max<std::int64_t>(stage.ahead, offset);
      stage.behind = std::max<std::int64_t>(stage.behind, -offset);
    }
    chain.stages.push_back(std::move(stage));
  }

  const std::size_t frame_bytes = std::size_t{options.width} * options.height * 4;
  // The exits below go through this, so the plug-in processes are stopped after a failure as well
  // as after success.
  auto finish = [](std::expected<void, std::string> outcome) -> std::expected<void, std::string> {
    stop_all_plugin_processes();
    return outcome;
  };
  for (;;) {
    // A fresh buffer each time, because emit moves the frame into a stage.
    Frame frame(frame_bytes);
    std::size_t got = 0;
    while (got < frame_bytes) {
      const ssize_t n = ::read(in_fd, frame.data() + got, frame_bytes - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        (void)finish({});
        return std::unexpected(std::string("讀取來源畫面失敗：") + std::strerror(errno));
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    // An end exactly between two frames is the normal finish; an end inside a frame is an error.
    if (got == 0) break;
    if (got < frame_bytes) {
      (void)finish({});
      return std::unexpected(std::string("來源畫面不完整"));
    }
    if (auto sent = chain.emit(0, std::move(frame)); !sent) return std::unexpected(finish(sent).error());
  }
  if (auto done = chain.end(0); !done) return std::unexpected(finish(done).error());
  (void)finish({});
  return chain.written;
}

namespace {

// Splits the variable at colons and skips empty entries: "/a::/b" gives two folders, and an unset
// variable gives none.
std::vector<std::filesystem::path> listed_plugin_dirs() {
  std::vector<std::filesystem::path> roots;
  if (const char* listed = std::getenv("KORVEL_PLUGIN_DIRS")) {
    std::string_view text(listed);
    while (!text.empty()) {
      const auto end = text.find(':');
      if (end != 0) roots.emplace_back(std::string(text.substr(0, end)));
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
    }
  }
  return roots;
}

}  // namespace

// Returns 0 on success, 1 when the run fails and 2 for a bad command line. Options are name and
// value pairs after args[0].
int run_exec_effects_command(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "exec-plugins") {
    std::vector<std::filesystem::path> roots;
    for (std::size_t i = 1; i + 1 < args.size(); i += 2)
      if (args[i] == "--plugin-dir") roots.emplace_back(args[i + 1]);
    // Folders from the command line come before those of the environment.
    for (auto& root : listed_plugin_dirs()) roots.push_back(std::move(root));
    std::puts(plugin_list_json(scan_plugin_roots(roots)).dump().c_str());
    return 0;
  }
  ChainOptions options;
  auto number = [](const std::string& text) -> std::optional<std::uint32_t> {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be a number: "12a" leaves a rest, and "-1" does not parse as unsigned.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
  };
  bool have_effects = false;
  for (std::size_t i = 1; i + 1 < args.size(); i += 2) {
    const std::string& name = args[i];
    const std::string& value = args[i + 1];
    if (name == "--width" || name == "--height" || name == "--first-frame") {
      auto parsed = number(value);
      if (!parsed) {
        std::fprintf(stderr, "exec-effects: %s is not a number\n", name.c_str());
        return 2;
      }
      (name == "--width" ? options.width : name == "--height" ? options.height : options.first_frame_index) = *parsed;
    } else if (name == "--plugin-dir") {
      options.roots.emplace_back(value);
    } else if (name == "--effects") {
      // With exceptions off, broken JSON yields a discarded value, which is no array and so gets
      // the same message.
      const auto effects = nlohmann::json::parse(value, nullptr, false);
      if (!effects.is_array()) {
        std::fputs("exec-effects: --effects is not a JSON array\n", stderr);
        return 2;
      }
      for (const auto& effect : effects) {
        // Entries without a text pluginId are passed over without an error.
        if (!effect.is_object() || !effect.contains("pluginId") || !effect["pluginId"].is_string()) continue;
        options.effects.push_back(
            {effect["pluginId"].get<std::string>(),
             effect.contains("params") && effect["params"].is_object() ? effect["params"] : nlohmann::json::object()});
      }
      have_effects = true;
    } else {
      std::fprintf(stderr, "exec-effects: unknown option %s\n", name.c_str());
      return 2;
    }
  }
  // An empty array counts as given: with no stages, emit writes each frame out unchanged.
  if (!have_effects || options.width == 0 || options.height == 0) {
    std::fputs(
        "usage: korvel-native-render exec-effects --width W --height H [--first-frame N] --effects JSON "
        "[--plugin-dir DIR]...\n",
        stderr);
    return 2;
  }
  for (auto& root : listed_plugin_dirs()) options.roots.push_back(std::move(root));
  // Frames are megabytes: larger pipes on both ends (when they are pipes) save most of the switches.
  for (const int fd : {0, 1}) (void)::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
  // Standard output carries the frames, so messages go to standard error.
  auto done = run_exec_plugin_chain(options, 0, 1);
  if (!done) {
    std::fprintf(stderr, "exec-effects failed: %s\n", done.error().c_str());
    return 1;
  }
  return 0;
}

}  // namespace korvel::preview
