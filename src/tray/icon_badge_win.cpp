/*
 * Makes a badged copy of an icon. The icon's colour bitmap is read as 32-bit top-down pixels.
 * Anti-aliased discs and boxes are composited over those pixels, and the result goes into a new
 * icon whose mask is all zero, so the alpha channel alone decides what shows. Every failure
 * returns an empty icon.
 */
#include "tray/icon_badge_win.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/win/device_context_win.h"

namespace tv {

namespace {

struct Rgb {
  uint8_t r, g, b;
};

// Covers the pixel (x, y) of size with the coverage of a shape, given as a function of the
// pixel's centre in units of the icon's side (0..1), sampled 4 x 4 for smooth edges.
template <typename Shape>
void Paint(std::vector<uint32_t>& pixels, int size, Rgb color, Shape inside) {
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          hits += inside((x + (sx + 0.5) / 4) / size, (y + (sy + 0.5) / 4) / size);
      // Skipping pixels with no hits keeps outA above zero for the division below.
      if (!hits) continue;
      double a = hits / 16.0;
      uint32_t& p = pixels[static_cast<size_t>(y) * size + x];
      double under = ((p >> 24) & 0xFF) / 255.0;
      // Source-over compositing. For example, 8 of 16 hits gives a = 0.5, and over an opaque pixel
      // outA = 0.5 + 1 × 0.5 = 1.
      double outA = a + under * (1 - a);
      auto mix = [&](int shift, uint8_t c) {
        double below = ((p >> shift) & 0xFF) * under * (1 - a);  // premultiplied
        // Dividing by outA turns the sum back into a straight, not premultiplied, channel value.
        return static_cast<uint32_t>(std::lround((c * a + below) / outA)) << shift;
      };
      p = (static_cast<uint32_t>(std::lround(outA * 255)) << 24) | mix(16, color.r) |
          mix(8, color.g) | mix(0, color.b);
    }
  }
}

void DrawBadge(std::vector<uint32_t>& pixels, int size, TrayLook look) {
  // The centre sits at 0.70 with radius 0.30, so the disc spans 0.40 to 1.00. The ring's radius is
  // 0.35, and the part beyond 1.0 is never sampled.
  constexpr double cx = 0.70, cy = 0.70, r = 0.30;
  auto disc = [&](double grow) {
    return [=](double x, double y) {
      return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= (r + grow) * (r + grow);
    };
  };
  auto box = [](double x0, double y0, double x1, double y1) {
    return [=](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
  };
  // The ring is painted first so that the coloured disc covers it and leaves a white rim 0.05
  // wide.
  Paint(pixels, size, {255, 255, 255}, disc(0.05));  // a white ring parts it from the icon
  if (look == TrayLook::Failing) {
    Paint(pixels, size, {208, 32, 32}, disc(0));
    // The bar runs from 0.49 to 0.76 and the dot from 0.81 to 0.90, both 0.09 wide.
    Paint(pixels, size, {255, 255, 255}, box(cx - 0.045, cy - 0.21, cx + 0.045, cy + 0.06));
    Paint(pixels, size, {255, 255, 255}, box(cx - 0.045, cy + 0.11, cx + 0.045, cy + 0.20));
  } else {
    Paint(pixels, size, {230, 150, 20}, disc(0));
    // Two bars, each 0.09 wide and 0.30 tall, with a 0.10 gap between them.
    Paint(pixels, size, {255, 255, 255}, box(cx - 0.14, cy - 0.15, cx - 0.05, cy + 0.15));
    Paint(pixels, size, {255, 255, 255}, box(cx + 0.05, cy - 0.15, cx + 0.14, cy + 0.15));
  }
}

BITMAPINFO TopDown32(int size) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = size;
  // A negative height makes rows run top down, so vector row y is icon row y, as Paint indexes it.
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace

win::UniqueIcon BadgedIcon(HICON base, TrayLook look) {
  if (look == TrayLook::Normal || !base) return {};
  ICONINFO parts{};
  if (!GetIconInfo(base, &parts)) return {};
  // GetIconInfo hands over new bitmaps. Owning both frees them on every return path.
  win::UniqueBitmap color(parts.hbmColor), mask(parts.hbmMask);
  BITMAP shape{};
  if (!color || !GetObjectW(color.get(), sizeof(shape), &shape)) return {};
  int size = shape.bmWidth;
  // Only square icons are handled.
  if (size <= 0 || shape.bmHeight != size) return {};
  std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
  BITMAPINFO info = TopDown32(size);
  win::WindowDC screen(nullptr);
  // GetDIBits returns the number of rows it copied; anything short of size aborts.
  if (GetDIBits(screen.get(), color.get(), 0, size, pixels.data(), &info, DIB_RGB_COLORS) != size)
    return {};
  // An icon without alpha: its mask says what shows.
  if (std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return (p >> 24) == 0; }))
    for (uint32_t& p : pixels) p |= 0xFF000000u;
  DrawBadge(pixels, size, look);

  void* bits = nullptr;
  win::UniqueBitmap badged(
      CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!badged || !bits) return {};
  std::copy(pixels.begin(), pixels.end(), static_cast<uint32_t*>(bits));
  // Flushes pending GDI work before the bitmap is used for the icon.
  GdiFlush();
  // Monochrome rows are padded to 16 bits. For example, size 20 gives 4 bytes per row, and 80
  // bytes in all.
  std::vector<uint8_t> clear((static_cast<size_t>(size) + 15) / 16 * 2 * size, 0);
  win::UniqueBitmap noMask(CreateBitmap(size, size, 1, 1, clear.data()));
  ICONINFO made{TRUE, 0, 0, noMask.get(), badged.get()};
  return win::UniqueIcon(CreateIconIndirect(&made));
}

}  // namespace tv
