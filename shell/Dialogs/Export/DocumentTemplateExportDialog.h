#pragma once
// The export profiles of one document definition in a sheet of their own, as the definition editor opens it: a
// list of the profiles (name, type, critical, enabled) to add to with the export settings wizard, change with the
// export settings dialog, rename, delete and switch on and off. The page edits copies; OK and Apply write them into
// the definition as one step of the editor's undo stack.

#include "Dialogs/Export/ExportProfiles.h"
#include "Dialogs/Export/ScriptExportPane.h"
#include "EngineUndo.h"
#include "Views/ContainerPage.h"
#include "WexListCtrl.h"

// The profile list of an export page: shows and changes the owner's profile array in place.
class CExportOptionsListCtrl : public Wex::CListCtrl {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : int { kNameColumn = 0, kTypeColumn = 1, kCriticalColumn = 2, kEnabledColumn = 3 };

  explicit CExportOptionsListCtrl(ExportSettings::CExportProfileArray& profiles) : m_profiles(profiles) {}

  // A read-only list shows its profiles and refuses flag toggles, renames and deletions.
  void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
  bool IsReadOnly() const { return m_readOnly; }

  // Puts the list in place of the page's stand-in control, with its columns and rows.
  void Init(Wex::UINT id, Wex::CPropertyPage* page);
  // Rows follow the array: surplus rows go, the others show their profile's name, missing ones are added.
  void Refresh();
  std::vector<int> GetSelectedRows() const;
  void ClearSelection();
  void SelectRow(int row);
  // The rectangle of a row's check box in the critical or enabled column (client coordinates).
  Qel::CRect GetFlagBoxRect(int row, int column) const;
  // Inverts a flag of a profile and marks the page modified.
  void ToggleFlag(int row, int column);
  // Delete: asks once, then removes the selected profiles from the last one down.
  void DeleteSelectedProfiles();
  // The end of a label edit: the rules of the profile names (trimmed, unique by " 2", " 3" ...).
  void RenameProfile(int row, const Qel::CUnicodeString& typed);

  void DrawItem(Wex::DRAWITEMSTRUCT* draw) override;
  // A column resized by its header keeps room for a check box.
  bool OnNotify(Wex::WPARAM wParam, Wex::LPARAM lParam, Wex::LRESULT* result) override;

private:
  Wex::LRESULT OnProfileButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnProfileKeyDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnProfileNotify(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  void MarkModified();

  ExportSettings::CExportProfileArray& m_profiles;
  Wex::CPropertyPage* m_page = nullptr;
  bool m_drawing = false;
  bool m_readOnly = false;
};

class CDocumentTemplateExportSettingsPage : public CContainerPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_PROFILES = 2142,
    IDC_PLACEHOLDER = 1102,
    IDC_EXPORT_FLAG = 2126,
    IDC_ADD = 2143,
    IDC_EDIT = 1101,
    IDC_DELETE = 0xE120,
    IDC_RENAME = 2144,
  };
  explicit CDocumentTemplateExportSettingsPage(FormsController::IDocumentTemplate* definition);
  ~CDocumentTemplateExportSettingsPage() override;

  bool OnInitDialog() override;
  void DoUpdateUI() override;
  // The dialog writes; the page's own apply only lets the sheet go on.
  bool OnApply() override { return true; }

  // Writes the copies into the definition: the export flag (not for server projects), the profiles that differ,
  // and the export module.
  void WriteDefinition();

  void OnAdd();
  void OnEdit();
  void OnDelete();
  void OnRename();
  void ShowSelectionPane();

  ExportSettings::CExportProfileArray& GetProfiles() { return m_profiles; }
  FormsController::IDocumentTemplate* GetDefinition() const { return m_definition.Get(); }
  CExportOptionsListCtrl& GetList() { return m_list; }
  FormsController::IScriptUnit* GetExportScript() const { return m_exportScript.Get(); }
  bool IsServerProject() const { return m_serverProject; }

private:
  void OnUpdateEdit(Wex::CCmdUI* ui);
  void OnUpdateSelection(Wex::CCmdUI* ui);
  void OnProfileDoubleClick(Wex::NMHDR*, Wex::LRESULT*) { OnEdit(); }
  void OnProfileItemChanged(Wex::NMHDR* header, Wex::LRESULT*);

  // The array first: the list holds it by reference.
  ExportSettings::CExportProfileArray m_profiles;
  CExportOptionsListCtrl m_list;
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  Qel::CPtr<FormsController::IScriptUnit> m_exportScript;
  bool m_serverProject = false;
};

class CDocumentTemplateExportDialog : public Wex::CPropertySheet {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CDocumentTemplateExportDialog(FormsController::IDocumentTemplate* definition, FormsController::IUndoStack* undo);
  ~CDocumentTemplateExportDialog() override;

  CDocumentTemplateExportSettingsPage& GetPage() { return m_page; }
  // Asks when no profile is critical, then writes the page's copies as one undo step; false: the user kept the
  // dialog open, nothing written.
  bool ApplyDialog();

  void OnOK() override;

private:
  void OnApplyCommand();

  CDocumentTemplateExportSettingsPage m_page;
  Qel::CPtr<FormsController::IUndoStack> m_undo;
};
