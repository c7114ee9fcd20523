#include "Dialogs/Export/ExportDefaults.h"

#include "QelArchive.h"
#include "QelError.h"
#include "QelFile.h"
#include "QelMessage.h"
#include "QelSetup.h"

using namespace FormsController;

namespace ExportSettings {

namespace {

const char* const exportSection = "\\Shell\\Options\\Export\\";
// A kept value larger than this is no export settings of ours.
constexpr int maxStoredSize = 1 << 20;

const char* ValueName(int type) {
  switch (type) {
  case ET_DataFile:
    return "FileExportOptions";
  case ET_ImageFile:
    return "ImageFileExportOptions";
  default:
    Qel::GenerateInternalError();
  }
}

}  // namespace

int GetExportTypeIndex(const IFileExportOptions& options) {
  if (options.GetKind() != EK_File) Qel::GenerateInternalError();
  return options.ExportsData() ? ET_DataFile : ET_ImageFile;
}

Qel::CPtr<IFileExportOptions> CreateDefaultExportOptions(int type) {
  RegisterExportClasses();
  const Qel::CPtr<IFileExportOptions> options = CreateFileExportOptions();
  options->SetFileGrouping(2);
  options->SetExistingFileAction(EFA_AddSuffix);
  options->SetSubfolderPerBatch(1);
  options->GetFileNaming()->SetTemplate({});
  switch (type) {
  case ET_DataFile:
    options->SetFolder(Qel::GetMessageText("MSG_SH_EXPORT_DEFAULT_FOLDER_NAME"));
    options->SetExportsData(true);
    options->SetExportsImages(false);
    break;
  case ET_ImageFile:
    options->SetFolder(Qel::GetMessageText("MSG_SH_EXPORT_IMAGES_DEFAULT_FOLDER_NAME"));
    options->SetExportsImages(true);
    options->SetExportsData(false);
    // Images go into the export folder itself.
    options->GetImageOptions()->SetFolder({});
    break;
  default:
    Qel::GenerateInternalError();
  }
  return options;
}

Qel::CPtr<IFileExportOptions> ReadDefaultExportOptions(int type) {
  Qel::CPtr<IFileExportOptions> options = CreateDefaultExportOptions(type);
  Qel::CRegistryKey key;
  if (!key.Open(Qel::STT_User, Qel::GetUserRegistrySection() + exportSection)) return options;
  const int size = key.QueryValueSize(ValueName(type));
  if (size <= 0) return options;
  try {
    QByteArray bytes;
    if (size > maxStoredSize || !key.QueryBinaryValue(ValueName(type), bytes))
      Qel::ThrowError(Qel::CError("MSG_SH_EXPORT_SETTINGS_UNREADABLE"));
    Qel::CMemoryFile file(bytes, 1024);
    Qel::CArchive archive(&file, Qel::CArchive::load, 4096);
    const Qel::CPtr<Qel::IObject> object = archive.ReadObject();
    auto* stored = dynamic_cast<IFileExportOptions*>(object.Get());
    // Settings of the other kind under this name are no defaults of this one.
    if (!stored || GetExportTypeIndex(*stored) != type)
      Qel::ThrowError(Qel::CError("MSG_SH_EXPORT_SETTINGS_UNREADABLE"));
    return Qel::CPtr<IFileExportOptions>(stored);
  } catch (const Qel::CException& e) {
    e.Warning();
  }
  return options;
}

void SaveExportOptionsAsDefault(const IFileExportOptions& options) {
  const int type = GetExportTypeIndex(options);
  Qel::CMemoryFile file(1024);
  {
    Qel::CArchive archive(&file, Qel::CArchive::store, 4096);
    archive.WriteObject(&options);
    archive.Close();
  }
  Qel::CRegistryKey key;
  if (!key.Open(Qel::STT_User, Qel::GetUserRegistrySection() + exportSection, true)) return;
  key.SetBinaryValue(ValueName(type), file.GetData());
}

}  // namespace ExportSettings
