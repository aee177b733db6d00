/*
 * Drives the render service from the editor's side: probing a port, starting a script as a child
 * process, checking the secret file and the owner of the port, restarting a killed child and
 * stopping it. The tests tell apart three outcomes of ensure_render_service: an error text, an
 * empty optional when a service already answers, and a child process. A started child belongs in a
 * RenderServiceState, either moved there by hand or through adopt_render_service, and
 * stop_render_service ends it from there. The bootstrap log, which lives below XDG_RUNTIME_DIR, is
 * the evidence for what was started and stopped.
 */
#include "project/render_service.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// A file that cannot be opened gives an empty string, so polling loops and text searches may call
// this before the file exists.
std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A listening socket on a free loopback port.
struct Listener {
  // Nothing here calls accept. The kernel completes the handshake for connections waiting in the
  // backlog, so a client can still connect.
  Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, which asks bind for any free one; getsockname then has to read back the
    // number the kernel chose.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, 4);
    // An in-out argument: it carries the size of the buffer in and the size of the address out.
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // The port is held in network byte order. On a little-endian machine 8080 (0x1F90) would read
    // as 0x901F without the conversion.
    port = ntohs(address.sin_port);
  }
  // Closing the socket releases the port. free_port depends on the timing: its temporary Listener
  // lives until the return value has been copied, so the number is read before the socket closes.
  ~Listener() { ::close(fd); }
  int fd = -1;
  std::uint16_t port = 0;
};

// A port nothing listens on: bound, read, released.
std::uint16_t free_port() { return Listener().port; }

// Gives each test a folder of its own with options that point into it. The tests adjust options_
// before they start anything, and every path they inspect is derived from base_ or from
// XDG_RUNTIME_DIR.
class RenderServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/korvel-render-XXXXXX";
    base_ = mkdtemp(pattern);
    // The bootstrap log and the service token are both looked up below this folder. Setting the
    // variable here keeps the tests away from the real runtime folder of the user and from the
    // token of an earlier test.
    fs::create_directories(base_ / "xdg-runtime");
    ::setenv("XDG_RUNTIME_DIR", (base_ / "xdg-runtime").c_str(), 1);
    options_.port = free_port();
    options_.resource_dir = base_ / "resources";
    // Left uncreated on purpose: a test can take the existence of this folder as the sign that a
    // start was attempted.
    options_.data_dir = base_ / "data" / "render-service";
    options_.log_dir = base_ / "logs";
    options_.transitions_builtin = base_ / "resources" / "transitions";
    options_.effects_builtin = base_ / "resources" / "effects";
  }
  void TearDown() override { fs::remove_all(base_); }

  // A stand-in service script that records its environment and then waits to be stopped.
  void write_script(const std::string& body) {
    // The place below resource_dir where ensure_render_service looks for the script; a test that
    // skips write_script gets the missing-script error.
    fs::create_directories(options_.resource_dir / "runtime" / "scripts");
    // The temporary stream closes at the end of the statement, so the whole script is on disk
    // before a test starts it.
    std::ofstream(options_.resource_dir / "runtime" / "scripts" / "render-server.mjs") << body;
  }

  std::string bootstrap_log() const { return read_file(render_bootstrap_log_path()); }

  fs::path base_;
  // A starting point with every folder filled in. A test that needs a variation changes it in
  // place or works on a copy.
  RenderServiceOptions options_;
};

// With a listener already on the port, the call must succeed without starting a child and without
// creating the data folder.
TEST_F(RenderServiceTest, LeavesAServiceThatAlreadyAnswersAlone) {
  Listener running;
  options_.port = running.port;
  auto result = ensure_render_service(options_);
  ASSERT_TRUE(result.has_value()) << result.error();
  // The outer value means success; the empty inner optional means there is no child for the caller
  // to own.
  EXPECT_FALSE(result->has_value());
  EXPECT_NE(bootstrap_log().find("render service already available on 127.0.0.1:" + std::to_string(running.port)),
            std::string::npos);
  EXPECT_FALSE(fs::exists(options_.data_dir));  // nothing else was done
}

