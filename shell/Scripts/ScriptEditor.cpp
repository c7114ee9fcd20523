/*
 * Runs a modal window in which one source editor serves several scripts in turn. ShowCurrentHolder
 * loads the holder at m_current into the editor and the language box, and StoreCurrentHolder
 * carries the edits back, so it has to run before m_current changes and before a check or save.
 * Text thus moves from the editor to a holder, and from there to the holder's engine object once
 * CheckAll has found no fault and SaveAll runs. The rule testing view hides the editor behind a
 * result list and runs the first holder's script. EditRuleScript wraps all this for one rule,
 * working on a copy that is written back after a save.
 */
#include "Scripts/ScriptEditor.h"

#include "EngineDefinitions.h"
#include "EngineDocumentTree.h"
#include "EngineUndo.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelObject.h"
#include "QelSetup.h"
#include "Scripts/MemberCompletion.h"
#include "Scripts/SourceEditor.h"

#include <QBoxLayout>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>
#include <QWidget>

using namespace Wex;
using namespace FormsController;

WEX_MESSAGE_MAP(CScriptEditor, Wex::CDialog,
                {MapControl(BN_CLICKED, CScriptEditor::ID_SCRIPT_CHECK, &CScriptEditor::OnCheck),
                 MapControl(BN_CLICKED, CScriptEditor::ID_SCRIPT_SAVE, &CScriptEditor::OnSave),
                 MapControl(BN_CLICKED, CScriptEditor::ID_RULE_TESTING_VIEW, &CScriptEditor::ShowRuleTestingView),
                 MapControl(BN_CLICKED, CScriptEditor::ID_SOURCE_VIEW, &CScriptEditor::ShowSourceView),
                 MapControl(CBN_SELCHANGE, CScriptEditor::IDC_SCRIPT_BOX, &CScriptEditor::OnScriptSelected),
                 MapControl(CBN_SELCHANGE, CScriptEditor::IDC_LANGUAGE_BOX, &CScriptEditor::OnLanguageSelected),
                 MapMessage(WM_DESTROY, &CScriptEditor::OnDestroy)})

namespace {
// ShowCurrentHolder looks a holder's language up among these names and raises an internal error
// when it is not there, so a holder must report its language in one of these spellings.
const char* const ScriptEditorLanguages[] = {"JScript", "VBScript"};

// OnInitDialog reads the window placement from this section and OnCancel writes it there; both
// must use the same section and key names.
constexpr const char* ScriptEditorSection = "Shell\\Script";

// One test covers two failures: qobject_cast answers null both for a missing control and for a
// control that is no combo box.
QComboBox* ScriptEditorCombo(const CScriptEditor& dialog, UINT id) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
  if (!combo) Qel::GenerateInternalError();
  return combo;
}
}  // namespace

// The window works on the caller's holders by reference, so they must outlive it. At least one is
// required because m_current starts at 0 and is used as an index without a further test. The
// testing context is copied, so the caller's own may go away, but it must name both a rule and a
// document.
CScriptEditor::CScriptEditor(CScriptHolders& holders, const CRuleTestingContext* testing)
    : CDialog("IDD_RUL_SCRIPT_EDITOR"), m_holders(holders) {
  if (m_holders.empty()) Qel::GenerateInternalError();
  if (testing) {
    if (!testing->rule || !testing->document) Qel::GenerateInternalError();
    m_testing = *testing;
  }
}

CScriptEditor::~CScriptEditor() {
  // The window goes first: its WM_DESTROY handler still reloads the holders through this object.
  if (IsWindow()) DestroyWindow();
  // Scripts that were never shown have a null entry here, since their text is made on first show.
  for (const Qel::CPtr<IText>& text : m_texts)
    if (text) text->SetUndoStack(nullptr);
}

