/*
 * Checks the media endpoint in two layers: path resolution, range parsing and percent coding
 * through tables, then a running MediaServer over loopback sockets. The fixture rebuilds a scratch
 * tree for each test, with links leading out of the allowed folder, so refusals can be tried on
 * files that do exist. The socket tests start a server first, because the port and the secret part
 * of the address come from its own URLs. http_get carries most requests and reads until the server
 * closes; the keep-alive test opens its own socket.
 */
#include "platform/shell/media_server.h"

#include "platform/system/text.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace korvel::platform {
namespace {
namespace fs = std::filesystem;

// A scratch tree: <tmp>/allowed (the root) and <tmp>/outside, with a link from inside to outside.
class MediaTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/korvel-media-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    // Resolved paths are later compared with paths built from base. Were the temporary folder
    // itself reached through a link, those comparisons would fail without canonical here.
    base = fs::canonical(pattern);
    allowed = base / "allowed";
    outside = base / "outside";
    fs::create_directories(allowed / "sub");
    fs::create_directories(outside);
    write(allowed / "clip 1.mp4", content);
    write(outside / "secret.txt", "not yours");
    // Both links point at things that exist, so following them would succeed; a refusal then comes
    // from where they lead and not from a missing target.
    fs::create_symlink(outside / "secret.txt", allowed / "link.txt");
    fs::create_directory_symlink(outside, allowed / "escape");
  }
  // remove_all deletes the links themselves and does not follow them.
  void TearDown() override { fs::remove_all(base); }
  // The temporary stream closes at the end of the statement, so the text is in the file when write
  // returns.
  static void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

  fs::path base, allowed, outside;
  // Byte i is 'a' + i % 26, so a slice shows where it was taken: offset 10 gives 'k', and offset
  // 990 gives 'c' (990 = 38 * 26 + 2). A shift by a multiple of 26 would go unnoticed.
  std::string content = [] {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += static_cast<char>('a' + i % 26);
    return text;
  }();
};

