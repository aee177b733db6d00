#pragma once

// Plug-in folders for the exec plug-in tests: a private root under /tmp and folders holding a copy
// of the stand-in plug-in program under the name that chooses its behaviour.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace korvel::preview::testing {

namespace fs = std::filesystem;

class PluginRoot {
 public:
  PluginRoot() {
    char pattern[] = "/tmp/korvel-plugins-XXXXXX";
    path_ = ::mkdtemp(pattern);
    ::chmod(path_.c_str(), 0755);
  }
  PluginRoot(const PluginRoot&) = delete;
  PluginRoot& operator=(const PluginRoot&) = delete;
  ~PluginRoot() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  [[nodiscard]] const fs::path& path() const { return path_; }

  // A folder `name` with the given manifest text, mode 0755.
  fs::path folder(const std::string& name, const std::string& manifest) const {
    const fs::path dir = path_ / name;
    fs::create_directories(dir);
    ::chmod(dir.c_str(), 0755);
    std::ofstream(dir / "plugin.json", std::ios::binary) << manifest;
    return dir;
  }

  // A folder whose manifest names `id` and the stand-in program copied as `mode`.
  fs::path plugin(const std::string& name, const std::string& id, const std::string& mode) const {
    const fs::path dir = folder(name, manifest(id, mode));
    fs::copy_file(KORVEL_EXEC_PLUGIN_FAKE, dir / mode, fs::copy_options::overwrite_existing);
    ::chmod((dir / mode).c_str(), 0755);
    return dir;
  }

  static std::string manifest(const std::string& id, const std::string& exec) {
    return R"({"schema":1,"id":")" + id + R"(","name":"n","version":"1","kind":"video-effect","exec":")" + exec +
           R"(","groups":[],"params":[]})";
  }

 private:
  fs::path path_;
};

}  // namespace korvel::preview::testing