bool CScriptEditor::OnInitDialog() {
  // The placement the editor had when it was last closed; a stored rectangle that is no window size keeps the
  // template's.
  const QRect placement = Qel::CSetup<Qel::CRect>(ScriptEditorSection, "ScriptEditorRect", Qel::CRect()).Get().Q();
  // Both limits are inclusive: 200 by 150 is taken, while 199 by 600 leaves the template's size.
  if (placement.width() >= 200 && placement.height() >= 150 && placement.width() <= 16384 &&
      placement.height() <= 16384)
    GetSafeHwnd()->setGeometry(placement);
  if (Qel::CSetup<bool>(ScriptEditorSection, "ScriptEditorIsMaximized", false).Get())
    GetSafeHwnd()->setWindowState(GetSafeHwnd()->windowState() | Qt::WindowMaximized);
  QWidget* placeholder = GetDlgItem(IDC_WORK_AREA);
  if (!placeholder) Qel::GenerateInternalError();
  // One empty slot per holder has to exist before ShowCurrentHolder runs, as it indexes m_texts by
  // m_current.
  m_texts.assign(m_holders.size(), nullptr);
  m_editor = std::make_unique<CSourceEditor>();
  if (!m_editor->Create(GetSafeHwnd(), Qel::CRect(placeholder->geometry()))) Qel::GenerateInternalError();
  QWidget* editor = m_editor->GetSafeHwnd();
  // The editor takes the placeholder's place in the layout, and its control id.
  if (QLayout* layout = GetSafeHwnd()->layout()) {
    // Qt hands the replaced layout item back to the caller to delete. That item does not own the
    // placeholder widget, which is deleted separately below.
    if (QLayoutItem* replaced = layout->replaceWidget(placeholder, editor, Qt::FindChildrenRecursively))
      delete replaced;
  }
  delete placeholder;
  // The id is given only after the placeholder is gone, so the two never bear it at the same time.
  m_editor->SetDlgCtrlID(IDC_WORK_AREA);

  QComboBox* scripts = ScriptEditorCombo(*this, IDC_SCRIPT_BOX);
  // Each entry carries its holder's index as item data, which OnScriptSelected reads back. Entries
  // are added in holder order, so an entry's position equals that index, and SelectHolder relies
  // on this when it sets the box.
  for (size_t i = 0; i < m_holders.size(); ++i) scripts->addItem(m_holders[i]->GetCaption().Q(), int(i));
  scripts->setCurrentIndex(m_current);
  QComboBox* languages = ScriptEditorCombo(*this, IDC_LANGUAGE_BOX);
  for (const char* language : ScriptEditorLanguages) languages->addItem(QString::fromLatin1(language));
  // Both boxes must be filled by now: the holder's language is searched for in the language box,
  // and an empty box would end in an internal error.
  ShowCurrentHolder();
  // Without something to test on, the testing commands are not offered at all.
  for (UINT id : {UINT(ID_RULE_TESTING_VIEW), UINT(ID_SOURCE_VIEW)})
    if (QWidget* button = GetDlgItem(id)) button->setVisible(m_testing.has_value());
  CDialog::OnInitDialog();
  // The text takes the keys from the start: answering true would hand the focus to the first button, where Return
  // checks the script instead of starting a line.
  m_editor->SetFocus();
  return false;
}

// Loads the holder at m_current into the controls. It overwrites what the editor shows, so
// SelectHolder stores the previous script first.
void CScriptEditor::ShowCurrentHolder() {
  CCommonScriptHolder& holder = *m_holders[size_t(m_current)];
  QComboBox* languages = ScriptEditorCombo(*this, IDC_LANGUAGE_BOX);
  const int language = languages->findText(holder.GetLanguage().Q());
  if (language < 0) Qel::GenerateInternalError();
  {
    // Signals are held back so that setting the box here does not pass for a choice of the user
    // and run OnLanguageSelected.
    const QSignalBlocker quiet(languages);
    languages->setCurrentIndex(language);
  }
  Qel::CPtr<IText>& text = m_texts[size_t(m_current)];
  // The engine text is made from the holder's text only the first time. Later visits reuse it,
  // which is how the undo history of a script survives switching to another and back.
  if (!text) {
    text = CSourceEditor::MakeEngineText(holder.GetText().Q());
    Qel::CPtr<IUndoStack> undo = Qel::CreateObject<IUndoStack>("Quorvant9Controller.UndoStack");
    if (!undo) Qel::GenerateInternalError();
    // The stack is attached after the text has its content, so filling it is not a step the user
    // could undo.
    text->SetUndoStack(undo.Get());
  }
  m_editor->SetText(text.Get());
  m_editor->SetReadOnly(holder.IsReadOnly());
  m_editor->SetLanguage(holder.GetLanguage().Q());
  m_editor->SetScriptContext(holder.GetContext());
  if (CMemberCompletion* completion = m_editor->GetMemberCompletion()) completion->SetAliasNames(m_aliases);
}

// Moves the editor's text and the chosen language into the current holder; the engine object
// behind the holder is not written yet. A read-only holder is left out because its setters raise
// an internal error.
void CScriptEditor::StoreCurrentHolder() {
  CCommonScriptHolder& holder = *m_holders[size_t(m_current)];
  if (holder.IsReadOnly()) return;
  holder.SetLanguage(ScriptEditorCombo(*this, IDC_LANGUAGE_BOX)->currentText());
  holder.SetText(m_editor->GetText());
  // From here on the holder accounts for the change and the editor no longer does, which is why
  // IsModified asks both.
  m_editor->MarkSaved();
}

