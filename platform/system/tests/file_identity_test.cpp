/*
 * Checks that an output path is recognised when writing to it would overwrite one of the inputs. A
 * scratch folder holds real files, a symbolic link, a hard link and a linked folder, so the
 * comparison has to look past the spelling of a path. The answer is the matching input, or nullopt
 * when the output touches none of them.
 */
#include "platform/system/file_identity.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace korvel::platform {
namespace {
namespace fs = std::filesystem;

TEST(FileIdentity, OutputsThatReachAnInputAreCaught) {
  const fs::path dir = fs::temp_directory_path() / ("korvel-identity-" + std::to_string(::getpid()));
  // A folder left under the same process id would make the link calls below throw, because their
  // names would exist already.
  fs::remove_all(dir);
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "clip.mp4") << "clip";
  std::ofstream(dir / "plan.json") << "{}";
  std::ofstream(dir / "other.mov") << "other";
  fs::create_symlink(dir / "clip.mp4", dir / "link.mp4");
  fs::create_hard_link(dir / "clip.mp4", dir / "hard.mp4");
  fs::create_directory_symlink(dir / "sub", dir / "sublink");
  const std::vector<fs::path> inputs{dir / "plan.json", dir / "clip.mp4"};

  struct Case {
    const char* name;
    fs::path output;
    std::optional<fs::path> want;
  };
  const Case cases[] = {
      {"the input itself", dir / "clip.mp4", dir / "clip.mp4"},
      {"the plan", dir / "plan.json", dir / "plan.json"},
      {"spelled another way", dir / "sub/../clip.mp4", dir / "clip.mp4"},
      {"a link to it", dir / "link.mp4", dir / "clip.mp4"},
      {"a hard link to it", dir / "hard.mp4", dir / "clip.mp4"},
      {"another existing file", dir / "other.mov", std::nullopt},
      {"a new file", dir / "new.mov", std::nullopt},
      {"a new file through a folder link", dir / "sublink/new.mov", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(input_overwritten_by(c.output, inputs), c.want);
  }
  // Inputs that are spelled relatively, or reached through a folder link, match too.
  const fs::path before = fs::current_path();
  // Relative inputs resolve against the current folder, which belongs to the whole process; it is
  // put back before the folder is deleted.
  fs::current_path(dir);
  const std::vector<fs::path> relative{"sub/../clip.mp4"};
  // The input comes back as the caller spelled it, not in its resolved form.
  EXPECT_EQ(input_overwritten_by(dir / "clip.mp4", relative), fs::path("sub/../clip.mp4"));
  std::ofstream(dir / "sub/x.png") << "x";
  const std::vector<fs::path> through_link{dir / "sublink/x.png"};
  EXPECT_EQ(input_overwritten_by(dir / "sub/x.png", through_link), dir / "sublink/x.png");
  fs::current_path(before);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace korvel::platform
