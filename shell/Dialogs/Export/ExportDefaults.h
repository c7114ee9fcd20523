#pragma once
// The export types the program shows (data file, database, script, web service, image files), the fresh options
// of each, and the settings a quick export starts from: the ones the user last confirmed for that type, kept in
// the user's settings, else the program's defaults.

#include "ExportOptions.h"

namespace ExportSettings {

// The kinds of export whose settings are kept apart, although data-file and image-file exports are the same
// options object.
enum TExportType { ET_DataFile = 0, ET_Database = 1, ET_Script = 2, ET_WebService = 3, ET_ImageFile = 4 };

// The kind of the options: a file export that writes no data is an image-file export.
int GetExportTypeIndex(const FormsController::IFileExportOptions& options);
int GetExportTypeIndex(const FormsController::IExportOptions& options);
// The name of the user's setting that keeps the type's defaults; the script type keeps none (internal error).
const char* GetExportSettingsSection(int type);
// The display name of a data-file format (TDataFileFormat) and of an image format (TImageFileFormat; PDF with
// pdfA as PDF/A). An unknown code is an internal error.
Qel::CUnicodeString GetDataFileFormatName(int format);
Qel::CUnicodeString GetImageFileFormatName(int format, bool pdfA);

// Fresh options of a file export kind (data file or image file) with the program's defaults.
Qel::CPtr<FormsController::IFileExportOptions> CreateDefaultExportOptions(int type);
// Fresh options of any type but script (data file, database, web service, image files).
Qel::CPtr<FormsController::IExportOptions> CreateDefaultExportOptionsOfType(int type);
// Empties the naming (template, and the index fields when asked).
void ResetFileNamingOptions(FormsController::IFileNamingOptions& naming, bool clearIndexFields);
// After the data format changed: no field mappings, and the format's encoding.
void ApplyDataFileFormatDefaults(FormsController::IFileExportOptions& options);
// Image-file options name their files at the file level: the image settings' naming, path and folder go there.
void FoldImageSettingsIntoFileOptions(FormsController::IFileExportOptions& options);

// What the user last confirmed for the kind, else fresh defaults. A stored value that cannot be read back whole is
// reported and fresh defaults are used, never a part of it.
Qel::CPtr<FormsController::IFileExportOptions> ReadDefaultExportOptions(int type);
Qel::CPtr<FormsController::IExportOptions> ReadDefaultExportOptionsOfType(int type);
// Keeps a copy of the options, without field mappings, as the defaults of their type in the user's settings (a
// file only its owner reads). A failed write is reported (raised).
void SaveExportOptionsAsDefault(const FormsController::IExportOptions& options);
// The same, and remembers the batch type they were confirmed for.
void SaveExportOptionsAsDefault(const FormsController::IExportOptions& options, int64_t batchTypeId);
// The options an export of the type starts from for a batch type: the user's defaults once the user confirmed an
// export for that batch type, else the batch type's own options when they are of the type, else fresh defaults.
Qel::CPtr<FormsController::IExportOptions> GetExportOptionsOfType(int64_t batchTypeId,
                                                                  FormsController::IExportOptions* batchTypeOptions,
                                                                  int type);
// Forgets the remembered batch type when it is the one given.
void ForgetDefaultExportOptionsOwner(int64_t batchTypeId);
int64_t GetDefaultExportOptionsOwner();

}  // namespace ExportSettings
