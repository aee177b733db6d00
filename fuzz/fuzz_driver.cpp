// A small deterministic fuzz driver: runs a target over its seed corpus, then over inputs made by
// mutating the seeds with a fixed-seed generator, until a run count or a time budget is reached.
// The same seed gives the same sequence of inputs, so a fault found in CI can be replayed here.
//
//   fuzz_<name> --corpus DIR [--seconds S] [--runs N] [--seed X]   corpus, then mutations
//   fuzz_<name> FILE...                                           just these inputs
//
// Under AddressSanitizer the input being run when the process dies is written to
// "fuzz-crash-<pid>.bin" in the working folder before the report ends the run.

#include "fuzz/fuzz_driver.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>
#endif

namespace {
namespace fs = std::filesystem;
using Input = std::vector<std::uint8_t>;

constexpr std::size_t kMaxInputBytes = 512 * 1024;

// Pieces that readers of JSON and HTTP treat specially; inserted whole by one mutation.
constexpr std::string_view kTokens[] = {
    "{",
    "}",
    "[",
    "]",
    "\"",
    ":",
    ",",
    "\\u",
    "\\ud83d",
    "\\ude00",
    "\\\\",
    "null",
    "true",
    "false",
    "-1",
    "1e308",
    "0.5",
    "4294967296",
    "\"\":",
    "\r\n",
    "\r\n\r\n",
    "HTTP/1.1",
    "Content-Length: ",
    "Range: bytes=",
    "Transfer-Encoding: chunked",
    "%",
    "%2F",
    "/media/",
    "/ipc/",
    "?path=",
    "..",
    "\xff",
    "\xed\xa0\x80",
    "\xf0\x9f\x98",
};

const Input* g_current = nullptr;

void run_one(const Input& input) {
  g_current = &input;
  LLVMFuzzerTestOneInput(input.data(), input.size());
  g_current = nullptr;
}

#if defined(__SANITIZE_ADDRESS__)
void save_current_input() {
  if (!g_current) return;
  const std::string name = fmt::format("fuzz-crash-{}.bin", ::getpid());
  if (std::FILE* file = std::fopen(name.c_str(), "wb")) {
    std::fwrite(g_current->data(), 1, g_current->size(), file);
    std::fclose(file);
    std::fprintf(stderr, "fuzz: the input that failed is in %s (%zu bytes)\n", name.c_str(), g_current->size());
  }
}
#endif

// xorshift64*: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  std::uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  // A number in [0, bound); bound > 0.
  std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }

 private:
  std::uint64_t state_;
};

