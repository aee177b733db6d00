#include "project/render_service.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace korvel::project {
namespace {
namespace fs = std::filesystem;

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A listening socket on a free loopback port.
struct Listener {
  Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, 4);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~Listener() { ::close(fd); }
  int fd = -1;
  std::uint16_t port = 0;
};

// A port nothing listens on: bound, read, released.
std::uint16_t free_port() { return Listener().port; }

class RenderServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvel-render-XXXXXX";
    base_ = mkdtemp(pattern);
    fs::create_directories(base_ / "xdg-runtime");
    ::setenv("XDG_RUNTIME_DIR", (base_ / "xdg-runtime").c_str(), 1);
    options_.port = free_port();
    options_.resource_dir = base_ / "resources";
    options_.data_dir = base_ / "data" / "render-service";
    options_.log_dir = base_ / "logs";
    options_.transitions_builtin = base_ / "resources" / "transitions";
    options_.effects_builtin = base_ / "resources" / "effects";
  }
  void TearDown() override { fs::remove_all(base_); }

  // A stand-in service script that records its environment and then waits to be stopped.
  void write_script(const std::string& body) {
    fs::create_directories(options_.resource_dir / "runtime" / "scripts");
    std::ofstream(options_.resource_dir / "runtime" / "scripts" / "render-server.mjs") << body;
  }

  std::string bootstrap_log() const { return read_file(render_bootstrap_log_path()); }

  fs::path base_;
  RenderServiceOptions options_;
};

TEST_F(RenderServiceTest, LeavesAServiceThatAlreadyAnswersAlone) {
  Listener running;
  options_.port = running.port;
  auto result = ensure_render_service(options_);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_FALSE(result->has_value());
  EXPECT_NE(bootstrap_log().find("render service already available on 127.0.0.1:" + std::to_string(running.port)),
            std::string::npos);
  EXPECT_FALSE(fs::exists(options_.data_dir));  // nothing else was done
}

TEST_F(RenderServiceTest, ReportsEachMissingPiece) {
  struct Case {
    const char* name;
    std::function<void(RenderServiceOptions&)> change;
    std::string want_prefix;
  } cases[] = {
      {"no resource folder", [](RenderServiceOptions& o) { o.resource_dir.clear(); },
       "failed to resolve bundled resource folder: "},
      {"no data folder", [](RenderServiceOptions& o) { o.data_dir.clear(); },
       "failed to resolve render service data folder: "},
      {"data folder under a file",
       [&](RenderServiceOptions& o) {
         std::ofstream(base_ / "file") << "x";
         o.data_dir = base_ / "file" / "render-service";
       },
       "failed to create render service data folder: "},
      {"no script", [](RenderServiceOptions&) {},
       "render service script does not exist: " +
           (options_.resource_dir / "runtime/scripts/render-server.mjs").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderServiceOptions options = options_;
    c.change(options);
    auto result = ensure_render_service(options);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().starts_with(c.want_prefix)) << result.error();
  }
}

TEST_F(RenderServiceTest, RefusesALogNameThatIsALink) {
  write_script("setInterval(() => {}, 1000);\n");
  fs::create_directories(options_.log_dir);
  fs::create_symlink(base_ / "elsewhere.log", options_.log_dir / "korvel-ai-render-server.log");
  auto result = ensure_render_service(options_);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().starts_with("failed to open render service log: ")) << result.error();
  EXPECT_FALSE(fs::exists(base_ / "elsewhere.log"));
}

