#pragma once
// The export settings a quick export starts from: the ones the user last confirmed for that kind of export, kept
// in the user's settings, else the program's defaults.

#include "ExportOptions.h"

namespace ExportSettings {

// The kinds of export whose settings are kept apart, although data-file and image-file exports are the same
// options object.
enum TExportType { ET_DataFile = 0, ET_Database = 1, ET_Script = 2, ET_WebService = 3, ET_ImageFile = 4 };

// The kind of the options: a file export that writes no data is an image-file export.
int GetExportTypeIndex(const FormsController::IFileExportOptions& options);
// Fresh options of a file export kind (data file or image file) with the program's defaults: a folder beside
// the project, a subfolder per batch, files named after the definition, an existing file kept.
Qel::CPtr<FormsController::IFileExportOptions> CreateDefaultExportOptions(int type);
// What the user last confirmed for the kind, else fresh defaults. A stored value that cannot be read back is
// reported and the defaults are used.
Qel::CPtr<FormsController::IFileExportOptions> ReadDefaultExportOptions(int type);
// Keeps the options as the defaults of their kind.
void SaveExportOptionsAsDefault(const FormsController::IFileExportOptions& options);

}  // namespace ExportSettings
