/*
 * Checks how a recorded voiceover becomes a project asset: the size rules, the upload's extension,
 * the conversion to WAV with a preview, and the returned JSON. The upload is stored under the
 * project's media/voiceovers folder and converted from there; one stamp ties the asset id to all
 * file names. Success removes the upload, while a failed conversion keeps it with the command log.
 * The conversion tests use real FFmpeg runs.
 */
#include "project/voiceover_recording.h"

#include "project/tests/media_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace korvel::project {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using testing::make_media;
using testing::ScopedEnvironment;
using testing::TemporaryFolder;

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A missing folder gives an empty list through the error code. Sorting is needed because directory
// order is unspecified, and the tests compare by position.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

class VoiceoverRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folders_.app_data_dir = folder_ / "data";
    folders_.app_config_dir = folder_ / "config";
    env_.set("XDG_RUNTIME_DIR", folder_.path().string());
  }
  // The project root is named but not created here, so its existence later shows that something
  // was written.
  json document() const { return {{"id", "p1"}, {"fps", 25}, {"projectRootPath", (folder_ / "show").string()}}; }

  ScopedEnvironment env_;
  TemporaryFolder folder_;
  ProjectFolders folders_;
};

TEST(VoiceoverRecordingRules, SizeLimitAndUploadExtension) {
  EXPECT_EQ(voiceover_size_refusal(0), "voiceover recording is empty");
  EXPECT_EQ(voiceover_size_refusal(1), std::nullopt);
  // The limit is inclusive: 512 * 1024 * 1024 = 536870912 bytes pass, and one byte more is
  // refused.
  EXPECT_EQ(voiceover_size_refusal(536'870'912), std::nullopt);
  EXPECT_EQ(voiceover_size_refusal(536'870'913), "voiceover recording is larger than 512 MB");
  // Letter case and anything after the semicolon do not matter, and an empty or unlisted type such
  // as audio/wav falls back to webm.
  const std::pair<const char*, const char*> cases[] = {
      {"audio/webm;codecs=opus", "webm"}, {"audio/mp4", "m4a"}, {"AUDIO/MP4;codecs=mp4a.40.2", "m4a"},
      {"audio/ogg;codecs=opus", "ogg"},   {"", "webm"},         {"audio/wav", "webm"}};
  for (const auto& [mime, extension] : cases) EXPECT_EQ(voiceover_upload_extension(mime), extension) << mime;
  // The expected value is a raw string, so its backslashes are literal: quotes and backslashes
  // gain a backslash, the line break turns into \n and the control byte into \x01.
  EXPECT_EQ(quoted_log_path("/a \"b\"\\c\nd\x01"), R"("/a \"b\"\\c\nd\x01")");
}

TEST_F(VoiceoverRecordingTest, ConvertsARecordingTo48kHzMono24BitWavWithPreviewAndLog) {
  // What a browser recorder hands over: Opus in WebM, stereo at another rate.
  const fs::path recorded = folder_ / "take.webm";
  make_media(recorded,
             {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "1", "-ac", "2", "-c:a", "libopus"});
  const auto bytes = read_bytes(recorded);
  ASSERT_FALSE(bytes.empty());
  auto saved = save_voiceover_recording(folders_, document(), {bytes, "audio/webm;codecs=opus", "", std::nullopt});
  ASSERT_TRUE(saved) << saved.error();
  const json& asset = (*saved)["asset"];
  const std::string id = asset["id"];
  ASSERT_TRUE(id.starts_with("asset_voiceover_"));
  // Cuts the fixed prefix off the id; what remains is the part that the display name and file
  // names must share.
  const std::string stamp = id.substr(std::string("asset_voiceover_").size());
  EXPECT_EQ(asset["name"], "旁白 " + stamp);
  EXPECT_EQ(asset["path"], "media/voiceovers/voiceover_" + stamp + ".wav");
  EXPECT_EQ(asset["projectRelativePath"], asset["path"]);
  EXPECT_EQ(asset["audioProxyPath"], "media/voiceovers/voiceover_" + stamp + "_preview.m4a");
  EXPECT_EQ(asset["thumbnailPath"], "cache/thumbnails/" + id + ".svg");
  // Pins the number of fields, so a field added or dropped in the asset fails here even if no
  // check names it.
  EXPECT_EQ(asset.size(), 23u);
  EXPECT_EQ(asset["type"], "audio");
  EXPECT_EQ(asset["provider"], "user_voiceover");
  EXPECT_EQ(asset["recordingInputDeviceId"], "");
  // An absent label is stored as null, whereas the empty device id above stays an empty string.
  EXPECT_TRUE(asset["recordingInputDeviceLabel"].is_null());
  // One second of sound at the document's 25 frames per second.
  EXPECT_EQ(asset["durationFrames"], 25);
  // Read from the converted WAV's description: the stereo 44100 Hz source must have become mono at
  // 48000 Hz.
  const json& stream = asset["audioStreams"].at(0);
  EXPECT_EQ(stream["codecName"], "pcm_s24le");
  EXPECT_EQ(stream["sampleRate"], 48000);
  EXPECT_EQ(stream["channels"], 1);

  const fs::path root = folder_ / "show";
  EXPECT_EQ((*saved)["outputPath"], (root / "media/voiceovers" / ("voiceover_" + stamp + ".wav")).string());
  EXPECT_EQ((*saved)["mediaFolderPath"], (root / "media").string());
  // The upload is gone; the WAV, its preview and the command log stay.
  const std::string base = "voiceover_" + stamp;
  // The order follows byte values: '.' sorts before '_', so the preview comes last.
  EXPECT_EQ(names_in(root / "media/voiceovers"),
            (std::vector<std::string>{base + ".ffmpeg-command.txt", base + ".wav", base + "_preview.m4a"}));
  EXPECT_TRUE(fs::exists(root / "cache/thumbnails" / (id + ".svg")));
  std::ifstream log(root / "media/voiceovers" / (base + ".ffmpeg-command.txt"));
  std::string first;
  std::getline(log, first);
  // The log keeps the command as it was run, so it still names the source file that has since been
  // removed.
  EXPECT_EQ(first, "ffmpeg -y -i \"" + (root / "media/voiceovers" / (base + ".source.webm")).string() +
                       "\" -vn -ar 48000 -ac 1 -c:a pcm_s24le \"" +
                       (root / "media/voiceovers" / (base + ".wav")).string() + "\"");
}

TEST_F(VoiceoverRecordingTest, AnEmptyRecordingWritesNothingAndAnUnreadableOneKeepsItsUploadAndLog) {
  // An empty recording writes nothing at all.
  auto empty = save_voiceover_recording(folders_, document(), {{}, "audio/webm", "mic", "Mic"});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "voiceover recording is empty");
  EXPECT_FALSE(fs::exists(folder_ / "show"));

  // Bytes FFmpeg cannot read: the conversion's own message, the upload and the log kept for a look.
  const std::vector<std::uint8_t> junk(64, 0x5a);
  // The size is acceptable, so the recording passes the first check and fails in the conversion.
  // Its type gives the stored upload the extension ogg.
  auto failed = save_voiceover_recording(folders_, document(), {junk, "audio/ogg", "mic", "Mic"});
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("failed to convert voiceover recording: ")) << failed.error();
  const auto names = names_in(folder_ / "show/media/voiceovers");
  // Exactly two files: neither a partial WAV nor a preview may remain after the failure.
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(names[0].ends_with(".ffmpeg-command.txt"));
  EXPECT_TRUE(names[1].ends_with(".source.ogg"));
}

}  // namespace
}  // namespace korvel::project
