#pragma once
// What a document keeps of its assembly and of who reached it, as stored text: JSON in a project file or on a
// server, which another program may have written. The readers take only what lies within their bounds; the store
// hands a longer value over not at all (CSqlProjectStore::GetItemText).

#include "EngineSync.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace FormsController {

// The longest stored list of assembling errors read (bytes as the store measures it, characters of a text given)
// and the most errors it holds. Assembly stores no more errors than that (CheckAssembly), so a list it wrote is
// always read.
inline constexpr qsizetype MaxAssemblyErrorsText = 1024 * 1024;
inline constexpr size_t MaxAssemblyErrors = 10000;
// An error's own text, which other programs write (this engine writes none).
inline constexpr qsizetype MaxAssemblyErrorText = 1024;
// The longest stored access record (who, at which station, when) read, measured so too, and the longest user or
// station name in it, in characters.
inline constexpr qsizetype MaxAccessRecordText = 4096;
inline constexpr qsizetype MaxAccessRecordName = 256;

struct CStoredAssemblyError {
  int kind = 0;        // TAssemblingErrorKind
  int pageIndex = -1;  // -1: after the last page
  int64_t missingItem = 0;
  QString text;

  bool operator==(const CStoredAssemblyError&) const = default;
};

// The errors of a stored list, in its order. An entry of a kind this engine does not know, or whose page, item or
// text cannot be one (a page before -1, an item that is no whole number of at least 0, a text that is no string or
// longer than MaxAssemblyErrorText) is left out. Nothing when the text is longer than MaxAssemblyErrorsText, is no
// JSON list or holds more than MaxAssemblyErrors entries.
std::optional<std::vector<CStoredAssemblyError>> AssemblyErrorsOf(const QString& stored);

// The stored record; an empty one when the text is longer than MaxAccessRecordText or no JSON object, or names a
// user or station that is no string or longer than MaxAccessRecordName. A time that is no ISO 8601 time is none.
CAccessRecord AccessRecordOf(const QString& stored);
// The record as it is stored, its names cut to MaxAccessRecordName so that it is read back.
QString AccessRecordText(const CAccessRecord& record);

}  // namespace FormsController
