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

// One card lasting 60 frames at 30 fps. Its id is the one frame() asks for, and its yPercent of 50
// puts the text where the test below looks for opaque pixels, on the middle row.
const char* kProject =
    R"({"fps":30,"styleGuide":{"aspectRatio":"16:9","canvasSize":{"width":1920,"height":1080}},"clips":[{"id":"clip_t","assetId":"","trackId":"v2","timelineStartFrame":0,"sourceInFrame":0,"sourceOutFrame":60,"label":"t","text":"卡片 Card","textStyle":{"fontSize":160,"yPercent":50,"color":"#ffd34e","glow":{"enabled":true,"color":"#ff3366","blur":24,"opacity":0.9}}}]})";

// One running glyphhost with its pipes; killed at the end of the test when still running.
class Glyphhost {
 public:
  // Home, cache and runtime folders all point into the test's own folder, so a run neither reads
  // nor changes those of the user. When the start fails, process_ stays null and out_ stays -1.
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
      // A fatal ASSERT returns from its function in a way a constructor does not allow, so the
      // failure is recorded here and the constructor returns by itself.
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return;
    }
    // The descriptor is borrowed: the stream belongs to process_, so it is not closed here and
    // must not be used after process_ is released.
    out_ = g_unix_input_stream_get_fd(G_UNIX_INPUT_STREAM(g_subprocess_get_stdout_pipe(process_)));
  }
  // Also runs when a failed ASSERT leaves a test early, so no host outlives its test. Waiting
  // after the kill reaps the process; after wait_exit() both calls have nothing left to do.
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
  // dump() without an indent gives one line and escapes line feeds inside strings, so one request
  // cannot be split into two.
  void send_request(const json& request) { send(request.dump()); }

  // The next reply line, or nothing after `seconds`.
  std::optional<json> next(int seconds = 60) {
    // Fixed once for the whole call, so a reply that arrives in small pieces cannot stretch the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (true) {
      // The buffer is searched before polling because one read may bring two replies. Polling
      // first would wait for bytes that are already here.
      if (const auto feed = buffer_.find('\n'); feed != std::string::npos) {
        auto line = buffer_.substr(0, feed);
        buffer_.erase(0, feed + 1);
        return json::parse(line);
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd wait{out_, POLLIN, 0};
      // A timeout or an interrupted poll goes round again, and the deadline check above decides
      // whether to stop.
      if (::poll(&wait, 1, static_cast<int>(left)) <= 0) continue;
      char chunk[4096];
      const auto n = ::read(out_, chunk, sizeof chunk);
      // A closed pipe also wakes poll, and read then gives 0, so a host that has ended is noticed
      // at once and not after the full wait.
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Blocks until the process ends, without a time limit. A process ended by a signal gives -1, so
  // it cannot be mistaken for one that returned a status.
  int wait_exit() {
    g_subprocess_wait(process_, nullptr, nullptr);
    return g_subprocess_get_if_exited(process_) ? g_subprocess_get_exit_status(process_) : -1;
  }
  [[nodiscard]] int pid() const { return std::stoi(g_subprocess_get_identifier(process_)); }

 private:
  GSubprocess* process_ = nullptr;
  int out_ = -1;
  // Bytes read past the last line handed out, possibly ending in part of a line. They must survive
  // from one next() to the following one.
  std::string buffer_;
};

// The process id keeps test runs side by side apart, and each test passes its own name. Leftovers
// under the same name are removed first, so a file found later was written by this run.
fs::path scratch(const char* name) {
  auto dir = fs::temp_directory_path() / (std::string("glyphhost-") + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A file that cannot be opened gives an empty string, so equal results alone do not show that the
// files exist.
std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The size is given twice: frame_request reads the outer width and height, and keeps `raw` as text
// without looking inside. `raw` must be a dumped string, since raw_of replaces any other type with
// "{}".
json frame(int id, const fs::path& out, int width = 480, int height = 270) {
  json raw = {{"type", "frame"}, {"clipId", "clip_t"}, {"frameOffset", 0}, {"width", width}, {"height", height}};
  return {{"id", id},       {"type", "frame"},  {"raw", raw.dump()},
          {"width", width}, {"height", height}, {"outputPath", out.string()}};
}

// Walks one host through its whole life, and the order matters: each stage needs the state left by
// the one before, from ready to load, project, frames and quit. Replies are matched to requests by
// order, so every expected reply must be read before the next check.
TEST(GlyphhostRun, AnswersInOrderPhotographsCardsAndReusesUnchangedFrames) {
  const auto dir = scratch("run");
  Glyphhost host(dir);
  const auto ready = host.next();
  ASSERT_TRUE(ready);
  // The extra parentheses keep the commas inside the braces from being taken as separators of
  // macro arguments.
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

  // The page is loaded but has no project yet, so this frame has to fail. The message is searched
  // for and not compared whole, which leaves room for text around it.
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

  // Both requests are sent before either reply is read, and they differ only in id and output
  // path. The second may therefore reuse the first picture, but must still write its own file.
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
  // Cairo keeps a pixel as one 32-bit value with alpha in the top byte, which is byte 3 on a
  // little-endian machine. For (479, 269) with a stride of 1920 the index is 516480 + 1916 + 3 =
  // 518399, the last byte of the picture.
  auto alpha = [&](int x, int y) { return pixels[y * stride + x * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(479, 269), 0);
  int opaque = 0;
  // Row 135 is the middle of 270 and the columns are the middle half of 480. Counting over 240
  // pixels, not testing one, allows for gaps between the strokes.
  for (int x = 120; x < 360; ++x) opaque += alpha(x, 135) > 200 ? 1 : 0;
  EXPECT_GT(opaque, 20);
  cairo_surface_destroy(png);

  // Another size is photographed again.
  host.send_request(frame(8, dir / "small.png", 240, 135));
  // Clip and frame offset are the same as before, so only the new size can be the reason for a new
  // picture.
  reply = host.next();
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)["reused"], false);

  host.send_request(json{{"id", 7}, {"type", "quit"}});
  reply = host.next();
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, (json{{"id", 7}, {"ok", true}}));
  // The reply to quit has already been read, so this also shows that the host answers before it
  // ends.
  EXPECT_EQ(host.wait_exit(), 0);
  fs::remove_all(dir);
}

TEST(GlyphhostRun, EndsWithStatusThreeWhenThePageProcessDies) {
  const auto dir = scratch("crash");
  Glyphhost host(dir);
  ASSERT_TRUE(host.next());
  host.send_request(json{{"id", 1}, {"type", "load"}, {"url", "korvel://localhost/text-render.html"}});
  // The load reply is awaited first, so that the page's process is there to be found.
  ASSERT_TRUE(host.next());
  // The page process is a child of the host named after WebKit's web process.
  int killed = 0;
  // Entries without a readable stat line, such as plain files or processes that have just ended,
  // are skipped.
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The name stands in parentheses and may itself hold spaces or a closing one, so the last ')'
    // ends it. In "4242 (WebKitWebProces) S 4200" the state begins two characters after it,
    // followed by the parent's id.
    const auto close = line.rfind(')');
    const auto name = line.substr(line.find('(') + 1, close - line.find('(') - 1);
    int ppid = 0;
    char state = 0;
    if (std::sscanf(line.c_str() + close + 2, "%c %d", &state, &ppid) != 2) continue;
    // The parent check spares web processes of other programs. The kernel cuts names to 15
    // characters, which is why the final "s" is not part of the search.
    if (ppid == host.pid() && name.find("WebProces") != std::string::npos) {
      ::kill(std::stoi(entry.path().filename().string()), SIGKILL);
      ++killed;
    }
  }
  // Without this check a search that found nothing would show up only as a long wait for a reply
  // that never comes.
  ASSERT_GT(killed, 0);
  const auto crash = host.next();
  ASSERT_TRUE(crash);
  // The id is null because this line answers no request. Status 3 below tells this end from the 0
  // that follows a quit.
  EXPECT_EQ(*crash, (json{{"id", nullptr}, {"ok", false}, {"error", "web content process terminated"}}));
  EXPECT_EQ(host.wait_exit(), 3);
  fs::remove_all(dir);
}

