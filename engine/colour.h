#pragma once

#include "engine/composition_plan.h"
#include "platform/image/colour_transfer.h"
#include "platform/image/image.h"
#include "platform/media/media_reader.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace korvel::engine {

// The engine's colour vocabulary. Working values are linear light with Rec.709 primaries and
// extended range, 1.0 being SDR reference white; HDR kinds put their reference white (203 cd/m²)
// there too, so an SDR picture and an HDR picture of the same scene meet in the working space.
// Everything here is a pure function or a once-made table: any thread.

// Signal values of a colour kind <-> working values.
//   SDR: BT.709 primaries and transfer curve.
//   PQ:  BT.2020 primaries, SMPTE ST 2084 absolute luminance / 203.
//   HLG: BT.2020 primaries, the BT.2100 curve with the 1000 cd/m² display system gamma (1.2), / 203.
[[nodiscard]] platform::Rgb kind_to_working(ColorKind kind, const platform::Rgb& signal) noexcept;
[[nodiscard]] platform::Rgb working_to_kind(ColorKind kind, const platform::Rgb& working) noexcept;

// Converts the signal values of one kind into another through the working space (no clamping).
[[nodiscard]] platform::Rgb convert_kind(ColorKind from, ColorKind to, const platform::Rgb& signal) noexcept;

// Fast per-channel curves of the frame output, from working values (premultiplication is handled by
// the caller): BT.709 encoding without a viewer target; with one, the viewer emulation — working →
// BT.709 video values, read back as values of the viewer's space (sRGB; gamma 1.961; gamma 2.4) —
// followed by sRGB encoding of the output buffer.
[[nodiscard]] const platform::CurveTable& sdr_output_curve(ViewTarget target);

// Fast curves for source decoding and the sRGB steps of blending and mattes.
[[nodiscard]] const platform::CurveTable& bt709_decode_curve();
[[nodiscard]] const platform::CurveTable& srgb_decode_curve();
[[nodiscard]] const platform::CurveTable& srgb_encode_curve();

// The source decode curves as tables over signal values 0..1 in 4096 equal steps, for converting
// decoded frames straight to working values (`platform::LinearForm`).
[[nodiscard]] std::span<const float> bt709_decode_table();
[[nodiscard]] std::span<const float> srgb_decode_table();

// Colour-debug switch: on while the flag file "korvel-color-debug" exists in the application's
// private runtime folder; the flag is re-read at most once a second. The log goes beside it as
// "korvel-color-debug.log". Any thread.
[[nodiscard]] bool colour_debug_enabled();
[[nodiscard]] std::filesystem::path colour_debug_flag_path();
[[nodiscard]] std::filesystem::path colour_debug_log_path();

// The colour-debug line of one source frame, without the newline:
// "t=%.4f avg=%.1f min=%.1f track=%d kind=%d fmt=%s transfer=%s primaries=%s matrix=%s".
// `average` and `minimum` are the sampled luma of the frame's 8-bit components, −1 when they were
// not measured; `pixel_format` is the decoder's four-character code; each tag is written by its
// name ("bt709", "smpte2084", "bt2020nc"), "-" when the frame has none and "?" for a code without
// a name.
[[nodiscard]] std::string colour_debug_line(double time, double average, double minimum, std::int32_t track,
                                            ColorKind kind, std::string_view pixel_format,
                                            const platform::ColorTags& tags);

}  // namespace korvel::engine
