#pragma once

#include "engine/composition_plan.h"
#include "platform/image/image.h"
#include "platform/media/frame_convert.h"
#include "platform/media/media_reader.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace korvel::engine {

// One layer of one instruction, as the compositor draws it. Plain value holder, built by the
// composition builder and only read afterwards (any thread may read).
struct KVLayerSpec {
  std::int32_t trackID = 0;                  // composition video track of the segment's lane
  std::uint32_t orientation = 1;             // image-orientation code of the segment's file (1, 3, 6, 8)
  double startFrame = 0;                     // frame of the first transform row
  double fps = 30;                           // plan frame rate (at least 1)
  std::vector<PlanTransformRow> transforms;  // one row per frame from startFrame; empty = identity
  std::optional<std::vector<float>> curves;  // interleaved r, g, b lookup values over 0..1
  std::vector<PlanDip> dips;
  std::vector<PlanEffect> effects;
  double effectStart = 0;
  ColorKind colorKind = ColorKind::sdr;
  std::shared_ptr<const KVLayerSpec> matte;  // the matte layer, itself without a matte
  bool matteLuma = false;
  bool matteInvert = false;
  bool matteMissing = false;  // a matte was asked for but cannot be found
  bool straightAlpha = false;
  std::optional<std::string> blend;
};

// A transition layer between an outgoing and an incoming layer (at least one present).
struct KVTransitionSpec {
  std::optional<KVLayerSpec> from;
  std::optional<KVLayerSpec> to;
  std::string pluginId = "dissolve";
  std::optional<nlohmann::json> params;
  double startFrame = 0;
  double frames = 1;  // at least 1
  std::string easing = "linear";
  double fps = 30;
};

using KVLayer = std::variant<KVLayerSpec, KVTransitionSpec>;

// What is drawn during [start, end) of the composition.
struct KVInstruction {
  double start = 0;  // time range, seconds
  double end = 0;
  bool enablePostProcessing = false;
  bool containsTweening = true;
  std::vector<std::int32_t> requiredSourceTrackIDs;  // every track a layer, matte, side or prefetch needs, once each
  std::int32_t passthroughTrackID = 0;
  std::vector<KVLayer> layers;  // bottom first
  bool transparentBackground = false;
  bool straightOutput = false;
};

// Which compositor serves a composition: HDR output, alpha sources and deep buffers decide it.
enum class CompositorClass : std::uint8_t {
  KVPreviewCompositor,
  KVPreviewCompositorAlpha,
  KVPreviewCompositorDeep,
  KVPreviewCompositorAlphaDeep,
  KVPreviewCompositorHDR,
  KVPreviewCompositorAlphaHDR,
};

// Output colour state of one composition. Taken with the composition when it is built, so frames
// of a composition never see the state of another one being built at the same time.
struct OutputColorState {
  ColorKind hdrMode = ColorKind::sdr;        // 1 or 2: HDR output
  ViewTarget viewTarget = ViewTarget::none;  // always none for HDR output
  bool showOverRange = false;
};

// Everything the compositor needs besides the source pictures: frame timing, size, colour tags and
// the instructions. Built by the composition builder; read-only afterwards.
struct VideoComposition {
  CompositorClass compositor = CompositorClass::KVPreviewCompositor;
  double fps = 30;  // frame duration is 1 / fps
  double renderWidth = 1920;
  double renderHeight = 1080;
  platform::ColorTags colorTags;  // primaries, transfer and matrix of the output
  OutputColorState colorState;
  std::vector<KVInstruction> instructions;  // consecutive, the last one ends at the composition's end

  [[nodiscard]] double frameDuration() const noexcept { return 1.0 / fps; }
  // Pixel size of output frames (the render size rounded to whole pixels, at least 1).
  [[nodiscard]] int pixelWidth() const noexcept;
  [[nodiscard]] int pixelHeight() const noexcept;
  // The instruction whose range holds `seconds`; the last one for a time at or past the end, the
  // first one before the start; nullptr without instructions.
  [[nodiscard]] const KVInstruction* instructionAt(double seconds) const noexcept;
};

