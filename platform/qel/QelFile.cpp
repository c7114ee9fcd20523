/*
 * Implements files over POSIX descriptors, the same interface over a memory buffer, temporary
 * files, and path and folder queries. CFile turns failed system calls into file exceptions
 * carrying the file name, and reading, writing or seeking on a closed file into an internal error.
 * ReadText and WriteText are built on those members, while CMemoryFile keeps its own position and
 * length over a zero-filled buffer. The path functions work on text with forward slashes; the
 * folder functions ask Qt and, for the program's data, look for the resource library.
 */
#include "QelFile.h"

#include "QelError.h"
#include "QelInstallLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace Qel {

namespace {
CUnicodeString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }
}  // namespace

// ---- CFile

CFile::~CFile() {
  // A destructor must not throw, so a failing close goes unreported here; a writer that has to
  // know calls Close first.
  if (m_fd >= 0) ::close(m_fd);
}

// Reads errno, so it has to follow the failed call directly.
void CFile::ThrowLastError() const { ThrowFileException(m_fileName, SystemReason(errno)); }

void CFile::Open(const CUnicodeString& fileName, unsigned flags) {
  if (IsOpen()) GenerateInternalError();
  m_fileName = fileName;
  // Keeps the descriptor from being inherited by programs this process starts.
  int oflags = O_CLOEXEC;
  // The access mode is a number in the two lowest bits, not a set of flags; the one value left
  // over is an internal error.
  switch (flags & 0x3) {
  case modeRead:
    oflags |= O_RDONLY;
    break;
  case modeWrite:
    oflags |= O_WRONLY;
    break;
  case modeReadWrite:
    oflags |= O_RDWR;
    break;
  default:
    GenerateInternalError();
  }
  // An existing file is emptied unless modeNoTruncate is given as well; without modeCreate a
  // missing file is an error.
  if (flags & modeCreate) {
    oflags |= O_CREAT;
    if (!(flags & modeNoTruncate)) oflags |= O_TRUNC;
  }
  const QByteArray path = QFile::encodeName(fileName.Q());
  int fd;
  // A signal can interrupt the open, which is then simply repeated. The umask narrows the 0666
  // permissions of a new file.
  do {
    fd = ::open(path.constData(), oflags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) ThrowLastError();
  struct stat st;
  // A directory opens for reading without complaint and would fail only at the first read, so it
  // is refused here. m_fd is set after this check, so a failed Open leaves the object closed.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    ThrowFileException(fileName, SystemReason(EISDIR));
  }
  m_fd = fd;
}

void CFile::Close() {
  if (m_fd < 0) return;
  const int fd = m_fd;
  // Cleared before the close, so that neither a second Close nor the destructor closes this number
  // again when it may already belong to another file. For the same reason an interrupted close is
  // not repeated.
  m_fd = -1;
  if (::close(fd) != 0 && errno != EINTR) ThrowLastError();
}

int CFile::Read(void* buffer, int count) {
  if (m_fd < 0 || count < 0) GenerateInternalError();
  int total = 0;
  // One read may deliver less than asked, so the loop goes on until count is reached or a read of
  // 0 marks the end. A result below count therefore means the end of the file.
  while (total < count) {
    const ssize_t n = ::read(m_fd, static_cast<char*>(buffer) + total, size_t(count - total));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowLastError();
    }
    if (n == 0) break;
    total += int(n);
  }
  return total;
}

void CFile::Write(const void* buffer, int count) {
  if (m_fd < 0 || count < 0) GenerateInternalError();
  int total = 0;
  // A write may take only part of the bytes; the loop continues behind them. Returning normally
  // means all were written, while an exception may leave some of them in the file.
  while (total < count) {
    const ssize_t n = ::write(m_fd, static_cast<const char*>(buffer) + total, size_t(count - total));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowLastError();
    }
    total += int(n);
  }
}

