/*
 * Builds a strip of small JPEG frames for a source or a clip range and keeps it in the project's
 * cache. `generate_filmstrip_blocking` resolves the project folder, names the strip's folder after
 * asset and request, and returns the stored strip when `complete_strip` accepts it. Otherwise it
 * clears the folder, runs FFmpeg and lists the pictures found. A stamp file written last records
 * the source's state and the number of pictures, and it is what makes a strip reusable. The order
 * matters: source stamp, clearing, run, then stamp file.
 */
#include "project/derived/filmstrip.h"

#include "platform/system/json_text.h"
#include "platform/system/process.h"
#include "platform/system/text.h"
#include "project/derived/source_stamp.h"
#include "project/media_probe.h"
#include "project/media_tools.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace korvel::project {
namespace fs = std::filesystem;
namespace {

using Json = nlohmann::json;

constexpr std::string_view kStampName = "source.json";
// A span longer than this decodes key frames only.
constexpr double kKeyFramesOnlySeconds = 10;

// The result is a divisor for clip times, so missing, non-numeric, zero, negative or infinite
// values give 30 instead.
double document_fps(const Json& project) {
  if (project.is_object()) {
    const auto fps = project.find("fps");
    if (fps != project.end() && fps->is_number()) {
      const double value = fps->get<double>();
      if (value > 0 && std::isfinite(value)) return value;
    }
  }
  return 30;
}

// A frame number truncated toward zero, as decimal text.
std::string whole_number_text(double value) {
  const double whole = std::trunc(value);
  if (whole == 0) return "0";
  // Larger values would not fit `long long`, whose limit is about 9.22e18, and take the text route
  // below. For example, 12.9 gives `12` here, while -0.4 has already given `0` above.
  if (std::fabs(whole) < 9.0e18) return std::to_string(static_cast<long long>(whole));
  return fmt::format("{:.0f}", whole);
}

// Two digits are the minimum, not the limit: 7 gives `thumb_07.jpg` and 100 gives `thumb_100.jpg`,
// as FFmpeg's `%02d` does.
std::string thumbnail_name(std::uint64_t index) { return fmt::format("thumb_{:02d}.jpg", index); }

// The index a thumbnail's file name carries, when it is one of ours.
std::optional<std::uint64_t> thumbnail_index(const std::string& name) {
  constexpr std::string_view prefix = "thumb_";
  constexpr std::string_view suffix = ".jpg";
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
    return std::nullopt;
  const std::string_view digits(name.data() + prefix.size(), name.size() - prefix.size() - suffix.size());
  std::uint64_t index = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  // Formatting the number again must give the same name, which turns away `thumb_7.jpg` and
  // `thumb_007.jpg`. So each index has one file name and cannot appear twice in a listing.
  if (error != std::errc() || end != digits.data() + digits.size() || thumbnail_name(index) != name)
    return std::nullopt;
  return index;
}

// The indexes 1..limit of the thumbnails in the folder, ascending. The folder is listed once, so a
// huge frame count costs nothing more than the files that exist.
std::vector<std::uint64_t> thumbnail_indexes(const fs::path& folder, std::uint64_t limit) {
  std::vector<std::uint64_t> indexes;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const auto index = thumbnail_index(it->path().filename().string());
    if (index && *index >= 1 && *index <= limit) indexes.push_back(*index);
  }
  std::sort(indexes.begin(), indexes.end());
  return indexes;
}

Json frame_list(const fs::path& folder, const std::vector<std::uint64_t>& indexes) {
  Json frames = Json::array();
  for (const auto index : indexes) frames.push_back(path_to_string(folder / thumbnail_name(index)));
  return frames;
}

// How many pictures 1..n are there without a gap.
std::uint64_t leading_run(const std::vector<std::uint64_t>& indexes) {
  std::uint64_t count = 0;
  for (const auto index : indexes) {
    if (index != count + 1) break;
    ++count;
  }
  return count;
}