TEST_F(MediaTree, ResolvesOnlyFilesInsideTheAllowedFolders) {
  std::vector<fs::path> roots{allowed};
  struct Case {
    std::string name;
    std::string path;
    int want_status;  // 0: served
  };
  // The statuses fall into three groups: 400 for the form of the path (relative, or with a "." or
  // ".." segment, even if it would end at an allowed file), 403 for an existing file that really
  // lies outside the roots, 404 for what is missing or is a folder. Joining with / does not
  // normalise, so the dot segments reach the resolver.
  const std::vector<Case> cases = {
      {"file inside", (allowed / "clip 1.mp4").string(), 0},
      {"relative path", "allowed/clip 1.mp4", 400},
      {"dot-dot segment", (allowed / "sub" / ".." / "clip 1.mp4").string(), 400},
      {"dot-dot escaping", (allowed / ".." / "outside" / "secret.txt").string(), 400},
      {"dot segment", (allowed / "." / "clip 1.mp4").string(), 400},
      {"outside the roots", (outside / "secret.txt").string(), 403},
      {"link to a file outside", (allowed / "link.txt").string(), 403},
      {"through a folder link", (allowed / "escape" / "secret.txt").string(), 403},
      {"missing file", (allowed / "gone.mp4").string(), 404},
      {"a folder", (allowed / "sub").string(), 404},
      {"sibling with the root as prefix", (base / "allowed-not" / "x").string(), 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto resolved = resolve_media_path(c.path, roots);
    if (c.want_status == 0) {
      ASSERT_TRUE(resolved) << resolved.error().reason;
      // The clip is the only served case, so the expected path is fixed here; another case with
      // status 0 would need a field for its own.
      EXPECT_EQ(*resolved, allowed / "clip 1.mp4");
    } else {
      ASSERT_FALSE(resolved);
      EXPECT_EQ(resolved.error().status, c.want_status) << resolved.error().reason;
    }
  }
  // The sibling gave 404 above because it was absent. Once it exists the answer must be 403: a
  // plain text comparison would find ".../allowed" at the start of ".../allowed-not/x" and let it
  // through.
  fs::create_directories(base / "allowed-not");
  write(base / "allowed-not" / "x", "x");
  EXPECT_EQ(resolve_media_path((base / "allowed-not" / "x").string(), roots).error().status, 403);
}

TEST(MediaRangeTest, ReadsSingleRangesAndFallsBackToTheWholeFile) {
  struct Case {
    std::string header;
    RangeRequest want;
  };
  // Ranges are inclusive and the size is 1000, so the last byte is 999. A suffix counts from the
  // end: "-10" starts at 1000 - 10 = 990, and "-5000" is cut to start at 0. An end past the file
  // is cut to 999, but a start at 1000 or an empty suffix is unsatisfiable. Lists, reversed
  // bounds, other units and unreadable numbers are ignored in favour of the whole file.
  const std::vector<Case> cases = {
      {"", WholeFile{}},
      {"bytes=0-99", ByteRange{0, 99}},
      {"bytes=100-", ByteRange{100, 999}},
      {"bytes=-10", ByteRange{990, 999}},
      {"bytes=-5000", ByteRange{0, 999}},
      {"bytes=900-5000", ByteRange{900, 999}},
      {"Bytes=5-5", ByteRange{5, 5}},
      {"bytes= 7 - 8", ByteRange{7, 8}},
      {"bytes=1000-", Unsatisfiable{}},
      {"bytes=-0", Unsatisfiable{}},
      {"bytes=0-1,5-9", WholeFile{}},
      {"bytes=9-1", WholeFile{}},
      {"bytes=a-b", WholeFile{}},
      {"items=0-1", WholeFile{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(parse_range_header(c.header, 1000), c.want);
  }
}

TEST(MediaUrlTest, EncodesAndDecodesPaths) {
  // Escaping works on UTF-8 bytes, so one Chinese character gives three escapes. Slashes stay as
  // separators, while "#" has to be escaped or a URL would end its path there.
  EXPECT_EQ(percent_encode_path("/home/u/我的 影片#1.mp4"), "/home/u/%E6%88%91%E7%9A%84%20%E5%BD%B1%E7%89%87%231.mp4");
  EXPECT_EQ(percent_decode("/home/u/%E6%88%91%20a%2fb"), "/home/u/我 a/b");
  // Two ways to be malformed: digits that are not hexadecimal, and an escape cut off by the end of
  // the text. Both give no value, not a partly decoded string.
  EXPECT_FALSE(percent_decode("%zz"));
  EXPECT_FALSE(percent_decode("abc%4"));
}

// A status of 0 means that no connection was made or the answer was too short to hold a status, so
// it cannot match an expected HTTP code.
struct HttpReply {
  int status = 0;
  std::string head;
  std::string body;
};

// Sends one request and collects the whole answer. An empty host stands for the server's own
// address. No Content-Length is added for the body: a caller that sends one must pass the header
// itself.
HttpReply http_get(std::uint16_t port, const std::string& target, const std::vector<std::string>& headers = {},
                   const std::string& method = "GET", const std::string& host = "", const std::string& body = "") {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return {};
  }
  // "Connection: close" is what ends the read loop below: recv returns 0 only when the server
  // closes, so on a connection kept open it would go on waiting.
  std::string request = fmt::format("{} {} HTTP/1.1\r\nHost: {}\r\nConnection: close\r\n", method, target,
                                    host.empty() ? fmt::format("127.0.0.1:{}", port) : host);
  for (const auto& header : headers) request += header + "\r\n";
  request += "\r\n" + body;
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string all;
  char buffer[4096];
  ssize_t got;
  while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) all.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  HttpReply reply;
  // Without a blank line, split is npos: the head then takes everything received and the body
  // stays empty.
  auto split = all.find("\r\n\r\n");
  reply.head = all.substr(0, split);
  reply.body = split == std::string::npos ? "" : all.substr(split + 4);
  // "HTTP/1.1 " is nine characters long, so the three digits of the status start at index 9.
  if (all.size() > 12) reply.status = std::stoi(all.substr(9, 3));
  return reply;
}

TEST_F(MediaTree, ServesRangesWithCorsAndRefusesWhatIsNotAllowed) {
  auto started = MediaServer::start({{allowed}, "korvel://localhost"});
  ASSERT_TRUE(started) << started.error();
  MediaServer& server = **started;
  const std::string url = server.url_for_path(allowed / "clip 1.mp4");
  // http_get wants only path and query, so scheme, host and port are cut off; the check before the
  // cut makes sure that exactly those are removed.
  const std::string prefix = fmt::format("http://127.0.0.1:{}", server.port());
  ASSERT_TRUE(url.starts_with(prefix));
  const std::string target = url.substr(prefix.size());

  auto whole = http_get(server.port(), target, {"Origin: korvel://localhost"});
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.body, content);
  EXPECT_NE(whole.head.find("Content-Type: video/mp4"), std::string::npos);
  EXPECT_NE(whole.head.find("Access-Control-Allow-Origin: korvel://localhost"), std::string::npos);
  EXPECT_NE(whole.head.find("Accept-Ranges: bytes"), std::string::npos);

  // An open end runs to the last byte: 1000 - 990 = 10 bytes, reported as 990-999 of 1000. This
  // request also leaves out Origin, unlike the one above.
  auto part = http_get(server.port(), target, {"Range: bytes=990-"});
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.body, content.substr(990));
  EXPECT_NE(part.head.find("Content-Range: bytes 990-999/1000"), std::string::npos);
  EXPECT_EQ(part.head.find("Access-Control-Allow-Origin"), std::string::npos) << "no origin, no CORS header";

  auto middle = http_get(server.port(), target, {"Range: bytes=10-19"});
  EXPECT_EQ(middle.status, 206);
  EXPECT_EQ(middle.body, content.substr(10, 10));

  // With 416 the "*" stands in for the range, and the total still tells the client the real size.
  auto beyond = http_get(server.port(), target, {"Range: bytes=5000-"});
  EXPECT_EQ(beyond.status, 416);
  EXPECT_NE(beyond.head.find("Content-Range: bytes */1000"), std::string::npos);

  auto head = http_get(server.port(), target, {}, "HEAD");
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.body.empty());

  // The secret sits in the path before "?" and the file in the query after it. Each refusal below
  // keeps one half of the valid target and replaces or drops the other, so the status can be
  // traced to that half.
  const std::string query = target.substr(target.find('?'));
  struct Refusal {
    std::string name;
    std::string target;
    int want;
  };
  const std::vector<Refusal> refusals = {
      {"no secret", "/media/" + query, 403},
      {"wrong secret", "/media/" + std::string(48, '0') + query, 403},
      {"no path", target.substr(0, target.find('?')), 400},
      {"dot-dot",
       target.substr(0, target.find('?')) +
           "?path=" + percent_encode_path((allowed / "..").string() + "/outside/secret.txt"),
       400},
      {"outside",
       target.substr(0, target.find('?')) + "?path=" + percent_encode_path((outside / "secret.txt").string()), 403},
      {"link out", target.substr(0, target.find('?')) + "?path=" + percent_encode_path((allowed / "link.txt").string()),
       403},
      {"missing", target.substr(0, target.find('?')) + "?path=" + percent_encode_path((allowed / "nope.mp4").string()),
       404},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    auto reply = http_get(server.port(), refusal.target);
    EXPECT_EQ(reply.status, refusal.want);
    // The status alone would not show a leak, so the body is also searched for the text of the
    // outside file.
    EXPECT_EQ(reply.body.find("not yours"), std::string::npos);
  }
  // The target is the valid one here: a foreign Host alone is enough for 421, and an unsupported
  // method alone for 405.
  EXPECT_EQ(http_get(server.port(), target, {}, "GET", "attacker.example:80").status, 421);
  EXPECT_EQ(http_get(server.port(), target, {}, "DELETE").status, 405);
}

