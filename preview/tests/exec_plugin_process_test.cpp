#include "preview/exec_plugin_process.h"

#include "preview/exec_plugin_chain.h"
#include "preview/exec_plugin_registry.h"
#include "preview/tests/exec_plugin_fixture.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace korvel::preview {
namespace {

namespace fs = std::filesystem;
using testing::PluginRoot;
using Clock = std::chrono::steady_clock;

// The plug-ins of one test: a root with stand-in programs registered under their mode names.
class ExecPluginProcessTest : public ::testing::Test {
 protected:
  // Plug-in processes outlive the request that started them, so they are stopped here before the
  // next test counts what is running.
  void TearDown() override { stop_all_plugin_processes(); }

  // Creates the plug-in folder on disk and a frame with every byte set to 10. The pixels sit in a
  // member that each call refills, so finish with one job before building the next.
  PluginFrameJob job(const std::string& mode, std::uint32_t width = 16, std::uint32_t height = 16) {
    const fs::path dir = root_.plugin(mode, id(mode), mode);
    pixels_.assign(std::size_t{width} * height * 4, 10);
    return {.plugin_id = id(mode),
            .executable = fs::canonical(dir / mode),
            .params = R"({"amount":1})",
            .width = width,
            .height = height,
            .pixels = pixels_};
  }
  // The root's random folder name is part of the id, so the same mode gets a different id in
  // another test.
  std::string id(const std::string& mode) const { return "fake." + mode + "." + root_.path().filename().string(); }
  // A reply starts with the info length as four little-endian bytes, then the info text, then the
  // pixels. Length bytes 44, 1, 0, 0 mean 44 + 256 = 300 characters.
  static std::string info_of(const std::vector<std::uint8_t>& reply) {
    const std::uint32_t length = reply[0] | reply[1] << 8 | reply[2] << 16 | reply[3] << 24;
    return std::string(reply.begin() + 4, reply.begin() + 4 + length);
  }

  PluginRoot root_;
  std::vector<std::uint8_t> pixels_;
};

TEST_F(ExecPluginProcessTest, OneProcessServesEveryRequestAndHearsTheParameters) {
  auto request = job("invert");
  auto first = run_frame_blocking(request);
  ASSERT_TRUE(first) << first.error();
  const std::string info = info_of(*first);
  EXPECT_NE(info.find(R"(params={"amount":1})"), std::string::npos) << info;
  ASSERT_EQ(first->size(), 4 + info.size() + 16 * 16 * 4);
  // Colour inverted, alpha kept.
  EXPECT_EQ((*first)[4 + info.size()], 245);
  EXPECT_EQ((*first)[4 + info.size() + 3], 10);
  auto second = run_frame_blocking(request);
  ASSERT_TRUE(second);
  // The info reads "pid=N params=...", so the part before the first space is enough to compare the
  // processes.
  EXPECT_EQ(info_of(*second).substr(0, info.find(' ')), info.substr(0, info.find(' ')));  // same pid
}

TEST_F(ExecPluginProcessTest, HungPluginTimesOutOnceAndIsReplaced) {
  auto request = job("hang");
  const auto start = Clock::now();
  auto reply = run_frame_blocking(request);
  const auto took = Clock::now() - start;
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "讀取外掛回應失敗：外掛 I/O 逾時");
  // The two bounds allow exactly one wait: a second one of the same length would end after 9.8 s
  // at the earliest, beyond the 8 s limit.
  EXPECT_GE(took, std::chrono::milliseconds(4900));
  EXPECT_LT(took, std::chrono::milliseconds(8000));  // no second attempt
  EXPECT_TRUE(running_plugin_processes().empty());
}

TEST_F(ExecPluginProcessTest, FailuresAndWhatHappensToTheProcess) {
  // A wrong magic on the first answer only: the retry on a new process succeeds.
  auto once = run_frame_blocking(job("badmagic-once"));
  // The first run leaves a marker file beside the program. The retry finds it and falls through to
  // the normal inverted answer.
  EXPECT_TRUE(once) << once.error();

  // A failure status keeps the process for the next request.
  auto refusing = job("status3");
  auto refused = run_frame_blocking(refusing);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("外掛處理失敗：壞參數 pid=")) << refused.error();
  auto again = run_frame_blocking(refusing);
  ASSERT_FALSE(again);
  // The message contains the process id, so equal messages show that the same process refused both
  // requests.
  EXPECT_EQ(again.error(), refused.error());

  // "longinfo" sends 1,048,577 bytes and "maxinfo" 1,048,576, so the pair pins the limit to the
  // byte.
  auto too_long = run_frame_blocking(job("longinfo"));
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error(), "外掛回應格式不符（說明太長）");
  auto at_limit = run_frame_blocking(job("maxinfo"));
  ASSERT_TRUE(at_limit) << at_limit.error();
  EXPECT_EQ(info_of(*at_limit).size(), kMaxPluginInfoBytes);

  auto resized = run_frame_blocking(job("wrongsize"));
  ASSERT_FALSE(resized);
  EXPECT_EQ(resized.error(), "外掛回傳畫面尺寸不符");

  // Dying while the frame is written (a pipe with no reader) fails the request, never this process.
  auto died = run_frame_blocking(job("die", 1920, 1080));
  ASSERT_FALSE(died);
  // The frame is 1920 × 1080 × 4 = 8,294,400 bytes, far more than a pipe holds. Whether the write
  // or the read notices the exit first depends on timing, so both messages are accepted.
  EXPECT_TRUE(died.error().starts_with("寫入外掛失敗：") || died.error().starts_with("讀取外掛回應失敗："))
      << died.error();
}

