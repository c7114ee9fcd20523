/*
 * Stores, reads back and, where none is stored, works out which file layout a set of export
 * options was written by. The target travels in the options' property bag as an object made by
 * class name, so its class is registered before one is created. Reading hands out a duplicate: a
 * change to it reaches the options only when it is set again. With no target in the bag, the
 * layout is inferred from the naming template, the existing-file action and the grouping settings,
 * and the result is not written back.
 */
#include "ExportTarget.h"

#include "FileNameTemplate.h"
#include "QelArchive.h"
#include "QelError.h"
#include "QelMessage.h"

namespace FormsController {

void CExportTarget::Serialize(Qel::CArchive& archive) {
  if (archive.IsStoring()) {
    archive << int32_t(Version);
    archive.WriteSmallValue(uint32_t(Kind));
    archive.WriteSmallValue(uint32_t(DataNamingView));
    archive.WriteSmallValue(uint32_t(ImageNamingView));
    return;
  }
  // Read in the order written. The values are unsigned, so one upper bound checks each: a stored
  // kind of 7 loads as ETK_Template.
  int32_t version = 0;
  archive >> version;
  const uint32_t kind = archive.ReadSmallValue();
  const uint32_t dataView = archive.ReadSmallValue();
  const uint32_t imageView = archive.ReadSmallValue();
  Version = version;
  Kind = kind <= ETK_Template ? int(kind) : ETK_Template;
  DataNamingView = dataView <= ENV_Advanced ? int(dataView) : ENV_Advanced;
  ImageNamingView = imageView <= ENV_Advanced ? int(imageView) : ENV_Advanced;
}

void RegisterExportTargetClass() {
  if (Qel::IsRegisteredClassName(ExportTargetClassName)) return;
  Qel::RegisterCreateObjectFunction(ExportTargetClassName,
                                    [] { return static_cast<Qel::IObject*>(new CExportTarget); });
}

Qel::CPtr<CExportTarget> CreateExportTarget() {
  RegisterExportTargetClass();
  return Qel::CreateObject<CExportTarget>(ExportTargetClassName);
}

Qel::CPtr<CExportTarget> GetExportTargetProperty(IExportOptions& options) {
  const Qel::CPtr<Qel::IObject> stored = options.GetProperties()->GetProperty(ExportTargetPropertyName);
  if (!stored) return {};
  return Qel::CheckedCast<CExportTarget>(Qel::DuplicateObject(*stored));
}

void SetExportTargetProperty(IExportOptions& options, const CExportTarget& target) {
  options.GetProperties()->SetProperty(ExportTargetPropertyName, &target);
}

void SetExportTargetKind(IExportOptions& options, int kind) {
  // Starts from a fresh target, so both naming views go back to advanced.
  const Qel::CPtr<CExportTarget> target = CreateExportTarget();
  target->Kind = kind;
  SetExportTargetProperty(options, *target);
}

Qel::CPtr<CExportTarget> DeriveExportTarget(IFileExportOptions& options) {
  const Qel::CPtr<CExportTarget> target = CreateExportTarget();
  const QString naming = Export::StoredFileNameTemplate(options.GetFileNaming()->GetTemplate().Q()).trimmed();
  const QString subfolderTag = Export::FileNameTag(Export::FNT_ImportSubfolder);
  const QString batchPrefix = Export::FileNameTag(Export::FNT_Batch) + QLatin1Char('\\');
  auto plain = [](const QString& text) {
    return !text.contains(QLatin1Char('<')) && !text.contains(QLatin1Char('>')) && !text.contains(QLatin1Char('\\'));
  };
  const int action = options.GetExistingFileAction();
  QString rest = naming;
  // Separate files may lie in a folder per batch, so that prefix is dropped before the plain test.
  // A template that is the prefix alone keeps its backslash and fails the test.
  if (rest.size() > batchPrefix.size() && rest.startsWith(batchPrefix)) rest = rest.mid(batchPrefix.size());
  if (naming == subfolderTag + QLatin1Char('\\') + Export::FileNameTag(Export::FNT_SourceFile) &&
      action == EFA_Rewrite) {
    target->Kind = ETK_HotFolder;
  } else if (options.ExportsData() && plain(naming) && options.GetFileGrouping() == 2 && action == EFA_Append &&
             options.GetSubfolderPerBatch() != 1) {
    target->Kind = ETK_OneFile;
  } else if (plain(rest) && action == EFA_AddSuffix) {
    target->Kind = ETK_SeparateFiles;
  } else {
    // The fallback for what no fixed layout produces: the plain template "Invoice" with
    // EFA_Rewrite ends here, as one file needs EFA_Append and separate files need EFA_AddSuffix.
    target->Kind = ETK_Template;
    target->DataNamingView = Export::IsSimpleFileNameTemplate(naming) ? ENV_Simple : ENV_Advanced;
    return target;
  }
  target->DataNamingView = ENV_Simple;
  return target;
}

Qel::CPtr<CExportTarget> GetOrDeriveExportTarget(IFileExportOptions& options) {
  if (Qel::CPtr<CExportTarget> stored = GetExportTargetProperty(options)) return stored;
  return DeriveExportTarget(options);
}

}  // namespace FormsController
