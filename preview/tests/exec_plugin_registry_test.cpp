/*
 * Builds plug-in folders on disk, scans them and checks the resulting list, the registry of
 * executables and the running processes. A folder can end in three ways: no entry at all, an entry
 * marked unavailable with an error, or an available entry with a revision. Only the last kind is
 * expected in the registry that maps an id to its executable. A scan also acts on earlier state,
 * ending the process of a changed program and dropping ids whose folder is gone, so the order of
 * scans matters in these tests.
 */
#include "preview/exec_plugin_registry.h"

#include "preview/exec_plugin_process.h"
#include "preview/tests/exec_plugin_fixture.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace korvel::preview {
namespace {

namespace fs = std::filesystem;
using testing::PluginRoot;

// The result points into the given vector, so keep that vector alive and unchanged while using it.
// Null means that the scan made no entry for the folder.
const EffectPluginInfo* find_dir(const std::vector<EffectPluginInfo>& entries, const fs::path& dir) {
  auto found = std::find_if(entries.begin(), entries.end(),
                            [&](const EffectPluginInfo& entry) { return entry.dir == dir.string(); });
  return found == entries.end() ? nullptr : &*found;
}

TEST(ExecPluginScanTest, FirstIdWinsAcrossAndWithinRootsInByteOrder) {
  PluginRoot first, second;
  // In byte order "B" (0x42) comes before "a" (0x61), so the upper-case folder is scanned first
  // and keeps the id. An order that ignores case would pick the other one.
  const fs::path upper = first.plugin("B", "same", "invert");
  const fs::path lower = first.plugin("a", "same", "invert");
  const fs::path other_root = second.plugin("x", "same", "invert");
  const fs::path own = second.plugin("y", "own", "invert");
  // A root listed twice adds nothing.
  const auto entries = scan_plugin_roots({first.path(), second.path(), first.path()});
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].dir, upper.string());
  EXPECT_EQ(entries[1].dir, own.string());
  EXPECT_EQ(find_dir(entries, lower), nullptr);
  EXPECT_EQ(find_dir(entries, other_root), nullptr);
  EXPECT_TRUE(entries[0].available);
  EXPECT_EQ(entries[0].revision->size(), 16u);
  // The registry has to agree with the list: the id leads to the program of the winning folder, as
  // a canonical path.
  EXPECT_EQ(registered_exec("same"), fs::canonical(upper / "invert"));
  // The JSON the pages get: all six keys, the manifest's keys sorted.
  const auto json = plugin_list_json(entries);
  // The fixture writes "schema" first, so finding "exec" at the front shows that the keys were
  // sorted.
  EXPECT_EQ(json[0]["manifest"].begin().key(), "exec");
  EXPECT_TRUE(json[0]["error"].is_null());
  EXPECT_FALSE(json[0]["shader"].get<bool>());
}

TEST(ExecPluginScanTest, ManifestsThatAreNotPluginsAndBadExecutables) {
  PluginRoot root;
  // Text after a complete object makes the manifest invalid JSON. Unlike the four manifests below,
  // it still gets an entry, so that the parse error can be shown.
  root.folder("trailing", PluginRoot::manifest("t", "invert") + " trailing");
  root.folder("numeric", R"({"id": 7, "exec": "x"})");
  root.folder("array", R"([{"id": "arr"}])");
  root.folder("noid", R"({"exec": "x"})");
  root.folder("notutf8", "{\"id\": \"\xff\"}");
  // A named pipe as plugin.json: skipped, the scan does not wait on it.
  fs::create_directories(root.path() / "fifo");
  ::chmod((root.path() / "fifo").c_str(), 0755);
  ASSERT_EQ(::mkfifo((root.path() / "fifo" / "plugin.json").c_str(), 0644), 0);

  struct Case {
    std::string name;
    std::string exec;
  };
  // Each row breaks one rule for "exec"; the files that some rows need are made below.
  const std::vector<Case> unavailable = {
      {"up", "../target/invert"}, {"absolute", "/bin/true"}, {"empty", ""},        {"folder", "sub"},
      {"link", "outside"},        {"plain", "plain"},        {"shared", "invert"}, {"missing", "nothing"},
  };
  for (const Case& c : unavailable) root.folder(c.name, PluginRoot::manifest(c.name, c.exec));
  // The program that "up" points at really exists and is usable, so "up" must be refused for
  // leaving its own folder and not for a missing file.
  root.plugin("target", "up-target", "invert");
  fs::create_directories(root.path() / "folder" / "sub");
  // The link itself lies inside the plug-in folder, but its target does not, so a check of the
  // name alone would let it through.
  fs::create_symlink("/bin/true", root.path() / "link" / "outside");
  // A regular file in the right place that fails only because mode 0644 has no execute bit.
  std::ofstream(root.path() / "plain" / "plain") << "#!/bin/sh\n";
  ::chmod((root.path() / "plain" / "plain").c_str(), 0644);
  fs::copy_file(KORVEL_EXEC_PLUGIN_FAKE, root.path() / "shared" / "invert");
  ::chmod((root.path() / "shared").c_str(), 0775);  // group-writable folder
  // A sub-folder of the plug-in folder is allowed.
  root.folder("nested", PluginRoot::manifest("nested", "bin/invert"));
  fs::create_directories(root.path() / "nested" / "bin");
  ::chmod((root.path() / "nested" / "bin").c_str(), 0755);
  fs::copy_file(KORVEL_EXEC_PLUGIN_FAKE, root.path() / "nested" / "bin" / "invert");

  const auto entries = scan_plugin_roots({root.path()});
  const EffectPluginInfo* trailing = find_dir(entries, root.path() / "trailing");
  ASSERT_NE(trailing, nullptr);
  EXPECT_TRUE(trailing->manifest.is_null());
  EXPECT_FALSE(trailing->available);
  EXPECT_TRUE(trailing->error->starts_with("說明檔格式錯誤：")) << *trailing->error;
  // The parser's position is kept in the message, so a plug-in writer can find the mistake.
  EXPECT_NE(trailing->error->find("line 1"), std::string::npos) << *trailing->error;
  for (const char* skipped : {"numeric", "array", "noid", "notutf8", "fifo"}) {
    SCOPED_TRACE(skipped);
    EXPECT_EQ(find_dir(entries, root.path() / skipped), nullptr);
  }
  for (const Case& c : unavailable) {
    SCOPED_TRACE(c.name);
    // Unlike the skipped folders above, these stay in the list with a message, but they get no
    // revision and their ids are not registered.
    const EffectPluginInfo* entry = find_dir(entries, root.path() / c.name);
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->available);
    EXPECT_EQ(entry->error, kUnavailableExecMessage);
    EXPECT_FALSE(entry->revision);
    EXPECT_FALSE(registered_exec(c.name));
  }
  const EffectPluginInfo* nested = find_dir(entries, root.path() / "nested");
  ASSERT_NE(nested, nullptr);
  EXPECT_TRUE(nested->available);
}

