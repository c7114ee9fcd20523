/*
 * Moves values between memory and a CFile through one buffer, in a direction fixed at
 * construction. When loading, the unread bytes lie between m_begin and m_end; when storing, m_end
 * counts the bytes held back and m_begin stays 0. Numbers, strings and objects all pass through
 * Read or Write, which keep the buffer and the file in step. An object travels as its class name
 * followed by what its Serialize writes, and the copying and comparing functions at the end run
 * that over memory files. The file must outlive an archive that has not been closed.
 */
#include "QelArchive.h"

#include <QDebug>
#include <algorithm>
#include <bit>

namespace Qel {

namespace {
// Strings are read in pieces so that a damaged length fails at the end of the input before it can ask for
// an enormous allocation.
constexpr int kStringPiece = 32 * 1024;
constexpr char16_t kCR = 0x000D;
constexpr char16_t kLF = 0x000A;
}  // namespace

CArchive::CArchive(CFile* file, unsigned mode, int bufferSize) : m_file(file), m_loading(mode == load) {
  if (!file || bufferSize <= 0 || (mode != load && mode != store)) GenerateInternalError();
  m_buffer.resize(bufferSize);
}

// A CException must not leave a destructor, so a failed last write is only logged here. Call Close
// first to have it thrown.
CArchive::~CArchive() {
  if (!m_file || m_loading) return;
  try {
    Flush();
  } catch (const CException& e) {
    qWarning("An archive could not be written: %s", e.what());
  }
}

void CArchive::CheckOpen(bool loading) const {
  if (!m_file || m_loading != loading) GenerateInternalError();
}

void CArchive::ThrowBadArchive() const {
  throw CError(ERR_BAD_ARCHIVE, {m_file ? GetArchiveName() : CUnicodeString()});
}

void CArchive::Flush() {
  if (!m_file) GenerateInternalError();
  if (m_loading) {
    // Gives back what was read ahead: with 4096 bytes buffered and 100 consumed, the file moves
    // back 3996, to where the reader stopped.
    if (m_end > m_begin) m_file->Seek(m_begin - m_end, CFile::current);
    m_begin = m_end = 0;
    return;
  }
  const int held = m_end;
  // Emptied before the write, so that after a throwing Write the destructor does not send the same
  // bytes again.
  m_end = 0;
  if (held > 0) m_file->Write(m_buffer.constData(), held);
}

void CArchive::Close() {
  if (!m_file) return;
  Flush();
  m_file = nullptr;
}

void CArchive::FillBuffer() {
  // Refills only an empty buffer, so no unread byte is lost. Both indexes at 0 afterwards mean the
  // end of the file.
  if (m_begin < m_end) return;
  m_begin = 0;
  m_end = m_file->Read(m_buffer.data(), int(m_buffer.size()));
}

bool CArchive::IsAtEnd() {
  CheckOpen(true);
  FillBuffer();
  return m_begin == m_end;
}

int CArchive::Read(void* buffer, int count) {
  CheckOpen(true);
  if (count < 0) GenerateInternalError();
  char* out = static_cast<char*>(buffer);
  int total = 0;
  while (total < count) {
    FillBuffer();
    const int n = std::min(count - total, m_end - m_begin);
    if (n == 0) break;
    std::memcpy(out + total, m_buffer.constData() + m_begin, size_t(n));
    m_begin += n;
    total += n;
  }
  return total;
}

void CArchive::ReadExactly(void* buffer, int count) {
  if (Read(buffer, count) != count) ThrowBadArchive();
}

void CArchive::Write(const void* buffer, int count) {
  CheckOpen(false);
  if (count < 0) GenerateInternalError();
  const char* in = static_cast<const char*>(buffer);
  // A block that could fill the buffer goes straight to the file, after the held bytes so that the
  // order stays.
  if (count >= m_buffer.size()) {
    Flush();
    m_file->Write(in, count);
    return;
  }
  if (m_end + count > m_buffer.size()) Flush();
  std::memcpy(m_buffer.data() + m_end, in, size_t(count));
  m_end += count;
}

// Takes values of at most 16 bytes, the size of the local array.
void CArchive::WriteLittleEndian(const void* value, int size) {
  unsigned char bytes[16];
  std::memcpy(bytes, value, size_t(size));
  if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + size);
  Write(bytes, size);
}

void CArchive::ReadLittleEndian(void* value, int size) {
  unsigned char bytes[16];
  ReadExactly(bytes, size);
  if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + size);
  std::memcpy(value, bytes, size_t(size));
}

// Seven bits a byte, lowest first, the top bit saying that more follow: 300 becomes AC 02, and 0
// is a single zero byte.
void CArchive::WriteSmallValue(uint32_t value) {
  unsigned char bytes[5];
  int n = 0;
  do {
    unsigned char b = value & 0x7F;
    value >>= 7;
    if (value) b |= 0x80;
    bytes[n++] = b;
  } while (value);
  Write(bytes, n);
}

