/*
 * Tests the voice-over save command at two levels: the header check called directly on requests
 * with no body, and the whole command called through a bridge with a real recording made by
 * FFmpeg. The second test registers the command first, because the bridge has no handler for it
 * until then, and sends both a good request and one whose sizes disagree with its body.
 */
#include "app/voiceover_command.h"

#include "app/bridge/command_bridge.h"
#include "project/tests/media_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace korvel::app {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using project::testing::make_media;
using project::testing::ScopedEnvironment;
using project::testing::TemporaryFolder;

// Joins the document and the recording into one body and declares their exact sizes, so a test
// that wants a mismatch only has to alter a header afterwards. The type and label are already
// percent-encoded: "audio%2Fwebm%3Bcodecs%3Dopus" stands for "audio/webm;codecs=opus".
platform::CommandRequest voiceover_request(const std::string& document, const platform::Bytes& recording) {
  platform::CommandRequest request;
  request.name = "save_voiceover_recording";
  request.headers = {{"x-project-bytes", std::to_string(document.size())},
                     {"x-recording-bytes", std::to_string(recording.size())},
                     {"x-mime-type", "audio%2Fwebm%3Bcodecs%3Dopus"},
                     {"x-input-device-id", "mic-1"},
                     {"x-input-device-label", "USB%20%E9%BA%A5%E5%85%8B%E9%A2%A8"}};
  platform::Bytes body(document.begin(), document.end());
  body.insert(body.end(), recording.begin(), recording.end());
  request.payload = std::move(body);
  return request;
}

TEST(VoiceoverCommand, TheDeclaredSizeIsCheckedBeforeTheBodyIsRead) {
  platform::CommandRequest headers_only;
  headers_only.name = "save_voiceover_recording";
  // One byte over the limit: 512 × 1024 × 1024 is 536870912, which the next case shows is still
  // accepted.
  headers_only.headers = {{"x-project-bytes", "2"}, {"x-recording-bytes", "536870913"}};
  EXPECT_EQ(check_voiceover_headers(headers_only), "voiceover recording is larger than 512 MB");
  headers_only.headers["x-recording-bytes"] = "536870912";
  EXPECT_EQ(check_voiceover_headers(headers_only), std::nullopt);
  headers_only.headers["x-recording-bytes"] = "0";
  EXPECT_EQ(check_voiceover_headers(headers_only), "voiceover recording is empty");
  // Only the presence of an error matters here, since its text comes from the header reader and
  // not from the size rule.
  headers_only.headers.erase("x-recording-bytes");
  EXPECT_TRUE(check_voiceover_headers(headers_only).has_value());
}

TEST(VoiceoverCommand, TheBridgeSavesARawBodyRecordingIntoTheDocumentsProject) {
  TemporaryFolder folder;
  ScopedEnvironment env;
  env.set("XDG_RUNTIME_DIR", folder.path().string());
  env.set("XDG_DATA_HOME", (folder / "data").string());
  const fs::path take = folder / "take.webm";
  make_media(take, {"-f", "lavfi", "-i", "sine=sample_rate=44100", "-t", "0.5", "-c:a", "libopus"});
  std::ifstream in(take, std::ios::binary);
  const platform::Bytes recording{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string document = json{{"id", "p1"}, {"fps", 30}, {"projectRootPath", (folder / "show").string()}}.dump();

  CommandBridge bridge(nullptr, nullptr);
  ASSERT_TRUE(register_voiceover_command(bridge));
  auto answer = bridge.answer(voiceover_request(document, recording));
  const json* reply = std::get_if<json>(&answer);
  // The failure text is streamed only when the assertion fails, so std::get does not throw on a
  // reply that holds JSON.
  ASSERT_NE(reply, nullptr) << std::get<platform::CommandFailure>(answer).message;
  const json& asset = (*reply)["asset"];
  EXPECT_EQ(asset["recordingInputDeviceId"], "mic-1");
  EXPECT_EQ(asset["recordingInputDeviceLabel"], "USB 麥克風");
  // Half a second at the document's 30 fps is 15 frames.
  EXPECT_EQ(asset["durationFrames"], 15);
  EXPECT_EQ(asset["audioStreams"][0]["codecName"], "pcm_s24le");
  EXPECT_TRUE(fs::exists((*reply)["outputPath"].get<std::string>()));

  // A body that does not hold what the headers declare is refused and writes nothing more.
  auto short_body = voiceover_request(document, recording);
  // Declares one byte more than the body holds; the size is still within the limit, so the refusal
  // comes from comparing the body with its headers.
  short_body.headers["x-recording-bytes"] = std::to_string(recording.size() + 1);
  auto refused = bridge.answer(short_body);
  ASSERT_TRUE(std::holds_alternative<platform::CommandFailure>(refused));
  EXPECT_TRUE(std::get<platform::CommandFailure>(refused).message.starts_with("voiceover request body holds"));
}

}  // namespace
}  // namespace korvel::app
