#pragma once
// The script editor: one modal window over an array of script holders, with a box to switch between the scripts,
// the language box, the source editor, Check, Save and the close question. Each script keeps its own engine text
// and undo history for the whole run; nothing reaches the holders' engine objects before every editable script
// passes its check.

#include "Scripts/ScriptHolder.h"
#include "WexDialog.h"

#include <memory>
#include <vector>

class CSourceEditor;

class CScriptEditor : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    ID_SCRIPT_CHECK = 0xA031,
    ID_SCRIPT_SAVE = 0xA032,
    IDC_WORK_AREA = 1019,
    IDC_SCRIPT_BOX = 1162,
    IDC_LANGUAGE_BOX = 1084,
    IDC_MESSAGE_PANE = 0xA042,
    IDC_LINE_PANE = 0xA043,
    IDC_COLUMN_PANE = 0xA044,
  };
  // The holders stay the caller's; there must be at least one.
  explicit CScriptEditor(CScriptHolders& holders);
  ~CScriptEditor() override;

  // Whether SaveAll ran: the caller's objects have the saved scripts.
  bool IsSaved() const { return m_saved; }
  int GetCurrentHolder() const { return m_current; }
  CSourceEditor* GetSourceEditor() const { return m_editor.get(); }

  void SelectHolder(int index);
  bool IsModified();
  // Stores the current script, then checks every editable one in order; true with the index of the first that
  // fails.
  bool CheckAll(Qel::CArray<Qel::CUnicodeString>& errors, Qel::CArray<Qel::CUnicodeString>& texts, int& failing);
  void SaveAll();
  void OnSave();
  void OnCheck();
  void OnScriptSelected();
  void OnLanguageSelected();

  bool OnInitDialog() override;
  void OnCancel() override;
  void DoUpdateUI() override;

private:
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  void ShowCurrentHolder();
  void StoreCurrentHolder();
  void ShowCheckResult(bool passed, const Qel::CArray<Qel::CUnicodeString>& errors, int index);

  CScriptHolders& m_holders;
  std::vector<Qel::CPtr<FormsController::IText>> m_texts;  // one per holder, made when first shown
  std::unique_ptr<CSourceEditor> m_editor;
  int m_current = 0;
  bool m_saved = false;
};

// Edits a Script rule's script, with the definition's other rule scripts for reference, in a modal script editor
// over the parent; what the editor saves is written to the rule. False when nothing was saved.
bool EditRuleScript(Wex::HWND parent, FormsController::IRuleDef* rule);