void mutate_once(Input& input, const std::vector<Input>& corpus, Random& random) {
  const std::size_t size = input.size();
  switch (random.below(9)) {
    case 0:  // flip one bit
      if (size) input[random.below(size)] ^= static_cast<std::uint8_t>(1u << random.below(8));
      break;
    case 1:  // set one byte
      if (size) input[random.below(size)] = static_cast<std::uint8_t>(random.next());
      break;
    case 2:  // insert one byte
      input.insert(input.begin() + static_cast<std::ptrdiff_t>(random.below(size + 1)),
                   static_cast<std::uint8_t>(random.next()));
      break;
    case 3: {  // delete a range
      if (!size) break;
      const std::size_t at = random.below(size);
      const std::size_t length = 1 + random.below(std::min<std::size_t>(size - at, 64));
      input.erase(input.begin() + static_cast<std::ptrdiff_t>(at),
                  input.begin() + static_cast<std::ptrdiff_t>(at + length));
      break;
    }
    case 4: {  // copy a range elsewhere
      if (!size) break;
      const std::size_t from = random.below(size);
      const std::size_t length = 1 + random.below(std::min<std::size_t>(size - from, 256));
      const Input piece(input.begin() + static_cast<std::ptrdiff_t>(from),
                        input.begin() + static_cast<std::ptrdiff_t>(from + length));
      input.insert(input.begin() + static_cast<std::ptrdiff_t>(random.below(size + 1)), piece.begin(), piece.end());
      break;
    }
    case 5: {  // insert a token
      const std::string_view token = kTokens[random.below(std::size(kTokens))];
      input.insert(input.begin() + static_cast<std::ptrdiff_t>(random.below(size + 1)), token.begin(), token.end());
      break;
    }
    case 6: {  // repeat one byte many times (deep nesting, long runs)
      const std::uint8_t byte = size ? input[random.below(size)] : std::uint8_t{'['};
      const std::size_t count = 1 + random.below(random.below(4) == 0 ? 4096 : 64);
      input.insert(input.begin() + static_cast<std::ptrdiff_t>(random.below(size + 1)), count, byte);
      break;
    }
    case 7: {  // splice in part of another seed
      const Input& other = corpus[random.below(corpus.size())];
      if (other.empty()) break;
      const std::size_t from = random.below(other.size());
      const std::size_t length = 1 + random.below(std::min<std::size_t>(other.size() - from, 512));
      input.insert(input.begin() + static_cast<std::ptrdiff_t>(random.below(size + 1)),
                   other.begin() + static_cast<std::ptrdiff_t>(from),
                   other.begin() + static_cast<std::ptrdiff_t>(from + length));
      break;
    }
    default:  // cut the end off
      if (size) input.resize(random.below(size));
      break;
  }
  if (input.size() > kMaxInputBytes) input.resize(kMaxInputBytes);
}

Input read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Input(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int usage() {
  std::fprintf(stderr, "usage: fuzz_<name> --corpus DIR [--seconds S] [--runs N] [--seed X] | FILE...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_death_callback(&save_current_input);
#endif
  fs::path corpus_dir;
  double seconds = 5;
  std::uint64_t runs = 1'000'000;
  std::uint64_t seed = 1;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--corpus" && has_value)
      corpus_dir = argv[++i];
    else if (arg == "--seconds" && has_value)
      seconds = std::strtod(argv[++i], nullptr);
    else if (arg == "--runs" && has_value)
      runs = std::strtoull(argv[++i], nullptr, 10);
    else if (arg == "--seed" && has_value)
      seed = std::strtoull(argv[++i], nullptr, 10);
    else if (arg.starts_with("--"))
      return usage();
    else
      files.emplace_back(arg);
  }
  if (!files.empty()) {
    for (const auto& file : files) run_one(read_file(file));
    std::printf("fuzz: ran %zu given inputs\n", files.size());
    return 0;
  }
  if (corpus_dir.empty()) return usage();

  std::vector<fs::path> seeds;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(corpus_dir, error))
    if (entry.is_regular_file()) seeds.push_back(entry.path());
  if (error || seeds.empty()) {
    std::fprintf(stderr, "fuzz: no seed inputs in %s\n", corpus_dir.c_str());
    return 2;
  }
  std::sort(seeds.begin(), seeds.end());  // the same order everywhere, for a replayable sequence
  std::vector<Input> corpus;
  for (const auto& path : seeds) corpus.push_back(read_file(path));

  const auto started = std::chrono::steady_clock::now();
  for (const auto& input : corpus) run_one(input);
  Random random(seed);
  std::uint64_t mutated = 0;
  for (; mutated < runs; ++mutated) {
    // The clock is read every 64 inputs: cheap, and the budget is still kept to a few milliseconds.
    if (mutated % 64 == 0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() >= seconds)
      break;
    Input input = corpus[random.below(corpus.size())];
    const std::size_t steps = 1 + random.below(4);
    for (std::size_t step = 0; step < steps; ++step) mutate_once(input, corpus, random);
    run_one(input);
  }
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("fuzz: %zu seed inputs and %llu mutated inputs in %.1f s (seed %llu), no fault\n", corpus.size(),
              static_cast<unsigned long long>(mutated), took, static_cast<unsigned long long>(seed));
  return 0;
}
