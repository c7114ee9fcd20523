/*
 * Edits the recognition settings of the project's own batch type along two paths. The recognition
 * flag and the empty page options are held in members and written together in Apply. The
 * classification tree bypasses the members: loading and clearing write it to the batch type
 * immediately, then switch the sheet from Cancel to Close and refresh the shown details.
 * ShowClassificationInfo reads those details back from the batch type each time, so the display
 * follows what is stored.
 */
#include "Dialogs/SettingsPages/ProjectRecognitionPage.h"

#include "Dialogs/Common/EmptyPageSettingsDialog.h"
#include "Dialogs/Settings/PropertyPageTools.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "EngineClassification.h"
#include "EngineSync.h"
#include "WexApp.h"
#include "WexCommonDialogs.h"

#include "QelMessage.h"

#include <algorithm>

using namespace FormsController;

namespace {

Qel::CPtr<IClassificationTreeWrapper> NewClassificationTree() {
  Qel::CPtr<IClassificationTreeWrapper> tree =
      Qel::CreateObject<IClassificationTreeWrapper>("Pellomar9Controller.ClassificationTreeWrapper");
  if (!tree) Qel::GenerateInternalError();
  return tree;
}

}  // namespace

void RegisterProjectRecognitionPage() {
  // Called every time, outside the guard below that protects only the page's own name.
  RegisterClassificationClasses();
  const Qel::CUnicodeString name = "Pellomar.Shell.ProjectRecognitionPageName";
  if (!Qel::IsRegisteredClassName(name))
    Qel::RegisterCreateObjectFunction(name, [] { return static_cast<Qel::IObject*>(new CProjectRecognitionPage); });
}

// Only the three buttons need handlers; the recognition check box travels through DoDataExchange.
WEX_MESSAGE_MAP(CProjectRecognitionPage, CSettingsItemPage<IProject>,
                {Wex::MapControl(Wex::BN_CLICKED, CProjectRecognitionPage::IDC_LOAD_CLASSIFICATION,
                                 &CProjectRecognitionPage::OnLoadClassification),
                 Wex::MapControl(Wex::BN_CLICKED, CProjectRecognitionPage::IDC_CLEAR_CLASSIFICATION,
                                 &CProjectRecognitionPage::OnClearClassification),
                 Wex::MapControl(Wex::BN_CLICKED, CProjectRecognitionPage::IDC_EMPTY_PAGE_SETTINGS,
                                 &CProjectRecognitionPage::OnEmptyPageSettings)})

CProjectRecognitionPage::CProjectRecognitionPage() : CSettingsItemPage<IProject>("IDD_SH_PROP_PROJECT_RECOGNITION") {}

IProject& CProjectRecognitionPage::OnlyEditedProject() const {
  const auto& projects = GetEditedObjects();
  if (projects.GetSize() != 1) Qel::GenerateInternalError();
  return *projects[0];
}

// The batch type is fetched anew on each call and not kept by the page; a missing one is an
// internal error, so callers need not test for null.
Qel::CPtr<IBatchType> CProjectRecognitionPage::DefaultBatchType() const {
  Qel::CPtr<IBatchType> type = OnlyEditedProject().GetProjectProperties()->GetDefaultBatchType();
  if (!type) Qel::GenerateInternalError();
  return type;
}

bool CProjectRecognitionPage::OnInitDialog() {
  // Works before the page's members are loaded, because it reads the batch type directly.
  ShowClassificationInfo();
  return CSettingsItemPage<IProject>::OnInitDialog();
}

void CProjectRecognitionPage::LoadFromObjects() {
  const Qel::CPtr<IBatchType> type = DefaultBatchType();
  m_recognize = type->GetRecognitionFlag();
  // The batch type hands out a copy: the page edits it until it applies.
  m_emptyPage = type->GetEmptyPageOptions();
}

void CProjectRecognitionPage::DoDataExchange(Wex::CDataExchange& dx) {
  bool defined = true;
  ExchangeMultiCheck(dx, IDC_RECOGNIZE, m_recognize, defined);
}

// Loads the stored source into a temporary tree to get its name, text and class count. No
// classification and a source that fails to load look the same: the name field says that nothing
// is loaded and the others are empty. The tree is dereferenced only when loaded is true, which
// implies that it was created.
void CProjectRecognitionPage::ShowClassificationInfo() {
  const Qel::CPtr<IBatchType> type = DefaultBatchType();
  Qel::CPtr<IClassificationTreeWrapper> tree;
  bool loaded = false;
  if (type->HasClassification()) {
    tree = NewClassificationTree();
    loaded = tree->Load(type->GetClassificationSource());
  }
  SetDlgItemText(IDC_CLASSIFICATION_NAME,
                 loaded ? tree->GetName() : Qel::GetMessageText("MSG_SH_CLASS_TREE_NOT_LOADED"));
  SetDlgItemText(IDC_CLASSIFICATION_TEXT, loaded ? tree->GetSecondText() : Qel::CUnicodeString());
  SetDlgItemText(IDC_CLASSIFICATION_COUNT,
                 loaded ? Qel::CUnicodeString::FromInt(tree->GetClassCount()) : Qel::CUnicodeString());
  const bool editable = !IsReadOnly();
  // At most one of the two buttons is enabled, so a loaded tree has to be cleared before another
  // can be loaded.
  if (Wex::HWND load = GetDlgItem(IDC_LOAD_CLASSIFICATION)) load->setEnabled(editable && !loaded);
  if (Wex::HWND clear = GetDlgItem(IDC_CLEAR_CLASSIFICATION)) clear->setEnabled(editable && loaded);
}

