/*
 * Holds one process-wide maker in a function-local static, so it exists whichever function here is
 * called first; setting swaps it.
 */
#include "Dialogs/DataTypePage/CustomLanguageList.h"

namespace {
TCustomLanguageListMaker& Maker() {
  static TCustomLanguageListMaker maker;
  return maker;
}
}  // namespace

TCustomLanguageListMaker SetCustomLanguageListMaker(TCustomLanguageListMaker maker) {
  return std::exchange(Maker(), std::move(maker));
}

std::unique_ptr<ICustomLanguageList> MakeCustomLanguageList() { return Maker() ? Maker()() : nullptr; }
