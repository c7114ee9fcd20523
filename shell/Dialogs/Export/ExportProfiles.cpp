/*
 * Names and compares export profiles, and runs the dialog that edits the options of one export.
 * The dialog works on a duplicate of the caller's options and shows a pane for their type; in the
 * type-settings mode a band above it lets the user switch type, which calls back into
 * ShowTypePane. OK validates, has the pane write its controls into its options, and keeps a
 * duplicate of the result. The pane's current settings can also be added as a new profile to a
 * chosen document definition. A separate nested dialog shows a read-only summary of file export
 * options.
 */
#include "Dialogs/Export/ExportProfiles.h"

#include "ProfileExport.h"
#include "QelArchive.h"
#include "QelFile.h"

#include "Dialogs/Export/DataFormatOptions.h"
#include "Dialogs/Common/SelectDocumentTemplateDlg.h"
#include "EngineDefinitionList.h"
#include "EngineSync.h"
#include "Services/StationState.h"
#include "Services/StationType.h"

#include "Dialogs/Export/FileNamingOptions.h"
#include "Dialogs/Export/ImageFormatOptions.h"
#include "ExportTarget.h"
#include "ExportOptions.h"
#include "FileNameTemplate.h"
#include "QelError.h"
#include "QelMessage.h"
#include "Views/NestedDialog.h"
#include "WexCommonDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QVBoxLayout>

using namespace FormsController;

namespace ExportSettings {

Qel::CUnicodeString GetExportDestinationTypeName(int type) {
  // Indexed by TExportType, so the keys must stay in the order of that enumeration: type 3, the
  // web service, takes the fourth key.
  static const char* const keys[] = {"MSG_SH_EXPORT_DESTINATION_TYPE_FILE", "MSG_SH_EXPORT_DESTINATION_TYPE_DATABASE",
                                     "MSG_SH_EXPORT_DESTINATION_TYPE_SCRIPT",
                                     "MSG_SH_EXPORT_DESTINATION_TYPE_SHAREPOINT",
                                     "MSG_SH_EXPORT_DESTINATION_TYPE_IMAGE_FILE"};
  if (type < 0 || type >= int(std::size(keys))) Qel::GenerateInternalError();
  return Qel::GetMessageText(keys[type]);
}

Qel::CUnicodeString GetExportTypeCaption(int type) {
  switch (type) {
  case ET_DataFile:
    return Qel::GetMessageText("MSG_SH_EXPORT_TYPE_CAPTION_FILE");
  case ET_ImageFile:
    return Qel::GetMessageText("MSG_SH_EXPORT_TYPE_CAPTION_IMAGE_FILE");
  default:
    // Only the file types are offered; the others are named by their list word.
    return GetExportDestinationTypeName(type);
  }
}

Qel::CUnicodeString GetExportProfileDisplayName(const IExportOptions& options) {
  return Export::ProfileDisplayName(options);
}

bool IsCountedCritical(const IExportOptions& options) {
  // The critical mark counts only for an enabled profile that does not export erroneous documents
  // alone (filter 1). A disabled critical profile therefore does not stop the question in
  // ConfirmProfilesWithoutCritical.
  return options.IsCritical() && options.IsEnabled() && options.GetDocumentFilter() != 1;
}

bool HasCriticalExportProfile(const CExportProfileArray& profiles) {
  return std::any_of(profiles.begin(), profiles.end(), [](const auto& p) { return IsCountedCritical(*p); });
}

bool ExportProfilesChanged(IExportProfiles& stored, const CExportProfileArray& profiles) {
  // Comparing the counts first also makes every index in the loop valid for both lists.
  if (stored.GetCount() != int(profiles.size())) return true;
  // Profiles are compared position by position in their stored form, so the same profiles in
  // another order count as a change.
  for (int i = 0; i < stored.GetCount(); ++i)
    if (!Qel::IsEqualBySerialization(*stored.GetAt(i), *profiles[size_t(i)])) return true;
  return false;
}

bool ConfirmProfilesWithoutCritical(IExportProfiles& stored, const CExportProfileArray& profiles, Wex::HWND parent) {
  // The user is asked only when the list was changed and has no counted critical profile. An empty
  // list has none, but if the stored list is empty too nothing changed and no question appears.
  if (HasCriticalExportProfile(profiles) || !ExportProfilesChanged(stored, profiles)) return true;
  return Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_TEMPLATE_HAS_NO_CRITICAL_EXPORT_PROFILE"),
                          Qel::MB_OKCANCEL | Qel::MB_ICONQUESTION, {}, parent) == Qel::IDOK;
}

