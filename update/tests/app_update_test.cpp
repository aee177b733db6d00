/*
 * Checks the update logic below the commands: reading and comparing versions, reading and
 * validating release records, ordering the history, choosing the feed origin and fetching the
 * feed. Most tests are tables of cases in which an empty optional error means the input is
 * accepted. The record tests start from one valid release and spoil a single part of it, so a
 * failure points at one rule. The fetch tests serve bodies from a local server and expect problems
 * to come back as text in the feed, next to whatever could still be read.
 */
#include "update/app_update.h"

#include "platform/system/tests/local_http_server.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace korvel::update {
namespace {
namespace fs = std::filesystem;

// Passes validation as it stands, with a digest of 64 hex digits and a path below the download
// folder. Tests rely on this when they change one field and expect exactly that field's message.
AppRelease good_release(std::string version = "1.2.3") {
  return AppRelease{"korvel.brisktrim", std::move(version), "/download/brisktrim/a.zip", 10, std::string(64, 'a')};
}

TEST(AppUpdateVersions, ParsesVersionTexts) {
  struct Case {
    const char* text;
    std::optional<std::vector<std::uint64_t>> want;
  };
  using V = std::vector<std::uint64_t>;
  // A version has one to four unsigned 64-bit pieces. Blanks are dropped at the two ends but not
  // inside, so " 1.2 " reads as 1, 2 while "1. 2" fails. A leading plus and leading zeros are
  // accepted. 18446744073709551615 is the largest value that fits; one more gives no version
  // instead of wrapping round to 0.
  const Case cases[] = {
      {"1.2.3.4", V{1, 2, 3, 4}},
      {" 1.2 ", V{1, 2}},
      {"+1.02", V{1, 2}},
      {"0", V{0}},
      {"18446744073709551615", V{18446744073709551615ULL}},
      {"18446744073709551616", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"1..2", std::nullopt},
      {"1.2.", std::nullopt},
      {"v1.2", std::nullopt},
      {"1.-2", std::nullopt},
      {"1.+", std::nullopt},
      {"", std::nullopt},
      {"1. 2", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_version(c.text), c.want);
  }
}

TEST(AppUpdateVersions, ComparesPieceByPiece) {
  struct Case {
    const char* a;
    const char* b;
    std::strong_ordering want;
  };
  // Pieces compare as numbers, so 1.10 is above 1.9 although it sorts lower as text. Missing
  // pieces count as 0, which makes 1.2 equal to 1.2.0, and a text that cannot be read compares
  // like version 0.
  const Case cases[] = {
      {"1.10", "1.9", std::strong_ordering::greater},     {"1.2", "1.2.0", std::strong_ordering::equal},
      {"nonsense", "0", std::strong_ordering::equal},     {"nonsense", "0.0.1", std::strong_ordering::less},
      {"0.3.630", "0.3.700", std::strong_ordering::less}, {"2", "1.99.99.99", std::strong_ordering::greater},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(compare_versions(c.a, c.b), c.want);
  }
}

TEST(AppUpdateReleases, ChecksEveryRuleInOrder) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(AppRelease&);
    bool dev_feed;
    std::optional<std::string> want;
  };
  // The size may run from 1 to 2,000,000,000 inclusive. The digest needs 64 hex digits in either
  // case; pop_back leaves 63. A relative address must lie below the download folder, slash
  // included. An https address may name another host, but ".." is refused in both forms, and plain
  // http passes just for loopback on a development feed. When several fields are wrong, the
  // product's message wins over the version's.
  const Case cases[] = {
      {"good", [](AppRelease&) {}, false, std::nullopt},
      {"other product", [](AppRelease& r) { r.product = "korvel.other"; }, false, "更新資料不是柯維迅裁的。"},
      {"bad version", [](AppRelease& r) { r.version = "1..2"; }, false, "更新資料的版號不正確。"},
      {"product checked first",
       [](AppRelease& r) {
         r.product = "x";
         r.version = "bad";
       },
       false, "更新資料不是柯維迅裁的。"},
      {"zero bytes", [](AppRelease& r) { r.bytes = 0; }, false, "更新檔大小不正確。"},
      {"largest size", [](AppRelease& r) { r.bytes = 2'000'000'000; }, false, std::nullopt},
      {"too large", [](AppRelease& r) { r.bytes = 2'000'000'001; }, false, "更新檔大小不正確。"},
      {"short digest", [](AppRelease& r) { r.sha256.pop_back(); }, false, "更新檔的檢查碼不正確。"},
      {"capital digest", [](AppRelease& r) { r.sha256 = std::string(64, 'F'); }, false, std::nullopt},
      {"non-hex digest", [](AppRelease& r) { r.sha256[5] = 'g'; }, false, "更新檔的檢查碼不正確。"},
      {"download folder without slash", [](AppRelease& r) { r.url = "/download/brisktrim"; }, false,
       "更新檔的下載位址不正確。"},
      {"https anywhere", [](AppRelease& r) { r.url = "https://cdn.example/x.zip"; }, false, std::nullopt},
      {"https with dot-dot", [](AppRelease& r) { r.url = "https://cdn.example/a/../x.zip"; }, false,
       "更新檔的下載位址不正確。"},
      {"relative with dot-dot", [](AppRelease& r) { r.url = "/download/brisktrim/../x.zip"; }, false,
       "更新檔的下載位址不正確。"},
      {"loopback on the built-in feed", [](AppRelease& r) { r.url = "http://127.0.0.1:9/x.zip"; }, false,
       "更新檔的下載位址不正確。"},
      {"loopback on a development feed", [](AppRelease& r) { r.url = "http://127.0.0.1:9/x.zip"; }, true, std::nullopt},
      {"plain http elsewhere", [](AppRelease& r) { r.url = "http://example.com/x.zip"; }, true,
       "更新檔的下載位址不正確。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new copy for each case, so one case's change cannot leak into the next.
    AppRelease release = good_release();
    c.change(release);
    EXPECT_EQ(validate_release(release, c.dev_feed), c.want);
  }
}

TEST(AppUpdateReleases, ReadsRecordsStrictly) {
  // Holds neither braces nor bytes, so a case can add its own size or leave it out. It already
  // contains a version, which is why adding another one makes a duplicate key.
  const std::string base =
      R"("product":"korvel.brisktrim","version":"1.0","url":"/download/brisktrim/a.zip","sha256":")" +
      std::string(64, 'a') + "\"";
  struct Case {
    const char* name;
    std::string text;
    bool readable;
  };
  // Unknown keys are ignored, yet a duplicate inside one still makes the whole text unreadable. A
  // plain nlohmann parse accepts repeated keys without complaint, so this strictness has to be
  // kept on purpose.
  const Case cases[] = {
      {"required keys only", "{" + base + ",\"bytes\":5}", true},
      {"optional nulls and extras", "{" + base + ",\"bytes\":5,\"notes\":null,\"channel\":\"beta\",\"x\":[1]}", true},
      {"negative bytes", "{" + base + ",\"bytes\":-5}", false},
      {"fractional bytes", "{" + base + ",\"bytes\":5.5}", false},
      {"bytes as text", "{" + base + ",\"bytes\":\"5\"}", false},
      {"missing bytes", "{" + base + "}", false},
      {"notes of the wrong type", "{" + base + ",\"bytes\":5,\"notes\":3}", false},
      {"key given twice", "{" + base + ",\"bytes\":5,\"version\":\"9.0\"}", false},
      {"duplicate inside an ignored key", "{" + base + ",\"bytes\":5,\"x\":{\"a\":1,\"a\":2}}", false},
      {"not an object", "[1]", false},
      {"not JSON", "{", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_release_text(c.text).has_value(), c.readable);
  }
  const auto read = parse_release_text("{" + base + ",\"bytes\":5,\"channel\":\"beta\"}");
  ASSERT_TRUE(read);
  // The ordered type keeps the order of insertion, which lets the test fix the order of the
  // written keys. Optional fields without a value are written as null and not left out.
  const nlohmann::ordered_json written = to_json(*read);
  std::vector<std::string> keys;
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"product", "version", "url", "bytes", "sha256", "notes", "requirements",
                                            "channel", "publishedAt"}));
  EXPECT_EQ(written["channel"], "beta");
  EXPECT_TRUE(written["notes"].is_null());
}

