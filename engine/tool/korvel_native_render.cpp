// korvel-native-render: renders composition plans to movies and frames and writes colour cubes.

#include "engine/composition_builder.h"
#include "engine/composition_plan.h"
#include "engine/effect_entries.h"
#include "engine/effect_render.h"
#include "engine/engine_context.h"
#include "engine/korvel_native.h"
#include "engine/offline_render.h"
#include "engine/render_coverage.h"
#include "engine/skin_step.h"
#include "engine/transition_checks.h"
#include "engine/transition_entries.h"
#include "engine/transition_render.h"
#include "platform/media/media_reader.h"
#include "platform/system/atomic_file.h"
#include "platform/system/file_identity.h"
#include "platform/system/json_text.h"
#include "platform/system/regular_file.h"
#include "platform/system/text.h"
#include "preview/exec_plugin_chain.h"

extern "C" {
#include <libavutil/log.h>
}

#include <fmt/format.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using korvel::engine::CompositionPlan;

constexpr std::size_t kErrorBufferSize = 1024;

// Bounds past which a plan is refused before anything is rendered: no real movie needs more, and
// a mistyped rate or size would otherwise run for hours and fill the disk.
constexpr double kMostFps = 480;
constexpr double kMostSide = 8192;
constexpr double kMostSeconds = 24 * 3600;
// Plans are JSON text; one larger than this is not a plan.
constexpr std::uintmax_t kMostPlanBytes = 256u << 20;

// The media libraries' own reports would only get in the way of the tool's messages.
void drop_library_report(void*, int, const char*, va_list) {}

