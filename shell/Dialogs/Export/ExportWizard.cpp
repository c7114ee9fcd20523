/*
 * Runs the wizard that makes one new export profile. CExportSettingsWizard holds the options being
 * made and owns the pages; pages find it through their parent sheet to get the options and to set
 * the header and buttons. Saving the general page calls SetExportType, which rebuilds the row of
 * pages after it, and the other pages write into the same options as they are left. Many pages
 * keep pointers into those options, so a change of type destroys the pages before it replaces the
 * options. OnFinish lets the last page check and save before the wizard closes.
 */
#include "Dialogs/Export/ExportWizard.h"

#include "Dialogs/Export/DataFormatOptions.h"
#include "Dialogs/Export/DatabaseExportPane.h"
#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/FileLayouts.h"
#include "Dialogs/Export/FileNamingOptions.h"
#include "Dialogs/Export/ImageFormatOptions.h"
#include "Dialogs/Export/ScriptExportPane.h"
#include "Views/NestedDialog.h"
#include "QelError.h"
#include "QelFile.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "ExportTarget.h"
#include "FileNameTemplate.h"
#include "WexCommonDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

using namespace FormsController;
using namespace ExportSettings;

namespace ExportSettings {

namespace {

// The map is a local static, so it is built on first use and a registration may run at any point
// of the program's start.
std::map<int, TExportWizardPagesFactory>& PageFactories() {
  static std::map<int, TExportWizardPagesFactory> factories;
  return factories;
}

// Null when the page's sheet is not this wizard. Callers choose what that means: the options are
// then an internal error, while header and buttons are simply left alone.
CExportSettingsWizard* WizardOf(const Wex::CPropertyPage& page) {
  return dynamic_cast<CExportSettingsWizard*>(page.GetParentSheet());
}

}  // namespace

CExportWizardPage::CExportWizardPage(const Qel::CUnicodeString& templateKey, const char* headerTitleKey)
    : Wex::CPropertyPage(templateKey),
      m_templateKey(templateKey),
      m_headerTitle(Qel::GetMessageText(headerTitleKey)),
      m_tabTitle(Qel::GetMessageText("MSG_SH_EXPORT_WIZARD")) {}

// Sets Back and Next on each activation. A page that needs other buttons calls this first and sets
// its own afterwards, as the general and name pages do; in the other order this call would
// overwrite them.
bool CExportWizardPage::OnSetActive() {
  SetWizardButtons(*this, PSWIZB_BACK | PSWIZB_NEXT);
  if (CExportSettingsWizard* wizard = WizardOf(*this)) wizard->ShowHeader(*this);
  return Wex::CPropertyPage::OnSetActive();
}

// Ask again each time rather than keeping the result across a change of type: SetExportType may
// put another object in its place.
Qel::CPtr<IExportOptions> GetWizardExportOptions(const Wex::CPropertyPage& page) {
  CExportSettingsWizard* wizard = WizardOf(page);
  if (!wizard) Qel::GenerateInternalError();
  return wizard->GetOptions();
}

void SetWizardButtons(const Wex::CPropertyPage& page, int buttons) {
  if (CExportSettingsWizard* wizard = WizardOf(page)) wizard->SetWizardButtons(buttons);
}

// A second registration for the same type replaces the first.
void RegisterExportWizardPages(int exportType, TExportWizardPagesFactory factory) {
  PageFactories()[exportType] = std::move(factory);
}

// A registered but empty factory counts as none. The lookup uses find because the index operator
// would add an entry for a type that is merely asked about.
bool HasExportWizardPages(int exportType) {
  const auto it = PageFactories().find(exportType);
  return it != PageFactories().end() && it->second;
}

}  // namespace ExportSettings

namespace {

// Runs after the click has taken effect. With only the correct-documents box checked, clearing it
// leaves both clear, so the erroneous box is checked in its place. At least one box thus stays
// checked; with both clear, the general page would save the filter as 1, erroneous documents.
void KeepOneOfTwoChecked(Wex::CDialog& dialog, Wex::UINT clicked, Wex::UINT other) {
  if (dialog.IsDlgButtonChecked(clicked) != 1 && dialog.IsDlgButtonChecked(other) != 1) dialog.CheckDlgButton(other, 1);
}

// A missing or different control is an internal error, so callers use the result without a check.
QComboBox* Combo(Wex::CDialog& dialog, Wex::UINT id) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
  if (!combo) Qel::GenerateInternalError();
  return combo;
}

// An empty result stands for a cancelled choice, and callers then leave their edit as it is. The
// start folder is whatever text the edit holds.
QString BrowseFolder(Wex::CDialog& owner, const QString& start) {
  QFileDialog dialog(owner.GetSafeHwnd(), Qel::GetMessageText("MSG_SH_EXPORT_WIZARD").Q(), start);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  Wex::SizeFileDialog(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return QDir::cleanPath(dialog.selectedFiles().front());
}

// The folder check of the export panes: not empty, of characters a name may hold; a database export's images
// folder is a whole path (a file export's may be one beside the project).
void ValidateFolder(Wex::CDataExchange& dx, Wex::UINT id, const QString& folder, bool absolute = false) {
  if (folder.isEmpty()) dx.Fail(id, Qel::GetMessageText("MSG_SH_DIRECTORY_NAME_EMPTY"));
  // The relative folder images fails the first test when absolute is asked for; otherwise it goes
  // on to the check of its characters.
  if ((absolute && !QDir::isAbsolutePath(folder)) || !Qel::FileSystem::CheckName(Qel::CUnicodeString(folder)))
    dx.Fail(id, Qel::GetMessageText("MSG_SH_DIRECTORY_NAME_INVALID"));
}

// The dialog edits a local array, which goes back into the options after OK alone. A definition is
// required because the fields are picked from it; the pages hide or disable the button when there
// is none.
void ChooseRedactedFields(Wex::CDialog& owner, IDocumentTemplate* definition, IExportOptions& options) {
  if (!definition) Qel::GenerateInternalError();
  Qel::CArray<Qel::CPtr<IPersistentReference>> fields = options.GetRedactedFields();
  CSelectFieldToRedactionDialog dialog(owner.GetSafeHwnd(), definition, fields);
  if (dialog.DoModal() == Qel::IDOK) options.SetRedactedFields(fields);
}

// A new script profile starts in the language of the last one finished. OnFinish writes the same
// section and key with the same default, so the two places must be changed together.
Qel::CPtr<IScriptExportOptions> CreateScriptExportOptions() {
  const auto options = Qel::CreateObject<IScriptExportOptions>("Pellomar7Controller.ScriptExportOptions");
  options->SetScriptLanguage(
      Qel::CSetup<Qel::CUnicodeString>("Shell\\Script", "LastScriptLanguage", Qel::CUnicodeString("JScript")).Get());
  return options;
}

// ---- general page

}  // namespace

