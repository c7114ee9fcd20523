/*
 * Creates export options with the starting settings of their type and keeps the ones the user last
 * confirmed as one binary value per type in the user's settings. Reading makes fresh defaults
 * first and falls back on them when nothing usable is stored. Saving writes a copy without field
 * mappings and can note, for the running process, the batch type it was done for.
 * GetExportOptionsOfType uses that note to choose between the kept settings, the batch type's own
 * options and fresh ones. The type number selects class name, value name and defaults, so the
 * table and the switches have to stay in step.
 */
#include "Dialogs/Export/ExportDefaults.h"

#include "QelArchive.h"
#include "QelError.h"
#include "QelFile.h"
#include "QelMessage.h"
#include "QelSetup.h"

#include <QFile>
#include <QFileInfo>

using namespace FormsController;

namespace ExportSettings {

namespace {

const char* const exportSection = "\\Shell\\Options\\Export\\";
// A kept value larger than this is no export settings of ours.
constexpr int maxStoredSize = 1 << 20;

// The batch type the user last confirmed an export for; -1 nobody. Lives for the process only.
int64_t g_DefaultExportOptionsOwner = -1;

// Indexed by export type, so the order is fixed. The first and last entries are the same class:
// data and image files differ only in what the object is set to export, and the class name alone
// cannot tell them apart.
const char* const optionsClassNames[] = {
    "Pellomar7Controller.FileExportOptions", "Pellomar7Controller.DatabaseExportOptions",
    "Pellomar7Controller.ScriptExportOptions", "Pellomar7Controller.SharePointExportOptions",
    "Pellomar7Controller.FileExportOptions"};

// The settings file holds what the user exports where: only its owner reads it.
void KeepSettingsFilePrivate() {
  const QString path = Qel::GetUserSettingsFile().Q();
  // Nothing to restrict while there is no settings file, which is why saving flushes the settings
  // first.
  if (path.isEmpty() || !QFileInfo(path).isFile()) return;
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace

int GetExportTypeIndex(const IFileExportOptions& options) {
  if (options.GetKind() != EK_File) Qel::GenerateInternalError();
  return options.ExportsData() ? ET_DataFile : ET_ImageFile;
}

// File options count as data or image files by their ExportsData flag alone, so the index of an
// object changes when that flag does.
int GetExportTypeIndex(const IExportOptions& options) {
  switch (options.GetKind()) {
  case EK_File: {
    auto* file = dynamic_cast<const IFileExportOptions*>(&options);
    if (!file) Qel::GenerateInternalError();
    return file->ExportsData() ? ET_DataFile : ET_ImageFile;
  }
  case EK_Database:
    return ET_Database;
  case EK_Script:
    return ET_Script;
  case EK_WebService:
    return ET_WebService;
  }
  Qel::GenerateInternalError();
}

// These names are the keys of values already stored: after a change to one, the settings kept
// under the old name would no longer be found.
const char* GetExportSettingsSection(int type) {
  switch (type) {
  case ET_DataFile:
    return "FileExportOptions";
  case ET_Database:
    return "DatabaseExportOptions";
  case ET_WebService:
    return "sharePointExportOptions";
  case ET_ImageFile:
    return "ImageFileExportOptions";
  default:
    // Script options are never kept as defaults.
    Qel::GenerateInternalError();
  }
}

Qel::CUnicodeString GetDataFileFormatName(int format) {
  static const char* const keys[] = {"MSG_SH_EXPORT_TXT", "MSG_SH_EXPORT_CSV", "MSG_SH_EXPORT_DBF",
                                     "MSG_SH_EXPORT_XML", "MSG_SH_EXPORT_XLS", "MSG_SH_EXPORT_RMAKET",
                                     "MSG_SH_EXPORT_PDF"};
  // The table is indexed by the format number; its seven keys allow 0 to 6.
  if (format < 0 || format >= int(std::size(keys))) Qel::GenerateInternalError();
  return Qel::GetMessageText(keys[format]);
}

Qel::CUnicodeString GetImageFileFormatName(int format, bool pdfA) {
  switch (format) {
  case EIF_Bmp:
    return Qel::GetMessageText("MSG_SH_EXPORT_IMAGE_FORMAT_BMP");
  case EIF_Jpg:
    return Qel::GetMessageText("MSG_SH_EXPORT_IMAGE_FORMAT_JPG");
  case EIF_J2k:
    return Qel::GetMessageText("MSG_SH_EXPORT_IMAGE_FORMAT_J2K");
  case EIF_Pcx:
    return Qel::GetMessageText("MSG_SH_EXPORT_IMAGE_FORMAT_PCX");
  case EIF_Pdf:
    return Qel::GetMessageText(pdfA ? "MSG_SH_EXPORT_IMAGE_FORMAT_PDFA" : "MSG_SH_EXPORT_IMAGE_FORMAT_PDF");
  case EIF_Png:
    return Qel::GetMessageText("MSG_SH_EXPORT_IMAGE_FORMAT_PNG");
  case EIF_Tif:
    return Qel::GetMessageText("MSG_SH_EXPORT_IMAGE_FORMAT_TIF");
  }
  Qel::GenerateInternalError();
}

// An empty template makes the naming fall back on the default names. The index fields survive
// unless the caller asks to clear them.
void ResetFileNamingOptions(IFileNamingOptions& naming, bool clearIndexFields) {
  naming.SetTemplate({});
  if (clearIndexFields) naming.SetIndexFields({});
}

Qel::CPtr<IFileExportOptions> CreateDefaultExportOptions(int type) {
  if (type != ET_DataFile && type != ET_ImageFile) Qel::GenerateInternalError();
  return Qel::CheckedCast<IFileExportOptions>(CreateDefaultExportOptionsOfType(type));
}

Qel::CPtr<IExportOptions> CreateDefaultExportOptionsOfType(int type) {
  // The classes are created by name below, so they have to be registered first.
  RegisterExportClasses();
  if (type < 0 || type > ET_ImageFile || type == ET_Script) Qel::GenerateInternalError();
  const Qel::CPtr<IExportOptions> created = Qel::CreateObject<IExportOptions>(optionsClassNames[type]);
  switch (type) {
  case ET_DataFile:
  case ET_ImageFile: {
    const auto options = Qel::CheckedCast<IFileExportOptions>(created);
    // Exactly one of the two outputs is switched on, which is also what GetExportTypeIndex later
    // reads to tell the types apart.
    const bool data = type == ET_DataFile;
    options->SetFolder(
        Qel::GetMessageText(data ? "MSG_SH_EXPORT_DEFAULT_FOLDER_NAME" : "MSG_SH_EXPORT_IMAGES_DEFAULT_FOLDER_NAME"));
    options->SetExportsImages(!data);
    options->SetExportsData(data);
    options->SetFileGrouping(2);
    options->SetExistingFileAction(EFA_AddSuffix);
    options->SetSubfolderPerBatch(1);
    // An empty template names each file after the document's definition.
    ResetFileNamingOptions(*options->GetFileNaming(), false);
    ResetFileNamingOptions(*options->GetImageOptions()->GetFileNaming(), false);
    // Images go into the export folder itself.
    if (!data) options->GetImageOptions()->SetFolder({});
    break;
  }
  case ET_Database: {
    const auto options = Qel::CheckedCast<IDatabaseExportOptions>(created);
    options->GetImageOptions()->SetPageGrouping(EPG_Database);
    options->GetImageOptions()->SetFolder(Qel::GetMessageText("MSG_SH_EXPORT_IMAGES_DEFAULT_FOLDER_NAME"));
    // Images are off, but their target and folder are set above, so they are ready when the user
    // switches images on.
    options->SetExportsImages(false);
    break;
  }
  case ET_WebService: {
    // Uploaded files are named after the document definition.
    const auto options = Qel::CheckedCast<ISharePointExportOptions>(created);
    options->GetFileNaming()->SetTemplate(Qel::GetMessageText("MSG_EN_DEFAULT_TEMPLATE_TITLE"));
    break;
  }
  }
  return created;
}

void ApplyDataFileFormatDefaults(IFileExportOptions& options) {
  const Qel::CPtr<IFieldMappingList> mappings = options.GetFieldMappings();
  // Removed from the end so that the remaining indexes stay valid. Mappings made for the previous
  // format do not survive a change of format.
  for (int i = mappings->GetCount() - 1; i >= 0; --i) mappings->Remove(i);
  switch (options.GetFileFormat()) {
  case DFF_Txt:
  case DFF_Csv:
    options.SetEncodingType(EET_Ansi);
    options.SetFormatOption27(false);
    break;
  case DFF_Dbf:
    options.SetEncodingType(EET_Oem);
    options.SetCodePage(0);
    break;
  case DFF_Xml:
    options.SetEncodingType(EET_Unicode);
    options.SetUnicodeForm(EUF_Utf8);
    options.SetFormatOption27(true);
    options.SetFormatOption11(false);
    break;
  case DFF_Xls:
    // Excel format 0 is written in ANSI with code page 0, any other in UTF-8.
    if (options.GetExcelFormat() == 0) {
      options.SetEncodingType(EET_Ansi);
      options.SetCodePage(0);
    } else {
      options.SetEncodingType(EET_Unicode);
      options.SetUnicodeForm(EUF_Utf8);
    }
    break;
  default:
    Qel::GenerateInternalError();
  }
}

// Moves the naming, the file path and the folder of the image options up into the file options
// themselves; only for options that export no data.
void FoldImageSettingsIntoFileOptions(IFileExportOptions& options) {
  if (options.ExportsData()) Qel::GenerateInternalError();
  const Qel::CPtr<IImageSavingOptions> images = options.GetImageOptions();
  const Qel::CPtr<IFileNamingOptions> naming = options.GetFileNaming();
  ResetFileNamingOptions(*naming, false);
  naming->SetTemplate(images->GetFileNaming()->GetTemplate());
  naming->SetIndexFields(images->GetFileNaming()->GetIndexFields());
  // Any grouping other than 0 overwrites an existing file, 0 adds a suffix to the new one.
  options.SetExistingFileAction(images->GetFileGrouping() ? EFA_Rewrite : EFA_AddSuffix);
  options.SetFilePath(images->GetFilePath());
  QString folder = options.GetFolder().Q();
  const QString sub = images->GetFolder().Q();
  // "Out" and "Pages/" become "Out/Pages": the parts are joined with one slash, then trailing
  // separators are cut. A lone "/" is kept, as the cutting stops at one character. An empty
  // subfolder leaves the folder's name as it is.
  if (!sub.isEmpty()) folder = folder.isEmpty() ? sub : folder + QLatin1Char('/') + sub;
  while (folder.size() > 1 && (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))) folder.chop(1);
  options.SetFolder(folder);
  // Cleared because it is now part of the main folder; a second call would otherwise append it
  // again.
  images->SetFolder({});
}

Qel::CPtr<IFileExportOptions> ReadDefaultExportOptions(int type) {
  if (type != ET_DataFile && type != ET_ImageFile) Qel::GenerateInternalError();
  return Qel::CheckedCast<IFileExportOptions>(ReadDefaultExportOptionsOfType(type));
}

Qel::CPtr<IExportOptions> ReadDefaultExportOptionsOfType(int type) {
  const char* valueName = GetExportSettingsSection(type);
  // Made before anything is read, so that each way out below has valid options to return.
  Qel::CPtr<IExportOptions> fresh = CreateDefaultExportOptionsOfType(type);
  Qel::CRegistryKey key;
  if (!key.Open(Qel::STT_User, Qel::GetUserRegistrySection() + exportSection)) return fresh;
  const int size = key.QueryValueSize(valueName);
  if (size <= 0) return fresh;
  try {
    QByteArray bytes;
    // The size is checked before the value is read, so an oversized one is never loaded.
    if (size > maxStoredSize || !key.QueryBinaryValue(valueName, bytes))
      Qel::ThrowError(Qel::CError("MSG_SH_EXPORT_SETTINGS_UNREADABLE"));
    Qel::CMemoryFile file(bytes, 1024);
    Qel::CArchive archive(&file, Qel::CArchive::load, 4096);
    // The stored class must be the type's own before anything of it is made.
    const Qel::CUnicodeString className = archive.ReadString();
    if (className.Q() != QLatin1String(optionsClassNames[type]))
      Qel::ThrowError(Qel::CError("MSG_SH_EXPORT_SETTINGS_UNREADABLE"));
    // Loaded into an object of its own: a value that breaks off half way leaves the fresh defaults as they are.
    const Qel::CPtr<IExportOptions> stored = Qel::CreateObject<IExportOptions>(className);
    stored->Serialize(archive);
    // Bytes left over mean that the value does not fit the class. The type check catches image
    // settings stored under the data file name, which pass the class name test.
    if (!archive.IsAtEnd() || GetExportTypeIndex(*stored) != type)
      Qel::ThrowError(Qel::CError("MSG_SH_EXPORT_SETTINGS_UNREADABLE"));
    return stored;
  } catch (const Qel::CInternalError&) {
    // Programming errors go on to the caller; other failures are shown as a warning and end in the
    // fresh defaults.
    throw;
  } catch (const Qel::CException& e) {
    e.Warning();
  }
  return fresh;
}

void SaveExportOptionsAsDefault(const IExportOptions& options) {
  const int type = GetExportTypeIndex(options);
  const char* valueName = GetExportSettingsSection(type);
  // Mappings belong to a definition's fields: the defaults of a type keep none.
  const Qel::CPtr<IExportOptions> copy = Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(options));
  // Taken from the copy, so the caller's options keep their mappings.
  const Qel::CPtr<IFieldMappingList> mappings = copy->GetFieldMappings();
  for (int i = mappings->GetCount() - 1; i >= 0; --i) mappings->Remove(i);
  Qel::CMemoryFile file(1024);
  {
    Qel::CArchive archive(&file, Qel::CArchive::store, 4096);
    // Writes the class name ahead of the object's data, the order in which
    // ReadDefaultExportOptionsOfType takes them out again.
    archive.WriteObject(copy.Get());
    // The archive buffers its output; it has to be closed before the bytes are taken from the
    // memory file.
    archive.Close();
  }
  Qel::CRegistryKey key;
  if (!key.Open(Qel::STT_User, Qel::GetUserRegistrySection() + exportSection, true))
    Qel::ThrowError(Qel::CError("MSG_SH_EXPORT_SETTINGS_NOT_SAVED"));
  key.SetBinaryValue(valueName, file.GetData());
  // Written now, so that a failure is reported to the one who confirmed them.
  Qel::FlushSettings();
  // Comes after the flush, when the file has been written.
  KeepSettingsFilePrivate();
}

void SaveExportOptionsAsDefault(const IExportOptions& options, int64_t batchTypeId) {
  SaveExportOptionsAsDefault(options);
  // Reached only if saving did not throw, so the owner changes together with the stored settings.
  g_DefaultExportOptionsOwner = batchTypeId;
}

// The last confirmed batch type gets the kept settings for whichever type is asked for. Another
// one gets a duplicate of its own options if their type matches, so that edits do not reach the
// batch type, and otherwise fresh defaults.
Qel::CPtr<IExportOptions> GetExportOptionsOfType(int64_t batchTypeId, IExportOptions* batchTypeOptions, int type) {
  if (batchTypeId == g_DefaultExportOptionsOwner) return ReadDefaultExportOptionsOfType(type);
  if (batchTypeOptions && GetExportTypeIndex(*batchTypeOptions) == type)
    return Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(*batchTypeOptions));
  return CreateDefaultExportOptionsOfType(type);
}

// Drops the note only if it names this batch type. The stored settings stay, but
// GetExportOptionsOfType no longer prefers them for it.
void ForgetDefaultExportOptionsOwner(int64_t batchTypeId) {
  if (batchTypeId == g_DefaultExportOptionsOwner) g_DefaultExportOptionsOwner = -1;
}

int64_t GetDefaultExportOptionsOwner() { return g_DefaultExportOptionsOwner; }

}  // namespace ExportSettings
