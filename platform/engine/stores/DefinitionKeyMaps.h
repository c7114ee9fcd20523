#pragma once

// While a definition is checked out, its snapshot records which key of the snapshot stands for which row of the
// definition, per kind of row, so that putting the snapshot back gives every row its key again. The record is JSON
// in the project's store, where another program may have written anything.

#include <QString>
#include <map>
#include <optional>

namespace FormsController {

// The kinds of a definition's rows that are referred to by key.
enum class TKey { None, Node, Image, PageTemplate, Block, Control };

using CKeyMaps = std::map<TKey, std::map<qlonglong, qlonglong>>;

// Some twenty bytes a row of a definition's content: room for far more rows than any definition holds.
inline constexpr qsizetype MaxKeyMapsText = 64 * 1024 * 1024;

// The record of the maps, each key written as the value it maps to and back: what KeyMapsOf reads as the other way
// round. Rows of no kind are left out.
QString KeyMapsText(const CKeyMaps& maps);
// The maps a record holds, each a positive key to a positive key of a kind there is; anything else, or a record
// longer than MaxKeyMapsText, is damage (nullopt).
std::optional<CKeyMaps> KeyMapsOf(const QString& text);

}  // namespace FormsController
