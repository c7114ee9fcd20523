#pragma once
// Points in time and spans, with a clock that tests can set.

#include "QelString.h"

#include <QDateTime>
#include <cstdint>
#include <functional>

namespace Qel {

class CTimeSpan {
public:
  constexpr CTimeSpan() = default;
  constexpr explicit CTimeSpan(int64_t milliseconds) : m_ms(milliseconds) {}
  constexpr int64_t GetTotalMilliseconds() const { return m_ms; }
  constexpr int64_t GetTotalSeconds() const { return m_ms / 1000; }
  constexpr auto operator<=>(const CTimeSpan&) const = default;
  constexpr CTimeSpan operator+(CTimeSpan o) const { return CTimeSpan(m_ms + o.m_ms); }
  constexpr CTimeSpan operator-(CTimeSpan o) const { return CTimeSpan(m_ms - o.m_ms); }

private:
  int64_t m_ms = 0;
};

// A point in time in milliseconds since 1970 (UTC).
class CTime {
public:
  constexpr CTime() = default;
  constexpr explicit CTime(int64_t msSinceEpoch) : m_ms(msSinceEpoch) {}
  static CTime GetCurrentTime();
  // Milliseconds of a monotonic clock, for measuring intervals.
  static int64_t GetTickCount();
  constexpr int64_t MSecsSinceEpoch() const { return m_ms; }
  constexpr bool IsZero() const { return m_ms == 0; }
  QDateTime ToQDateTime() const { return QDateTime::fromMSecsSinceEpoch(m_ms); }
  static CTime FromQDateTime(const QDateTime& t) { return CTime(t.toMSecsSinceEpoch()); }
  // Local date and time in the user's short format.
  CUnicodeString UnicodeFormat() const;
  constexpr auto operator<=>(const CTime&) const = default;
  constexpr CTime operator+(CTimeSpan s) const { return CTime(m_ms + s.GetTotalMilliseconds()); }
  constexpr CTimeSpan operator-(CTime o) const { return CTimeSpan(m_ms - o.m_ms); }

private:
  int64_t m_ms = 0;
};
inline constexpr CTime ZeroTime{};

// Replaces the clock (tests); an empty function restores the real one.
void SetClock(std::function<int64_t()> msSinceEpoch, std::function<int64_t()> tickCount = {});

}  // namespace Qel