// The first page of the wizard: type, critical flag, images and the documents to export. Loading
// fills the controls from the wizard's options; saving may replace those options and rebuilds the
// pages that follow, so the order of the steps in DoDataExchange matters.
class CExportSettingsGeneralPage : public CExportWizardPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_TYPE = 2230,
    IDC_CRITICAL = 2126,
    IDC_IMAGES = 1460,
    IDC_CORRECT = 2214,
    IDC_ERRONEOUS = 2215
  };
  explicit CExportSettingsGeneralPage(CExportSettingsWizard& wizard)
      : CExportWizardPage("IDD_SH_EXPORT_PROFILE_GENERAL_PAGE", "MSG_SH_EXPORT_WIZARD_GENERAL_PAGE_TITLE"),
        m_wizard(wizard) {}

  bool OnInitDialog() override {
    QComboBox* combo = Combo(*this, IDC_TYPE);
    // Each list item carries its type as data, and the page reads that rather than the row number,
    // so the order here can change freely. Without a definition the list ends after these three.
    std::vector<int> types{ET_DataFile, ET_ImageFile, ET_Database};
    if (m_wizard.GetDefinition()) {
      // The type is listed just when its pages are registered, because SetExportType raises an
      // internal error for a web service without a page factory.
      if (HasExportWizardPages(ET_WebService)) types.push_back(ET_WebService);
      types.push_back(ET_Script);
    }
    for (int type : types) combo->addItem(GetExportTypeCaption(type).Q(), type);
    return CExportWizardPage::OnInitDialog();
  }
  bool OnSetActive() override {
    const bool active = CExportWizardPage::OnSetActive();
    // Comes after the base call, which switches Back on; the first page has nothing to go back to.
    SetWizardButtons(*this, PSWIZB_NEXT);
    return active;
  }
  void DoDataExchange(Wex::CDataExchange& dx) override {
    IExportOptions& options = *m_wizard.GetOptions();
    if (dx.IsLoading()) {
      QComboBox* combo = Combo(*this, IDC_TYPE);
      // Finds the row by the type in the item data. A type missing from the list gives -1, which
      // clears the selection.
      combo->setCurrentIndex(combo->findData(m_wizard.GetExportType()));
      CheckDlgButton(IDC_CRITICAL, options.IsCritical() ? 1 : 0);
      if (auto* file = dynamic_cast<IFileExportOptions*>(&options)) CheckDlgButton(IDC_IMAGES, file->ExportsImages());
      if (auto* database = dynamic_cast<IDatabaseExportOptions*>(&options))
        CheckDlgButton(IDC_IMAGES, database->ExportsImages());
      const int allowed = options.GetAllowedDocuments();
      // The filter is 0 for correct, 1 for erroneous and 2 for both. A stored 2 checks both boxes,
      // a stored 0 checks the first and clears the second.
      CheckDlgButton(IDC_CORRECT, allowed == 0 || allowed == 2 ? 1 : 0);
      CheckDlgButton(IDC_ERRONEOUS, allowed == 1 || allowed == 2 ? 1 : 0);
      // Run after the images box was loaded, so that a type with no choice about images ends with
      // the box checked, whatever was put there just before.
      OnTypeChanged();
    } else if (dx.IsSaving()) {
      const int type = Combo(*this, IDC_TYPE)->currentData().toInt();
      // The type goes first: the values below must land in options of the chosen type, and this
      // call creates them when the type has changed.
      m_wizard.SetExportType(type);
      // Fetched anew, since the call above may have replaced the options. The reference taken at
      // the top of the method may then refer to an object that is gone.
      IExportOptions& current = *m_wizard.GetOptions();
      current.SetCritical(IsDlgButtonChecked(IDC_CRITICAL) == 1);
      const bool images = IsDlgButtonChecked(IDC_IMAGES) == 1;
      // The flag is written for the two types whose box the user can change. For the others the
      // box is disabled and merely shows a check mark.
      if (type == ET_DataFile) Qel::CheckedCast<IFileExportOptions>(m_wizard.GetOptions())->SetExportsImages(images);
      if (type == ET_Database)
        Qel::CheckedCast<IDatabaseExportOptions>(m_wizard.GetOptions())->SetExportsImages(images);
      const bool correct = IsDlgButtonChecked(IDC_CORRECT) == 1, erroneous = IsDlgButtonChecked(IDC_ERRONEOUS) == 1;
      // The reverse of the loading step: both boxes give 2, the correct box alone gives 0, and
      // everything else gives 1.
      current.SetAllowedDocuments(correct && erroneous ? 2 : correct ? 0 : 1);
      // The image pages follow what was just written.
      m_wizard.SetExportType(type);
    }
  }
  void DoUpdateUI() override {
    const int type = Combo(*this, IDC_TYPE)->currentData().toInt();
    if (Wex::HWND images = GetDlgItem(IDC_IMAGES)) images->setEnabled(type == ET_DataFile || type == ET_Database);
  }
  // Checks the images box for types that leave no choice. The mark is not taken back: going from
  // data file with the box clear to script and back to data file leaves it checked and enabled.
  void OnTypeChanged() {
    const int type = Combo(*this, IDC_TYPE)->currentData().toInt();
    if (type == ET_Script || type == ET_WebService || type == ET_ImageFile) CheckDlgButton(IDC_IMAGES, 1);
    DoUpdateUI();
  }
  void OnCorrect() { KeepOneOfTwoChecked(*this, IDC_CORRECT, IDC_ERRONEOUS); }
  void OnErroneous() { KeepOneOfTwoChecked(*this, IDC_ERRONEOUS, IDC_CORRECT); }

private:
  CExportSettingsWizard& m_wizard;
};

WEX_MESSAGE_MAP(CExportSettingsGeneralPage, Wex::CPropertyPage,
                {Wex::MapControl(Wex::CBN_SELCHANGE, CExportSettingsGeneralPage::IDC_TYPE,
                                 &CExportSettingsGeneralPage::OnTypeChanged),
                 Wex::MapControl(Wex::BN_CLICKED, CExportSettingsGeneralPage::IDC_CORRECT,
                                 &CExportSettingsGeneralPage::OnCorrect),
                 Wex::MapControl(Wex::BN_CLICKED, CExportSettingsGeneralPage::IDC_ERRONEOUS,
                                 &CExportSettingsGeneralPage::OnErroneous)})

namespace {

// ---- name page

class CExportSettingsSelectNamePage : public CExportWizardPage {
public:
  enum : Wex::UINT { IDC_NAME = 1189 };
  // Keeps a reference to the caller's array, not a copy, so the array must outlive the page.
  explicit CExportSettingsSelectNamePage(const CExportProfileArray& profiles)
      : CExportWizardPage("IDD_SH_EXPORT_PROFILE_SELECT_NAME_PAGE", "MSG_SH_EXPORT_WIZARD_SELECT_NAME_PAGE_TITLE"),
        m_profiles(profiles) {}
  bool OnInitDialog() override {
    for (Wex::UINT id : {2247u, 2248u})
      if (Wex::HWND w = GetDlgItem(id)) w->hide();
    return CExportWizardPage::OnInitDialog();
  }
  bool OnSetActive() override {
    // This is the last page, so Finish stands in for the Next button that the base call has just
    // set.
    const bool active = CExportWizardPage::OnSetActive();
    SetWizardButtons(*this, PSWIZB_BACK | PSWIZB_FINISH);
    return active;
  }
  // The name suggested by SetExportType was made unique against the same list, so it passes the
  // duplicate check as long as the user leaves it alone. The profile being made is not expected in
  // that list; if it were, its own name would count as taken.
  void DoDataExchange(Wex::CDataExchange& dx) override {
    const Qel::CPtr<IExportOptions> options = GetWizardExportOptions(*this);
    Qel::CUnicodeString name = options->GetName();
    dx.NotEmptyText(IDC_NAME, name);
    // The name as typed, trimmed, against every profile's (an unnamed one's is the primary profile's name).
    if (dx.IsValidating() &&
        IsExportProfileNameUsed(m_profiles, Qel::CUnicodeString(GetDlgItemText(IDC_NAME).Q().trimmed())))
      dx.Fail(IDC_NAME, Qel::GetMessageText("MSG_SH_EXPORT_PROFILE_NAME_ALREADY_EXIST"));
    // Stored trimmed, in the form the duplicate check compared: a typed name with blanks around
    // Daily is both checked and saved as Daily.
    if (dx.IsSaving()) options->SetName(Qel::CUnicodeString(name.Q().trimmed()));
  }

private:
  const CExportProfileArray& m_profiles;
};

// ---- the file layout of a wizard page: the layout list and the layout's own child dialog

}  // namespace

// The chosen layout's child dialog at a placeholder of a wizard page, told the file format chosen on the other
// pages (the image format for an image-file profile), so that its file chooser filters by it.
class CFileNamingNestedDialog {
public:
  // Neither the options nor the placeholder may be null, because SetLayout uses both unchecked.
  // The definition may be missing and is passed on to the template layout as it is.
  CFileNamingNestedDialog(IFileExportOptions* options, IDocumentTemplate* definition, Wex::HWND placeholder)
      : m_options(options), m_definition(definition), m_placeholder(placeholder) {
    if (!options || !placeholder) Qel::GenerateInternalError();
  }
  ~CFileNamingNestedDialog() { Remove(); }

