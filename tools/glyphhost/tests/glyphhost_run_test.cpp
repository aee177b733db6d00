// Runs glyphhost with the embedded text-render page and talks to it line by line.
#include <cairo.h>
#include <gio/gio.h>
#include <gio/gunixinputstream.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const char* kProject =
    R"({"fps":30,"styleGuide":{"aspectRatio":"16:9","canvasSize":{"width":1920,"height":1080}},"clips":[{"id":"clip_t","assetId":"","trackId":"v2","timelineStartFrame":0,"sourceInFrame":0,"sourceOutFrame":60,"label":"t","text":"卡片 Card","textStyle":{"fontSize":160,"yPercent":50,"color":"#ffd34e","glow":{"enabled":true,"color":"#ff3366","blur":24,"opacity":0.9}}}]})";

// One running glyphhost with its pipes; killed at the end of the test when still running.
class Glyphhost {
 public:
  explicit Glyphhost(const fs::path& home) {
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(
        static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE));
    g_subprocess_launcher_setenv(launcher, "HOME", home.c_str(), TRUE);
    g_subprocess_launcher_setenv(launcher, "XDG_CACHE_HOME", (home / "cache").c_str(), TRUE);
    g_subprocess_launcher_setenv(launcher, "XDG_RUNTIME_DIR", home.c_str(), TRUE);
    GError* error = nullptr;
    process_ = g_subprocess_launcher_spawn(launcher, &error, GLYPHHOST_PATH, nullptr);
    g_object_unref(launcher);
    if (error) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return;
    }
    out_ = g_unix_input_stream_get_fd(G_UNIX_INPUT_STREAM(g_subprocess_get_stdout_pipe(process_)));
  }
  ~Glyphhost() {
    if (process_) {
      g_subprocess_force_exit(process_);
      g_subprocess_wait(process_, nullptr, nullptr);
      g_object_unref(process_);
    }
  }

  void send(const std::string& line) {
    const std::string text = line + "\n";
    g_output_stream_write_all(g_subprocess_get_stdin_pipe(process_), text.data(), text.size(), nullptr, nullptr,
                              nullptr);
    g_output_stream_flush(g_subprocess_get_stdin_pipe(process_), nullptr, nullptr);
  }
  void send_request(const json& request) { send(request.dump()); }

  // The next reply line, or nothing after `seconds`.
  std::optional<json> next(int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (true) {
      if (const auto feed = buffer_.find('\n'); feed != std::string::npos) {
        auto line = buffer_.substr(0, feed);
        buffer_.erase(0, feed + 1);
        return json::parse(line);
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd wait{out_, POLLIN, 0};
      if (::poll(&wait, 1, static_cast<int>(left)) <= 0) continue;
      char chunk[4096];
      const auto n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  int wait_exit() {
    g_subprocess_wait(process_, nullptr, nullptr);
    return g_subprocess_get_if_exited(process_) ? g_subprocess_get_exit_status(process_) : -1;
  }
  [[nodiscard]] int pid() const { return std::stoi(g_subprocess_get_identifier(process_)); }

 private:
  GSubprocess* process_ = nullptr;
  int out_ = -1;
  std::string buffer_;
};

fs::path scratch(const char* name) {
  auto dir = fs::temp_directory_path() / (std::string("glyphhost-") + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

json frame(int id, const fs::path& out, int width = 480, int height = 270) {
  json raw = {{"type", "frame"}, {"clipId", "clip_t"}, {"frameOffset", 0}, {"width", width}, {"height", height}};
  return {{"id", id},       {"type", "frame"},  {"raw", raw.dump()},
          {"width", width}, {"height", height}, {"outputPath", out.string()}};
}

TEST(GlyphhostRun, AnswersInOrderPhotographsCardsAndReusesUnchangedFrames) {
  const auto dir = scratch("run");
  Glyphhost host(dir);
  const auto ready = host.next();
  ASSERT_TRUE(ready);
  EXPECT_EQ(*ready, (json{{"id", nullptr}, {"ok", true}, {"event", "ready"}}));

  // Lines that are not JSON objects get no answer: the next reply is the next valid request's.
  host.send("not json");
  host.send("[1,2]");
  host.send("");
  host.send_request(json{{"id", 1}, {"type", "frame"}, {"raw", "{}"}});
  auto reply = host.next();
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)["id"], 1);
  EXPECT_EQ((*reply)["error"], "frame: missing outputPath");

  host.send_request(json{{"id", 2}, {"type", "load"}, {"url", "korvel://localhost/text-render.html"}});
  reply = host.next();
  ASSERT_TRUE(reply);
  ASSERT_EQ((*reply)["ok"], true) << reply->dump();

  host.send_request(frame(3, dir / "early.png"));
  reply = host.next();
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)["ok"], false);
  EXPECT_NE((*reply)["error"].get<std::string>().find("text-render: project not loaded"), std::string::npos)
      << reply->dump();
  EXPECT_FALSE(fs::exists(dir / "early.png"));

  host.send_request(json{
      {"id", 4}, {"type", "project"}, {"raw", json{{"type", "project"}, {"project", json::parse(kProject)}}.dump()}});
  reply = host.next();
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)["ok"], true) << reply->dump();

  host.send_request(frame(5, dir / "a.png"));
  host.send_request(frame(6, dir / "b.png"));
  const auto first = host.next();
  const auto second = host.next();
  ASSERT_TRUE(first && second);
  EXPECT_EQ((*first)["reused"], false) << first->dump();
  EXPECT_EQ((*second)["reused"], true) << second->dump();
  EXPECT_EQ(bytes_of(dir / "a.png"), bytes_of(dir / "b.png"));

  // The picture has the requested size, transparent corners and the card in its middle.
  cairo_surface_t* png = cairo_image_surface_create_from_png((dir / "a.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 480);
  EXPECT_EQ(cairo_image_surface_get_height(png), 270);
  const auto* pixels = cairo_image_surface_get_data(png);
  const int stride = cairo_image_surface_get_stride(png);
  auto alpha = [&](int x, int y) { return pixels[y * stride + x * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(479, 269), 0);
  int opaque = 0;
  for (int x = 120; x < 360; ++x) opaque += alpha(x, 135) > 200 ? 1 : 0;
  EXPECT_GT(opaque, 20);
  cairo_surface_destroy(png);

  // Another size is photographed again.
  host.send_request(frame(8, dir / "small.png", 240, 135));
  reply = host.next();
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)["reused"], false);

  host.send_request(json{{"id", 7}, {"type", "quit"}});
  reply = host.next();
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, (json{{"id", 7}, {"ok", true}}));
  EXPECT_EQ(host.wait_exit(), 0);
  fs::remove_all(dir);
}

