/*
 * Tests the embedded asset table against the files it was built from, then the path rules of page
 * requests and the index builder on small tables made here. The embedded tests find the originals
 * through KORVEL_PAGES_WEB_DIR and KORVEL_DEMO_CLIP, which have to name the same build output that
 * went into the program. FixtureTable follows the same route as the build: compress, index, then
 * wrap in an AssetTable. The last test checks the demo clip itself and needs ffprobe on the
 * machine.
 */
#include "pages/asset_table.h"

#include "pages/tools/asset_index_builder.h"
#include "platform/system/process.h"

#include <brotli/encode.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace korvel::pages {
namespace {
namespace fs = std::filesystem;

// Binary mode keeps the bytes exact. A file that cannot be opened reads as an empty string;
// nothing is thrown.
std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path env_path(const char* name) {
  // getenv gives null for an unset variable, and a path must not be made from a null pointer, so
  // that case becomes an empty path.
  const char* value = std::getenv(name);
  return value ? fs::path(value) : fs::path();
}

// The files the build put into the table: every built page file plus the demo clip.
std::vector<std::pair<std::string, fs::path>> built_files() {
  std::vector<std::pair<std::string, fs::path>> files;
  const fs::path web = env_path("KORVEL_PAGES_WEB_DIR");
  // With the variable unset the path is empty and the iterator throws, so the test fails instead
  // of comparing against no files. Folders are visited but not listed.
  for (const auto& entry : fs::recursive_directory_iterator(web)) {
    if (entry.is_regular_file())
      files.emplace_back("/" + fs::relative(entry.path(), web).generic_string(), entry.path());
  }
  // The clip comes from a variable of its own, so its key is written out here and not derived from
  // a folder.
  files.emplace_back("/demo-media/segment_01.mp4", env_path("KORVEL_DEMO_CLIP"));
  return files;
}

// A small table made in the test the way the build makes the real one.
class FixtureTable {
 public:
  // Works in a fixed order: all files are compressed, the index is built from the keys, and then
  // the entries and the table are made as views into the members.
  explicit FixtureTable(std::vector<std::pair<std::string, std::string>> files) : files_(std::move(files)) {
    std::vector<std::string> keys;
    for (const auto& [key, data] : files_) {
      std::string packed(BrotliEncoderMaxCompressedSize(data.size()) + 16, '\0');
      // Goes in as the room in the buffer and comes out as the number of bytes written, to which
      // the buffer is then cut.
      std::size_t size = packed.size();
      EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                        reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                                        reinterpret_cast<std::uint8_t*>(packed.data())));
      packed.resize(size);
      stored_.push_back(std::move(packed));
      keys.push_back(key);
    }
    auto index = build_asset_index(keys);
    EXPECT_TRUE(index.has_value()) << index.error();
    index_ = std::move(*index);
    // A loop of its own, because the entries point into stored_. Adding to stored_ may move its
    // strings, and a short string keeps its bytes inside the object, so views taken earlier would
    // dangle.
    for (std::size_t i = 0; i < files_.size(); ++i) {
      entries_.push_back({files_[i].first,
                          {reinterpret_cast<const std::uint8_t*>(stored_[i].data()), stored_[i].size()},
                          files_[i].second.size()});
    }
    table_ = AssetTable(entries_, {index_.hash_key, index_.displacements, index_.slots}, {}, {});
  }
  // The table views this fixture's members, so the fixture has to outlive each use of it; a copied
  // fixture would hold a table that still views the source.
  const AssetTable& table() const { return table_; }

 private:
  std::vector<std::pair<std::string, std::string>> files_;
  std::vector<std::string> stored_;
  std::vector<StoredAsset> entries_;
  BuiltAssetIndex index_;
  AssetTable table_;
};

TEST(EmbeddedAssetTable, HoldsEveryBuiltFileWithItsExactBytes) {
  const AssetTable& table = embedded_asset_table();
  const auto files = built_files();
  ASSERT_GE(files.size(), 3u);  // the editor page, its script and the demo clip at least
  // Equal counts, together with the lookup of each file below, show that the table holds nothing
  // beyond the built files.
  EXPECT_EQ(table.entries().size(), files.size());
  for (const auto& [key, path] : files) {
    SCOPED_TRACE(key);
    const auto bytes = table.lookup(key);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, read_file(path));
  }
  // Near misses: no leading slash, other letter case, the empty key and a folder. A perfect hash
  // can send an unknown key to a filled slot, so it is the key comparison that has to turn these
  // away.
  for (const char* unknown : {"/missing.js", "index.html", "/INDEX.HTML", "", "/assets"}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ(table.find(unknown), nullptr);
    EXPECT_FALSE(table.lookup(unknown).has_value());
  }
}