int FindExportProfileByName(const CExportProfileArray& profiles, const Qel::CUnicodeString& name) {
  // Matches the name the user sees, not the raw GetName, and is case-sensitive. The first match
  // wins.
  for (size_t i = 0; i < profiles.size(); ++i)
    if (GetExportProfileDisplayName(*profiles[i]).Q() == name.Q()) return int(i);
  return -1;
}

bool IsExportProfileNameUsed(const CExportProfileArray& profiles, const Qel::CUnicodeString& name) {
  return FindExportProfileByName(profiles, name) >= 0;
}

Qel::CUnicodeString MakeUniqueExportProfileName(int type, const CExportProfileArray& profiles) {
  const QString caption = GetExportTypeCaption(type).Q();
  QString name = caption;
  // The first profile of a type gets the bare caption and numbering starts at 2: with "X" and "X
  // 2" in use the result is "X 3". The loop ends because the list is finite.
  for (int counter = 2; IsExportProfileNameUsed(profiles, name); ++counter)
    name = caption + QLatin1Char(' ') + QString::number(counter);
  return name;
}

Qel::CUnicodeString RenamedExportProfileName(const CExportProfileArray& profiles, int index,
                                             const Qel::CUnicodeString& typed) {
  // The index names the profile being renamed and must be a valid position in the list; there is
  // no "new profile" value.
  if (index < 0 || index >= int(profiles.size())) Qel::GenerateInternalError();
  const QString trimmed = typed.Q().trimmed();
  // A name of nothing but spaces gives an empty result, which callers must tell apart from a
  // usable name.
  if (trimmed.isEmpty()) return {};
  // The renamed profile is left out of the search, so confirming its present name does not add a
  // number to it.
  auto usedByAnother = [&](const QString& name) {
    for (size_t i = 0; i < profiles.size(); ++i)
      if (int(i) != index && GetExportProfileDisplayName(*profiles[i]).Q() == name) return true;
    return false;
  };
  QString candidate = trimmed;
  for (int counter = 2; usedByAnother(candidate); ++counter)
    candidate = typed.Q() + QLatin1Char(' ') + QString::number(counter);
  return candidate;
}

}  // namespace ExportSettings

using namespace ExportSettings;

namespace {

QComboBox* ExportCombo(Wex::CDialog& dialog, Wex::UINT id) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
  // A missing control or one of another kind means the dialog template does not fit this code,
  // hence an internal error.
  if (!combo) Qel::GenerateInternalError();
  return combo;
}

void FillExportCombo(Wex::CDialog& dialog, Wex::UINT id, const std::vector<std::pair<QString, int>>& items) {
  QComboBox* combo = ExportCombo(dialog, id);
  combo->clear();
  // The value travels as the item's data, so callers find an entry by its value and need not know
  // its position.
  for (const auto& [text, value] : items) combo->addItem(text, value);
}

}  // namespace

// ---- CSelectExportTypeNestedDialog

WEX_MESSAGE_MAP(CSelectExportTypeNestedDialog, Wex::CDialog,
                {Wex::MapControl(Wex::CBN_SELCHANGE, CSelectExportTypeNestedDialog::IDC_TYPE,
                                 &CSelectExportTypeNestedDialog::OnTypeChanged)})

CSelectExportTypeNestedDialog::CSelectExportTypeNestedDialog(CExportSettingsDialog& owner, int type, int mode)
    : Wex::CDialog("IDD_SH_EXPORT_SETTINGS_DIALOG_EXTENSION"), m_owner(owner), m_type(type), m_mode(mode) {}