TEST(ExecPluginScanTest, RootWritableByOthersMakesItsPluginsUnavailable) {
  PluginRoot root;
  root.plugin("p", "open-root", "invert");
  ::chmod(root.path().c_str(), 0777);
  // The plug-in's own folder and program still have mode 0755, so the root's mode 0777 alone makes
  // the entry unavailable. The entry is still listed.
  const auto entries = scan_plugin_roots({root.path()});
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_FALSE(entries[0].available);
}

TEST(ExecPluginScanTest, ShaderNeedsAllFourSources) {
  PluginRoot root;
  const fs::path two = root.plugin("two", "two", "invert");
  const fs::path four = root.plugin("four", "four", "invert");
  for (const char* name : {"effect.json", "effect.metal"}) {
    std::ofstream(two / name) << "x";
    std::ofstream(four / name) << "x";
  }
  // Only "four" gets these two files. "two" stops at effect.json and effect.metal and must not
  // count as a shader plug-in.
  for (const char* name : {"prelude.metal", "kernel.metal"}) std::ofstream(four / name) << "x";
  const auto entries = scan_plugin_roots({root.path()});
  EXPECT_FALSE(find_dir(entries, two)->shader);
  EXPECT_TRUE(find_dir(entries, four)->shader);
}

TEST(ExecPluginScanTest, TouchedExecutableChangesRevisionAndEndsItsProcess) {
  PluginRoot root;
  const fs::path dir = root.plugin("p", "touched", "invert");
  const auto before = scan_plugin_roots({root.path()});
  ASSERT_TRUE(before[0].available);
  EXPECT_EQ(scan_plugin_roots({root.path()})[0].revision, before[0].revision);  // stable while unchanged

  std::vector<std::uint8_t> frame(16 * 16 * 4, 10);
  // A real request starts the process, giving the later scan something to end.
  auto reply = run_frame_blocking({.plugin_id = "touched",
                                   .executable = before[0].executable,
                                   .params = "{}",
                                   .width = 16,
                                   .height = 16,
                                   .pixels = frame});
  ASSERT_TRUE(reply) << reply.error();
  auto running = running_plugin_processes();
  auto process = std::find_if(running.begin(), running.end(), [](auto& entry) { return entry.first == "touched"; });
  ASSERT_NE(process, running.end());
  // The id is copied out because the iterator becomes invalid when the list is assigned again
  // below.
  const int pid = process->second;

  // Only the modification time moves, by five seconds; the bytes stay the same. The revision must
  // therefore react to the time alone.
  fs::last_write_time(dir / "invert", fs::last_write_time(dir / "invert") + std::chrono::seconds(5));
  // No stop call is made here: the scan itself has to notice the new revision and end the old
  // process.
  const auto after = scan_plugin_roots({root.path()});
  EXPECT_NE(after[0].revision, before[0].revision);
  running = running_plugin_processes();
  EXPECT_TRUE(std::none_of(running.begin(), running.end(), [](auto& entry) { return entry.first == "touched"; }));
  EXPECT_EQ(::kill(pid, 0), -1);  // killed and reaped

  // Gone from disk: the next scan drops it from the registry.
  fs::remove_all(dir);
  EXPECT_TRUE(scan_plugin_roots({root.path()}).empty());
  EXPECT_FALSE(registered_exec_unchecked("touched"));
}

}  // namespace
}  // namespace korvel::preview
