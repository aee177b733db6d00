#pragma once

#include "platform/system/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvel::project::testing {

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  void set(const std::string& name, const std::string& value) {
    remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void unset(const std::string& name) {
    remember(name);
    ::unsetenv(name.c_str());
  }

 private:
  void remember(const std::string& name) {
    if (saved_.contains(name)) return;
    const char* value = std::getenv(name.c_str());
    saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

// A fresh folder under /tmp, removed with everything in it at the end of the test.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    char pattern[] = "/tmp/korvel-media-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void write_text(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

inline std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A shell script marked executable (a stand-in tool).
inline void write_script(const std::filesystem::path& file, const std::string& body) {
  write_text(file, "#!/bin/sh\n" + body + "\n");
  ::chmod(file.c_str(), 0755);
}

// Makes a small medium with the system's ffmpeg from lavfi sources; fails the test when it cannot.
inline void make_media(const std::filesystem::path& output, std::initializer_list<std::string> args) {
  platform::ProcessSpec spec;
  spec.program = "/usr/bin/ffmpeg";
  spec.args = {"-v", "error", "-y"};
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  spec.args.push_back(output.string());
  auto result = platform::run_process(spec);
  ASSERT_TRUE(result && result->succeeded()) << (result ? result->stderr_text : result.error());
}

// Runs `call` on a thread of its own while a named pipe waits at `fifo`, and answers its result when
// it ends within `limit`; nothing when it was still running then (a tool blocked reading the pipe).
// Either way the call has ended on return: a hung call is freed by opening the pipe for writing and
// closing it again, which ends each reader that waits on it, until the call returns.
template <typename Call>
auto result_within(const std::filesystem::path& fifo, std::chrono::seconds limit, Call call)
    -> std::optional<decltype(call())> {
  auto pending = std::async(std::launch::async, std::move(call));
  const bool finished = pending.wait_for(limit) == std::future_status::ready;
  while (pending.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
  }
  auto result = pending.get();
  if (!finished) return std::nullopt;
  return result;
}

// A named pipe in `folder` that nobody writes to: what a tool that opens it waits on for ever.
inline std::filesystem::path make_named_pipe(const std::filesystem::path& folder, const std::string& name) {
  const std::filesystem::path fifo = folder / name;
  std::filesystem::create_directories(folder);
  EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo;
  return fifo;
}

}  // namespace korvel::project::testing
