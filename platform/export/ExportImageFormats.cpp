/*
 * Turns a page image into a PCX byte array or a JPEG 2000 file. Both encoders ask the same
 * classifier whether the page is black-and-white, grey or colour, then convert the page to one
 * matching pixel layout before reading its lines. The PCX path fills a fixed header, then appends
 * run-length coded lines and hands the bytes back. The JPEG 2000 path copies the pixels into a
 * library image, and the codec writes them to the path itself.
 */
#include "ExportImageFormats.h"

#include "QelError.h"

#include <QFile>
#include <QtEndian>
#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace Export {

namespace {

enum TPcxKind { PK_BlackWhite, PK_Grey, PK_Colour };

// The pixel format alone decides for one-bit pages: their colour table is not looked at, so two
// colours other than black and white still count as black-and-white.
TPcxKind PcxKindOf(const QImage& page) {
  if (page.format() == QImage::Format_Mono || page.format() == QImage::Format_MonoLSB) return PK_BlackWhite;
  if (page.isGrayscale()) return PK_Grey;
  return PK_Colour;
}

// Overwrites two bytes in place, so the array must already reach past them. Only the low 16 bits
// are kept; callers clamp what may be larger.
void PutWord(QByteArray& out, int at, int value) {
  const quint16 v = qToLittleEndian(quint16(value));
  std::memcpy(out.data() + at, &v, 2);
}

// One plane line: runs of up to 63 equal bytes; a single byte below 0xC0 stands for itself. Runs never cross
// lines, as readers expect.
void EncodeRuns(QByteArray& out, const uchar* line, int length) {
  for (int i = 0; i < length;) {
    int run = 1;
    while (i + run < length && run < 63 && line[i + run] == line[i]) ++run;
    // A byte of 0xC0 or more would be read as a count, so it gets one even when alone: 0xC5
    // becomes C1 C5. A hundred equal bytes become two runs, 63 (FF) and 37 (E5).
    if (run > 1 || line[i] >= 0xC0) out += char(0xC0 | run);
    out += char(line[i]);
    i += run;
  }
}

}  // namespace

QByteArray EncodePcx(const QImage& page, int xDpi, int yDpi) {
  if (page.isNull() || page.width() > 0xFFFF || page.height() > 0xFFFF) Qel::GenerateInternalError();
  const TPcxKind kind = PcxKindOf(page);
  const int width = page.width(), height = page.height();
  const int bitsPerPixel = kind == PK_BlackWhite ? 1 : 8, planes = kind == PK_Colour ? 3 : 1;
  int bytesPerLine = (width * bitsPerPixel + 7) / 8;
  // PCX lines take an even number of bytes: 17 one-bit pixels need 3, stored as 4.
  bytesPerLine += bytesPerLine % 2;
  // Zero-filled, so header fields not set below, such as the window's left and top edge, read as
  // 0.
  QByteArray out(128, '\0');
  out[0] = char(0x0A);
  out[1] = char(5);
  out[2] = char(1);
  out[3] = char(bitsPerPixel);
  // The window's last column and row are inclusive: a width of 100 is stored as 99.
  PutWord(out, 8, width - 1);
  PutWord(out, 10, height - 1);
  PutWord(out, 12, std::clamp(xDpi, 0, 0xFFFF));
  PutWord(out, 14, std::clamp(yDpi, 0, 0xFFFF));
  if (kind == PK_BlackWhite) {
    // Palette entry 0 black, 1 white: a set bit is a white pixel.
    out[16 + 3] = out[16 + 4] = out[16 + 5] = char(0xFF);
  }
  out[65] = char(planes);
  PutWord(out, 66, bytesPerLine);
  PutWord(out, 68, kind == PK_Grey ? 2 : 1);

  QByteArray line(bytesPerLine, '\0');
  auto* bytes = reinterpret_cast<uchar*>(line.data());
  if (kind == PK_BlackWhite) {
    const QImage mono = page.convertToFormat(QImage::Format_Mono);
    // Which of the image's two colours is white.
    const bool oneIsWhite = mono.colorCount() < 2 || qGray(mono.color(1)) >= qGray(mono.color(0));
    for (int y = 0; y < height; ++y) {
      // Bits are only ever set below, so white pixels of the line before would stay without this.
      line.fill('\0');
      const uchar* source = mono.constScanLine(y);
      for (int x = 0; x < width; ++x) {
        const bool bit = source[x / 8] & (0x80 >> (x % 8));
        // With white as colour 0, a clear source bit is written as a set one.
        if (bit == oneIsWhite) bytes[x / 8] |= uchar(0x80 >> (x % 8));
      }
      EncodeRuns(out, bytes, bytesPerLine);
    }
  } else if (kind == PK_Grey) {
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
      line.fill('\0');
      std::memcpy(bytes, grey.constScanLine(y), size_t(width));
      EncodeRuns(out, bytes, bytesPerLine);
    }
    // The 256-entry palette closes the file after this marker byte; readers look for it counting
    // back from the end, so nothing may follow. Entry i is grey i, which lets pixel values serve
    // as indexes.
    out += char(0x0C);
    for (int i = 0; i < 256; ++i) out += QByteArray(3, char(i));
  } else {
    const QImage rgb = page.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
      const uchar* source = rgb.constScanLine(y);
      // Each line is stored as its whole red, green and blue planes in turn, each with runs of its
      // own.
      for (int plane = 0; plane < 3; ++plane) {
        line.fill('\0');
        for (int x = 0; x < width; ++x) bytes[x] = source[x * 3 + plane];
        EncodeRuns(out, bytes, bytesPerLine);
      }
    }
  }
  return out;
}

