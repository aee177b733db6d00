/*
 * Tests showing a file in the desktop's file manager, in two stages. The first feeds good and bad
 * paths to the check that trims and validates them. The second starts a private D-Bus daemon,
 * registers an object under the file manager's bus name, and confirms that the request arrives
 * with the file's URI. That stage depends on its order: the bus address must be in the environment
 * and the name taken before the path is revealed.
 */
#include "platform/system/process.h"
#include "project/reveal_path.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using korvel::project::reveal_path_in_finder;
using korvel::project::validated_reveal_path;

namespace {

struct RevealCase {
  const char* name;
  std::string input;
  std::string expected;  // the path, or the message
  bool ok;
};

class RevealPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folders.
    // Tests within one process share the path, which TearDown empties between them.
    root_ = fs::temp_directory_path() / ("korvel-reveal-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "folder");
    std::ofstream(root_ / "clip.mp4") << "x";
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(RevealPathTest, ChecksThePathBeforeShowingIt) {
  const std::string file = (root_ / "clip.mp4").string();
  const std::string folder = (root_ / "folder").string();
  const RevealCase cases[] = {
      {"file between spaces", "  " + file + " \t", file, true},
      {"a folder", folder, folder, true},
      {"blank", "   ", "沒有可在檔案管理員顯示的檔案路徑。", false},
      {"web address", "https://example.com/a.mp4", "這個資產沒有對應的本機檔案。", false},
      {"relative", "media/x.mp4", "檔案管理員路徑必須是完整路徑。", false},
      {"missing", " " + file + ".gone ", "找不到檔案：" + file + ".gone", false},
  };
  for (const auto& c : cases) {
    auto checked = validated_reveal_path(c.input);
    // This has to be an ASSERT: the next line reads either the value or the error according to
    // c.ok, which is valid only when the result is of that kind.
    ASSERT_EQ(checked.has_value(), c.ok) << c.name;
    EXPECT_EQ(c.ok ? *checked : checked.error(), c.expected) << c.name;
  }
  EXPECT_EQ(reveal_path_in_finder("media/x.mp4").error(), "檔案管理員路徑必須是完整路徑。");
}

// A private session bus with a stand-in file manager: the request reaches it as the file's URI.
TEST_F(RevealPathTest, AsksTheFileManagerToSelectTheFile) {
  auto daemon_path = korvel::platform::find_in_search_path("dbus-daemon", "/usr/bin:/bin");
  ASSERT_TRUE(daemon_path.has_value()) << "dbus-daemon is part of the build's packages";
  korvel::platform::ProcessSpec spec;
  spec.program = *daemon_path;
  // With --nofork the daemon stays the spawned child, so terminate() at the end reaches it. The
  // address is printed on descriptor 1, the piped stdout.
  spec.args = {"--session", "--nofork", "--print-address=1"};
  korvel::platform::ChildProcess::Output output;
  output.pipe_stdout = true;
  auto daemon = korvel::platform::ChildProcess::spawn(spec, output);
  ASSERT_TRUE(daemon.has_value()) << daemon.error();
  // The address ends at the first newline. Reading byte by byte stops exactly there, and a daemon
  // that exits early ends the loop with an empty or partial address.
  std::string address;
  char byte = 0;
  while (::read(daemon->stdout_fd(), &byte, 1) == 1 && byte != '\n') address.push_back(byte);
  ASSERT_FALSE(address.empty());
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);

  GError* error = nullptr;
  // The message bus flag makes GLib send the Hello call that a bus expects before any other
  // message.
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  ASSERT_NE(bus, nullptr) << (error ? error->message : "");

  static const char kInterface[] =
      "<node><interface name='org.freedesktop.FileManager1'>"
      "<method name='ShowItems'><arg type='as' name='uris' direction='in'/>"
      "<arg type='s' name='startup' direction='in'/></method></interface></node>";
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  struct Seen {
    std::string uri;
    bool called = false;
  } seen;
  GDBusInterfaceVTable vtable{};
  // A lambda without captures converts to the C function pointer GLib wants, so the state travels
  // through the user data pointer.
  vtable.method_call = [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* state = static_cast<Seen*>(data);
    GVariantIter* uris = nullptr;
    const char* startup = nullptr;
    g_variant_get(parameters, "(as&s)", &uris, &startup);
    const char* uri = nullptr;
    // The "&s" format borrows the string from the message, so it is copied into the state before
    // the handler returns.
    if (g_variant_iter_next(uris, "&s", &uri)) state->uri = uri;
    g_variant_iter_free(uris);
    state->called = true;
    g_dbus_method_invocation_return_value(invocation, nullptr);
  };
  // The object is registered before the name is requested, so no caller can find the name without
  // an object behind it.
  ASSERT_GT(g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", info->interfaces[0], &vtable, &seen,
                                              nullptr, nullptr),
            0u);
  GVariant* owned = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", "org.freedesktop.FileManager1", 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  ASSERT_NE(owned, nullptr);
  g_variant_unref(owned);

  const fs::path file = root_ / "clip.mp4";
  ASSERT_TRUE(reveal_path_in_finder(file.string()).has_value());
  // GLib runs the handler from this thread's main context, so the loop has to iterate it. Passing
  // FALSE keeps an iteration from blocking, which lets the ten-second deadline take effect.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!seen.called && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
  EXPECT_TRUE(seen.called);
  // The returned string is allocated by GLib and has to be released with g_free.
  gchar* expected = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  EXPECT_EQ(seen.uri, expected);
  g_free(expected);

  g_dbus_node_info_unref(info);
  g_object_unref(bus);
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  daemon->terminate();
}

}  // namespace