int64_t CFile::Seek(int64_t offset, TSeekPosition from) {
  if (m_fd < 0) GenerateInternalError();
  const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
  const off_t pos = ::lseek(m_fd, off_t(offset), whence);
  if (pos < 0) ThrowLastError();
  return pos;
}

int64_t CFile::GetPosition() const {
  if (m_fd < 0) GenerateInternalError();
  // Moving by 0 from the current place changes nothing and reports the position.
  const off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
  if (pos < 0) ThrowLastError();
  return pos;
}

int64_t CFile::GetLength() const {
  if (m_fd < 0) GenerateInternalError();
  struct stat st;
  if (::fstat(m_fd, &st) != 0) ThrowLastError();
  return st.st_size;
}

void CFile::SetLength(int64_t length) {
  if (m_fd < 0 || length < 0) GenerateInternalError();
  // Lengthening adds zero bytes, and the file position stays where it was, even beyond a shortened
  // end.
  if (::ftruncate(m_fd, off_t(length)) != 0) ThrowLastError();
}

void CFile::Flush() {
  if (m_fd < 0) GenerateInternalError();
  // EINVAL means the descriptor is of a kind that cannot be synchronized, such as a pipe, and is
  // not treated as a failure.
  if (::fsync(m_fd) != 0 && errno != EINVAL) ThrowLastError();
}

// Leaves status untouched when the answer is false. Symbolic links are followed, so a link to a
// missing target counts as not existing.
bool CFile::GetStatus(const CUnicodeString& fileName, CFileStatus& status) {
  const QFileInfo info(fileName.Q());
  if (!info.exists()) return false;
  status.m_mtime = CTime::FromQDateTime(info.lastModified());
  status.m_size = info.isDir() ? 0 : info.size();
  status.m_isFolder = info.isDir();
  return true;
}

CUnicodeString CFile::ReadText(const CUnicodeString& fileName) {
  CFile file(fileName, modeRead | shareDenyWrite);
  const int64_t length = file.GetLength();
  if (length > std::numeric_limits<int>::max()) ThrowFileException(fileName, SystemReason(EFBIG));
  QByteArray bytes(qsizetype(length), Qt::Uninitialized);
  // The file may have shrunk since its length was taken; cutting to the bytes that arrived keeps
  // uninitialized ones out of the text.
  bytes.truncate(file.Read(bytes.data(), int(length)));
  file.Close();
  // Recognizes the encoding by a byte order mark, which the decoder then drops; without a mark the
  // bytes are taken as UTF-8.
  const auto encoding = QStringConverter::encodingForData(bytes);
  QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
  return QString(decoder(bytes));
}

// Every line gets an LF, the last one too, and no byte order mark is written; an empty array gives
// an empty file.
void CFile::WriteText(const CUnicodeString& fileName, const CArray<CUnicodeString>& lines) {
  QByteArray bytes;
  for (const CUnicodeString& line : lines) {
    bytes += line.ToUtf8();
    bytes += '\n';
  }
  CFile file(fileName, modeCreate | modeWrite | shareExclusive);
  if (bytes.size() > std::numeric_limits<int>::max()) ThrowFileException(fileName, SystemReason(EFBIG));
  file.Write(bytes.constData(), int(bytes.size()));
  file.Close();
}

// ---- CMemoryFile

CMemoryFile::CMemoryFile(int growBytes) : m_growBytes(growBytes) {
  // Reserve divides by this value.
  if (growBytes <= 0) GenerateInternalError();
}

CMemoryFile::CMemoryFile(const QByteArray& data, int growBytes) : CMemoryFile(growBytes) {
  // Copied in directly, since Write would leave the position behind the data.
  Reserve(data.size());
  std::memcpy(m_buffer.data(), data.constData(), size_t(data.size()));
  m_length = data.size();
}

void CMemoryFile::Open(const CUnicodeString&, unsigned) { GenerateInternalError(); }

