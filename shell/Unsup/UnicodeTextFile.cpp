/*
 * Reads and writes UTF-16 little-endian text line by line, and offers two helpers that check a
 * file's mark or save a whole text at once. In read mode Open loads and decodes the complete file,
 * and ReadLine hands out the stored lines. In the writing modes lines pass through an archive
 * buffer on top of the file, so Close must finish the archive before the file. ReadLine and
 * WriteLine call Open themselves when needed, and using one in the other's mode is an internal
 * error.
 */
#include "Unsup/UnicodeTextFile.h"

#include "QelError.h"
#include "RegularFile.h"
#include "WordFileText.h"

#include <QDebug>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <unistd.h>

using namespace Qel;

namespace {
constexpr uint16_t kByteOrderMark = 0xFEFF;
// The bytes FE FF look like this when they are put together as a little-endian value.
constexpr uint16_t kReversedByteOrderMark = 0xFFFE;

// After a failure that is already being reported: a second one would only hide the first.
void CloseQuietly(CFile& file) {
  try {
    file.Close();
  } catch (const CException& e) {
    qWarning("Closing %s failed: %s", qPrintable(file.GetFileName().Q()), e.what());
  }
}
}  // namespace

CUnicodeTextFile::CUnicodeTextFile(const CUnicodeString& fileName, int mode, int bufferSize)
    : m_fileName(fileName), m_bufferSize(bufferSize), m_mode(mode) {}

CUnicodeTextFile::~CUnicodeTextFile() {
  // An exception must not leave a destructor, as it would end the program during unwinding.
  try {
    Close();
  } catch (const CException& e) {
    qWarning("The text file %s was not written completely: %s", qPrintable(m_fileName.Q()), e.what());
  }
}

void CUnicodeTextFile::Open() {
  if (m_archive || m_file.IsOpen() || m_read) GenerateInternalError();
  switch (m_mode) {
  case M_Read: {
    FormsController::CWordFileBytes file = FormsController::ReadWordFileBytes(m_fileName.Q(), MaxReadSize);
    switch (file.problem) {
    case FormsController::TWordFileProblem::None:
    // NotText is let through because the decoder below examines the bytes itself and reports the
    // precise problem.
    case FormsController::TWordFileProblem::NotText:
      break;
    case FormsController::TWordFileProblem::CannotOpen:
      throw CFileException(m_fileName, CUnicodeString(QString::fromLocal8Bit(std::strerror(file.error))), file.error);
    case FormsController::TWordFileProblem::NotRegular:
      // This case and the ones like it have no break and rely on ThrowError not returning.
      ThrowError(CError("ERR_SH_UNICODE_TEXT_FILE_NOT_REGULAR", {m_fileName}));
    case FormsController::TWordFileProblem::TooLarge:
      ThrowError(CError("ERR_SH_UNICODE_TEXT_FILE_TOO_LARGE", {m_fileName}));
    }
    FormsController::CUnicodeTextLines text = FormsController::DecodeUnicodeTextLines(file.bytes);
    switch (text.problem) {
    case FormsController::TUnicodeTextProblem::None:
      break;
    case FormsController::TUnicodeTextProblem::NoMark:
      ThrowError(CError("ERR_SH_NOT_UNICODE_TEXT_FILE", {m_fileName}));
    case FormsController::TUnicodeTextProblem::ReversedByteOrder:
      ThrowError(CError("ERR_SH_UNICODE_REVERSE_BYTE_ORDER", {m_fileName}));
    case FormsController::TUnicodeTextProblem::NotText:
      ThrowError(CError("ERR_SH_UNICODE_TEXT_FILE_DAMAGED", {m_fileName}));
    }
    m_lines = std::move(text.lines);
    m_nextLine = 0;
    // Set only after decoding succeeded, so a failed Open leaves the object unopened and can be
    // repeated.
    m_read = true;
    break;
  }
  case M_Create:
    m_file.Open(m_fileName, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite);
    m_archive = std::make_unique<CArchive>(&m_file, CArchive::store, m_bufferSize);
    *m_archive << kByteOrderMark;
    break;
  case M_Append: {
    m_file.Open(m_fileName, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::shareDenyWrite);
    // This yields the length and also moves the position to the end; it must happen before the
    // archive starts writing, or existing text would be overwritten.
    const int64_t length = m_file.SeekToEnd();
    m_archive = std::make_unique<CArchive>(&m_file, CArchive::store, m_bufferSize);
    if (length == 0) *m_archive << kByteOrderMark;
    break;
  }
  default:
    GenerateInternalError();
  }
}

