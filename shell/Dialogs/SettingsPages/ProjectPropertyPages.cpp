/*
 * Edits one project through two settings pages, one for its name and texts and one for how
 * imported images become documents and are turned. Registration puts a factory for each page under
 * a class name. A page first fills its lists in OnInitDialog, reads the project into members in
 * LoadFromObjects, and moves values between members and controls in DoDataExchange. SaveData then
 * writes the members to the engine in one call of WriteDefaultBatchType, after the base class's
 * own save has succeeded. Both pages work on exactly one project and raise an internal error for
 * any other number.
 */
#include "Dialogs/SettingsPages/ProjectPropertyPages.h"
#include "Shared/ObjectNames.h"

#include "Dialogs/Import/AddImagesDialog.h"
#include "Dialogs/Settings/PropertyPageTools.h"
#include "Dialogs/SettingsPages/ProjectRecognitionPage.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "EngineSync.h"
#include "WexApp.h"

#include "QelMessage.h"
#include "ResourceLibrary.h"

#include <QComboBox>
#include <QLabel>
#include <memory>

using namespace FormsController;
using namespace Wex;

namespace {

template <class T>
void RegisterProjectPage(const Qel::CUnicodeString& name) {
  // A name that is already registered keeps its first factory, so the registration can run more
  // than once.
  if (!Qel::IsRegisteredClassName(name))
    Qel::RegisterCreateObjectFunction(name, [] { return static_cast<Qel::IObject*>(new T); });
}

// The reference is borrowed from the array's own pointer, so it must not be kept longer than the
// array holds the project.
IProject& OnlyProject(const Qel::CArray<Qel::CPtr<IProject>>& projects) {
  if (projects.GetSize() != 1) Qel::GenerateInternalError();
  return *projects[0];
}

}  // namespace

void RegisterProjectPropertyPages() {
  // The index picks the class name and the template argument picks the class behind it, so the two
  // must stay paired.
  RegisterProjectPage<CProjectGeneralPage>(GetSettingsPageClassName(0));
  RegisterProjectPage<CProjectImagesPreprocessingPage>(GetSettingsPageClassName(1));
  RegisterProjectRecognitionPage();
}

bool IsValidProjectName(const Qel::CUnicodeString& name) { return IsValidObjectName(name); }

// ---------------------------------------------------------------------------------------------- general

CProjectGeneralPage::CProjectGeneralPage() : CSettingsItemPage<IProject>("IDD_SH_PROP_PROJECT_GENERAL") {
  m_icon = Res::GetResourceLibrary().LoadIcon("IDI_PM_PROPERTY_PROJECT");
}

// The item data of the quality list is the position in keys, 0 for best down to 4 for lowest, and
// that number is what m_quality holds and the batch type stores. The member's initial 2 therefore
// stands for normal, and reordering the keys would change the meaning of stored values.
bool CProjectGeneralPage::OnInitDialog() {
  // The icon is optional: the cast gives null for a missing control or one of another class. The
  // quality list below is required.
  if (auto* icon = qobject_cast<QLabel*>(GetDlgItem(IDC_ICON))) icon->setPixmap(m_icon.pixmap(32, 32));
  auto* quality = qobject_cast<QComboBox*>(GetDlgItem(IDC_QUALITY));
  if (!quality) Qel::GenerateInternalError();
  quality->clear();
  static const char* const keys[] = {"MSG_SH_STORED_IMAGE_QUALITY_BEST", "MSG_SH_STORED_IMAGE_QUALITY_HIGH",
                                     "MSG_SH_STORED_IMAGE_QUALITY_NORMAL", "MSG_SH_STORED_IMAGE_QUALITY_LOW",
                                     "MSG_SH_STORED_IMAGE_QUALITY_LOWEST"};
  for (int i = 0; i < 5; ++i) quality->addItem(Qel::GetMessageText(keys[i]).Q(), i);
  // The engine keeps images as they came: the quality is carried along, not offered.
  quality->hide();
  // The label has no id of its own here; it is found by object name, whose digits are those of
  // IDC_QUALITY.
  if (QWidget* label = GetSafeHwnd()->findChild<QWidget*>("label2374")) label->hide();
  return CSettingsItemPage<IProject>::OnInitDialog();
}

void CProjectGeneralPage::LoadFromObjects() {
  IProject& project = OnlyProject(GetEditedObjects());
  m_name = project.GetName();
  // The title shows the stored name, so it does not follow what is being typed in the name field.
  if (CSettingsDialog* sheet = GetSettingsDialog()) sheet->SetTitle(m_name);
  m_info = project.GetInfoText();
  const Qel::CPtr<IProjectProperties> properties = project.GetProjectProperties();
  m_firstText = properties->GetFirstText();
  m_secondText = properties->GetSecondText();
  m_quality = properties->GetDefaultBatchType()->GetStoredImageQuality();
}

