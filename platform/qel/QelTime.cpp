/*
 * Reads the wall clock and a tick counter, each from a replacement function when SetClock has set
 * one and from Qt otherwise.
 */
#include "QelTime.h"

#include <QElapsedTimer>
#include <QLocale>

namespace Qel {

namespace {
std::function<int64_t()>& wallClock() {
  static std::function<int64_t()> f;
  return f;
}
std::function<int64_t()>& tickClock() {
  static std::function<int64_t()> f;
  return f;
}
}  // namespace

CTime CTime::GetCurrentTime() {
  if (wallClock()) return CTime(wallClock()());
  return CTime(QDateTime::currentMSecsSinceEpoch());
}

int64_t CTime::GetTickCount() {
  if (tickClock()) return tickClock()();
  // The timer starts on the first call, so only the difference between two ticks has a meaning.
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer.elapsed();
}

CUnicodeString CTime::UnicodeFormat() const {
  return QLocale().toString(ToQDateTime().toLocalTime(), QLocale::ShortFormat);
}

// Leaving out tickCount restores the real tick counter as well.
void SetClock(std::function<int64_t()> msSinceEpoch, std::function<int64_t()> tickCount) {
  wallClock() = std::move(msSinceEpoch);
  tickClock() = std::move(tickCount);
}

}  // namespace Qel
