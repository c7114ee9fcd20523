// The record a checked-out definition's snapshot keeps of which of its keys stands for which of the definition's rows
// (JSON text in the project's store, which another program may have written): what its reader answers holds only
// positive keys of kinds there are, and reads back the same from the text the engine writes of it.

#include "DefinitionKeyMaps.h"
#include "FuzzSupport.h"

using namespace FormsController;

namespace {

CKeyMaps Inverted(const CKeyMaps& maps) {
  CKeyMaps inverted;
  for (const auto& [kind, keys] : maps)
    for (const auto& [from, to] : keys) inverted[kind][to] = from;
  return inverted;
}

}  // namespace

QV_FUZZ_TARGET(key_maps) {
  QvFuzz::Start();
  const std::optional<CKeyMaps> maps = KeyMapsOf(QString::fromUtf8(QvFuzz::Bytes(data, size)));
  if (!maps) return 0;
  for (const auto& [kind, keys] : *maps) {
    if (kind <= TKey::None || kind > TKey::Control) __builtin_trap();
    for (const auto& [from, to] : keys)
      if (from <= 0 || to <= 0) __builtin_trap();
  }
  // The text is written the other way round; a map that is not one to one loses the rows that share a key.
  const CKeyMaps inverted = Inverted(*maps);
  const std::optional<CKeyMaps> again = KeyMapsOf(KeyMapsText(inverted));
  if (!again || Inverted(*again) != inverted) __builtin_trap();
  return 0;
}
