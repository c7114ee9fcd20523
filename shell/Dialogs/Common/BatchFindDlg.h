#pragma once
// Finding a text in the documents of a batch: the modeless find dialog that collects the search, and the
// small progress dialog that is at the same time the filter the explorer's document iterator asks about each
// document.

#include "WexDialog.h"

#include "QelObject.h"
#include "QelString.h"

#include <vector>

namespace FormsController {
class IDocument;
}

class CBatchFindDlg;

struct CBatchFindOptions {
  bool forward = true;
  bool matchCase = false;
  // Never empty in a search request.
  Qel::CUnicodeString pattern;
};

// The owner of the find dialog (the batch and task explorer frames).
class IBatchFindCallback {
public:
  virtual ~IBatchFindCallback() = default;
  virtual void OnFind(CBatchFindDlg* dialog, CBatchFindOptions options) = 0;
  // The dialog's window is gone; the owner forgets the dialog.
  virtual void OnFindDialogClosed() = 0;
};

// What the explorer's document iterator asks about each document it passes.
class IDocumentsIteratorFilter {
public:
  virtual ~IDocumentsIteratorFilter() = default;
  virtual bool Accept(Qel::IObject* document) = 0;
  // The text shown when no document was accepted.
  virtual Qel::CUnicodeString GetNotFoundText() = 0;
};

class CBatchFindDlg : public Wex::CDialog {
public:
  enum : Wex::UINT { IDC_PATTERN = 1832, IDC_MATCH_CASE = 1822, IDC_FORWARD = 1830, IDC_BACKWARD = 1829 };

  explicit CBatchFindDlg(IBatchFindCallback* callback);
  ~CBatchFindDlg() override;

  // Creates the modeless dialog; it deletes itself when its window goes.
  void Create(Wex::HWND parent);
  // The owner's last search, shown when the dialog opens again.
  void SetOptions(const CBatchFindOptions& options) { m_options = options; }

  void DoDataExchange(Wex::CDataExchange& dx) override;
  // The Find button: one search request; the dialog stays open for the next.
  void OnOK() override;

protected:
  void PostNcDestroy() override;

private:
  IBatchFindCallback* m_callback;
  CBatchFindOptions m_options;
};

class CFindProgressDlgAndDocumentIterator : public Wex::CDialog, public IDocumentsIteratorFilter {
public:
  enum : Wex::UINT { IDC_STATUS = 1032, IDC_PROGRESS = 1831 };

  CFindProgressDlgAndDocumentIterator(const CBatchFindOptions& options, int documentCount);
  ~CFindProgressDlgAndDocumentIterator() override;

  void Create(Wex::HWND parent);
  bool IsCancelled() const { return m_cancelled; }
  int GetLookedAtCount() const { return m_lookedAt; }

  // Whether the document (an engine document) holds the text in one of its field values. Once the user
  // cancelled, every document is accepted without a look: the owner ends the run on the cancel flag.
  bool Accept(Qel::IObject* document) override;
  Qel::CUnicodeString GetNotFoundText() override;
  // Only marks the search cancelled; the owner ends it.
  void OnCancel() override;

private:
  void ShowStatus();
  bool Search(FormsController::IDocument& document);

  const CBatchFindOptions& m_options;
  int m_documentCount;
  bool m_cancelled = false;
  int m_lookedAt = 0;
  // The fields of the project's definitions, gathered at the first document.
  std::vector<int64_t> m_fieldIds;
  bool m_fieldsCollected = false;
};