Wex::HWND CSelectExportTypeNestedDialog::CreateChild(Wex::HWND parent) { return CreateChildDialog(*this, parent); }

bool CSelectExportTypeNestedDialog::OnInitDialog() {
  std::vector<std::pair<QString, int>> items;
  // In the band's order: image file, data file, database, script, web service, as the mode allows.
  for (int type : {ET_ImageFile, ET_DataFile, ET_Database, ET_Script, ET_WebService})
    if (IsExportTypeShownInMode(type, m_mode)) items.push_back({GetExportDestinationTypeName(type).Q(), type});
  FillExportCombo(*this, IDC_TYPE, items);
  // The entry is found by its data because positions differ from type numbers: in mode 1 the list
  // is image file, data file, database, so the data file (0) sits at position 1.
  ExportCombo(*this, IDC_TYPE)->setCurrentIndex(ExportCombo(*this, IDC_TYPE)->findData(m_type));
  return Wex::CDialog::OnInitDialog();
}

void CSelectExportTypeNestedDialog::OnTypeChanged() {
  QComboBox* combo = ExportCombo(*this, IDC_TYPE);
  const int type = combo->currentData().toInt();
  // Choosing the current type again asks nothing and keeps what was entered in the pane.
  if (type == m_type) return;
  if (Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_EXPORT_CHANGE_TYPE_CONFIRM"),
                       Qel::MB_OKCANCEL | Qel::MB_ICONQUESTION, {}, GetSafeHwnd()) != Qel::IDOK) {
    // The combo already shows the refused type. It is put back with its signals blocked, so that
    // the correction does not count as another change.
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(combo->findData(m_type));
    return;
  }
  m_type = type;
  m_owner.ShowTypePane(type);
}

// ---- CExportSettingsDialog

WEX_MESSAGE_MAP(CExportSettingsDialog, Wex::CDialog,
                {Wex::MapControl(Wex::BN_CLICKED, CExportSettingsDialog::IDC_SAVE_AS_DEFINITION_SETTINGS,
                                 &CExportSettingsDialog::OnSaveAsDefinitionSettings),
                 Wex::MapMessage(Wex::WM_DESTROY, &CExportSettingsDialog::OnDestroy)})

CExportSettingsDialog::CExportSettingsDialog(Wex::HWND parent, IExportOptions* options, IScriptUnit* scriptUnit,
                                             IDocumentTemplate* definition, int mode,
                                             IDocumentTemplatesDB* definitionSource)
    : Wex::CDialog("IDD_SH_EXPORT_SETTINGS_DIALOG"),
      m_parent(parent),
      m_definition(definition),
      m_definitionSource(definitionSource),
      m_mode(mode) {
  if (mode < ESM_DefinitionProfile || mode > ESM_UnrecognizedDocuments) Qel::GenerateInternalError();
  // The pane writes into its options in place, so the dialog edits a duplicate and the caller's
  // object is not touched. Null starts a data-file export with the program's defaults.
  m_options = options ? Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(*options))
                      : Qel::CPtr<IExportOptions>(CreateDefaultExportOptions(ET_DataFile).Get());
  // A second copy that no pane gets: OnOK returns it when the user changed nothing, since by then
  // the working copy may have been rewritten by SaveData.
  m_given = Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(*m_options));
  // The callers' units are their own copies of the definition's export module already.
  m_scriptUnit = scriptUnit;
  // The options' type must be one the mode shows; script options in the batch export mode, for
  // example, are refused.
  if (!IsExportTypeShownInMode(GetExportTypeIndex(*m_options), mode)) Qel::GenerateInternalError();
}

CExportSettingsDialog::~CExportSettingsDialog() {
  // The panes' windows go with the dialog's; their objects before the options they edit.
  m_pane.reset();
  m_band.reset();
}

Wex::LRESULT CExportSettingsDialog::OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  // The panes' windows go before the dialog's; their objects stay until the dialog object goes.
  if (m_pane && m_pane->IsWindow()) m_pane->DestroyWindow();
  if (m_band && m_band->IsWindow()) m_band->DestroyWindow();
  // The message is reported as not handled, so that the usual handling of the window's end still
  // follows.
  handled = false;
  return 0;
}