  // Replaces the hosted layout dialog by one of the target's kind; without defaults it starts from the options.
  void SetLayout(CExportTarget& target, bool useDefaults) {
    // The old dialog goes before the new one is made, so the placeholder holds one layout at a
    // time. Remove saves nothing: a caller who wants the old settings must save them first, as the
    // page's SetLayout does.
    Remove();
    std::unique_ptr<CFileLayoutDialog> created;
    // The kind selects the dialog class, and all four work on the same file options. The template
    // layout alone also receives the target and the definition; it gets the target's address, so
    // the target must live longer than the dialog.
    switch (target.Kind) {
    case ETK_OneFile:
      created = std::make_unique<CDataExportToOneFileDialog>(m_options.Get(), useDefaults, 0);
      break;
    case ETK_SeparateFiles:
      created = std::make_unique<CDataExportAsSeparateFilesDialog>(m_options.Get(), useDefaults, 0);
      break;
    case ETK_HotFolder:
      created = std::make_unique<CDataExportRecreateHotFolderDialog>(m_options.Get(), useDefaults, 0);
      break;
    case ETK_Template:
      created = std::make_unique<CDataExportUsingTemplateDialog>(m_options.Get(), &target, useDefaults, 0,
                                                                 m_definition.Get());
      break;
    default:
      Qel::GenerateInternalError();
    }
    created->CreateChild(m_placeholder);
    // The placeholder keeps its layout from one dialog to the next, so the box is made the first
    // time only.
    if (!m_placeholder->layout()) {
      auto* box = new QVBoxLayout(m_placeholder);
      box->setContentsMargins(0, 0, 0, 0);
    }
    m_placeholder->layout()->addWidget(created->GetSafeHwnd());
    created->GetSafeHwnd()->show();
    // Stored before the next call, which looks for its dialog in m_layout.
    m_layout = std::move(created);
    UpdateFileFormat();
  }
  // The data format of a data-file profile, else the image format (PDF/A by its flag), with its extension.
  void UpdateFileFormat() {
    QString name, extension;
    if (m_options->ExportsData()) {
      const int format = m_options->GetFileFormat();
      name = GetDataFileFormatName(format).Q();
      extension = m_options->GetFileExtension(format).Q();
    } else {
      const Qel::CPtr<IImageSavingOptions> images = m_options->GetImageOptions();
      name = GetImageFormatCaption(images->GetFormat(), images->IsPdfA()).Q();
      extension = images->GetFileExtension(images->GetFormat()).Q();
    }
    // The one-file and separate-files dialogs take the format; for the other two kinds both casts
    // give null and nothing happens.
    if (auto* one = dynamic_cast<CDataExportToOneFileDialog*>(m_layout.get())) one->SetFileFormat(name, extension);
    if (auto* separate = dynamic_cast<CDataExportAsSeparateFilesDialog*>(m_layout.get()))
      separate->SetFileFormat(name, extension);
  }
  CFileLayoutDialog* GetLayoutDialog() const { return m_layout.get(); }
  // With no layout dialog there is nothing to refuse, so both this and SaveData answer true.
  bool ValidateData() { return !m_layout || m_layout->ValidateData(); }
  bool SaveData() { return !m_layout || m_layout->SaveData(); }

private:
  // Hides the window, closes the dialog as cancelled, and then destroys it. Doing nothing when
  // there is no dialog lets SetLayout and the destructor call it freely.
  void Remove() {
    if (!m_layout) return;
    if (m_layout->IsWindow()) m_layout->GetSafeHwnd()->hide();
    m_layout->CloseDialog(Qel::IDCANCEL);
    m_layout.reset();
  }

  Qel::CPtr<IFileExportOptions> m_options;
  Qel::CPtr<IDocumentTemplate> m_definition;
  Wex::HWND m_placeholder;
  std::unique_ptr<CFileLayoutDialog> m_layout;
};

namespace {

// The layout list of a wizard page and the layout's child dialog under it, as the data-file pane has them: a
// change from a fixed layout to the template layout keeps what the old layout wrote, any other asks first and
// starts from the new layout's defaults.
class CFileLayoutWizardPage : public CExportWizardPage {
public:
  CFileLayoutWizardPage(const Qel::CUnicodeString& templateKey, const char* headerTitleKey, IFileExportOptions* options,
                        IDocumentTemplate* definition, Wex::UINT placeholderId, std::vector<int> kinds)
      : CExportWizardPage(templateKey, headerTitleKey),
        m_options(options),
        m_definition(definition),
        m_placeholderId(placeholderId),
        m_kinds(std::move(kinds)) {
    if (!options) Qel::GenerateInternalError();
    // The target is the page's working state for the layout. It is read here, changed by SetLayout
    // and by the template layout's dialog, and put into the options when the page saves.
    m_target = GetOrDeriveExportTarget(*m_options);
    // A layout this page does not offer shows as the template layout, which can express any settings.
    if (std::find(m_kinds.begin(), m_kinds.end(), m_target->Kind) == m_kinds.end()) m_target->Kind = ETK_Template;
  }
  enum : Wex::UINT { IDC_LAYOUT = 2314 };

  bool OnInitDialog() override {
    QComboBox* layouts = Combo(*this, IDC_LAYOUT);
    static const std::map<int, const char*> captions{{ETK_OneFile, "MSG_SH_EXPORT_TO_ONE_FILE"},
                                                     {ETK_SeparateFiles, "MSG_SH_EXPORT_TO_SEPRATE_FILES"},
                                                     {ETK_HotFolder, "MSG_SH_RECREATE_HOTFOLDER_STRUCTURE"},
                                                     {ETK_Template, "MSG_SH_EXPORT_USING_TEMPLATE_FILE_NAME"}};
    // Every kind passed to the constructor needs a caption in the map: at() throws for one that is
    // missing. The kind travels as item data, like the type on the general page.
    for (int kind : m_kinds) layouts->addItem(Qel::GetMessageText(captions.at(kind)).Q(), kind);
    ExportSettings::ShowLayoutChoice(layouts, m_target->Kind);
    m_nested = std::make_unique<CFileNamingNestedDialog>(m_options.Get(), m_definition, GetDlgItem(m_placeholderId));
    // No layout dialog exists yet, so SetLayout skips its save step and the first dialog starts
    // from the stored options.
    SetLayout(m_target->Kind, false);
    return CExportWizardPage::OnInitDialog();
  }
  bool OnSetActive() override {
    const bool active = CExportWizardPage::OnSetActive();
    // The format page may have chosen another format since.
    if (m_nested) m_nested->UpdateFileFormat();
    return active;
  }
  // The layout's child dialog first: a refusal there keeps the wizard on the page.
  bool ValidateData() override { return (!m_nested || m_nested->ValidateData()) && CExportWizardPage::ValidateData(); }
  // The layout dialog saves before the page's own exchange, so the target and the options hold the
  // edited layout by the time the exchange stores the target.
  bool SaveData() override { return (!m_nested || m_nested->SaveData()) && CExportWizardPage::SaveData(); }
  void DoDataExchange(Wex::CDataExchange& dx) override {
    if (dx.IsSaving()) SetExportTargetProperty(*m_options, *m_target);
  }

  // As a user's pick in the layout list. False: the layout stayed.
  bool ChangeLayout(int kind) {
    // Two ways lead on from here. One file to the template layout asks nothing, saves the old
    // dialog and opens the new one from the options. One file to separate files asks first, and
    // after OK the old dialog's unsaved values are dropped and the new one starts from defaults.
    const int old = m_target->Kind;
    if (kind == old) return true;
    const bool toTemplate = IsSwitchToTemplateLayout(old, kind);
    bool changed = false;
    if (toTemplate || Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_TARGET_CHANGE_TYPE_CONFIRM"),
                                       Qel::MB_OKCANCEL | Qel::MB_ICONQUESTION, {}, GetSafeHwnd()) == Qel::IDOK)
      changed = SetLayout(kind, !toTemplate);
    QComboBox* layouts = Combo(*this, IDC_LAYOUT);
    // The list is set back to the layout really in force, which is the old one after a Cancel or a
    // refused save. Signals are blocked so that this correction is not taken for another pick by
    // the user.
    const QSignalBlocker quiet(layouts);
    layouts->setCurrentIndex(layouts->findData(m_target->Kind));
    return changed;
  }
  CFileLayoutDialog* GetLayoutDialog() const { return m_nested ? m_nested->GetLayoutDialog() : nullptr; }
  const CExportTarget& GetTarget() const { return *m_target; }

protected:
  void OnLayoutChanged() {
    QComboBox* layouts = Combo(*this, IDC_LAYOUT);
    // With nothing selected the index is -1 and the item data is no layout kind, so the call is
    // skipped.
    if (layouts->currentIndex() >= 0) ChangeLayout(layouts->currentData().toInt());
  }
  IFileExportOptions& Options() const { return *m_options; }
  IDocumentTemplate* Definition() const { return m_definition; }

private:
  // Without defaults the present layout's settings are saved first (false when it refuses, and nothing changes).
  bool SetLayout(int kind, bool useDefaults) {
    // With defaults the old dialog is neither checked nor saved, so a faulty entry in it cannot
    // hold up the change. On the first call there is no dialog to save.
    if (!useDefaults && m_nested->GetLayoutDialog())
      if (!m_nested->ValidateData() || !m_nested->SaveData()) return false;
    // The kind is the target's before its dialog is made: the template layout's naming views are kept in it.
    m_target->Kind = kind;
    m_nested->SetLayout(*m_target, useDefaults);
    return true;
  }

  Qel::CPtr<IFileExportOptions> m_options;
  IDocumentTemplate* m_definition;
  Wex::UINT m_placeholderId;
  std::vector<int> m_kinds;
  // Declared before m_nested and therefore destroyed after it, which matters because the template
  // layout's dialog was given a pointer to this target.
  Qel::CPtr<CExportTarget> m_target;
  std::unique_ptr<CFileNamingNestedDialog> m_nested;
};

// ---- a dialog's controls as a part of a wizard page

// The dialog itself as a child window of a page, without its OK and Cancel: the wizard's buttons validate and save
// it, and Return and Escape are the wizard's.
template <class TDialog>
class CPagePart : public TDialog {
public:
  using TDialog::TDialog;
  Wex::HWND CreateChild(Wex::HWND parent) {
    CreateChildDialog(*this, parent);
    // Buttons are recognised by the control number kept in their ctrlId property. OK and Cancel
    // also give up the default role, which in the wizard belongs to Next or Finish.
    for (auto* button : this->GetSafeHwnd()->template findChildren<QPushButton*>()) {
      const int id = button->property("ctrlId").toInt();
      if (id != Qel::IDOK && id != Qel::IDCANCEL) continue;
      button->setAutoDefault(false);
      button->setDefault(false);
      button->hide();
    }
    return this->GetSafeHwnd();
  }
  // Left empty, as is OnCancel, so that such a command cannot close the part inside its page. The
  // page calls ValidateData and SaveData on the part instead.
  void OnOK() override {}
  void OnCancel() override {}
  bool PreTranslateMessage(Wex::MSG*) override { return false; }
};

