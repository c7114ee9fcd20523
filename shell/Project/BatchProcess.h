#pragma once
// The scope of one long engine operation on the UI thread: a progress dialog over the active window, a wait
// cursor, the object library's message boxes turned into lines of the dialog's log, the engine's progress
// turned into the bar and the text, and the question about existing output files. One at a time.

#include "Dialogs/Common/ForegroundProcessDialog.h"

#include "DataWriters.h"
#include "EngineCallbacks.h"
#include "QelMessage.h"

#include <functional>
#include <memory>

class CBatchProcess;
class CFileExistsQuestion;

// Answers every box of the object library with its default and logs its text as an error of the run.
class CBatchProcessMessageHandler : public Qel::CMessageHandler {
public:
  void SetOwner(CBatchProcess* owner);
  int ShowMessage(QWidget* owner, const Qel::CUnicodeString& text, const Qel::CUnicodeString& caption,
                  unsigned type) override;
  // A box with its own icon is a box all the same: it must not stop the run either.
  int ShowMessageWithIcon(QWidget* owner, const Qel::CUnicodeString& text, const Qel::CUnicodeString& caption,
                          unsigned type, const Qel::CUnicodeString& icon) override;

private:
  CBatchProcess* m_owner = nullptr;
};

class CBatchProcess : public FormsController::IBatchProcessCallback {
public:
  // The flag of ShowMessage that asks about an existing output file, and the answer "none yet" / "cancel".
  enum : unsigned { MB_FILE_EXISTS = 0x10000 };
  enum : int { NO_ANSWER = 3 };

  // progressTemplate: a text with the items done and the items left as its two parameters. quiet: export runs
  // ask for it; their boxes are logged as errors all the same, since a dropped failure would let the run end
  // as complete.
  CBatchProcess(const Qel::CUnicodeString& progressTemplate, const Qel::CUnicodeString& caption,
                const Qel::CUnicodeString& text, bool disableCancel = false, bool quiet = false);
  ~CBatchProcess() override;
  CBatchProcess(const CBatchProcess&) = delete;
  CBatchProcess& operator=(const CBatchProcess&) = delete;

  static CBatchProcess* GetCurrent();

  // Item progress driven by the caller.
  void SetProgress(int done, int total, bool showText);
  // A run that brings pages in: its text counts the pages stored so far as well (the template's third parameter),
  // since a long file (a PDF of many pages) is one file for minutes. files: the files of the run; stored: the pages
  // stored since it began. The text shows at once and again as each file is done and each page of a long one.
  void CountStoredPages(int files, std::function<int()> stored);
  void Finish(bool allDone);
  bool ContinueProcessing();
  void AddMessage(const Qel::CUnicodeString& text, int severity);
  void SetText(const Qel::CUnicodeString& text);

  CForegroundProcessDialog* GetDialog() const { return m_dialog.get(); }
  int GetItemLow() const { return m_itemLow; }
  int GetItemHigh() const { return m_itemHigh; }
  bool IsCancelled() const { return m_cancelled; }

  // ---- the engine's progress callback
  bool IsAborted(Qel::IObject* target) override;
  void OnItemStarted(Qel::IObject* target, const Qel::CUnicodeString& itemName, int done, int left) override;
  void OnRunStarted(Qel::IObject*) override {}
  void OnRunFinished(Qel::IObject*) override {}
  void OnItemFinished(Qel::IObject* item) override;
  void OnItemSkipped(Qel::IObject*) override {}
  void OnObjectCreated(Qel::IObject* parent, Qel::IObject* object, int index) override;
  void SetItemProgress(Qel::IObject* target, int percent) override;
  void ReportPageMessage(FormsController::IPage* page, const Qel::CUnicodeString& text) override;
  bool ReportError(Qel::IObject* object, const Qel::CException& error) override;
  int ShowMessage(Qel::IObject* object, QWidget* window, const Qel::CUnicodeString& text,
                  const Qel::CUnicodeString& caption, unsigned flags) override;
  void SetUncancellableText(const Qel::CUnicodeString& text) override;

private:
  bool HasDialogWindow() const { return m_dialog && m_dialog->IsWindow(); }
  Qel::CUnicodeString ItemsText(int done, int left) const;
  int AskFileExists(const Qel::CUnicodeString& path);

  Qel::CUnicodeString m_progressTemplate;
  // The run's answers about files that are there.
  std::unique_ptr<CFileExistsQuestion> m_fileExists;
  std::unique_ptr<CForegroundProcessDialog> m_dialog;
  std::unique_ptr<Wex::CWaitCursor> m_waitCursor;
  CBatchProcessMessageHandler m_messageHandler;
  // An export of this run whose options say to ask about a file that is there asks here.
  std::unique_ptr<Export::CExistingFileQuestionScope> m_fileQuestions;
  Qel::CMessageHandlerSwitcher m_handlerSwitch;
  std::function<int()> m_storedPages;
  // The items done and left as last told, for the text a stored page brings up to date.
  int m_done = 0;
  int m_left = -1;
  int m_itemLow = 0;
  int m_itemHigh = 100;
  bool m_cancelled = false;
};