// Each case breaks one precondition and expects the matching message. The last case changes
// nothing, because the fixture itself has no script.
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
         // A regular file in the middle of the path makes it impossible to create the folder below
         // it, whatever rights the test runs with.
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
    // Each case edits a fresh copy, so a folder cleared by one case is still set for the next.
    RenderServiceOptions options = options_;
    c.change(options);
    auto result = ensure_render_service(options);
    ASSERT_FALSE(result.has_value());
    // Just the beginning is compared, since some messages go on with details that vary.
    EXPECT_TRUE(result.error().starts_with(c.want_prefix)) << result.error();
  }
}

TEST_F(RenderServiceTest, RefusesALogNameThatIsALink) {
  // The script has to exist, or the call would fail on that and not reach the log file.
  write_script("setInterval(() => {}, 1000);\n");
  fs::create_directories(options_.log_dir);
  // A dangling link: opening it for writing in the ordinary way would create elsewhere.log, so the
  // absence of that file at the end shows the link was not followed.
  fs::create_symlink(base_ / "elsewhere.log", options_.log_dir / "korvel-ai-render-server.log");
  auto result = ensure_render_service(options_);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().starts_with("failed to open render service log: ")) << result.error();
  EXPECT_FALSE(fs::exists(base_ / "elsewhere.log"));
}

TEST_F(RenderServiceTest, StartsTheScriptWithItsEnvironmentAndStopsItAtExit) {
  // The script reports back through env.json in its project root. A variable that is not set
  // becomes null there, which keeps it distinct from one set to an empty string. The interval at
  // the end keeps the process alive until it is stopped.
  write_script(R"(import { writeFileSync } from 'node:fs';
const keys = ['KORVEL_RUNTIME_ROOT', 'KORVEL_PROJECT_ROOT', 'KORVEL_PARENT_PID', 'KORVEL_TRANSITIONS_BUILTIN',
  'KORVEL_EFFECTS_BUILTIN', 'KORVEL_TRANSITIONS_USER', 'KORVEL_NATIVE_RENDER', 'KORVEL_OVERLAYFORGE',
  'KORVEL_PERSON_MATTE'];
const env = Object.fromEntries(keys.map((k) => [k, process.env[k] ?? null]));
env.cwd = process.cwd();
writeFileSync(process.env.KORVEL_PROJECT_ROOT + '/env.json', JSON.stringify(env));
console.log('service output');
console.error('service error');
setInterval(() => {}, 1000);
)");
  // With no user folder the variable is still passed, but empty: the check below expects "" and
  // would fail on null.
  options_.transitions_user.reset();
  options_.native_render = base_ / "bin" / "korvel-native-render";
  options_.overlayforge = base_ / "bin" / "overlayforge";
  options_.person_matte = base_ / "bin" / "korvel-person-matte";
  auto result = ensure_render_service(options_);
  ASSERT_TRUE(result.has_value()) << result.error();
  ASSERT_TRUE(result->has_value());
  RenderServiceState state;
  // The first dereference opens the expected, the second the optional; the child is then moved, so
  // result no longer owns it.
  state.child = std::move(**result);
  // Read the pid now, because stopping empties state.child and the later checks still need the
  // number.
  const int pid = state.child->pid();
  ASSERT_GT(pid, 0);

  const fs::path env_file = options_.data_dir / "env.json";
  const fs::path server_log = options_.log_dir / "korvel-ai-render-server.log";
  // Waits up to about 5 seconds (100 rounds of 50 ms). The script writes env.json first and
  // "service error" last, so once that text is in the log the JSON is complete and can be parsed.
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
  EXPECT_EQ(env["KORVEL_PERSON_MATTE"], options_.person_matte.string());
  // Both sides are made canonical because the temporary folder may be reached through a link,
  // while the process reports its resolved folder.
  EXPECT_EQ(fs::canonical(env["cwd"].get<std::string>()), fs::canonical(fs::temp_directory_path()));
  // Standard output and standard error of the child must both end up in this one log.
  const std::string output = read_file(server_log);
  EXPECT_NE(output.find("service output"), std::string::npos);
  EXPECT_NE(output.find("service error"), std::string::npos);

  stop_render_service(state);
  EXPECT_FALSE(state.child.has_value());
  // Signal 0 sends nothing and just asks whether the process exists. An ended child that nobody
  // waited for would still be found, so -1 also shows that it was reaped.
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
  // The match at stopped begins with a space, so its word "stopped" starts one character later.
  // Searching from two characters on skips that entry and would find a second one, which the
  // repeated stop must not write.
  EXPECT_EQ(log.find("stopped render service", stopped + 2), std::string::npos);
}

