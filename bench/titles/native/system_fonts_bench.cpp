// The installed faces as `list_system_font_faces` reads them (a font catalog opened for the call,
// every face listed, trimmed, sorted and deduplicated) beside `fc-list : family style
// postscriptname` listing the same fonts, the two taking turns in one run; medians, ratio and load.
#include "bench/bench_support.h"
#include "platform/system/process.h"
#include "platform/text/font_catalog.h"
#include "titles/system_fonts.h"

#include <fmt/format.h>

#include <chrono>
#include <vector>

using namespace korvel;

int main() {
  constexpr int rounds = 15;
  std::vector<double> ours, reference, listing_only;
  std::size_t faces = 0;
  std::size_t lines = 0;
  auto catalog = platform::FontCatalog::open();
  if (!catalog) {
    fmt::print(stderr, "font catalog: {}\n", catalog.error());
    return 1;
  }
  for (int round = 0; round < rounds; ++round) {
    auto begin = std::chrono::steady_clock::now();
    const auto list = titles::read_system_font_faces(platform::FontCatalog::open());
    ours.push_back(bench::milliseconds_since(begin));
    if (!list) {
      fmt::print(stderr, "{}\n", list.error());
      return 1;
    }
    faces = list->size();

    begin = std::chrono::steady_clock::now();
    const auto listed = titles::normalize_font_faces(catalog->faces());
    listing_only.push_back(bench::milliseconds_since(begin));

    begin = std::chrono::steady_clock::now();
    auto run = platform::run_process({.program = "fc-list", .args = {":", "family", "style", "postscriptname"}});
    reference.push_back(bench::milliseconds_since(begin));
    if (!run || !run->succeeded()) {
      fmt::print(stderr, "fc-list failed\n");
      return 1;
    }
    lines = static_cast<std::size_t>(std::count(run->stdout_text.begin(), run->stdout_text.end(), '\n'));
    (void)listed;
  }
  const double a = bench::median(ours);
  const double b = bench::median(reference);
  fmt::print(
      "list_system_font_faces ({} faces; the catalog opened per call, as the command does): {:.2f} ms median; "
      "fc-list : family style postscriptname ({} lines): {:.2f} ms median; ratio {:.2f}; listing from an open "
      "catalog {:.2f} ms; {} alternated rounds; load average {}\n",
      faces, a, lines, b, a / b, bench::median(listing_only), rounds, bench::load_average());
  return 0;
}
