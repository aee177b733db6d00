#pragma once

#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace korvel::platform {

// A playback stream on the desktop's sound server (PulseAudio, or PipeWire's PulseAudio service):
// interleaved stereo 32-bit float at `sample_rate`. Move-only; one thread at a time — `write`
// blocks until the server has room, so the thread that writes is paced by the sound card.
class AudioOutput {
 public:
  // Fails at once with the server's reason when there is no sound server (machines without one,
  // such as test machines under Xvfb); never waits for one to appear.
  [[nodiscard]] static std::expected<AudioOutput, std::string> connect(std::string_view application,
                                                                       std::string_view stream, int sample_rate);
  AudioOutput(AudioOutput&&) noexcept;
  AudioOutput& operator=(AudioOutput&&) noexcept;
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;
  ~AudioOutput();

  [[nodiscard]] int sample_rate() const noexcept;
  // Hands interleaved stereo samples to the server; blocks while its buffer is full.
  [[nodiscard]] std::expected<void, std::string> write(std::span<const float> samples);
  // Seconds between the last sample written and the one heard now.
  [[nodiscard]] std::expected<double, std::string> latency();
  // Drops what the server holds and has not played yet.
  [[nodiscard]] std::expected<void, std::string> flush();

 private:
  struct Impl;
  explicit AudioOutput(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvel::platform
