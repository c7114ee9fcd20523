#pragma once
// Files: a file of the file system, a file in memory, temporary files and path helpers.
//
// Failures of the operating system raise CFileException with the file's name and the system's reason.

#include "QelContainers.h"
#include "QelString.h"
#include "QelTime.h"

#include <QByteArray>
#include <cstdint>

namespace Qel {

struct CFileStatus {
  CTime m_mtime;  // last modification
  int64_t m_size = 0;
  bool m_isFolder = false;
};

class CFile {
public:
  // Open flags, combined with "|". Linux has no sharing modes: the share flags are accepted and not enforced.
  enum : unsigned {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeCreate = 0x1000,  // creates the file; truncates an existing one unless modeNoTruncate
    modeNoTruncate = 0x2000,
  };
  enum TSeekPosition { begin = 0, current = 1, end = 2 };

  CFile() = default;
  CFile(const CUnicodeString& fileName, unsigned flags) { Open(fileName, flags); }
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  // Closes without reporting: call Close to learn whether the last writes reached the disk.
  virtual ~CFile();

  virtual void Open(const CUnicodeString& fileName, unsigned flags);
  virtual bool IsOpen() const { return m_fd >= 0; }
  virtual void Close();
  // Bytes read; fewer than asked only at the end of the file.
  virtual int Read(void* buffer, int count);
  // Writes all bytes or raises.
  virtual void Write(const void* buffer, int count);
  virtual int64_t Seek(int64_t offset, TSeekPosition from);
  int64_t SeekToEnd() { return Seek(0, end); }
  void SeekToBegin() { Seek(0, begin); }
  virtual int64_t GetPosition() const;
  virtual int64_t GetLength() const;
  virtual void SetLength(int64_t length);
  // Makes what was written durable.
  virtual void Flush();
  virtual CUnicodeString GetFileName() const { return m_fileName; }

  // Status of a file or folder by name; false when it does not exist.
  static bool GetStatus(const CUnicodeString& fileName, CFileStatus& status);
  // The whole file as text: UTF-16 (either order) or UTF-8 by its byte-order mark, UTF-8 without one.
  static CUnicodeString ReadText(const CUnicodeString& fileName);
  // Writes the lines as UTF-8, each ended by "\n", replacing the file.
  static void WriteText(const CUnicodeString& fileName, const CArray<CUnicodeString>& lines);

protected:
  [[noreturn]] void ThrowLastError() const;

private:
  int m_fd = -1;
  CUnicodeString m_fileName;
};

// A file in memory; its buffer grows in steps of growBytes.
class CMemoryFile : public CFile {
public:
  explicit CMemoryFile(int growBytes = 1024);
  // A file holding these bytes, positioned at the start.
  explicit CMemoryFile(const QByteArray& data, int growBytes = 1024);

  void Open(const CUnicodeString& fileName, unsigned flags) override;
  bool IsOpen() const override { return true; }
  void Close() override {}
  int Read(void* buffer, int count) override;
  void Write(const void* buffer, int count) override;
  int64_t Seek(int64_t offset, TSeekPosition from) override;
  int64_t GetPosition() const override { return m_position; }
  int64_t GetLength() const override { return m_length; }
  void SetLength(int64_t length) override;
  void Flush() override {}
  CUnicodeString GetFileName() const override { return CUnicodeString(); }

  // The bytes of the file (its length, not the grown buffer).
  QByteArray GetData() const { return m_buffer.left(qsizetype(m_length)); }
  int64_t GetBufferSize() const { return m_buffer.size(); }

private:
  void Reserve(int64_t size);
  QByteArray m_buffer;
  int64_t m_length = 0;
  int64_t m_position = 0;
  int m_growBytes;
};

namespace TempFile {
// Creates a new empty file in the temporary folder, its name starting with the prefix, and returns its path.
CUnicodeString New(const CUnicodeString& prefix = CUnicodeString());
// False when the file could not be removed (a missing file counts as removed).
bool Delete(const CUnicodeString& fileName);
}  // namespace TempFile

// Paths are native ("/" separated); names compare case-sensitively as the file system does.
namespace FileSystem {
// Absolute and clean, relative to the current folder.
CUnicodeString MakeFullPath(const CUnicodeString& path);
// Clean: no "." or ".." parts, no doubled or trailing separators.
CUnicodeString NormalizePath(const CUnicodeString& path);
// Compares two paths by their full normal forms: negative, zero or positive.
int CmpNames(const CUnicodeString& a, const CUnicodeString& b);
CUnicodeString GetCurrentFolder();
// The folder part with its trailing "/" ("/a/b/" of "/a/b/c.txt"); empty for a bare name.
CUnicodeString GetDrivePath(const CUnicodeString& path);
// The extension with its dot (".txt"), empty when the name has none.
CUnicodeString GetExt(const CUnicodeString& path);
// The name without folder and extension.
CUnicodeString GetName(const CUnicodeString& path);
// The name with extension.
CUnicodeString GetNameExt(const CUnicodeString& path);
// The path with its extension replaced (the new one with or without its dot; empty removes it).
CUnicodeString ReplaceExt(const CUnicodeString& path, const CUnicodeString& ext);
// The program's folder, with a trailing "/", and the program file.
CUnicodeString GetEXEDir();
CUnicodeString GetEXEFileName();
// The folder of what the program reads at run time (its resource library, its help), with a trailing "/": the
// program's own folder when the resource library lies beside it (a build folder), else the installed tree's data
// folder found from the program's own location (`<prefix>/share/quorvant/` beside `<prefix>/bin/`).
CUnicodeString GetDataDir();
// Where an installed program keeps its machine-wide settings (`/etc/quorvant/` of a program in `/usr/bin`); the
// program's own folder in a build folder. With a trailing "/".
CUnicodeString GetMachineConfigDir();
// Removes a folder with everything in it; false when something stayed.
bool DelDir(const CUnicodeString& path);
// Whether a file (not a folder) exists and allows the access: mode bit 2 asks for writing, bit 4 for
// reading, other bits are ignored (0 asks only for existence).
bool AccessFile(const CUnicodeString& path, unsigned mode = 0);
bool AccessDir(const CUnicodeString& path);
// Whether a path can name a file or folder: not empty, no control characters and none of : * ? " < > |
// (names that other systems refuse too, so that projects move between machines).
bool CheckName(const CUnicodeString& path);

enum TSpecialFolder {
  SF_SharedData = 6,  // data shared by the program's users: the XDG data folder
  SF_AppCache = 24,   // files the program can rebuild: the XDG cache folder
  SF_Pictures = 26,   // the user's pictures
  SF_Documents = 29,  // the user's documents
};
// The folder with a trailing "/"; create makes it when missing (CFileException when that fails).
// An unknown code is an internal error.
CUnicodeString GetSpecialFolder(int folder, bool create = false);
// The program's data folder below the user's data folder ("Orvyn\Quorvant\9.0"; "\" read as "/");
// GetApplicationDataPath answers it with a trailing "/" (the data folder itself until a path is set).
void SetRelativeApplicationDataPath(const CUnicodeString& relativePath);
CUnicodeString GetApplicationDataPath();

// Names (not paths) of the files, or the sub-folders, of a folder that match a wildcard pattern
// ("*.tif"; case-sensitive), sorted by name code unit by code unit.
CArray<CUnicodeString> FindFiles(const CUnicodeString& folder, const CUnicodeString& pattern);
CArray<CUnicodeString> FindFolders(const CUnicodeString& folder, const CUnicodeString& pattern);
}  // namespace FileSystem

}  // namespace Qel