// The strip made earlier, when it is complete: its stamp names the source as it is now (or the
// same source path, when the source cannot be read any more) and every picture that run wrote is
// still there.
std::optional<Json> complete_strip(const fs::path& folder, const fs::path& source, std::uint32_t frame_count) {
  const auto stored = read_stamp_file(folder / kStampName);
  if (!stored) return std::nullopt;
  const auto stamp = stamp_from_json(*stored);
  const auto written = stored->find("frames");
  if (!stamp || written == stored->end() || !written->is_number_unsigned()) return std::nullopt;
  const auto count = written->get<std::uint64_t>();
  if (count < 1 || count > frame_count) return std::nullopt;
  const auto now = stamp_of_source(source);
  if (now ? *now != *stamp : stamp->path != path_to_string(source)) return std::nullopt;
  const auto indexes = thumbnail_indexes(folder, count);
  // The indexes are distinct and lie in 1..count, so an equal number means that no picture is
  // missing.
  if (indexes.size() != count) return std::nullopt;
  return Json{{"cached", true}, {"frames", frame_list(folder, indexes)}};
}

// Removes the pictures and the stamp of an earlier run, so a new run's strip never mixes with it.
void clear_strip(const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::path> old;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Names are collected first because removing entries during the listing could change what the
    // iterator sees. Files with other names stay.
    if (thumbnail_index(it->path().filename().string())) old.push_back(it->path());
  }
  old.push_back(folder / kStampName);
  for (const auto& file : old) fs::remove(file, ec);
}

// The image2 output pattern: "%" in the folder's own name is written "%%" so that only the file
// name's "%02d" is read as the picture number.
std::string output_pattern(const fs::path& folder) {
  std::string pattern;
  for (const char c : folder.string()) {
    pattern.push_back(c);
    if (c == '%') pattern.push_back('%');
  }
  return pattern + "/thumb_%02d.jpg";
}

}  // namespace

std::expected<fs::path, std::string> filmstrip_project_folder(const ProjectFolders& folders, const Json& project) {
  if (auto file = non_blank_text(project, "projectFilePath")) {
    if (auto folder = project_folder_of(*file)) return *folder;
    return std::unexpected(std::string("failed to resolve project folder"));
  }
  if (auto root = non_blank_text(project, "projectRootPath")) {
    // A relative root would put the strips wherever the editor was started.
    if (!fs::path(*root).is_absolute()) return std::unexpected(std::string("failed to resolve project folder"));
    return fs::path(*root);
  }
  return project_root_of_document(folders, project);
}

std::string filmstrip_key(const FilmstripRequest& request) {
  // Clip frames 48 to 120 with 13 pictures give `48_120_13`; with either end missing the key is
  // `full_13`.
  if (request.clip_in_frame && request.clip_out_frame) {
    return fmt::format("{}_{}_{}", whole_number_text(*request.clip_in_frame),
                       whole_number_text(*request.clip_out_frame), request.frame_count);
  }
  return fmt::format("full_{}", request.frame_count);
}

std::string filmstrip_asset_folder_name(std::string_view asset_id) {
  std::string name = sanitize_file_name(asset_id);
  // As a path part, `.` would mean the shared filmstrips folder and `..` the cache folder above
  // it.
  if (name == "." || name == "..") return "media";
  return name;
}

std::vector<std::string> filmstrip_ffmpeg_arguments(const FilmstripRequest& request, const fs::path& strip_folder,
                                                    double probed_seconds, double fps) {
  const bool ranged = request.clip_in_frame && request.clip_out_frame;
  // N pictures have N - 1 gaps between them. Converting before subtracting keeps a count of zero
  // from wrapping round; it gives -1, which the lower bound on the rate absorbs.
  const double frames_between = static_cast<double>(request.frame_count) - 1;
  std::vector<std::string> args = {"-y"};
  const double span = ranged ? std::max(0.0, (*request.clip_out_frame - *request.clip_in_frame) / fps) : probed_seconds;
  // A decoder option, so it has to stand before `-i`. An unknown length arrives as 0 and so
  // decodes every frame.
  if (span > kKeyFramesOnlySeconds) args.insert(args.end(), {"-skip_frame", "nokey"});
  double rate = 1;
  if (ranged) {
    const double start = std::max(0.0, *request.clip_in_frame / fps);
    const double end = *request.clip_out_frame / fps;
    // An end at or before the start still leaves 0.01 seconds. At 24 fps, frames 48 to 120 give
    // start 2, end 5 and length 3, so 13 pictures need a rate of 12 / 3 = 4 per second.
    const double length = std::max(std::max(end, start + 0.01) - start, 0.01);
    args.insert(args.end(), {"-ss", fmt::format("{:.3f}", start), "-i", ffmpeg_file_argument(request.source_path), "-t",
                             fmt::format("{:.3f}", length)});
    rate = std::max(frames_between / length, 0.01);
  } else {
    args.insert(args.end(), {"-i", ffmpeg_file_argument(request.source_path)});
    // Without a usable length the rate stays at 1 per second. A 60-second source with 13 pictures
    // gives 12 / 60 = 0.2; the floor of 0.01 keeps a single picture from asking for rate 0.
    if (probed_seconds > 0.1) rate = std::max(frames_between / probed_seconds, 0.01);
  }
  args.insert(args.end(), {"-vf", fmt::format("fps={},scale=160:-2", rate), "-frames:v",
                           std::to_string(request.frame_count), "-q:v", "5", output_pattern(strip_folder)});
  return args;
}