// Ten cards that exercise the renderer's layers (tools/glyphhost/tests/cards.json, shared with the
// browser test that draws them in Chromium), photographed into the test output folder
// (build/test-output/glyphhost) to be looked at and compared with the golden pictures beside the
// list. KORVEL_UPDATE_GOLDENS=1 writes this run's pictures as the new goldens (look at them first).
json card_list() {
  std::ifstream in(GLYPHHOST_CARDS_DIR "/cards.json");
  return json::parse(in);
}

// The share of pixels of two same-sized ARGB pictures whose channels differ by more than `tolerance`.
double differing_share(cairo_surface_t* a, cairo_surface_t* b, int tolerance) {
  // The size is taken from `a` alone, so `b` must be as large or the loop would read past its
  // data. Both need four bytes per pixel.
  const int width = cairo_image_surface_get_width(a);
  const int height = cairo_image_surface_get_height(a);
  const auto* pa = cairo_image_surface_get_data(a);
  const auto* pb = cairo_image_surface_get_data(b);
  // Rows are stepped by each picture's own stride, since a row may be longer than its pixels.
  const int sa = cairo_image_surface_get_stride(a);
  const int sb = cairo_image_surface_get_stride(b);
  long differing = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 4; ++c)
        if (std::abs(pa[y * sa + x * 4 + c] - pb[y * sb + x * 4 + c]) > tolerance) {
          // Leaving the channel loop counts a pixel once, however many of its channels differ.
          // With a tolerance of 40, values 100 and 141 differ but 100 and 140 do not.
          ++differing;
          break;
        }
  return static_cast<double>(differing) / (static_cast<double>(width) * height);
}

