/*
 * Follows a command through the bridge from request to answer: finding its name in the table,
 * decoding the arguments, choosing where it runs, calling the handler and wording failures. Most
 * tests use a fixture whose executor queues work until told to run it, so a test can look at the
 * queues in between and needs no real threads. The modal-dialog test runs on GLib's main loop,
 * since nested loops are its subject. Refusals are compared word for word, so rewording a message
 * in the bridge means changing it here as well.
 */
#include "app/bridge/command_bridge.h"

#include "platform/shell/tests/manual_executor.h"
#include "preview/native_video_decoder.h"
#include "project/render_service.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvel::app {
namespace {

using platform::Bytes;
using platform::CommandAnswer;
using platform::CommandFailure;
using platform::CommandRequest;
using platform::ManualExecutor;
using Answer = std::expected<BridgeAnswer, std::string>;

// A bridge registered on a registry, with a helper that sends one call and waits for its answer.
struct BridgeFixture {
  // The order of these members matters: the registry is built on the executor and the bridge on
  // the states. Members are built from top to bottom and destroyed in reverse, so whatever is used
  // outlives its user.
  ManualExecutor executor;
  platform::CommandRegistry registry{executor};
  ManagedStates states;
  // The null is the shell: handlers in these tests must not reach for a window.
  CommandBridge bridge{nullptr, &states};

  BridgeFixture() { EXPECT_TRUE(bridge.register_commands(registry)); }