TEST_F(RenderServiceTest, StartsTheScriptWithItsEnvironmentAndStopsItAtExit) {
  write_script(R"(import { writeFileSync } from 'node:fs';
const keys = ['KORVEL_RUNTIME_ROOT', 'KORVEL_PROJECT_ROOT', 'KORVEL_PARENT_PID', 'KORVEL_TRANSITIONS_BUILTIN',
  'KORVEL_EFFECTS_BUILTIN', 'KORVEL_TRANSITIONS_USER', 'KORVEL_NATIVE_RENDER', 'KORVEL_OVERLAYFORGE'];
const env = Object.fromEntries(keys.map((k) => [k, process.env[k] ?? null]));
env.cwd = process.cwd();
writeFileSync(process.env.KORVEL_PROJECT_ROOT + '/env.json', JSON.stringify(env));
console.log('service output');
console.error('service error');
setInterval(() => {}, 1000);
)");
  options_.transitions_user.reset();
  options_.native_render = base_ / "bin" / "korvel-native-render";
  options_.overlayforge = base_ / "bin" / "overlayforge";
  auto result = ensure_render_service(options_);
  ASSERT_TRUE(result.has_value()) << result.error();
  ASSERT_TRUE(result->has_value());
  RenderServiceState state;
  state.child = std::move(**result);
  const int pid = state.child->pid();
  ASSERT_GT(pid, 0);

  const fs::path env_file = options_.data_dir / "env.json";
  const fs::path server_log = options_.log_dir / "korvel-ai-render-server.log";
  for (int i = 0;
       i < 100 && (!fs::exists(env_file) || read_file(server_log).find("service error") == std::string::npos); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const auto env = nlohmann::json::parse(read_file(env_file));
  EXPECT_EQ(env["KORVEL_RUNTIME_ROOT"], (options_.resource_dir / "runtime").string());
  EXPECT_EQ(env["KORVEL_PROJECT_ROOT"], options_.data_dir.string());
  EXPECT_EQ(env["KORVEL_PARENT_PID"], std::to_string(::getpid()));
  EXPECT_EQ(env["KORVEL_TRANSITIONS_BUILTIN"], options_.transitions_builtin.string());
  EXPECT_EQ(env["KORVEL_EFFECTS_BUILTIN"], options_.effects_builtin.string());
  EXPECT_EQ(env["KORVEL_TRANSITIONS_USER"], "");
  EXPECT_EQ(env["KORVEL_NATIVE_RENDER"], options_.native_render.string());
  EXPECT_EQ(env["KORVEL_OVERLAYFORGE"], options_.overlayforge.string());
  EXPECT_EQ(fs::canonical(env["cwd"].get<std::string>()), fs::canonical(fs::temp_directory_path()));
  const std::string output = read_file(server_log);
  EXPECT_NE(output.find("service output"), std::string::npos);
  EXPECT_NE(output.find("service error"), std::string::npos);

  stop_render_service(state);
  EXPECT_FALSE(state.child.has_value());
  EXPECT_EQ(::kill(pid, 0), -1);  // ended and reaped
  stop_render_service(state);     // the second stop finds nothing

  const std::string log = bootstrap_log();
  const auto starting = log.find(" starting " + node_executable().string() + " " +
                                 (options_.resource_dir / "runtime/scripts/render-server.mjs").string() + "\n");
  const auto started = log.find(" started render service pid=" + std::to_string(pid) + "\n");
  const auto stopped = log.find(" stopped render service pid=" + std::to_string(pid) + "\n");
  EXPECT_NE(starting, std::string::npos) << log;
  EXPECT_LT(starting, started);
  EXPECT_LT(started, stopped);
  EXPECT_EQ(log.find("stopped render service", stopped + 2), std::string::npos);
}

TEST_F(RenderServiceTest, StartsTheRuntimeStandInOnceAndLeavesItsTwinAlone) {
  const char* source_dir = std::getenv("KORVEL_SOURCE_DIR");
  ASSERT_NE(source_dir, nullptr) << "KORVEL_SOURCE_DIR names the source tree (ctest sets it)";
  options_.resource_dir = source_dir;
  auto first = ensure_render_service(options_);
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_TRUE(first->has_value());
  RenderServiceState state;
  state.child = std::move(**first);

  const auto answers = [&] {
    RenderServiceOptions probe_only = options_;
    probe_only.resource_dir.clear();  // a start attempt would fail, so only the probe can succeed
    auto again = ensure_render_service(probe_only);
    return again.has_value() && !again->has_value();
  };
  bool up = false;
  for (int i = 0; i < 100 && !(up = answers()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(up) << read_file(options_.log_dir / "korvel-ai-render-server.log");

  stop_render_service(state);
  EXPECT_FALSE(answers());
}

TEST_F(RenderServiceTest, StopsAServiceThatAlreadyEndedQuietly) {
  write_script("process.exit(0);\n");
  auto result = ensure_render_service(options_);
  ASSERT_TRUE(result.has_value() && result->has_value());
  RenderServiceState state;
  state.child = std::move(**result);
  const int pid = state.child->pid();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  stop_render_service(state);
  EXPECT_FALSE(state.child.has_value());
  // The log names the process that was started, although it had already ended.
  EXPECT_NE(bootstrap_log().find(" stopped render service pid=" + std::to_string(pid) + "\n"), std::string::npos)
      << bootstrap_log();
}

TEST_F(RenderServiceTest, BootstrapLogLinesCarryEpochSeconds) {
  const auto before =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  log_render_bootstrap("first");
  log_render_bootstrap("second entry");
  const std::string log = bootstrap_log();
  long long t1 = 0, t2 = 0;
  char m1[32] = {}, m2[32] = {};
  ASSERT_EQ(std::sscanf(log.c_str(), "%lld %31[^\n]\n%lld %31[^\n]\n", &t1, m1, &t2, m2), 4) << log;
  EXPECT_GE(t1, before);
  EXPECT_LE(t1, before + 5);
  EXPECT_EQ(std::string(m1), "first");
  EXPECT_EQ(std::string(m2), "second entry");
  EXPECT_EQ(render_bootstrap_log_path().parent_path(), base_ / "xdg-runtime" / "柯維迅裁");
}

TEST(RenderServiceOptionsTest, NameTheRenderProgramsOfThisBuild) {
  const RenderServiceOptions options = default_render_service_options();
  EXPECT_TRUE(options.native_render.is_absolute()) << options.native_render;
  EXPECT_EQ(options.native_render.filename(), "korvel-native-render");
  EXPECT_TRUE(options.overlayforge.is_absolute()) << options.overlayforge;
  EXPECT_EQ(options.overlayforge.filename(), "overlayforge");
}

}  // namespace
}  // namespace korvel::project
