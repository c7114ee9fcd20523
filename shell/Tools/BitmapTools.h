#pragma once
// Translucent fills, device-independent bitmaps of a given depth and resolution, and the rounding-up
// division of exact fractions.

#include "QelGeometry.h"
#include "WexGdi.h"

#include <cstdint>
#include <memory>
#include <vector>

// Dots per inch × this gives pixels per metre.
extern const Qel::rational g_pixelsPerMeterFactor;

// Colour with alpha: red bits 0-7, green 8-15, blue 16-23, alpha 24-31 (0 transparent, 255 opaque).
using TAlphaColor = uint32_t;

// Blends the colour over the rectangle of the context.
void FillRectAlphaBlended(Wex::CDC* dc, const Qel::CRect& rect, TAlphaColor color);
// One channel of the blend: old + floor((c − old) × a × 257 / 65536), kept to 8 bits.
uint8_t BlendChannel(uint8_t old, uint8_t color, uint8_t alpha);

// The smallest integer not less than the fraction.
int32_t RoundedQuotient(const Qel::rational& value);

// The 40-byte header of a device-independent bitmap.
struct CBitmapInfoHeader {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
static_assert(sizeof(CBitmapInfoHeader) == 40);

// The header followed by the grey colour table or the colour masks the depth needs, as one block.
class CBitmapInfo {
public:
  explicit CBitmapInfo(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
  const CBitmapInfoHeader& Header() const { return *reinterpret_cast<const CBitmapInfoHeader*>(m_bytes.data()); }
  // Entries of the colour table: blue, green, red, reserved.
  int GetColorCount() const;
  const uint8_t* GetColor(int index) const;
  // The 16-bit masks (red, green, blue); empty for other depths.
  std::vector<uint32_t> GetMasks() const;
  size_t GetByteSize() const { return m_bytes.size(); }
  const uint8_t* Data() const { return m_bytes.data(); }

private:
  std::vector<uint8_t> m_bytes;
};

std::unique_ptr<CBitmapInfo> BuildBitmapInfo(const Qel::CSize& size, int bitDepth, int32_t xPixelsPerMeter,
                                             int32_t yPixelsPerMeter, bool bottomUp);
// A DIB section with its resolution; the caller owns the bitmap, bits points at its pixels.
Wex::HBITMAP CreateDibSection(const Qel::CSize& size, int bitDepth, int xDpi, int yDpi, void** bits, bool bottomUp);

// Owns a bitmap handle: deletes it when it goes, unless it was given up.
class CBitmapHolder {
public:
  CBitmapHolder() = default;
  explicit CBitmapHolder(Wex::HBITMAP bitmap) : m_bitmap(bitmap) {}
  ~CBitmapHolder() { Wex::DeleteObject(m_bitmap); }
  CBitmapHolder(const CBitmapHolder&) = delete;
  CBitmapHolder& operator=(const CBitmapHolder&) = delete;
  // Holding a second bitmap while one is held is an internal error.
  void Attach(Wex::HBITMAP bitmap);
  Wex::HBITMAP Detach() { return std::exchange(m_bitmap, nullptr); }
  Wex::HBITMAP Get() const { return m_bitmap; }

private:
  Wex::HBITMAP m_bitmap = nullptr;
};
