/*
 * Feeds made-up drag events to forward_drag_drop and checks its two outputs: the event sent to the
 * page and the line added to a trace file. Emitted stands in for the page and records events in
 * order. The first test pins both outputs for each kind of drag; the second makes the trace
 * unwritable in two ways and expects the event to arrive regardless.
 */
#include "project/drop_forwarding.h"
#include "project/tests/media_test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace korvel::project {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using platform::DragDropEvent;
using testing::read_text;
using testing::TemporaryFolder;
using testing::write_text;

struct Emitted {
  std::vector<std::pair<std::string, json>> events;
  // The returned function holds a pointer to this object, so the Emitted must outlive each use of
  // the sink.
  std::function<void(const std::string&, const json&)> sink() {
    return [this](const std::string& name, const json& payload) { events.emplace_back(name, payload); };
  }
};

DragDropEvent drag(DragDropEvent::Kind kind, std::vector<std::string> paths = {}) {
  return DragDropEvent{
      .window_label = "main", .source = "webview", .kind = kind, .paths = std::move(paths), .x = 640, .y = 360.5};
}

TEST(DropForwardingTest, EveryDragReachesThePageAndAllButOverAreTraced) {
  TemporaryFolder folder;
  const fs::path trace = folder / "logs" / "drops.log";
  Emitted emitted;
  // The byte 0xff is not valid UTF-8, which JSON text requires, so it is expected back as U+FFFD.
  const std::vector<std::string> files = {"/m/a.mp4", "/m/片段 b.mov", std::string("/m/bad\xff.wav")};
  forward_drag_drop(emitted.sink(), "webview", drag(DragDropEvent::Kind::enter, files), trace);
  forward_drag_drop(emitted.sink(), "webview", drag(DragDropEvent::Kind::over, files), trace);
  forward_drag_drop(emitted.sink(), "window", drag(DragDropEvent::Kind::drop, files), trace);
  forward_drag_drop(emitted.sink(), "webview", drag(DragDropEvent::Kind::leave, files), trace);

  const json paths = {"/m/a.mp4", "/m/片段 b.mov", "/m/bad\uFFFD.wav"};
  const json position = {{"x", 640.0}, {"y", 360.5}};
  ASSERT_EQ(emitted.events.size(), 4u);
  for (const auto& [name, payload] : emitted.events) EXPECT_EQ(name, "finder-media-drop-native");
  EXPECT_EQ(emitted.events[0].second, (json{{"type", "enter"}, {"paths", paths}, {"position", position}}));
  // An over event was handed the same files but reports an empty list; a leave event also drops
  // its position.
  EXPECT_EQ(emitted.events[1].second, (json{{"type", "over"}, {"paths", json::array()}, {"position", position}}));
  EXPECT_EQ(emitted.events[2].second, (json{{"type", "drop"}, {"paths", paths}, {"position", position}}));
  EXPECT_EQ(emitted.events[3].second, (json{{"type", "leave"}, {"paths", json::array()}}));

  // Each line is the source name, a space and the payload, with keys in the alphabetical order of
  // nlohmann::json objects. The over event has no line. The logs folder did not exist before the
  // first call.
  EXPECT_EQ(
      read_text(trace),
      "webview {\"paths\":[\"/m/a.mp4\",\"/m/片段 b.mov\",\"/m/bad\uFFFD.wav\"],\"position\":{\"x\":640.0,\"y\":360.5},"
      "\"type\":\"enter\"}\n"
      "window {\"paths\":[\"/m/a.mp4\",\"/m/片段 b.mov\",\"/m/bad\uFFFD.wav\"],\"position\":{\"x\":640.0,\"y\":360.5},"
      "\"type\":\"drop\"}\n"
      "webview {\"paths\":[],\"type\":\"leave\"}\n");
  struct stat info {};
  ASSERT_EQ(::stat(trace.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0077, 0u);  // the trace is the user's own
}

TEST(DropForwardingTest, ATraceThatCannotBeWrittenNeverStopsTheEvent) {
  TemporaryFolder folder;
  write_text(folder / "victim", "keep");
  fs::create_symlink(folder / "victim", folder / "link.log");
  write_text(folder / "not-a-folder", "");
  // The first path has a plain file where its parent folder should be; the second is a symbolic
  // link to a file that must keep its text.
  for (const fs::path& trace : {folder / "not-a-folder" / "drops.log", folder / "link.log"}) {
    SCOPED_TRACE(trace);
    Emitted emitted;
    forward_drag_drop(emitted.sink(), "webview", drag(DragDropEvent::Kind::drop, {"/m/a.mp4"}), trace);
    ASSERT_EQ(emitted.events.size(), 1u);
    EXPECT_EQ(emitted.events[0].second["paths"], json{"/m/a.mp4"});
  }
  EXPECT_EQ(read_text(folder / "victim"), "keep");  // a link at the trace's name is not followed
}

}  // namespace
}  // namespace korvel::project