TEST_F(RenderServiceTest, TrustsOnlyAPrivateTokenFileOfThisUser) {
  const fs::path dir = base_ / "tokens";
  fs::create_directories(dir);
  const std::string good(40, 'a');
  // Sets the mode explicitly after writing, because the mode of a newly created file depends on
  // the umask.
  const auto write = [&](const std::string& name, const std::string& text, mode_t mode) {
    const fs::path file = dir / name;
    std::ofstream(file) << text;
    ::chmod(file.c_str(), mode);
    return file;
  };
  // The good file ends in a newline while the wanted token does not, so reading has to strip it.
  // The refused cases each differ from it in one respect, such as mode 0644, three characters or a
  // character like '$'.
  struct Case {
    const char* name;
    fs::path file;
    std::string want;  // the token, or a part of the refusal
  } cases[] = {
      {"a private file", write("good", good + "\n", 0600), good},
      {"readable by others", write("open", good, 0644), "mode 644 instead of 600"},
      {"a short token", write("short", "abc", 0600), "not a well-formed token"},
      {"characters outside the token alphabet", write("odd", std::string(40, '$'), 0600), "not a well-formed token"},
      {"missing", dir / "missing", "cannot open the service token"},
      {"a folder", dir, "not a regular file"},
  };
  // The link points at the file that passes every check, so a refusal can come from nothing but
  // the link itself.
  fs::create_symlink(dir / "good", dir / "link");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto token = read_service_token(c.file);
    // The wanted text doubles as the switch: the good token means success, anything else is a
    // fragment of the error.
    if (c.want == good) {
      ASSERT_TRUE(token.has_value()) << token.error();
      EXPECT_EQ(*token, good);
    } else {
      ASSERT_FALSE(token.has_value());
      EXPECT_NE(token.error().find(c.want), std::string::npos) << token.error();
    }
  }
  EXPECT_FALSE(read_service_token(dir / "link").has_value());  // a link is never followed
  EXPECT_EQ(service_token_path(), base_ / "xdg-runtime" / "柯維迅裁" / "service-token");
}

TEST_F(RenderServiceTest, NamesTheOwnerOfTheListeningSocket) {
  Listener running;
  EXPECT_EQ(listening_socket_owner(running.port), ::getuid());
  // A port without a listener has no owner, which is an empty optional and not a uid.
  EXPECT_FALSE(listening_socket_owner(free_port()).has_value());
}

