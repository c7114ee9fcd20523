#pragma once
// The cut-out of a page image that the verification context shows, made into a bitmap that draws with the window
// library: 1 bit for black-and-white images (decoded from run-length rows), 8 bits of darkness for gray images,
// 24 bits for colour. The conversion runs on the user-interface thread while the person types, so it gives up as
// soon as keyboard or mouse input is waiting.

#include <QImage>
#include <cstdint>
#include <functional>
#include <vector>

// The end of a run-length row; one more word of the row follows it.
inline constexpr int16_t RunLengthRowEnd = 32767;

// Expands run-length rows (positions where the colour changes, alternately starting and ending runs, closed by
// RunLengthRowEnd and one more word) into packed 1-bit rows, most significant bit leftmost. Each row takes
// ceil(width / (8 × alignment)) × alignment bytes. Runs are set bits when runsAreBlack, else clear bits on a set
// background. Answers the position after the last row read.
const int16_t* DecodeRunLengthRows(const int16_t* runs, uint8_t* destination, int width, bool runsAreBlack,
                                   int alignment, int rowCount);
// The run-length row of one row of a black-and-white image (black pixels are the runs).
std::vector<int16_t> EncodeRunLengthRow(const QImage& image, int row);

// Whether keyboard or mouse input waits to be handled; tests replace the answer (an empty function restores it).
bool IsInputPending();
using TInputPendingProvider = std::function<bool()>;
TInputPendingProvider SetInputPendingProvider(TInputPendingProvider provider);

// 0 black-and-white, 1 gray, 2 colour.
int ContextImageColorType(const QImage& image);
// The bitmap of the image, or a null image when input became pending on the way (nothing is left behind) or the
// image is null. A set bit of a 1-bit bitmap is black; a gray byte is a degree of darkness.
QImage CreateBitmapFromImage(const QImage& image);
