/*
 * Shows an export script with its language, hands it to the modal script editor and writes the
 * result into the export options. CScriptExportPart keeps a working IScript filled from the
 * options when it is constructed; the controls show that script or change its language, and
 * StoreLanguage copies both back. CScriptExportOptionsDialog forwards data exchange and clicks to
 * its part and adds two check boxes for the allowed documents. The field path helper shares no
 * state with either.
 */
#include "Dialogs/Export/ScriptExportPane.h"

#include "Views/NestedDialog.h"

#include "QelArchive.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelObject.h"
#include "ScriptExport.h"
#include "Scripts/ScriptEditor.h"
#include "Scripts/ScriptHolder.h"

using namespace FormsController;

namespace {

// Holds name, language and text as its own values, so the setters change this object and not the
// unit it was built from.
class CExportScriptCopy : public IScriptUnit {
public:
  explicit CExportScriptCopy(IScriptUnit& unit)
      : m_name(unit.GetName()), m_language(unit.GetLanguage()), m_text(unit.GetText()) {}
  Qel::CUnicodeString GetClassName() const override { return "Quorvant.Shell.ExportScriptCopy"; }
  Qel::CUnicodeString GetName() const override { return m_name; }
  Qel::CUnicodeString GetLanguage() const override { return m_language; }
  void SetLanguage(const Qel::CUnicodeString& language) override { m_language = language; }
  Qel::CUnicodeString GetText() const override { return m_text; }
  void SetText(const Qel::CUnicodeString& text) override { m_text = text; }
  // Each check builds a fresh engine script from the current language and text, so a change made
  // just before is already covered.
  bool Check(Qel::CArray<Qel::CUnicodeString>& errors, Qel::CArray<Qel::CUnicodeString>& texts) const override {
    Qel::CPtr<IScript> script = Qel::CreateObject<IScript>("ScriptingSupport.Script");
    script->SetLanguage(m_language);
    script->SetText(m_text);
    return script->Check(errors, texts);
  }
  void Serialize(Qel::CArchive& archive) override {
    archive << m_name;
    archive << m_language;
    archive << m_text;
  }

private:
  Qel::CUnicodeString m_name, m_language, m_text;
};

}  // namespace

Qel::CPtr<IScriptUnit> CopyOfExportScript(IScriptUnit& unit) { return Qel::MakeObject<CExportScriptCopy>(unit); }