// Puts a listener of uid 65534 on the port and checks that the editor refuses it by owner, without
// sending a byte. Only root can switch to another user, so other runs skip the test.
TEST_F(RenderServiceTest, SendsNothingToAProgramOfAnotherUserOnThePort) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to start a listener as another user";
  // The child writes one byte here once it listens, so the parent cannot probe the port too early.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const std::uint16_t port = free_port();
  const pid_t other = ::fork();
  // The group is changed before the user, since after giving up root the process may no longer
  // change its group. The child leaves through _exit so that it does not run the test program's
  // own exit handling.
  if (other == 0) {
    // A listener of user "nobody" that records whether anyone sent it a byte.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) ::_exit(1);
    [[maybe_unused]] ssize_t told = ::write(ready[1], "r", 1);
    for (;;) {
      const int peer = ::accept(fd, nullptr, nullptr);
      char byte;
      // A connection that closes without data makes recv return 0 and is tolerated. One received
      // byte ends the process with status 3, which the parent can notice.
      if (peer >= 0 && ::recv(peer, &byte, 1, 0) > 0) ::_exit(3);
      if (peer >= 0) ::close(peer);
    }
  }
  char signal_byte = 0;
  // Blocks until the child has bound the port and is listening.
  ASSERT_EQ(::read(ready[0], &signal_byte, 1), 1);
  // A usable script and a well-formed private token are both in place, so the refusal cannot come
  // from a missing piece and there is a secret that could have been sent.
  write_script("setInterval(() => {}, 1000);\n");
  fs::create_directories(service_token_path().parent_path());
  std::ofstream(service_token_path()) << std::string(40, 't');
  ::chmod(service_token_path().c_str(), 0600);
  options_.port = port;
  auto result = ensure_render_service(options_);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), fmt::format("the program listening on 127.0.0.1:{} is not this user's render service "
                                        "(its owner is uid 65534); the editor sends it nothing",
                                        port));
  RenderServiceState state;
  // Adopting a failed result hands back its message and leaves the state untrusted.
  EXPECT_TRUE(adopt_render_service(state, std::move(result)).has_value());
  EXPECT_FALSE(state.trusted);
  // Gives the other process time to receive a byte and exit before it is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  int status = 0;
  // With WNOHANG, 0 means the child is still running; had it received data and exited, this would
  // return its pid.
  EXPECT_EQ(::waitpid(other, &status, WNOHANG), 0) << "the other user's program received bytes";
  ::kill(other, SIGKILL);
  ::waitpid(other, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

// Runs the script from the source tree and checks the whole exchange: the port answers, a second
// call starts nothing, and the secret file is private and accepted.
TEST_F(RenderServiceTest, StartsTheRuntimeStandInOnceAndLeavesItsTwinAlone) {
  const char* source_dir = std::getenv("KORVEL_SOURCE_DIR");
  ASSERT_NE(source_dir, nullptr) << "KORVEL_SOURCE_DIR names the source tree (ctest sets it)";
  options_.resource_dir = source_dir;
  auto first = ensure_render_service(options_);
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_TRUE(first->has_value());
  RenderServiceState state;
  state.child = std::move(**first);

  // True when a service answers on the port. An empty optional is the sign for that; without a
  // service the cleared resource folder turns the call into an error, so asking never starts a
  // second one.
  const auto answers = [&] {
    RenderServiceOptions probe_only = options_;
    probe_only.resource_dir.clear();  // a start attempt would fail, so only the probe can succeed
    auto again = ensure_render_service(probe_only);
    return again.has_value() && !again->has_value();
  };
  bool up = false;
  // The assignment inside the condition keeps the last answer for the assertion below, and the
  // loop ends at the first success or after 100 tries.
  for (int i = 0; i < 100 && !(up = answers()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(up) << read_file(options_.log_dir / "korvel-ai-render-server.log");

  // The service keeps its secret in the private runtime folder (written once it listens); it
  // answers the secret, and only it.
  for (int i = 0; i < 100 && !read_service_token(service_token_path()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  struct stat info {};
  ASSERT_EQ(::stat(service_token_path().c_str(), &info), 0);
  // The mask drops the file type bits: a regular file with mode 0100600 gives 0600.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  auto token = read_service_token(service_token_path());
  ASSERT_TRUE(token.has_value()) << token.error();
  EXPECT_TRUE(service_accepts_token("127.0.0.1", options_.port, *token, std::chrono::milliseconds(2000)));
  // A service that accepted everything would pass the check above; a wrong secret rules that out.
  EXPECT_FALSE(
      service_accepts_token("127.0.0.1", options_.port, std::string(43, 'w'), std::chrono::milliseconds(2000)));
  EXPECT_EQ(bootstrap_log().find("does not accept"), std::string::npos) << bootstrap_log();
  // The service must not print its secret into its own log.
  EXPECT_EQ(read_file(options_.log_dir / "korvel-ai-render-server.log").find(*token), std::string::npos);

  stop_render_service(state);
  EXPECT_FALSE(answers());
}

// Kills the child behind the editor's back and expects the watch to start another one that still
// accepts the secret read before the kill.
TEST_F(RenderServiceTest, StartsAKilledServiceAgainWithTheSameSecret) {
  const char* source_dir = std::getenv("KORVEL_SOURCE_DIR");
  ASSERT_NE(source_dir, nullptr) << "KORVEL_SOURCE_DIR names the source tree (ctest sets it)";
  options_.resource_dir = source_dir;
  RenderServiceState state;
  // adopt_render_service returns an error text, so an empty optional is the good outcome here.
  ASSERT_FALSE(adopt_render_service(state, ensure_render_service(options_)).has_value());
  ASSERT_TRUE(state.trusted);
  // The watch may replace state.child while the test reads it, hence the lock. -1 stands for no
  // child at the moment.
  const auto child_pid = [&] {
    std::lock_guard lock(state.mutex);
    return state.child ? state.child->pid() : -1;
  };
  const int first = child_pid();
  ASSERT_GT(first, 0);
  std::string token;
  for (int i = 0; i < 100; ++i) {
    auto read = read_service_token(service_token_path());
    // The file alone is not enough: the token counts once the running service accepts it.
    if (read && service_accepts_token("127.0.0.1", options_.port, *read, std::chrono::milliseconds(500))) {
      token = *read;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(token.empty()) << read_file(options_.log_dir / "korvel-ai-render-server.log");

  watch_render_service(state, options_, std::chrono::milliseconds(200));
  // SIGKILL cannot be caught, so the service has no chance to tidy up before it ends.
  ASSERT_EQ(::kill(first, SIGKILL), 0);
  bool back = false;
  for (int i = 0; i < 150 && !back; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The first comparison excludes the gap without a child, where -1 would also differ from the
    // first pid. Testing the old token then proves that the secret survived the restart.
    back = child_pid() > 0 && child_pid() != first &&
           service_accepts_token("127.0.0.1", options_.port, token, std::chrono::milliseconds(500));
  }
  EXPECT_TRUE(back) << bootstrap_log();
  EXPECT_NE(bootstrap_log().find(fmt::format("render service pid={} ended; starting it again", first)),
            std::string::npos);

  const int second = child_pid();
  stop_render_service(state);
  EXPECT_FALSE(state.child.has_value());
  EXPECT_EQ(::kill(second, 0), -1);
  // Longer than two of the 200 ms intervals given to the watch, so a watch that was still active
  // would have had time to act.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the stopped watch starts nothing more
  EXPECT_FALSE(listening_socket_owner(options_.port).has_value());
}

// Covers a child that exits by itself before the stop: stopping must still clear the state and log
// the pid.
TEST_F(RenderServiceTest, StopsAServiceThatAlreadyEndedQuietly) {
  write_script("process.exit(0);\n");
  auto result = ensure_render_service(options_);
  ASSERT_TRUE(result.has_value() && result->has_value());
  RenderServiceState state;
  state.child = std::move(**result);
  const int pid = state.child->pid();
  // Leaves the script time to exit, so that the stop meets a process that has already ended.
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
  // Each %31[^\n] reads up to 31 characters of a line and adds a terminator, which fills the
  // 32-byte buffers exactly. Four conversions mean that both lines have a number followed by text.
  ASSERT_EQ(std::sscanf(log.c_str(), "%lld %31[^\n]\n%lld %31[^\n]\n", &t1, m1, &t2, m2), 4) << log;
  EXPECT_GE(t1, before);
  // Allows five seconds for a slow machine between taking the time and writing the entry.
  EXPECT_LE(t1, before + 5);
  EXPECT_EQ(std::string(m1), "first");
  EXPECT_EQ(std::string(m2), "second entry");
  EXPECT_EQ(render_bootstrap_log_path().parent_path(), base_ / "xdg-runtime" / "柯維迅裁");
}

// Uses the defaults without the fixture: the helper programs must be given as absolute paths, so
// they do not depend on the working folder.
TEST(RenderServiceOptionsTest, NameTheRenderProgramsOfThisBuild) {
  const RenderServiceOptions options = default_render_service_options();
  EXPECT_TRUE(options.native_render.is_absolute()) << options.native_render;
  EXPECT_EQ(options.native_render.filename(), "korvel-native-render");
  EXPECT_TRUE(options.overlayforge.is_absolute()) << options.overlayforge;
  EXPECT_EQ(options.overlayforge.filename(), "overlayforge");
  EXPECT_TRUE(options.person_matte.is_absolute()) << options.person_matte;
  EXPECT_EQ(options.person_matte.filename(), "korvel-person-matte");
}

}  // namespace
}  // namespace korvel::project
