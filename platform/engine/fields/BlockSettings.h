#pragma once
// How the settings of a block without field are stored: a JSON record in the block's "params" column.

#include "EngineFieldLanguages.h"
#include "FieldText.h"

#include <QString>

#include <optional>

namespace FormsController {

struct CFreeBlockData {
  bool firstOption = false;
  bool textCheck = false;
  int anchorType = 0;
  QString text;
  int level = 80;
  QString barcodeValue;
  bool barcodeOption = false;
  // How an anchor barcode is read (EngineBarcodeSettings.h): its types, the direction of its bars, preprocessing.
  uint32_t barcodeTypes = 0xDFF7F9F5;
  int barcodeOrientation = 15;
  int preprocessAmount = 0;
  bool preprocessOption1 = false;
  bool preprocessOption2 = false;
  // The language an anchor text is read in; none: the definition's recognition languages.
  std::optional<CFieldLanguage> language;
  // How an anchor text's characters are read (its print, options, case, orientation, preprocessing), in the form a
  // text field keeps them; marking, cells and highlighting stay at their defaults.
  CTextRecognitionData textReading;
  friend bool operator==(const CFreeBlockData&, const CFreeBlockData&) = default;
};
// The record (empty for the defaults).
QString PackFreeBlockData(const CFreeBlockData& data);
// The settings a stored record holds; nullopt for what the engine does not write.
std::optional<CFreeBlockData> FreeBlockDataOf(const QString& stored);

}  // namespace FormsController