TEST_F(ExecPluginProcessTest, PluginInheritsOnlyItsThreeStandardStreams) {
  auto reply = run_frame_blocking(job("fds"));
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(info_of(*reply), "0,1,2");
}

TEST_F(ExecPluginProcessTest, RequestsForOnePluginQueueOnOneProcess) {
  auto request = job("invert", 640, 360);
  std::string infos[2];
  std::thread requests[2];
  for (int i = 0; i < 2; ++i) {
    requests[i] = std::thread([&, i] {
      auto reply = run_frame_blocking(request);
      infos[i] = reply ? info_of(*reply) : reply.error();
    });
  }
  for (auto& thread : requests) thread.join();
  // Two identical error texts would also pass the equality check below, so this first makes sure
  // that a real reply came back.
  EXPECT_TRUE(infos[0].starts_with("pid=")) << infos[0];
  EXPECT_EQ(infos[0], infos[1]);
}

TEST_F(ExecPluginProcessTest, StoppingAllKillsAPluginThatIgnoresTheEndOfItsInput) {
  // This mode answers normally but pauses forever once its input ends, so closing the pipe alone
  // cannot stop it.
  auto reply = run_frame_blocking(job("stubborn"));
  ASSERT_TRUE(reply) << reply.error();
  const auto running = running_plugin_processes();
  ASSERT_EQ(running.size(), 1u);
  stop_all_plugin_processes();
  EXPECT_TRUE(running_plugin_processes().empty());
  // Signal 0 only asks whether the process exists. A killed child that was not yet reaped would
  // still count as existing.
  EXPECT_EQ(::kill(running[0].second, 0), -1);
}

TEST(ExecPluginChainTest, NeighbourOffsetsFollowTheDrivingParameter) {
  const auto manifest = nlohmann::json::parse(
      R"({"neighbors":{"param":"mode","order":[1,-1],"countByValue":[0,2],"onlyWhenParam":{"on":1}}})");
  struct Case {
    const char* params;
    // This is a reference, so the vectors it is bound to must be declared before the table and
    // outlive it.
    const std::vector<int>& want;
  };
  const std::vector<int> none, both{1, -1};
  // The value of "mode" picks a count from [0,2], and that many offsets are taken from "order": 0
  // gives none, 1 gives both. The value 7.4 lies past the table and is expected to act like 1,
  // while text gives none.
  const Case cases[] = {{R"({"mode":0,"on":1})", none},
                        {R"({"mode":1,"on":1})", both},
                        {R"({"mode":7.4,"on":1})", both},
                        {R"({"mode":1,"on":0})", none},
                        {R"({"mode":"x","on":1})", none}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    EXPECT_EQ(exec_neighbor_offsets(manifest, nlohmann::json::parse(c.params)), c.want);
  }
  EXPECT_TRUE(exec_neighbor_offsets(nlohmann::json::object(), nlohmann::json::object()).empty());
}

TEST(ExecPluginChainTest, StreamsFramesThroughTwoPluginsInOrder) {
  PluginRoot root;
  root.plugin("one", "chain.one", "invert");
  root.plugin("two", "chain.two", "invert");
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  const std::size_t frame = 16 * 16 * 4;
  std::thread feeder([&] {
    std::vector<std::uint8_t> frames(frame * 3);
    // The integer division comes first, so the three frames are filled with 0, 40 and 80.
    for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<std::uint8_t>(i / frame * 40);
    (void)!::write(in[1], frames.data(), frames.size());
    ::close(in[1]);
  });
  std::vector<std::uint8_t> output;
  std::thread reader([&] {
    std::uint8_t chunk[4096];
    ssize_t n;
    while ((n = ::read(out[0], chunk, sizeof chunk)) > 0) output.insert(output.end(), chunk, chunk + n);
  });
  ChainOptions options{.roots = {root.path()},
                       .width = 16,
                       .height = 16,
                       .first_frame_index = 0,
                       .effects = {{"chain.one", nlohmann::json::object()}, {"chain.two", nlohmann::json::object()}}};
  auto written = run_exec_plugin_chain(options, in[0], out[1]);
  ::close(out[1]);
  // The reader loops until the end of the stream, which it sees only after out[1] is closed;
  // joining it before that would wait forever.
  feeder.join();
  reader.join();
  ::close(in[0]);
  ::close(out[0]);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, 3u);
  ASSERT_EQ(output.size(), frame * 3);
  EXPECT_EQ(output[frame * 2], 80);  // inverted twice: the picture comes back
  options.effects = {{"chain.missing", nlohmann::json::object()}};
  // With -1 for both descriptors, the missing id has to be reported before any frame is read.
  EXPECT_EQ(run_exec_plugin_chain(options, -1, -1).error(), "找不到效果外掛：chain.missing");
}

}  // namespace
}  // namespace korvel::preview