// One decoded source picture handed to the compositor for a track. The picture is as stored in the
// file: not turned (apply the layer's `orientation`), signal values (not linear light) with the
// YCbCr matrix and range undone, alpha straight as stored. Thread-safe.
class SourceFrame {
 public:
  // A decoded frame, converted on first use.
  SourceFrame(platform::VideoFrame frame, double source_time);
  // A ready picture (tests, stills).
  SourceFrame(platform::Image picture, platform::ColorTags tags, bool has_alpha, double source_time = 0);

  // Float RGBA of the signal values, straight alpha; nullptr when the picture cannot be converted.
  [[nodiscard]] const platform::Image* signal_image() const;
  // The picture in working values (premultiplied) for a decode form, converted from the stored
  // frame in one pass on first use and kept with the frame; nullptr when it cannot be converted.
  // The forms asked for are remembered, so that whoever decodes the next frame can prepare it the
  // same way ahead of its use.
  [[nodiscard]] std::shared_ptr<const platform::Image> working_picture(const platform::LinearForm& form) const;
  // Makes the working picture of a form ahead of its use, without counting it as used.
  void prepare_working_picture(const platform::LinearForm& form) const;
  // The forms `working_picture` was asked for.
  [[nodiscard]] std::vector<platform::LinearForm> forms_used() const;
  [[nodiscard]] int width() const noexcept { return width_; }
  [[nodiscard]] int height() const noexcept { return height_; }
  [[nodiscard]] const platform::ColorTags& tags() const noexcept { return tags_; }
  [[nodiscard]] bool has_alpha() const noexcept { return has_alpha_; }
  // Presentation time of the stored frame in its source, seconds from the stream's start.
  [[nodiscard]] double source_time() const noexcept { return source_time_; }
  // The decoder's pixel layout as a four-character code in reading order ("BGRA", "I420", "NV12"),
  // any byte outside 32..126 written "?"; "????" for a ready picture or a layout without a code.
  [[nodiscard]] std::string pixel_format_code() const;
  // Whether the decoder's pixels are packed 8-bit RGB with four bytes a pixel (BGRA and its kin).
  [[nodiscard]] bool packed_rgb32() const noexcept;
  // The decoded frame as the decoder handed it over; empty for a ready picture.
  [[nodiscard]] const platform::VideoFrame& stored_frame() const noexcept { return frame_; }
  // The decoded frame's rows read through a transfer table instead of a whole working picture
  // (`platform::TableRows`); nothing for a ready picture or a frame those rows cannot read. Counts
  // as a use of the frame, with no working form.
  [[nodiscard]] std::optional<platform::TableRows> stored_rows(std::span<const float> table) const;
  // Whether the frame's picture was asked for in any form.
  [[nodiscard]] bool used() const;

 private:
  platform::VideoFrame frame_;
  mutable std::once_flag converted_;
  mutable std::optional<platform::Image> picture_;
  mutable std::mutex working_mutex_;
  struct Working {
    platform::LinearForm form;
    std::shared_ptr<const platform::Image> picture;
    bool used = false;
  };
  [[nodiscard]] Working& working_entry(const platform::LinearForm& form) const;  // holding working_mutex_
  mutable std::vector<Working> working_;
  mutable bool rows_used_ = false;  // guarded by working_mutex_
  int width_ = 0;
  int height_ = 0;
  platform::ColorTags tags_;
  bool has_alpha_ = false;
  double source_time_ = 0;
};

// One output frame to compose: the time, the instruction in force and the source pictures of the
// tracks that instruction requires. Implemented by whoever drives the compositor (offline render,
// the preview player, tests); read on the compositor's thread for the length of one frame.
class FrameRequest {
 public:
  virtual ~FrameRequest() = default;
  [[nodiscard]] virtual double composition_time() const = 0;
  // nullptr: no instruction (the frame is plain opaque black at 30 fps).
  [[nodiscard]] virtual const KVInstruction* instruction() const = 0;
  // The track's picture at this time; nullptr when the track shows nothing then.
  [[nodiscard]] virtual const SourceFrame* source_frame(std::int32_t trackID) const = 0;
};

}  // namespace korvel::engine