void CProjectGeneralPage::DoDataExchange(CDataExchange& dx) {
  bool defined = true;
  ExchangeMultiText(dx, IDC_NAME, m_name, defined);
  ExchangeMultiText(dx, IDC_INFO, m_info, defined);
  ExchangeMultiText(dx, IDC_FIRST_TEXT, m_firstText, defined);
  ExchangeMultiText(dx, IDC_SECOND_TEXT, m_secondText, defined);
  ExchangeMultiListData(dx, IDC_QUALITY, m_quality, defined);
  // The test reads the field itself and not m_name, so it judges what is typed now, and a failure
  // is tied to the name control.
  if (dx.IsValidating() && !IsValidProjectName(GetDlgItemText(IDC_NAME)))
    dx.Fail(IDC_NAME, Qel::GetMessageText("MSG_SH_INVALID_PROJECT_NAME"));
}

bool CProjectGeneralPage::SaveData() {
  if (!CSettingsItemPage<IProject>::SaveData()) return false;
  IProject& project = OnlyProject(GetEditedObjects());
  // Each object is written under its own writer lock: the texts and the name belong to the project's
  // properties, the quality to its own batch type.
  return WriteDefaultBatchType(
      project,
      [&](IBatchType& type) {
        const Qel::CPtr<IProjectProperties> properties = project.GetProjectProperties();
        properties->SetSecondText(m_secondText);
        properties->SetFirstText(m_firstText);
        // Outer spaces are dropped only on the way to the project: " Invoices " is stored as
        // "Invoices", while m_name keeps the spaces.
        project.SetName(Qel::CUnicodeString(m_name.Q().trimmed()));
        type.SetStoredImageQuality(int(m_quality));
      },
      Qel::GetMessageText("MSG_SH_BATCH_UPDATE"), true);
}

// ---------------------------------------------------------------------------------------------- preprocessing

namespace {

// The radio values of the separation: a document per page, per file, or separator pages of the chosen kind.
enum { SEPARATION_PER_PAGE = 0, SEPARATION_PER_FILE = 1, SEPARATION_BY_SEPARATORS = 2 };
// These values are the item data of the separator list and count only when separation is by
// separators.
enum { SEPARATOR_EMPTY_PAGE = 0, SEPARATOR_BARCODE = 1 };

}  // namespace

CProjectImagesPreprocessingPage::CProjectImagesPreprocessingPage()
    : CSettingsItemPage<IProject>("IDD_SH_PROP_BATCH_TYPE_IMAGE_PROCESSING_PAGE") {}

// Both lists carry enum values as item data, not positions, so entries can be reordered without
// changing what is saved.
bool CProjectImagesPreprocessingPage::OnInitDialog() {
  auto* kind = qobject_cast<QComboBox*>(GetDlgItem(IDC_SEPARATOR_KIND));
  auto* rotation = qobject_cast<QComboBox*>(GetDlgItem(IDC_ROTATION));
  if (!kind || !rotation) Qel::GenerateInternalError();
  kind->clear();
  kind->addItem(Qel::GetMessageText("MSG_SH_IMPORT_PAGE_SEPARATOR_EMPTY_PAGE").Q(), int(SEPARATOR_EMPTY_PAGE));
  kind->addItem(Qel::GetMessageText("MSG_SH_IMPORT_PAGE_SEPARATOR_BARCODE").Q(), int(SEPARATOR_BARCODE));
  rotation->clear();
  // IR_None has no entry here: no rotation is expressed by clearing the check box.
  rotation->addItem(Qel::GetMessageText("MSG_SH_IMPORT_WIZ_PREPROCESSING_ROTATE_CLOCKWISE").Q(), int(IR_Clockwise));
  rotation->addItem(Qel::GetMessageText("MSG_SH_IMPORT_WIZ_PREPROCESSING_ROTATE_COUNTER_CLOCKWISE").Q(),
                    int(IR_CounterClockwise));
  rotation->addItem(Qel::GetMessageText("MSG_SH_IMPORT_WIZ_PREPROCESSING_ROTATE_UPSIDEDOWN").Q(), int(IR_UpsideDown));
  return CSettingsItemPage<IProject>::OnInitDialog();
}

// Must run before any data exchange, which raises an internal error while either copy is null.
// DoUpdateUI simply returns in that case.
void CProjectImagesPreprocessingPage::LoadFromObjects() {
  IProject& project = OnlyProject(GetEditedObjects());
  const Qel::CPtr<IBatchType> type = project.GetProjectProperties()->GetDefaultBatchType();
  // The batch type hands out copies: the page edits them until it applies.
  m_loading = type->GetImageLoadingOptions();
  m_grouping = type->GetImageGroupingOptions();
}