// Numbers are read from the start of the text (leading blanks skipped, the longest number taken);
// text without a number reads as 0.
double number_of(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

int int_of(const std::string& text) {
  const double value = number_of(text);
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(value);
}

// The engine prefixes a source's failure with "video <file>: "; the media reader's own message
// mostly names the file already. Each file is named once: the prefix goes when the rest names it.
std::string naming_the_file_once(const std::string& message) {
  for (const std::string_view kind : {"video ", "audio "}) {
    if (!message.starts_with(kind)) continue;
    const auto colon = message.find(": ", kind.size());
    if (colon == std::string::npos) return message;
    const std::string file = message.substr(kind.size(), colon - kind.size());
    const std::string rest = message.substr(colon + 2);
    return !file.empty() && rest.find(file) != std::string::npos ? rest : message;
  }
  return message;
}

// The whole file as UTF-8 text, or nothing when it cannot be read or is not UTF-8. Only a regular
// file of at most kMostPlanBytes counts: a folder, a pipe or a device is unreadable (a pipe
// would block the tool).
std::optional<std::string> read_plan(const std::string& path) {
  auto text = korvel::platform::read_regular_file(path, kMostPlanBytes);
  if (!text || !korvel::platform::is_valid_utf8(*text)) return std::nullopt;
  return std::move(*text);
}

// Removes what killed renders of `output` left beside it: the hidden siblings
// ".<name>.writing-<pid>-<stamp>-<n>" whose writer no longer runs. Siblings of running writers,
// and every other name, stay.
void remove_stale_siblings(const fs::path& output) {
  if (!output.has_filename()) return;
  const std::string prefix = "." + output.filename().string() + ".writing-";
  std::error_code error;
  const fs::path folder = output.has_parent_path() ? output.parent_path() : fs::path(".");
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    // <pid>-<stamp>-<n>, all digits
    std::string_view rest = std::string_view(name).substr(prefix.size());
    long pid = 0;
    const auto [after_pid, pid_error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (pid_error != std::errc() || pid <= 0 || pid == ::getpid()) continue;
    rest.remove_prefix(static_cast<std::size_t>(after_pid - rest.data()));
    const auto dashes = std::count(rest.begin(), rest.end(), '-');
    const bool digits_and_dashes = rest.find_first_not_of("0123456789-") == std::string_view::npos && dashes == 2 &&
                                   rest.starts_with('-') && !rest.ends_with('-') &&
                                   rest.find("--") == std::string_view::npos;
    if (!digits_and_dashes) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    if (it->is_regular_file(ignored)) fs::remove(it->path(), ignored);
  }
}

// Every file the plan reads: the plan itself, movies of segments, audio files, effect folders.
std::vector<fs::path> plan_inputs(const std::string& plan_path, const CompositionPlan& plan) {
  std::vector<fs::path> inputs{plan_path};
  for (const auto& lane : plan.lanes) {
    for (const auto& segment : lane.segments) {
      if (segment.path) inputs.emplace_back(*segment.path);
      for (const auto& effect : segment.effects) {
        if (effect.kind == korvel::engine::PlanEffect::Kind::folder) inputs.emplace_back(effect.target);
      }
    }
  }
  for (const auto& audio : plan.audio) {
    if (audio.path) inputs.emplace_back(*audio.path);
  }
  return inputs;
}

// Why a movie of a segment cannot give its picture, or nothing when it can.
std::optional<std::string> video_source_problem(const std::string& path) {
  if (auto file = korvel::platform::check_regular_file(path, UINTMAX_MAX); !file) return file.error();
  if (::access(path.c_str(), R_OK) != 0) return std::strerror(errno);
  const auto media = korvel::platform::probe_media(path);
  if (!media) return std::string("not a movie");
  if (!media->video) return std::string(media->audio ? "has no video track (audio only)" : "has no video track");
  return std::nullopt;
}

// The checks every render and frame passes before the engine runs, each failure as one line
// without the command's prefix: the output must not replace an input, the sizes must be sane and
// every movie a segment shows must be readable (a render must never look complete with pictures
// missing).
std::vector<std::string> plan_problems(const std::string& plan_path, const CompositionPlan& plan,
                                       const std::string& output) {
  std::vector<std::string> problems;
  const auto inputs = plan_inputs(plan_path, plan);
  if (auto replaced = korvel::platform::input_overwritten_by(output, inputs)) {
    problems.push_back(fmt::format("output {} would replace the input {}", output, replaced->string()));
    return problems;
  }
  if (!(plan.fps <= kMostFps))
    problems.push_back(fmt::format("frame rate {:.3f} is above {:.0f} frames per second", plan.fps, kMostFps));
  if (!(plan.render_width <= kMostSide && plan.render_height <= kMostSide))
    problems.push_back(fmt::format("render size {:.0f}x{:.0f} is above {:.0f} pixels a side", plan.render_width,
                                   plan.render_height, kMostSide));
  for (const auto& lane : plan.lanes) {
    for (const auto& segment : lane.segments) {
      // Segments of no length insert nothing and need no picture.
      if (!segment.path || !(segment.duration > 0.0005)) continue;
      if (auto problem = video_source_problem(*segment.path))
        problems.push_back(fmt::format("cannot read video {}: {}", *segment.path, *problem));
    }
  }
  return problems;
}

// The length a movie of the plan would have, from the composition the engine will build (the
// builder keeps the media it read for the render that follows).
std::optional<std::string> length_problem(const CompositionPlan& plan) {
  using korvel::engine::CompositionBuilder;
  std::lock_guard guard(CompositionBuilder::lock());
  auto composition = CompositionBuilder::shared().buildComposition(plan);
  if (!composition) return std::nullopt;  // the engine reports the failed build
  const double whole = composition->duration();
  const double length = std::min(korvel::engine::export_length(plan, *composition).value_or(whole), whole);
  if (length <= kMostSeconds) return std::nullopt;
  return fmt::format("length {:.6f} s is above {:.0f} hours", length, kMostSeconds / 3600);
}

// Runs the checks of `render` and `frame`; prints each problem with the command's prefix and the
// warning about parts of the plan the engine leaves out. False when the command must stop.
bool check_plan(const std::string& prefix, const std::string& plan_path, const std::string& plan_text,
                const std::string& output, bool whole_movie) {
  // The plan's JSON goes through the depth-checked parse: a plan nested deeper than any real one
  // is refused as the engine words a plan it cannot read.
  const auto json = korvel::platform::parse_json_text(plan_text);
  if (!json) {
    const bool too_deep = json.error().kind == korvel::platform::JsonTextError::Kind::too_deep;
    std::fprintf(stderr, "%sinvalid plan json%s%s\n", prefix.c_str(), too_deep ? ": " : "",
                 too_deep ? json.error().message.c_str() : "");
    return false;
  }
  const auto plan = korvel::engine::read_composition_plan(*json);
  if (!plan) return true;
  auto problems = plan_problems(plan_path, *plan, output);
  if (problems.empty() && whole_movie) {
    if (auto problem = length_problem(*plan)) problems.push_back(*problem);
  }
  for (const auto& problem : problems) std::fprintf(stderr, "%s%s\n", prefix.c_str(), problem.c_str());
  if (!problems.empty()) return false;
  if (auto left_out = korvel::engine::left_out_line(*plan)) std::fprintf(stderr, "warning: %s\n", left_out->c_str());
  return true;
}

// Skin passes the engine had to skip leave layers unretouched: each reason is printed once as a
// warning, so an export names what its picture lacks.
void report_skin_failures() {
  for (const std::string& reason : korvel::engine::skin_step_failures())
    std::fprintf(stderr, "warning: skin retouch left out: %s\n", reason.c_str());
}

// The value after the first occurrence of an option anywhere in the list; none when the option is
// missing or is the last element.
std::optional<std::string> option_of(const std::vector<std::string>& args, std::string_view name) {
  const auto found = std::find(args.begin(), args.end(), name);
  if (found == args.end() || found + 1 == args.end()) return std::nullopt;
  return *(found + 1);
}

// Prints an engine JSON answer and a newline, then releases it. A failed write (a closed pipe, a
// full disk) is a failed command, never a silent success.
int print_json(char* json) {
  const bool written =
      json != nullptr && std::fputs(json, stdout) >= 0 && std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
  korvel_free_cstring(json);
  if (written) return 0;
  std::fputs("write failed: cannot write the answer to standard output\n", stderr);
  return 1;
}

// The transition plug-in roots of the commands that need the registry: `--builtin` and `--user`,
// else the roots the render service hands down (KORVEL_TRANSITIONS_BUILTIN, KORVEL_TRANSITIONS_USER),
// else the built-in plug-ins of this build.
void set_transition_folders(const std::vector<std::string>& args) {
  auto root = [&](std::string_view option, const char* variable, const char* fallback) -> std::optional<std::string> {
    if (auto value = option_of(args, option)) return value;
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') return std::string(value);
    if (fallback != nullptr) return std::string(fallback);
    return std::nullopt;
  };
  const auto builtin = root("--builtin", "KORVEL_TRANSITIONS_BUILTIN", KORVEL_TRANSITIONS_BUILTIN_DIR);
  const auto user = root("--user", "KORVEL_TRANSITIONS_USER", nullptr);
  korvel_transitions_set_folders(builtin ? builtin->c_str() : nullptr, user ? user->c_str() : nullptr);
}

// `validate <folder>`: runs without registry folders.
std::optional<int> run_transition_validate(const std::vector<std::string>& args) {
  if (args[0] != "validate" || args.size() < 2) return std::nullopt;
  return print_json(korvel_transitions_validate_json(args[1].c_str()));
}

// `transition-edges <id or folder>`, `transition-thumb <id> <out.png>` and `list`, with the
// registry's folders set.
std::optional<int> run_transition_commands(const std::vector<std::string>& args) {
  const std::string& command = args[0];
  if (command == "transition-edges" && args.size() >= 2) {
    return print_json(korvel_transitions_edges_json(args[1].c_str()));
  }
  if (command == "transition-thumb" && args.size() >= 3) {
    char* answer = korvel_transitions_thumbnail_json(args[1].c_str(), 14, 160, 90);
    const auto parsed = nlohmann::json::parse(answer != nullptr ? answer : "null", nullptr, false);
    korvel_free_cstring(answer);
    auto png = korvel::engine::thumbnail_png(parsed);
    // The strip replaces the file as a whole or not at all.
    auto written = png ? korvel::platform::write_file_atomically(args[2], *png) : std::expected<void, std::string>();
    const std::string failure = !png ? png.error() : !written ? written.error() : std::string();
    if (png && written) return 0;
    std::fprintf(stderr, "transition-thumb failed: %s\n", failure.c_str());
    return 1;
  }
  if (command == "list") return print_json(korvel_transitions_list_json(0));
  return std::nullopt;
}

// Effect plug-in roots: `--effects-builtin`, else the root the render service hands down
// (KORVEL_EFFECTS_BUILTIN), else the built-in plug-ins of this build; `--effects-user`, else
// "Documents/柯維迅裁_效果外掛" under the home folder.
void set_effect_folders(const std::vector<std::string>& args) {
  std::optional<std::string> builtin = option_of(args, "--effects-builtin");
  if (!builtin) {
    const char* value = std::getenv("KORVEL_EFFECTS_BUILTIN");
    builtin = value != nullptr && *value != '\0' ? std::string(value) : std::string(KORVEL_EFFECTS_BUILTIN_DIR);
  }
  std::optional<std::string> user = option_of(args, "--effects-user");
  if (!user) {
    const char* home = std::getenv("HOME");
    user = home != nullptr ? (fs::path(home) / "Documents" / "柯維迅裁_效果外掛").string() : std::string();
  }
  korvel_effects_set_folders(builtin->c_str(), user->c_str());
}

// `image-stats <image> [max edge]` and `effects-validate <folder>`: run without registry folders.
std::optional<int> run_effect_file_commands(const std::vector<std::string>& args) {
  if (args[0] == "image-stats" && args.size() >= 2) {
    return print_json(korvel_effects_image_stats_json(args[1].c_str(), args.size() >= 3 ? int_of(args[2]) : 256));
  }
  if (args[0] == "effects-validate" && args.size() >= 2)
    return print_json(korvel_effects_validate_json(args[1].c_str()));
  return std::nullopt;
}

// `effects-list` and `effect-image <id or folder> <in> <out.png> [--time s] [--params json]`, with
// the effect registry's folders set.
std::optional<int> run_effect_registry_commands(const std::vector<std::string>& args) {
  if (args[0] == "effects-list") return print_json(korvel_effects_list_json(0));
  if (args[0] == "effect-image" && args.size() >= 4) {
    char err[2048] = {};
    const auto params = option_of(args, "--params");
    const auto time = option_of(args, "--time");
    if (!korvel_effects_render_image(args[1].c_str(), args[2].c_str(), args[3].c_str(),
                                     params ? params->c_str() : nullptr, err, sizeof err,
                                     time ? number_of(*time) : 0.0)) {
      std::fprintf(stderr, "effect-image failed: %s\n", err);
      return 1;
    }
    return 0;
  }
  return std::nullopt;
}

// `effect-rgba-selftest <id> [--params json]`: a 64 × 32 picture, red above and blue below, through
// the effect; prints the top-left and bottom-left pixels after it.
std::optional<int> run_effect_selftest(const std::vector<std::string>& args) {
  if (args[0] != "effect-rgba-selftest" || args.size() < 2) return std::nullopt;
  constexpr int w = 64;
  constexpr int h = 32;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      p[0] = y < 16 ? 200 : 0;
      p[1] = 0;
      p[2] = y < 16 ? 0 : 200;
      p[3] = 255;
    }
  }
  char err[512] = {};
  const auto params = option_of(args, "--params");
  const bool ok = korvel_effects_render_rgba(args[1].c_str(), w, h, rgba.data(), params ? params->c_str() : nullptr,
                                             err, sizeof err, 0) != 0;
  const std::uint8_t* top = rgba.data();
  const std::uint8_t* bottom = &rgba[static_cast<std::size_t>(h - 1) * w * 4];
  std::printf("%s top-left=%d,%d,%d bottom-left=%d,%d,%d %s\n", ok ? "ok" : "fail", top[0], top[1], top[2], bottom[0],
              bottom[1], bottom[2], err);
  return ok ? 0 : 1;
}

