// A stand-in exec effect plug-in for the tests. What it does is chosen by its file name (tests copy
// it under several names): "invert" inverts colour, "hang" never answers, "badmagic-once" answers a
// wrong magic the first time any copy of it runs (a marker file beside it remembers), "status3"
// refuses every request, "longinfo" and "maxinfo" answer an info text just over and at the limit,
// "wrongsize" answers another size, "die" ends after reading the header, "passthrough" answers the
// frame unchanged (benchmarks), "fds" names its open
// descriptors in the info, "stubborn" ignores the end of its input. The info of "invert" and
// "status3" carries the process id.
#include <dirent.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

bool read_all(void* data, std::size_t count) {
  auto* bytes = static_cast<std::uint8_t*>(data);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(0, bytes + done, count - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void write_all(const void* data, std::size_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(1, bytes + done, count - done);
    if (n <= 0) ::_exit(1);
    done += static_cast<std::size_t>(n);
  }
}

std::uint32_t u32(const std::uint8_t* at) { return at[0] | at[1] << 8 | at[2] << 16 | std::uint32_t{at[3]} << 24; }

void answer(const char* magic, std::uint32_t status, std::uint32_t width, std::uint32_t height, const std::string& info,
            const std::vector<std::uint8_t>* pixels) {
  std::array<std::uint32_t, 4> fields{status, width, height, static_cast<std::uint32_t>(info.size())};
  write_all(magic, 4);
  write_all(fields.data(), sizeof fields);
  write_all(info.data(), info.size());
  if (pixels) write_all(pixels->data(), pixels->size());
}

std::string open_descriptors() {
  std::string names;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      if (std::to_string(::dirfd(dir)) == entry->d_name) continue;
      names += names.empty() ? "" : ",";
      names += entry->d_name;
    }
    ::closedir(dir);
  }
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--serve") != 0) return 2;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  const std::string mode = self.filename().string();
  for (;;) {
    std::array<std::uint8_t, 24> header{};
    if (!read_all(header.data(), header.size())) break;
    const std::uint32_t width = u32(&header[4]), height = u32(&header[8]), frames = u32(&header[12]);
    std::string params(u32(&header[20]), '\0');
    if (mode == "die") ::_exit(0);
    if (!read_all(params.data(), params.size())) break;
    std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4 * frames);
    if (!read_all(pixels.data(), pixels.size())) break;
    pixels.resize(std::size_t{width} * height * 4);
    if (mode == "hang") {
      for (;;) ::pause();
    }
    if (mode == "badmagic-once") {
      const std::filesystem::path marker = self.string() + ".answered";
      if (!std::filesystem::exists(marker)) {
        std::FILE* file = std::fopen(marker.c_str(), "w");
        if (file) std::fclose(file);
        answer("XXXX", 0, width, height, "", &pixels);
        continue;
      }
    }
    if (mode == "status3") {
      answer("BTFX", 3, 0, 0, "壞參數 pid=" + std::to_string(::getpid()), nullptr);
      continue;
    }
    if (mode == "longinfo" || mode == "maxinfo") {
      answer("BTFX", 0, width, height, std::string(mode == "longinfo" ? 1'048'577 : 1'048'576, 'i'), &pixels);
      continue;
    }
    if (mode == "wrongsize") {
      answer("BTFX", 0, width + 1, height, "", &pixels);
      continue;
    }
    if (mode == "passthrough") {
      answer("BTFX", 0, width, height, "", &pixels);
      continue;
    }
    for (std::size_t i = 0; i < pixels.size(); i += 4)
      for (int c = 0; c < 3; ++c) pixels[i + c] = static_cast<std::uint8_t>(255 - pixels[i + c]);
    const std::string info =
        mode == "fds" ? open_descriptors() : "pid=" + std::to_string(::getpid()) + " params=" + params;
    answer("BTFX", 0, width, height, info, &pixels);
  }
  if (mode == "stubborn") {
    for (;;) ::pause();
  }
  return 0;
}