// Makes the part and lays it over the page's placeholder.
template <class TPart>
void PlacePagePart(TPart& part, Wex::HWND placeholder) {
  // A template without the placeholder is an internal error. An existing layout is used again,
  // because the image format page can place a new part here several times.
  if (!placeholder) Qel::GenerateInternalError();
  part.CreateChild(placeholder);
  if (!placeholder->layout()) {
    auto* box = new QVBoxLayout(placeholder);
    box->setContentsMargins(0, 0, 0, 0);
  }
  placeholder->layout()->addWidget(part.GetSafeHwnd());
  part.GetSafeHwnd()->show();
}

// Hides, closes as cancelled and destroys, in that order. The pointer is empty afterwards and an
// empty one is accepted, so a page may call this before a rebuild and again in its destructor.
template <class TPart>
void RemovePagePart(std::unique_ptr<TPart>& part) {
  if (!part) return;
  if (part->IsWindow()) part->GetSafeHwnd()->hide();
  part->CloseDialog(Qel::IDCANCEL);
  part.reset();
}

// ---- data file: destination and format

class CExportDestinationPage : public CFileLayoutWizardPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_PLACEHOLDER = 2315 };
  // Offers all four layouts, so a stored layout of any of these kinds is shown as it is.
  CExportDestinationPage(IFileExportOptions* options, IDocumentTemplate* definition)
      : CFileLayoutWizardPage("IDD_SH_EXPORT_DESTINATION", "MSG_SH_FILE_EXPORT_WIZARD_DESTINATION_TITLE", options,
                              definition, IDC_PLACEHOLDER,
                              {ETK_OneFile, ETK_SeparateFiles, ETK_HotFolder, ETK_Template}) {
    // Image-file profiles have their own page with fewer layouts; options without data here mean
    // that the wizard chose the wrong page.
    if (!options->ExportsData()) Qel::GenerateInternalError();
  }
  void OnLayout() { OnLayoutChanged(); }
};

WEX_MESSAGE_MAP(CExportDestinationPage, Wex::CPropertyPage,
                {Wex::MapControl(Wex::CBN_SELCHANGE, CFileLayoutWizardPage::IDC_LAYOUT,
                                 &CExportDestinationPage::OnLayout)})

// The data format dialog's controls on the format page (format, encoding, code page, the format's own settings and
// the field mapping), acting on the wizard's options themselves rather than on a copy.
class CExportFileFormatPage : public CExportWizardPage {
public:
  enum : Wex::UINT { IDC_PLACEHOLDER = 1572 };
  CExportFileFormatPage(IFileExportOptions* options, IDocumentTemplate* definition)
      : CExportWizardPage("IDD_SH_EXPORT_FILE_FORMAT", "MSG_SH_FILE_EXPORT_WIZARD_FORMAT_TITLE"),
        m_options(options),
        m_definition(definition) {
    if (!options) Qel::GenerateInternalError();
  }
  // Takes the part down explicitly before the page's members and base are destroyed.
  ~CExportFileFormatPage() override { RemovePagePart(m_part); }
  bool OnInitDialog() override {
    // The part is made here rather than in the constructor because the placeholder exists only
    // once the page has its window.
    m_part = std::make_unique<CPagePart<CExportDataFormatOptions>>(nullptr, m_options.Get(), m_definition);
    PlacePagePart(*m_part, GetDlgItem(IDC_PLACEHOLDER));
    return CExportWizardPage::OnInitDialog();
  }
  // The part's check and save run as the wizard leaves the page: a refusal keeps it here.
  bool ValidateData() override { return (!m_part || m_part->ValidateData()) && CExportWizardPage::ValidateData(); }
  bool SaveData() override { return (!m_part || m_part->SaveData()) && CExportWizardPage::SaveData(); }
  // The wizard's idle pass reaches the page, and through it the part's lists.
  void DoUpdateUI() override {
    CExportWizardPage::DoUpdateUI();
    if (m_part && m_part->IsWindow()) m_part->UpdateControls();
  }

private:
  Qel::CPtr<IFileExportOptions> m_options;
  IDocumentTemplate* m_definition;
  std::unique_ptr<CPagePart<CExportDataFormatOptions>> m_part;
};

// ---- image pages

class CImageExportPageForDataExport : public CExportWizardPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_IN_EXPORT_FOLDER = 1626,
    IDC_IN_FOLDER = 1615,
    IDC_FOLDER = 1617,
    IDC_BROWSE = 1451,
    IDC_DEFAULT_NAMES = 2345,
    IDC_TEMPLATE_NAMES = 2346,
    IDC_TEMPLATE = 2351,
    IDC_NAMING_OPTIONS = 2355,
    IDC_REDACT = 2222,
    IDC_REDACT_FIELDS = 2223,
  };
  CImageExportPageForDataExport(IImageSavingOptions* images, IDocumentTemplate* definition)
      : CExportWizardPage("IDD_SH_DATA_EXPORT_IMAGES_FILE", "MSG_SH_IMAGES_EXPORT_WIZARD_TITLE"),
        m_images(images),
        m_definition(definition) {}
  bool OnInitDialog() override {
    // The constructor receives the image options alone, so the file options around them come from
    // the wizard. They must be those of a data-file profile.
    const auto file = Qel::QueryInterface<IFileExportOptions>(GetWizardExportOptions(*this));
    if (!file || !file->ExportsData()) Qel::GenerateInternalError();
    // The naming dialog's views are kept in a target of this page's own; it never goes into the options.
    m_target = GetExportTargetProperty(*file);
    if (!m_target) m_target = CreateExportTarget();
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_FOLDER))) edit->setMaxLength(200);
    // Fields to black out are picked from the definition, so without one both controls are hidden.
    if (!m_definition)
      for (Wex::UINT id : {IDC_REDACT, IDC_REDACT_FIELDS})
        if (Wex::HWND w = GetDlgItem(id)) w->hide();
    return CExportWizardPage::OnInitDialog();
  }
  void DoDataExchange(Wex::CDataExchange& dx) override {
    const Qel::CPtr<IExportOptions> options = GetWizardExportOptions(*this);
    if (dx.IsLoading()) {
      // An empty folder or template shows what the export takes instead, in a disabled edit.
      const bool own = !m_images->GetFolder().IsEmpty();
      CheckDlgButton(IDC_IN_FOLDER, own ? 1 : 0);
      CheckDlgButton(IDC_IN_EXPORT_FOLDER, own ? 0 : 1);
      SetDlgItemText(IDC_FOLDER, own ? m_images->GetFolder().Q()
                                     : Qel::GetMessageText("MSG_SH_EXPORT_IMAGES_DEFAULT_FOLDER_NAME").Q());
      const QString naming = m_images->GetFileNaming()->GetTemplate().Q();
      CheckDlgButton(IDC_TEMPLATE_NAMES, naming.isEmpty() ? 0 : 1);
      CheckDlgButton(IDC_DEFAULT_NAMES, naming.isEmpty() ? 1 : 0);
      // Folders in the template as this system writes them; stored again with the stored separator.
      SetDlgItemText(IDC_TEMPLATE, naming.isEmpty() ? Qel::GetMessageText("MSG_EN_DEFAULT_TEMPLATE_TITLE").Q()
                                                    : Export::ShownFileNameTemplate(naming));
      CheckDlgButton(IDC_REDACT, options->GetRedactedFields().IsEmpty() ? 0 : 1);
    } else if (dx.IsValidating()) {
      // Just the chosen alternatives are checked. The edit of the other one is disabled and may
      // hold a descriptive text that is no folder or template.
      if (IsDlgButtonChecked(IDC_IN_FOLDER) == 1)
        ValidateFolder(dx, IDC_FOLDER, GetDlgItemText(IDC_FOLDER).Q().trimmed());
      if (IsDlgButtonChecked(IDC_TEMPLATE_NAMES) == 1) {
        // The text is converted to its stored form before the checks, with the same function that
        // saving uses, so what was checked is what gets stored.
        const QString typed = Export::StoredFileNameTemplate(GetDlgItemText(IDC_TEMPLATE).Q());
        if (typed.trimmed().isEmpty()) dx.Fail(IDC_TEMPLATE, Qel::GetMessageText("MSG_SH_FILE_PREFIX_EMPTY"));
        // Without a definition the list stays empty, and the template is checked against no index
        // fields.
        std::vector<Qel::CPtr<IDocumentTemplate>> definitions;
        if (m_definition) definitions.push_back(m_definition);
        const Export::CFileNameProblem problem =
            Export::CheckFileNameTemplate(typed, false, false, Export::CollectIndexFields(definitions));
        if (!problem.IsEmpty()) dx.Fail(IDC_TEMPLATE, problem.Text());
      }
    } else if (dx.IsSaving()) {
      // An empty folder is written when the export folder is chosen. Storing the edit's text
      // instead would turn the caption shown there into a folder name.
      m_images->SetFolder(IsDlgButtonChecked(IDC_IN_FOLDER) == 1
                              ? Qel::CUnicodeString(GetDlgItemText(IDC_FOLDER).Q().trimmed())
                              : Qel::CUnicodeString());
      const Qel::CPtr<IFileNamingOptions> naming = m_images->GetFileNaming();
      if (IsDlgButtonChecked(IDC_TEMPLATE_NAMES) == 1) {
        naming->SetTemplate(Export::StoredFileNameTemplate(GetDlgItemText(IDC_TEMPLATE).Q()));
      } else {
        // Resets the naming options instead of storing the edit, whose text may be the title of
        // the default template.
        ResetFileNamingOptions(*naming, false);
      }
      // The chosen fields were already written by OnRedactFields. Clearing the box drops them
      // here, on saving, so a user who clears it and checks it again before leaving the page keeps
      // the choice.
      if (IsDlgButtonChecked(IDC_REDACT) != 1 || !m_definition) options->SetRedactedFields({});
    }
  }
  void DoUpdateUI() override {
    const bool folder = IsDlgButtonChecked(IDC_IN_FOLDER) == 1;
    for (Wex::UINT id : {IDC_FOLDER, IDC_BROWSE})
      if (Wex::HWND w = GetDlgItem(id)) w->setEnabled(folder);
    const bool named = IsDlgButtonChecked(IDC_TEMPLATE_NAMES) == 1;
    for (Wex::UINT id : {IDC_TEMPLATE, IDC_NAMING_OPTIONS})
      if (Wex::HWND w = GetDlgItem(id)) w->setEnabled(named);
    if (Wex::HWND w = GetDlgItem(IDC_REDACT_FIELDS)) w->setEnabled(m_definition && IsDlgButtonChecked(IDC_REDACT) == 1);
  }
  void OnBrowse() {
    const QString folder = BrowseFolder(*this, GetDlgItemText(IDC_FOLDER).Q());
    if (!folder.isEmpty()) SetDlgItemText(IDC_FOLDER, folder);
  }
  // The file naming dialog over the typed template: index fields, the simple or the advanced view.
  void OnFileNaming() {
    // The dialog is given a duplicate, so Cancel leaves the stored naming as it was. The duplicate
    // then takes the template as typed, which may not have been saved yet.
    const Qel::CPtr<IFileNamingOptions> naming =
        Qel::CheckedCast<IFileNamingOptions>(Qel::DuplicateObject(*m_images->GetFileNaming()));
    naming->SetTemplate(Export::StoredFileNameTemplate(GetDlgItemText(IDC_TEMPLATE).Q()));
    CFileNamingOptionsDialog dialog(GetSafeHwnd(), naming.Get(), false, *m_target, m_definition, false);
    if (dialog.DoModal() != Qel::IDOK) return;
    // After OK the target and the naming are written at once, without waiting for the page to be
    // left. The edit is refreshed as well, because saving reads the template from it and would put
    // the old text back.
    Qel::CopyObject(*m_target, dialog.GetTarget());
    Qel::CopyObject(*m_images->GetFileNaming(), *dialog.GetNaming());
    SetDlgItemText(IDC_TEMPLATE, Export::ShownFileNameTemplate(m_images->GetFileNaming()->GetTemplate().Q()));
  }
  void OnRedactFields() { ChooseRedactedFields(*this, m_definition, *GetWizardExportOptions(*this)); }

