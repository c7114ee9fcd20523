#include "Explorer/Base/BatchExportTask.h"

#include "Dialogs/Export/DatabaseExportPane.h"
#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/FileExistsDialog.h"
#include "Dialogs/Common/ProcessDialog.h"
#include "BackgroundTask.h"
#include "Project/BatchProcess.h"
#include "QelMessage.h"
#include "WexWindow.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <utility>

using namespace FormsController;

QString ExportBaseFolder(IBatch& batch) {
  const QString path = batch.GetProject()->GetPath().Q();
  // A server project's address ("postgresql://…") is no folder: its relative folders go to the user's documents.
  if (path.isEmpty() || path.contains(QLatin1String("://")) || QDir::isRelativePath(path)) return {};
  return QFileInfo(path).absolutePath();
}

CProcessExportWatcher::CProcessExportWatcher(CBatchProcess& run)
    : m_run(run), m_wait([this](const QString& target, int waited) {
        m_run.SetText(Qel::CMessage("MSG_EXP_WAITING_FOR_TARGET", Qel::CUnicodeString(QDir::toNativeSeparators(target)),
                                    Qel::CUnicodeString::FromInt(waited / 1000)));
        return m_run.ContinueProcessing();
      }) {}

bool CProcessExportWatcher::Continue() { return m_run.ContinueProcessing(); }

void CProcessExportWatcher::Started(const QString& profile, int step, int steps) {
  m_run.OnItemStarted(nullptr, Qel::CUnicodeString(profile), step, steps - step);
}

void CProcessExportWatcher::Failed(const QString& text) { m_run.AddMessage(Qel::CUnicodeString(text), PMS_Error); }

void CProcessExportWatcher::Reported(const QString& profile, const QString& line) {
  m_run.AddMessage(
      Qel::CMessage("MSG_SH_EXPORT_SCRIPT_REPORT", Qel::CUnicodeString(profile), Qel::CUnicodeString(line)),
      PMS_Report);
}

namespace {
// The data settings of an export with the batch's settings: the batch type's, else the data-file settings the user
// last confirmed.
Qel::CPtr<IExportOptions> BatchDataSettings(IBatch& batch) {
  const Qel::CPtr<IBatchType> type = Export::BatchTypeOf(batch);
  if (Qel::CPtr<IExportOptions> own = type ? type->GetExportOptions() : Qel::CPtr<IExportOptions>()) return own;
  return Qel::CPtr<IExportOptions>(ExportSettings::ReadDefaultExportOptions(ExportSettings::ET_DataFile).Get());
}
}  // namespace

Export::CExportRunOutcome ExportBatchWithSettings(IBatch& batch, const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                                                  Export::IExportRunWatcher& watcher,
                                                  const std::set<int64_t>* exportedWhenChosen) {
  Export::CBatchSettingsPlan plan = Export::PlanBatchSettingsExport(batch, documents, BatchDataSettings(batch).Get());
  if (exportedWhenChosen) plan.exportedWhenChosen = *exportedWhenChosen;
  return Export::RunExportPlan(batch, plan, ExportBaseFolder(batch), watcher);
}

Qel::CUnicodeString ExportRunPlace(const Export::CExportRunOutcome& outcome, IBatch& batch, bool failed) {
  Qel::CPtr<IExportOptions> profile = failed ? outcome.failedProfile : outcome.firstProfile;
  // No profile ran (none took a document): where the batch's own data settings would have written.
  if (!profile) profile = BatchDataSettings(batch);
  if (!profile) return {};
  if (const auto* file = dynamic_cast<const IFileExportOptions*>(profile.Get()))
    return QDir::toNativeSeparators(Export::ResolveExportFolder(file->GetFolder().Q(), ExportBaseFolder(batch)));
  if (const auto* database = dynamic_cast<const IDatabaseExportOptions*>(profile.Get()))
    return ExportSettings::ShownConnectionString(database->GetConnectionString().Q());
  return Export::ProfileDisplayName(*profile);
}

Qel::CUnicodeString ExportRunStatus(const Export::CExportRunOutcome& outcome, IBatch& batch, int exported, int total) {
  if (!outcome.failure.isEmpty())
    return Qel::CMessage("MSG_SH_EXPORT_FAILED_STATUS", ExportRunPlace(outcome, batch, true),
                         Qel::CUnicodeString(outcome.failure));
  const Qel::CUnicodeString where = ExportRunPlace(outcome, batch);
  const Qel::CUnicodeString done = Qel::CUnicodeString::FromInt(exported), asked = Qel::CUnicodeString::FromInt(total);
  // No profile ran: there is no place to name.
  if (where.IsEmpty())
    return Qel::CMessage(outcome.cancelled ? "MSG_SH_EXPORT_CANCELLED_NOWHERE" : "MSG_SH_EXPORT_ENDED_NOWHERE", done,
                         asked);
  return Qel::CMessage(outcome.cancelled ? "MSG_SH_EXPORT_CANCELLED" : "MSG_SH_EXPORT_ENDED", done, asked, where);
}

namespace {

// The window a question of the task goes over: the task's progress window, which is the active one while it runs.
Wex::HWND QuestionParent() {
  QWidget* active = Wex::CWindow::GetActiveWindow();
  return active ? active->window() : Qel::GetMainWindow();
}

// The task's state, counts and messages as the dialog reads them; the work itself is posted to the UI thread
// batch by batch (engine objects belong to it), so the task starts no worker. The project's close stops it before
// the next batch.
class CBatchExportTask : public CBackgroundTaskBase, private Export::IExportRunWatcher {
public:
  CBatchExportTask(const std::vector<std::pair<Qel::CPtr<IBatch>, Qel::CArray<Qel::CPtr<IDocument>>>>& batches,
                   std::function<void(IBatch&, const Export::CExportRunOutcome&)> exported,
                   std::set<int64_t> exportedWhenChosen, std::function<void(int)> ended)
      : m_exported(std::move(exported)),
        m_exportedWhenChosen(std::move(exportedWhenChosen)),
        m_ended(std::move(ended)) {
    for (const auto& [batch, documents] : batches) {
      m_batches.Add(batch);
      m_documents.push_back(documents);
      m_left += int(documents.GetSize());
    }
    m_progress = m_batches.IsEmpty() ? 100 : 0;
  }