// Rounds up to whole steps: with m_growBytes 1024 and size 2500, steps is 3 and the buffer becomes
// 3072 bytes. The new part is zeroed because resize leaves it uninitialized. Bytes beyond m_length
// are thus zero, which Write and SetLength rely on when they extend the file.
void CMemoryFile::Reserve(int64_t size) {
  if (size <= m_buffer.size()) return;
  const int64_t steps = (size + m_growBytes - 1) / m_growBytes;
  const int64_t grown = steps * m_growBytes;
  if (grown > std::numeric_limits<qsizetype>::max() / 2) ThrowMemoryException();
  const qsizetype old = m_buffer.size();
  m_buffer.resize(qsizetype(grown));
  std::memset(m_buffer.data() + old, 0, size_t(grown - old));
}

int CMemoryFile::Read(void* buffer, int count) {
  if (count < 0) GenerateInternalError();
  // After a Seek beyond the end the difference is negative; clamping it to 0 makes the read return
  // nothing.
  const int64_t available = std::max<int64_t>(0, m_length - m_position);
  const int n = int(std::min<int64_t>(count, available));
  if (n > 0) std::memcpy(buffer, m_buffer.constData() + m_position, size_t(n));
  m_position += n;
  return n;
}

void CMemoryFile::Write(const void* buffer, int count) {
  if (count < 0) GenerateInternalError();
  // Writing beyond the end leaves a gap of zeros: with length 10 and position 20, 5 bytes make the
  // length 25 and bytes 10 to 19 read as 0.
  Reserve(m_position + count);
  if (count > 0) std::memcpy(m_buffer.data() + m_position, buffer, size_t(count));
  m_position += count;
  m_length = std::max(m_length, m_position);
}

int64_t CMemoryFile::Seek(int64_t offset, TSeekPosition from) {
  const int64_t base = from == begin ? 0 : from == current ? m_position : m_length;
  const int64_t pos = base + offset;
  // Only a position before the start is refused; one beyond the end is allowed and takes no memory
  // until something is written.
  if (pos < 0) ThrowFileException(GetFileName(), SystemReason(EINVAL));
  m_position = pos;
  return pos;
}

void CMemoryFile::SetLength(int64_t length) {
  if (length < 0) GenerateInternalError();
  Reserve(length);
  // The bytes cut off are cleared so that a later extension shows zeros and not the old content.
  if (length < m_length) std::memset(m_buffer.data() + length, 0, size_t(m_length - length));
  m_length = length;
}

// ---- temporary files

CUnicodeString TempFile::New(const CUnicodeString& prefix) {
  QTemporaryFile file(QDir::tempPath() + QLatin1Char('/') + prefix.Q() + QStringLiteral("XXXXXX.tmp"));
  // Otherwise the file would vanish with this local object. The caller gets only the name and has
  // to delete the file.
  file.setAutoRemove(false);
  if (!file.open()) ThrowFileException(file.fileTemplate(), file.errorString());
  return file.fileName();
}

bool TempFile::Delete(const CUnicodeString& fileName) {
  // A file that is already gone counts as deleted; false means it still exists.
  return QFile::remove(fileName.Q()) || !QFileInfo::exists(fileName.Q());
}

// ---- paths

namespace {
struct CAppDataPath {
  std::mutex lock;
  QString relative;
};
CAppDataPath& appDataPath() {
  // Constructed at the first call, so it can be used during static initialization too.
  static CAppDataPath p;
  return p;
}

QString WithSlash(const QString& folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The position where the name part of a path starts.
qsizetype NameStart(const QString& path) { return path.lastIndexOf(QLatin1Char('/')) + 1; }

// The position of the extension's dot, or the length when there is none.
qsizetype ExtStart(const QString& path) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  // A dot counts only within the name: in "a.b/c" it is at 1, before the name's start at 4, so
  // there is no extension. A name like ".profile" is all extension.
  return dot >= NameStart(path) ? dot : path.size();
}

CArray<CUnicodeString> List(const CUnicodeString& folder, const CUnicodeString& pattern, QDir::Filters kind) {
  QDir dir(folder.Q());
  dir.setNameFilters({pattern.Q()});
  dir.setFilter(kind | QDir::NoDotAndDotDot | QDir::Hidden | QDir::CaseSensitive);
  QStringList names = dir.entryList();
  // Plain code unit order makes the result independent of the locale.
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
  CArray<CUnicodeString> result;
  for (const QString& n : names) result.push_back(n);
  return result;
}
}  // namespace

