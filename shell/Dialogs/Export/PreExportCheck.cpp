#include "Dialogs/Export/PreExportCheck.h"

#include "QelError.h"
#include "QelMessage.h"
#include "Services/ShellSettings.h"

#include <QPushButton>

using namespace FormsController;

WEX_MESSAGE_MAP(
    CErroneousDocumentExportDialog, Wex::CDialog,
    {Wex::MapControl(Wex::BN_CLICKED, CErroneousDocumentExportDialog::IDC_YES, &CErroneousDocumentExportDialog::OnYes),
     Wex::MapControl(Wex::BN_CLICKED, CErroneousDocumentExportDialog::IDC_NO, &CErroneousDocumentExportDialog::OnNo)})

CErroneousDocumentExportDialog::CErroneousDocumentExportDialog(Wex::HWND parent)
    : Wex::CDialog("IDD_SH_ERROR_DOCUMENTS_EXPORT_DIALOG"), m_parent(parent) {}

bool CErroneousDocumentExportDialog::OnInitDialog() {
  Wex::CDialog::OnInitDialog();
  // The last answer is the one offered.
  const bool skip = GetShellSettings().m_skipErroneousDocumentsExport;
  auto* yes = qobject_cast<QPushButton*>(GetDlgItem(IDC_YES));
  auto* no = qobject_cast<QPushButton*>(GetDlgItem(IDC_NO));
  if (yes && no) {
    yes->setDefault(skip);
    no->setDefault(!skip);
    (skip ? yes : no)->setFocus();
  }
  return false;
}

void CErroneousDocumentExportDialog::DoDataExchange(Wex::CDataExchange& dx) {
  dx.Check(IDC_KEEP_ASKING, GetShellSettings().m_dialogFlags.ShowErroneousDocumentExportDialog);
}

void CErroneousDocumentExportDialog::Answer(bool skip) {
  GetShellSettings().m_skipErroneousDocumentsExport = skip;
  if (SaveData()) CloseDialog(Qel::IDOK);
}

bool CWarningDocumentsFilter::IsErroneousForExport(const IDocument& document) {
  if (!document.GetTemplate()) Qel::GenerateInternalError();
  return !document.IsAssembled() || !document.IsRecognized() || document.HasRuleErrors() || document.HasFormatErrors();
}

int CWarningDocumentsFilter::NarrowAllowedDocuments(int allowed) const {
  // 0 correct only, 1 erroneous only, 2 both. Options for erroneous documents only stay so.
  if (allowed == 1) return 1;
  return m_erroneousKept ? 2 : 0;
}

bool CWarningDocumentsFilter::Filter(Qel::CArray<Qel::CPtr<IDocument>>& documents) {
  // From the last, so that removing one keeps the walk.
  for (int i = int(documents.GetSize()) - 1; i >= 0; --i) {
    const Qel::CPtr<IDocument> document = documents[size_t(i)];
    const auto remove = [&] { documents.erase(documents.begin() + i); };
    // Read once: what the user is asked about is what it stays for the export.
    const bool exported = document->IsExported();
    if (exported) {
      if (m_exportedAnswer < 0)
        m_exportedAnswer = Qel::MessageBoxW(Qel::CMessage("MSG_SH_EXPORT_ALREADY_EXPORTED_DOCUMENTS"),
                                            Qel::MB_YESNOCANCEL | Qel::MB_ICONQUESTION, {}, m_parent);
      if (m_exportedAnswer == Qel::IDCANCEL) return false;
      if (m_exportedAnswer == Qel::IDNO) {
        remove();
        continue;
      }
    }
    // A document without a definition (nothing was recognised on it) has its pages for an image export. For any
    // other export it is one of the erroneous documents: left out with them, or kept, when the type's settings for
    // unrecognised documents take it or the run says it was not exported.
    const bool undefined = !document->GetTemplate();
    if (undefined && m_imageExport) {
      if (exported) m_exportedAgain.insert(document->GetId());
      continue;
    }
    const bool erroneous = undefined || IsErroneousForExport(*document);
    const auto keep = [&] {
      if (exported) m_exportedAgain.insert(document->GetId());
    };
    if (m_allowed == 1 && !erroneous) {
      remove();
      continue;
    }
    if (!erroneous) {
      keep();
      continue;
    }
    if (m_allowed == 1) {
      m_erroneousKept = true;
      keep();
      continue;
    }
    if (m_erroneousAnswer < 0) {
      CShellSettings& settings = GetShellSettings();
      if (settings.m_dialogFlags.ShowErroneousDocumentExportDialog) {
        CErroneousDocumentExportDialog dialog(m_parent);
        if (dialog.DoModal() != Qel::IDOK) return false;
      }
      m_erroneousAnswer = settings.m_skipErroneousDocumentsExport ? Qel::IDYES : Qel::IDNO;
    }
    if (m_erroneousAnswer == Qel::IDYES) {
      remove();
      continue;
    }
    m_erroneousKept = true;
    keep();
  }
  return true;
}