private:
  // Not owned. It points into the wizard's current options, and SetExportType destroys this page
  // before it replaces them.
  IImageSavingOptions* m_images;
  IDocumentTemplate* m_definition;
  Qel::CPtr<CExportTarget> m_target;
};

WEX_MESSAGE_MAP(CImageExportPageForDataExport, Wex::CPropertyPage,
                {Wex::MapControl(Wex::BN_CLICKED, CImageExportPageForDataExport::IDC_BROWSE,
                                 &CImageExportPageForDataExport::OnBrowse),
                 Wex::MapControl(Wex::BN_CLICKED, CImageExportPageForDataExport::IDC_NAMING_OPTIONS,
                                 &CImageExportPageForDataExport::OnFileNaming),
                 Wex::MapControl(Wex::BN_CLICKED, CImageExportPageForDataExport::IDC_REDACT_FIELDS,
                                 &CImageExportPageForDataExport::OnRedactFields)})

class CImageExportPageForImageExport : public CFileLayoutWizardPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_PLACEHOLDER = 2348, IDC_REDACT = 2222, IDC_REDACT_FIELDS = 2223 };
  // FoldedImageOptions runs as an argument, thus before the base constructor reads the layout from
  // the options. The one-file layout is not offered; the base class shows a stored one as the
  // template layout.
  CImageExportPageForImageExport(IFileExportOptions* options, IDocumentTemplate* definition)
      : CFileLayoutWizardPage("IDD_SH_IMAGES_EXPORT_IMAGES_FILE", "MSG_SH_IMAGES_EXPORT_WIZARD_TITLE",
                              FoldedImageOptions(options), definition, IDC_PLACEHOLDER,
                              {ETK_SeparateFiles, ETK_HotFolder, ETK_Template}) {}
  bool OnInitDialog() override {
    // Fields to black out are chosen from the profile's definition: without one there is nothing to choose.
    if (!Definition())
      for (Wex::UINT id : {IDC_REDACT, IDC_REDACT_FIELDS})
        if (Wex::HWND w = GetDlgItem(id)) w->hide();
    return CFileLayoutWizardPage::OnInitDialog();
  }
  void DoDataExchange(Wex::CDataExchange& dx) override {
    // Loading concerns the redaction box alone; the layout list and its dialog are filled when the
    // page is initialised.
    if (dx.IsLoading()) CheckDlgButton(IDC_REDACT, Options().GetRedactedFields().IsEmpty() ? 0 : 1);
    if (!dx.IsSaving()) return;
    if (IsDlgButtonChecked(IDC_REDACT) != 1 || !Definition()) Options().SetRedactedFields({});
    // The image files take the name template the layout edits.
    const Qel::CPtr<IFileNamingOptions> imageNaming = Options().GetImageOptions()->GetFileNaming();
    // The layout dialog has saved by now, so the file level holds the edited template. The image
    // naming is reset first and then takes the template, so nothing of its earlier settings
    // lingers beside it.
    ResetFileNamingOptions(*imageNaming, false);
    imageNaming->SetTemplate(Options().GetFileNaming()->GetTemplate());
    // The base exchange comes last and stores the target in the options.
    CFileLayoutWizardPage::DoDataExchange(dx);
  }
  void DoUpdateUI() override {
    if (Wex::HWND w = GetDlgItem(IDC_REDACT_FIELDS)) w->setEnabled(Definition() && IsDlgButtonChecked(IDC_REDACT) == 1);
  }
  void OnLayout() { OnLayoutChanged(); }
  // The fields go into the options as soon as the dialog is confirmed; saving the page with the
  // box clear empties them again.
  void OnRedactFields() { ChooseRedactedFields(*this, Definition(), Options()); }

private:
  // Settings written with the image options naming the files are shown at the file level, where the layouts
  // edit them.
  static IFileExportOptions* FoldedImageOptions(IFileExportOptions* options) {
    // Null or data-file options are refused before the base class can use them.
    if (!options || options->ExportsData()) Qel::GenerateInternalError();
    const Qel::CPtr<IImageSavingOptions> images = options->GetImageOptions();
    // Folding is needed when a folder or a name template sits in the image options and no layout
    // target is stored. Options that already carry a target are left as they are.
    if (!images->GetFolder().IsEmpty() || !images->GetFileNaming()->GetTemplate().IsEmpty())
      if (!GetExportTargetProperty(*options)) FoldImageSettingsIntoFileOptions(*options);
    return options;
  }
};

WEX_MESSAGE_MAP(CImageExportPageForImageExport, Wex::CPropertyPage,
                {Wex::MapControl(Wex::CBN_SELCHANGE, CFileLayoutWizardPage::IDC_LAYOUT,
                                 &CImageExportPageForImageExport::OnLayout),
                 Wex::MapControl(Wex::BN_CLICKED, CImageExportPageForImageExport::IDC_REDACT_FIELDS,
                                 &CImageExportPageForImageExport::OnRedactFields)})