bool CExportSettingsDialog::OnInitDialog() {
  const int type = GetExportTypeIndex(*m_options);
  switch (m_mode) {
  // In this mode the type can change while the dialog is open, so the title keeps the template's
  // text and names no type.
  case ESM_TypeSettings:
    break;
  case ESM_BatchExport:
    SetWindowText(GetExportTypeCaption(type));
    break;
  case ESM_UnrecognizedDocuments:
    SetWindowText(Qel::CMessage("MSG_SH_EXPORT_SETTINGS_CAPTION",
                                Qel::GetMessageText("MSG_SH_UNRECOGNIZED_DOCUMENTS_EXPORT"),
                                GetExportDestinationTypeName(type)));
    break;
  default:
    SetWindowText(Qel::CMessage("MSG_SH_EXPORT_SETTINGS_CAPTION", GetExportProfileDisplayName(*m_options),
                                GetExportDestinationTypeName(type)));
  }
  Wex::HWND band = GetDlgItem(IDC_BAND);
  if (!band) Qel::GenerateInternalError();
  // The band with the choice of type exists in this mode alone; elsewhere its place is hidden and
  // the type is fixed for the life of the dialog.
  if (m_mode == ESM_TypeSettings) {
    m_band = std::make_unique<CSelectExportTypeNestedDialog>(*this, type, m_mode);
    Wex::HWND widget = m_band->CreateChild(band);
    if (!band->layout()) new QVBoxLayout(band);
    band->layout()->setContentsMargins(0, 0, 0, 0);
    band->layout()->addWidget(widget);
    band->show();
  } else {
    band->hide();
  }
  if (Wex::HWND save = GetDlgItem(IDC_SAVE_AS_DEFINITION_SETTINGS)) {
    // Definitions are changed on the administrator and set-up stations only.
    const int station = HasStationState() ? GetStationState().GetStationType() : int(ST_Unknown);
    // The button needs both a source of definitions and the right station. Without station state
    // the type is ST_Unknown, so the button stays hidden.
    save->setVisible(m_definitionSource && (station == ST_Admin || station == ST_Setup));
  }
  ShowTypePane(type);
  const bool result = Wex::CDialog::OnInitDialog();
  // What the controls say as they were loaded, written as OK would write it.
  if (m_pane && m_pane->SaveData()) m_shownText = SavedText();
  return result;
}

// Turns the pane's options into text that can be compared. It reads the options, not the controls,
// so SaveData must have run before for the text to match the screen.
QString CExportSettingsDialog::SavedText() const {
  if (!m_pane || !m_pane->GetOptions()) return {};
  Qel::CMemoryFile memory;
  {
    // The inner block closes the archive before the memory is read, so that all buffered data has
    // reached it.
    Qel::CArchive archive(&memory, Qel::CArchive::store);
    archive.WriteObject(m_pane->GetOptions().Get());
    archive.Close();
  }
  return QString::fromLatin1(memory.GetData().toBase64());
}

