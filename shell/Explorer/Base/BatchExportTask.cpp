#include "Explorer/Base/BatchExportTask.h"

#include "BatchExport.h"
#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/ExportProfiles.h"
#include "ProfileExport.h"
#include "EngineTasks.h"
#include "QelMessage.h"

#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <unordered_set>

using namespace FormsController;

namespace {

// The task's state, counts and messages as the dialog reads them; the work itself is posted to the UI thread
// batch by batch.
class CBatchExportTask : public IBackgroundTask {
public:
  CBatchExportTask(const Qel::CArray<Qel::CPtr<IBatch>>& batches, Qel::CPtr<IFileExportOptions> options, QString folder)
      : m_batches(batches), m_options(std::move(options)), m_folder(std::move(folder)) {
    // Counts are documents, as the progress text says; the work goes batch by batch.
    for (const auto& batch : m_batches) m_left += batch->IsDeleted() ? 0 : batch->GetDocumentCount();
  }
  // With the batches' own settings, each batch's documents as given.
  explicit CBatchExportTask(
      const std::vector<std::pair<Qel::CPtr<IBatch>, Qel::CArray<Qel::CPtr<IDocument>>>>& batches) {
    for (const auto& [batch, documents] : batches) {
      m_batches.Add(batch);
      m_documents.push_back(documents);
      m_left += int(documents.GetSize());
    }
  }

  void Start() {
    m_state = BTS_Running;
    Next();
  }

  bool IsValid() const override { return true; }
  int GetState() const override { return m_state; }
  void Detach(bool) override {}
  void SetDetachedOptions(int, int) override {}
  void Cancel() override { m_cancel = true; }
  void GetMessages(Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>>& messages, int first, int last) const override {
    messages.clear();
    const int end = last < 0 ? int(m_messages.size()) : std::min(last + 1, int(m_messages.size()));
    for (int i = std::max(first, 0); i < end; ++i) messages.push_back(m_messages[size_t(i)]);
  }
  int GetProgress() const override {
    const int total = int(m_batches.GetSize());
    return total ? m_next * 100 / total : 100;
  }
  int GetDoneCount() const override { return m_done; }
  int GetLeftCount() const override { return m_left; }

private:
  // One batch per turn of the event loop, so that the dialog stays live between them.
  void Next() {
    Qel::CPtr<CBatchExportTask> self(this);
    QTimer::singleShot(0, QCoreApplication::instance(), [self] { self->Step(); });
  }

  void Step() {
    if (m_cancel) return End(BTS_Cancelled);
    if (m_next >= int(m_batches.GetSize())) return End(m_failed ? BTS_EndedNotAll : BTS_Done);
    IBatch& batch = *m_batches[m_next];
    const bool ownSettings = !m_options;
    const int documents = batch.IsDeleted() ? 0
                          : ownSettings     ? int(m_documents[size_t(m_next)].GetSize())
                                            : batch.GetDocumentCount();
    try {
      if (batch.IsDeleted()) Qel::ThrowError(Qel::CError("ERR_EN_OBJECT_DELETED"));
      if (ownSettings) {
        bool failed = false;
        ExportBatchWithSettings(batch, m_documents[size_t(m_next)], [&](const Qel::CUnicodeString& text) {
          failed = true;
          Add(BTM_Error, Qel::CError("MSG_SH_EXPORT_BATCH_FAILED", {batch.GetName(), text}));
        });
        m_failed = m_failed || failed;
      } else {
        ExportBatchDataFiles(*m_options, batch, m_folder,
                             [this](const Qel::CError& warning) { Add(BTM_Warning, warning); });
      }
    } catch (const Qel::CException& error) {
      m_failed = true;
      Add(BTM_Error,
          Qel::CError("MSG_SH_EXPORT_BATCH_FAILED",
                      {batch.IsDeleted() ? Qel::CUnicodeString() : batch.GetName(), error.GetMessageText()}));
    }
    ++m_next;
    m_done += documents;
    m_left = std::max(0, m_left - documents);
    Next();
  }

  void Add(int type, const Qel::CError& error) { m_messages.emplace_back(new CTaskMessage(type, error)); }
  void End(int state) {
    // Nothing is left once every batch had its turn, also of a batch deleted meanwhile.
    if (state != BTS_Cancelled) m_left = 0;
    m_state = state;
  }

  Qel::CArray<Qel::CPtr<IBatch>> m_batches;
  std::vector<Qel::CArray<Qel::CPtr<IDocument>>> m_documents;
  Qel::CPtr<IFileExportOptions> m_options;
  QString m_folder;
  int m_state = BTS_Waiting;
  int m_next = 0;
  int m_done = 0;
  int m_left = 0;
  bool m_cancel = false;
  bool m_failed = false;
  std::vector<Qel::CPtr<IBackgroundTaskMessage>> m_messages;
};

}  // namespace