// Choosing the current script again does nothing, not even a store. For another one the order
// matters: StoreCurrentHolder writes to the holder at m_current, so with the index changed first
// the old text would land in the new script.
void CScriptEditor::SelectHolder(int index) {
  if (index < 0 || size_t(index) >= m_holders.size()) Qel::GenerateInternalError();
  if (index == m_current) return;
  StoreCurrentHolder();
  m_current = index;
  QComboBox* scripts = ScriptEditorCombo(*this, IDC_SCRIPT_BOX);
  // After a choice in the box it already stands at this index. It lags behind when the call comes
  // from elsewhere, as when ShowCheckResult turns to the failing script.
  if (scripts->currentIndex() != index) {
    const QSignalBlocker quiet(scripts);
    scripts->setCurrentIndex(index);
  }
  ShowCurrentHolder();
}

void CScriptEditor::OnScriptSelected() {
  const int entry = ScriptEditorCombo(*this, IDC_SCRIPT_BOX)->currentIndex();
  if (entry >= 0) SelectHolder(ScriptEditorCombo(*this, IDC_SCRIPT_BOX)->itemData(entry).toInt());
  m_editor->SetFocus();
}

// The language reaches the holder at once, whereas the text waits for StoreCurrentHolder. Changing
// only the language therefore counts as a modification, since the holder compares it with its
// source.
void CScriptEditor::OnLanguageSelected() {
  CCommonScriptHolder& holder = *m_holders[size_t(m_current)];
  const Qel::CUnicodeString language = ScriptEditorCombo(*this, IDC_LANGUAGE_BOX)->currentText();
  if (!holder.IsReadOnly()) holder.SetLanguage(language);
  m_editor->SetLanguage(language.Q());
  m_editor->SetFocus();
}

bool CScriptEditor::IsModified() {
  if (m_editor && m_editor->IsModified()) return true;
  for (const auto& holder : m_holders)
    if (!holder->IsReadOnly() && holder->IsModified()) return true;
  return false;
}

// The answer runs opposite to the holders' Check: true means a script failed. With holder 0
// passing, holder 1 read-only and holder 2 failing, failing becomes 2 and the answer is true. When
// all pass, failing keeps the caller's value.
bool CScriptEditor::CheckAll(Qel::CArray<Qel::CUnicodeString>& errors, Qel::CArray<Qel::CUnicodeString>& texts,
                             int& failing) {
  errors.clear();
  texts.clear();
  StoreCurrentHolder();
  for (size_t i = 0; i < m_holders.size(); ++i) {
    if (m_holders[i]->IsReadOnly()) continue;
    if (!m_holders[i]->Check(errors, texts)) {
      failing = int(i);
      return true;
    }
  }
  return false;
}

// Writes what the holders have, not what the editor shows, so CheckAll must come first: it stores
// the current script and finds faults. m_saved is never reset, so a later edit that is discarded
// does not undo an earlier save.
void CScriptEditor::SaveAll() {
  for (const auto& holder : m_holders)
    if (!holder->IsReadOnly()) holder->Save();
  m_saved = true;
}

void CScriptEditor::OnSave() {
  if (!IsModified()) return;
  Qel::CArray<Qel::CUnicodeString> errors, texts;
  int failing = -1;
  if (!CheckAll(errors, texts, failing))
    SaveAll();
  else
    ShowCheckResult(false, errors, texts, failing);
}

void CScriptEditor::OnCheck() {
  // In the testing view the same button runs the test again instead of checking the source.
  if (m_testingShown) {
    RunRuleTest();
    return;
  }
  StoreCurrentHolder();
  Qel::CArray<Qel::CUnicodeString> errors, texts;
  const bool passed = m_holders[size_t(m_current)]->Check(errors, texts);
  ShowCheckResult(passed, errors, texts, m_current);
}