class CImageFormatExportPage : public CExportWizardPage {
public:
  enum : Wex::UINT { IDC_PLACEHOLDER = 2356, IDC_FORMAT = CExportImageFormatOptionsDialog::IDC_FORMAT };
  // file: the options of an image-file profile, whose file layout may add pages to the end of a file there.
  CImageFormatExportPage(IImageSavingOptions* images, bool multiPageOnly, IFileExportOptions* file = nullptr)
      : CExportWizardPage("IDD_SH_EXPORT_IMAGES_FILE_FORMAT", "MSG_SH_IMAGES_EXPORT_WIZARD_FORMAT_TITLE"),
        m_images(images),
        m_multiPageOnly(multiPageOnly),
        m_file(file) {}
  // A part exists only after the page has been activated once; for a page that was not, this does
  // nothing.
  ~CImageFormatExportPage() override { RemovePagePart(m_part); }
  bool OnSetActive() override {
    // The rows follow the images' place, which an earlier page may have changed: stored in a database, only
    // formats of several pages. A list of other rows is made again and loaded from the options; a stored format
    // the list no longer holds gives way to its first row.
    // Pages are added to the end of a file of several pages only.
    const bool appends = m_file && !m_file->ExportsData() && m_file->GetExistingFileAction() == EFA_Append;
    const bool multi = m_multiPageOnly || m_images->GetPageGrouping() == EPG_Database || appends;
    // The part is kept while the kind of list stays the same, along with what was entered in it.
    // Example: it was built with all formats, the user goes back and sends the images to the
    // database, and on return multi is true against a stored false, so the part is made again.
    if (!m_part || m_partMultiPageOnly != multi) {
      RemovePagePart(m_part);
      m_part = std::make_unique<CPagePart<CExportImageFormatOptionsDialog>>(nullptr, m_images, 0, multi);
      m_partMultiPageOnly = multi;
      PlacePagePart(*m_part, GetDlgItem(IDC_PLACEHOLDER));
      // A format chosen is the profile's at once, before the page is left (PDF and PDF/A by the flag).
      if (auto* combo = qobject_cast<QComboBox*>(m_part->GetDlgItem(IDC_FORMAT)))
        QObject::connect(combo, &QComboBox::activated, m_part->GetSafeHwnd(), [this, combo](int index) {
          // The window given as context belongs to the part, so the connection ends with it. An
          // index below zero stands for no row.
          if (index < 0) return;
          const int row = combo->itemData(index).toInt();
          m_images->SetFormat(GetImageFormatRow(row).format);
          // PDF and PDF/A share one format and differ by the flag. The PDF/A row sets it, the
          // plain PDF row clears it, and rows of other formats leave it alone.
          if (GetImageFormatRow(row).format == EIF_Pdf) m_images->SetPdfA(row == IFR_PdfA);
        });
    }
    return CExportWizardPage::OnSetActive();
  }
  bool ValidateData() override { return (!m_part || m_part->ValidateData()) && CExportWizardPage::ValidateData(); }
  bool SaveData() override {
    // Images kept in the database stay there, whatever format they take.
    const int grouping = m_images->GetPageGrouping();
    // A refused save leaves here, before the page's own save, and the wizard stays on the page.
    if (m_part && !m_part->SaveData()) return false;
    if (grouping == EPG_Database) m_images->SetPageGrouping(EPG_Database);
    return CExportWizardPage::SaveData();
  }
  CExportImageFormatOptionsDialog* GetPart() const { return m_part.get(); }

private:
  // Not owned, and valid as long as the wizard's current options are; a change of type destroys
  // this page first.
  IImageSavingOptions* m_images;
  bool m_multiPageOnly;
  Qel::CPtr<IFileExportOptions> m_file;
  std::unique_ptr<CPagePart<CExportImageFormatOptionsDialog>> m_part;
  // Records which list the existing part was built with. It has a meaning only while m_part is
  // set.
  bool m_partMultiPageOnly = false;
};

// ---- database pages

class CExportDBConnectionPage : public CExportWizardPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CExportDBConnectionPage(IDatabaseExportOptions* options, IDocumentTemplate* definition)
      : CExportWizardPage("IDD_SH_EXPORT_DB_CONNECTION", "MSG_SH_DB_EXPORT_WIZARD_CONNECTION_PAGE_TITLE"),
        m_part(*this, options, definition) {}
  bool OnInitDialog() override {
    // The part prepares its controls before the base call, so they are ready for the page's
    // initialisation.
    m_part.Init();
    return CExportWizardPage::OnInitDialog();
  }
  // The part exchanges all values of this page, and the options it writes are the wizard's own.
  void DoDataExchange(Wex::CDataExchange& dx) override { m_part.Exchange(dx); }
  void DoUpdateUI() override { m_part.UpdateUI(); }
  CDatabaseConnectionPart& Part() { return m_part; }

private:
  // The message map needs member functions of the page itself, so each button has a small one that
  // passes the click to the part.
  void OnBuild() { m_part.OnBuild(); }
  void OnRefresh() { m_part.OnRefresh(); }
  void OnTest() { m_part.OnTest(); }
  void OnMapping() { m_part.OnMapping(); }
  void OnPrepare() { m_part.OnPrepare(); }
  CDatabaseConnectionPart m_part;
};

WEX_MESSAGE_MAP(
    CExportDBConnectionPage, Wex::CPropertyPage,
    {Wex::MapControl(Wex::BN_CLICKED, CDatabaseConnectionPart::IDC_BUILD, &CExportDBConnectionPage::OnBuild),
     Wex::MapControl(Wex::BN_CLICKED, CDatabaseConnectionPart::IDC_REFRESH, &CExportDBConnectionPage::OnRefresh),
     Wex::MapControl(Wex::BN_CLICKED, CDatabaseConnectionPart::IDC_TEST, &CExportDBConnectionPage::OnTest),
     Wex::MapControl(Wex::BN_CLICKED, CDatabaseConnectionPart::IDC_MAPPING, &CExportDBConnectionPage::OnMapping),
     Wex::MapControl(Wex::BN_CLICKED, CDatabaseConnectionPart::IDC_PREPARE, &CExportDBConnectionPage::OnPrepare)})

class CImageDatabaseExportPage : public CExportWizardPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_TO_FOLDER = 1615,
    IDC_TO_DATABASE = 1626,
    IDC_FOLDER = 1617,
    IDC_BROWSE = 1451,
    IDC_GROUPING = 1464,
    IDC_REDACT = 2222,
    IDC_REDACT_FIELDS = 2223,
  };
  CImageDatabaseExportPage(IImageSavingOptions* images, IDocumentTemplate* definition)
      : CExportWizardPage("IDD_SH_DATABASE_EXPORT_IMAGES_FILE", "MSG_SH_IMAGES_EXPORT_WIZARD_TITLE"),
        m_images(images),
        m_definition(definition) {}
  // Reads the flag from the wizard on each call, since the general page may have been saved again
  // with another value.
  bool WizardExportsImages() const {
    return Qel::CheckedCast<IDatabaseExportOptions>(GetWizardExportOptions(*this))->ExportsImages();
  }
  bool OnInitDialog() override {
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_FOLDER))) edit->setMaxLength(200);
    return CExportWizardPage::OnInitDialog();
  }
  // The wizard adds this page to every database profile, with or without images. The rows that
  // concern images alone are shown or hidden on each activation, because the user may have gone
  // back and changed the flag.
  bool OnSetActive() override {
    const bool images = WizardExportsImages();
    for (Wex::UINT id : {IDC_GROUPING, IDC_REDACT, IDC_REDACT_FIELDS})
      if (Wex::HWND w = GetDlgItem(id)) w->setVisible(images);
    return CExportWizardPage::OnSetActive();
  }
  void DoDataExchange(Wex::CDataExchange& dx) override {
    const Qel::CPtr<IExportOptions> options = GetWizardExportOptions(*this);
    if (dx.IsLoading()) {
      // The grouping doubles as the place: the database value means images in the table, and any
      // other value means files in the folder.
      const bool toFolder = m_images->GetPageGrouping() != EPG_Database;
      CheckDlgButton(IDC_TO_FOLDER, toFolder ? 1 : 0);
      CheckDlgButton(IDC_TO_DATABASE, toFolder ? 0 : 1);
      // For images in the database the edit shows a descriptive text, and DoUpdateUI disables it.
      SetDlgItemText(IDC_FOLDER, toFolder ? m_images->GetFolder().Q()
                                          : Qel::GetMessageText("MSG_SH_EXPORT_IMAGES_DEFAULT_FOLDER_NAME").Q());
      if (WizardExportsImages()) {
        CheckDlgButton(IDC_GROUPING, m_images->GetFileGrouping() ? 1 : 0);
        CheckDlgButton(IDC_REDACT, options->GetRedactedFields().IsEmpty() ? 0 : 1);
      }
    } else if (dx.IsValidating()) {
      // The folder is checked as the pane checks it, so that no profile leaves the wizard with one it refuses.
      if (WizardExportsImages() && IsDlgButtonChecked(IDC_TO_FOLDER) == 1)
        ValidateFolder(dx, IDC_FOLDER, GetDlgItemText(IDC_FOLDER).Q(), true);
    } else if (dx.IsSaving()) {
      const bool toFolder = IsDlgButtonChecked(IDC_TO_FOLDER) == 1;
      m_images->SetFolder(toFolder ? GetDlgItemText(IDC_FOLDER) : Qel::CUnicodeString());
      // The two rows are hidden when no images are exported, so their boxes are not read then and
      // the stored values stay.
      if (WizardExportsImages()) {
        m_images->SetFileGrouping(IsDlgButtonChecked(IDC_GROUPING) == 1);
        if (IsDlgButtonChecked(IDC_REDACT) != 1) options->SetRedactedFields({});
      }
      // The place is decided first and the format second. Images in the database take the database
      // value; in a folder, a format of several pages gives one file per document and any other
      // gives one file per page. The format is the one stored at this moment.
      m_images->SetPageGrouping(!toFolder                                       ? EPG_Database
                                : IsMultiPageImageFormat(m_images->GetFormat()) ? EPG_FilePerDocument
                                                                                : EPG_FilePerPage);
    }
  }
  void DoUpdateUI() override {
    const bool toFolder = IsDlgButtonChecked(IDC_TO_FOLDER) == 1;
    for (Wex::UINT id : {IDC_FOLDER, IDC_BROWSE})
      if (Wex::HWND w = GetDlgItem(id)) w->setEnabled(toFolder);
    // Grouping concerns files, so it is offered for a folder and greyed out for the database.
    if (Wex::HWND w = GetDlgItem(IDC_GROUPING)) w->setEnabled(toFolder);
    if (Wex::HWND w = GetDlgItem(IDC_REDACT)) w->setEnabled(m_definition != nullptr);
    if (Wex::HWND w = GetDlgItem(IDC_REDACT_FIELDS)) w->setEnabled(m_definition && IsDlgButtonChecked(IDC_REDACT) == 1);
  }
  void OnBrowse() {
    const QString folder = BrowseFolder(*this, GetDlgItemText(IDC_FOLDER).Q());
    if (!folder.isEmpty()) SetDlgItemText(IDC_FOLDER, folder);
  }
  void OnRedactFields() { ChooseRedactedFields(*this, m_definition, *GetWizardExportOptions(*this)); }

