#pragma once
// What every fuzz target shares: a private folder for the files a reader opens by path (in memory where the system
// has /dev/shm), the process's Qt application and settings, and the bounds that keep one input small. Each target
// is one entry (QV_FUZZ_TARGET) over one reader; in the normal build Replay.cpp runs it over a corpus.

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

// A target's entry, named by its file with '_' for '-'. The fuzzing build (scripts/fuzz) makes a program of each
// target, entered by libFuzzer. The normal build compiles every target into one replay program, which runs the
// target it is told: one program, compiled in one batch, instead of sixteen, each paying for the same headers.
#ifdef QV_FUZZ_REPLAY
namespace QvFuzz {
using TTarget = int (*)(const uint8_t* data, size_t size);
bool RegisterTarget(const char* name, TTarget target);
}  // namespace QvFuzz
#define QV_FUZZ_TARGET(name)                                                                                       \
  static int QvFuzzTarget_##name(const uint8_t* data, size_t size);                                                \
  [[maybe_unused]] static const bool qvFuzzRegistered_##name = QvFuzz::RegisterTarget(#name, QvFuzzTarget_##name); \
  static int QvFuzzTarget_##name(const uint8_t* data, size_t size)
#else
#define QV_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
#endif
