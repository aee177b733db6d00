#pragma once

namespace kvskin {

// The film-grain noise value of full-frame pixel (x + originX, y + originY) in frame `frameIndex`,
// before blurring: a sum of three hashed uniforms, centred on 0, in −3..3. The same pixel of the
// same frame always gets the same value.
[[nodiscard]] float GrainNoise(int x, int y, int originX, int originY, int frameIndex) noexcept;

}  // namespace kvskin