void CExportSettingsDialog::ShowTypePane(int type) {
  // The same type again is a no-op, which keeps the user's entries.
  if (m_pane && m_shownType == type) return;
  if (!IsExportTypeShownInMode(type, m_mode)) Qel::GenerateInternalError();
  Wex::HWND placeholder = GetDlgItem(IDC_PANE);
  if (!placeholder) Qel::GenerateInternalError();
  CExportPaneContext context;
  context.definition = m_definition.Get();
  context.scriptUnit = m_scriptUnit.Get();
  context.mode = m_mode;
  // The working copy when it is of the type; otherwise fresh options, and the working copy stays as it is until OK.
  Qel::CPtr<IExportOptions> options = m_options;
  // Switching away and back to the original type opens the working copy again, with what the last
  // SaveData put there; entries typed since are gone. Another type starts from fresh options on
  // each switch.
  if (GetExportTypeIndex(*m_options) != type) options = MakeFreshExportOptions(type, context);
  std::unique_ptr<CExportOptionsPane> pane = MakeExportOptionsPane(type, *options, context);
  if (!placeholder->layout()) new QVBoxLayout(placeholder);
  placeholder->layout()->setContentsMargins(0, 0, 0, 0);
  // The new pane and its window are made before the old one is removed, so an exception up to here
  // leaves the old pane in place.
  Wex::HWND widget = pane->CreateChild(placeholder);
  if (m_pane) {
    // The old pane goes, and with it what was entered there; its controls are out of the dialog at once.
    if (m_pane->IsWindow()) {
      m_pane->GetSafeHwnd()->hide();
      // Taking the widget from its parent also takes it out of the placeholder's layout, so the
      // new pane does not share the space with it.
      m_pane->GetSafeHwnd()->setParent(nullptr);
      m_pane->DestroyWindow();
    }
    m_pane.reset();
  }
  placeholder->layout()->addWidget(widget);
  widget->show();
  m_pane = std::move(pane);
  // Set together with m_pane, since the test at the top of this method relies on the two agreeing.
  m_shownType = type;
  // The dialog grows or shrinks with the pane.
  if (IsWindow()) {
    QWidget* top = GetSafeHwnd();
    top->adjustSize();
  }
}

void CExportSettingsDialog::DoUpdateUI() {
  if (m_pane && m_pane->IsWindow()) m_pane->UpdateControls();
}

bool CExportSettingsDialog::OnCommand(Wex::WPARAM wParam, Wex::LPARAM lParam) {
  // The dialog's own handlers come first, so they win if a control of the pane has the same
  // number.
  if (Wex::CDialog::OnCommand(wParam, lParam)) return true;
  const Wex::UINT id = Wex::LOWORD(wParam);
  // These commands belong to the dialog and are never passed to the pane, even if it has a control
  // with such a number.
  if (id == Qel::IDOK || id == Qel::IDCANCEL || id == IDC_SAVE_AS_DEFINITION_SETTINGS) return false;
  // Any other command goes to the pane only if the pane has a control with that number. It then
  // counts as handled, whatever the pane does with it.
  if (m_pane && m_pane->IsWindow() && m_pane->GetDlgItem(id)) {
    m_pane->SendMessage(Wex::WM_COMMAND, wParam, lParam);
    return true;
  }
  return false;
}

ExportSettings::CFileLayoutDialog* CExportSettingsDialog::GetLayoutDialog() const {
  // Panes of other kinds, including one registered in place of the built-in file pane, give null
  // here, so callers must expect it.
  auto* file = dynamic_cast<CFileExportOptionsDialog*>(m_pane.get());
  return file ? file->GetLayoutDialog() : nullptr;
}

bool CExportSettingsDialog::ChangeLayout(int kind) {
  auto* file = dynamic_cast<CFileExportOptionsDialog*>(m_pane.get());
  return file && file->ChangeLayout(kind);
}

// Without a pane this is false, which is what lets OnOK use m_pane without a test of its own.
bool CExportSettingsDialog::ValidateData() { return m_pane && m_pane->ValidateData() && Wex::CDialog::ValidateData(); }

void CExportSettingsDialog::OnOK() {
  // Any step that fails leaves the dialog open. The pane must save before the comparison below,
  // because SavedText reads what SaveData wrote.
  if (!ValidateData() || !m_pane->SaveData() || !Wex::CDialog::SaveData()) return;
  // Nothing the user changed: the options stay as they came, not as the pane would have written them (but for
  // unrecognised documents, which always take their page images whatever the options came with).
  const bool unchanged = m_mode != ESM_UnrecognizedDocuments && !m_shownText.isEmpty() && SavedText() == m_shownText;
  // The result is a duplicate, so it is independent of the options the pane still holds.
  m_options = Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(unchanged ? *m_given : *m_pane->GetOptions()));
  CloseDialog(Qel::IDOK);
}