TEST(AppUpdateReleases, OrdersTheHistoryNewestFirst) {
  std::vector<AppRelease> history = {good_release("1.0"), good_release("1.2"),   good_release("1.1"),
                                     good_release("1.2"), good_release("1.2.0"), good_release("bad")};
  // Marks the later of the two "1.2" records, so the last check can tell which one was kept.
  history[3].notes = "second copy";
  // The unreadable version is dropped and the rest sorted from high to low. 1.2 and 1.2.0 are
  // equal in value and keep their input order, while the second "1.2" falls away because its text
  // repeats its neighbour's.
  const auto ordered = ordered_history(history, false);
  std::vector<std::string> versions;
  for (const AppRelease& r : ordered) versions.push_back(r.version);
  // Equal versions written differently both stay; byte-equal neighbours keep the first.
  EXPECT_EQ(versions, (std::vector<std::string>{"1.2", "1.2.0", "1.1", "1.0"}));
  EXPECT_FALSE(ordered[0].notes.has_value());
}

class FeedOriginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvel-origin-XXXXXX";
    dir_ = ::mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(FeedOriginTest, ReadsTheDevelopmentOverride) {
  const FeedOrigin builtin{builtin_origin(), false};
  EXPECT_TRUE(builtin.origin.starts_with("https://"));
  EXPECT_FALSE(builtin.origin.ends_with("/"));
  struct Case {
    const char* text;
    FeedOrigin want;
  };
  // Blanks and trailing slashes are cut before the text is judged. Https needs a host after the
  // scheme, the scheme must be in small letters, and plain http is accepted for localhost and
  // 127.0.0.1. Text that fails gives the built-in origin with dev_feed false, not an error.
  const Case cases[] = {
      {"https://", builtin},
      {"http://localhost:8080/\n", {"http://localhost:8080", true}},
      {"http://127.0.0.1", {"http://127.0.0.1", true}},
      {"  https://dev.example///  ", {"https://dev.example", true}},
      {"HTTPS://dev.example", builtin},
      {"http://example.com", builtin},
      {"http://localhos", builtin},
      {"   ", builtin},
  };
  // No override file has been written yet, so this covers the missing file.
  EXPECT_EQ(feed_origin(dir_).origin, builtin.origin);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Opening the stream truncates the file, so nothing of the previous case's text remains.
    std::ofstream(dir_ / "update-feed.txt") << c.text;
    const FeedOrigin got = feed_origin(dir_);
    EXPECT_EQ(got.origin, c.want.origin);
    EXPECT_EQ(got.dev_feed, c.want.dev_feed);
  }
}