// Waits for the host's ready line, loads the text-render page and hands it `project`.
::testing::AssertionResult page_with_project(Glyphhost& host, const json& project) {
  // Must be the first use of a new host, because it reads the ready line. It uses up exactly the
  // replies to its own ids 1 and 2, so the caller's next reply belongs to the caller's first
  // request.
  if (!host.next()) return ::testing::AssertionFailure() << "no ready line";
  host.send_request(json{{"id", 1}, {"type", "load"}, {"url", "korvel://localhost/text-render.html"}});
  if (const auto reply = host.next(); !reply || (*reply)["ok"] != true)
    return ::testing::AssertionFailure() << "load: " << (reply ? reply->dump() : "no reply");
  host.send_request(
      json{{"id", 2}, {"type", "project"}, {"raw", json{{"type", "project"}, {"project", project}}.dump()}});
  if (const auto reply = host.next(); !reply || (*reply)["ok"] != true)
    return ::testing::AssertionFailure() << "project: " << (reply ? reply->dump() : "no reply");
  return ::testing::AssertionSuccess();
}

// Puts all cards into one project as separate clips, then asks for one picture per card and checks
// it twice: roughly by its alpha values, and closely against the golden picture.
TEST(GlyphhostRun, DrawsTheCardsOfEveryLayerKind) {
  const char* build = std::getenv("KORVEL_BUILD_DIR");
  // Unlike the scratch folder, this one is kept at the end, so the pictures can be looked at after
  // the run.
  const auto out = fs::path(build ? build : fs::temp_directory_path().string()) / "test-output" / "glyphhost";
  fs::create_directories(out);
  const auto dir = scratch("cards");
  const json list = card_list();
  const int width = list["width"];
  const int height = list["height"];
  json clips = json::array();
  for (const auto& card : list["cards"]) {
    json clip = {{"id", card["id"]},   {"assetId", ""},        {"trackId", "v2"},     {"timelineStartFrame", 0},
                 {"sourceInFrame", 0}, {"sourceOutFrame", 60}, {"label", card["id"]}, {"text", card["text"]}};
    json style = list["baseStyle"];
    // update() replaces top-level keys whole: a card that gives a nested object loses the base
    // style's object of that name instead of merging with it.
    if (card.contains("textStyle")) style.update(card["textStyle"]);
    clip["textStyle"] = style;
    for (const char* key : {"advancedText", "enterAnimation", "textChunks"})
      if (card.contains(key)) clip[key] = card[key];
    clips.push_back(clip);
  }
  json project = {{"fps", list["fps"]},
                  {"styleGuide", {{"aspectRatio", "16:9"}, {"canvasSize", list["canvas"]}}},
                  {"clips", clips}};
  Glyphhost host(dir);
  ASSERT_TRUE(page_with_project(host, project));
  // Starts above the ids 1 and 2 of page_with_project and the 3 of the final quit.
  int id = 10;
  // Only the exact value "1" turns updating on. The first test guards the second, since a string
  // cannot be built from a null pointer.
  const bool update = std::getenv("KORVEL_UPDATE_GOLDENS") && std::string(std::getenv("KORVEL_UPDATE_GOLDENS")) == "1";
  for (const auto& card : list["cards"]) {
    const std::string name = card["id"];
    SCOPED_TRACE(name);
    const auto file = out / (name + ".png");
    // A card without its own offset is drawn at frame 30, halfway through its 60 frames.
    json raw = {{"type", "frame"}, {"clipId", name},   {"frameOffset", card.value("offset", 30)},
                {"width", width},  {"height", height}, {"allLayers", true}};
    host.send_request(json{{"id", id++},
                           {"type", "frame"},
                           {"raw", raw.dump()},
                           {"width", width},
                           {"height", height},
                           {"outputPath", file.string()}});
    const auto reply = host.next();
    ASSERT_TRUE(reply);
    ASSERT_EQ((*reply)["ok"], true) << reply->dump();
    cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), width);
    EXPECT_EQ(cairo_image_surface_get_height(png), height);
    const auto* pixels = cairo_image_surface_get_data(png);
    const int stride = cairo_image_surface_get_stride(png);
    auto alpha = [&](int x, int y) { return pixels[y * stride + x * 4 + 3]; };
    // All four corners must be fully transparent, so a background painted behind the card fails
    // here.
    for (auto [x, y] :
         {std::pair{0, 0}, std::pair{width - 1, 0}, std::pair{0, height - 1}, std::pair{width - 1, height - 1}})
      EXPECT_EQ(alpha(x, y), 0);
    // Looks at every second pixel in both directions, about a quarter of them, so 200 hits stand
    // for roughly 800 drawn pixels.
    int drawn = 0;
    for (int y = 0; y < height; y += 2)
      for (int x = 0; x < width; x += 2) drawn += alpha(x, y) > 128 ? 1 : 0;
    EXPECT_GT(drawn, 200);
    const auto golden = fs::path(GLYPHHOST_CARDS_DIR) / "goldens" / (name + ".png");
    // The copy comes before the comparison, so in an updating run a picture is compared with
    // itself and the comparison says nothing about what changed.
    if (update) {
      fs::create_directories(golden.parent_path());
      fs::copy_file(file, golden, fs::copy_options::overwrite_existing);
    }
    cairo_surface_t* want = cairo_image_surface_create_from_png(golden.c_str());
    ASSERT_EQ(cairo_surface_status(want), CAIRO_STATUS_SUCCESS) << "no golden picture " << golden;
    // Must hold before differing_share, which trusts both pictures to have one size.
    ASSERT_EQ(cairo_image_surface_get_width(want), width);
    ASSERT_EQ(cairo_image_surface_get_height(want), height);
    // Pixels may move by a little (text smoothing); a changed layer moves far more than this share.
    EXPECT_LE(differing_share(png, want, 40), 0.01);
    cairo_surface_destroy(want);
    cairo_surface_destroy(png);
  }
  host.send_request(json{{"id", 3}, {"type", "quit"}});
  EXPECT_TRUE(host.next());
  fs::remove_all(dir);
}

}  // namespace