// Works on the text alone, so the path need not exist and symbolic links stay unresolved.
CUnicodeString FileSystem::MakeFullPath(const CUnicodeString& path) {
  return QDir::cleanPath(QFileInfo(path.Q()).absoluteFilePath());
}

CUnicodeString FileSystem::NormalizePath(const CUnicodeString& path) {
  return path.IsEmpty() ? CUnicodeString() : CUnicodeString(QDir::cleanPath(path.Q()));
}

// Both sides are made absolute first, so "x" and "./x" compare equal; relative names depend on the
// current folder.
int FileSystem::CmpNames(const CUnicodeString& a, const CUnicodeString& b) {
  return MakeFullPath(a).Compare(MakeFullPath(b));
}

CUnicodeString FileSystem::GetCurrentFolder() { return QDir::currentPath(); }

// Keeps the last slash: "/a/b.txt" gives "/a/", and a bare name gives an empty string.
CUnicodeString FileSystem::GetDrivePath(const CUnicodeString& path) { return path.Q().left(NameStart(path.Q())); }

CUnicodeString FileSystem::GetExt(const CUnicodeString& path) { return path.Q().mid(ExtStart(path.Q())); }

// Only the last extension is cut: "/a/b.tar.gz" gives "b.tar".
CUnicodeString FileSystem::GetName(const CUnicodeString& path) {
  const QString& p = path.Q();
  const qsizetype start = NameStart(p);
  return p.mid(start, ExtStart(p) - start);
}

CUnicodeString FileSystem::GetNameExt(const CUnicodeString& path) { return path.Q().mid(NameStart(path.Q())); }

// The extension may come with or without its dot: "a.txt" becomes "a.bak" for both "bak" and
// ".bak", and "a" for an empty one.
CUnicodeString FileSystem::ReplaceExt(const CUnicodeString& path, const CUnicodeString& ext) {
  QString result = path.Q().left(ExtStart(path.Q()));
  if (!ext.IsEmpty()) result += ext.StartsWith(".") ? ext.Q() : QLatin1Char('.') + ext.Q();
  return result;
}

CUnicodeString FileSystem::GetEXEDir() { return WithSlash(QCoreApplication::applicationDirPath()); }

CUnicodeString FileSystem::GetEXEFileName() { return QCoreApplication::applicationFilePath(); }

namespace {

// A build folder keeps the resource library beside the program; an installed tree keeps it in its data folder. The
// tree is found from the program's own place, never from a prefix built in, so an unpacked package works wherever
// it lies.
bool HoldsResourceLibrary(const QString& programFolder) {
  return QFileInfo(QDir(programFolder).filePath(QStringLiteral(QV_RESOURCE_FILE_NAME))).isFile();
}

QString FromProgramFolder(const char* relative) {
  return WithSlash(QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromUtf8(relative))));
}

}  // namespace

CUnicodeString FileSystem::GetDataDir() {
  const QString program = QCoreApplication::applicationDirPath();
  if (HoldsResourceLibrary(program)) return WithSlash(program);
  const QString installed = FromProgramFolder(QV_INSTALL_DATA_FROM_BIN);
  // When neither place holds the library the program's folder is still returned, so a result does
  // not prove that the library exists.
  return HoldsResourceLibrary(installed) ? installed : WithSlash(program);
}

