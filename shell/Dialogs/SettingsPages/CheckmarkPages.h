#pragma once
// The data-type pages of check marks in the settings sheet.
//
// A stand-alone check mark: how its value reads as text (1 and 0, Yes and No, True and False, or two texts of the
// user's own), for one or several check marks at once. Check marks of a group are edited on their group's pages.
//
// A checkmark group: whether it may be empty and hold several marks, whether a count breaking that is only a
// warning; and for one group the order, names and export names of its marks and its texts of no mark and of several.
//
// A selected block stands for its check mark, a grouped check mark for its group.

#include "Dialogs/Settings/RecognitionOptionGroups.h"
#include "Dialogs/Settings/SettingsPage.h"
#include "EngineDefinitions.h"

#include "WexDialog.h"

#include <vector>

class QTableWidget;
class QTableWidgetItem;

// Registers the pages under their catalogue names.
void RegisterCheckmarkPages();

class CCheckmarkTemplateFieldDataTypePage : public CSettingsItemPage<FormsController::ITemplateNode> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_DIGITS = 1776,
    IDC_YES_NO = 1777,
    IDC_TRUE_FALSE = 1778,
    IDC_OWN_TEXTS = 1779,
    IDC_CHECKED_TEXT = 1451,
    IDC_UNCHECKED_TEXT = 1452,
  };

  CCheckmarkTemplateFieldDataTypePage();

  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override;
  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::ITemplateNode* field) override;
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  bool Apply() override;

  int GetValueForm(bool* uniform = nullptr) const {
    if (uniform) *uniform = m_formUniform;
    return m_form;
  }

private:
  int m_form = 0;
  bool m_formUniform = true;
  Qel::CUnicodeString m_checked;
  bool m_checkedUniform = true;
  Qel::CUnicodeString m_unchecked;
  bool m_uncheckedUniform = true;
};

// One row of a group's marks: a mark with the name shown and the export name of its position, or (mark null) one of
// the two rows of the group's special texts, which are always last.
struct CCheckmarkRow {
  Qel::CUnicodeString name;
  Qel::CUnicodeString exportName;
  Qel::CPtr<FormsController::ITemplateNode> mark;
};

// Edits the name and export name of one row in place.
class CCheckmarkNamesDialog : public Wex::CDialog {
public:
  enum : Wex::UINT { IDC_NAME = 1942, IDC_EXPORT_NAME = 1943 };
  explicit CCheckmarkNamesDialog(CCheckmarkRow* row);
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;

private:
  CCheckmarkRow* m_row;
};

class CCheckmarkGroupTemplateFieldDataTypePage : public CSettingsItemPage<FormsController::ITemplateNode> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_EMPTY_ALLOWED = 1780,
    IDC_SEVERAL_ALLOWED = 1781,
    IDC_MARKS = 1782,
    IDC_UP = 1783,
    IDC_DOWN = 1784,
    IDC_NAMES = 1785,
    IDC_WARNINGS = 2025,
  };

  CCheckmarkGroupTemplateFieldDataTypePage();

  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override;
  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::ITemplateNode* field) override;
  bool OnInitDialog() override;
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  bool Apply() override;
  void AttachObjects() override;
  void DetachObjects() override;
  void OnCollectionChanged(Qel::IObject* source, const CElements* added, const CElements* removed,
                           const CElements* changed) override;
  void OnCollectionReset(Qel::IObject* source) override;

  void OnUp() { Move(-1); }
  void OnDown() { Move(1); }
  void OnNames();
  // A row's name typed in place: trimmed, an empty one gives the mark's own name back.
  void RenameRow(int row, const QString& text);

  const std::vector<CCheckmarkRow>& GetRows() const { return m_rows; }
  QTableWidget* Marks() const;
  int SelectedRow() const;
  void SelectRow(int row);

private:
  void Move(int step);
  void FillList();
  bool IsMarkRow(int row) const { return row >= 0 && row < int(m_rows.size()) - 2; }

  std::vector<CCheckmarkRow> m_rows;
  Qel::CPtr<FormsController::ITemplateNodes> m_watched;
  bool m_filling = false;
  bool m_emptyAllowed = true, m_emptyAllowedUniform = true;
  bool m_severalAllowed = false, m_severalAllowedUniform = true;
  bool m_warnings = false, m_warningsUniform = true;
};

// The Recognition page of check marks and checkmark groups: the kind of mark, whether its frame is printed on the
// form (not for the automatic kind) and the image preprocessing. A check mark of a group stands for its group.
class CCheckmarkTemplateFieldRecognitionPage : public CSettingsItemPage<FormsController::ITemplateNode> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_TYPE = 1313, IDC_TYPE_OPTION = 1222 };

  CCheckmarkTemplateFieldRecognitionPage();

  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override;
  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::ITemplateNode* field) override;
  bool OnInitDialog() override;
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  bool Apply() override;

  std::intptr_t SelectedType() const;

private:
  std::intptr_t m_type = 1;
  bool m_typeDefined = true;
  bool m_option = false;
  bool m_optionDefined = true;
  bool m_someAutomatic = false;
  CImagePreprocessingGroup m_preprocessing{false};
};
