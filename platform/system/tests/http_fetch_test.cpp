/*
 * Exercises the HTTP readers against a local server that runs inside the test process. Failures
 * arrive as error values whose kind tells a failed transfer, a body over the cap and a refused
 * request apart. The text reader returns the body, and the file reader writes it to disk and
 * returns the number of bytes.
 */
#include "platform/system/http_fetch.h"

#include "platform/system/tests/local_http_server.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvel::platform {
namespace {
namespace fs = std::filesystem;

TEST(HttpFetch, ReadsABodyAndRefusesErrorStatuses) {
  testing::LocalHttpServer server;
  server.set("/a.json", "{\"ok\":true}");
  auto body = http_get_text(server.origin() + "/a.json", {});
  ASSERT_TRUE(body) << body.error().message;
  EXPECT_EQ(*body, "{\"ok\":true}");

  // The server does answer here, with a 404 and a short body; the status alone turns the reply
  // into a transfer error.
  auto missing = http_get_text(server.origin() + "/missing.json", {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, FetchError::Kind::transfer);
}

// The cap holds whether or not the server announces the body's length.
TEST(HttpFetch, CapsTheBodyWhileReading) {
  testing::LocalHttpServer server;
  const std::string big(5000, 'x');
  server.set("/announced", big, true);
  server.set("/unannounced", big, false);
  for (const char* path : {"/announced", "/unannounced"}) {
    SCOPED_TRACE(path);
    // The cap is inclusive: 5000 bytes fail against 4999 and pass against 5000.
    auto over = http_get_text(server.origin() + path, {.max_bytes = 4999});
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind, FetchError::Kind::too_large);
    auto exact = http_get_text(server.origin() + path, {.max_bytes = 5000});
    ASSERT_TRUE(exact) << exact.error().message;
    EXPECT_EQ(exact->size(), 5000u);
  }
}

TEST(HttpFetch, StreamsToAFileAndRefusesOtherSchemes) {
  char pattern[] = "/tmp/korvel-fetch-XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  testing::LocalHttpServer server;
  server.set("/f.bin", std::string(300000, 'b'));
  // 1 << 20 is 1,048,576 bytes, well above the 300,000 served.
  auto written = http_get_file(server.origin() + "/f.bin", dir / "f.bin", {.max_bytes = 1 << 20});
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(*written, 300000u);
  EXPECT_EQ(fs::file_size(dir / "f.bin"), 300000u);

  // The file exists and can be read, so the refusal below comes from the scheme and not from a
  // missing file.
  std::ofstream(dir / "secret") << "local";
  auto file_scheme = http_get_text("file://" + (dir / "secret").string(), {});
  ASSERT_FALSE(file_scheme);
  EXPECT_EQ(file_scheme.error().kind, FetchError::Kind::setup);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace korvel::platform