TEST(GlyphhostRun, EndsWithStatusThreeWhenThePageProcessDies) {
  const auto dir = scratch("crash");
  Glyphhost host(dir);
  ASSERT_TRUE(host.next());
  host.send_request(json{{"id", 1}, {"type", "load"}, {"url", "korvel://localhost/text-render.html"}});
  ASSERT_TRUE(host.next());
  // The page process is a child of the host named after WebKit's web process.
  int killed = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto close = line.rfind(')');
    const auto name = line.substr(line.find('(') + 1, close - line.find('(') - 1);
    int ppid = 0;
    char state = 0;
    if (std::sscanf(line.c_str() + close + 2, "%c %d", &state, &ppid) != 2) continue;
    if (ppid == host.pid() && name.find("WebProces") != std::string::npos) {
      ::kill(std::stoi(entry.path().filename().string()), SIGKILL);
      ++killed;
    }
  }
  ASSERT_GT(killed, 0);
  const auto crash = host.next();
  ASSERT_TRUE(crash);
  EXPECT_EQ(*crash, (json{{"id", nullptr}, {"ok", false}, {"error", "web content process terminated"}}));
  EXPECT_EQ(host.wait_exit(), 3);
  fs::remove_all(dir);
}

// Ten cards that exercise the renderer's layers, photographed at 640 × 360 into the test output
// folder (build/test-output/glyphhost) so they can be looked at.
const char* kCards = R"([
  {"id":"glow","text":"暈光 Glow","textStyle":{"glow":{"enabled":true,"color":"#ff3366","blur":40,"opacity":1,"intensity":2}}},
  {"id":"callout","text":"對話框","textStyle":{"color":"#1a1a2e","backgroundBox":{"enabled":true,"color":"#fffdf5","opacity":1,"borderRadius":24,"paddingX":40,"paddingY":20,"borderWidth":6,"borderColor":"#1a1a2e"},"callout":{"enabled":true,"shape":"speech","direction":"bottom","position":30,"width":46,"height":38,"frame":{"cornerRadius":30}}}},
  {"id":"oblique","text":"立體厚字","advancedText":{"extrusionEnabled":true,"extrusionDepth":24,"extrusionAngle":55,"extrusionColors":["#E3A135","#65371A"]}},
  {"id":"perspective","text":"透視","advancedText":{"extrusionEnabled":true,"extrusionMode":"perspective","extrusionPerspectiveDepth":600,"extrusionVanishY":20,"extrusionColor":"#3B1D00"}},
  {"id":"bevel","text":"浮雕","textStyle":{"color":"#FFD758","bevel":{"enabled":true,"engine":"profile","profile":"round","width":8,"depth":4}}},
  {"id":"typewriter","text":"打字機效果","offset":12,"enterAnimation":{"enabled":true,"type":"typewriter","duration":1,"easing":"linear"}},
  {"id":"chunks","text":"分段動畫","offset":6,"textChunks":[{"id":"a","startOffset":0,"endOffset":2,"enterAnimation":{"enabled":true,"type":"popIn","duration":0.5}},{"id":"b","startOffset":2,"endOffset":4,"y":-40}]},
  {"id":"curve","text":"彎彎的字","advancedText":{"curve":100}},
  {"id":"tilt","text":"傾斜","advancedText":{"tiltX":20,"tiltY":-25,"extrusionEnabled":true,"extrusionDepth":12}},
  {"id":"gradient","text":"漸層描邊","textStyle":{"gradient":{"enabled":true,"colors":["#fff5b3","#eaa334"],"angle":180},"strokes":[{"id":"in","width":6,"color":"#70431a"},{"id":"out","width":14,"color":"#ffffff","order":1}]}}
])";

