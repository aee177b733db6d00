/*
 * Paints a portrait pixel by pixel and lays out matching landmarks from the same proportions, all
 * multiples of the face width, so masks built from the landmarks fall on the painted features. A
 * proportion changed in one half must be changed in the other. The painting runs from back to
 * front: background, hair, skin, then details, with later layers overwriting or darkening earlier
 * ones.
 */
#include "skin/tests/synthetic_face.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace kvskin::testing {
namespace {

// Small deterministic noise in −1..1 per pixel.
float Noise(int x, int y) {
  // Unsigned arithmetic wraps by definition, so the large products give the same hash on every
  // platform.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393U + static_cast<std::uint32_t>(y) * 668265263U;
  h = (h ^ (h >> 13)) * 1274126177U;
  h ^= h >> 16;
  // The low 16 bits span 0..65535, and dividing by 32767.5 maps them to 0..2 before the shift.
  return static_cast<float>(h & 0xFFFFU) / 32767.5f - 1.0f;
}

bool InEllipse(float x, float y, float cx, float cy, float rx, float ry) {
  const float dx = (x - cx) / rx;
  const float dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1.0f;
}

// Points start at the rightmost one and run clockwise on screen, as y grows downwards. The first
// is not repeated at the end. With n = 6, points 0 and 3 are the two eye corners.
FacePts EllipsePoints(float cx, float cy, float rx, float ry, int n) {
  FacePts pts;
  for (int k = 0; k < n; ++k) {
    const float t = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(n);
    pts.push_back({cx + rx * std::cos(t), cy + ry * std::sin(t)});
  }
  return pts;
}

FacePts BrowPoints(float x0, float x1, float y, float arch) {
  FacePts pts;
  for (int k = 0; k < 5; ++k) {
    const float u = static_cast<float>(k) / 4.0f;
    // The ends sit at y and the middle point, u = 0.5, is raised by the full arch.
    pts.push_back({x0 + (x1 - x0) * u, y - arch * std::sin(u * std::numbers::pi_v<float>)});
  }
  return pts;
}

}  // namespace