  // Sends one request, runs the queued work and returns the answer. The answer callback writes to
  // locals of this function, so the work has to be finished before it returns.
  CommandAnswer call(CommandRequest request) {
    std::optional<CommandAnswer> answer;
    // Counted because a request must be answered exactly once; a lost answer and a second one both
    // fail the check below.
    int answers = 0;
    registry.dispatch(std::move(request), [&](CommandAnswer given) {
      ++answers;
      answer = std::move(given);
    });
    executor.run_all();
    EXPECT_EQ(answers, 1);
    return answer.value_or(CommandFailure{"<no answer>"});
  }
  CommandAnswer call(std::string name, nlohmann::json args = nlohmann::json::object()) {
    CommandRequest request;
    request.name = std::move(name);
    request.payload = std::move(args);
    return call(std::move(request));
  }
};

// Turns any answer into text for one comparison. JSON and bytes are put in angle brackets so that
// a successful answer cannot pass for an expected failure message.
std::string failure_of(const CommandAnswer& answer) {
  if (auto* failure = std::get_if<CommandFailure>(&answer)) return failure->message;
  if (auto* value = std::get_if<nlohmann::json>(&answer)) return "<json " + value->dump() + ">";
  return "<bytes>";
}

// The counts guard the table against accidental edits. The groups add up to 2 + 33 + 29 + 19 + 15
// + 5 = 103, and so do the threads with 56 + 47. Of those 47, 29 use the blocking pool, which
// leaves 18 plain background commands. A new command changes the total, its group and its thread
// count together.
TEST(CommandTableTest, HoldsTheHundredAndThreeCommandsWithTheirGroupsAndThreads) {
  std::map<std::string_view, int> groups;
  std::map<CommandRuns, int> runs;
  for (const CommandSpec& spec : command_table()) {
    ++groups[spec.group];
    ++runs[spec.runs];
    // Addresses are compared, not names: if two entries shared a name, the lookup would return one
    // of them and the check would fail for the other.
    EXPECT_EQ(find_command(spec.name), &spec) << spec.name;
    // Holds in both directions: a command on the blocking pool must say how a failed task is
    // reported, and a command that runs elsewhere must not.
    EXPECT_EQ(spec.runs == CommandRuns::background_pool, spec.failure != TaskFailure::none) << spec.name;
  }
  EXPECT_EQ(command_table().size(), 103u);
  EXPECT_EQ(groups,
            (std::map<std::string_view, int>{
                {"shell", 2}, {"project", 33}, {"preview", 29}, {"titles", 19}, {"camera", 15}, {"update", 5}}));
  EXPECT_EQ(runs[CommandRuns::interface], 56);
  EXPECT_EQ(runs[CommandRuns::background] + runs[CommandRuns::background_pool], 47);
  EXPECT_EQ(runs[CommandRuns::background_pool], 29);
}

TEST(CommandBridgeTest, RegistersEveryTableNameAndLeavesNearMissesUnknown) {
  BridgeFixture fixture;
  for (const CommandSpec& spec : command_table()) EXPECT_TRUE(fixture.registry.contains(spec.name)) << spec.name;
  // Wrong case, a trailing space, a missing last letter, an empty name and an overlong one: names
  // have to match exactly, without trimming or prefix matching.
  for (std::string name :
       {"Load_project", "load_project ", "load_projec", "", "load_project_file_path_and_more_x_x_x_x_x"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(find_command(name), nullptr);
    EXPECT_EQ(failure_of(fixture.call(name)), "command " + name + " not found");
  }
  // A known command whose owner has set no handler yet says so, after its arguments decoded.
  EXPECT_EQ(failure_of(fixture.call("load_project_file_path", {{"path", "/tmp/a.kvcut"}})),
            "指令 load_project_file_path 尚未提供");
}

TEST(CommandBridgeTest, RefusesBadArgumentsNamingKeyAndCommand) {
  struct Case {
    std::string command;
    nlohmann::json args;
    // An accepted call is recognised by the "no handler yet" message, which comes after decoding.
    // The test therefore sets no handlers, and the loop below puts that message in place of an
    // empty text.
    std::string want;  // the refusal, or "" when the arguments decode
  };
  const nlohmann::json project = nlohmann::json::object();
  // Varies nothing but the frame count, so a refusal can be traced to that value. The cases below
  // meet the edge of 32 bits: 4294967295 is accepted and 4294967296 refused.
  auto filmstrip = [&](nlohmann::json frame_count) {
    return nlohmann::json{
        {"project", project}, {"sourcePath", "/a.mp4"}, {"assetId", "asset_1"}, {"frameCount", frame_count}};
  };
  auto preview_frame = nlohmann::json{{"x", 1}, {"y", 2}, {"width", 3.5}, {"height", 4}};
  // Each numeric type is tried at its limits. For a signed 32-bit argument 2147483648 is one too
  // many while -2147483648 still fits; for a byte 255 fits and 256 does not. Refusals of list
  // elements give the index counted from 0, so the 256 in {0, 255, 256} is reported at index 2.
  const std::vector<Case> cases = {
      {"set_editor_window_title",
       {{"title", nullptr}},
       "invalid args `title` for command `set_editor_window_title`: command set_editor_window_title missing required "
       "key title"},
      {"set_editor_window_title",
       {{"title", 3}},
       "invalid args `title` for command `set_editor_window_title`: invalid type: number, expected a string"},
      {"generate_filmstrip", filmstrip(2.5),
       "invalid args `frameCount` for command `generate_filmstrip`: invalid type: floating point `2.5`, expected u32"},
      {"generate_filmstrip", filmstrip(-1),
       "invalid args `frameCount` for command `generate_filmstrip`: invalid value: integer `-1`, expected u32"},
      {"generate_filmstrip", filmstrip(4294967296),
       "invalid args `frameCount` for command `generate_filmstrip`: invalid value: integer `4294967296`, expected u32"},
      {"generate_filmstrip", filmstrip(4294967295), ""},
      {"save_image_file",
       {{"path", "/a.png"}, {"bytes", {0, 255, 256}}},
       "invalid args `bytes` for command `save_image_file`: invalid value at index 2: integer `256`, expected u8"},
      {"save_image_file",
       {{"path", "/a.png"}, {"bytes", {1, -1}}},
       "invalid args `bytes` for command `save_image_file`: invalid value at index 1: integer `-1`, expected u8"},
      {"native_preview_attach",
       {{"background", {0.1, 0.2}}},
       "invalid args `background` for command `native_preview_attach`: invalid length 2, expected an array of 3 "
       "numbers"},
      {"native_preview_attach", {{"background", nullptr}}, ""},
      {"native_preview_attach", {{"background", {0, 0.5, 1}}}, ""},
      {"native_image_color_stats",
       {{"path", "/a.png"}, {"maxEdge", 2147483648}},
       "invalid args `maxEdge` for command `native_image_color_stats`: invalid value: integer `2147483648`, expected "
       "i32"},
      {"native_image_color_stats", {{"path", "/a.png"}, {"maxEdge", -2147483648}}, ""},
      {"prepare_native_video_frame",
       {{"sourcePath", "/a"}, {"assetId", "b"}, {"sourceSeconds", 1}, {"maxEdge", -1}},
       "invalid args `maxEdge` for command `prepare_native_video_frame`: invalid value: integer `-1`, expected u32"},
      {"native_preview_set_frame", preview_frame,
       "invalid args `visible` for command `native_preview_set_frame`: command native_preview_set_frame missing "
       "required key visible"},
      {"native_preview_set_frame",
       {{"x", "1"}, {"visible", true}},
       "invalid args `x` for command `native_preview_set_frame`: invalid type: string, expected f64"},
      {"native_preview_seek",
       {{"seconds", 1}, {"exact", "yes"}},
       "invalid args `exact` for command `native_preview_seek`: invalid type: string, expected a boolean"},
      {"import_ai_gen_library_assets",
       {{"libraryId", "l"}, {"paths", {"/a", 2}}},
       "invalid args `paths` for command `import_ai_gen_library_assets`: invalid type at index 1: number, expected a "
       "string"},
      {"analyze_pixel_tracking",
       {{"request", {1, 2}}},
       "invalid args `request` for command `analyze_pixel_tracking`: invalid type: array, expected struct "
       "PixelTrackingRequest"},
      {"install_text_pack_portable_preview_assets",
       {{"packId", "p"}, {"assets", {nlohmann::json::object(), "x"}}},
       "invalid args `assets` for command `install_text_pack_portable_preview_assets`: invalid type at index 1: "
       "string, "
       "expected struct PortableTextPackPreviewAsset"},
      // A JSON document must be present; a present null is handed on.
      {"save_project_file", nlohmann::json::object(),
       "invalid args `project` for command `save_project_file`: command save_project_file missing required key "
       "project"},
      {"save_project_file", {{"project", nullptr}}, ""},
      // Arguments decode in table order: `path` before `project`.
      {"save_project_file_path", nlohmann::json::object(),
       "invalid args `path` for command `save_project_file_path`: command save_project_file_path missing required key "
       "path"},
      {"load_project", nlohmann::json::array(),
       "invalid args `projectId` for command `load_project`: invalid type: array, expected an object of arguments"},
      // Optional arguments may be absent or null; unknown members change nothing.
      {"load_project", {{"projectId", nullptr}, {"unrelated", {1, 2}}}, ""},
      // A command without arguments reads no payload at all.
      {"open_project_file", "not an object", ""},
  };
  BridgeFixture fixture;
  for (const Case& c : cases) {
    // Names the command and its arguments in a failure, since all cases share the same check.
    SCOPED_TRACE(c.command + " " + c.args.dump());
    std::string got = failure_of(fixture.call(c.command, c.args));
    EXPECT_EQ(got, c.want.empty() ? "指令 " + c.command + " 尚未提供" : c.want);
  }

  // The cases above carry JSON, so a payload of raw bytes is sent separately. A command with a
  // required argument must refuse it, because bytes have no keys to look up.
  CommandRequest bytes;
  bytes.name = "reveal_in_finder";
  bytes.payload = Bytes{1, 2};
  EXPECT_EQ(failure_of(fixture.call(bytes)),
            "invalid args `path` for command `reveal_in_finder`: the call used a bytes payload where a value for the "
            "key was expected");
}

TEST(CommandBridgeTest, HandsDecodedValuesAndInjectedStatesToTheHandler) {
  BridgeFixture fixture;
  // Stays empty unless the handler runs, so the comparison below also proves that it was called.
  std::optional<nlohmann::json> seen;
  ASSERT_TRUE(fixture.bridge.set_handler("native_preview_set_frame", [&](const CommandCall& call) -> Answer {
    // The handler must get the very states object the bridge was built with, not a copy, or
    // changes made through it would be lost.
    EXPECT_EQ(call.states(), &fixture.states);
    EXPECT_EQ(call.shell(), nullptr);
    // `clipX` is left out of the call and must read as absent, while `clipY` is sent as 7. The
    // fallback -1 would show up here if a value that was sent were taken for absent.
    seen = nlohmann::json{{"x", call.number("x")},
                          {"clipX", call.optional_number("clipX").has_value()},
                          {"clipY", call.optional_number("clipY").value_or(-1)},
                          {"visible", call.flag("visible")}};
    return nlohmann::json(nullptr);
  }));
  // Returning bytes and not JSON shows that the bridge passes on the kind of answer a handler
  // chose. The values 0, 128 and 255 span the byte range, including 128, which a signed byte would
  // turn negative.
  ASSERT_TRUE(fixture.bridge.set_handler(
      "save_image_file", [&](const CommandCall& call) -> Answer { return Bytes(call.byte_array("bytes")); }));
  auto answer = fixture.call("native_preview_set_frame",
                             {{"x", 1.5}, {"y", 2}, {"width", 3}, {"height", 4}, {"clipY", 7}, {"visible", true}});
  // `std::get` throws when the answer holds another kind, so a refusal fails the test here as
  // well.
  EXPECT_EQ(std::get<nlohmann::json>(answer), nullptr);
  EXPECT_EQ(seen, (nlohmann::json{{"x", 1.5}, {"clipX", false}, {"clipY", 7}, {"visible", true}}));
  EXPECT_EQ(std::get<Bytes>(fixture.call("save_image_file", {{"path", "/p"}, {"bytes", {0, 128, 255}}})),
            (Bytes{0, 128, 255}));

  ASSERT_TRUE(fixture.bridge.set_handler("import_media_paths", [](const CommandCall& call) -> Answer {
    return nlohmann::json{
        {"project", call.json("project")}, {"paths", call.text_list("paths")}, {"copy", call.flag("copyFiles")}};
  }));
  // The document is nested and holds an empty array, which must come back as an array and not as
  // null or an object.
  const nlohmann::json project = {{"id", "project_1"}, {"assets", nlohmann::json::array()}};
  EXPECT_EQ(std::get<nlohmann::json>(fixture.call(
                "import_media_paths", {{"project", project}, {"paths", {"/a.mp4", "/b.wav"}}, {"copyFiles", true}})),
            (nlohmann::json{{"project", project}, {"paths", {"/a.mp4", "/b.wav"}}, {"copy", true}}));
}

TEST(CommandBridgeTest, SetHandlerRefusesUnknownRawOwnAndRepeatedNames) {
  BridgeFixture fixture;
  auto handler = [](const CommandCall&) -> Answer { return nlohmann::json(1); };
  struct Case {
    std::string name;
    std::string want;
  };
  // This first registration succeeds, which makes the last case below a repeat.
  ASSERT_TRUE(fixture.bridge.set_handler("open_project_file", handler));
  // Four different refusals: a name that differs in case, a command that wants a frame handler, a
  // query the bridge answers itself, and a handler set twice. `native_modifier_keys` counts as
  // taken although this test never set it.
  for (const Case& c :
       std::vector<Case>{{"Open_project_file", "command Open_project_file is not in the command table"},
                         {"run_effect_plugin_frame", "command run_effect_plugin_frame takes a frame handler"},
                         {"native_modifier_keys", "command native_modifier_keys already has a handler"},
                         {"open_project_file", "command open_project_file already has a handler"}}) {
    SCOPED_TRACE(c.name);
    auto set = fixture.bridge.set_handler(c.name, handler);
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error(), c.want);
  }
  // The reverse mix-up, a frame handler for an ordinary command, is refused too; its text is not
  // compared.
  EXPECT_FALSE(fixture.bridge.set_frame_handler("open_project_file", nullptr));
}

TEST(CommandBridgeTest, AThrowingBlockingJobAnswersItsTaskFailureAndTheNextCallWorks) {
  struct Case {
    std::string command;
    nlohmann::json args;
    std::string want;
  };
  // The same exception is reported in the way each command's table entry asks for: behind a
  // Chinese or an English prefix, as the bare exception text, or, for `transition_thumbnail`, as
  // an ordinary JSON answer with `ok` false. That last one is not a failure to the caller, hence
  // the "<json" form.
  const std::vector<Case> cases = {
      {"create_video_proxy",
       {{"assetId", "a"}, {"sourcePath", "/s"}, {"projectRootPath", "/r"}, {"projectFps", 30}},
       "影片代理檔背景工作失敗：decoder exploded"},
      {"get_cache_status", {{"maxSizeGb", 2}}, "cache status task failed: decoder exploded"},
      {"analyze_audio_plugin", {{"path", "/a.wav"}, {"startSeconds", 0}, {"durationSeconds", 1}}, "decoder exploded"},
      {"transition_thumbnail", {{"pluginId", "fade"}}, R"(<json {"error":"縮圖執行緒失敗","ok":false}>)"},
  };
  BridgeFixture fixture;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The count is shared through a pointer so that copies of the handler still see one number.
    auto calls = std::make_shared<int>(0);
    ASSERT_TRUE(fixture.bridge.set_handler(c.command, [calls](const CommandCall&) -> Answer {
      // Throws on the first call only; the second call then shows that the exception left the
      // command usable.
      if ((*calls)++ == 0) throw std::runtime_error("decoder exploded");
      return nlohmann::json("fine");
    }));
    EXPECT_EQ(failure_of(fixture.call(c.command, c.args)), c.want);
    EXPECT_EQ(failure_of(fixture.call(c.command, c.args)), R"(<json "fine">)");
  }
}

