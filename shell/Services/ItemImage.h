#pragma once
// How an item names its image: a cell of a bitmap strip of the resource library.

#include "QelString.h"

struct TItemImage {
  // Key of the bitmap strip; empty when the item has no image.
  Qel::CUnicodeString bitmap;
  // Key of the mask bitmap, used when the list is built with a mask.
  Qel::CUnicodeString mask;
  int index = 0;
  // ILC_* flags the image list is built with; -1 for a 32-bit strip with alpha.
  int listFlags = 8;
  // Drawn blended, to look disabled or cut.
  bool blended = false;

  bool HasImage() const { return !bitmap.IsEmpty(); }
};

// The explorer's lists call the same descriptor an item icon.
using CItemIcon = TItemImage;
