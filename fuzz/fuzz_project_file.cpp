// Project files as the editor reads them: the depth-checked parse, the shape check a save makes of
// the file it replaces, then the path stamping of an open. Whatever opens must also save: the
// document written back out must pass the save's own check.
#include "fuzz/fuzz_driver.h"
#include "project/project_paths.h"
#include "project/project_save.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvel::project;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)validate_project_bytes(text);
  auto document = parse_project_json(text);
  if (!document || !document->is_object()) return 0;
  set_project_name_from_file_stem(*document, "/projects/Film.kvcut");
  attach_project_paths(*document, "/projects", "/projects/Film.kvcut");
  auto bytes = serialize_project(*document);
  if (!bytes) {
    std::fprintf(stderr, "a project that opened cannot be written: %s\n", bytes.error().c_str());
    std::abort();
  }
  if (auto valid = validate_project_bytes(*bytes); !valid) {
    std::fprintf(stderr, "a project written out fails the save's check: %s\n", valid.error().c_str());
    std::abort();
  }
  return 0;
}