TEST(CommandBridgeTest, BlockingPoolCommandsRunOnThePoolForBlockingWork) {
  BridgeFixture fixture;
  // Queues a request without running it, so the queue lengths can be read before any work leaves
  // them.
  auto send = [&](std::string name) {
    CommandRequest request;
    request.name = std::move(name);
    fixture.registry.dispatch(std::move(request), [](CommandAnswer) {});
  };
  send("list_system_font_families");
  EXPECT_EQ(fixture.executor.blocking.size(), 1u);
  EXPECT_EQ(fixture.executor.background.size(), 0u);
  // The blocking queue must still hold just the first command, while this one lands on the
  // ordinary background queue.
  send("native_preview_state");
  EXPECT_EQ(fixture.executor.blocking.size(), 1u);
  EXPECT_EQ(fixture.executor.background.size(), 1u);
  // Runs what is still queued while the fixture it refers to is alive.
  fixture.executor.run_all();
}

// The shell's way: requests are posted to the GLib main loop, and an interface command that
// opens a modal dialog spins a nested loop while more requests arrive.
class GlibExecutor : public platform::CommandExecutor {
 public:
  static gboolean run_once(gpointer data) {
    // GLib hands the callback a single pointer, so the task travels on the heap; taking ownership
    // here frees it once it has run.
    std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
    (*task)();
    // Removes the source after one run. Kept alive, it would call again with a pointer already
    // freed.
    return G_SOURCE_REMOVE;
  }
  // Idle sources of equal priority are dispatched in the order they were added, and the arrival
  // order this test checks rests on that.
  void post_to_interface(std::function<void()> task) override {
    g_idle_add(run_once, new std::function<void()>(std::move(task)));
  }
  // Background work goes to the same loop, so everything runs on the test's own thread and the log
  // needs no lock.
  void run_in_background(std::function<void()> task) override { post_to_interface(std::move(task)); }
};

