#include "project/derived/audio_waveform.h"
#include "project/derived/filmstrip.h"
#include "project/derived/freeze_frame.h"
#include "project/derived/video_proxy.h"
#include "project/tests/derived_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace korvel::project {
namespace {
namespace fs = std::filesystem;
using testing::line_count;

// A source that is a named pipe: every derived picture refuses it before any FFmpeg child starts,
// where a tool would otherwise wait for a writer for ever and outlive the editor.
TEST(DerivedNamedPipeTest, EveryDerivedMediumRefusesANamedPipeWithoutRunningFfmpeg) {
  testing::TemporaryFolder folder;
  testing::ScopedEnvironment env;
  const fs::path runs = folder / "runs.log";
  testing::count_ffmpeg_runs(env, folder.path(), runs);
  const fs::path root = folder / "project";
  fs::create_directories(root);
  const fs::path fifo = testing::make_named_pipe(folder / "media", "clip.mp4");
  const std::string source = fifo.string();
  // Generic because the functions return different result types; an unexpected success becomes a
  // text that matches none of the wanted messages.
  auto message = [](const auto& result) { return result ? std::string("no failure") : result.error(); };

  struct Case {
    const char* name;
    // Kept as a callable so that the work starts only inside the time limit, not while the table
    // is built.
    std::function<std::string()> call;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"filmstrip",
       [&] {
         FilmstripRequest request;
         request.project = {{"projectRootPath", root.string()}, {"fps", 30}};
         request.source_path = source;
         request.asset_id = "asset_1";
         request.frame_count = 4;
         ProjectFolders folders{folder / "data", folder / "config"};
         return message(generate_filmstrip_blocking(folders, request));
       },
       "產生影片縮圖條失敗：not a regular file (a named pipe)：" + source},
      {"waveform", [&] { return message(ensure_audio_waveform_blocking("asset_1", source, root.string())); },
       "音訊來源必須是存在的本機檔案。"},
      {"proxy", [&] { return message(create_video_proxy_blocking("asset_1", source, root.string(), 30)); },
       "找不到影片原始檔：" + source},
      {"freeze frame", [&] { return message(extract_freeze_frame_blocking(source, root.string(), "asset_1", 1)); },
       "找不到影片原始檔：" + source},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty result means that the call did not return in time, which is reported apart from a
    // wrong message.
    const auto error = testing::result_within(fifo, std::chrono::seconds(20), c.call);
    ASSERT_TRUE(error) << "the " << c.name << " was still waiting on a named pipe after 20 s";
    EXPECT_EQ(*error, c.want);
  }
  // The log is made by the first run, so here it should not exist, and a missing file counts as 0
  // lines.
  EXPECT_EQ(line_count(runs), 0u) << "FFmpeg ran on the named pipe";
}

}  // namespace
}  // namespace korvel::project