// Plug-in effects the compositor had to leave unchanged, each named once as a warning, so an export
// says what its picture lacks.
void report_effects_left_out() {
  for (const std::string& line : korvel::engine::effects_left_out())
    std::fprintf(stderr, "warning: effect left out: %s\n", line.c_str());
}

// The delivery encoding asked after `render <plan> <out>`: `--encode h264|hevc|av1|prores-hq`
// with `--size WxH` and `--frames N`, and optionally `--crf N`, `--preset P`, `--container mp4|mov`
// and `--progress 1` (a line "frame=N" on standard output after each frame handed to the encoder).
// Nothing when no `--encode` is given; a message when the options do not make one.
std::expected<std::optional<korvel::engine::DeliveryEncoding>, std::string> delivery_encoding_of(
    const std::vector<std::string>& args) {
  using korvel::platform::VideoCodec;
  korvel::engine::DeliveryEncoding encoding;
  bool asked = false;
  bool sized = false;
  bool encoding_options = false;
  for (std::size_t i = 3; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (i + 1 >= args.size()) return std::unexpected(fmt::format("{} needs a value", option));
    const std::string& value = args[++i];
    // The plug-in folder options are read by `set_effect_folders` and `set_transition_folders`.
    if (option == "--effects-builtin" || option == "--effects-user" || option == "--builtin" || option == "--user")
      continue;
    encoding_options = true;
    if (option == "--encode") {
      asked = true;
      if (value == "h264") {
        encoding.codec = VideoCodec::h264;
      } else if (value == "hevc") {
        encoding.codec = VideoCodec::hevc;
      } else if (value == "av1") {
        encoding.codec = VideoCodec::av1;
      } else if (value == "prores-hq") {
        encoding.codec = VideoCodec::prores_422_hq;
        encoding.container = "mov";
      } else {
        return std::unexpected(fmt::format("unknown codec {}", value));
      }
    } else if (option == "--crf") {
      encoding.crf = std::clamp(int_of(value), 0, 63);
    } else if (option == "--preset") {
      // Preset names are words or numbers, never anything the encoder would parse further.
      if (value.empty() || value.size() > 16 ||
          value.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") != std::string::npos)
        return std::unexpected(fmt::format("unknown preset {}", value));
      encoding.preset = value;
    } else if (option == "--container") {
      if (value != "mp4" && value != "mov") return std::unexpected(fmt::format("unknown container {}", value));
      encoding.container = value;
    } else if (option == "--size") {
      const auto x = value.find('x');
      if (x == std::string::npos) return std::unexpected(fmt::format("size {} is not WxH", value));
      encoding.width = int_of(value.substr(0, x));
      encoding.height = int_of(value.substr(x + 1));
      sized = encoding.width > 0 && encoding.height > 0 && encoding.width <= kMostSide && encoding.height <= kMostSide;
      if (!sized) return std::unexpected(fmt::format("size {} is not WxH", value));
    } else if (option == "--progress") {
      if (value == "1") {
        encoding.progress = [](std::int64_t frames) {
          std::printf("frame=%lld\n", static_cast<long long>(frames));
          std::fflush(stdout);
        };
      }
    } else if (option == "--frames") {
      const double frames = number_of(value);
      if (!(frames >= 1 && frames <= kMostSeconds * kMostFps))
        return std::unexpected(fmt::format("frames {} out of range", value));
      encoding.frames = static_cast<std::int64_t>(frames);
    } else {
      return std::unexpected(fmt::format("unknown option {}", option));
    }
  }
  if (!asked) {
    if (encoding_options) return std::unexpected("options need --encode");
    return std::nullopt;
  }
  if (!sized || encoding.frames <= 0) return std::unexpected("--encode needs --size and --frames");
  return encoding;
}

int run(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fputs("usage: korvel-native-render render|list|validate ...\n", stderr);
    return 2;
  }
  const std::string& command = args[0];
  char err[kErrorBufferSize] = {};

  if (command == "hdr-cube" && args.size() >= 5) {
    if (!korvel_hdr_cube_file(args[1].c_str(), args[2].c_str(), int_of(args[3]), args[4].c_str(), err, sizeof err)) {
      std::fprintf(stderr, "hdr-cube failed: %s\n", err);
      return 1;
    }
    return 0;
  }
  if (command == "exec-effects" || command == "exec-plugins") return korvel::preview::run_exec_effects_command(args);
  if (auto code = run_transition_validate(args)) return *code;
  if (auto code = run_effect_file_commands(args)) return *code;
  set_effect_folders(args);
  if (auto code = run_effect_registry_commands(args)) return *code;
  set_transition_folders(args);
  if (auto code = run_transition_commands(args)) return *code;
  if (auto code = run_effect_selftest(args)) return *code;
  if (command == "frame" && args.size() >= 4) {
    auto plan = read_plan(args[1]);
    if (!plan) {
      std::fprintf(stderr, "frame failed: %s\n", "cannot read plan");
      return 1;
    }
    remove_stale_siblings(args[3]);
    if (!check_plan("frame failed: ", args[1], *plan, args[3], false)) return 1;
    if (!korvel_native_render_frame_to_png(plan->c_str(), args[3].c_str(), err, sizeof err, number_of(args[2]))) {
      std::fprintf(stderr, "frame failed: %s\n", naming_the_file_once(err).c_str());
      return 1;
    }
    report_skin_failures();
    report_effects_left_out();
    return 0;
  }
  if (command == "render" && args.size() >= 3) {
    auto plan = read_plan(args[1]);
    if (!plan) {
      std::fprintf(stderr, "cannot read plan: %s\n", args[1].c_str());
      return 1;
    }
    const auto encoding = delivery_encoding_of(args);
    if (!encoding) {
      std::fprintf(stderr, "render failed: %s\n", encoding.error().c_str());
      return 2;
    }
    remove_stale_siblings(args[2]);
    if (!check_plan("render failed: ", args[1], *plan, args[2], true)) return 1;
    const auto parsed = korvel::engine::parse_composition_plan(*plan);
    // The face models load while the render opens its sources and encoder.
    if (parsed) korvel::engine::prepare_skin_step(*parsed);
    if (*encoding) {
      if (parsed) {
        if (auto line = korvel::engine::left_out_line(*parsed)) korvel::engine::append_engine_log(*line);
      }
      auto rendered = korvel::engine::render_plan_to_file(*plan, args[2], **encoding);
      if (!rendered) {
        std::fprintf(stderr, "render failed: %s\n", naming_the_file_once(rendered.error()).c_str());
        return 1;
      }
    } else if (!korvel_native_render_plan_to_file(plan->c_str(), args[2].c_str(), err, sizeof err)) {
      std::fprintf(stderr, "render failed: %s\n", naming_the_file_once(err).c_str());
      return 1;
    }
    report_skin_failures();
    report_effects_left_out();
    return 0;
  }
  std::fputs("unknown command\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // A render makes and drops pictures of up to 32 MB (1080p working frames) many times a second, and
  // the encoders their buffers: they stay in the heap for reuse instead of being mapped afresh (and
  // their pages cleared by the system) each time.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  av_log_set_callback(drop_library_report);
  korvel::engine::install_transition_plugins();
  korvel::engine::install_effect_plugins();
  korvel::engine::install_skin_step();
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (...) {
    std::fputs("render failed: unexpected error\n", stderr);
    return 1;
  }
}