// An interface command that is waiting in a dialog must not have others run inside it. Requests
// delivered by the dialog's nested loop have to wait until the first command has returned and been
// answered, and then run one after the other.
TEST(CommandBridgeTest, InterfaceCommandsSentDuringAModalDialogRunAfterItInArrivalOrder) {
  GlibExecutor executor;
  platform::CommandRegistry registry(executor);
  CommandBridge bridge(nullptr, nullptr);
  ASSERT_TRUE(bridge.register_commands(registry));
  std::vector<std::string> log;
  auto send = [&](std::string name, nlohmann::json args) {
    CommandRequest request;
    request.name = name;
    request.payload = std::move(args);
    // The request reaches the registry from inside the loop, as a page's call would. The lambda is
    // mutable because it moves the captured request out.
    executor.post_to_interface([&registry, &log, request = std::move(request)]() mutable {
      // Copied before the request is moved away, since the answer callback still needs the name.
      std::string name = request.name;
      registry.dispatch(std::move(request), [&log, name](CommandAnswer) { log.push_back(name + " answered"); });
    });
  };
  ASSERT_TRUE(bridge.set_handler("open_project_file", [&](const CommandCall&) -> Answer {
    log.push_back("dialog open");
    // These calls merely post; the requests reach the registry once the nested loop below turns.
    send("reveal_in_finder", {{"path", "/a"}});
    send("export_srt_file_to", {{"path", "/b.srt"}, {"content", ""}});
    // The dialog's own loop runs until the page's two requests have been delivered.
    GMainLoop* dialog = g_main_loop_new(nullptr, FALSE);
    // Posted after the two requests, so the nested loop has delivered both by the time it is told
    // to quit.
    executor.post_to_interface([dialog] { g_main_loop_quit(dialog); });
    g_main_loop_run(dialog);
    g_main_loop_unref(dialog);
    log.push_back("dialog closed");
    return nlohmann::json(nullptr);
  }));
  // Both handlers are in place before the first request is sent, so neither command can end in the
  // "no handler yet" message.
  for (std::string name : {"reveal_in_finder", "export_srt_file_to"}) {
    ASSERT_TRUE(bridge.set_handler(name, [&log, name](const CommandCall&) -> Answer {
      log.push_back(name + " runs");
      return nlohmann::json(nullptr);
    }));
  }
  // Starts the chain. The loop below turns until seven entries are logged: two from the dialog,
  // one for its answer, and two for each of the later commands.
  send("open_project_file", nlohmann::json::object());
  while (log.size() < 7) g_main_context_iteration(nullptr, TRUE);
  // If a request ran as soon as it was delivered, "reveal_in_finder runs" would stand between
  // "dialog open" and "dialog closed". The first command's answer also has to come before the next
  // one starts.
  EXPECT_EQ(log, (std::vector<std::string>{"dialog open", "dialog closed", "open_project_file answered",
                                           "reveal_in_finder runs", "reveal_in_finder answered",
                                           "export_srt_file_to runs", "export_srt_file_to answered"}));
}