TEST(EmbeddedAssetTable, RecordsADigestForEveryScript) {
  const AssetTable& table = embedded_asset_table();
  // A multiset, because folder order need not be entry order, and two scripts with equal content
  // give the same digest twice.
  std::multiset<std::string> expected;
  for (const auto& [key, path] : built_files()) {
    if (!key.ends_with(".js")) continue;
    const std::string data = read_file(path);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    // 32 digest bytes become 44 base64 characters plus a closing zero, 45 in all, which fits.
    unsigned char base64[64] = {};
    EVP_EncodeBlock(base64, digest, SHA256_DIGEST_LENGTH);
    expected.insert(fmt::format("'sha256-{}'", reinterpret_cast<const char*>(base64)));
  }
  // Without this, a build with no scripts would compare two empty sets and pass.
  ASSERT_FALSE(expected.empty());
  std::multiset<std::string> recorded;
  for (const std::string_view digest : table.script_digests()) {
    // 8 characters for 'sha256- with its opening quote, 44 of base64 and the closing quote make
    // 53.
    EXPECT_EQ(digest.size(), 53u);
    recorded.emplace(digest);
  }
  EXPECT_EQ(recorded, expected);
  EXPECT_TRUE(table.page_digests().empty());
}

// The studio window's page is embedded beside the editor's. Its start (the crash box, the standalone
// studio) lives in the page's own entry script alone: a script the editor page shares with it never
// runs the studio window's start.
TEST(EmbeddedAssetTable, HoldsTheStudioWindowPageWithAStartOfItsOwn) {
  const AssetTable& table = embedded_asset_table();
  auto studio = serve_page_request(table, "/text-studio.html");
  ASSERT_TRUE(studio.has_value()) << studio.error();
  ASSERT_EQ(studio->key, "/text-studio.html");
  EXPECT_NE(studio->body.find("<title>字卡工作室</title>"), std::string::npos);
  EXPECT_NE(studio->body.find("id=\"text-studio-root\""), std::string::npos);
  // The marker ends after the dot of "./", so the text up to the next quote is already a table
  // key: "./assets/x.js" gives "/assets/x.js".
  const std::string marker = "<script type=\"module\" crossorigin src=\".";
  const std::size_t start = studio->body.find(marker);
  ASSERT_NE(start, std::string::npos);
  const std::size_t end = studio->body.find('"', start + marker.size());
  const std::string entry = studio->body.substr(start + marker.size(), end - start - marker.size());
  std::vector<std::string> starting;
  // Searches all built scripts for the assignment. Comparing with a list of one demands both that
  // the entry script has it and that no other script does.
  for (const auto& [key, path] : built_files()) {
    if (key.ends_with(".js") && read_file(path).find("__textStudioShowError=") != std::string::npos)
      starting.push_back(key);
  }
  EXPECT_EQ(starting, std::vector<std::string>{entry});
}