void WriteJpeg2000(const QImage& page, int quality, const QString& path) {
  if (page.isNull()) Qel::GenerateInternalError();
  const bool colour = PcxKindOf(page) == PK_Colour;
  const QImage pixels = page.convertToFormat(colour ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
  const int components = colour ? 3 : 1;
  const OPJ_UINT32 width = OPJ_UINT32(pixels.width()), height = OPJ_UINT32(pixels.height());
  opj_image_cmptparm_t parameters[3] = {};
  for (int c = 0; c < components; ++c) {
    parameters[c].dx = parameters[c].dy = 1;
    parameters[c].w = width;
    parameters[c].h = height;
    parameters[c].prec = 8;
    parameters[c].sgnd = 0;
  }
  const auto fail = [&path] {
    Qel::ThrowError(Qel::CError("MSG_EXP_WRITE_FAILED").Param(path).Param(QStringLiteral("JPEG 2000")));
  };
  std::unique_ptr<opj_image_t, decltype(&opj_image_destroy)> image(
      opj_image_create(OPJ_UINT32(components), parameters, colour ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY),
      &opj_image_destroy);
  if (!image) fail();
  image->x0 = image->y0 = 0;
  // The far edges are exclusive here, unlike in the PCX header.
  image->x1 = width;
  image->y1 = height;
  for (OPJ_UINT32 y = 0; y < height; ++y) {
    const uchar* line = pixels.constScanLine(int(y));
    // Interleaved bytes are spread over one array per component: in a colour line, the green of
    // pixel 2 comes from byte 7.
    for (OPJ_UINT32 x = 0; x < width; ++x)
      for (int c = 0; c < components; ++c)
        image->comps[c].data[y * width + x] = line[x * OPJ_UINT32(components) + OPJ_UINT32(c)];
  }
  opj_cparameters_t settings;
  opj_set_default_encoder_parameters(&settings);
  settings.tcp_numlayers = 1;
  settings.cp_disto_alloc = 1;
  // A compression ratio: 0 keeps every bit.
  settings.tcp_rates[0] = quality <= 0 || quality >= 100 ? 0.0f : float(1 + (100 - quality) / 2);
  // Keeping every bit also needs the reversible transform, as the other one rounds. Quality 75
  // gives a ratio of 1 + 25 / 2 = 13 and the irreversible one.
  settings.irreversible = settings.tcp_rates[0] > 0 ? 1 : 0;
  // Small pages have fewer resolution levels than the default.
  while (settings.numresolution > 1 &&
         (width < (1u << (settings.numresolution - 1)) || height < (1u << (settings.numresolution - 1))))
    --settings.numresolution;
  std::unique_ptr<opj_codec_t, decltype(&opj_destroy_codec)> codec(opj_create_compress(OPJ_CODEC_JP2),
                                                                   &opj_destroy_codec);
  if (!codec || !opj_setup_encoder(codec.get(), &settings, image.get())) fail();
  // Opening the stream for writing empties a file already at the path, so it waits until the
  // encoder has accepted its settings.
  std::unique_ptr<opj_stream_t, decltype(&opj_stream_destroy)> stream(
      opj_stream_create_default_file_stream(QFile::encodeName(path).constData(), OPJ_FALSE), &opj_stream_destroy);
  if (!stream) fail();
  if (!opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
      !opj_end_compress(codec.get(), stream.get()))
    fail();
}

}  // namespace Export
