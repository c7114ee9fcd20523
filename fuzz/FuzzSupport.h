#pragma once
// What every fuzz target shares: a private folder for the files a reader opens by path (in memory where the system
// has /dev/shm), the process's Qt application and settings, and the bounds that keep one input small. Each target
// is one LLVMFuzzerTestOneInput over one reader; Replay.cpp runs it over a corpus in the normal build.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace QvFuzz {

// Makes the application object, a private settings file and the image allocation limit of the runs (MB), once.
void Start(int imageLimitMB = 32);

// Writes the bytes to a file of the given name in the process's own folder and gives its path.
QString WriteFile(const QString& name, const QByteArray& bytes);
// The process's own folder, empty apart from what WriteFile put there.
QString Folder();

inline QByteArray Bytes(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Splits an input at its first NUL into two parts (the second empty without one): targets that read two files.
inline std::pair<QByteArray, QByteArray> SplitAtNul(const QByteArray& bytes) {
  const qsizetype at = bytes.indexOf('\0');
  if (at < 0) return {bytes, {}};
  return {bytes.left(at), bytes.mid(at + 1)};
}

}  // namespace QvFuzz