SyntheticFace MakeSyntheticFace(int W, int H, float cx, float cy, float faceWidth) {
  SyntheticFace out;
  out.cx = cx;
  out.cy = cy;
  out.width = faceWidth;
  const float fw = faceWidth;
  const float rx = 0.5f * fw;
  const float ry = 0.65f * fw;
  const float eyeY = cy - 0.1f * fw;
  const float browY = cy - 0.2f * fw;
  const float lipY = cy + 0.28f * fw;

  Face face;
  const float top = cy - 0.1f * fw;  // the contour starts and ends at eye height
  const float reach = cy + ry - top;
  // Seventeen points run from the left edge through the chin at k = 8 to the right edge. For a
  // width of 100 the chin lies 75 below the contour's ends.
  for (int k = 0; k <= 16; ++k) {
    const float phi = std::numbers::pi_v<float> * static_cast<float>(k) / 16.0f;
    face.contour.push_back({cx - rx * std::cos(phi), top + reach * std::sin(phi)});
  }
  // Right and left are the subject's own, so the right eye has the smaller x.
  face.rightEye = EllipsePoints(cx - 0.2f * fw, eyeY, 0.08f * fw, 0.035f * fw, 6);
  face.leftEye = EllipsePoints(cx + 0.2f * fw, eyeY, 0.08f * fw, 0.035f * fw, 6);
  face.rightBrow = BrowPoints(cx - 0.32f * fw, cx - 0.08f * fw, browY, 0.03f * fw);
  face.leftBrow = BrowPoints(cx + 0.08f * fw, cx + 0.32f * fw, browY, 0.03f * fw);
  face.outerLips = EllipsePoints(cx, lipY, 0.13f * fw, 0.05f * fw, 12);
  face.innerLips = EllipsePoints(cx, lipY, 0.09f * fw, 0.012f * fw, 8);
  out.faces.push_back(face);

  out.image = std::move(*korvel::platform::Image::create_unset(W, H));
  for (int y = 0; y < H; ++y) {
    korvel::platform::Rgba* row = out.image.row(y);
    for (int x = 0; x < W; ++x) {
      // Shapes are tested at pixel centres, hence the half-pixel offset.
      const float px = static_cast<float>(x) + 0.5f;
      const float py = static_cast<float>(y) + 0.5f;
      const float n = Noise(x, y);
      float r = 0.25f + 0.05f * py / static_cast<float>(H);
      float g = 0.35f;
      float b = 0.45f + 0.02f * n;
      if (InEllipse(px, py, cx, cy - 0.35f * fw, 0.55f * fw, 0.45f * fw)) {  // hair
        r = 0.12f + 0.03f * n;
        g = 0.08f + 0.03f * n;
        b = 0.06f;
      }
      // Skin covers the hair's lower part, leaving hair visible only outside the oval. The details
      // are nested here, so none can spill past the face edge. The base colour equals the
      // settings' default picked colour, 224, 171, 140.
      if (InEllipse(px, py, cx, cy, rx, ry)) {
        r = 224.0f / 255.0f + 0.025f * n;
        g = 171.0f / 255.0f + 0.025f * n;
        b = 140.0f / 255.0f + 0.025f * n;
        // Forehead lines and a few spots for the retouch to act on.
        const float above = browY - py;
        // The remainder test leaves two dark bands, starting 0.1 and 0.15 face widths above the
        // brow line. Each is 0.008 face widths thick, so below a width of 125 a band is thinner
        // than a pixel and may miss every pixel centre.
        if (above > 0.06f * fw && above < 0.2f * fw && std::fmod(above, 0.05f * fw) < 0.008f * fw) {
          r -= 0.08f;
          g -= 0.08f;
          b -= 0.07f;
        }
        const float spots[4][2] = {{-0.25f, 0.1f}, {0.22f, 0.12f}, {0.05f, -0.02f}, {-0.12f, 0.35f}};
        for (const auto& s : spots) {
          if (InEllipse(px, py, cx + s[0] * fw, cy + s[1] * fw, 0.012f * fw, 0.012f * fw)) {
            r -= 0.12f;
            g -= 0.1f;
            b -= 0.08f;
          }
        }
        for (float ex : {cx - 0.2f * fw, cx + 0.2f * fw}) {
          if (InEllipse(px, py, ex, eyeY, 0.08f * fw, 0.035f * fw)) {
            const bool iris = InEllipse(px, py, ex, eyeY, 0.03f * fw, 0.03f * fw);
            r = iris ? 0.1f : 0.92f;
            g = iris ? 0.07f : 0.92f;
            b = iris ? 0.05f : 0.9f;
          }
        }
        for (float bx : {cx - 0.2f * fw, cx + 0.2f * fw}) {
          // The flat ellipse is centred at half the landmarks' arch of 0.03 face widths.
          if (InEllipse(px, py, bx, browY - 0.015f * fw, 0.12f * fw, 0.018f * fw)) {
            r = 0.2f;
            g = 0.13f;
            b = 0.09f;
          }
        }
        if (InEllipse(px, py, cx, lipY, 0.13f * fw, 0.05f * fw)) {
          const bool opening = InEllipse(px, py, cx, lipY, 0.09f * fw, 0.012f * fw);
          r = opening ? 0.2f : 0.72f + 0.03f * n;
          g = opening ? 0.08f : 0.32f;
          b = opening ? 0.08f : 0.33f;
        }
      }
      // With alpha 1, premultiplied and straight colour are the same. The tones above stay within
      // 0..1 even with noise, so no clamp is needed.
      row[x] = korvel::platform::Rgba{r, g, b, 1.0f};
    }
  }
  return out;
}

}  // namespace kvskin::testing
