/*
 * Tests the state the process keeps outside its windows: the registry of managed states, the
 * filter that turns opened URLs into project paths, and the queue of files waiting for the page.
 * Each test builds its own objects, so the tests share nothing and can run in any order.
 */
#include "app/app_state.h"

#include "project/project_file_state.h"
#include "project/render_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::app {
namespace {

TEST(ManagedStatesTest, RegistersTheFiveStatesInOrderAndRefusesARepeat) {
  ManagedStates states;
  ASSERT_TRUE(register_managed_states(states));
  EXPECT_EQ(states.order(), (std::vector<std::string>{"ProjectFileState", "RenderServiceState", "AiGenLibraryState",
                                                      "LunaPreviewStreamState", "LunaThumbnailState"}));
  ASSERT_NE(states.find<project::ProjectFileState>(), nullptr);
  EXPECT_FALSE(states.find<project::ProjectFileState>()->path) << "states start empty";
  EXPECT_FALSE(states.find<project::RenderServiceState>()->child);

  // The name is already taken, so the refusal names it; registering the whole set again fails for
  // the same reason.
  auto again = states.manage<project::RenderServiceState>("RenderServiceState");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "state RenderServiceState is registered twice");
  EXPECT_FALSE(register_managed_states(states));
}

TEST(OpenedUrlsTest, KeepsLocalProjectFilesOnly) {
  struct Case {
    std::string url;
    std::vector<std::string> want;
  };
  // Each URL is passed alone, so an empty list means it was dropped. The ending is compared after
  // unescaping and without regard to case: `%63` is "c", so `a.kv%63ut` counts as `a.kvcut`. An
  // escaped NUL drops the file although `.kvcut` follows it.
  const std::vector<Case> cases = {
      {"file:///home/u/a.kvcut", {"/home/u/a.kvcut"}},
      {"file:///home/u/A.KVCUT", {"/home/u/A.KVCUT"}},
      {"file:///home/u/legacy.Json", {"/home/u/legacy.Json"}},
      {"file://localhost/home/u/b.kvcut", {"/home/u/b.kvcut"}},
      {"file:///home/u/%E5%B0%88%E6%A1%88%20one.kvcut", {"/home/u/專案 one.kvcut"}},
      // Escapes that are not UTF-8 (a Latin-1 name, a lone byte) keep the file, with U+FFFD.
      {"file:///home/u/caf%E9.kvcut", {"/home/u/caf\uFFFD.kvcut"}},
      {"file:///home/u/%FF%FE/a.json", {"/home/u/\uFFFD\uFFFD/a.json"}},
      {"file:///home/u/a.kv%63ut", {"/home/u/a.kvcut"}},
      {"file:///home/u/a%00.kvcut", {}},
      {"file:///home/u/movie.mp4", {}},
      {"file:///home/u/kvcut", {}},
      {"file:///home/u/notes.kvcut.txt", {}},
      {"file://server/share/a.kvcut", {}},
      {"https://example.com/a.kvcut", {}},
      {"not a url", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(project_file_paths_from_urls({c.url}), c.want);
  }
}

TEST(PendingFilesTest, TakingEmptiesTheQueue) {
  AppProcessState state;
  state.append_pending_project_open_files({"/a.kvcut"});
  // Two appends before one take show that later files join the queue behind earlier ones and do
  // not replace them.
  state.append_pending_project_open_files({"/b.kvcut", "/c.json"});
  EXPECT_EQ(state.take_pending_project_open_files(), (std::vector<std::string>{"/a.kvcut", "/b.kvcut", "/c.json"}));
  EXPECT_TRUE(state.take_pending_project_open_files().empty());
}

}  // namespace
}  // namespace korvel::app