void CProjectRecognitionPage::OnLoadClassification() {
  Wex::CFileDialog dialog(true, "cfl", {}, Wex::OFN_FILEMUSTEXIST | Wex::OFN_HIDEREADONLY,
                          Qel::GetMessageText("MSG_SH_CFL_FILES_FILTER").Q() + "|*.cfl||", GetSafeHwnd());
  if (dialog.DoModal() != Qel::IDOK) return;
  LoadClassificationFile(dialog.GetPathName());
}

// The question about usefulness comes before the write, so a refusal there leaves the batch type
// as it was.
void CProjectRecognitionPage::LoadClassificationFile(const Qel::CUnicodeString& path) {
  if (!IsClassificationUseful(path)) return;
  // The tree belongs to the batch type. Not a classification file: what was kept stays, and nothing was changed
  // that Cancel could not undo.
  if (!WriteDefaultBatchType(OnlyEditedProject(), [&](IBatchType& type) { type.LoadClassification(path); })) return;
  // The tree is already stored at this point and Cancel would not take it back, so the sheet
  // offers Close instead.
  if (Wex::CPropertySheet* sheet = GetParentSheet()) sheet->CancelToClose();
  ShowClassificationInfo();
}

bool CProjectRecognitionPage::IsClassificationUseful(const Qel::CUnicodeString& path) {
  Qel::CArray<Qel::CUnicodeString> classes;
  {
    // The inner scope ends the wait cursor and releases the tree before the question below can
    // appear; only the class names outlive it.
    const Wex::CWaitCursor wait(Qel::CUnicodeString{});
    const Qel::CPtr<IClassificationTreeWrapper> tree = NewClassificationTree();
    // A file that cannot be read is left to the batch type's own load, which says why.
    if (!tree->Load(path)) return true;
    classes = tree->GetClassNames();
  }
  // A class is of use when a section with a flexible layout names it; the definitions of this engine keep no
  // flexible layouts, so no section names a class and the user decides.
  const Qel::CArray<Qel::CUnicodeString> usedClasses;
  for (const Qel::CUnicodeString& used : usedClasses)
    if (std::find(classes.begin(), classes.end(), used) != classes.end()) return true;
  // Only Yes lets the load go on.
  return Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_USELESS_CLASSIFICATION_TREE"),
                          Qel::MB_YESNO | Qel::MB_ICONEXCLAMATION, {}, GetSafeHwnd()) == Qel::IDYES;
}

void CProjectRecognitionPage::OnClearClassification() {
  // Takes effect without waiting for Apply, so the same switch to Close follows a successful
  // write.
  if (!WriteDefaultBatchType(OnlyEditedProject(), [](IBatchType& type) { type.ClearClassification(); })) return;
  if (Wex::CPropertySheet* sheet = GetParentSheet()) sheet->CancelToClose();
  ShowClassificationInfo();
}

// The dialog edits a duplicate, so cancelling it leaves m_emptyPage as it was. The duplicate
// replaces the member only when it is accepted and differs.
void CProjectRecognitionPage::OnEmptyPageSettings() {
  if (!m_emptyPage) Qel::GenerateInternalError();
  const Qel::CPtr<IEmptyPageSettings> copy = Qel::Duplicate(m_emptyPage);
  CEmptyPageSettingsDialog dialog(GetSafeHwnd(), copy.Get());
  if (dialog.exec() != QDialog::Accepted) return;
  dialog.ApplySettings();
  // Accepting the dialog without a real change must not mark the page as modified, so the contents
  // are compared, not the pointers.
  if (Qel::IsEqualBySerialization(*copy, *m_emptyPage)) return;
  m_emptyPage = copy;
  SetModified(true);
}

bool CProjectRecognitionPage::Apply() {
  if (!CSettingsItemPage<IProject>::Apply()) return false;
  if (!m_emptyPage) Qel::GenerateInternalError();
  // The flag and the options go in one write; the tree is not part of it, having been stored when
  // it was loaded or cleared.
  return WriteDefaultBatchType(OnlyEditedProject(), [&](IBatchType& type) {
    type.SetRecognitionFlag(m_recognize);
    type.SetEmptyPageOptions(*m_emptyPage);
  });
}
