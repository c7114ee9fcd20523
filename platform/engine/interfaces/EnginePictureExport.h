#pragma once
// How a picture field's image is written when its documents are exported: file format, colour, compression,
// quality and resolution (the codes of the export's image options, ExportOptions.h), and the template of the file's
// name, whose index tag may carry the names of the fields that fill it ("<Index:Number;Date>"). Kept in the field's
// stored record (a project file and a server project alike); each write is one change of the definition.

#include "QelString.h"

#include <QString>

namespace FormsController {

class ITemplateNode;

struct CPictureExportSettings {
  int format = 7;       // TImageFileFormat: 7 TIF, 2 JPG, 0 BMP, 3 J2K, 4 PCX, 6 PNG
  int colourType = 0;   // 0 black-and-white, 1 grey, 2 colour
  int compression = 5;  // TIF: 2 JPEG, 6 lossless (best quality), 7 black-and-white; the format's own otherwise
  int quality = 100;    // 30, 60, 90 or 100; 0 where the format has none
  int resolution = 0;   // dots per inch, 72 to 1200; 0 keeps the page's
  QString fileNameTemplate;
  friend bool operator==(const CPictureExportSettings&, const CPictureExportSettings&) = default;
};

inline constexpr int MinPictureExportResolution = 72;
inline constexpr int MaxPictureExportResolution = 1200;
// The longest file-name template kept.
inline constexpr int MaxPictureFileNameTemplate = 1024;

// Whether a format code is one a picture field is written in.
bool IsPictureExportFormat(int format);
// A picture field's settings (an instance answers its field's); internal error for any other node.
CPictureExportSettings GetPictureExportSettings(ITemplateNode* field);
// Refuses, before writing anything, a resolution outside 72 to 1200 (other than 0) with
// ERR_EN_RESOLUTION_OUT_OF_THE_RANGE, and a template longer than the longest kept with ERR_EN_NAME_TOO_LONG; codes of
// no format or colour are internal errors.
void SetPictureExportSettings(ITemplateNode* field, const CPictureExportSettings& settings);

}  // namespace FormsController