bool CUnicodeTextFile::ReadLine(CUnicodeString& line) {
  if (m_mode != M_Read) GenerateInternalError();
  if (!m_read) Open();
  // Emptied first, so the caller does not keep the previous line when the end is reached.
  line.Empty();
  if (m_nextLine >= m_lines.size()) return false;
  line = CUnicodeString(m_lines[m_nextLine++]);
  return true;
}

void CUnicodeTextFile::WriteLine(const CUnicodeString& line) {
  if (m_mode == M_Read) GenerateInternalError();
  // A call after Close opens the file again; in M_Create mode that discards the lines written
  // before.
  if (!m_archive) Open();
  m_archive->WriteUnicodeString(line, true);
}

// Calling this again does nothing more, so the destructor may follow an explicit Close. In read
// mode it drops the stored lines, and the next ReadLine loads the file anew from its first line.
void CUnicodeTextFile::Close() {
  m_lines.clear();
  m_nextLine = 0;
  m_read = false;
  if (!m_archive) return;
  // The file is closed after its archive; quietly when the archive failed, that failure being the one reported.
  auto closeQuietly = qScopeGuard([this] { CloseQuietly(m_file); });
  {
    // Taking the archive out of the member first means that a failing Close is not tried again by
    // the destructor. The inner block also destroys the archive while the file is still open.
    const std::unique_ptr<CArchive> archive = std::move(m_archive);
    archive->Close();
  }
  // From here on a failure to close the file is itself the one to report, so it may reach the
  // caller.
  closeQuietly.dismiss();
  m_file.Close();
}

bool IsUnicodeTextFile(const CUnicodeString& fileName) {
  // Looked at only as a regular file: a pipe or a device named here would hold the program waiting.
  const ::Image::COpenedRegularFile opened = ::Image::OpenRegularFileForReading(fileName.Q());
  if (opened.notRegular) return false;
  if (opened.fd < 0)
    throw CFileException(fileName, CUnicodeString(QString::fromLocal8Bit(std::strerror(opened.error))), opened.error);
  unsigned char bytes[2];
  ssize_t count = 0;
  // read may return one byte at a time or be interrupted by a signal, so it is repeated until both
  // bytes are there. An error or the end of the file stops it, and the answer is then false.
  while (count < 2) {
    const ssize_t got = ::read(opened.fd, bytes + count, size_t(2 - count));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    count += got;
  }
  ::close(opened.fd);
  if (count != 2) return false;
  // The low byte comes first, so FF FE gives 0xFEFF.
  const uint16_t mark = uint16_t(bytes[0] | (bytes[1] << 8));
  return mark == kByteOrderMark || mark == kReversedByteOrderMark;
}

void SaveUnicodeTextFile(const CUnicodeString& fileName, const CUnicodeString& text) {
  QByteArray bytes;
  bytes.reserve(2 + 2 * qsizetype(text.Length()));
  bytes.append('\xFF').append('\xFE');
  for (int i = 0; i < text.Length(); ++i) {
    const char16_t unit = text[i];
    // Splitting each unit by hand fixes the byte order on any machine: "A" is stored as 41 00.
    // Line ends are written just as the text has them.
    bytes.append(char(unit & 0xFF)).append(char(unit >> 8));
  }
  CFile file(fileName, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
  file.Write(bytes.constData(), int(bytes.size()));
  file.Close();
}
