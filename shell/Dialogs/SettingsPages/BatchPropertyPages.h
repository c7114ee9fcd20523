#pragma once
// The pages of the settings sheet for selected batches.

#include "Dialogs/Settings/PropertyPageTools.h"
#include "Dialogs/Settings/SettingsPage.h"
#include "EngineObjects.h"

#include <QIcon>

// Registers the batch pages under their catalogue names.
void RegisterBatchPropertyPages();

// A batch name passes the names test of every object (Shared/ObjectNames.h).
bool IsValidBatchName(const Qel::CUnicodeString& name);

// Name, type, priority, contents and comment of the batches; the name (of one batch) and the comment are
// written back.
class CBatchGeneralPage : public CSettingsItemPage<FormsController::IBatch> {
public:
  CBatchGeneralPage();

  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::IBatch* batch) override;
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  bool SaveData() override;
  bool OnInitDialog() override;

  // True when the page's one batch already has the name or no batch of its collection has it.
  bool IsBatchNameUnique(const Qel::CUnicodeString& name) const;

private:
  CMultiText m_name, m_contents, m_priority, m_batchType, m_comment;
  QIcon m_icon;
};

// Documents of the batches by processing state and what recognition read in them; shown, never written.
class CBatchProcessingPage : public CSettingsItemPage<FormsController::IBatch> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_MESSAGES = 1595 };
  CBatchProcessingPage();

  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::IBatch* batch) override;
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  bool OnInitDialog() override;
  CProcessingMessageList& GetMessages() { return m_messages; }

private:
  void OnMessageKeyDown(Wex::NMHDR* header, Wex::LRESULT* result);
  Wex::LRESULT OnDestroyPage(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled);

  CMultiText m_assembled, m_read, m_verified, m_exported, m_recognizedChars, m_uncertainChars, m_verificationChars;
  CProcessingMessageList m_messages;
};

// The registration parameters of one batch, edited in the grid; with several batches the grid shows that they are
// several and nothing is written.
class CBatchRegistrationParametersPage : public CSettingsItemPage<FormsController::IBatch> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_PARAMETERS = 2258, IDC_ADD = 2358, IDC_DELETE = 2310 };
  CBatchRegistrationParametersPage();

  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::IBatch* batch) override;
  bool OnInitDialog() override;
  bool ValidateData() override;
  bool SaveData() override;
  bool Apply() override;
  void DoUpdateUI() override;
  CRegistrationParamsCtrl& GetGrid() { return m_grid; }

private:
  bool CanDeleteParameters() const;
  void OnAdd();
  void OnDelete();
  void OnGridKeyDown(Wex::NMHDR* header, Wex::LRESULT* result);
  // The sheet gives its pages no idle pass: Delete follows the grid's selection as it changes.
  void OnGridItemChanged(Wex::NMHDR*, Wex::LRESULT*) { DoUpdateUI(); }

  Qel::CArray<CRegistrationParamInfo> m_records;
  CRegistrationParamsCtrl m_grid;
};

// What a batch holds, as its General page and the batch window's status bar say it ("1 page in 3 documents").
Qel::CUnicodeString FormatBatchContents(int pages, int documents);