  void Start() {
    // The batches of one run are those of one project.
    if (!m_batches.IsEmpty()) JoinProject(m_batches[0].Get());
    m_state = BTS_Running;
    Next();
  }

private:
  // One batch per turn of the event loop, so that the dialog stays live between them.
  void Next() {
    Post([this] { Step(); });
  }

  void Step() {
    if (m_cancel) return End(BTS_Cancelled);
    if (m_next >= int(m_batches.GetSize())) return End(m_failed ? BTS_EndedNotAll : BTS_Done);
    IBatch& batch = *m_batches[m_next];
    const int documents = batch.IsDeleted() ? 0 : int(m_documents[size_t(m_next)].GetSize());
    m_batchName = batch.IsDeleted() ? Qel::CUnicodeString() : batch.GetName();
    try {
      if (batch.IsDeleted()) Qel::ThrowError(Qel::CError("ERR_EN_OBJECT_DELETED"));
      // A file the settings ask about is asked about now, on this thread, over the task's window; closing the
      // question cancels the run.
      const Export::CExistingFileQuestionScope questions([this](const QString& path) {
        const int answer = m_questions.Ask(QuestionParent(), Qel::CUnicodeString(path));
        if (answer == CFileExistsQuestion::Cancel) Cancel();
        return answer;
      });
      // A target another export holds is waited for: said once in the task's messages, and the program's events
      // kept going until the next look at the target, so that the dialog stays live and its Cancel is honoured,
      // and once the dialog is let go the main window is the person's meanwhile (a close of the project cancels).
      bool told = false;
      const Export::CExportWaitScope waiting([this, &told](const QString& target, int waited) {
        if (!std::exchange(told, true))
          AddMessage(BTM_Report,
                     Qel::CError("MSG_EXP_WAITING_FOR_TARGET", {Qel::CUnicodeString(QDir::toNativeSeparators(target)),
                                                                Qel::CUnicodeString::FromInt(waited / 1000)}));
        if (!m_cancel) {
          QEventLoop meanwhile;
          QTimer::singleShot(Export::ExportWaitReportMilliseconds(), &meanwhile, &QEventLoop::quit);
          meanwhile.exec();
        }
        return !m_cancel;
      });
      const Export::CExportRunOutcome outcome =
          ExportBatchWithSettings(batch, m_documents[size_t(m_next)], *this, &m_exportedWhenChosen);
      if (!outcome.complete && !outcome.cancelled) m_failed = true;
      if (m_exported) m_exported(batch, outcome);
    } catch (const Qel::CInternalError&) {
      throw;
    } catch (const Qel::CException& error) {
      m_failed = true;
      AddMessage(BTM_Error, Qel::CError("MSG_SH_EXPORT_BATCH_FAILED", {m_batchName, error.GetMessageText()}));
    }
    ++m_next;
    m_done += documents;
    m_left = std::max(0, m_left - documents);
    m_progress = m_next * 100 / int(m_batches.GetSize());
    Next();
  }

  // ---- what the batch's run tells
  bool Continue() override { return !m_cancel; }
  void Started(const QString&, int, int) override {}
  // What the run tells of one document or profile is no failure of the whole batch, whose other documents went out.
  void Failed(const QString& text) override {
    AddMessage(BTM_Error, Qel::CError("MSG_SH_EXPORT_BATCH_MESSAGE", {m_batchName, Qel::CUnicodeString(text)}));
  }
  void Reported(const QString& profile, const QString& line) override {
    AddMessage(BTM_Report,
               Qel::CError("MSG_SH_EXPORT_SCRIPT_REPORT", {Qel::CUnicodeString(profile), Qel::CUnicodeString(line)}));
  }

  void End(int state) {
    // Nothing is left once every batch had its turn, also of a batch deleted meanwhile.
    if (state != BTS_Cancelled) m_left = 0;
    m_state = state;
    LeaveProject();
    // Told once: no turn follows the end.
    if (const auto ended = std::exchange(m_ended, {})) ended(state);
  }

  Qel::CArray<Qel::CPtr<IBatch>> m_batches;
  std::vector<Qel::CArray<Qel::CPtr<IDocument>>> m_documents;
  std::function<void(IBatch&, const Export::CExportRunOutcome&)> m_exported;
  std::set<int64_t> m_exportedWhenChosen;
  std::function<void(int)> m_ended;
  Qel::CUnicodeString m_batchName;
  CFileExistsQuestion m_questions;
  int m_next = 0;
  bool m_failed = false;
};

}  // namespace

Qel::CPtr<IBackgroundTask> StartBatchSettingsExportTask(
    const std::vector<std::pair<Qel::CPtr<IBatch>, Qel::CArray<Qel::CPtr<IDocument>>>>& batches,
    const std::function<void(IBatch&, const Export::CExportRunOutcome&)>& exported,
    const std::set<int64_t>& exportedWhenChosen, const std::function<void(int)>& ended) {
  Qel::CPtr<CBatchExportTask> task(new CBatchExportTask(batches, exported, exportedWhenChosen, ended));
  task->Start();
  return Qel::CPtr<IBackgroundTask>(task.Get());
}
