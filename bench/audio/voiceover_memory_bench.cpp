// The core's peak memory while it saves a 100 MB voice-over recording: the raw-body request (the
// document's JSON, then the recording's bytes) is built in memory, then answered as the bridge
// answers it (the upload written, converted to the project's WAV, the levelled preview made).
// Prints the process's peak resident size before and after, the extra the save needed, both as
// ratios of the recording's size, and beside them the size of the same recording written as one
// JSON number per byte, which the pages used to send.
#include "app/voiceover_command.h"
#include "platform/system/process.h"
#include "project/project_paths.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

double peak_mib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Bytes of the recording as a JSON array of numbers: digits plus one comma each, and the brackets.
std::size_t json_number_array_bytes(const std::uint8_t* bytes, std::size_t count) {
  std::size_t total = 2;
  for (std::size_t i = 0; i < count; ++i) total += (bytes[i] >= 100 ? 3 : bytes[i] >= 10 ? 2 : 1) + 1;
  return total;
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / fmt::format("korvel-voiceover-bench-{}", ::getpid());
  fs::create_directories(folder);
  ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  // 100 MB of a stereo 16-bit WAV take: 48000 × 2 × 2 bytes a second for 521 seconds.
  const fs::path take = folder / "take.wav";
  korvel::platform::ProcessSpec make{
      "ffmpeg",
      {"-v", "error", "-y", "-f", "lavfi", "-i", "anoisesrc=sample_rate=48000:amplitude=0.2:duration=521", "-ac", "2",
       "-c:a", "pcm_s16le", take.string()}};
  auto made = korvel::platform::run_process(make);
  if (!made || !made->succeeded()) {
    fmt::print(stderr, "cannot make the test recording\n");
    return 1;
  }
  // The body is read straight into the request, so the peak before the save is the request alone.
  const std::string document =
      nlohmann::json{{"id", "p1"}, {"fps", 30}, {"projectRootPath", (folder / "show").string()}}.dump();
  const auto recording_bytes = static_cast<std::size_t>(fs::file_size(take));
  korvel::platform::Bytes body;
  body.reserve(document.size() + recording_bytes);
  body.insert(body.end(), document.begin(), document.end());
  body.resize(document.size() + recording_bytes);
  {
    std::ifstream in(take, std::ios::binary);
    in.read(reinterpret_cast<char*>(body.data() + document.size()), static_cast<std::streamsize>(recording_bytes));
  }
  const double recording_mib = static_cast<double>(recording_bytes) / (1024.0 * 1024.0);
  const double json_mib =
      static_cast<double>(json_number_array_bytes(body.data() + document.size(), recording_bytes)) / (1024.0 * 1024.0);
  korvel::platform::CommandRequest request;
  request.name = "save_voiceover_recording";
  request.headers = {{"x-project-bytes", std::to_string(document.size())},
                     {"x-recording-bytes", std::to_string(recording_bytes)},
                     {"x-mime-type", "audio%2Fwav"},
                     {"x-input-device-id", "bench"}};
  request.payload = std::move(body);

  const double before = peak_mib();
  auto answer = korvel::app::answer_voiceover_request(korvel::project::default_project_folders(), request);
  const double after = peak_mib();
  fs::remove_all(folder);
  if (!answer) {
    fmt::print(stderr, "save failed: {}\n", answer.error());
    return 1;
  }
  fmt::print("recording                 {:8.1f} MiB\n", recording_mib);
  fmt::print("peak before the save      {:8.1f} MiB  ({:.2f}× the recording: the request held in memory)\n", before,
             before / recording_mib);
  fmt::print("peak after the save      {:8.1f} MiB  ({:.2f}× the recording)\n", after, after / recording_mib);
  fmt::print("extra peak of the save    {:8.1f} MiB  ({:.2f}× the recording)\n", after - before,
             (after - before) / recording_mib);
  fmt::print("as JSON numbers per byte  {:8.1f} MiB of text alone ({:.2f}× the recording), before any parse\n",
             json_mib, json_mib / recording_mib);
  return 0;
}
