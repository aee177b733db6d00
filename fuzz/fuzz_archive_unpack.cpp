// Update archives as the install unpacks them: whatever the bytes, the unpack ends (within its
// limits) and nothing it leaves behind lies or leads outside its folder.
#include "fuzz/fuzz_driver.h"
#include "platform/system/archive_unpack.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {
namespace fs = std::filesystem;

// One scratch folder for the whole run, removed at the end.
class Scratch {
 public:
  Scratch() {
    char pattern[] = "/tmp/korvel-fuzz-unpack-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    base_ = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  const fs::path& base() const { return base_; }

 private:
  fs::path base_;
};

// Stops the run when a link under `folder` resolves outside it, or when anything but the archive
// and the unpack folder appeared beside them.
void check_nothing_escaped(const fs::path& base, const fs::path& out) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(base, ec)) {
    const std::string name = entry.path().filename().string();
    if (name != "input.zip" && name != "out") {
      std::fprintf(stderr, "unpack wrote outside its folder: %s\n", entry.path().c_str());
      std::abort();
    }
  }
  const std::string root = fs::canonical(out, ec).string() + "/";
  for (auto it = fs::recursive_directory_iterator(out, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_symlink()) continue;
    std::error_code unresolved;  // a loop of links resolves nowhere
    const std::string resolved = fs::weakly_canonical(it->path(), unresolved).string();
    if (!unresolved && !resolved.starts_with(root) && resolved + "/" != root) {
      std::fprintf(stderr, "unpacked link leads outside: %s -> %s\n", it->path().c_str(), resolved.c_str());
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Scratch scratch;
  const fs::path archive = scratch.base() / "input.zip";
  const fs::path out = scratch.base() / "out";
  std::error_code ec;
  fs::remove_all(out, ec);
  fs::create_directories(out, ec);
  {
    std::ofstream file(archive, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  (void)korvel::platform::unpack_zip(archive, out, {.max_total_bytes = 4 << 20, .max_file_bytes = 1 << 20});
  check_nothing_escaped(scratch.base(), out);
  return 0;
}