TEST(CommandBridgeTest, AnswersItsOwnNativeQueries) {
  struct Case {
    std::int32_t bits;
    nlohmann::json want;
  };
  // The masks 1 | 4 and 2 | 8 split the four keys into pairs, so each key is seen both set and
  // clear; 0 clears them all.
  for (const Case& c : std::vector<Case>{{0, {{"meta", false}, {"shift", false}, {"alt", false}, {"ctrl", false}}},
                                         {1 | 4, {{"meta", true}, {"shift", false}, {"alt", true}, {"ctrl", false}}},
                                         {2 | 8, {{"meta", false}, {"shift", true}, {"alt", false}, {"ctrl", true}}}}) {
    EXPECT_EQ(native_modifier_keys_answer(c.bits), c.want) << c.bits;
  }
  BridgeFixture fixture;
  auto keys = std::get<nlohmann::json>(fixture.call("native_modifier_keys"));
  // Which keys are held depends on whoever sits at the machine, so the live answer is checked for
  // its four members and not for their values.
  EXPECT_EQ(keys.size(), 4u);

  // The frame decoder's own record for this machine, which the media engine status carries too.
  auto capabilities = std::get<nlohmann::json>(fixture.call("native_video_decoder_capabilities"));
  EXPECT_EQ(capabilities, preview::native_video_decoder_capabilities());
  // Whether a decoder is available differs between machines, so the expected value is asked of the
  // decoder module and not written down.
  EXPECT_EQ(capabilities["available"], preview::native_video_decoder_is_available());
  EXPECT_EQ(project::media_engine_status(capabilities)["previewDecode"]["nativeTransitionDecoder"], capabilities);
  // Passing the availability in lets both forms of the record be checked on any machine. Direct
  // GPU presentation stays false even when the decoder is there.
  for (const bool available : {false, true}) {
    SCOPED_TRACE(available);
    const nlohmann::json record = preview::native_video_decoder_capabilities(available);
    EXPECT_EQ(record["available"], available);
    EXPECT_EQ(record["platform"], "linux");
    EXPECT_EQ(record["decoder"], available ? "FFmpeg" : "unavailable");
    EXPECT_EQ(record["metalCompatibleOutput"], available);
    EXPECT_EQ(record["directGpuPresentation"], false);
  }
}