// The card studio page an outside panel shows is embedded too. Its crash box is an inline script that
// runs before the page's module; the page's entry is a script of its own.
TEST(EmbeddedAssetTable, HoldsTheCardStudioPageWithItsCrashBoxBeforeItsEntry) {
  const AssetTable& table = embedded_asset_table();
  // The second path has no extension and reaches the page through the ".html" attempt.
  for (const char* path : {"/premiere-studio.html", "/premiere-studio"}) {
    SCOPED_TRACE(path);
    auto served = serve_page_request(table, path);
    ASSERT_TRUE(served.has_value()) << served.error();
    EXPECT_EQ(served->key, "/premiere-studio.html");
    EXPECT_EQ(served->content_type, "text/html");
  }
  const std::string page = serve_page_request(table, "/premiere-studio.html")->body;
  EXPECT_NE(page.find("<html lang=\"zh-Hant\">"), std::string::npos);
  EXPECT_NE(page.find("<title>柯維字卡工作室</title>"), std::string::npos);
  EXPECT_NE(page.find("<div id=\"text-studio-root\"></div>"), std::string::npos);
  // The bare tag cannot match the module's tag, which goes on with attributes, so the two searches
  // find different scripts.
  const std::size_t crash = page.find("<script>");
  const std::size_t entry = page.find("<script type=\"module\" crossorigin src=\"./assets/");
  ASSERT_NE(crash, std::string::npos);
  ASSERT_NE(entry, std::string::npos);
  EXPECT_LT(crash, entry);
  // Cut down to the inline script, so that a match elsewhere in the page does not count.
  const std::string inline_script = page.substr(crash, page.find("</script>", crash) - crash);
  for (const char* want :
       {"premiere-studio-crash", "__textStudioShowError", "webview 錯誤：", "柯維字卡工作室出錯："}) {
    EXPECT_NE(inline_script.find(want), std::string::npos) << want;
  }
  // The + 1 skips the dot, which turns "./assets/x.js" into the key "/assets/x.js".
  const std::size_t src = page.find("./assets/", entry) + 1;
  const std::string entry_key = page.substr(src, page.find('"', src) - src);
  EXPECT_NE(table.find(entry_key), nullptr) << entry_key;
  const std::string studio = serve_page_request(table, "/text-studio.html")->body;
  EXPECT_EQ(studio.find(entry_key), std::string::npos) << "the two studio pages share an entry";
}

TEST(EmbeddedAssetTable, ServesPagesScriptsStylesAndTheDemoClipWithTheirTypes) {
  const AssetTable& table = embedded_asset_table();
  const std::string index_html = read_file(env_path("KORVEL_PAGES_WEB_DIR") / "index.html");
  // Different ways to the same page: the empty path and "/" stand for it, "/index" gains ".html",
  // and the unknown path falls through to the editor page.
  for (const char* path : {"", "/", "/index.html", "/no/such/page", "/index"}) {
    SCOPED_TRACE(path);
    auto served = serve_page_request(table, path);
    ASSERT_TRUE(served.has_value()) << served.error();
    EXPECT_EQ(served->key, "/index.html");
    EXPECT_EQ(served->content_type, "text/html");
    EXPECT_EQ(served->body, index_html);
  }
  std::set<std::string> types;
  for (const auto& [key, path] : built_files()) {
    SCOPED_TRACE(key);
    auto served = serve_page_request(table, key);
    ASSERT_TRUE(served.has_value()) << served.error();
    EXPECT_EQ(served->key, key);
    EXPECT_EQ(served->body, read_file(path));
    // A file with some other extension is compared with its own served type, so it passes whatever
    // that type is.
    const std::string want = key.ends_with(".js")     ? "text/javascript"
                             : key.ends_with(".css")  ? "text/css"
                             : key.ends_with(".html") ? "text/html"
                             : key.ends_with(".mp4")  ? "video/mp4"
                                                      : served->content_type;
    EXPECT_EQ(served->content_type, want);
    types.insert(served->content_type);
  }
  // Makes sure the loop met at least one script and the clip, so the type checks above were not
  // skipped for lack of files.
  EXPECT_TRUE(types.contains("text/javascript"));
  EXPECT_TRUE(types.contains("video/mp4"));
}

