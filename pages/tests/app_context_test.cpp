/*
 * Checks the application context the program starts from, and the small types it is made of,
 * against fixed expected values. Tests of the real context read one shared const instance through
 * context(), so they can run in any order. The tests for version parsing, window patterns and the
 * file scope make their own input instead: a literal, a one-entry grant table, or a temporary
 * folder tree with links. Together they pin down which page operations and which files on disk are
 * let through and which are refused.
 */
#include "pages/app_context.h"

#include "platform/system/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace korvel::pages {
namespace {
namespace fs = std::filesystem;

// The static is built on the first call and reused afterwards. A build error is thrown as an
// exception, which GoogleTest reports as a failure of the calling test; the static then counts as
// not initialised, so the next call tries again.
const AppContext& context() {
  static const AppContext built = [] {
    auto result = build_app_context();
    if (!result) throw std::runtime_error(result.error());
    return std::move(*result);
  }();
  return built;
}

TEST(AppContext, DescribesTheProductAndItsOneWindow) {
  const AppContext& ctx = context();
  EXPECT_EQ(ctx.product_info.name, "Korvel Brisk Trim");
  EXPECT_EQ(ctx.product_info.version.text(), "0.3.630");
  EXPECT_EQ(ctx.product_info.program_name, "korvel_ai_basic_editor");
  EXPECT_EQ(ctx.product_info.description, "AI-assisted video editor");
  EXPECT_EQ(ctx.settings.version, "0.3.630");
  EXPECT_FALSE(ctx.settings.content_security_policy.has_value());
  EXPECT_EQ(ctx.settings.dev_url, "http://127.0.0.1:5173/");
  // Compares addresses: the context has to point at the one embedded table, not at a copy with
  // equal content.
  EXPECT_EQ(ctx.assets, &embedded_asset_table());

  // Both checks are ASSERT because the lines below dereference main. "text-studio" has no window
  // entry here, although the grants name it as a window that may call operations.
  ASSERT_EQ(ctx.settings.windows.size(), 1u);
  const WindowSpec* main = ctx.window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(ctx.window("text-studio"), nullptr);
  EXPECT_EQ(main->page, "index.html");
  EXPECT_EQ(main->title, "柯維迅裁");
  EXPECT_EQ(main->inner_size, (LogicalSize{1600, 900}));
  EXPECT_EQ(main->min_inner_size, (LogicalSize{1100, 720}));
  EXPECT_TRUE(main->maximized);
  EXPECT_TRUE(main->hidden_title);
  EXPECT_TRUE(main->decorations);
  EXPECT_TRUE(main->file_drop_enabled);
  EXPECT_FALSE(main->background_throttling);
  EXPECT_FALSE(main->zoom_hotkeys);
  EXPECT_FALSE(main->centered);
}

TEST(AppContext, DefaultIconIsA32PixelRgbaImage) {
  const RgbaImage& icon = context().default_window_icon;
  ASSERT_EQ(icon.width, 32);
  ASSERT_EQ(icon.height, 32);
  // 32 × 32 pixels × 4 bytes = 4096. The size is asserted first because the lines below index
  // straight into the buffer.
  ASSERT_EQ(icon.pixels.size(), 4096u);
  // Rows lie one after another and alpha is the fourth byte of a pixel: (16, 4) gives (4 * 32 +
  // 16) * 4 + 3 = 579.
  const auto alpha = [&](int x, int y) { return icon.pixels[(y * 32 + x) * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);                        // rounded corner
  EXPECT_EQ(alpha(16, 4), 255);                     // body
  EXPECT_EQ(icon.pixels[(16 * 32 + 16) * 4], 255);  // the white mark in the middle
}

TEST(SemanticVersion, ParsesThreeNumbersOnly) {
  EXPECT_EQ(SemanticVersion::parse("0.3.630")->text(), "0.3.630");
  EXPECT_EQ(SemanticVersion::parse("10.0.1")->major, 10);
  // Each string breaks the form in its own way: nothing at all, too few or too many parts, an
  // empty part, letters, a sign.
  for (const char* bad : {"", "1.2", "1.2.3.4", "1..3", "a.b.c", "1.2.x", "-1.2.3"}) {
    EXPECT_FALSE(SemanticVersion::parse(bad).has_value()) << bad;
  }
}

TEST(GrantTable, HoldsTheResolvedBuiltInOperations) {
  const GrantTable& grants = context().grants;
  EXPECT_EQ(grants.all().size(), 98u);
  for (const auto& [operation, list] : grants.all()) {
    // "window:is_fullscreen" carries two grants and each other operation one, so a change in how
    // grants are merged shows up here even if the number of operations stays 98.
    EXPECT_EQ(list.size(), operation == "window:is_fullscreen" ? 2u : 1u) << operation;
    for (const Grant& grant : list) {
      // The vectors are compared whole, so an extra window or another order fails too.
      EXPECT_EQ(grant.windows, (std::vector<std::string>{"main", "text-studio"}));
      EXPECT_TRUE(grant.webviews.empty());
      EXPECT_TRUE(grant.local);
    }
  }
}

TEST(GrantTable, AllowsWhatThePagesNeedAndNothingElse) {
  const GrantTable& grants = context().grants;
  // The refused rows fail for three different reasons: the operation has no grant, the window is
  // not in the grant's list, or the page is remote. "main-2" shows that a listed name has to match
  // as a whole, not as a prefix.
  struct Case {
    const char* module;
    const char* operation;
    const char* window;
    PageOrigin origin;
    bool allowed;
  } cases[] = {
      {"window", "is_fullscreen", "main", PageOrigin::local, true},
      {"window", "set_fullscreen", "main", PageOrigin::local, true},
      {"window", "set_title_bar_style", "main", PageOrigin::local, true},
      {"window", "start_dragging", "main", PageOrigin::local, true},
      {"window", "internal_toggle_maximize", "main", PageOrigin::local, true},
      {"window", "start_dragging", "text-studio", PageOrigin::local, true},
      {"dialog", "open", "text-studio", PageOrigin::local, true},
      {"dialog", "save", "main", PageOrigin::local, true},
      {"dialog", "message", "main", PageOrigin::local, true},
      {"event", "emit", "main", PageOrigin::local, true},
      {"menu", "popup", "main", PageOrigin::local, true},
      {"app", "framework_version", "main", PageOrigin::local, true},
      {"webview", "internal_toggle_devtools", "main", PageOrigin::local, true},
      {"window", "set_title", "main", PageOrigin::local, false},
      {"window", "close", "main", PageOrigin::local, false},
      {"window", "hide", "text-studio", PageOrigin::local, false},
      {"app", "app_hide", "main", PageOrigin::local, false},
      {"dialog", "ask", "main", PageOrigin::local, false},
      {"dialog", "confirm", "main", PageOrigin::local, false},
      {"webview", "set_webview_size", "main", PageOrigin::local, false},
      {"window", "no_such_operation", "main", PageOrigin::local, false},
      {"window", "is_fullscreen", "preview", PageOrigin::local, false},
      {"event", "emit", "main-2", PageOrigin::local, false},
      {"event", "emit", "", PageOrigin::local, false},
      {"window", "is_fullscreen", "main", PageOrigin::remote, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.module) + ":" + c.operation + " in " + c.window);
    const auto result = grants.check(c.module, c.operation, c.window, c.origin);
    EXPECT_EQ(result.has_value(), c.allowed);
    if (!result) {
      // The message joins module and operation with "." while the table's own keys use ":", so
      // "window:close" is reported as "window.close not allowed".
      EXPECT_EQ(result.error(), std::string(c.module) + "." + c.operation + " not allowed");
    }
  }
}

TEST(GrantTable, MatchesWindowPatterns) {
  // The "*" stands for the rest of the name: "editor-1" matches and "viewer-1" does not. The calls
  // leave out the origin and so rely on the default argument.
  const GrantTable table({{"event:emit", {Grant{{"editor-*"}, {}, true}}}});
  EXPECT_TRUE(table.check("event", "emit", "editor-1").has_value());
  EXPECT_FALSE(table.check("event", "emit", "viewer-1").has_value());
}

// Gives each test a fresh folder tree with one allowed and one outside folder, and two links that
// cross the border in opposite directions.
class AssetScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/korvel-scope-XXXXXX";
    base_ = mkdtemp(pattern);
    fs::create_directories(base_ / "allowed" / "sub");
    fs::create_directories(base_ / "outside");
    write(base_ / "allowed" / "sub" / "clip.mp4");
    write(base_ / "outside" / "secret.txt");
    fs::create_symlink(base_ / "outside" / "secret.txt", base_ / "allowed" / "link-out.txt");
    fs::create_symlink(base_ / "allowed" / "sub" / "clip.mp4", base_ / "outside" / "link-in.mp4");
  }
  // remove_all deletes the links themselves and does not follow them.
  void TearDown() override { fs::remove_all(base_); }
  // The temporary stream closes at the end of the statement, so the data is written out before a
  // check looks at the file.
  static void write(const fs::path& file) { std::ofstream(file) << "data"; }
  fs::path base_;
};

