#pragma once
// The pages of the settings sheet for selected documents of a batch.

#include "Dialogs/Settings/PropertyPageTools.h"
#include "Dialogs/Settings/SettingsPage.h"
#include "EngineObjects.h"

#include <QIcon>

// Registers the document pages under their catalogue names.
void RegisterDocumentPropertyPages();

// The comment of a document is that of its one page while the document is nothing but that page (no definition,
// not formed): the two are one item to the user.
Qel::CUnicodeString GetDocumentComment(FormsController::IDocument* document);
void SetDocumentComment(FormsController::IDocument* document, const Qel::CUnicodeString& comment);

// The base of the document pages: they hear of the documents through their batches' document collections.
class CDocumentPageBase : public CSettingsItemPage<FormsController::IDocument> {
public:
  using CSettingsItemPage::CSettingsItemPage;
  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::IDocument* document) override;
  bool IsNotifySourceGone(Qel::IObject* source) override;
};

// Number, identifier, definition, pages, who opened and modified the documents, and their comment (written back).
class CDocumentGeneralPage : public CDocumentPageBase {
public:
  CDocumentGeneralPage();
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  bool SaveData() override;
  bool OnInitDialog() override;

private:
  CMultiText m_number, m_externalId, m_pages, m_openedBy, m_modifiedBy, m_comment, m_definition;
  QIcon m_icon;
};

// Processing state, recognition statistics and, for one document, its processing messages; shown, never written.
class CDocumentProcessingPage : public CDocumentPageBase {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_MESSAGES = 1591 };
  CDocumentProcessingPage();
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  bool OnInitDialog() override;
  CProcessingMessageList& GetMessages() { return m_messages; }

private:
  void OnMessageKeyDown(Wex::NMHDR* header, Wex::LRESULT* result);
  Wex::LRESULT OnDestroyPage(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled);

  CMultiText m_assembled, m_recognized, m_firstStage, m_secondStage, m_detail, m_recognizedChars, m_uncertainChars,
      m_verificationChars;
  CProcessingMessageList m_messages;
};

// The registration parameters of one document, edited in the grid; with several documents the grid shows that
// they are several and nothing is written.
class CDocumentRegistrationParametersPage : public CDocumentPageBase {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_PARAMETERS = 2309, IDC_ADD = 2358, IDC_DELETE = 2310 };
  CDocumentRegistrationParametersPage();
  bool OnInitDialog() override;
  bool SaveData() override;
  bool Apply() override;
  void DoUpdateUI() override;
  CRegistrationParamsCtrl& GetGrid() { return m_grid; }
  // A validator station in the corrector role only reads the parameters.
  static bool IsEditableAtThisStation();

private:
  bool CanDeleteParameters() const;
  void OnAdd();
  void OnDelete();
  void OnGridKeyDown(Wex::NMHDR* header, Wex::LRESULT* result);
  // The sheet gives its pages no idle pass: Delete follows the grid's selection as it changes.
  void OnGridItemChanged(Wex::NMHDR*, Wex::LRESULT*) { DoUpdateUI(); }

  Qel::CArray<CRegistrationParamInfo> m_records;
  CRegistrationParamsCtrl m_grid;
  bool m_editable = true;
};