namespace ExportSettings {

namespace {

// Adds the node before its children and hands its full path down as the next parent. A section A
// with child B that holds C gives A, A\B, A\B\C; the empty parent of the first level avoids a
// leading backslash. A null child collection ends the recursion.
void CollectFieldPaths(ITemplateNode* node, const QString& parent, QStringList& paths) {
  const QString path = parent.isEmpty() ? node->GetName().Q() : parent + u'\\' + node->GetName().Q();
  paths << path;
  if (const Qel::CPtr<ITemplateNodes> children = node->GetChildNodes())
    for (int i = 0; i < children->GetCount(); ++i) CollectFieldPaths(children->GetAt(i).Get(), path, paths);
}

}  // namespace

QStringList CollectDefinitionFieldPaths(IDocumentTemplate* definition) {
  QStringList paths;
  if (!definition) return paths;
  const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  for (int i = 0; i < sections->GetCount(); ++i) CollectFieldPaths(sections->GetAt(i).Get(), {}, paths);
  return paths;
}

// No control is touched here, as the owner's window may not exist yet; Exchange fills the controls
// when it loads. The definition is kept as a plain pointer and the owner as a reference, so both
// must outlive the part.
CScriptExportPart::CScriptExportPart(Wex::CDialog& owner, IScriptExportOptions* options, IScriptUnit* exportUnit,
                                     IDocumentTemplate* definition)
    : m_owner(owner), m_options(options), m_unit(exportUnit), m_definition(definition) {
  if (!options || !definition) Qel::GenerateInternalError();
  m_script = Qel::CreateObject<IScript>("ScriptingSupport.Script");
  // The default goes into the working script alone; the options keep their empty language until
  // StoreLanguage or OnEdit writes to them.
  m_script->SetLanguage(options->GetScriptLanguage().IsEmpty() ? Qel::CUnicodeString("JScript")
                                                               : options->GetScriptLanguage());
  m_script->SetText(options->GetScriptText());
}

void CScriptExportPart::Show() {
  const QString language = m_script->GetLanguage().Q();
  m_owner.CheckDlgButton(IDC_JSCRIPT, language == QLatin1String("JScript") ? 1 : 0);
  m_owner.CheckDlgButton(IDC_VBSCRIPT, language == QLatin1String("VBScript") ? 1 : 0);
  m_owner.SetDlgItemText(IDC_TEXT, m_script->GetText().Q());
}

// With neither button checked the script keeps its language, so a third language, for which Show
// leaves both buttons clear, survives a save. The text comes from the working script and not from
// IDC_TEXT, which is display only.
void CScriptExportPart::StoreLanguage() {
  if (m_owner.IsDlgButtonChecked(IDC_JSCRIPT) == 1)
    m_script->SetLanguage("JScript");
  else if (m_owner.IsDlgButtonChecked(IDC_VBSCRIPT) == 1)
    m_script->SetLanguage("VBScript");
  m_options->SetScriptLanguage(m_script->GetLanguage());
  m_options->SetScriptText(m_script->GetText());
}

void CScriptExportPart::Exchange(Wex::CDataExchange& dx) {
  if (dx.IsLoading()) {
    Show();
  } else if (dx.IsValidating()) {
    // Works out the language StoreLanguage would set, but without storing it, so a refused script
    // leaves the working copy and the options as they were.
    const QString language = m_owner.IsDlgButtonChecked(IDC_JSCRIPT) == 1    ? QStringLiteral("JScript")
                             : m_owner.IsDlgButtonChecked(IDC_VBSCRIPT) == 1 ? QStringLiteral("VBScript")
                                                                             : m_script->GetLanguage().Q();
    QStringList messages;
    // A script of a language the engine does not run is refused here with the check's own words.
    if (!Export::CheckExportScript(language, m_script->GetText().Q(), &messages))
      dx.Fail(IDC_TEXT, Qel::CMessage("MSG_SH_EXPORT_SCRIPT_INVALID", Qel::CUnicodeString(messages.join(u'\n'))),
              false);
  } else if (dx.IsSaving()) {
    StoreLanguage();
  }
}

void CScriptExportPart::OnLanguageChanged() {
  // Read before StoreLanguage overwrites it; a click on the language already set, or a script with
  // no text, then brings no message.
  const Qel::CUnicodeString old = m_script->GetLanguage();
  StoreLanguage();
  if (m_script->GetLanguage() != old && !m_script->GetText().IsEmpty())
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_SCRIPT_LANGUAGE_CHANGED"), Qel::MB_OK | Qel::MB_ICONINFORMATION, {},
                     m_owner.GetSafeHwnd());
}

void CScriptExportPart::OnEdit() {
  // The chosen language must reach the script first, since the editor is given that same object.
  StoreLanguage();
  if (!m_unit) Qel::GenerateInternalError();
  CScriptHolders holders;
  holders.push_back(
      std::make_unique<CScriptHolder>(m_script.Get(), Qel::GetMessageText("MSG_RUL_EXPORT_SCRIPT"), SC_Export, false));
  holders.push_back(std::make_unique<CScriptUnitHolder>(
      m_unit.Get(), Qel::GetMessageText("MSG_RUL_EXPORT_SCRIPT_MODULE"), SC_ExportModule, false));
  // The rules module is shown for reference: a copy, so that nothing the editor does reaches it.
  if (auto* host = dynamic_cast<IScriptHost*>(m_definition))
    if (const auto units = host->GetScriptUnits())
      if (const auto rules = units->FindByName(RulesScriptModuleName)) {
        const auto copy = CopyOfExportScript(*rules);
        holders.push_back(std::make_unique<CScriptUnitHolder>(
            copy.Get(), Qel::GetMessageText("MSG_RUL_RULE_SCRIPT_MODULE"), SC_RulesModule, true));
      }
  // The definition's rule scripts come after these, read only (the call fills an array of its own).
  CScriptHolders others;
  AddDefinitionScriptHolders(m_definition, nullptr, others);
  for (auto& holder : others) holders.push_back(std::move(holder));
  CScriptEditor editor(holders);
  editor.DoModal(m_owner.GetSafeHwnd());
  // The editor works on the script itself, so its return value is not needed: the controls and
  // then the options are refreshed from the script however it was closed.
  Show();
  m_options->SetScriptLanguage(m_script->GetLanguage());
  m_options->SetScriptText(m_script->GetText());
}

}  // namespace ExportSettings