CUnicodeString FileSystem::GetMachineConfigDir() {
  const QString program = QCoreApplication::applicationDirPath();
  // The same test as in GetDataDir: unless the library is found only in the installed tree, the
  // settings lie beside the program.
  if (HoldsResourceLibrary(program) || !HoldsResourceLibrary(FromProgramFolder(QV_INSTALL_DATA_FROM_BIN)))
    return WithSlash(program);
  // The prefix's own etc, except that a program in /usr keeps its settings in /etc, as the file system's layout has
  // it (and so does an unpacked package's root).
  const QDir prefix(QDir::cleanPath(program + QStringLiteral("/..")));
  // A program in /usr/bin goes up two levels and lands in /etc; one in /opt/app/bin goes up one
  // and lands in /opt/app/etc.
  return FromProgramFolder(prefix.dirName() == QLatin1String("usr") ? "../../etc/quorvant" : "../etc/quorvant");
}

bool FileSystem::DelDir(const CUnicodeString& path) {
  QDir dir(path.Q());
  // A folder that does not exist counts as deleted.
  if (!dir.exists()) return true;
  return dir.removeRecursively();
}

// Mode 0 asks only for existence, 2 for writing, 4 for reading, 6 for both. Directories are
// refused in each case.
bool FileSystem::AccessFile(const CUnicodeString& path, unsigned mode) {
  if (path.IsEmpty()) return false;
  const QByteArray native = QFile::encodeName(path.Q());
  struct stat st;
  if (::stat(native.constData(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  int access = F_OK;
  if (mode & 2) access |= W_OK;
  if (mode & 4) access |= R_OK;
  return ::access(native.constData(), access) == 0;
}

bool FileSystem::AccessDir(const CUnicodeString& path) { return !path.IsEmpty() && QFileInfo(path.Q()).isDir(); }

// Tests characters only, not whether the path exists. Slashes pass, so a whole path can be given,
// but a colon fails and with it a drive letter.
bool FileSystem::CheckName(const CUnicodeString& path) {
  if (path.IsEmpty()) return false;
  for (QChar ch : path.Q()) {
    if (ch.unicode() < 0x20) return false;
    switch (ch.unicode()) {
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
      return false;
    default:
      break;
    }
  }
  return true;
}

CUnicodeString FileSystem::GetSpecialFolder(int folder, bool create) {
  QStandardPaths::StandardLocation location;
  switch (folder) {
  case SF_SharedData:
    location = QStandardPaths::GenericDataLocation;
    break;
  case SF_AppCache:
    location = QStandardPaths::GenericCacheLocation;
    break;
  case SF_Pictures:
    location = QStandardPaths::PicturesLocation;
    break;
  case SF_Documents:
    location = QStandardPaths::DocumentsLocation;
    break;
  default:
    GenerateInternalError();
  }
  const QString path = QStandardPaths::writableLocation(location);
  if (path.isEmpty()) GenerateInternalError();
  // mkpath also succeeds when the folder is already there. Without create the returned folder may
  // not exist.
  if (create && !QDir().mkpath(path)) ThrowFileException(path, SystemReason(errno));
  return WithSlash(path);
}

void FileSystem::SetRelativeApplicationDataPath(const CUnicodeString& relativePath) {
  QString path = relativePath.Q();
  // Done before cleanPath, which would take backslashes for ordinary characters here.
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  CAppDataPath& p = appDataPath();
  std::lock_guard guard(p.lock);
  p.relative = QDir::cleanPath(path);
}

CUnicodeString FileSystem::GetApplicationDataPath() {
  QString relative;
  {
    CAppDataPath& p = appDataPath();
    std::lock_guard guard(p.lock);
    relative = p.relative;
  }
  const QString base = GetSpecialFolder(SF_SharedData);
  // The base already ends in a slash, so "a/b" can be appended directly. The folder is not created
  // here.
  return relative.isEmpty() ? base : WithSlash(base + relative);
}

CArray<CUnicodeString> FileSystem::FindFiles(const CUnicodeString& folder, const CUnicodeString& pattern) {
  return List(folder, pattern, QDir::Files);
}

CArray<CUnicodeString> FileSystem::FindFolders(const CUnicodeString& folder, const CUnicodeString& pattern) {
  return List(folder, pattern, QDir::Dirs);
}

}  // namespace Qel