namespace ExportSettings {

Qel::CUnicodeString MakeUniqueDestinationProfileName(const CExportProfileArray& profiles, int type) {
  const QString base = GetExportDestinationTypeName(type).Q();
  const auto taken = [&](const QString& name) {
    // Compares the stored names, unlike MakeUniqueExportProfileName, which compares display names
    // and starts from the type's caption. With the base name taken the result is the base and "
    // 2".
    return std::any_of(profiles.begin(), profiles.end(), [&](const auto& p) { return p->GetName().Q() == name; });
  };
  QString name = base;
  for (int n = 2; taken(name); ++n) name = base + QLatin1Char(' ') + QString::number(n);
  return name;
}

}  // namespace ExportSettings

void CExportSettingsDialog::OnSaveAsDefinitionSettings() {
  if (!m_definitionSource || !m_pane) return;
  // Brings the pane's options up to date with the controls, as the copy below is made from them.
  // The dialog stays open afterwards.
  if (!m_pane->ValidateData() || !m_pane->SaveData()) return;
  // The picker makes its window at once; it is run modally with a prompt of its own.
  class CPicker : public CSelectDocumentTemplateDlg {
  public:
    using CSelectDocumentTemplateDlg::CSelectDocumentTemplateDlg;
    bool OnInitDialog() override {
      const bool result = CSelectDocumentTemplateDlg::OnInitDialog();
      SetDlgItemText(IDC_PROMPT, Qel::GetMessageText("MSG_SH_EXPORT_SELECT_DOCUMENT_TEMPLATE"));
      return result;
    }
  } picker(m_definitionSource.Get(), 0, GetSafeHwnd(), false);
  // A window made while the base constructor runs cannot reach CPicker's OnInitDialog, because
  // virtual calls there stop at the base class. It is dropped so that DoModal makes a new one with
  // the right prompt.
  picker.DestroyWindow();
  if (picker.DoModal(GetSafeHwnd()) != Qel::IDOK) return;
  try {
    const Qel::CPtr<IDocumentTemplate> definition = m_definitionSource->FindById(picker.GetTemplateKey());
    int index = -1;
    // IsCheckedOut takes a position, so the chosen definition is looked up again by its id. With
    // no definition found the loop does not run and index stays -1.
    for (int i = 0; definition && i < m_definitionSource->GetCount(); ++i)
      if (m_definitionSource->GetAt(i)->GetId() == definition->GetId()) index = i;
    // The chosen definition may have gone from the source by now; the user is told and nothing is
    // changed.
    if (!definition || index < 0) {
      Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_TREEITEM_DELETED"), Qel::MB_OK | Qel::MB_ICONERROR, {},
                       GetSafeHwnd());
      return;
    }
    // A definition is changed only checked out, so that the change can be published or given up as a whole.
    const bool wasCheckedOut = m_definitionSource->IsCheckedOut(index);
    if (!wasCheckedOut) {
      // Answering no raises an error that the handler at the end of this method shows as a
      // warning; the definition is left as it was.
      if (Qel::MessageBoxW(Qel::GetMessageText("MSH_CHECKOUT_TEMPLATE_PROMPT"), Qel::MB_YESNO | Qel::MB_ICONQUESTION,
                           {}, GetSafeHwnd()) != Qel::IDYES)
        Qel::ThrowError(Qel::CError("ERR_CANT_MODIFY_UNCHECKOUTED_TEMPL"));
      CheckOutDefinition(*m_definitionSource, definition.Get());
    }
    // The copy: what the pane holds now, named uniquely among the definition's profiles.
    const Qel::CPtr<IExportOptions> copy =
        Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(*m_pane->GetOptions()));
    // Changes only the copy: the options in the pane keep their grouping of 0.
    if (auto* file = dynamic_cast<IFileExportOptions*>(copy.Get()); file && file->GetFileGrouping() == 0)
      file->SetFileGrouping(2);
    CExportProfileArray profiles;
    const Qel::CPtr<IExportProfiles> stored = definition->GetExportProfiles();
    for (int i = 0; i < stored->GetCount(); ++i) profiles.push_back(stored->GetAt(i));
    // The name is chosen after all existing profiles were collected, so it differs from each of
    // their stored names.
    copy->SetName(MakeUniqueDestinationProfileName(profiles, GetExportTypeIndex(*copy)));
    // Asked before the definition is locked: nobody waits on the answer.
    copy->SetCritical(Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_MAKE_EXPORT_PROFILE_CRITICAL"),
                                       Qel::MB_YESNO | Qel::MB_ICONQUESTION, {}, GetSafeHwnd()) == Qel::IDYES);
    {
      // The block ends the writer before the closing message appears, so the definition is not
      // held while the user reads. If Insert throws, CommitWrite is not reached.
      CSyncWriter writer(definition.Get());
      definition->GetExportProfiles()->Insert(-1, copy.Get());
      writer.CommitWrite();
    }
    Qel::MessageBoxW(Qel::GetMessageText(wasCheckedOut ? "MSH_SH_EXPORT_SETTING_APPLIED"
                                                       : "MSH_SH_EXPORT_SETTING_APPLIED_NEED_CHECKIN"),
                     Qel::MB_OK | Qel::MB_ICONINFORMATION, {}, GetSafeHwnd());
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
}

