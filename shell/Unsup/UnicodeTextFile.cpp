#include "Unsup/UnicodeTextFile.h"

#include "QelError.h"

#include <QDebug>

using namespace Qel;

namespace {
constexpr uint16_t kByteOrderMark = 0xFEFF;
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
  try {
    Close();
  } catch (const CException& e) {
    qWarning("The text file %s was not written completely: %s", qPrintable(m_fileName.Q()), e.what());
  }
}

void CUnicodeTextFile::Open() {
  if (m_archive || m_file.IsOpen()) GenerateInternalError();
  switch (m_mode) {
  case M_Read: {
    m_file.Open(m_fileName, CFile::modeRead | CFile::shareDenyWrite);
    try {
      GenerateCheck(m_file.GetLength() >= 2, CError("ERR_SH_NOT_UNICODE_TEXT_FILE", {m_fileName}));
      auto archive = std::make_unique<CArchive>(&m_file, CArchive::load, m_bufferSize);
      uint16_t mark = 0;
      *archive >> mark;
      GenerateCheck(mark == kByteOrderMark || mark == kReversedByteOrderMark,
                    CError("ERR_SH_NOT_UNICODE_TEXT_FILE", {m_fileName}));
      GenerateCheck(mark != kReversedByteOrderMark, CError("ERR_SH_UNICODE_REVERSE_BYTE_ORDER", {m_fileName}));
      m_archive = std::move(archive);
    } catch (...) {
      // Closed here, a later attempt reports the same error instead of finding the file open.
      CloseQuietly(m_file);
      throw;
    }
    break;
  }
  case M_Create:
    m_file.Open(m_fileName, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite);
    m_archive = std::make_unique<CArchive>(&m_file, CArchive::store, m_bufferSize);
    *m_archive << kByteOrderMark;
    break;
  case M_Append: {
    m_file.Open(m_fileName, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::shareDenyWrite);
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
  if (!m_archive) Open();
  line.Empty();
  return m_archive->ReadUnicodeString(line);
}

void CUnicodeTextFile::WriteLine(const CUnicodeString& line) {
  if (!m_archive) Open();
  m_archive->WriteUnicodeString(line, true);
}

void CUnicodeTextFile::Close() {
  if (!m_archive) return;
  std::unique_ptr<CArchive> archive = std::move(m_archive);
  try {
    archive->Close();
  } catch (...) {
    archive.reset();
    CloseQuietly(m_file);
    throw;
  }
  archive.reset();
  m_file.Close();
}

bool IsUnicodeTextFile(const CUnicodeString& fileName) {
  CFile file(fileName, CFile::modeRead | CFile::shareDenyWrite);
  unsigned char bytes[2];
  const int count = file.Read(bytes, 2);
  file.Close();
  if (count != 2) return false;
  const uint16_t mark = uint16_t(bytes[0] | (bytes[1] << 8));
  return mark == kByteOrderMark || mark == kReversedByteOrderMark;
}

void SaveUnicodeTextFile(const CUnicodeString& fileName, const CUnicodeString& text) {
  QByteArray bytes;
  bytes.reserve(2 + 2 * qsizetype(text.Length()));
  bytes.append('\xFF').append('\xFE');
  for (int i = 0; i < text.Length(); ++i) {
    const char16_t unit = text[i];
    bytes.append(char(unit & 0xFF)).append(char(unit >> 8));
  }
  CFile file(fileName, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
  file.Write(bytes.constData(), int(bytes.size()));
  file.Close();
}
