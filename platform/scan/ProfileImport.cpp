#include "ProfileImport.h"

#include "EngineHotFolder.h"
#include "PageSeparation.h"
#include "QelError.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace ScanManager {

namespace {

using namespace FormsController;

// A file still changing after this many settle times is left for the next import.
constexpr int MaxSettleRounds = 5;

bool IsFtpAddress(const QString& path) { return path.size() > 6 && path.startsWith(QLatin1String("ftp://")); }

// The adapter of the watcher onto the task's own connection.
class CTaskImporter : public IHotFolderImporter {
public:
  CTaskImporter(IFolderTaskContext& task, const CFolderImportOptions& options) : m_task(task), m_options(options) {}
  bool IsImported(const QString& key) override {
    m_pages = 0;
    return m_task.IsImported(key);
  }
  void Import(const QString& path, const QString& key) override {
    m_pages = m_task.Import(path, key, m_options);
    m_added += m_pages;
    ++m_files;
  }
  // Files whose pages this run committed.
  int FilesImported() const { return m_files; }
  int LastPages() const { return m_pages; }
  int PagesAdded() const { return m_added; }

private:
  IFolderTaskContext& m_task;
  CFolderImportOptions m_options;
  int m_pages = 0;
  int m_added = 0;
  int m_files = 0;
};

}  // namespace

CHotFolderSettings ProfileImportSettings(IHotFolderProfile& profile) {
  const QString name = profile.GetName().Q();
  const QString folder = profile.GetSourceName().Q().trimmed();
  if (folder.isEmpty()) Qel::ThrowError(Qel::CError("MSG_SCN_PROFILE_NO_FOLDER").Param(name));
  if (IsFtpAddress(folder)) Qel::ThrowError(Qel::CError("MSG_SCN_PROFILE_FTP_NOT_SUPPORTED").Param(name));

  CHotFolderSettings settings;
  settings.folder = QDir::cleanPath(folder);
  QStringList filters;
  for (const QString& part : profile.GetFileMask().Q().split(QLatin1Char(';'), Qt::SkipEmptyParts))
    if (!part.trimmed().isEmpty()) filters << part.trimmed();
  if (!filters.isEmpty()) settings.nameFilters = filters;
  settings.settleMs = profile.GetSettleTime().GetTotalMilliseconds();
  settings.deleteProcessed = profile.GetDeleteProcessedFiles();
  settings.processedFolder = profile.GetProcessedFolder().Q().trimmed();
  settings.exceptionsFolder = profile.GetExceptionsFolder().Q().trimmed();
  // A relative folder lies below the watched one: one that climbs out of it ("..") could move files anywhere.
  for (const QString& folder : {settings.processedFolder, settings.exceptionsFolder})
    if (QDir::isRelativePath(folder) && QDir::fromNativeSeparators(folder).split(u'/').contains(QStringLiteral("..")))
      Qel::ThrowError(Qel::CError("MSG_SCN_PROFILE_FOLDER_OUTSIDE").Param(name).Param(folder));
  // A range from a damaged file is brought back into what the settings dialog accepts.
  settings.maxFiles = std::max(1, profile.GetMaxImagesPerBatch());
  settings.minFiles = std::clamp(profile.GetMinImagesPerBatch(), 0, settings.maxFiles);
  return settings;
}