// ---- summaries

CDocumentTemplateExportToFileDialog::CDocumentTemplateExportToFileDialog(IFileExportOptions* options)
    : CNestedDialog("IDD_SH_PROP_DOCUMENT_TEMPLATE_EXPORT_TO_FILE"), m_options(options) {
  // OnInitDialog reads the options without a test of its own, so null is refused here.
  if (!options) Qel::GenerateInternalError();
}

bool CDocumentTemplateExportToFileDialog::OnInitDialog() {
  const Qel::CUnicodeString naming = m_options->GetFileNaming()->GetTemplate();
  SetDlgItemText(1001, Qel::CMessage("MSG_SH_EXPORT_SUMMARY_FOLDER", m_options->GetFolder()));
  // An empty template is shown as the text for the default name instead of a blank.
  SetDlgItemText(1002, Qel::CMessage("MSG_SH_EXPORT_SUMMARY_FILE_NAME",
                                     naming.IsEmpty() ? Qel::GetMessageText("MSG_SH_EXPORT_SUMMARY_DEFAULT_NAME")
                                                      : Qel::CUnicodeString(ShownFileNameTemplate(naming.Q()))));
  const bool data = m_options->ExportsData();
  Qel::CUnicodeString format = m_options->GetFileExtension(m_options->GetFileFormat()).Q().toUpper();
  // An export that writes no data has no data format, so its line is hidden; the text set next is
  // then not seen.
  if (Wex::HWND line = GetDlgItem(1003)) line->setVisible(data);
  SetDlgItemText(1003, Qel::CMessage("MSG_SH_EXPORT_SUMMARY_FORMAT", format));
  Qel::CUnicodeString images = Qel::GetMessageText("MSG_SH_EXPORT_SUMMARY_NONE");
  // The image options are read only when images are exported; otherwise the line keeps the word
  // for none.
  if (m_options->ExportsImages())
    images = GetImageFormatCaption(m_options->GetImageOptions()->GetFormat(), m_options->GetImageOptions()->IsPdfA());
  SetDlgItemText(1004, Qel::CMessage("MSG_SH_EXPORT_SUMMARY_IMAGES", images));
  static const char* const documents[] = {"MSG_SH_EXPORT_DOCUMENTS_CORRECT", "MSG_SH_EXPORT_DOCUMENTS_ERRONEOUS",
                                          "MSG_SH_EXPORT_DOCUMENTS_ALL"};
  // The filter indexes the three texts above, so it is held within 0 to 2: a stored 5 would be
  // shown as 2, all documents, and -1 as 0.
  const int filter = std::clamp(m_options->GetDocumentFilter(), 0, 2);
  SetDlgItemText(1005, Qel::CMessage("MSG_SH_EXPORT_SUMMARY_DOCUMENTS", Qel::GetMessageText(documents[filter])));
  // The summary tells redaction by the list of fields: an empty list reads as no redaction.
  SetDlgItemText(1006,
                 Qel::GetMessageText(m_options->GetRedactedFields().IsEmpty() ? "MSG_SH_DONT_REDACT_SENSITIVE_DATA"
                                                                              : "MSG_SH_REDACT_SENSITIVE_DATA"));
  return CNestedDialog::OnInitDialog();
}