private:
  IImageSavingOptions* m_images;
  IDocumentTemplate* m_definition;
};

WEX_MESSAGE_MAP(CImageDatabaseExportPage, Wex::CPropertyPage,
                {Wex::MapControl(Wex::BN_CLICKED, CImageDatabaseExportPage::IDC_BROWSE,
                                 &CImageDatabaseExportPage::OnBrowse),
                 Wex::MapControl(Wex::BN_CLICKED, CImageDatabaseExportPage::IDC_REDACT_FIELDS,
                                 &CImageDatabaseExportPage::OnRedactFields)})

// ---- script page

class CExportScriptPage : public CExportWizardPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  // The part receives the options, the script unit and the definition; the page itself adds no
  // values.
  CExportScriptPage(IScriptExportOptions* options, IScriptUnit* unit, IDocumentTemplate* definition)
      : CExportWizardPage("IDD_SH_EXPORT_SCRIPT", "MSG_SH_SCRIPT_EXPORT_WIZARD_PAGE_TITLE"),
        m_part(*this, options, unit, definition) {}
  void DoDataExchange(Wex::CDataExchange& dx) override { m_part.Exchange(dx); }
  CScriptExportPart& Part() { return m_part; }

private:
  // Both language buttons lead here, and the part finds out which one is chosen.
  void OnLanguage() { m_part.OnLanguageChanged(); }
  void OnEdit() { m_part.OnEdit(); }
  CScriptExportPart m_part;
};

WEX_MESSAGE_MAP(CExportScriptPage, Wex::CPropertyPage,
                {Wex::MapControl(Wex::BN_CLICKED, CScriptExportPart::IDC_JSCRIPT, &CExportScriptPage::OnLanguage),
                 Wex::MapControl(Wex::BN_CLICKED, CScriptExportPart::IDC_VBSCRIPT, &CExportScriptPage::OnLanguage),
                 Wex::MapControl(Wex::BN_CLICKED, CScriptExportPart::IDC_EDIT, &CExportScriptPage::OnEdit)})

}  // namespace

// ---- the wizard

CExportSettingsWizard::CExportSettingsWizard(const CExportProfileArray& profiles, IDocumentTemplate* definition,
                                             IScriptUnit* scriptUnit, IExportOptions* copyFrom)
    : Wex::CPropertySheet(Qel::GetMessageText("MSG_SH_EXPORT_WIZARD"), true),
      m_profiles(profiles),
      m_definition(definition),
      m_scriptUnit(scriptUnit) {
  // The general page is page 0 for the whole life of the wizard. SetExportType removes the pages
  // after it and leaves this one in place.
  m_general = std::make_unique<CExportSettingsGeneralPage>(*this);
  AddPage(m_general.get());
  int type = copyFrom ? GetExportTypeIndex(*copyFrom) : ET_DataFile;
  // A copy of a kind whose pages this station lacks, or of a script without its definition, starts afresh.
  const bool copyable =
      copyFrom && (type != ET_WebService || HasExportWizardPages(type)) && (type != ET_Script || definition);
  // A usable copy sets m_options and m_type before SetExportType is called, which then sees no
  // change of type and keeps the copy. Otherwise m_options is still null, and that call creates
  // fresh data-file options.
  if (copyable) {
    // A duplicate is edited, so the profile being copied keeps its settings and its name.
    m_options = Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(*copyFrom));
    // The copy starts without the file layout the original's settings dialog kept.
    m_options->GetProperties()->SetProperty("ExportTargetProperty", nullptr);
    m_options->SetName(MakeUniqueExportProfileName(type, m_profiles));
    m_type = type;
  } else {
    type = ET_DataFile;
  }
  SetExportType(type);
}

// The sheet lets go of its pages before the unique_ptr members destroy them.
CExportSettingsWizard::~CExportSettingsWizard() {
  while (GetPageCount() > 0) RemovePage(GetPageCount() - 1);
}

// Brings options and pages in line with the type. The constructor calls it once, and each save of
// the general page twice: first to have options of the right type to write into, then to let the
// image pages follow the flag just written. A call with the current type keeps the options and the
// pages built for them, so going back and on again loses no entries.
void CExportSettingsWizard::SetExportType(int type) {
  if (type < ET_DataFile || type > ET_ImageFile) Qel::GenerateInternalError();
  // Null options count as a change, which is how the first profile of the wizard comes to be made.
  const bool changed = !m_options || type != m_type;
  // Every page after the general page leaves the sheet; those that stay come back in order below.
  while (GetPageCount() > 1) RemovePage(GetPageCount() - 1);
  if (changed) {
    // The pages go first because they point into the options that are replaced below.
    m_typePages.clear();
    m_imagesPage.reset();
    m_formatPage.reset();
    m_namePage.reset();
    // Script options are made locally so that they start in the remembered language; the other
    // types take their defaults.
    m_options = type == ET_Script ? Qel::CPtr<IExportOptions>(CreateScriptExportOptions().Get())
                                  : CreateDefaultExportOptionsOfType(type);
    // A new profile starts critical and enabled, with a name no listed profile bears. All three
    // are set again after each change of type, so a name typed for the former type is gone.
    m_options->SetName(MakeUniqueExportProfileName(type, m_profiles));
    m_options->SetCritical(true);
    m_options->SetEnabled(true);
  }
  m_type = type;
  IDocumentTemplate* definition = m_definition.Get();
  // Empty after a change of type, and also on the first call for a copied profile, whose options
  // already exist.
  if (m_typePages.empty()) {
    switch (type) {
    case ET_DataFile: {
      const auto file = Qel::CheckedCast<IFileExportOptions>(m_options);
      m_typePages.push_back(std::make_unique<CExportDestinationPage>(file.Get(), definition));
      m_typePages.push_back(std::make_unique<CExportFileFormatPage>(file.Get(), definition));
      break;
    }
    case ET_Database: {
      const auto database = Qel::CheckedCast<IDatabaseExportOptions>(m_options);
      m_typePages.push_back(std::make_unique<CExportDBConnectionPage>(database.Get(), definition));
      m_typePages.push_back(std::make_unique<CImageDatabaseExportPage>(database->GetImageOptions().Get(), definition));
      break;
    }
    case ET_Script:
      m_typePages.push_back(std::make_unique<CExportScriptPage>(Qel::CheckedCast<IScriptExportOptions>(m_options).Get(),
                                                                m_scriptUnit.Get(), definition));
      break;
    case ET_WebService: {
      const auto it = PageFactories().find(type);
      // The general page lists this type only with a factory present, so its absence here is an
      // internal error.
      if (it == PageFactories().end() || !it->second) Qel::GenerateInternalError();
      for (auto& page : it->second(*m_options, definition)) m_typePages.push_back(std::move(page));
      break;
    }
    case ET_ImageFile:
      m_typePages.push_back(std::make_unique<CImageExportPageForImageExport>(
          Qel::CheckedCast<IFileExportOptions>(m_options).Get(), definition));
      break;
    }
  }
  // The image pages while the options export images.
  Qel::CPtr<IImageSavingOptions> images;
  // Decides the two image pages. A data file with images gets the names page and the format page,
  // and without images neither; an image file, a web service and a database with images get the
  // format page alone; a script gets none.
  bool dataImages = false;
  if (auto* file = dynamic_cast<IFileExportOptions*>(m_options.Get())) {
    if (type == ET_ImageFile || file->ExportsImages()) images = file->GetImageOptions();
    dataImages = type == ET_DataFile && file->ExportsImages();
  } else if (auto* database = dynamic_cast<IDatabaseExportOptions*>(m_options.Get())) {
    if (database->ExportsImages()) images = database->GetImageOptions();
  } else if (auto* web = dynamic_cast<ISharePointExportOptions*>(m_options.Get())) {
    images = web->GetImageOptions();
  }
  // A page is dropped when its reason is gone and kept, with its entries, while it holds. Clearing
  // the images flag and setting it again therefore makes a new page over the same stored options.
  if (!dataImages)
    m_imagesPage.reset();
  else if (!m_imagesPage)
    m_imagesPage = std::make_unique<CImageExportPageForDataExport>(images.Get(), definition);
  if (!images)
    m_formatPage.reset();
  else if (!m_formatPage)
    m_formatPage = std::make_unique<CImageFormatExportPage>(images.Get(), type == ET_WebService,
                                                            dynamic_cast<IFileExportOptions*>(m_options.Get()));
  // The name page lasts until the type changes, because its suggested name depends on the type.
  if (!m_namePage) m_namePage = std::make_unique<CExportSettingsSelectNamePage>(m_profiles);
  AddTypePages();
}