void CScriptEditor::ShowCheckResult(bool passed, const Qel::CArray<Qel::CUnicodeString>& errors,
                                    const Qel::CArray<Qel::CUnicodeString>& places, int index) {
  if (index < 0) Qel::GenerateInternalError();
  // This stores the script being left and makes the failing one current, so the caret below is set
  // in the right text.
  SelectHolder(index);
  // The caret goes to the place the message names, so that the user reads it beside the fault.
  if (!passed && !places.empty()) {
    const QStringList place = places[0].Q().split(QLatin1Char(':'));
    bool lineRead = false, columnRead = false;
    const int line = place.size() == 2 ? place[0].toInt(&lineRead) : 0;
    const int column = place.size() == 2 ? place[1].toInt(&columnRead) : 0;
    if (lineRead && columnRead && line >= 1 && column >= 1) m_editor->GoToLineAndColumn(line, column);
  }
  if (passed) {
    Qel::MessageBoxW(Qel::GetMessageText("MSG_RUL_SCRIPT_CHECK_PASSED"), Qel::MB_OK | Qel::MB_ICONINFORMATION, {},
                     GetSafeHwnd());
  } else {
    if (errors.empty()) Qel::GenerateInternalError();
    Qel::MessageBoxW(errors[0], Qel::MB_OK | Qel::MB_ICONEXCLAMATION,
                     Qel::GetMessageText("MSG_RUL_SCRIPT_CHECK_FAILED"), GetSafeHwnd());
  }
  m_editor->SetFocus();
}

// Closing from the testing view only leads back to the source. Otherwise unsaved changes raise the
// question: Yes closes the window only if every editable script passes its check, and No goes on
// to close, after which OnDestroy drops the edits.
void CScriptEditor::OnCancel() {
  if (m_testingShown) {
    ShowSourceView();
    return;
  }
  if (IsModified()) {
    switch (Qel::MessageBoxW(Qel::GetMessageText("MSG_RUL_SCRIPT_SAVING_REQUEST"),
                             Qel::MB_YESNOCANCEL | Qel::MB_ICONQUESTION, {}, GetSafeHwnd())) {
    case Qel::IDCANCEL:
      return;
    case Qel::IDYES: {
      Qel::CArray<Qel::CUnicodeString> errors, texts;
      int failing = -1;
      if (CheckAll(errors, texts, failing)) {
        ShowCheckResult(false, errors, texts, failing);
        return;
      }
      SaveAll();
      break;
    }
    case Qel::IDNO:
      break;
    default:
      Qel::GenerateInternalError();
    }
  }
  QWidget* window = GetSafeHwnd();
  // The placement is stored only once closing is settled. For a maximized window the normal
  // geometry is kept beside the flag, so that restoring it next time leads to the former size and
  // not to the full screen.
  Qel::CSetup<bool>(ScriptEditorSection, "ScriptEditorIsMaximized", false).Set(window->isMaximized());
  Qel::CSetup<Qel::CRect>(ScriptEditorSection, "ScriptEditorRect", Qel::CRect())
      .Set(Qel::CRect(window->isMaximized() ? window->normalGeometry() : window->geometry()));
  CDialog::OnCancel();
}

void CScriptEditor::DoUpdateUI() {
  // There may be no editor yet, as it is made in OnInitDialog.
  if (!m_editor) return;
  const bool editable = !m_holders[size_t(m_current)]->IsReadOnly();
  if (QWidget* languages = GetDlgItem(IDC_LANGUAGE_BOX)) languages->setEnabled(editable && !m_testingShown);
  if (QWidget* scripts = GetDlgItem(IDC_SCRIPT_BOX)) scripts->setEnabled(!m_testingShown);
  if (QWidget* save = GetDlgItem(ID_SCRIPT_SAVE)) save->setEnabled(IsModified());
  if (QWidget* testing = GetDlgItem(ID_RULE_TESTING_VIEW)) testing->setEnabled(m_testing && !m_testingShown);
  if (QWidget* source = GetDlgItem(ID_SOURCE_VIEW)) source->setEnabled(m_testingShown);
  if (m_testingShown) {
    SetDlgItemText(IDC_LINE_PANE, QString());
    SetDlgItemText(IDC_COLUMN_PANE, QString());
    return;
  }
  SetDlgItemText(IDC_LINE_PANE,
                 Qel::CError("MSG_RUL_STATUSBAR_LINE", {QString::number(m_editor->GetCaretLine())}).GetMessageText());
  SetDlgItemText(
      IDC_COLUMN_PANE,
      Qel::CError("MSG_RUL_STATUSBAR_COLUMN", {QString::number(m_editor->GetCaretColumn())}).GetMessageText());
}

void CScriptEditor::ShowRuleTestingView() {
  if (m_testingShown || !m_testing) Qel::GenerateInternalError();
  // The test runs what was saved: a script that does not pass its check is never run.
  OnSave();
  if (IsModified()) return;
  m_editor->HideFindDialog();
  QWidget* editor = m_editor->GetSafeHwnd();
  if (!m_testResults) {
    m_testResults = new QListWidget(GetSafeHwnd());
    m_testResults->setProperty("ctrlId", uint(IDC_RULE_TEST_RESULTS));
    m_testResults->setWordWrap(true);
    if (auto* layout = qobject_cast<QBoxLayout*>(GetSafeHwnd()->layout())) {
      // The list goes right behind the editor, at position 3 if the editor is at 2. Only one of
      // the two is visible at a time, so they share the same place.
      const int at = layout->indexOf(editor);
      layout->insertWidget(at < 0 ? 1 : at + 1, m_testResults, 1);
    }
  }
  m_testingShown = true;
  editor->hide();
  m_testResults->show();
  RunRuleTest();
  m_testResults->setFocus();
}

