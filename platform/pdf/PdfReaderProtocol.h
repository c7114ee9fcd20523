#pragma once
// What the program and its PDF reader (the program quorvant-pdf-reader, which the engine starts and keeps for the PDF
// files of a run) say to each other over the socket that is the reader's standard input and output. The reader reads
// files from outside: it runs in a process of its own, bounded in memory by the program for each file and each page,
// and the program bounds each answer's time and size too and reads every answer as it would read a file from outside.
//
// Every number is little-endian. The program begins with the magic "QVPDFRD2", once; then each request is a u32
// TRequest and what follows it:
//   RQ_Open    u32 password bytes (UTF-8, at most MaxPasswordBytes), the password, u64 file bytes, the file: the
//              file drawn from now on (the one before is let go)
//   reader:    u32 TStatus; when opened, u32 pages and for each page f64 width and f64 height in points
//   RQ_Pixels  u64 bytes, the socket's message carrying (SCM_RIGHTS) a memory file of that size, sealed against
//              shrinking: where pages are drawn from now on (the one before is let go)
//   reader:    u32 TStatus (ST_Done when it holds the file)
//   RQ_Draw    u32 page (from 0), u32 dots per inch, u32 rows drawn at once (0: the whole page)
//   reader:    u32 TStatus; when drawn, u32 bytes per pixel (1 grey, 3 red green blue), u32 width, u32 height (those
//              PdfPixelsAlong gives), u32 bytes per row (PdfRowBytes); the rows are in the memory file from its
//              start, top down, on white
// No pixel goes through the socket: the reader writes the page into the memory file (it does not map it, and holds
// none of it in its own memory) and the program reads it where it lies. The reader ends when its input ends.

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace PdfPages {

// The reader's program file, beside the program in a build folder, in <prefix>/libexec/quorvant when installed.
inline constexpr const char* ReaderProgramName = "quorvant-pdf-reader";

inline constexpr char OpenMagic[8] = {'Q', 'V', 'P', 'D', 'F', 'R', 'D', '2'};
inline constexpr uint32_t MaxPasswordBytes = 4096;

enum TRequest : uint32_t {
  RQ_Open = 1,
  RQ_Pixels = 2,
  RQ_Draw = 3,
};

// What an answer begins with. A reader that runs out of memory or faults says so in place of the answer it owed, and
// ends.
enum TStatus : uint32_t {
  ST_Done = 0,              // opened, drawn
  ST_Failed = 1,            // a damaged file, a page that cannot be drawn
  ST_PasswordRequired = 2,  // (open) the file needs a password, or another one
  ST_OutOfMemory = 3,
  ST_Fault = 4,
};

// Pixels along a side of this many points drawn at this resolution: the size both sides agree on (a side of less
// than one pixel, or not a number, is no page).
inline double PdfPixelsAlong(double points, int dpi) { return std::ceil(points * dpi / 72.0); }

// The bytes of a row of a page drawn with this many bytes a pixel: whole 32-bit words, as a picture in memory has
// them, so that the program takes the rows where they are.
inline uint64_t PdfRowBytes(uint64_t width, uint64_t bytesPerPixel) { return (width * bytesPerPixel + 3) / 4 * 4; }

inline void AppendU32(QByteArray& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.append(char((value >> (8 * i)) & 0xff));
}
inline void AppendU64(QByteArray& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out.append(char((value >> (8 * i)) & 0xff));
}
inline void AppendF64(QByteArray& out, double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  AppendU64(out, bits);
}
inline uint32_t ReadU32(const char* at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | uint8_t(at[i]);
  return value;
}
inline uint64_t ReadU64(const char* at) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | uint8_t(at[i]);
  return value;
}
inline double ReadF64(const char* at) {
  const uint64_t bits = ReadU64(at);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace PdfPages