// Fixes the order after the general page: the type's own pages, image names, image format, name.
// The name page has to be last, as it is the one that shows Finish.
void CExportSettingsWizard::AddTypePages() {
  for (const auto& page : m_typePages) AddPage(page.get());
  if (m_imagesPage) AddPage(m_imagesPage.get());
  if (m_formatPage) AddPage(m_formatPage.get());
  AddPage(m_namePage.get());
}

// Follows the present order of the sheet, so the result changes with the type and the images flag.
QStringList CExportSettingsWizard::GetPageTemplates() const {
  QStringList templates;
  for (int i = 0; i < GetPageCount(); ++i)
    if (auto* page = dynamic_cast<CExportWizardPage*>(GetPage(i))) templates << page->GetTemplateKey().Q();
  return templates;
}

// Turns the dialog of a property sheet into a wizard. It relies on the base class building a
// vertical main layout with a horizontal row of buttons in it, and raises an internal error when
// either is missing.
QWidget* CExportSettingsWizard::CreateDialogWidget(QWidget* parent) {
  QWidget* dialog = Wex::CPropertySheet::CreateDialogWidget(parent);
  auto* main = qobject_cast<QVBoxLayout*>(dialog->layout());
  if (!main) Qel::GenerateInternalError();
  m_header = new QLabel(dialog);
  QFont bold = m_header->font();
  bold.setBold(true);
  m_header->setFont(bold);
  main->insertWidget(0, m_header);
  QHBoxLayout* row = nullptr;
  // The loop does not stop at the first match, so the last horizontal row is taken as the button
  // row.
  for (int i = 0; i < main->count(); ++i)
    if (auto* layout = qobject_cast<QHBoxLayout*>(main->itemAt(i)->layout())) row = layout;
  if (!row) Qel::GenerateInternalError();
  // The sheet's OK gives way to the wizard's own buttons, before Cancel.
  QPushButton* cancel = nullptr;
  for (auto* button : dialog->findChildren<QPushButton*>()) {
    const int id = button->property("ctrlId").toInt();
    // OK is hidden rather than removed, and it gives up the default role, which goes to Next
    // below.
    if (id == Qel::IDOK) {
      button->hide();
      button->setDefault(false);
    }
    if (id == Qel::IDCANCEL) cancel = button;
  }
  // Each insertion pushes Cancel one place on. With Cancel at 2, Back goes to 2, Next to 3 and
  // Finish to 4, and Cancel ends at 5. Without a Cancel button the three go to the end of the row.
  const int at = cancel ? row->indexOf(cancel) : row->count();
  const auto add = [&](Wex::UINT id, const char* key, int position, void (CExportSettingsWizard::*handler)()) {
    auto* button = new QPushButton(Qel::GetMessageText(key).Q(), dialog);
    button->setProperty("ctrlId", id);
    row->insertWidget(position, button);
    // The dialog is the context of the connection, so it ends when the dialog is destroyed.
    QObject::connect(button, &QPushButton::clicked, dialog, [this, handler] { (this->*handler)(); });
    return button;
  };
  m_back = add(ID_WIZBACK, "MSG_SH_WIZARD_BACK", at, &CExportSettingsWizard::OnBack);
  m_next = add(ID_WIZNEXT, "MSG_SH_WIZARD_NEXT", at + 1, &CExportSettingsWizard::OnNext);
  m_finish = add(ID_WIZFINISH, "MSG_SH_WIZARD_FINISH", at + 2, &CExportSettingsWizard::OnFinish);
  m_next->setDefault(true);
  return dialog;
}

bool CExportSettingsWizard::OnInitDialog() {
  const bool result = Wex::CPropertySheet::OnInitDialog();
  // Applies the recorded flags once more after the base initialisation, so the buttons agree with
  // m_buttons from the start.
  SetWizardButtons(m_buttons);
  return result;
}

void CExportSettingsWizard::ShowHeader(const CExportWizardPage& page) {
  // The label exists only after CreateDialogWidget, so a page activated earlier changes nothing
  // here.
  if (m_header) m_header->setText(page.GetHeaderTitle().Q());
}

QString CExportSettingsWizard::GetHeaderText() const { return m_header ? m_header->text() : QString(); }

// Records the flags even when the buttons do not exist yet; PressWizardButton and OnOK go by the
// record. Back with Finish gives an enabled Back, a hidden Next and Finish as the default button.
// Back with Next hides Finish and makes Next the default.
void CExportSettingsWizard::SetWizardButtons(int buttons) {
  m_buttons = buttons;
  if (m_back) m_back->setEnabled(buttons & PSWIZB_BACK);
  if (m_next) {
    // Finish takes Next's place on the last page.
    m_next->setVisible(!(buttons & PSWIZB_FINISH));
    m_next->setEnabled(buttons & PSWIZB_NEXT);
    m_next->setDefault(!(buttons & PSWIZB_FINISH));
  }
  if (m_finish) {
    m_finish->setVisible(buttons & PSWIZB_FINISH);
    m_finish->setDefault(buttons & PSWIZB_FINISH);
  }
}

// Presses a button from code under the same rule as on screen: one whose flag is not set does
// nothing. An id other than the three is an internal error.
void CExportSettingsWizard::PressWizardButton(Wex::UINT id) {
  switch (id) {
  case ID_WIZBACK:
    if (m_buttons & PSWIZB_BACK) OnBack();
    return;
  case ID_WIZNEXT:
    if (m_buttons & PSWIZB_NEXT) OnNext();
    return;
  case ID_WIZFINISH:
    if (m_buttons & PSWIZB_FINISH) OnFinish();
    return;
  default:
    Qel::GenerateInternalError();
  }
}

// Does nothing on the first page, nor when no page is active and the index is below zero.
void CExportSettingsWizard::OnBack() {
  if (GetActiveIndex() > 0) SetActivePage(GetActiveIndex() - 1);
}

void CExportSettingsWizard::OnNext() {
  // Leaving the general page rebuilds the pages after it; it stays first, so the next page is the one after it.
  if (GetActiveIndex() >= 0 && GetActiveIndex() + 1 < GetPageCount()) SetActivePage(GetActiveIndex() + 1);
}

void CExportSettingsWizard::OnFinish() {
  Wex::CPropertyPage* current = GetActivePage();
  // The last page checks and saves itself as it is left; when it refuses, the wizard stays open
  // and nothing below runs.
  if (!current || !current->OnKillActive()) return;
  // The language is remembered only when a script profile is really finished, so a cancelled
  // wizard does not change the default for the next one.
  if (m_type == ET_Script)
    if (const auto script = Qel::QueryInterface<IScriptExportOptions>(m_options))
      Qel::CSetup<Qel::CUnicodeString>("Shell\\Script", "LastScriptLanguage", Qel::CUnicodeString("JScript"))
          .Set(script->GetScriptLanguage());
  CloseDialog(WizardFinish);
}

// An OK command, whose button is hidden, acts as whichever of Finish and Next is in force. Finish
// is tested first, and with neither flag set nothing happens, so OK alone does not close the
// wizard.
void CExportSettingsWizard::OnOK() {
  if (m_buttons & PSWIZB_FINISH)
    OnFinish();
  else if (m_buttons & PSWIZB_NEXT)
    OnNext();
}
