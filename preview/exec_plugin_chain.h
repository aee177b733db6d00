#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

// A stream of frames through a clip's exec plug-ins in order, each plug-in given the neighbouring
// frames its manifest asks for: what renders a clip's source range ahead of time (previews, exports).
namespace korvel::preview {

struct ChainEffect {
  std::string plugin_id;
  nlohmann::json params = nlohmann::json::object();
};

struct ChainOptions {
  std::vector<std::filesystem::path> roots;  // plug-in roots, scanned once
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t first_frame_index = 0;  // the source frame number of the stream's first frame
  std::vector<ChainEffect> effects;
};

// The frame offsets a plug-in wants beside a frame for these parameter values: none without a
// `neighbors` rule or when one of its `onlyWhenParam` values differs; else the first entries of
// `order`, as many as `countByValue` says for the driving parameter's rounded value.
[[nodiscard]] std::vector<int> exec_neighbor_offsets(const nlohmann::json& manifest, const nlohmann::json& params);

// Reads straight RGBA frames of width × height from `in_fd` until its end, runs each through the
// effects and writes the results to `out_fd` in order. Neighbour frames are clamped to the stream.
// Fails with the first plug-in's message (or a read/write failure). Blocking.
[[nodiscard]] std::expected<std::uint64_t, std::string> run_exec_plugin_chain(const ChainOptions& options, int in_fd,
                                                                              int out_fd);

// The render tool's `exec-effects --width W --height H [--first-frame N] --effects JSON
// [--plugin-dir DIR]...`: raw RGBA frames on standard input through the effects ([{pluginId, params}])
// to standard output. Plug-in roots: the named folders, then KORVEL_PLUGIN_DIRS. Prints
// "exec-effects failed: <message>" and answers 1 on failure, 2 for a bad command line.
// `exec-plugins [--plugin-dir DIR]...` prints the scanned plug-in list (JSON) of the same roots.
[[nodiscard]] int run_exec_effects_command(const std::vector<std::string>& args);

}  // namespace korvel::preview
