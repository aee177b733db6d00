/*
 * Checks Luna previews and thumbnails from the outside: child processes are started, their HTTP
 * replies are read over a loopback socket, and the files they leave behind are looked for. The
 * fixture makes one generated video per suite and points XDG_RUNTIME_DIR at a private folder; the
 * tests share those files, while stream and thumbnail state is local to a test. Many failure cases
 * compare whole error messages, so a reworded message has to be changed here too. FFmpeg must be
 * installed, since the fixture makes its video with it.
 */
#include "camera/luna_preview_stream.h"
#include "camera/luna_thumbnail.h"
#include "camera/tests/luna_test_support.h"
#include "platform/system/paths.h"
#include "platform/system/process.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <thread>

namespace korvel::camera {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_file;

// The status line of a GET of the URL ("http://127.0.0.1:port/path"), with an optional Range.
std::string status_of(const std::string& url, const std::string& range = "") {
  std::smatch match;
  const std::regex form(R"(http://127\.0\.0\.1:(\d+)(/.*))");
  if (!std::regex_match(url, match, form)) return "bad url";
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(match[1])));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A stopped stream no longer listens on its port, so a failed connect is what the tests expect
  // after a stop or a replacement.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return "refused";
  }
  std::string request = "GET " + match[2].str() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (!range.empty()) request += "Range: " + range + "\r\n";
  // The empty line ends the headers; without it the server would go on waiting for the rest of the
  // request.
  request += "\r\n";
  (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  char buffer[512];
  const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
  ::close(fd);
  // Only one read is looked at, as the status line comes first in a reply. An error or early close
  // gives an empty string; without a CRLF, find returns npos and substr keeps the whole text.
  const std::string reply(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
  return reply.substr(0, reply.find("\r\n"));
}

// A short test video (and its copy as a camera proxy file), made once per run.
class LunaMedia : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    // A private runtime folder keeps the logs of other programs out of the count in logs_left. The
    // XDG specification wants it open to its owner only, hence mode 0700, and the variable is set
    // before a test asks for the folder.
    runtime_ = folder_->path() / "runtime";
    fs::create_directories(runtime_);
    ::chmod(runtime_.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    video_ = folder_->path() / "card" / "VID_20240131_153045_0001.MP4";
    fs::create_directories(video_.parent_path());
    // One second at 10 frames per second makes ten small frames, enough to serve ranges from and
    // to decode a thumbnail.
    auto made = platform::run_process(
        {.program = "ffmpeg",
         .args = {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=size=160x90:rate=10:duration=1",
                  "-pix_fmt", "yuv420p", video_.string()}});
    ASSERT_TRUE(made && made->succeeded());
    lrv_ = video_.parent_path() / "LRV_20240131_153045_0001.LRV";
    fs::copy_file(video_, lrv_);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static fs::path log_folder() { return platform::app_runtime_dir(); }
  // Counts the .log files directly in the runtime folder. The error_code overloads keep a missing
  // folder from throwing: the loop then ends at once and the count is 0.
  static std::size_t logs_left() {
    std::size_t count = 0;
    std::error_code error;
    for (fs::directory_iterator it(log_folder(), error), end; !error && it != end; it.increment(error)) {
      if (it->path().extension() == ".log") ++count;
    }
    return count;
  }

  static inline TempFolder* folder_ = nullptr;
  static inline fs::path runtime_;
  static inline fs::path video_;
  static inline fs::path lrv_;
};

TEST_F(LunaMedia, UsbStreamServesItsTokenWithRangesAndIsReplacedOrStopped) {
  LunaPreviewStreamState state;
  // The blanks around the path are deliberate: the start has to trim them before it checks the
  // path.
  auto usb = start_usb_preview(state, testing::real_bridge(), "  " + lrv_.string() + " ");
  ASSERT_TRUE(usb) << usb.error();
  EXPECT_TRUE(std::regex_match(usb->url, std::regex(R"(http://127\.0\.0\.1:\d+/luna_[0-9a-f]+_[0-9a-f]+)")));
  EXPECT_TRUE(usb->url.ends_with("/" + usb->stream_id));
  EXPECT_EQ(status_of(usb->url), "HTTP/1.1 200 OK");
  EXPECT_EQ(status_of(usb->url, "bytes=0-99"), "HTTP/1.1 206 Partial Content");
  // Cutting at the last slash keeps scheme, host and port, so the same server is asked for a path
  // that is not its token.
  EXPECT_EQ(status_of(usb->url.substr(0, usb->url.rfind('/')) + "/other"), "HTTP/1.1 404 Not Found");
  // The child is still running here, so its log must be gone after a successful start, not only
  // after a stop.
  EXPECT_EQ(logs_left(), 0u);

  // A stop that names another stream's id must leave the held stream alone; nullopt, further down,
  // stops whichever is held.
  stop_current_preview(state, std::string("luna_other"));
  EXPECT_EQ(status_of(usb->url), "HTTP/1.1 200 OK");

  // A camera stream replaces the held one. The "camera" here is a second local stream that is not
  // held, serving the proxy file.
  auto lens = spawn_preview_process(testing::real_bridge(), LocalFileSource{lrv_});
  ASSERT_TRUE(lens) << lens.error();
  auto camera = start_camera_preview(state, testing::real_bridge(), "127.0.0.1", lens->result.url);
  ASSERT_TRUE(camera) << camera.error();
  EXPECT_NE(camera->url, usb->url);
  // The old port already refuses once the start has returned, so the replaced child is not left
  // running beside the new one.
  EXPECT_EQ(status_of(usb->url), "refused");
  EXPECT_EQ(status_of(camera->url, "bytes=10-19"), "HTTP/1.1 206 Partial Content");
  stop_current_preview(state, std::nullopt);
  EXPECT_EQ(status_of(camera->url), "refused");
  EXPECT_FALSE(state.child.has_value());

  // Each call has one bad argument and one well-formed one, so the message shows which check
  // refused it.
  EXPECT_EQ(start_camera_preview(state, testing::real_bridge(), "--x", "http://a/b").error(),
            "Luna 相機位址格式不正確：--x");
  EXPECT_EQ(start_camera_preview(state, testing::real_bridge(), "127.0.0.42", "--x").error(),
            "Luna 素材網址格式不正確：--x");
}

TEST_F(LunaMedia, UsbPreviewPathsAreCheckedBeforeAnythingStarts) {
  write_file(folder_->path() / "clip.MTS", "x");
  write_file(folder_->path() / "noext", "x");
  struct Case {
    std::string given;
    std::string want;
  };
  // The MTS file exists, so only its extension can be refused, and the message shows it in lower
  // case. The folder has no extension either but gets the "not a file" message, so that check
  // comes before the format check.
  const Case cases[] = {
      {"relative/clip.mp4", "USB 預覽來源必須是完整路徑。"},
      {(folder_->path() / "clip.MTS").string(), "不支援的 USB 預覽格式：mts"},
      {(folder_->path() / "noext").string(), "不支援的 USB 預覽格式："},
      {folder_->path().string(), "USB 預覽來源不是檔案。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(usb_preview_path(c.given).error(), c.want);
  }
  EXPECT_TRUE(
      usb_preview_path((folder_->path() / "missing.mp4").string()).error().starts_with("找不到 USB 預覽素材："));
  EXPECT_EQ(usb_preview_path(lrv_.string()).value(), fs::canonical(lrv_));
}

TEST_F(LunaMedia, FailedStartsReportTheChildsReasonAndLeaveNoLog) {
  struct Case {
    const char* name;
    std::string script;
    std::string want;
  };
  // The first script ends its stderr with blank lines: the reason reported is the last line with
  // text, trimmed, so "camera busy" and not "first". The two timeout scripts stay alive, one
  // without listening and one answering 404.
  const Case cases[] = {
      {"reason then blanks", "process.stderr.write('first\\n  camera busy  \\n\\n \\n'); process.exit(1);",
       "camera busy"},
      {"silent exit 1", "process.exit(1);", "Luna 串流預覽無法啟動（exit status: 1）。"},
      {"never listens", "setInterval(() => {}, 1000);", "Luna 串流預覽啟動逾時。"},
      // Something answers on the port, but not the child's own token.
      {"wrong server", R"(
        const port = Number(process.argv[process.argv.indexOf('--port') + 1]);
        require('http').createServer((q, r) => r.writeHead(404).end()).listen(port, '127.0.0.1');
        process.stdin.resume();)",
       "Luna 串流預覽啟動逾時。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const auto bridge = testing::fixture_bridge(folder.path(), c.script);
    // The shortened limit is for the two scripts that never become ready; each costs about 1.5
    // seconds.
    auto spawned = spawn_preview_process(bridge, LocalFileSource{lrv_}, std::chrono::milliseconds(1500));
    ASSERT_FALSE(spawned);
    EXPECT_EQ(spawned.error(), c.want);
    EXPECT_EQ(logs_left(), 0u);
  }
}

TEST_F(LunaMedia, ThumbnailsAreCachedByIdentityAndADecodeThatFailsLeavesNothing) {
  TempFolder cache;
  LunaThumbnailState state;
  const ThumbnailSettings settings{cache.path(), std::chrono::seconds(20)};
  const fs::path copy = folder_->path() / "thumb-source.mp4";
  fs::copy_file(video_, copy, fs::copy_options::overwrite_existing);
  auto first = create_usb_thumbnail(state, " " + copy.string() + " ", settings);
  ASSERT_TRUE(first) << first.error();
  EXPECT_FALSE(first->reused);
  EXPECT_GT(fs::file_size(first->path), 0u);
  auto again = create_usb_thumbnail(state, copy.string(), settings);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->reused);
  EXPECT_EQ(again->path, first->path);

  // The bytes stay the same and only the modification time moves, yet a new cache path is
  // expected: the time is part of the identity.
  fs::last_write_time(copy, fs::last_write_time(copy) + std::chrono::seconds(5));
  auto touched = create_usb_thumbnail(state, copy.string(), settings);
  ASSERT_TRUE(touched);
  EXPECT_FALSE(touched->reused);
  EXPECT_NE(touched->path, first->path);

  // A zero-sized cache file is made again.
  fs::resize_file(touched->path, 0);
  EXPECT_FALSE(create_usb_thumbnail(state, copy.string(), settings).value().reused);

  // A photo has its one frame at 0: it gets a thumbnail too.
  const fs::path photo = folder_->path() / "IMG_0001.JPG";
  auto still = platform::run_process(
      {.program = "ffmpeg",
       .args = {"-hide_banner", "-loglevel", "error", "-y", "-i", video_.string(), "-frames:v", "1", photo.string()}});
  ASSERT_TRUE(still && still->succeeded());
  auto pictured = create_usb_thumbnail(state, photo.string(), settings);
  ASSERT_TRUE(pictured) << pictured.error();
  EXPECT_GT(fs::file_size(pictured->path), 0u);
  // The extension is recognised in upper case and with a query string behind it.
  EXPECT_TRUE(is_still_picture("http://192.168.42.1/DCIM/IMG_1.JPG?x=1"));
  EXPECT_FALSE(is_still_picture("http://127.0.0.1:5/luna_1_2"));

  write_file(folder_->path() / "broken.mp4", "not a video");
  auto broken = create_usb_thumbnail(state, (folder_->path() / "broken.mp4").string(), settings);
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().starts_with("Luna 縮圖解碼")) << broken.error();
  EXPECT_EQ(create_usb_thumbnail(state, folder_->path().string(), settings).error(), "USB 縮圖來源不是檔案。");
  // Runs after the good and the failed decodes alike, so a partial file left by either would show
  // up here.
  for (const auto& entry : fs::directory_iterator(cache.path())) {
    EXPECT_FALSE(entry.path().string().ends_with(".partial.jpg")) << entry.path();
  }

  for (const char* text : {"", "http://192.168.42.1/a.LRV", "local:/x:1:2"}) {
    EXPECT_TRUE(std::regex_match(thumbnail_key(text), std::regex("[0-9a-f]{16}"))) << text;
  }
  EXPECT_NE(thumbnail_key("a"), thumbnail_key("b"));
}

TEST_F(LunaMedia, ADecodeThatStallsIsStoppedAtItsLimit) {
  TempFolder cache;
  // A "camera" that accepts and never sends a byte: FFmpeg would wait on it for ever.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(fd, 4);
  // The port was left at 0, so bind picks a free one and getsockname reads it back for the URL.
  // The length goes in as the buffer size and comes out as the size used.
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/stall.mp4";
  // No accept is needed: the kernel completes connections for a listening socket, so FFmpeg
  // connects, sends its request and waits until the limit of 1500 ms ends it.
  auto made = render_thumbnail(url, cache.path() / "stall.jpg", std::chrono::milliseconds(1500));
  ::close(fd);
  ASSERT_FALSE(made);
  EXPECT_NE(made.error().find("ffmpeg"), std::string::npos) << made.error();
  EXPECT_FALSE(fs::exists(cache.path() / "stall.partial.jpg"));
}

}  // namespace
}  // namespace korvel::camera