void ExportBatchDataFiles(const IFileExportOptions& options, IBatch& batch, const QString& folder,
                          const std::function<void(const Qel::CError&)>& warn) {
  // One data file per definition the batch's documents are made by; undefined documents have no fields.
  std::vector<std::pair<Qel::CPtr<IDocumentTemplate>, Qel::CArray<Qel::CPtr<IDocument>>>> groups;
  Qel::CPtr<IBatchDocuments> documents = batch.GetDocuments();
  for (int i = 0; i < documents->GetCount(); ++i) {
    Qel::CPtr<IDocument> document = documents->GetAt(i);
    Qel::CPtr<IDocumentTemplate> definition = document->GetTemplate();
    if (!definition) continue;
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const auto& g) { return g.first->GetId() == definition->GetId(); });
    if (group == groups.end()) group = groups.insert(groups.end(), {definition, {}});
    group->second.push_back(document);
  }
  if (groups.empty() && warn) warn(Qel::CError("MSG_SH_NO_DEFINED_DOCUMENTS_TO_EXPORT", {batch.GetName()}));
  for (const auto& [definition, members] : groups) {
    std::vector<Export::CExportColumn> columns;
    Export::AppendDefinitionColumns(definition->GetTemplateNodes().Get(), columns);
    const QString name = groups.size() == 1
                             ? batch.GetName().Q()
                             : QStringLiteral("%1 - %2").arg(batch.GetName().Q(), definition->GetName().Q());
    const QString path = QDir(folder).filePath(name + "." + options.GetFileExtension(options.GetFileFormat()).Q());
    Export::ExportDocumentData(options, batch, members, columns, path);
  }
}

QString ExportBaseFolder(IBatch& batch) {
  const QString path = batch.GetProject()->GetPath().Q();
  // A server project's address ("postgresql://…") is no folder: its relative folders go to the user's documents.
  if (path.isEmpty() || path.contains(QLatin1String("://")) || QDir::isRelativePath(path)) return {};
  return QFileInfo(path).absolutePath();
}

int ExportBatchWithSettings(IBatch& batch, const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                            const std::function<void(const Qel::CUnicodeString&)>& report, QString* folder) {
  const Qel::CPtr<IBatchType> type = Export::BatchTypeOf(batch);
  Qel::CPtr<IExportOptions> data = type ? type->GetExportOptions() : Qel::CPtr<IExportOptions>();
  if (!data) data = Qel::CPtr<IExportOptions>(ExportSettings::ReadDefaultExportOptions(ExportSettings::ET_DataFile).Get());
  const Qel::CPtr<IExportOptions> unrecognised = type ? type->GetImageExportOptions() : Qel::CPtr<IExportOptions>();
  const Export::CBatchSettingsPlan plan = Export::PlanBatchSettingsExport(documents, data.Get(), unrecognised.Get());
  for (const Qel::CPtr<IDocument>& document : plan.left)
    report(Qel::CError("MSG_SH_DOCUMENT_NOT_TAKEN_BY_EXPORT_SETTINGS", {document->GetName()}).GetMessageText());
  const QString base = ExportBaseFolder(batch);
  std::unordered_set<const IDocument*> exported;
  for (const Export::CProfileRun& item : plan.runs) {
    const Qel::CUnicodeString name = ExportSettings::GetExportProfileDisplayName(*item.profile);
    const Export::TProfileRunner runner = Export::FindProfileRunner(item.profile->GetKind());
    if (!runner) {
      report(Qel::CError("MSG_SH_EXPORT_PROFILE_KIND_NOT_RUN", {name}).GetMessageText());
      continue;
    }
    if (folder && folder->isEmpty())
      if (auto* file = dynamic_cast<IFileExportOptions*>(item.profile.Get()))
        *folder = Export::ResolveExportFolder(file->GetFolder().Q(), base);
    try {
      if (runner(*item.profile, batch, item.documents, item.definition.Get(), base) > 0)
        for (const Qel::CPtr<IDocument>& document : item.documents) exported.insert(document.Get());
    } catch (const Qel::CInternalError&) {
      throw;
    } catch (const Qel::CException& e) {
      report(Qel::CMessage("MSG_SH_EXPORT_PROFILE_FAILED", name, e.GetMessageText()));
    }
  }
  return int(exported.size());
}

Qel::CPtr<IBackgroundTask> StartBatchSettingsExportTask(
    const std::vector<std::pair<Qel::CPtr<IBatch>, Qel::CArray<Qel::CPtr<IDocument>>>>& batches) {
  Qel::CPtr<CBatchExportTask> task(new CBatchExportTask(batches));
  task->Start();
  return Qel::CPtr<IBackgroundTask>(task.Get());
}

Qel::CPtr<IBackgroundTask> StartBatchExportTask(const Qel::CArray<Qel::CPtr<IBatch>>& batches,
                                                const Qel::CPtr<IFileExportOptions>& options, const QString& folder) {
  if (!options) Qel::GenerateInternalError();
  Qel::CPtr<CBatchExportTask> task(new CBatchExportTask(batches, options, folder));
  task->Start();
  return Qel::CPtr<IBackgroundTask>(task.Get());
}