TEST(PageRequest, MapsPathsToEntriesInOrder) {
  FixtureTable fixture({{"/index.html", "editor"},
                        {"/text-render.html", "text render"},
                        {"/docs/index.html", "docs"},
                        {"/assets/a b.js", "script with a blank"},
                        {"/assets/字.css", "css"},
                        {"/data.bin", "raw"}});
  // "/text-render/" loses its slash, has no entry as "/text-render" and is found as
  // "/text-render.html"; "/docs" needs one attempt more. %E5%AD%97 is 字 in UTF-8, with hex digits
  // in either case, and a query is ignored. %ZZ is not hex and %FF is not valid UTF-8; both end at
  // the editor page instead of an error.
  struct Case {
    const char* path;
    const char* key;
    const char* type;
  } cases[] = {
      {"/", "/index.html", "text/html"},
      {"/text-render", "/text-render.html", "text/html"},
      {"/text-render/", "/text-render.html", "text/html"},
      {"/text-render.html", "/text-render.html", "text/html"},
      {"/docs", "/docs/index.html", "text/html"},
      {"/docs/", "/docs/index.html", "text/html"},
      {"/assets/a%20b.js", "/assets/a b.js", "text/javascript"},
      {"/assets/%E5%AD%97.css", "/assets/字.css", "text/css"},
      {"/assets/%e5%ad%97.css?v=1", "/assets/字.css", "text/css"},
      {"/data.bin", "/data.bin", "application/octet-stream"},
      {"/assets/%ZZ.js", "/index.html", "text/html"},
      {"/assets/%FF.js", "/index.html", "text/html"},
      {"/../index.html", "/index.html", "text/html"},
      {"/unknown", "/index.html", "text/html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto served = serve_page_request(fixture.table(), c.path);
    ASSERT_TRUE(served.has_value()) << served.error();
    EXPECT_EQ(served->key, c.key);
    EXPECT_EQ(served->content_type, c.type);
    // The body is compared with a direct lookup of the expected key, so a right key with another
    // entry's bytes would fail.
    EXPECT_EQ(served->body, *fixture.table().lookup(c.key));
  }
}

TEST(PageRequest, FailsOnlyWithoutAnEditorPage) {
  FixtureTable fixture({{"/assets/a.js", "a"}, {"/assets/b.css", "b"}});
  auto served = serve_page_request(fixture.table(), "/missing");
  ASSERT_FALSE(served.has_value());
  // The message names the path without its leading "/", and "/" itself is reported as index.html.
  EXPECT_EQ(served.error(), "asset not found: missing");
  EXPECT_EQ(serve_page_request(fixture.table(), "/").error(), "asset not found: index.html");
  // A default table has no slots at all, so the lookup has to come back empty before it picks one.
  EXPECT_EQ(serve_page_request(AssetTable(), "/assets/a.js").error(), "asset not found: assets/a.js");
}

TEST(AssetIndex, PlacesEveryKeyInASlotOfItsOwn) {
  // At about five keys per bucket these sizes give 1, 1, 5 and 13 buckets, so they cover a single
  // key, one full bucket and partly filled ones.
  for (const std::size_t count : {1u, 5u, 22u, 61u}) {
    SCOPED_TRACE(count);
    std::vector<std::pair<std::string, std::string>> files;
    for (std::size_t i = 0; i < count; ++i) {
      files.emplace_back(fmt::format("/assets/chunk-{}.js", i), fmt::format("content {}", i));
    }
    FixtureTable fixture(files);
    for (const auto& [key, data] : files) {
      ASSERT_NE(fixture.table().find(key), nullptr) << key;
      EXPECT_EQ(fixture.table().find(key)->key, key);
      EXPECT_EQ(*fixture.table().lookup(key), data);
    }
    EXPECT_EQ(fixture.table().find("/assets/chunk-x.js"), nullptr);
  }
  // Equal keys hash alike under each hash key and could not get separate slots, so the builder has
  // to refuse them.
  EXPECT_FALSE(build_asset_index({"/a", "/a"}).has_value());
}

TEST(DemoClip, IsAPortraitH264ClipOf241FramesWithAacAudio) {
  platform::ProcessSpec probe;
  probe.program = "ffprobe";
  // -count_frames makes ffprobe decode the streams and count, so nb_read_frames does not rest on a
  // number in the file's header. 241 frames at 24 per second are about 10.04 seconds.
  probe.args = {"-v",
                "error",
                "-count_frames",
                "-show_entries",
                "stream=codec_type,codec_name,width,height,r_frame_rate,nb_read_frames,sample_rate",
                "-of",
                "default=noprint_wrappers=1",
                env_path("KORVEL_DEMO_CLIP").string()};
  auto result = platform::run_process(probe);
  ASSERT_TRUE(result.has_value()) << result.error();
  const std::string& out = result->stdout_text;
  // Looks for each pair anywhere in the output, so the order of the video and audio streams does
  // not matter.
  for (const char* want : {"codec_name=h264", "width=720", "height=1280", "r_frame_rate=24/1", "nb_read_frames=241",
                           "codec_name=aac", "sample_rate=44100"}) {
    EXPECT_NE(out.find(want), std::string::npos) << want << " in\n" << out;
  }
}

}  // namespace
}  // namespace korvel::pages