namespace {

// A face picked in the title editors is written as `"<PostScript name>", "<family>"`: glyphhost's
// page draws that face, here DejaVu Sans Bold at weight 400 exactly as the family at weight 700.
TEST(GlyphhostRun, DrawsTheFaceAPostScriptNameNames) {
  // Without this font another face would be drawn in its place and the comparisons below would
  // mean nothing.
  if (!fs::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")) GTEST_SKIP() << "DejaVu Sans Bold missing";
  const auto dir = scratch("face");
  // The order matters, as the comparisons go by index: 0 is regular, 1 is bold, 2 asks for the
  // bold face by name at weight 400. The inner quotes of the last entry are part of the value.
  const std::pair<const char*, const char*> looks[] = {
      {"DejaVu Sans", "400"}, {"DejaVu Sans", "700"}, {R"("DejaVuSans-Bold", "DejaVu Sans")", "400"}};
  json clips = json::array();
  int index = 0;
  for (const auto& [family, weight] : looks) {
    // The request loop below builds the same ids, face_0 to face_2, and its count of 3 must follow
    // the number of looks.
    const std::string id = "face_" + std::to_string(index++);
    clips.push_back({{"id", id},
                     {"assetId", ""},
                     {"trackId", "v2"},
                     {"timelineStartFrame", 0},
                     {"sourceInFrame", 0},
                     {"sourceOutFrame", 60},
                     {"label", id},
                     {"text", "Hamburgefonstiv"},
                     {"textStyle",
                      {{"fontSize", 160},
                       {"yPercent", 50},
                       {"color", "#ffffff"},
                       {"fontFamily", family},
                       {"fontWeight", weight}}}});
  }
  json project = {{"fps", 30},
                  {"styleGuide", {{"aspectRatio", "16:9"}, {"canvasSize", {{"width", 1920}, {"height", 1080}}}}},
                  {"clips", clips}};
  Glyphhost host(dir);
  ASSERT_TRUE(page_with_project(host, project));
  std::vector<cairo_surface_t*> pictures;
  for (int i = 0; i < 3; ++i) {
    const auto path = dir / ("face_" + std::to_string(i) + ".png");
    json raw = {{"type", "frame"},
                {"clipId", "face_" + std::to_string(i)},
                {"frameOffset", 0},
                {"width", 640},
                {"height", 360}};
    host.send_request({{"id", 10 + i},
                       {"type", "frame"},
                       {"raw", raw.dump()},
                       {"width", 640},
                       {"height", 360},
                       {"outputPath", path.string()}});
    const auto reply = host.next();
    ASSERT_TRUE(reply);
    ASSERT_EQ((*reply)["ok"], true) << reply->dump();
    // Pictures stay loaded until all three are there, because each comparison needs two of them.
    pictures.push_back(cairo_image_surface_create_from_png(path.c_str()));
    ASSERT_EQ(cairo_surface_status(pictures.back()), CAIRO_STATUS_SUCCESS);
  }
  // Shows first that the two weights can be told apart at all. Of 640 x 360 = 230400 pixels, more
  // than 1152 must differ.
  EXPECT_GT(differing_share(pictures[0], pictures[1], 8), 0.005) << "regular and bold look alike";
  // The limit is ten times stricter here: at most 115 pixels may differ from the bold picture.
  EXPECT_LT(differing_share(pictures[2], pictures[1], 8), 0.0005) << "the PostScript name did not draw the bold face";
  // Rules out that the name was ignored and the family drawn at weight 400, which would look like
  // picture 0.
  EXPECT_GT(differing_share(pictures[2], pictures[0], 8), 0.005);
  for (cairo_surface_t* picture : pictures) cairo_surface_destroy(picture);
  host.send_request(json{{"id", 99}, {"type", "quit"}});
  // Waits for the answer to quit, so the host is not killed by the destructor while still handling
  // it.
  host.next();
  fs::remove_all(dir);
}

}  // namespace