// Each pass first derives plain values from the option copies, lets the exchange calls work on
// them, and writes back only when saving. For example, SM_BarcodeSeparator gives separation 2 and
// kind 1, and saving those two values unchanged gives SM_BarcodeSeparator again.
void CProjectImagesPreprocessingPage::DoDataExchange(CDataExchange& dx) {
  if (!m_loading || !m_grouping) Qel::GenerateInternalError();
  const std::vector<std::pair<UINT, int>> radios = {{IDC_DOCUMENT_PER_PAGE, SEPARATION_PER_PAGE},
                                                    {IDC_DOCUMENT_PER_FILE, SEPARATION_PER_FILE},
                                                    {IDC_SEPARATOR_PAGES, SEPARATION_BY_SEPARATORS}};
  bool defined = true;
  int separation = SEPARATION_PER_FILE;
  std::intptr_t kind = SEPARATOR_EMPTY_PAGE;
  bool keep = m_grouping->GetSeparatorPageFlag();
  bool rotate = m_loading->GetRotation() != IR_None;
  // With no rotation stored, the list still needs a valid entry to show, so it starts at
  // clockwise.
  std::intptr_t rotation = rotate ? m_loading->GetRotation() : int(IR_Clockwise);
  switch (m_grouping->GetSeparationMode()) {
  // Both file modes show as the same radio button. Saving writes SM_FilePerDocument, so the old
  // mode does not survive a save.
  case SM_FilePerDocumentOld:
  case SM_FilePerDocument:
    separation = SEPARATION_PER_FILE;
    break;
  case SM_PagePerDocument:
    separation = SEPARATION_PER_PAGE;
    break;
  case SM_EmptyPageSeparator:
    separation = SEPARATION_BY_SEPARATORS;
    break;
  case SM_BarcodeSeparator:
    separation = SEPARATION_BY_SEPARATORS;
    kind = SEPARATOR_BARCODE;
    break;
  // A mode the page cannot show is refused, since saving would otherwise replace it with the
  // default radio choice.
  default:
    Qel::GenerateInternalError();
  }
  ExchangeMultiRadio(dx, radios, separation, defined);
  ExchangeMultiListData(dx, IDC_SEPARATOR_KIND, kind, defined);
  ExchangeMultiCheck(dx, IDC_KEEP_SEPARATORS, keep, defined);
  ExchangeMultiCheck(dx, IDC_ROTATE, rotate, defined);
  ExchangeMultiListData(dx, IDC_ROTATION, rotation, defined);
  if (!dx.IsSaving()) return;
  switch (separation) {
  case SEPARATION_PER_PAGE:
    m_grouping->SetSeparationMode(SM_PagePerDocument);
    break;
  case SEPARATION_PER_FILE:
    m_grouping->SetSeparationMode(SM_FilePerDocument);
    m_grouping->SetModeOneFlag(true);
    break;
  case SEPARATION_BY_SEPARATORS:
    m_grouping->SetSeparationMode(kind == SEPARATOR_BARCODE ? SM_BarcodeSeparator : SM_EmptyPageSeparator);
    break;
  default:
    Qel::GenerateInternalError();
  }
  // Written for every separation, even when the check box is disabled, so the choice is kept while
  // another separation is selected.
  m_grouping->SetSeparatorPageFlag(keep);
  // Clearing the check box drops the direction too: IR_UpsideDown unticked and saved becomes
  // IR_None, and the next load offers clockwise.
  m_loading->SetRotation(rotate ? int(rotation) : int(IR_None));
}

void CProjectImagesPreprocessingPage::DoUpdateUI() {
  if (!m_loading || !m_grouping) return;
  const bool editable = !IsReadOnly();
  // The states come from the controls, because the option copies do not change before a saving
  // exchange.
  const bool separators = IsDlgButtonChecked(IDC_SEPARATOR_PAGES) == BST_CHECKED;
  for (UINT id : {IDC_DOCUMENT_PER_FILE, IDC_DOCUMENT_PER_PAGE, IDC_SEPARATOR_PAGES})
    if (HWND control = GetDlgItem(id)) control->setEnabled(editable);
  if (HWND kind = GetDlgItem(IDC_SEPARATOR_KIND)) kind->setEnabled(editable && separators);
  if (HWND keep = GetDlgItem(IDC_KEEP_SEPARATORS)) keep->setEnabled(editable && separators);
  if (HWND rotation = GetDlgItem(IDC_ROTATION))
    rotation->setEnabled(editable && IsDlgButtonChecked(IDC_ROTATE) == BST_CHECKED);
}

// The copies take the user's choices only in a saving exchange, so the write has to come after the
// base class's save.
bool CProjectImagesPreprocessingPage::SaveData() {
  if (!CSettingsItemPage<IProject>::SaveData()) return false;
  // Once, under the lock of the batch type that keeps the options.
  return WriteDefaultBatchType(
      OnlyProject(GetEditedObjects()),
      [&](IBatchType& type) {
        type.SetImageLoadingOptions(*m_loading);
        type.SetImageGroupingOptions(*m_grouping);
      },
      Qel::GetMessageText("MSG_SH_BATCH_UPDATE"));
}

// The saved import options are reset only after the base class reports success; a failed apply
// leaves them alone.
bool CProjectImagesPreprocessingPage::Apply() {
  if (!CSettingsItemPage<IProject>::Apply()) return false;
  // The next import into a batch of no type takes the options just written, not those it saved last.
  ResetSavedImportOptionsOwner(0);
  return true;
}