TEST_F(AssetScopeTest, ServesOnlyExistingFilesWhoseRealPathIsInside) {
  // The root and the expected clip are both real paths, so the comparison below also holds where
  // /tmp is itself a link.
  const AssetScope scope({fs::canonical(base_ / "allowed")});
  const fs::path clip = fs::canonical(base_ / "allowed" / "sub" / "clip.mp4");
  // A path with ".." is refused even when it leads back to the allowed clip. Folders, relative
  // paths, the empty path and missing files are refused as well.
  struct Case {
    fs::path path;
    bool allowed;
  } cases[] = {
      {base_ / "allowed" / "sub" / "clip.mp4", true},
      {base_ / "allowed" / "sub" / ".." / "sub" / "clip.mp4", false},
      {base_ / "outside" / "link-in.mp4", true},  // a link from outside that leads inside
      {base_ / "outside" / "secret.txt", false},
      {base_ / "allowed" / ".." / "outside" / "secret.txt", false},
      {base_ / "allowed" / "link-out.txt", false},
      {base_ / "allowed" / "missing.mp4", false},
      {base_ / "allowed" / "sub", false},
      {base_ / "allowed", false},
      {"allowed/sub/clip.mp4", false},
      {"", false},
      {"/etc/hostname", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    const auto checked = scope.check(c.path);
    EXPECT_EQ(checked.has_value(), c.allowed) << (checked ? "" : checked.error());
    if (checked) {
      // Both accepted rows must yield the clip's real path, so the link gives its target and not
      // its own name.
      EXPECT_EQ(*checked, clip);
    }
  }
  // A scope without roots refuses even the file that was accepted above.
  EXPECT_FALSE(AssetScope(std::vector<fs::path>{}).check(clip).has_value());
}

TEST(AssetScope, CoversHomeTempAndMountFolders) {
  const AssetProtocolSettings& protocol = context().settings.asset_protocol;
  EXPECT_TRUE(protocol.enabled);
  const auto& roots = protocol.scope.roots();
  // weakly_canonical resolves the part of a path that exists and keeps the rest, so a machine
  // without /media does not make this throw.
  const auto has = [&](const fs::path& p) {
    return std::find(roots.begin(), roots.end(), fs::weakly_canonical(p)) != roots.end();
  };
  EXPECT_TRUE(has(platform::home_dir()));
  EXPECT_TRUE(has(fs::temp_directory_path()));
  EXPECT_TRUE(has("/media"));
  EXPECT_TRUE(has("/mnt"));
  // A root equal to its own root_path would be "/", which would put the whole file system in
  // scope.
  for (const fs::path& root : roots) EXPECT_NE(root, root.root_path());
  // Refused whether or not the file is installed: it lies outside the expected folders, and a
  // missing file is refused too.
  EXPECT_FALSE(protocol.scope.check("/usr/share/doc/ffmpeg/copyright").has_value());
}

}  // namespace
}  // namespace korvel::pages
