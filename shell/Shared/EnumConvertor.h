/*
 * Searches the table from the start in either direction, so the first matching pair wins when a
 * value occurs twice. A value without a pair is an internal error.
 */
#pragma once
// Converts values between two enumerations through a table of pairs owned by the caller.

#include "QelError.h"

#include <cstdint>

class CEnumConvertor {
public:
  struct CPair {
    int32_t first;
    int32_t second;
  };
  // Only the pointer is kept: the table must outlive the convertor.
  CEnumConvertor(const CPair* pairs, int count) : m_pairs(pairs), m_count(count) {}
  template <int N>
  explicit CEnumConvertor(const CPair (&pairs)[N]) : CEnumConvertor(pairs, N) {}

  int32_t Convert(int32_t value) const {
    for (int i = 0; i < m_count; ++i)
      if (m_pairs[i].first == value) return m_pairs[i].second;
    Qel::GenerateInternalError("Shared\\EnumConvertor.h", __LINE__);
  }
  int32_t ConvertBack(int32_t value) const {
    for (int i = 0; i < m_count; ++i)
      if (m_pairs[i].second == value) return m_pairs[i].first;
    Qel::GenerateInternalError("Shared\\EnumConvertor.h", __LINE__);
  }
  // Looks at the first column only, so it can guard Convert but not ConvertBack.
  bool HasValue(int32_t value) const {
    for (int i = 0; i < m_count; ++i)
      if (m_pairs[i].first == value) return true;
    return false;
  }

private:
  const CPair* m_pairs;
  int m_count;
};
