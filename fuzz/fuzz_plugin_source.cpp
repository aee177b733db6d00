// Plug-in shader sources as authors save them: the translation to GLSL must answer a text or a list
// of problems for any bytes, and keep every line where it was.
#include "fuzz/fuzz_driver.h"
#include "platform/gpu/gpu.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace {

// How often a word stands as a whole identifier in a text.
std::size_t word_count(std::string_view text, std::string_view word) {
  auto ident = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  std::size_t count = 0;
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    const bool starts = at == 0 || !ident(text[at - 1]);
    const bool ends = at + word.size() == text.size() || !ident(text[at + word.size()]);
    if (starts && ends) ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  auto translated = korvel::platform::gpu::translate_plugin_source(source);
  if (!translated) return 0;
  if (std::ranges::count(translated->text, '\n') != std::ranges::count(source, '\n')) std::abort();
  // Every loop that survives the translation draws on the loop budget.
  const std::string_view text = translated->text;
  if (word_count(text, "for") + word_count(text, "while") > word_count(text, "kvtx_loop_step")) std::abort();
  return 0;
}