TEST_F(MediaTree, KeepsAConnectionOpenForSeveralRequests) {
  auto started = MediaServer::start({{allowed}, "korvel://localhost"});
  ASSERT_TRUE(started);
  MediaServer& server = **started;
  const std::string url = server.url_for_path(allowed / "clip 1.mp4");
  const std::string target = url.substr(url.find("/media/"));
  // http_get asks for a close with each request, so this test needs a socket of its own.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(server.port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Both requests go out in one send. Only the second asks for a close, so the server has to keep
  // the connection after the first answer, and the read loop still ends after the second.
  std::string two = fmt::format(
      "GET {0} HTTP/1.1\r\nHost: 127.0.0.1:{1}\r\nRange: bytes=0-2\r\n\r\n"
      "GET {0} HTTP/1.1\r\nHost: 127.0.0.1:{1}\r\nRange: bytes=3-5\r\nConnection: close\r\n\r\n",
      target, server.port());
  ::send(fd, two.data(), two.size(), MSG_NOSIGNAL);
  std::string all;
  char buffer[4096];
  ssize_t got;
  while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) all.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  auto first_body = all.find("\r\n\r\n");
  ASSERT_NE(first_body, std::string::npos);
  // The first body, bytes 0 to 2, starts four characters past the first blank line. The second,
  // bytes 3 to 5, must end the stream straight after its own headers.
  EXPECT_EQ(all.substr(first_body + 4, 3), "abc");
  EXPECT_TRUE(all.ends_with("\r\n\r\ndef")) << all;
}