// The text begins with the opening brace, so a test can add a key at the front by inserting at
// index 1.
std::string release_json(const std::string& version) { return nlohmann::json(to_json(good_release(version))).dump(); }

TEST(AppUpdateFeedFetch, FailedLatestKeepsTheHistory) {
  // No body is set for latest.json, so that half of the fetch fails. The four history records
  // arrive unsorted with 1.2 twice and must still come back as 1.2, 1.1, 1.0 beside the error.
  platform::testing::LocalHttpServer server;
  server.set("/download/brisktrim/versions.json", "{\"releases\":[" + release_json("1.0") + "," + release_json("1.2") +
                                                      "," + release_json("1.1") + "," + release_json("1.2") + "]}");
  const AppUpdateFeed feed = fetch_app_update_feed("0.3.630", {server.origin(), true});
  EXPECT_FALSE(feed.latest.has_value());
  EXPECT_EQ(feed.error, "暫時無法取得更新資訊（網路或伺服器沒有回應）。");
  ASSERT_EQ(feed.history.size(), 3u);
  EXPECT_EQ(feed.history[0].version, "1.2");
  EXPECT_EQ(feed.history[1].version, "1.1");
  EXPECT_EQ(feed.history[2].version, "1.0");

  const nlohmann::ordered_json json = to_json(feed);
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"currentVersion", "origin", "devFeed", "latest", "history", "error"}));
  EXPECT_EQ(json["currentVersion"], "0.3.630");
  EXPECT_EQ(json["devFeed"], true);
}

TEST(AppUpdateFeedFetch, ReportsEachLatestReleaseProblem) {
  struct Case {
    const char* name;
    std::string body;
    bool announce_length;
    std::optional<std::string> error;
  };
  std::string duplicate = release_json("1.0");
  // The object now starts with version 7.0 and gives 1.0 further on, which must be refused, not
  // settled in favour of either value.
  duplicate.insert(1, "\"version\":\"7.0\",");
  // The padding alone is 1,048,576 bytes, so the keys and quotes around it push the body past one
  // mebibyte.
  const std::string oversized = release_json("1.0").insert(1, "\"pad\":\"" + std::string(1024 * 1024, 'p') + "\",");
  // The messages separate two kinds of failure: a body over the cap counts as no usable response,
  // while a body that arrives but cannot be read is a format error. The unannounced case means the
  // cap cannot rest on a length given in advance. A record that reads well but breaks a rule
  // passes on the validation message unchanged.
  const Case cases[] = {
      {"good", release_json("9.9"), true, std::nullopt},
      {"key given twice", duplicate, true, "更新資訊格式不正確。"},
      {"over the cap, announced", oversized, true, "暫時無法取得更新資訊（網路或伺服器沒有回應）。"},
      {"over the cap, unannounced", oversized, false, "暫時無法取得更新資訊（網路或伺服器沒有回應）。"},
      {"not UTF-8", "{\"a\":\"\xff\"}", true, "更新資訊格式不正確。"},
      {"fails the check",
       nlohmann::json(to_json(AppRelease{"x", "1", "/download/brisktrim/a", 1, std::string(64, '0')})).dump(), true,
       "更新資料不是柯維迅裁的。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::LocalHttpServer server;
    server.set("/download/brisktrim/latest.json", c.body, c.announce_length);
    const AppUpdateFeed feed = fetch_app_update_feed("0.3.630", {server.origin(), true});
    EXPECT_EQ(feed.error, c.error);
    // A latest release and an error exclude each other: exactly one of them is present.
    EXPECT_EQ(feed.latest.has_value(), !c.error.has_value());
    EXPECT_TRUE(feed.history.empty());
  }
}

TEST(AppUpdateFeedFetch, UnreachableOriginNeverFails) {
  // Nothing is expected to listen on port 1, so the connection itself fails. The caller still gets
  // a feed with an error text and an empty history, not an exception.
  const AppUpdateFeed feed = fetch_app_update_feed("0.3.630", {"http://127.0.0.1:1", true});
  EXPECT_EQ(feed.error, "暫時無法取得更新資訊（網路或伺服器沒有回應）。");
  EXPECT_TRUE(feed.history.empty());
}

}  // namespace
}  // namespace korvel::update
