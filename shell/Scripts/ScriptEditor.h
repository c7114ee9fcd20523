#pragma once
// The script editor: one modal window over an array of script holders, with a box to switch between the scripts,
// the language box, the source editor, Check, Save and the close question. Each script keeps its own engine text
// and undo history for the whole run; nothing reaches the holders' engine objects before every editable script
// passes its check.

#include "EngineObjects.h"
#include "Scripts/ScriptHolder.h"
#include "WexDialog.h"

#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class CSourceEditor;
class QListWidget;

// What the rule testing view runs: the rule whose script the first holder edits, and a document of its definition.
struct CRuleTestingContext {
  Qel::CPtr<FormsController::IRuleDef> rule;
  Qel::CPtr<FormsController::IDocument> document;
};

class CScriptEditor : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    ID_SCRIPT_CHECK = 0xA031,
    ID_SCRIPT_SAVE = 0xA032,
    ID_RULE_TESTING_VIEW = 0xA035,
    ID_SOURCE_VIEW = 0xA036,
    IDC_RULE_TEST_RESULTS = 1163,
    IDC_WORK_AREA = 1019,
    IDC_SCRIPT_BOX = 1162,
    IDC_LANGUAGE_BOX = 1084,
    IDC_MESSAGE_PANE = 0xA042,
    IDC_LINE_PANE = 0xA043,
    IDC_COLUMN_PANE = 0xA044,
  };
  // The holders stay the caller's; there must be at least one. Without a testing context there is no rule testing
  // view.
  explicit CScriptEditor(CScriptHolders& holders, const CRuleTestingContext* testing = nullptr);
  ~CScriptEditor() override;

  // Whether SaveAll ran: the caller's objects have the saved scripts.
  bool IsSaved() const { return m_saved; }
  int GetCurrentHolder() const { return m_current; }
  CSourceEditor* GetSourceEditor() const { return m_editor.get(); }

  void SelectHolder(int index);
  // The aliases a custom action's script names its fields by, offered by completion (set before it opens).
  void SetCompletionAliases(const QStringList& aliases) { m_aliases = aliases; }
  bool IsModified();
  // Stores the current script, then checks every editable one in order; true with the index of the first that
  // fails.
  bool CheckAll(Qel::CArray<Qel::CUnicodeString>& errors, Qel::CArray<Qel::CUnicodeString>& texts, int& failing);
  void SaveAll();
  void OnSave();
  void OnCheck();
  void OnScriptSelected();
  // Saves (each script checked first) and shows what the rule finds on the test document; stays in the source view
  // when a check fails.
  void ShowRuleTestingView();
  void ShowSourceView();
  bool IsRuleTestingViewShown() const { return m_testingShown; }
  // The lines the last test showed.
  QStringList GetRuleTestLines() const;
  void OnLanguageSelected();

  bool OnInitDialog() override;
  void OnCancel() override;
  void DoUpdateUI() override;

private:
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  void ShowCurrentHolder();
  void StoreCurrentHolder();
  // places: where each error is, "line:column" (or empty), as the check answers them.
  void ShowCheckResult(bool passed, const Qel::CArray<Qel::CUnicodeString>& errors,
                       const Qel::CArray<Qel::CUnicodeString>& places, int index);
  void RunRuleTest();

  CScriptHolders& m_holders;
  std::vector<Qel::CPtr<FormsController::IText>> m_texts;  // one per holder, made when first shown
  std::unique_ptr<CSourceEditor> m_editor;
  int m_current = 0;
  bool m_saved = false;
  std::optional<CRuleTestingContext> m_testing;
  QListWidget* m_testResults = nullptr;  // a child of the window, made on first use
  bool m_testingShown = false;
  QStringList m_aliases;
};

// Edits a Script rule's script, with the definition's other rule scripts for reference, in a modal script editor
// over the parent; what the editor saves is written to the rule. False when nothing was saved.
// With a test document of the rule's definition the editor offers the rule testing view.
bool EditRuleScript(Wex::HWND parent, FormsController::IRuleDef* rule,
                    FormsController::IDocument* testDocument = nullptr);