// Returns 0 for every failure, which the strip code treats as an unknown length, so a missing
// `ffprobe` alone does not stop the strip.
double probe_duration_seconds(const fs::path& source) {
  auto spec = media_tools::command(media_tools::MediaTool::ffprobe);
  if (!spec) return 0;
  spec->args = {"-v", "error", "-show_entries", "format=duration", "-of", "json", ffmpeg_file_argument(source)};
  auto result = platform::run_process(*spec);
  if (!result || !result->succeeded()) return 0;
  auto reply = platform::parse_json_text(result->stdout_text);
  if (!reply || !reply->is_object()) return 0;
  const Json::json_pointer pointer("/format/duration");
  if (!reply->contains(pointer)) return 0;
  const Json& duration = reply->at(pointer);
  if (!duration.is_string()) return 0;
  const auto seconds = platform::parse_decimal(duration.get_ref<const std::string&>());
  return seconds && std::isfinite(*seconds) ? *seconds : 0;
}

std::expected<Json, std::string> generate_filmstrip_blocking(const ProjectFolders& folders,
                                                             const FilmstripRequest& request) {
  auto project_folder = filmstrip_project_folder(folders, request.project);
  if (!project_folder) return std::unexpected(project_folder.error());
  const fs::path strip_folder = cache_folder(*project_folder) / "filmstrips" /
                                filmstrip_asset_folder_name(request.asset_id) / filmstrip_key(request);
  std::error_code ec;
  fs::create_directories(strip_folder, ec);
  if (ec) return std::unexpected("failed to create filmstrip folder: " + ec.message());

  const fs::path source(request.source_path);
  // Comes before the check of the source file, so a finished strip is still answered after its
  // source has gone.
  if (auto strip = complete_strip(strip_folder, source, request.frame_count)) return std::move(*strip);

  if (auto refusal = media_file_refusal(source)) return std::unexpected("產生影片縮圖條失敗：" + *refusal);
  // The stamp is taken before the run: a source that changes meanwhile makes the strip again.
  const auto stamp = stamp_of_source(source);
  const bool ranged = request.clip_in_frame && request.clip_out_frame;
  const double probed = ranged ? 0 : probe_duration_seconds(source);
  auto spec = media_tools::command(media_tools::MediaTool::ffmpeg);
  if (!spec) return std::unexpected(spec.error());
  spec->args = filmstrip_ffmpeg_arguments(request, strip_folder, probed, document_fps(request.project));
  // Done only once the tool has been found, so a missing FFmpeg leaves the earlier files alone;
  // and before the run, since fewer new pictures would otherwise leave old ones at the higher
  // numbers.
  clear_strip(strip_folder);
  auto result = platform::run_process(*spec);
  if (!result) return std::unexpected("無法產生影片縮圖條：" + result.error());
  if (!result->succeeded()) return std::unexpected("產生影片縮圖條失敗：" + platform::utf8_lossy(result->stderr_text));

  const auto indexes = thumbnail_indexes(strip_folder, request.frame_count);
  // If 13 pictures were asked for and 11 written, the stamp records 11, and `complete_strip` later
  // looks for just those. With no source stamp or no first picture nothing is recorded, and the
  // next call runs FFmpeg again.
  if (const auto written = leading_run(indexes); stamp && written > 0) {
    Json stored = stamp_json(*stamp);
    stored["frames"] = written;
    (void)write_stamp_file(strip_folder / kStampName, stored);
  }
  return Json{{"cached", false}, {"frames", frame_list(strip_folder, indexes)}};
}

}  // namespace korvel::project
