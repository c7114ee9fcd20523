// The scan manager over SANE. libsane is not thread-safe: every call into it happens under one lock, and the
// library stays initialised while any manager lives.

#include "ScanManager.h"

#include "EngineHotFolder.h"
#include "PageSeparation.h"
#include "QelMessage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <sane/sane.h>
#include <sane/saneopts.h>

namespace ScanManager {

// Defined beside the settings class.
Qel::IObject* NewScanSourceSettings();

namespace {

// Recursive because Scan holds it for the whole run while it calls the callback and the page sink.
// If one of them calls a locking method here on the same thread, a plain mutex would block for
// ever.
std::recursive_mutex g_saneLock;
// Count of living CSaneLibrary objects, read and changed only under g_saneLock.
int g_saneUsers = 0;

// Holds libsane initialised for as long as it lives.
class CSaneLibrary {
public:
  // The first user initialises the library. When sane_init fails the count stays 0 and the
  // destructor does not run, so the next manager tries again from the start.
  CSaneLibrary() {
    std::lock_guard lock(g_saneLock);
    if (g_saneUsers == 0) {
      SANE_Int version = 0;
      const SANE_Status status = sane_init(&version, nullptr);
      if (status != SANE_STATUS_GOOD)
        Qel::ThrowError(Qel::CError("MSG_SCN_SANE_UNAVAILABLE").Param(sane_strstatus(status)));
    }
    ++g_saneUsers;
  }
  ~CSaneLibrary() {
    std::lock_guard lock(g_saneLock);
    // The last user shuts the library down. Devices are locals of the manager's methods, so they
    // are closed before the manager's library member goes.
    if (--g_saneUsers == 0) sane_exit();
  }
  CSaneLibrary(const CSaneLibrary&) = delete;
  CSaneLibrary& operator=(const CSaneLibrary&) = delete;
};

[[noreturn]] void ThrowSourceError(const Qel::CUnicodeString& source, SANE_Status status) {
  Qel::ThrowError(Qel::CError("MSG_SCN_SOURCE_ERROR").Param(source).Param(sane_strstatus(status)));
}

// Standard paper sizes in thousandths of an inch, in the order they are offered.
struct CPaper {
  // The paper size number that the settings carry and GetPaperSizes answers.
  int id;
  int width;
  int height;
};
// Widths and heights are for upright paper: entry 16 is 8268 by 11693, which is 210 by 297 mm. The
// last four entries are found by FindPaper, but CCapabilities does not offer them.
constexpr CPaper kPapers[] = {
    {12, 33110, 46811}, {13, 23386, 33110}, {14, 16535, 23386}, {15, 11693, 16535}, {16, 8268, 11693},
    {17, 5827, 8268},   {2, 11000, 17000},  {4, 8500, 14000},   {6, 8500, 11000},   {34, 8465, 10118},
    {8, 7250, 10500},   {9, 5500, 8500},    {18, 27835, 39370}, {19, 19685, 27835}, {20, 13898, 19685},
    {21, 9843, 13898},  {22, 6929, 9843},   {23, 4921, 6929},   {27, 12756, 18031}, {28, 9016, 12756},
    {29, 6378, 9016},   {30, 4488, 6378},   {24, 10118, 14331}, {25, 7165, 10118},  {26, 5039, 7165},
    {3, 11000, 14880},  {5, 8500, 13000},   {7, 7330, 11000},   {10, 8500, 13000}};

// Answers null for a number not in the table; Configure then keeps the whole scan area.
const CPaper* FindPaper(int id) {
  for (const CPaper& paper : kPapers)
    if (paper.id == id) return &paper;
  return nullptr;
}

// Resolutions offered from a range: the usual steps inside it.
constexpr int kUsualResolutions[] = {50, 75, 100, 150, 200, 240, 300, 400, 600, 1200, 2400};
constexpr int kPreviewResolution = 50;

// Finds the words anywhere in the source's name, in any case: "ADF Front" and "Automatic Document
// Feeder" both match. A source called just "Duplex" does not, which is why callers ask
// IsDuplexSource as well.
bool IsFeederSource(const QString& source) {
  static const QRegularExpression feeder(QStringLiteral("adf|feeder"), QRegularExpression::CaseInsensitiveOption);
  return feeder.match(source).hasMatch();
}
bool IsDuplexSource(const QString& source) { return source.contains(QLatin1String("duplex"), Qt::CaseInsensitive); }

// Compares the whole name without regard to case and answers -1 for a mode with no counterpart
// here, such as "Halftone". Callers must test for -1 before using the result as a colour mode.
int ColorModeOfSaneMode(const QString& mode) {
  if (mode.compare(QLatin1String(SANE_VALUE_SCAN_MODE_COLOR), Qt::CaseInsensitive) == 0) return SCM_Color;
  if (mode.compare(QLatin1String(SANE_VALUE_SCAN_MODE_GRAY), Qt::CaseInsensitive) == 0 ||
      mode.compare(QLatin1String("Grayscale"), Qt::CaseInsensitive) == 0)
    return SCM_Gray;
  if (mode.compare(QLatin1String(SANE_VALUE_SCAN_MODE_LINEART), Qt::CaseInsensitive) == 0 ||
      mode.compare(QLatin1String("Binary"), Qt::CaseInsensitive) == 0)
    return SCM_BlackWhite;
  return -1;
}

// SANE's own test device ends a page by cancelling its reader thread asynchronously. When that thread is still
// on its way out (freeing its buffer), the cancel can leave a lock of the C library's allocator held, and a later
// reader thread that is given the same allocator arena blocks for ever, and the scan with it. Once all of a page's
// remaining bytes fit in the pipe the reader has nothing left to do but exit, so the read that ends the page waits
// (briefly, with a bound) for it to have exited on its own.
bool HasSelfEndingReader(const Qel::CUnicodeString& device) { return device.Q().startsWith("test:"); }

// The text keeps the newline the kernel puts after the name, which does no harm because it is only
// compared with another result of this function. A thread that has ended in the meantime gives an
// empty name.
QByteArray ThreadName(const QString& id) {
  QFile comm("/proc/self/task/" + id + "/comm");
  return comm.open(QIODevice::ReadOnly) ? comm.readAll() : QByteArray();
}

// Threads that carry the process's own name: the library's threads are unnamed, Qt names its own.
QSet<QString> ThreadsOfThisProcess() {
  const QByteArray processName = ThreadName(QString::number(QCoreApplication::applicationPid()));
  QSet<QString> threads;
  for (const QString& id : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    if (ThreadName(id) == processName) threads.insert(id);
  return threads;
}

// Polls each thread's entry in /proc until it disappears. The two seconds are shared by all the
// threads, not given to each, and running out of time is no error: the caller simply reads on.
void WaitForThreadsToEnd(const QSet<QString>& threads) {
  const QDeadlineTimer deadline(std::chrono::seconds(2));
  for (const QString& id : threads) {
    while (QFileInfo::exists("/proc/self/task/" + id) && !deadline.hasExpired())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Bytes a pipe holds on Linux unless its size was changed.
constexpr qint64 PipeCapacity = 64 * 1024;

// SANE gives scan geometry in millimetres, while the settings and the paper table use thousandths
// of an inch. 210 mm becomes 8267.7, rounded to 8268; 8268 goes back as 210.007 mm.
double MmFromMils(int mils) { return mils * 25.4 / 1000.0; }
int MilsFromMm(double mm) { return int(std::lround(mm * 1000.0 / 25.4)); }

// An open device.
class CSaneDevice {
public:
  // Must be called with g_saneLock held, as must the methods that talk to the device. An unknown
  // device name gets a message of its own; after any failure the destructor does not run, so only
  // an opened handle is closed.
  explicit CSaneDevice(const Qel::CUnicodeString& name) : m_name(name) {
    const SANE_Status status = sane_open(name.Q().toUtf8().constData(), &m_handle);
    if (status == SANE_STATUS_INVAL) Qel::ThrowError(Qel::CError("MSG_SCN_SOURCE_NOT_FOUND").Param(name));
    if (status != SANE_STATUS_GOOD) ThrowSourceError(name, status);
  }
  ~CSaneDevice() {
    // Reached with the flag still set when an exception leaves a scan half done; the device is
    // told to stop before its handle is closed.
    if (m_scanning) sane_cancel(m_handle);
    sane_close(m_handle);
  }
  CSaneDevice(const CSaneDevice&) = delete;
  CSaneDevice& operator=(const CSaneDevice&) = delete;

  SANE_Handle Handle() const { return m_handle; }
  const Qel::CUnicodeString& Name() const { return m_name; }
  // Tells the destructor whether a cancel is still owed; ReadPage sets it and whoever calls
  // sane_cancel clears it.
  void SetScanning(bool scanning) { m_scanning = scanning; }

  // The option of that name when the device has it and it is active.
  std::optional<std::pair<int, const SANE_Option_Descriptor*>> Find(const char* name) const {
    // Option 0 of every SANE device holds the number of options, itself included, so named options
    // are looked for from 1. The search is made afresh on each call because setting one option can
    // switch others on or off.
    SANE_Int count = 0;
    if (sane_control_option(m_handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return {};
    for (int i = 1; i < count; ++i) {
      const SANE_Option_Descriptor* d = sane_get_option_descriptor(m_handle, i);
      if (d && d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap)) return {{i, d}};
    }
    return {};
  }

  // An empty list stands alike for a missing option, an inactive one and one that is not a list of
  // strings.
  QStringList StringList(const char* name) const {
    QStringList list;
    const auto option = Find(name);
    if (!option || option->second->constraint_type != SANE_CONSTRAINT_STRING_LIST) return list;
    // The list ends with a null pointer, not with a count.
    for (const SANE_String_Const* s = option->second->constraint.string_list; *s; ++s) list << QString::fromUtf8(*s);
    return list;
  }

  QString GetString(const char* name) const {
    const auto option = Find(name);
    if (!option || option->second->type != SANE_TYPE_STRING) return QString();
    // The option's size is in bytes; the extra zero byte ends the text even if the device fills
    // the whole size.
    QByteArray value(option->second->size + 1, '\0');
    if (sane_control_option(m_handle, option->first, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
      return QString();
    return QString::fromUtf8(value.constData());
  }

  std::optional<double> GetNumber(const char* name) const {
    const auto option = Find(name);
    if (!option || option->second->size < int(sizeof(SANE_Word))) return {};
    // The device writes the option's full size, so the buffer must hold all of it although only
    // the first number is used. An option of 1024 bytes gets 257 words; a single word would be
    // overrun.
    std::vector<SANE_Word> value(size_t(option->second->size) / sizeof(SANE_Word) + 1);
    if (sane_control_option(m_handle, option->first, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
      return {};
    // Fixed-point numbers carry 16 fraction bits: the word 13762560 is 210.0.
    if (option->second->type == SANE_TYPE_FIXED) return SANE_UNFIX(value[0]);
    if (option->second->type == SANE_TYPE_INT) return double(value[0]);
    return {};
  }

  // The option's range of numbers (minimum, maximum) or its listed values.
  std::vector<double> NumberChoices(const char* name, double* minimum, double* maximum) const {
    // A range goes into minimum and maximum and leaves the returned list empty; listed values are
    // returned and leave minimum and maximum untouched. Callers therefore set both to a start
    // value first and look at the list before the range.
    std::vector<double> values;
    const auto option = Find(name);
    if (!option) return values;
    const SANE_Option_Descriptor* d = option->second;
    const auto unfix = [d](SANE_Word w) { return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w); };
    if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
      *minimum = unfix(d->constraint.range->min);
      *maximum = unfix(d->constraint.range->max);
    } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
      // Word 0 of the list is the number of values that follow.
      for (int i = 1; i <= d->constraint.word_list[0]; ++i) values.push_back(unfix(d->constraint.word_list[i]));
      // WholeArea takes the last value as the largest, and SetNumber's choice between equally near
      // values depends on this order too.
      std::sort(values.begin(), values.end());
    }
    return values;
  }

  // Answers false when the device has no such option that can be set, which callers may ignore; a
  // device that refuses the value raises an error instead.
  bool SetString(const char* name, const QString& text) {
    const auto option = Find(name);
    if (!option || option->second->type != SANE_TYPE_STRING || !SANE_OPTION_IS_SETTABLE(option->second->cap))
      return false;
    QByteArray value = text.toUtf8();
    // Padded with zeros to the option's size, since the device may read that many bytes: "Gray"
    // for an option of 32 bytes is sent as 32 bytes. A longer text still gets its closing zero.
    value.resize(std::max<int>(option->second->size, value.size() + 1), '\0');
    const SANE_Status status =
        sane_control_option(m_handle, option->first, SANE_ACTION_SET_VALUE, value.data(), nullptr);
    if (status != SANE_STATUS_GOOD) ThrowSourceError(m_name, status);
    return true;
  }

  // Sets a number, brought inside the option's range or to its nearest listed value.
  bool SetNumber(const char* name, double number) {
    const auto option = Find(name);
    if (!option || !SANE_OPTION_IS_SETTABLE(option->second->cap)) return false;
    const SANE_Option_Descriptor* d = option->second;
    if (d->type != SANE_TYPE_FIXED && d->type != SANE_TYPE_INT) return false;
    double minimum = 0, maximum = 0;
    const std::vector<double> listed = NumberChoices(name, &minimum, &maximum);
    if (!listed.empty()) {
      // With 75, 150 and 300 listed, 200 becomes 150. At equal distance the lower value wins,
      // because the list is sorted and the first minimum is taken: 225 becomes 150 as well.
      number = *std::min_element(listed.begin(), listed.end(),
                                 [number](double a, double b) { return std::abs(a - number) < std::abs(b - number); });
    } else if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
      number = std::clamp(number, minimum, maximum);
    }
    // The word must be coded the way the option's type says; whole-number options get the nearest
    // integer.
    SANE_Word word = d->type == SANE_TYPE_FIXED ? SANE_FIX(number) : SANE_Word(std::lround(number));
    const SANE_Status status = sane_control_option(m_handle, option->first, SANE_ACTION_SET_VALUE, &word, nullptr);
    if (status != SANE_STATUS_GOOD) ThrowSourceError(m_name, status);
    return true;
  }

  bool SetBool(const char* name, bool on) {
    const auto option = Find(name);
    if (!option || option->second->type != SANE_TYPE_BOOL || !SANE_OPTION_IS_SETTABLE(option->second->cap))
      return false;
    SANE_Bool value = on ? SANE_TRUE : SANE_FALSE;
    const SANE_Status status = sane_control_option(m_handle, option->first, SANE_ACTION_SET_VALUE, &value, nullptr);
    if (status != SANE_STATUS_GOOD) ThrowSourceError(m_name, status);
    return true;
  }

  // The whole area in thousandths of an inch, from the largest bottom-right corner.
  Qel::CSize WholeArea() const {
    // Takes the range's maximum for each corner or the largest listed value: 215.9 mm gives 8500.
    double minimum = 0, maxX = 0, maxY = 0;
    const std::vector<double> xs = NumberChoices(SANE_NAME_SCAN_BR_X, &minimum, &maxX);
    const std::vector<double> ys = NumberChoices(SANE_NAME_SCAN_BR_Y, &minimum, &maxY);
    if (!xs.empty()) maxX = xs.back();
    if (!ys.empty()) maxY = ys.back();
    const auto unit = Find(SANE_NAME_SCAN_BR_X);
    // Some devices measure in pixels, which cannot be turned into a length here. They get an empty
    // size, as do devices without the option, and Configure then leaves the scan area as the
    // device has it.
    if (!unit || unit->second->unit != SANE_UNIT_MM) return {};
    return {MilsFromMm(maxX), MilsFromMm(maxY)};
  }

private:
  Qel::CUnicodeString m_name;
  SANE_Handle m_handle = nullptr;
  bool m_scanning = false;
};

// What a device can do, read in full by the constructor while the device is open and the lock is
// held. The getters answer from the copies, so the object stays usable after the device is closed
// and never calls into SANE.
class CCapabilities : public IScanSourceCapabilities {
public:
  explicit CCapabilities(const CSaneDevice& device) {
    for (const QString& mode : device.StringList(SANE_NAME_SCAN_MODE)) {
      const int code = ColorModeOfSaneMode(mode);
      // Several device modes can stand for one colour mode: "Gray" and "Grayscale" together give
      // one entry.
      if (code >= 0 && std::find(m_colorModes.begin(), m_colorModes.end(), code) == m_colorModes.end())
        m_colorModes.Add(code);
    }
    // Grey pages can always be made black-and-white here.
    if (std::find(m_colorModes.begin(), m_colorModes.end(), int(SCM_Gray)) != m_colorModes.end() &&
        std::find(m_colorModes.begin(), m_colorModes.end(), int(SCM_BlackWhite)) == m_colorModes.end())
      m_colorModes.insert(m_colorModes.begin(), int(SCM_BlackWhite));

    // Both start at 0, so a device without a resolution option offers none of the usual steps.
    double minimum = 0, maximum = 0;
    const std::vector<double> listed = device.NumberChoices(SANE_NAME_SCAN_RESOLUTION, &minimum, &maximum);
    if (!listed.empty()) {
      for (double r : listed) m_resolutions.Add(int(std::lround(r)));
    } else {
      // A range of 75 to 600 offers 75, 100, 150, 200, 240, 300, 400 and 600.
      for (int r : kUsualResolutions)
        if (r >= minimum && r <= maximum) m_resolutions.Add(r);
    }

    const QStringList sources = device.StringList(SANE_NAME_SCAN_SOURCE);
    for (const QString& source : sources) {
      // The same test as in Configure: a duplex source counts as a feeder even when its name does
      // not say so.
      if (IsFeederSource(source) || IsDuplexSource(source))
        m_feeder = true;
      else
        m_flatbed = true;
      if (IsDuplexSource(source)) m_duplex = true;
    }
    // A device that gives no choice of source is taken for a flatbed, and Configure likewise
    // refuses the feeder for it.
    if (sources.isEmpty()) m_flatbed = true;
    // Every SANE device can make a preview: a quick grey scan of its whole area; the device's own preview
    // option, where it has one, only makes it quicker.
    m_preview = true;
    if (device.Find(SANE_NAME_BRIGHTNESS))
      m_brightnessModes = {SBM_Default, SBM_Manual};
    else
      m_brightnessModes = {SBM_Default};

    m_maxSize = device.WholeArea();
    for (const CPaper& paper : kPapers) {
      // These sizes still work when the settings name them; they are only kept out of the offered
      // list.
      if (paper.id == 3 || paper.id == 5 || paper.id == 7 || paper.id == 10) continue;
      // The 4 thousandths (about 0.1 mm) absorb rounding of the device's limits: paper 8268 wide
      // is still offered on an area 8264 wide, but not on one of 8263.
      if (paper.width <= m_maxSize.cx + 4 && paper.height <= m_maxSize.cy + 4) m_papers.Add(paper.id);
    }
  }
  Qel::CArray<int> GetResolutions() const override { return m_resolutions; }
  Qel::CArray<int> GetColorModes() const override { return m_colorModes; }
  Qel::CArray<int> GetBrightnessModes() const override { return m_brightnessModes; }
  Qel::CArray<int> GetPaperSizes() const override { return m_papers; }
  // Chosen by the colour mode alone, without asking the device: the fax compressions need
  // black-and-white pixels, JPEG is for the others.
  Qel::CArray<int> GetCompressions(int colorMode) const override {
    if (colorMode == SCM_BlackWhite) return Qel::CArray<int>{SCC_None, SCC_Group3, SCC_Group4};
    return Qel::CArray<int>{SCC_None, SCC_Jpeg};
  }
  bool HasFeeder() const override { return m_feeder; }
  bool HasFlatbed() const override { return m_flatbed; }
  bool HasDuplex() const override { return m_duplex; }
  bool HasPreview() const override { return m_preview; }
  Qel::CSize GetMaxPaperSize() const override { return m_maxSize; }

private:
  Qel::CArray<int> m_resolutions, m_colorModes, m_brightnessModes, m_papers;
  bool m_feeder = false, m_flatbed = false, m_duplex = false, m_preview = false;
  Qel::CSize m_maxSize;
};

// Calls the end-of-run operation however the run ends.
class CRunGuard {
public:
  // The callback may be null and must outlive the guard.
  explicit CRunGuard(FormsController::IBatchProcessCallback* callback) : m_callback(callback) {
    if (m_callback) m_callback->OnRunStarted(nullptr);
  }
  ~CRunGuard() {
    if (m_callback) m_callback->OnRunFinished(nullptr);
  }
  CRunGuard(const CRunGuard&) = delete;
  CRunGuard& operator=(const CRunGuard&) = delete;

private:
  FormsController::IBatchProcessCallback* m_callback;
};

// Turns the bytes of one frame into pixels.
QImage PixelsOfFrame(const SANE_Parameters& p, const QByteArray& data, int lines, const Qel::CUnicodeString& source) {
  // The height comes from the caller, counted from the bytes received, not from the frame's
  // announced number of lines.
  const int width = p.pixels_per_line;
  if (width <= 0 || lines <= 0) Qel::ThrowError(Qel::CError("MSG_SCN_EMPTY_PAGE").Param(source));
  const int bpl = p.bytes_per_line;
  if (p.format == SANE_FRAME_GRAY && p.depth == 1) {
    QImage image(width, lines, QImage::Format_Mono);
    // SANE's line art marks black with 1.
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // SANE and QImage pad their lines differently, so lines are copied one by one up to the
    // shorter length. At 100 pixels SANE may send 13 bytes a line while QImage keeps 16. Both put
    // the leftmost pixel in the highest bit, so the bits need no turning.
    for (int y = 0; y < lines; ++y)
      std::memcpy(image.scanLine(y), data.constData() + qsizetype(y) * bpl,
                  size_t(std::min(bpl, int(image.bytesPerLine()))));
    return image;
  }
  if (p.format == SANE_FRAME_GRAY && (p.depth == 8 || p.depth == 16)) {
    QImage image(width, lines, QImage::Format_Grayscale8);
    // 16-bit samples come in the machine's own byte order; the shift keeps the upper 8 bits, so
    // 0xABCD becomes 0xAB.
    for (int y = 0; y < lines; ++y) {
      const auto* in = reinterpret_cast<const uchar*>(data.constData() + qsizetype(y) * bpl);
      uchar* out = image.scanLine(y);
      if (p.depth == 8)
        std::memcpy(out, in, size_t(width));
      else
        for (int x = 0; x < width; ++x) out[x] = uchar(reinterpret_cast<const uint16_t*>(in)[x] >> 8);
    }
    return image;
  }
  if (p.format == SANE_FRAME_RGB && (p.depth == 8 || p.depth == 16)) {
    QImage image(width, lines, QImage::Format_RGB32);
    for (int y = 0; y < lines; ++y) {
      const auto* in = reinterpret_cast<const uchar*>(data.constData() + qsizetype(y) * bpl);
      auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
      // The samples lie in the order red, green, blue, so pixel x begins at sample 3 * x, whether
      // a sample takes one byte or two.
      for (int x = 0; x < width; ++x) {
        if (p.depth == 8)
          out[x] = qRgb(in[3 * x], in[3 * x + 1], in[3 * x + 2]);
        else {
          const auto* w = reinterpret_cast<const uint16_t*>(in) + 3 * x;
          out[x] = qRgb(w[0] >> 8, w[1] >> 8, w[2] >> 8);
        }
      }
    }
    return image;
  }
  Qel::ThrowError(Qel::CError("MSG_SCN_FRAME_NOT_SUPPORTED").Param(source));
}

class CSaneScanSupport : public IScanSupport {
public:
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.ScanManager"; }

  Qel::CArray<CScanSourceRecord> GetScanSources() override {
    std::lock_guard lock(g_saneLock);
    const SANE_Device** devices = nullptr;
    // SANE_FALSE asks for network devices as well as local ones.
    const SANE_Status status = sane_get_devices(&devices, SANE_FALSE);
    if (status != SANE_STATUS_GOOD)
      Qel::ThrowError(Qel::CError("MSG_SCN_SANE_UNAVAILABLE").Param(sane_strstatus(status)));
    Qel::CArray<CScanSourceRecord> sources;
    // The array belongs to libsane and ends with a null pointer. The names are copied while the
    // lock is held, as a later call may replace the array.
    for (const SANE_Device** d = devices; d && *d; ++d) sources.Add({QString::fromUtf8((*d)->name), SST_Sane, false});
    return sources;
  }

  Qel::CPtr<IScanSourceCapabilities> GetSourceCapabilities(const Qel::CUnicodeString& name, int type) override {
    CheckType(type);
    std::lock_guard lock(g_saneLock);
    CSaneDevice device(name);
    return Qel::MakeObject<CCapabilities>(device);
  }

  // Starts from what the device itself reports after opening: its current resolution, mode and
  // source. A value that cannot be read leaves the new settings' own resolution, the default
  // colour mode or the flatbed.
  Qel::CPtr<IScanSourceSettings> CreateDefaultSettings(const Qel::CUnicodeString& name, int type) override {
    CheckType(type);
    std::lock_guard lock(g_saneLock);
    CSaneDevice device(name);
    Qel::CPtr<IScanSourceSettings> settings = CreateScanSourceSettings();
    if (const auto resolution = device.GetNumber(SANE_NAME_SCAN_RESOLUTION); resolution && *resolution >= 1)
      settings->SetResolution(int(std::lround(*resolution)));
    const int mode = ColorModeOfSaneMode(device.GetString(SANE_NAME_SCAN_MODE));
    settings->SetColorMode(mode >= 0 ? mode : SCM_Default);
    settings->SetPaperSize(PaperSizeWholeArea);
    settings->SetFeederMode(IsFeederSource(device.GetString(SANE_NAME_SCAN_SOURCE)) ? 1 : 0);
    return settings;
  }

  int Scan(const Qel::CUnicodeString& name, int type, int purpose, const IScanSourceSettings& settings,
           IScanPageSink& sink, FormsController::IBatchProcessCallback* callback) override {
    CheckType(type);
    // Made before the lock and the device, so it is destroyed last: the end of the run is reported
    // after the device is closed and this lock is released, also when an exception ends the scan.
    CRunGuard run(callback);
    std::lock_guard lock(g_saneLock);
    CSaneDevice device(name);
    const bool preview = purpose == SP_Preview;
    const int wantedMode = preview ? int(SCM_Gray) : settings.GetColorMode();
    const bool feeder = Configure(device, settings, preview, wantedMode);

    // The getter is not const, hence the cast; the settings are only read.
    const auto& pageSettings = const_cast<IScanSourceSettings&>(settings).GetPageSettings();
    const bool pauseBetweenPages = pageSettings->GetPauseMode() == 1;
    int pages = 0;
    for (;;) {
      // A cancel between pages ends the run with the pages already handed over.
      if (Aborted(callback)) break;
      if (callback) callback->OnItemStarted(nullptr, name, pages, -1);
      // An empty feeder is an error for the first page but the normal end of the run after it.
      std::optional<QImage> pixels = ReadPage(device, callback, feeder && pages > 0);
      if (!pixels) break;  // cancelled, or the feeder ran out after the first page
      // Read back from the device because SetNumber may have had to change it: 240 asked of a
      // device that lists 200 and 300 scans at 200, and the page must say so.
      const int xRes = ResolutionSet(device);
      QImage kept = ToColorMode(*pixels, wantedMode);
      // When no conversion was needed both images share the same pixels. Letting go of this one
      // leaves kept as the only holder, so setting the resolution below copies nothing.
      pixels.reset();
      // The page's resolution goes on its only holder here: set on the image object's shared copy, it would copy
      // the pixels.
      if (xRes > 0) {
        // Dots per inch become dots per metre: 300 / 0.0254 gives 11811.
        kept.setDotsPerMeterX(qRound(xRes / 0.0254));
        kept.setDotsPerMeterY(qRound(xRes / 0.0254));
      }
      Qel::CPtr<Image::IImage> page = Image::CreateImage(kept, xRes, xRes);
      // Gives up the local hold on the pixels, so that the page object need not share them with
      // this method while the sink works on it.
      kept = QImage();
      sink.AddPage(page);
      ++pages;
      if (callback) callback->SetItemProgress(nullptr, 100);
      if (preview) break;
      // A feeder goes on until it is empty. A flatbed gives one page unless the settings ask for a
      // pause and the sink then wants another.
      if (!feeder && !(pauseBetweenPages && sink.ScanAnotherPage(pages))) break;
    }
    // SANE wants a cancel once the last page is done. It is not sent between pages, where it could
    // end the feeder's run. Clearing the flag keeps the destructor from sending another.
    sane_cancel(device.Handle());
    device.SetScanning(false);
    return pages;
  }

private:
  static void CheckType(int type) {
    if (type != SST_Sane)
      Qel::ThrowError(Qel::CError("MSG_SCN_SOURCE_KIND_NOT_SUPPORTED").Param(GetScanSourceTypeName(type)));
  }

  static bool Aborted(FormsController::IBatchProcessCallback* callback) {
    return callback && callback->IsAborted(nullptr);
  }

  // Answers 0 when the resolution is unknown; Scan then leaves the pixels' own resolution unset.
  static int ResolutionSet(const CSaneDevice& device) {
    const auto resolution = device.GetNumber(SANE_NAME_SCAN_RESOLUTION);
    return resolution && *resolution >= 1 ? int(std::lround(*resolution)) : 0;
  }

  // Sets the device up from the settings; answers whether pages come from the feeder.
  static bool Configure(CSaneDevice& device, const IScanSourceSettings& settings, bool preview, int wantedMode) {
    // Mode first: on many devices it changes which other options exist.
    const QStringList modes = device.StringList(SANE_NAME_SCAN_MODE);
    // The default mode leaves the device's mode as it is.
    if (wantedMode != SCM_Default) {
      // Black-and-white is made from grey where the device has no line art.
      const int order[3][2] = {{SCM_BlackWhite, SCM_Gray}, {SCM_Gray, SCM_Color}, {SCM_Color, SCM_Gray}};
      bool set = false;
      // The row is picked by the mode's number, so the rows must stay in the order of the SCM
      // values. Its first entry is the wanted mode, the second the fallback: black-and-white on a
      // device with only "Color" and "Gray" sets "Gray", and ToColorMode does the rest. When
      // neither can be set the device keeps its mode.
      for (int candidate : order[wantedMode]) {
        for (const QString& mode : modes)
          if (!set && ColorModeOfSaneMode(mode) == candidate) set = device.SetString(SANE_NAME_SCAN_MODE, mode);
      }
    }

    bool feeder = false;
    const QStringList sources = device.StringList(SANE_NAME_SCAN_SOURCE);
    if (!sources.isEmpty()) {
      // A preview prefers the flatbed, whatever the settings say, so that it does not draw in the
      // sheets.
      const bool wantFeeder = !preview && settings.GetFeederMode() == 1;
      const bool wantDuplex = wantFeeder && const_cast<IScanSourceSettings&>(settings).GetPageSettings()->GetDuplex();
      QString chosen;
      for (const QString& source : sources) {
        const bool isFeeder = IsFeederSource(source) || IsDuplexSource(source);
        // The first fitting source wins, and duplex matters only for the feeder. Of "Flatbed",
        // "ADF" and "ADF Duplex", a one-sided feeder scan takes the second, a two-sided one the
        // third.
        if (isFeeder == wantFeeder && (!wantFeeder || IsDuplexSource(source) == wantDuplex) && chosen.isEmpty())
          chosen = source;
      }
      // When no feeder matches the wanted sides, another feeder is taken rather than failing: a
      // two-sided scan on a one-sided feeder gives the fronts only.
      if (chosen.isEmpty() && wantFeeder)
        for (const QString& source : sources)
          if (IsFeederSource(source) && chosen.isEmpty()) chosen = source;
      if (chosen.isEmpty() && wantFeeder) Qel::ThrowError(Qel::CError("MSG_SCN_NO_FEEDER").Param(device.Name()));
      // A device with nothing but a feeder previews and scans from it.
      if (chosen.isEmpty()) chosen = sources.first();
      device.SetString(SANE_NAME_SCAN_SOURCE, chosen);
      // Taken from the chosen source, not the wish: a device with only a feeder must be read until
      // empty even when the flatbed was asked for.
      feeder = IsFeederSource(chosen) || IsDuplexSource(chosen);
    } else if (!preview && settings.GetFeederMode() == 1) {
      Qel::ThrowError(Qel::CError("MSG_SCN_NO_FEEDER").Param(device.Name()));
    }

    device.SetBool(SANE_NAME_PREVIEW, preview);
    if (preview) {
      device.SetNumber(SANE_NAME_SCAN_RESOLUTION, kPreviewResolution);
    } else if (settings.GetResolution() > 0) {
      device.SetNumber(SANE_NAME_SCAN_RESOLUTION, settings.GetResolution());
    }

    // Asked for only after mode and source are set, since these can change the limits of the scan
    // area.
    const Qel::CSize whole = device.WholeArea();
    Qel::CRect area(0, 0, whole.cx, whole.cy);
    if (!preview) {
      // A size that is neither custom nor in the table, such as the whole area, keeps the full
      // rectangle.
      if (settings.GetPaperSize() == PaperSizeCustom)
        area = settings.GetScanArea();
      else if (const CPaper* paper = FindPaper(settings.GetPaperSize()))
        area = Qel::CRect(0, 0, paper->width, paper->height);
    }
    // Without a known whole area or with an empty rectangle the corners stay as the device has
    // them. Otherwise SetNumber brings each edge inside the device's limits, so paper larger than
    // the glass is scanned as far as it goes.
    if (whole.cx > 0 && whole.cy > 0 && area.Width() > 0 && area.Height() > 0) {
      device.SetNumber(SANE_NAME_SCAN_TL_X, MmFromMils(area.left));
      device.SetNumber(SANE_NAME_SCAN_TL_Y, MmFromMils(area.top));
      device.SetNumber(SANE_NAME_SCAN_BR_X, MmFromMils(area.right));
      device.SetNumber(SANE_NAME_SCAN_BR_Y, MmFromMils(area.bottom));
    }

    if (!preview) {
      auto brightness = const_cast<IScanSourceSettings&>(settings).GetBrightnessSettings();
      if (brightness->GetMode() == SBM_Manual) {
        double minimum = 0, maximum = 0;
        device.NumberChoices(SANE_NAME_BRIGHTNESS, &minimum, &maximum);
        // Maps -1000 to 1000 onto the device's range: with a range of -100 to 100, 0 gives 0 and
        // 500 gives 50. A device without such a range leaves both limits at 0 and its brightness
        // untouched.
        if (maximum > minimum)
          device.SetNumber(SANE_NAME_BRIGHTNESS,
                           minimum + (brightness->GetValue() + 1000) * (maximum - minimum) / 2000.0);
      }
    }
    return feeder;
  }

  // One page, or nothing when the run was cancelled or a feeder that already gave pages is empty.
  static std::optional<QImage> ReadPage(CSaneDevice& device, FormsController::IBatchProcessCallback* callback,
                                        bool emptyFeederEndsRun) {
    const bool selfEndingReader = HasSelfEndingReader(device.Name());
    // The reader is recognised as a thread that appears during sane_start, so this set must be
    // taken before the call.
    const QSet<QString> threadsBefore = selfEndingReader ? ThreadsOfThisProcess() : QSet<QString>();
    SANE_Status status = sane_start(device.Handle());
    // Set before the status is looked at, so that every error raised below makes the destructor
    // cancel the scan.
    device.SetScanning(true);
    QSet<QString> readers = selfEndingReader ? ThreadsOfThisProcess() - threadsBefore : QSet<QString>();
    if (status == SANE_STATUS_NO_DOCS) {
      if (emptyFeederEndsRun) return std::nullopt;
      Qel::ThrowError(Qel::CError("MSG_SCN_FEEDER_EMPTY").Param(device.Name()));
    }
    if (status != SANE_STATUS_GOOD) ThrowSourceError(device.Name(), status);

    SANE_Parameters p{};
    status = sane_get_parameters(device.Handle(), &p);
    if (status != SANE_STATUS_GOOD) ThrowSourceError(device.Name(), status);
    // Only pages that arrive whole in one frame are taken; devices that send red, green and blue
    // as separate frames are refused.
    if (!p.last_frame || (p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB))
      Qel::ThrowError(Qel::CError("MSG_SCN_FRAME_NOT_SUPPORTED").Param(device.Name()));
    if (p.bytes_per_line <= 0) ThrowSourceError(device.Name(), SANE_STATUS_INVAL);

    // -1 means the device does not know the length beforehand. Then no progress is reported and no
    // memory is reserved.
    const qint64 expected = p.lines > 0 ? qint64(p.lines) * p.bytes_per_line : -1;
    // Read straight into the page's memory, at most a pipe's worth at a time. Reads past that memory (a length not
    // announced or exceeded, or the read that finds the end) go through a buffer of their own.
    constexpr qsizetype chunk = 64 * 1024;
    QByteArray data;
    if (expected > 0) data.reserve(expected);
    QByteArray spill;
    for (;;) {
      if (Aborted(callback)) {
        // The part of the page read so far is dropped. Clearing the flag spares the destructor a
        // further cancel.
        sane_cancel(device.Handle());
        device.SetScanning(false);
        return std::nullopt;
      }
      // With 150000 bytes expected the wait comes once 84464 have been read, as the remaining
      // 65536 fit in the pipe. Waiting earlier would be in vain, because the reader would still be
      // blocked on a full pipe. Clearing the set makes it wait once a page.
      if (!readers.isEmpty() && expected > 0 && expected - data.size() <= PipeCapacity) {
        WaitForThreadsToEnd(readers);
        readers.clear();
      }
      SANE_Int got = 0;
      const qsizetype filled = data.size();
      // Zero when the reserved memory is full or none was reserved; the read then goes through the
      // spill buffer, whose append makes the array grow.
      const qsizetype room = std::min(data.capacity() - filled, chunk);
      if (room > 0) {
        data.resize(filled + room);
        status = sane_read(device.Handle(), reinterpret_cast<SANE_Byte*>(data.data() + filled), SANE_Int(room), &got);
        // Cuts the array back to what really arrived: a read of 65536 that brings 32768 keeps only
        // those. At the end of the page or on an error nothing is added, so no unwritten bytes
        // pass for pixels.
        data.resize(filled + (status == SANE_STATUS_GOOD ? std::clamp<qsizetype>(got, 0, room) : 0));
      } else {
        if (spill.isEmpty()) spill = QByteArray(chunk, Qt::Uninitialized);
        status = sane_read(device.Handle(), reinterpret_cast<SANE_Byte*>(spill.data()), SANE_Int(chunk), &got);
        if (status == SANE_STATUS_GOOD) data.append(spill.constData(), std::clamp<qsizetype>(got, 0, chunk));
      }
      // The normal end of a page, and the only way to the code after the loop.
      if (status == SANE_STATUS_EOF) break;
      if (status != SANE_STATUS_GOOD) ThrowSourceError(device.Name(), status);
      // A device may send more than it announced (SANE allows inexact parameters): the page is done at 100.
      if (callback && expected > 0)
        callback->SetItemProgress(nullptr, int(std::min<qint64>(100, data.size() * 100 / expected)));
    }
    // Counts the lines received, so a page shorter than announced gives a shorter image. An
    // incomplete last line is dropped: 10050 bytes at 100 a line make 100 lines.
    const int lines = int(data.size() / p.bytes_per_line);
    return PixelsOfFrame(p, data, lines, device.Name());
  }

  // Does in software what the device's mode left undone; the threshold turns each pixel black or
  // white without a dither pattern. Colour asked of a grey device stays grey, and the default mode
  // changes nothing.
  static QImage ToColorMode(const QImage& pixels, int mode) {
    if (mode == SCM_BlackWhite && pixels.format() != QImage::Format_Mono)
      return pixels.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    if (mode == SCM_Gray && pixels.format() == QImage::Format_RGB32)
      return pixels.convertToFormat(QImage::Format_Grayscale8);
    return pixels;
  }

  // Keeps SANE initialised while this manager lives. If that fails, creating the manager fails
  // with the library's reason.
  CSaneLibrary m_library;
};

}  // namespace

void RegisterScanClasses() {
  // A repeated call does nothing, and that includes the settings class and the separator test
  // below.
  if (Qel::IsRegisteredClassName("Pellomar7Controller.ScanManager")) return;
  // Registering does not touch SANE; the library is initialised only when a manager is created.
  Qel::RegisterCreateObjectFunction("Pellomar7Controller.ScanManager",
                                    [] { return static_cast<Qel::IObject*>(new CSaneScanSupport); });
  Qel::RegisterCreateObjectFunction("ScanManager.ScanSourceSettings", NewScanSourceSettings);
  // Files added to a batch are separated at separator pages by the same test as scans and hot folders.
  FormsController::SetSeparatorTestMaker([](const FormsController::IImageGroupingOptions& grouping) {
    return SeparatorTest(grouping, Qel::GetMessageText("MSG_SCN_ADDED_FILES").Q());
  });
}

}  // namespace ScanManager