// Raw-body commands reach the registry through the endpoint: only from the page origin, with the
// secret, headers checked before the body is read, answers as the page scheme gives them.
TEST_F(MediaTree, CarriesCommandsFromThePageOriginOnly) {
  MediaServerConfig config{{allowed}, "korvel://localhost"};
  // The limit is low but still above the 1200 bytes of the nested case at the end, so that case is
  // refused for its depth and not for its size.
  config.max_command_body = 4096;
  auto started = MediaServer::start(config);
  ASSERT_TRUE(started);
  MediaServer& server = **started;
  std::vector<CommandRequest> seen;
  std::mutex seen_mutex;
  // Without hooks nothing is dispatched.
  const std::string base = server.command_base_url().substr(server.command_base_url().find("/ipc/"));
  EXPECT_EQ(http_get(server.port(), base + "echo", {"Origin: korvel://localhost", "Content-Length: 0"}, "POST").status,
            404);
  // The first hook records the request before answering, so the size of seen shows what got
  // through. It reverses raw bytes and wraps JSON in "got", which proves that the answer came from
  // here. The second hook sees the headers: a text refuses the request, nullopt lets it go on.
  server.set_command_hooks(
      [&](CommandRequest request, CommandReply reply) {
        std::lock_guard lock(seen_mutex);
        seen.push_back(request);
        if (request.name == "fail") return reply(CommandFailure{"失敗了"});
        if (const Bytes* bytes = request.bytes()) return reply(Bytes(bytes->rbegin(), bytes->rend()));
        reply(nlohmann::json{{"got", *request.json()}});
      },
      [](const CommandRequest& request) -> std::optional<std::string> {
        if (request.header("x-width") == "99999") return std::string("畫面尺寸不合理");
        return std::nullopt;
      });
  const std::vector<std::string> page = {"Origin: korvel://localhost", "Content-Type: application/octet-stream"};
  // Takes its list by value, so page stays unchanged and nested calls can add several headers.
  auto with = [&](std::vector<std::string> headers, std::string more) {
    headers.push_back(std::move(more));
    return headers;
  };

  auto echoed = http_get(server.port(), base + "echo",
                         with(with(page, "Content-Length: 3"), "X-Korvel-Window: text-studio"), "POST", "", "abc");
  EXPECT_EQ(echoed.status, 200);
  EXPECT_EQ(echoed.body, "cba");
  EXPECT_NE(echoed.head.find("Access-Control-Allow-Origin: korvel://localhost"), std::string::npos);
  EXPECT_NE(echoed.head.find("application/octet-stream"), std::string::npos);

  // The name travels percent-encoded and must arrive decoded, which seen[1] confirms below.
  auto json = http_get(server.port(), base + "%E5%8C%AF%E5%85%A5",
                       {"Origin: korvel://localhost", "Content-Type: application/json", "Content-Length: 9"}, "POST",
                       "", R"({"a":[1]})");
  EXPECT_EQ(json.status, 200);
  EXPECT_EQ(nlohmann::json::parse(json.body), (nlohmann::json{{"got", {{"a", {1}}}}}));

  // A lone surrogate escape (a string cut inside a pair) reads as U+FFFD.
  const std::string cut = R"({"label":"\ud83d\ude00\ud83d"})";
  auto mended = http_get(
      server.port(), base + "echo",
      {"Origin: korvel://localhost", "Content-Type: application/json", fmt::format("Content-Length: {}", cut.size())},
      "POST", "", cut);
  EXPECT_EQ(mended.status, 200);
  EXPECT_EQ(nlohmann::json::parse(mended.body), (nlohmann::json{{"got", {{"label", "😀\xEF\xBF\xBD"}}}}));

  auto failed = http_get(server.port(), base + "fail", with(page, "Content-Length: 0"), "POST");
  EXPECT_EQ(failed.status, 400);
  EXPECT_EQ(failed.body, "失敗了");

  // The server answers the preflight itself, naming the requested headers as allowed; the count of
  // four below shows that the hook did not see it.
  auto preflight = http_get(server.port(), base + "echo",
                            {"Origin: korvel://localhost", "Access-Control-Request-Method: POST",
                             "Access-Control-Request-Headers: content-type,x-width"},
                            "OPTIONS");
  EXPECT_EQ(preflight.status, 204);
  EXPECT_NE(preflight.head.find("Access-Control-Allow-Headers: content-type,x-width"), std::string::npos);
  EXPECT_NE(preflight.head.find("Access-Control-Allow-Methods: POST, OPTIONS"), std::string::npos);

  // Declared outside the block so that the count outlives the lock. The lock must be released
  // before the refusals are sent, because the handler takes the same mutex if a request does reach
  // it.
  std::size_t dispatched;
  {
    std::lock_guard lock(seen_mutex);
    dispatched = seen.size();
    // The two echoes, the encoded name and "fail". The last sent no window header, so its label
    // falls back to "main".
    ASSERT_EQ(dispatched, 4u);
    EXPECT_EQ(seen[0].window_label, "text-studio");
    EXPECT_EQ(seen[0].header("content-type"), "application/octet-stream");
    EXPECT_EQ(seen[1].name, "匯入");
    EXPECT_EQ(seen[3].window_label, "main");
  }

  // Refusals: none of these reaches the registry, and none reads a body it was not sent.
  const std::string secret_less = "/ipc/not-the-secret/echo";
  struct Refusal {
    const char* name;
    std::string target;
    std::vector<std::string> headers;
    std::string method;
    int status;
    std::string body;
  };
  // "too large" and "headers refused" announce a body that is never sent. A server that waited for
  // it would leave http_get stuck in recv, so the answer has to come from the headers alone.
  const Refusal refusals[] = {
      {"another origin", base + "echo", {"Origin: https://example.com", "Content-Length: 0"}, "POST", 403, ""},
      {"no origin", base + "echo", {"Content-Length: 0"}, "POST", 403, ""},
      {"wrong secret", secret_less, with(page, "Content-Length: 0"), "POST", 403, ""},
      {"not a POST", base + "echo", page, "GET", 405, ""},
      {"no length", base + "echo", page, "POST", 411, ""},
      {"too large", base + "echo", with(page, "Content-Length: 2000000000"), "POST", 413, ""},
      {"headers refused", base + "echo", with(with(page, "Content-Length: 500"), "x-width: 99999"), "POST", 400,
       "畫面尺寸不合理"},
  };
  for (const auto& refusal : refusals) {
    auto reply = http_get(server.port(), refusal.target, refusal.headers, refusal.method);
    EXPECT_EQ(reply.status, refusal.status) << refusal.name;
    // An empty body in the table means that the text is not compared.
    if (!refusal.body.empty()) {
      EXPECT_EQ(reply.body, refusal.body) << refusal.name;
    }
  }
  // Arguments nested past the limit are refused before anything parses or walks them.
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  // 600 open brackets exceed the limit of 512, while the length header is correct and the request
  // is otherwise valid.
  auto too_deep = http_get(
      server.port(), base + "echo",
      {"Origin: korvel://localhost", "Content-Type: application/json", fmt::format("Content-Length: {}", deep.size())},
      "POST", "", deep);
  EXPECT_EQ(too_deep.status, 400);
  EXPECT_EQ(too_deep.body, "command echo: the arguments are nested deeper than 512 levels");
  std::lock_guard lock(seen_mutex);
  EXPECT_EQ(seen.size(), dispatched);
}

}  // namespace
}  // namespace korvel::platform
