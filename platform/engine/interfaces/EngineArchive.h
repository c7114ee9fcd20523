#pragma once
// Stored values written and read with one call, so that an object's Serialize stays one list of its fields.

#include "QelArchive.h"
#include "QelError.h"

namespace FormsController {

template <class T>
void Exchange(Qel::CArchive& archive, T& value) {
  if (archive.IsStoring())
    archive << value;
  else
    archive >> value;
}

inline void ExchangeBool(Qel::CArchive& archive, bool& value) {
  uint8_t byte = value ? 1 : 0;
  Exchange(archive, byte);
  value = byte != 0;
}

inline void ExchangeInt(Qel::CArchive& archive, int& value) {
  int32_t word = value;
  Exchange(archive, word);
  value = word;
}

// A record's version: written, or read and refused (ERR_BAD_ARCHIVE) unless it is the one given.
inline void ExchangeVersion(Qel::CArchive& archive, int32_t version) {
  int32_t stored = version;
  Exchange(archive, stored);
  if (archive.IsLoading() && stored != version) Qel::ThrowError(Qel::CError("ERR_BAD_ARCHIVE"));
}

}  // namespace FormsController
