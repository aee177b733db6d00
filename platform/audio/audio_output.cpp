/*
 * Plays stereo float sound through PulseAudio's simple API. connect opens the stream with a short
 * server queue, write feeds it, latency tells how far playback lags behind, and flush empties the
 * queue. Impl owns the stream, so moving an AudioOutput hands it over; a moved-from object may
 * just be destroyed or assigned to.
 */
#include "platform/audio/audio_output.h"

#include <fmt/format.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <string>

namespace korvel::platform {

namespace {

struct SimpleFreer {
  // Closes the stream without draining it, so sound still queued is lost.
  void operator()(pa_simple* stream) const noexcept { pa_simple_free(stream); }
};

}  // namespace

struct AudioOutput::Impl {
  std::unique_ptr<pa_simple, SimpleFreer> stream;
  int rate = 48000;
};

// These members are defined here because unique_ptr needs the complete Impl to destroy it.
AudioOutput::AudioOutput(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
AudioOutput::AudioOutput(AudioOutput&&) noexcept = default;
AudioOutput& AudioOutput::operator=(AudioOutput&&) noexcept = default;
AudioOutput::~AudioOutput() = default;

std::expected<AudioOutput, std::string> AudioOutput::connect(std::string_view application, std::string_view stream,
                                                             int sample_rate) {
  auto impl = std::make_unique<Impl>();
  // sample_rate() reports this clamped value, not the requested one: asking for 4000 gives 8000.
  impl->rate = std::clamp(sample_rate, 8000, 192000);
  pa_sample_spec spec{};
  spec.format = PA_SAMPLE_FLOAT32NE;
  spec.rate = static_cast<std::uint32_t>(impl->rate);
  spec.channels = 2;
  // About 80 ms queued at the server: short enough that pause and seek answer quickly, long
  // enough that a busy machine does not run dry.
  const auto bytes_per_second = static_cast<std::uint32_t>(impl->rate) * 2 * sizeof(float);
  pa_buffer_attr buffer{};
  buffer.maxlength = static_cast<std::uint32_t>(-1);
  // At 48000 Hz: 48000 * 2 channels * 4 bytes = 384000 bytes per second, so 80 ms are 30720 bytes.
  // The fields set to -1 are left to the server.
  buffer.tlength = bytes_per_second * 80 / 1000;
  buffer.prebuf = static_cast<std::uint32_t>(-1);
  buffer.minreq = static_cast<std::uint32_t>(-1);
  buffer.fragsize = static_cast<std::uint32_t>(-1);
  const std::string app(application);
  const std::string name(stream);
  int error = 0;
  pa_simple* raw =
      pa_simple_new(nullptr, app.c_str(), PA_STREAM_PLAYBACK, nullptr, name.c_str(), &spec, nullptr, &buffer, &error);
  if (raw == nullptr) return std::unexpected(fmt::format("no sound server: {}", pa_strerror(error)));
  impl->stream.reset(raw);
  return AudioOutput(std::move(impl));
}

int AudioOutput::sample_rate() const noexcept { return impl_->rate; }

std::expected<void, std::string> AudioOutput::write(std::span<const float> samples) {
  if (samples.empty()) return {};
  int error = 0;
  // Blocks until the server has taken the data. The samples are interleaved left and right, so
  // their count has to be even.
  if (pa_simple_write(impl_->stream.get(), samples.data(), samples.size_bytes(), &error) < 0) {
    return std::unexpected(fmt::format("sound output failed: {}", pa_strerror(error)));
  }
  return {};
}

std::expected<double, std::string> AudioOutput::latency() {
  int error = 0;
  const pa_usec_t usec = pa_simple_get_latency(impl_->stream.get(), &error);
  // pa_usec_t is unsigned, so failure shows as its largest value and not as a negative number.
  if (usec == static_cast<pa_usec_t>(-1)) return std::unexpected(fmt::format("sound latency: {}", pa_strerror(error)));
  return static_cast<double>(usec) / 1e6;
}

std::expected<void, std::string> AudioOutput::flush() {
  int error = 0;
  // Throws away what is queued instead of waiting for it to play.
  if (pa_simple_flush(impl_->stream.get(), &error) < 0) {
    return std::unexpected(fmt::format("sound flush failed: {}", pa_strerror(error)));
  }
  return {};
}

}  // namespace korvel::platform