// The shell asks the registry before it reads a body: the frame commands refuse absurd or
// malformed headers then, and every other command lets the body be read.
TEST(CommandBridgeTest, FrameCommandsCheckTheirHeadersBeforeTheBodyIsRead) {
  BridgeFixture fixture;
  // Builds a request as it stands before its body has arrived: name and headers, with null for the
  // payload.
  auto headers_only = [](std::string name, std::map<std::string, std::string> headers) {
    CommandRequest request;
    request.name = std::move(name);
    request.headers = std::move(headers);
    request.payload = nlohmann::json(nullptr);
    return request;
  };
  // Well-formed headers whose product is absurd: 16384 × 16384 × 4 frames is 1,073,741,824 pixels.
  // The parameters are an escaped "{}", so the size is what the refusal is about.
  const std::map<std::string, std::string> huge = {{"x-plugin-id", "p"},   {"x-width", "16384"},
                                                   {"x-height", "16384"},  {"x-frames", "4"},
                                                   {"x-frame-index", "0"}, {"x-params", "%7B%7D"}};
  EXPECT_EQ(fixture.registry.check_before_body(headers_only("run_effect_plugin_frame", huge)), "畫面尺寸或張數不合理");
  // Changes the width and height alone, to 1920 × 1080 × 4 = 8,294,400 pixels. An empty result
  // means that the body may be read.
  auto sane = huge;
  sane["x-width"] = "1920";
  sane["x-height"] = "1080";
  EXPECT_EQ(fixture.registry.check_before_body(headers_only("run_effect_plugin_frame", sane)), std::nullopt);
  // A minus sign makes the header no number at all, so a negative width is refused before any size
  // is worked out.
  EXPECT_EQ(fixture.registry.check_before_body(
                headers_only("run_native_effect_frame", {{"x-effect-id", "e"}, {"x-width", "-640"}})),
            "標頭 x-width 不是數字");
  EXPECT_EQ(
      fixture.registry.check_before_body(headers_only(
          "run_native_effect_frame", {{"x-effect-id", "e"}, {"x-width", "64"}, {"x-height", "64"}, {"x-params", ""}})),
      std::nullopt);
  // An ordinary command passes without headers; its arguments are in the body and are checked
  // after that is read.
  EXPECT_EQ(fixture.registry.check_before_body(headers_only("load_project", {})), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