using namespace ExportSettings;

WEX_MESSAGE_MAP(
    CScriptExportOptionsDialog, Wex::CDialog,
    {Wex::MapControl(Wex::BN_CLICKED, CScriptExportPart::IDC_JSCRIPT, &CScriptExportOptionsDialog::OnLanguage),
     Wex::MapControl(Wex::BN_CLICKED, CScriptExportPart::IDC_VBSCRIPT, &CScriptExportOptionsDialog::OnLanguage),
     Wex::MapControl(Wex::BN_CLICKED, CScriptExportPart::IDC_EDIT, &CScriptExportOptionsDialog::OnEdit),
     Wex::MapControl(Wex::BN_CLICKED, CScriptExportOptionsDialog::IDC_CORRECT, &CScriptExportOptionsDialog::OnCorrect),
     Wex::MapControl(Wex::BN_CLICKED, CScriptExportOptionsDialog::IDC_ERRONEOUS,
                     &CScriptExportOptionsDialog::OnErroneous)})

CScriptExportOptionsDialog::CScriptExportOptionsDialog(IScriptExportOptions* options, IDocumentTemplate* definition,
                                                       IScriptUnit* exportUnit)
    : Wex::CDialog("IDD_SH_DOCUMENT_TEMPLATE_SCRIPT_EXPORT"),
      m_options(options),
      m_part(*this, options, exportUnit, definition) {}

CScriptExportOptionsDialog::~CScriptExportOptionsDialog() = default;

Wex::HWND CScriptExportOptionsDialog::Create(Wex::HWND parent) { return CreateChildDialog(*this, parent); }

void CScriptExportOptionsDialog::DoDataExchange(Wex::CDataExchange& dx) {
  m_part.Exchange(dx);
  // 0 stands for correct documents, 1 for erroneous ones and 2 for both, so 2 checks both boxes on
  // loading.
  const int allowed = m_options->GetAllowedDocuments();
  if (dx.IsLoading()) {
    CheckDlgButton(IDC_CORRECT, allowed == 0 || allowed == 2 ? 1 : 0);
    CheckDlgButton(IDC_ERRONEOUS, allowed == 1 || allowed == 2 ? 1 : 0);
  } else if (dx.IsSaving()) {
    const bool correct = IsDlgButtonChecked(IDC_CORRECT) == 1, erroneous = IsDlgButtonChecked(IDC_ERRONEOUS) == 1;
    // Erroneous alone gives 1 and both give 2; without erroneous the result is 0, even if correct
    // is clear too.
    m_options->SetAllowedDocuments(!erroneous ? 0 : correct ? 2 : 1);
  }
}

// Runs after the click has changed the box: if clearing it left both clear, the other is checked,
// so one kind stays allowed. OnErroneous mirrors this.
void CScriptExportOptionsDialog::OnCorrect() {
  if (IsDlgButtonChecked(IDC_CORRECT) != 1 && IsDlgButtonChecked(IDC_ERRONEOUS) != 1) CheckDlgButton(IDC_ERRONEOUS, 1);
}

void CScriptExportOptionsDialog::OnErroneous() {
  if (IsDlgButtonChecked(IDC_CORRECT) != 1 && IsDlgButtonChecked(IDC_ERRONEOUS) != 1) CheckDlgButton(IDC_CORRECT, 1);
}