TEST(GlyphhostRun, DrawsTheCardsOfEveryLayerKind) {
  const char* build = std::getenv("KORVEL_BUILD_DIR");
  const auto out = fs::path(build ? build : fs::temp_directory_path().string()) / "test-output" / "glyphhost";
  fs::create_directories(out);
  const auto dir = scratch("cards");
  json clips = json::array();
  for (auto card : json::parse(kCards)) {
    json clip = {{"id", card["id"]},   {"assetId", ""},        {"trackId", "v2"},     {"timelineStartFrame", 0},
                 {"sourceInFrame", 0}, {"sourceOutFrame", 60}, {"label", card["id"]}, {"text", card["text"]}};
    json style = {{"fontSize", 220},
                  {"yPercent", 50},
                  {"color", "#ffffff"},
                  {"fontFamily", "Noto Sans CJK TC, sans-serif"},
                  {"fontWeight", "900"},
                  {"strokes", json::array()},
                  {"shadows", json::array()},
                  {"shadow", {{"enabled", false}}},
                  {"backgroundColor", "transparent"},
                  {"backgroundBox", {{"enabled", false}}}};
    if (card.contains("textStyle")) style.update(card["textStyle"]);
    clip["textStyle"] = style;
    for (const char* key : {"advancedText", "enterAnimation", "textChunks"})
      if (card.contains(key)) clip[key] = card[key];
    clips.push_back(clip);
  }
  json project = {{"fps", 30},
                  {"styleGuide", {{"aspectRatio", "16:9"}, {"canvasSize", {{"width", 1920}, {"height", 1080}}}}},
                  {"clips", clips}};
  Glyphhost host(dir);
  ASSERT_TRUE(host.next());
  host.send_request(json{{"id", 1}, {"type", "load"}, {"url", "korvel://localhost/text-render.html"}});
  ASSERT_EQ((*host.next())["ok"], true);
  host.send_request(
      json{{"id", 2}, {"type", "project"}, {"raw", json{{"type", "project"}, {"project", project}}.dump()}});
  ASSERT_EQ((*host.next())["ok"], true);
  int id = 10;
  for (const auto& card : json::parse(kCards)) {
    const std::string name = card["id"];
    SCOPED_TRACE(name);
    const auto file = out / (name + ".png");
    json raw = {{"type", "frame"}, {"clipId", name}, {"frameOffset", card.value("offset", 30)},
                {"width", 640},    {"height", 360},  {"allLayers", true}};
    host.send_request(json{{"id", id++},
                           {"type", "frame"},
                           {"raw", raw.dump()},
                           {"width", 640},
                           {"height", 360},
                           {"outputPath", file.string()}});
    const auto reply = host.next();
    ASSERT_TRUE(reply);
    ASSERT_EQ((*reply)["ok"], true) << reply->dump();
    cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 640);
    EXPECT_EQ(cairo_image_surface_get_height(png), 360);
    const auto* pixels = cairo_image_surface_get_data(png);
    const int stride = cairo_image_surface_get_stride(png);
    auto alpha = [&](int x, int y) { return pixels[y * stride + x * 4 + 3]; };
    for (auto [x, y] : {std::pair{0, 0}, std::pair{639, 0}, std::pair{0, 359}, std::pair{639, 359}})
      EXPECT_EQ(alpha(x, y), 0);
    int drawn = 0;
    for (int y = 0; y < 360; y += 2)
      for (int x = 0; x < 640; x += 2) drawn += alpha(x, y) > 128 ? 1 : 0;
    EXPECT_GT(drawn, 200);
    cairo_surface_destroy(png);
  }
  host.send_request(json{{"id", 3}, {"type", "quit"}});
  EXPECT_TRUE(host.next());
  fs::remove_all(dir);
}

}  // namespace
