#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel::platform {

// A run of decoded sound: interleaved stereo 32-bit float samples at the reader's rate, starting at
// `time` seconds from the stream's start.
struct AudioBlock {
  double time = 0;
  std::vector<float> samples;  // left, right, left, right, …

  [[nodiscard]] std::size_t frames() const noexcept { return samples.size() / 2; }
};

// Decodes the first audio stream of one file to interleaved stereo float at a fixed sample rate
// (mono is spread to both sides, more channels are mixed down). Move-only; one thread at a time.
class AudioReader {
 public:
  [[nodiscard]] static std::expected<AudioReader, std::string> open(const std::filesystem::path& file, int sample_rate);
  AudioReader(AudioReader&&) noexcept;
  AudioReader& operator=(AudioReader&&) noexcept;
  AudioReader(const AudioReader&) = delete;
  AudioReader& operator=(const AudioReader&) = delete;
  ~AudioReader();

  [[nodiscard]] int sample_rate() const noexcept;
  // Seconds of the stream (0 when the file does not say).
  [[nodiscard]] double duration() const noexcept;

  // Moves so that the next block starts at or before `seconds` (at the packet before it).
  [[nodiscard]] std::expected<void, std::string> seek(double seconds);
  // The next decoded block in order; nullopt at the end of the stream.
  [[nodiscard]] std::expected<std::optional<AudioBlock>, std::string> next_block();

 private:
  struct Impl;
  explicit AudioReader(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvel::platform