uint32_t CArchive::ReadSmallValue() {
  uint32_t value = 0;
  for (int i = 0; i < 5; ++i) {
    unsigned char b;
    ReadExactly(&b, 1);
    // The fifth byte holds the top 4 bits only.
    if (i == 4 && (b & 0xF0)) ThrowBadArchive();
    // AC 02 gives 44, then 2 << 7 = 256, together 300.
    value |= uint32_t(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) return value;
  }
  ThrowBadArchive();
}

void CArchive::WriteString(const CUnicodeString& s) {
  // The length counts UTF-16 code units, not bytes or characters.
  WriteSmallValue(uint32_t(s.Length()));
  WriteUnicodeString(s, false);
}

CUnicodeString CArchive::ReadString() {
  const uint32_t length = ReadSmallValue();
  if (length > uint32_t(std::numeric_limits<int>::max() / 2)) ThrowBadArchive();
  std::u16string text;
  char16_t piece[kStringPiece];
  for (uint32_t done = 0; done < length;) {
    const int n = int(std::min<uint32_t>(length - done, kStringPiece));
    for (int i = 0; i < n; ++i) {
      uint16_t unit;
      ReadLittleEndian(&unit, 2);
      piece[i] = char16_t(unit);
    }
    text.append(piece, size_t(n));
    done += uint32_t(n);
  }
  return CUnicodeString(text);
}

void CArchive::WriteUnicodeString(const CUnicodeString& s, bool endLine) {
  const char16_t* units = s.Ptr();
  for (int i = 0; i < s.Length(); ++i) {
    const uint16_t unit = units[i];
    WriteLittleEndian(&unit, 2);
  }
  if (endLine) {
    const uint16_t end[2] = {kCR, kLF};
    WriteLittleEndian(&end[0], 2);
    WriteLittleEndian(&end[1], 2);
  }
}

// False means nothing was left to read; an empty line gives true with an empty string. A last line
// without a line feed still counts, and a carriage return is dropped only right before a line
// feed.
bool CArchive::ReadUnicodeString(CUnicodeString& s) {
  CheckOpen(true);
  s.Empty();
  if (IsAtEnd()) return false;
  std::u16string line;
  while (!IsAtEnd()) {
    uint16_t unit;
    // An odd byte at the end cannot be a code unit: the text is damaged.
    ReadLittleEndian(&unit, 2);
    if (unit == kLF) {
      if (!line.empty() && line.back() == kCR) line.pop_back();
      break;
    }
    line.push_back(char16_t(unit));
  }
  s = CUnicodeString(line);
  return true;
}

// A null object is stored as an empty class name, which is why a real object may not have one.
void CArchive::WriteObject(const IObject* object) {
  if (!object) {
    WriteString(CUnicodeString());
    return;
  }
  const CUnicodeString className = object->GetClassName();
  if (className.IsEmpty()) GenerateInternalError();
  WriteString(className);
  // Serialize is one operation for both directions; storing leaves the object as it is.
  const_cast<IObject*>(object)->Serialize(*this);
}

CPtr<IObject> CArchive::ReadObject() {
  const CUnicodeString className = ReadString();
  if (className.IsEmpty()) return nullptr;
  CPtr<IObject> object = DoCreateObject(className);
  // No length is stored with an object, so Serialize must read exactly as much as it wrote, or
  // whatever follows is read from the wrong place.
  object->Serialize(*this);
  return object;
}

// ---- copies through the archive (declared with the objects)

namespace {
QByteArray SerializedState(const IObject& object, bool withClass) {
  CMemoryFile file;
  {
    CArchive archive(&file, CArchive::store);
    if (withClass)
      archive.WriteObject(&object);
    else
      const_cast<IObject&>(object).Serialize(archive);
    // Closed before the data is taken, as the last bytes may still be in the buffer; a failure
    // here also reaches the caller.
    archive.Close();
  }
  return file.GetData();
}
}  // namespace

CPtr<IObject> DuplicateObject(const IObject& source) {
  CMemoryFile file(SerializedState(source, true));
  CArchive archive(&file, CArchive::load);
  CPtr<IObject> copy = archive.ReadObject();
  if (!copy) GenerateInternalError();
  return copy;
}

// The source's state is complete in memory before the target changes. It carries no class name,
// since both classes are the same.
void CopyObject(IObject& target, const IObject& source) {
  if (&target == &source) return;
  if (target.GetClassName() != source.GetClassName()) GenerateInternalError();
  CMemoryFile file(SerializedState(source, false));
  CArchive archive(&file, CArchive::load);
  target.Serialize(archive);
}

// Compares the stored bytes, so a field that Serialize leaves out makes no difference.
bool IsEqualBySerialization(const IObject& a, const IObject& b) {
  return a.GetClassName() == b.GetClassName() && SerializedState(a, false) == SerializedState(b, false);
}

}  // namespace Qel