void CScriptEditor::ShowSourceView() {
  if (!m_testingShown) Qel::GenerateInternalError();
  m_testingShown = false;
  m_testResults->hide();
  m_editor->GetSafeHwnd()->show();
  m_editor->SetFocus();
}

// The test takes the first holder's script, whichever script was being edited, and reads it from
// the holder. The save in ShowRuleTestingView has brought that holder up to date.
void CScriptEditor::RunRuleTest() {
  if (!m_testing || !m_testResults) Qel::GenerateInternalError();
  // The rule's own script is the first holder's.
  const CCommonScriptHolder& script = *m_holders.front();
  QStringList lines{Qel::CError("MSG_RUL_RULE_TEST_DOCUMENT", {m_testing->document->GetName()}).GetMessageText().Q()};
  try {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const CRuleTestResult result = TestRuleScript(m_testing->document.Get(), m_testing->rule.Get(),
                                                  script.GetLanguage().Q(), script.GetText().Q());
    QApplication::restoreOverrideCursor();
    for (const QString& error : result.errors)
      lines << Qel::CError("MSG_RUL_RULE_TEST_ERROR", {error}).GetMessageText().Q();
    for (const QString& warning : result.warnings)
      lines << Qel::CError("MSG_RUL_RULE_TEST_WARNING", {warning}).GetMessageText().Q();
    if (result.errors.isEmpty() && result.warnings.isEmpty())
      lines << Qel::GetMessageText("MSG_RUL_RULE_TEST_PASSED").Q();
  } catch (const Qel::CError& e) {
    QApplication::restoreOverrideCursor();
    // An engine error that breaks the test off is shown as a line after the document's name, like
    // a finding.
    lines << e.GetMessageText().Q();
  }
  m_testResults->clear();
  m_testResults->addItems(lines);
}

QStringList CScriptEditor::GetRuleTestLines() const {
  QStringList lines;
  // Before the first test there is no list, and the condition ends the loop at once with an empty
  // answer.
  for (int i = 0; m_testResults && i < m_testResults->count(); ++i) lines << m_testResults->item(i)->text();
  return lines;
}

LRESULT CScriptEditor::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  // Left unhandled so that the message goes on to its further handling.
  handled = false;
  // Edits that were not saved leave the holders with the window.
  for (const auto& holder : m_holders)
    if (!holder->IsReadOnly()) holder->Reload();
  return 0;
}

bool EditRuleScript(HWND parent, IRuleDef* rule, IDocument* testDocument) {
  if (!rule) Qel::GenerateInternalError();
  if (rule->GetRuleType().Q() != QLatin1String(RuleTypeScript)) {
    Qel::MessageBoxW(Qel::GetMessageText("MSG_RUL_EDIT_SCRIPT_NOT_SCRIPT_RULE"), Qel::MB_OK | Qel::MB_ICONINFORMATION,
                     {}, parent);
    return false;
  }
  // The editor works on this copy, so saving in the window changes the copy and the rule itself
  // stays as it was until StoreRuleScript.
  Qel::CPtr<IScript> script = CreateRuleScriptCopy(rule);
  CScriptHolders holders;
  if (Qel::CPtr<IDocumentTemplate> definition = rule->GetDocumentTemplate())
    AddDefinitionScriptHolders(definition.Get(), rule, holders);
  // The rule's own script is put in front after the others are collected, because
  // AddDefinitionScriptHolders replaces the array's content. It must be first: the editor opens on
  // index 0 and the test runs the first holder.
  holders.insert(
      holders.begin(),
      std::make_unique<CScriptHolder>(
          script.Get(), Qel::CError("MSG_RUL_RULE_SCRIPT", {rule->GetName()}).GetMessageText(), SC_Rule, false));
  const CRuleTestingContext testing{Qel::CPtr<IRuleDef>(rule), Qel::CPtr<IDocument>(testDocument)};
  CScriptEditor editor(holders, testDocument ? &testing : nullptr);
  editor.DoModal(parent);
  if (!editor.IsSaved()) return false;
  StoreRuleScript(rule, script.Get());
  return true;
}
