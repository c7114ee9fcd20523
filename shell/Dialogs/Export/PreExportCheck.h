#pragma once
// The check documents pass before an export from an explorer: already exported documents go again only when the
// user says so, erroneous ones as the user decides (once, or for good with the question's check box). Documents
// without a definition stay: the run itself says that a data file cannot hold them. Each question is asked at most
// once per check.

#include "EngineObjects.h"
#include "WexDialog.h"

#include <set>

// The question about erroneous documents: Yes leaves them out, No exports them; the check box keeps asking.
class CErroneousDocumentExportDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_KEEP_ASKING = 1908, IDC_YES = 6, IDC_NO = 7 };
  explicit CErroneousDocumentExportDialog(Wex::HWND parent);
  int DoModal() { return Wex::CDialog::DoModal(m_parent); }
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void OnYes() { Answer(true); }
  void OnNo() { Answer(false); }
  // Enter answers with the default button, never closes without an answer.
  void OnOK() override {}

private:
  void Answer(bool skip);
  Wex::HWND m_parent;
};

class CWarningDocumentsFilter {
public:
  // allowed: what the export's options allow (0 correct documents, 1 erroneous ones, 2 both). Options for erroneous
  // documents only keep them without a question and leave the correct ones out; otherwise the user's answer decides.
  // imageExport: the export writes page images only, which a document without a definition has too; any other
  // export counts such a document with the erroneous ones (nothing was recognised on it).
  CWarningDocumentsFilter(Wex::HWND parent, bool imageExport, int allowed = 2)
      : m_parent(parent), m_imageExport(imageExport), m_allowed(allowed) {}
  // Removes from the array what is not to be exported; false when the user cancelled (the array may be shorter
  // already). After true, HasErroneousDocuments tells whether erroneous documents stayed.
  bool Filter(Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents);
  bool HasErroneousDocuments() const { return m_erroneousKept; }
  // The documents (by number) that were exported already and that the user chose to export again: any other
  // document the export finds marked when it reaches its target was exported meanwhile by another program or
  // station, and is not written again (Export::CBatchSettingsPlan::exportedWhenChosen).
  const std::set<int64_t>& ExportedWhenChosen() const { return m_exportedAgain; }
  // Not assembled, not recognised, with rule errors, or with a value its data type refuses.
  static bool IsErroneousForExport(const FormsController::IDocument& document);
  // What the allowed documents of the run become: erroneous ones only when some stayed. Narrows what the options
  // allow, never widens it: options for erroneous documents only stay so.
  int NarrowAllowedDocuments(int allowed) const;

private:
  Wex::HWND m_parent;
  bool m_imageExport;
  int m_allowed;
  bool m_erroneousKept = false;
  int m_exportedAnswer = -1;
  int m_erroneousAnswer = -1;
  std::set<int64_t> m_exportedAgain;
};
