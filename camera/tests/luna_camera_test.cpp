/*
 * Tests the camera side: reading a bridge script's reply, running the script, vetting host,
 * storage and file names, probing ports, listing, downloading and choosing the import folder.
 * Where a script is needed, testing::fixture_bridge gets a few lines of JavaScript that play the
 * camera's part, so the calls run a real child process without a camera. Each test builds its own
 * temporary folders and sockets and shares no state with the others. Messages are compared as
 * text, whole or by their beginning, so rewording one in the code fails here.
 */
#include "camera/luna_camera.h"

#include "camera/luna_import_destination.h"
#include "camera/tests/luna_test_support.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvel::camera {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// The exit status is judged before the output: in "JSON and exit 1" the last line is valid JSON,
// yet the trimmed error text becomes the message. When that text is blank as well, a fixed message
// takes its place.
TEST(LunaBridgeReply, ReadsTheLastNonBlankLineOrExplainsWhyNot) {
  struct Case {
    const char* name;
    bool succeeded;
    std::string out;
    std::string err;
    std::string want_json;   // when the reply reads
    std::string want_error;  // the message's beginning otherwise
  };
  const Case cases[] = {
      {"progress then JSON then blanks", true, "progress 10%\n{\"a\":1}\n\n  \n", "", R"({"a":1})", ""},
      {"carriage returns", true, "step\r\n{\"a\":1}\r\n\r\n", "", R"({"a":1})", ""},
      {"JSON and exit 1", false, "{\"a\":1}\n", "  camera refused  \n", "", "camera refused"},
      {"silent exit 1", false, "{\"a\":1}\n", " \n", "", "Luna 匯入模組執行失敗。"},
      {"nothing printed", true, "\n \n", "", "", "Luna 匯入模組沒有回傳結果。"},
      {"last line a word", true, "{\"a\":1}\nhello\n", "", "", "Luna 匯入模組結果格式錯誤："},
      {"not UTF-8", true, "{\"a\":\"\xff\"}\n", "", "", "Luna 匯入模組回傳了無法解析的文字。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto reply = read_bridge_reply(c.succeeded, c.out, c.err);
    // An empty want_json marks a case that must fail, so each row fills just one of the two
    // expectations.
    if (!c.want_json.empty()) {
      ASSERT_TRUE(reply) << reply.error();
      EXPECT_EQ(*reply, nlohmann::json::parse(c.want_json));
    } else {
      ASSERT_FALSE(reply);
      // Only the beginning is compared, because one of the messages continues with the JSON
      // parser's own wording.
      EXPECT_TRUE(reply.error().starts_with(c.want_error)) << reply.error();
      if (std::string(c.name) == "last line a word") {
        EXPECT_GT(reply.error().size(), c.want_error.size());  // the reader's own words follow
      }
    }
  }
}

TEST(LunaBridgeRunner, RunsTheScriptWithItsArgumentsAndStopsOneThatHangs) {
  TempFolder folder;
  // The script prints a progress line before the JSON and a blank line after it, so this run also
  // passes through the last-non-blank-line rule.
  const auto echo = testing::fixture_bridge(folder.path(), R"(
    process.stdout.write('working\n' + JSON.stringify({args: process.argv.slice(2), cwd: process.cwd()}) + '\n\n');
  )");
  auto reply = run_bridge(echo, {"list", "--host", "--x"}, std::chrono::seconds(20));
  ASSERT_TRUE(reply) << reply.error();
  // slice(2) drops the interpreter and the script path. What remains must equal the given list,
  // which shows that "--host" and "--x" reach the script unchanged.
  EXPECT_EQ((*reply)["args"], nlohmann::json({"list", "--host", "--x"}));
  // The child reports its working directory with links resolved, so the expected folder is made
  // canonical as well; a temporary folder reached through a link would otherwise compare unequal.
  EXPECT_EQ(fs::path((*reply)["cwd"].get<std::string>()),
            fs::canonical(folder.path() / "runtime" / "scripts" / "luna-camera"));

  TempFolder hang_folder;
  // The interval keeps the script's event loop alive for good, so only the 600 ms limit below can
  // end it.
  const auto hang = testing::fixture_bridge(hang_folder.path(), "setInterval(() => {}, 1000);");
  auto stopped = run_bridge(hang, {"list"}, std::chrono::milliseconds(600));
  ASSERT_FALSE(stopped);
  EXPECT_NE(stopped.error().find("沒有結束，已停止"), std::string::npos) << stopped.error();

  TempFolder empty;
  // Neither given location holds a script. The message names the script path below the first
  // folder, not the second path.
  auto missing = luna_bridge_path({empty.path(), empty.path() / "nowhere.cjs"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            "找不到 Luna 匯入模組：" + (empty.path() / "runtime/scripts/luna-camera/luna-camera-bridge.cjs").string());
}

// An absent and a blank host both give the default address, and outer spaces are trimmed. An IPv6
// address comes back in its short form, so the fully written loopback address turns into "::1".
// Whatever is not a numeric address is refused, host names included, and the message repeats it.
TEST(LunaCameraHost, AcceptsAddressesOnly) {
  struct Case {
    std::optional<std::string> given;
    std::string want;
    bool ok;
  };
  const Case cases[] = {
      {std::nullopt, "192.168.42.1", true},
      {"   ", "192.168.42.1", true},
      {"  192.168.42.1 ", "192.168.42.1", true},
      {"0000:0000:0000:0000:0000:0000:0000:0001", "::1", true},
      {"camera.local", "Luna 相機位址格式不正確：camera.local", false},
      {"--x", "Luna 相機位址格式不正確：--x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given.value_or("(absent)"));
    auto host = camera_host(c.given);
    EXPECT_EQ(host.has_value(), c.ok);
    EXPECT_EQ(host ? *host : host.error(), c.want);
  }
}

// A listener on 127.0.0.42 at a port the system picks.
class Listener {
 public:
  // The zeroed address leaves the port at 0, which lets the system choose a free one; getsockname
  // then reads the choice back. No accept call is needed, since the kernel completes connections
  // to a listening socket by itself, up to the backlog.
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.42", &address.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 4);
    // Passed in as the buffer's size and overwritten with the length of the address returned.
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    // The socket address holds the port in network byte order, while callers want a plain number.
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { ::close(fd_); }
  [[nodiscard]] std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

TEST(LunaConnectionCheck, ReportsEachPortAndNamesNoHostName) {
  Listener media;
  Listener control;
  std::uint16_t closed = 0;
  {
    // The listener closes at the end of this block, which leaves a port number that was valid a
    // moment ago and that nobody listens on now.
    Listener gone;
    closed = gone.port();
  }
  auto both = check_camera_connection("127.0.0.42", {media.port(), control.port()});
  ASSERT_TRUE(both);
  // The whole object is compared, so an added, renamed or dropped field fails here too.
  EXPECT_EQ(to_json(*both), nlohmann::json::parse(R"({"host":"127.0.0.42","httpAvailable":true,"controlAvailable":true,
              "connected":true,"message":"已找到 Luna Ultra，相機的媒體與控制連線都可使用。"})"));

  // One open port of two is reported as such but does not count as connected. The spaces around
  // the address must not matter.
  auto one = check_camera_connection(" 127.0.0.42 ", {media.port(), closed});
  ASSERT_TRUE(one);
  EXPECT_TRUE(one->http_available);
  EXPECT_FALSE(one->control_available);
  EXPECT_FALSE(one->connected);
  EXPECT_EQ(one->message, "已找到部分 Luna 服務，請稍候數秒後再檢查一次。");

  auto none = check_camera_connection("127.0.0.42", {closed, closed});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->message, "尚未找到 Luna Ultra。請先讓電腦連上相機建立的 Wi\u2011Fi。");

  // Both ports are open here, so the refusal can only come from the form of the host.
  auto name = check_camera_connection("camera.local", {media.port(), control.port()});
  ASSERT_FALSE(name);
  EXPECT_EQ(name.error(), "Luna 相機位址格式不正確：camera.local");
}

// An absent storage id means the internal storage, but an empty one is an error, and the match is
// case-sensitive after trimming.
TEST(LunaCameraNames, StorageIdsAndDownloadNames) {
  EXPECT_EQ(normalize_storage_id(std::nullopt).value(), "storage_internal");
  EXPECT_EQ(normalize_storage_id(" sdcard ").value(), "sdcard");
  EXPECT_EQ(normalize_storage_id("SDCARD").error(), "不支援的 Luna 儲存位置：SDCARD");
  EXPECT_EQ(normalize_storage_id("").error(), "不支援的 Luna 儲存位置：");

  struct Case {
    const char* given;
    const char* want;
  };
  // Folders before the name are dropped, and so are a trailing slash and "." parts: "clip.mov/./"
  // gives "clip.mov". ".mp4" counts as a name without an extension and is refused as a format.
  // "a/.." and "/" leave no name at all and get the other message.
  const Case cases[] = {
      {"DCIM/100/VID_0001.MP4", "VID_0001.MP4"},
      {"clip.mov/./", "clip.mov"},
      {"notes.txt", "不支援的 Luna 素材格式：notes.txt"},
      {"README", "不支援的 Luna 素材格式：README"},
      {".mp4", "不支援的 Luna 素材格式：.mp4"},
      {"   ", "Luna 素材檔名不正確。"},
      {"/", "Luna 素材檔名不正確。"},
      {"a/..", "Luna 素材檔名不正確。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    auto name = safe_download_name(c.given);
    EXPECT_EQ(name ? *name : name.error(), c.want);
  }
}

// One script serves both halves: it returns a complete record, except that for "sdcard" it deletes
// cameraPath, which is required.
TEST(LunaCameraMediaList, ReadsRecordsAndRefusesOneThatDoesNotFit) {
  TempFolder folder;
  const auto bridge = testing::fixture_bridge(folder.path(), R"(
    const storage = process.argv[process.argv.indexOf('--storage') + 1];
    const item = {id: 'a', cameraPath: '/DCIM/VID_1.MP4', name: 'VID_1.MP4', kind: 'video', extension: 'mp4',
                  sourceUrl: 'http://192.168.42.1/VID_1.MP4', storageId: storage, extra: 1};
    if (storage === 'sdcard') delete item.cameraPath;
    console.log(JSON.stringify({items: [item]}));
  )");
  auto list = list_camera_media(bridge, std::nullopt, std::nullopt);
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 1u);
  // The script copies its --storage argument into the record, so this shows that the default id
  // was really passed on.
  EXPECT_EQ((*list)[0]["storageId"], "storage_internal");
  // Records are rebuilt from known fields: an optional one the script left out appears as null,
  // and an unknown one such as "extra" disappears.
  EXPECT_TRUE((*list)[0]["previewUrl"].is_null());
  EXPECT_TRUE((*list)[0]["capturedAt"].is_null());
  EXPECT_FALSE((*list)[0].contains("extra"));

  auto broken = list_camera_media(bridge, std::nullopt, "sdcard");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "無法讀取 Luna 素材清單：missing field `cameraPath`");
  // Host and storage id are both wrong here; the host's message wins, so the host is checked
  // first.
  EXPECT_EQ(list_camera_media(bridge, "camera.local", "SDCARD").error(), "Luna 相機位址格式不正確：camera.local");
}

TEST(LunaCameraDownload, LandsUnderTheLastNameAndTrustsOnlyThatFile) {
  TempFolder folder;
  TempFolder target;
  // Writes the file it was told to, or (for a URL ending in "/elsewhere") reports another path.
  const auto bridge = testing::fixture_bridge(folder.path(), R"(
    const fs = require('fs');
    const arg = (n) => process.argv[process.argv.indexOf(n) + 1];
    const destination = arg('--destination');
    if (arg('--url').endsWith('/elsewhere')) {
      console.log(JSON.stringify({path: '/etc/passwd', bytes: 1, reused: false}));
    } else if (arg('--url').endsWith('/negative')) {
      console.log(JSON.stringify({path: destination, bytes: -1, reused: false}));
    } else {
      const reused = fs.existsSync(destination);
      fs.writeFileSync(destination, 'video');
      console.log(JSON.stringify({path: destination, bytes: 5, reused}));
    }
  )");
  DownloadRequest request{std::nullopt, "http://192.168.42.1/DCIM/100/VID_0001.MP4", "DCIM/100/VID_0001.MP4",
                          std::nullopt, target.path().string()};
  // The requested name carries folders, but the file lands directly in the target under its last
  // part.
  auto first = download_camera_media(bridge, request);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ((*first)["path"], (target.path() / "VID_0001.MP4").string());
  EXPECT_EQ((*first)["reused"], false);
  // The script reports reuse when the destination exists. Getting true means the second call asked
  // for the same path and picked no numbered name.
  auto second = download_camera_media(bridge, request);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ((*second)["reused"], true);

  // The script now claims a path other than the one it was told to write. The call must fail and
  // name that path.
  request.source_url = "http://192.168.42.1/elsewhere";
  auto elsewhere = download_camera_media(bridge, request);
  ASSERT_FALSE(elsewhere);
  EXPECT_NE(elsewhere.error().find("/etc/passwd"), std::string::npos);

  // The path is right this time and only the byte count is impossible, so the reply is refused for
  // its content.
  request.source_url = "http://192.168.42.1/negative";
  auto negative = download_camera_media(bridge, request);
  ASSERT_FALSE(negative);
  EXPECT_TRUE(negative.error().starts_with("無法確認 Luna 素材下載結果：")) << negative.error();

  request.source_url = "--x";
  EXPECT_EQ(download_camera_media(bridge, request).error(), "Luna 素材網址格式不正確：--x");
  // The URL is made well-formed again first, so the error that follows can only concern the file
  // name.
  request.source_url = "http://192.168.42.1/notes.txt";
  request.file_name = "notes.txt";
  EXPECT_EQ(download_camera_media(bridge, request).error(), "不支援的 Luna 素材格式：notes.txt");
}

TEST(LunaImportDestination, ProjectFolderVideosFolderAndChosenFolder) {
  TempFolder folder;
  const fs::path videos = folder.path() / "Videos";
  namespace dest = luna_import_destination;
  // An absolute project path, once trimmed, puts the import inside the project. A relative one is
  // ignored in favour of the videos folder, and without that folder there is only an error.
  EXPECT_EQ(dest::default_directory("  /p/proj  ", videos).value(), fs::path("/p/proj/media/luna-camera"));
  EXPECT_EQ(dest::default_directory("relative/proj", videos).value(), videos / "柯維 AI 剪輯器" / "Luna Ultra 匯入");
  EXPECT_TRUE(dest::default_directory(std::nullopt, std::nullopt).error().starts_with("無法取得預設 Luna 匯入位置："));
  // default_directory merely computes a path; nothing has been created up to here.
  EXPECT_FALSE(fs::exists(videos));

  // resolve_directory falls back in the same way but also creates the folder, parents included.
  auto made = dest::resolve_directory(std::nullopt, "relative", videos);
  ASSERT_TRUE(made) << made.error();
  EXPECT_TRUE(fs::is_directory(videos / "柯維 AI 剪輯器" / "Luna Ultra 匯入"));

  testing::write_file(folder.path() / "file", "x");
  // The chosen folder is an existing plain file, so creating a directory there must fail.
  auto onto_file = dest::resolve_directory(std::nullopt, (folder.path() / "file").string(), videos);
  ASSERT_FALSE(onto_file);
  EXPECT_TRUE(onto_file.error().starts_with("無法建立 Luna 素材資料夾：")) << onto_file.error();
}

}  // namespace
}  // namespace korvel::camera