Qel::CPtr<IBackgroundTask> StartProfileImport(IHotFolderProfile& profile, IBatch& batch) {
  const CHotFolderSettings settings = ProfileImportSettings(profile);
  CFolderImportOptions options;
  options.rotation = profile.GetImageLoadingOptions()->GetRotation();
  const Qel::CPtr<IImageGroupingOptions> grouping = profile.GetImageGroupingOptions();
  options.documentPerPage = grouping->GetSeparationMode() == SM_PagePerDocument;
  options.isSeparator = SeparatorTest(*grouping, profile.GetName().Q());
  options.keepSeparatorPages = grouping->GetSeparatorPageFlag();
  if (!QFileInfo(settings.folder).isDir())
    Qel::ThrowError(Qel::CError("MSG_SCN_HOT_FOLDER_MISSING").Param(settings.folder));
  return StartFolderTask(&batch, [settings, options](IFolderTaskContext& task) {
    CTaskImporter importer(task, options);
    CHotFolderWatcher watcher(settings, importer);
    int done = 0, imported = 0, failed = 0;
    watcher.SetStopCheck([&task] { return task.IsCancelled(); });
    watcher.SetReport([&](const QString& path, const QString& reason) {
      ++done;
      if (reason.isEmpty()) {
        ++imported;
        task.AddMessage(BTM_Information,
                        Qel::CError("MSG_EN_FILE_IMPORTED",
                                    {QFileInfo(path).fileName(), Qel::CUnicodeString::FromInt(importer.LastPages())}));
      } else {
        ++failed;
        task.AddMessage(BTM_Error, Qel::CError("MSG_SCN_FILE_SET_ASIDE", {QFileInfo(path).fileName(), reason}));
      }
    });
    // The first look only notes the files; each further one takes those that stayed the same meanwhile. The
    // run fills one batch: it starts with at least the least number of files and takes at most the most.
    CHotFolderPass pass = watcher.Poll();
    task.SetCounts(done, pass.waiting);
    const auto taken = [&importer] { return importer.FilesImported(); };
    for (int round = 0; pass.waiting > 0 && round < MaxSettleRounds && taken() < settings.maxFiles; ++round) {
      if (!task.Wait(settings.settleMs)) break;
      watcher.SetFileRange(taken() > 0 ? 0 : settings.minFiles, settings.maxFiles - taken());
      pass = watcher.Poll();
      task.SetCounts(done, pass.waiting);
    }
    if (task.IsCancelled()) return false;
    if (taken() >= settings.maxFiles) {
      // What is left belongs in the next batch, not this one.
      pass.deferred += pass.waiting;
      pass.waiting = 0;
    }
    if (pass.waiting > 0)
      task.AddMessage(BTM_Warning,
                      Qel::CError("MSG_SCN_FILES_STILL_CHANGING", {Qel::CUnicodeString::FromInt(pass.waiting)}));
    if (pass.deferred > 0)
      task.AddMessage(
          BTM_Information,
          Qel::CError(taken() == 0 ? "MSG_SCN_FILES_BELOW_BATCH_MINIMUM" : "MSG_SCN_FILES_LEFT_FOR_NEXT_BATCH",
                      {Qel::CUnicodeString::FromInt(pass.deferred),
                       Qel::CUnicodeString::FromInt(taken() == 0 ? settings.minFiles : settings.maxFiles)}));
    task.AddMessage(BTM_Information,
                    Qel::CError("MSG_EN_IMPORT_FINISHED", {Qel::CUnicodeString::FromInt(imported),
                                                           Qel::CUnicodeString::FromInt(importer.PagesAdded()),
                                                           Qel::CUnicodeString::FromInt(failed)}));
    return pass.waiting == 0;
  });
}

Qel::CPtr<IBatch> ProfileTargetBatch(IProject& project, IHotFolderProfile& profile) {
  if (profile.GetCreateNewBatch()) {
    const Qel::CPtr<IBatch> batch = project.GetBatches()->AddNew(QStringLiteral("%1 %2").arg(
        profile.GetName().Q(), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    try {
      if (profile.GetBatchTypeId() > 0) batch->SetBatchType(profile.GetBatchTypeId());
      batch->SetPriority(profile.GetPriority());
      for (const CProfileRegistrationValue& value : profile.GetRegistrationParameters())
        batch->GetRegistrationParameters()->SetValue(value.name, value.value);
    } catch (...) {
      // No half-made batch stays behind.
      project.GetBatches()->DeleteBatch(batch.Get());
      throw;
    }
    return batch;
  }
  Qel::CUnicodeString name;
  int64_t id = -1;
  profile.GetTargetBatch(name, id);
  if (id < 0) return nullptr;
  const Qel::CPtr<IBatch> batch = project.GetBatches()->FindBatchById(id);
  if (!batch) Qel::ThrowError(Qel::CError("MSG_SCN_PROFILE_BATCH_MISSING").Param(profile.GetName()).Param(name));
  return batch;
}

}  // namespace ScanManager
