/*
 * Builds, swaps and applies the pages of a property sheet for a selection of objects. MakePages
 * tries the catalogue, and AddEntry puts each accepted page into both m_pages and the sheet, whose
 * indexes have to stay equal. OK, Apply and a change of selection all lead to ApplyChanges, which
 * writes the opened pages between the creation and the commit of one undo step. Two flags guard
 * the phases: while m_applying is set, ClearSelection is put off, and while m_rebuilding is set,
 * WindowProc doesn't write the pages again.
 */
#include "Dialogs/Settings/SettingsDialog.h"

#include "Tools/SelectionUndo.h"
#include "Unsup/TraceLog.h"

#include "QelMessage.h"

#include <QScopedValueRollback>
#include <QWidget>
#include <unordered_set>

using namespace Wex;

namespace {

inline constexpr const char* SettingsPagesSection = "Shell\\SettingsPages";

// The order of the table is the order of the pages in the sheet. Two names are spelled as the program has
// always stored them.
const char* const PageCatalogue[SettingsPageCatalogueSize] = {
    "ProjectGeneralPage",
    "ProjectImagePreprocessingPage",
    "BatchGeneralPage",
    "BatchProcessingPage",
    "BatchRegistrationParametersPageName",
    "DocumentGeneralPage",
    "DocumentProcessingPage",
    "DocumentRegistrationParametersPageName",
    "PageGeneralPage",
    "PageProcessingPage",
    "FormLayoutGeneralPage",
    "FormControlGeneralPage",
    "TemplateFieldGeneralPage",
    "TextTemplateFieldDataTypePage",
    "TableTemplateFieldColumnsPage",
    "GroupTemplateFieldFieldsPage",
    "CheckmarkTemplateFieldDataTypePage",
    "CheckmarkGroupTemplateFieldDataTypePage",
    "CheckmarkTemplateFieldRecognitionPage",
    "SeparatorTemplateFieldGeneralPage",
    "AnchorTemplateFieldGeneralPage",
    "AnchorTextTemplateFieldGeneralPage",
    "LabelBoxControlFormatPage",
    "AnchorBarcodeTemplateFieldGeneralPage",
    "BarcodeTemplateFieldDataTypePage",
    "BarcodeTemplateFieldRecognitionPage",
    "AnchorBarcodeTemplateBlockRecognitionPage",
    "TextBlockRecognitionPage",
    "PictureFieldRecognitionPageName",
    "PictureFieldExportPageName",
    "AnchorTextBlockRecognitionPage",
    "PicturePage",
    "FormControlTextPage",
    "GroupBoxPage",
    "SubFormPage",
    "PlaceholderPage",
    "StaticTextPage",
    "TemplateFieldVerificationPage",
    "LayoutTemplatePage",
    "DocumentTemplateGeneralPage",
    "MorlaneTemplatePage",
    "LayoutTemplateImagesPage",
    "PageLayoutGeneralPage",
    "DocumentTemplateRecognitionPage",
    "DocumentTemplatePageSequencePage",
    "TemplateNodeRulePage",
    "DocumentTemplateRulePage",
    "DocumentTemplateNodeCustomActionPage",
    "ProjectRecognitionPageName",
    "ProjectBatchCheckPage",
    "ProjectExportPage",
    "SeviceFieldSourcePageName",
    "DocumentTemplateExportPage",
    "DocumentTemplateFormPage",
    "ProjectWorkflowPage",
    "StandAloneProjectWokflowPage",
    "RuleDefGeneralPage",
};

}  // namespace

// Index 0 gives the prefix followed by ProjectGeneralPage. The table and SettingsPageCatalogueSize
// must change together: a surplus entry doesn't compile, but a size raised alone leaves null names
// at the end, which this function would then append.
Qel::CUnicodeString GetSettingsPageClassName(int index) {
  QEL_ASSERT(index >= 0 && index < SettingsPageCatalogueSize);
  return Qel::CUnicodeString("Pellomar.Shell.") + PageCatalogue[index];
}

WEX_MESSAGE_MAP(CSettingsDialog, CPropertySheet, {MapMessage(WM_DESTROY, &CSettingsDialog::OnDestroy)})

CSettingsDialog::CSettingsDialog(const CSettingsObjects& objects, bool readOnly, FormsController::IUndoStack* undoStack,
                                 Qel::IObject* context)
    : CPropertySheet({}), m_readOnly(readOnly), m_undoStack(undoStack), m_context(context) {
  SetTitle({});
  // An empty selection leaves a sheet without pages here; the empty page comes in only through
  // RebuildPages.
  if (objects.IsEmpty()) return;
  for (CPageEntry& entry : MakePages(objects, true)) AddEntry(std::move(entry));
}

CSettingsDialog::~CSettingsDialog() {
  // The window goes first so that OnDestroy can still reach the pages and let them end their
  // subscriptions. The sheet then gives up its page pointers before m_pages releases the pages
  // behind them.
  if (IsWindow()) DestroyWindow();
  while (GetPageCount() > 0) RemovePage(GetPageCount() - 1);
  m_pages.clear();
}

// Creates the object by its registered name and insists that it is a settings page. The result
// holds the page before `object` lets go of it.
Qel::CPtr<CSettingsPage> CSettingsDialog::CreatePage(const Qel::CUnicodeString& className) {
  Qel::CPtr<Qel::IObject> object = Qel::DoCreateObject(className);
  auto* page = dynamic_cast<CSettingsPage*>(object.Get());
  if (!page) Qel::GenerateInternalError();
  return Qel::CPtr<CSettingsPage>(page);
}

// Creates a page for each registered class just to ask whether it accepts the objects; a page that
// declines is released at the end of its turn. Nothing in the sheet changes, which lets
// RebuildPages try a selection before it gives up the old one.
CSettingsDialog::CPageList CSettingsDialog::MakePages(const CSettingsObjects& objects, bool logUnregistered) const {
  CPageList pages;
  for (int i = 0; i < SettingsPageCatalogueSize; ++i) {
    const Qel::CUnicodeString name = GetSettingsPageClassName(i);
    if (!Qel::IsRegisteredClassName(name)) {
      if (logUnregistered) {
        WriteTraceLog(name);
        WriteTraceLog("\r\n");
      }
      continue;
    }
    try {
      Qel::CPtr<CSettingsPage> page = CreatePage(name);
      // Set before the page sees the selection, so that it already knows its mode in
      // AcceptsSelection.
      page->SetReadOnly(m_readOnly);
      if (!page->AcceptsSelection(objects)) continue;
      // One name for the remembered active page, whichever way the sheet was built, so that a sheet reads
      // what an earlier one wrote.
      pages.push_back({page, std::make_unique<Qel::CCacheSetup<bool>>(SettingsPagesSection, name, false)});
    } catch (const Qel::CInternalError&) {
      // Caught ahead of the handler below, which swallows what it gets: an internal error has to
      // leave this method and not merely cost one page.
      throw;
    } catch (const Qel::CException&) {
      // The entry is lost, the others go on.
    }
  }
  return pages;
}

// The raw pointer is taken before the move empties `entry`. The page is owned by m_pages before
// the sheet hears of it, so GetSettingsPage can already find it if AddPage calls back.
void CSettingsDialog::AddEntry(CPageEntry entry) {
  CSettingsPage* page = entry.page.Get();
  m_pages.push_back(std::move(entry));
  AddPage(page);
}

CSettingsPage* CSettingsDialog::GetActiveSettingsPage() const { return dynamic_cast<CSettingsPage*>(GetActivePage()); }

void CSettingsDialog::SetTitle(const Qel::CUnicodeString& objectName) {
  const Qel::CUnicodeString suffix = Qel::GetMessageText("MSG_SH_SETTINGS_SHEET_TITLE_SUFFIX");
  CPropertySheet::SetTitle(objectName.IsEmpty() ? suffix : objectName + " " + suffix);
}

// With three pages and the second active, the third goes, then the first, then the active one. Its
// sole caller clears m_pages afterwards; until then the indexes of the two lists don't match.
void CSettingsDialog::RemoveAllPages() {
  // The active page goes last.
  while (GetPageCount() > 0) {
    const int last = GetPageCount() - 1;
    RemovePage(GetActiveIndex() == last ? 0 : last);
  }
}

// Works in a fixed order: make the new pages, write the old ones, then swap. A true result doesn't
// prove that the selection changed, since it is also returned when the active page already shows
// the objects or when a page refuses to apply.
bool CSettingsDialog::RebuildPages(const CSettingsObjects& objects, bool applyFirst) {
  if (!IsWindow()) Qel::GenerateInternalError();
  CSettingsPage* active = GetActiveSettingsPage();
  if (!active) Qel::GenerateInternalError();
  if (active->ShowsSelection(objects)) return true;

  CPageList pages;
  if (objects.IsEmpty()) {
    // The empty page isn't in the catalogue, so it is made by hand and given the same steps that
    // MakePages gives the others.
    Qel::CPtr<CSettingsPage> empty(new CEmptySettingsPage);
    empty->SetReadOnly(m_readOnly);
    empty->AcceptsSelection(objects);
    pages.push_back({empty, std::make_unique<Qel::CCacheSetup<bool>>(SettingsPagesSection, empty->GetName(), false)});
  } else {
    pages = MakePages(objects, false);
  }
  if (pages.empty()) return false;

  // Copied now, because the old page may be gone once m_pages is cleared, while the name is still
  // needed to find its successor.
  const Qel::CUnicodeString activeName = active->GetName();
  // A non-empty selection replaces edits that belong to the old one, so they are written first. When that
  // fails the sheet keeps the old selection with the refusing page and its message: the user's input stays.
  if ((applyFirst || !objects.IsEmpty()) && !ApplyChanges()) return true;

  // From here to the end, WindowProc lets the Apply command pass without writing, and
  // CSettingsPage::OnKillActive lets the old page go without validating it. The flag is restored
  // on an exception too.
  const QScopedValueRollback<bool> rebuilding(m_rebuilding, true);
  // Sends the sheet through its own Apply handling, while the pages themselves were written by
  // ApplyChanges above.
  if (!objects.IsEmpty() || applyFirst) PressButton(PSBTN_APPLYNOW);
  // Reaches the old pages only, as the new ones are still in the local list.
  for (CPageEntry& entry : m_pages) {
    entry.page->EnableModifiedTracking(false);
    entry.page->SetActivationGuard(true);
  }
  if (objects.IsEmpty()) {
    SetTitle({});
    CancelToClose();
  }
  SetRedraw(false);
  RemoveAllPages();
  m_pages.clear();
  for (CPageEntry& entry : pages) AddEntry(std::move(entry));
  SetActivePage(0);
  // Starts at 1 because page 0 has just been activated and stays active when no page bears the old
  // name.
  for (int i = 1; i < GetPageCount(); ++i)
    if (GetSettingsPage(i)->GetName() == activeName) {
      SetActivePage(i);
      break;
    }
  SetRedraw(true);
  GetSafeHwnd()->update();
  return true;
}

// The request to apply first is dropped when the call is put off, as the pages are then being
// written anyway.
void CSettingsDialog::ClearSelection(bool applyFirst) {
  if (m_applying) {
    m_clearAfterApply = true;
    return;
  }
  if (!RebuildPages({}, applyFirst)) Qel::GenerateInternalError();
}

// Writes the active page first and then the other pages that have a window; a page never opened
// holds no input. The first refusal ends the round, but the pages written before it stay written.
bool CSettingsDialog::ApplyChanges() {
  CSettingsPage* active = GetActiveSettingsPage();
  if (!active) Qel::GenerateInternalError();
  CSettingsObjects objects;
  std::unique_ptr<CSelectionUndoStep> step;
  if (m_undoStack) {
    // Several pages may edit the same object, so the set keeps it from entering the undo step
    // twice.
    std::unordered_set<Qel::IObject*> seen;
    for (const CPageEntry& entry : m_pages) {
      CSettingsObjects pageObjects;
      entry.page->GetObjects(pageObjects);
      for (const Qel::CPtr<Qel::IObject>& object : pageObjects)
        if (seen.insert(object.Get()).second) objects.Add(object);
    }
    // The owner is the top-level window above the sheet's parent, or the sheet's own window when
    // it has no parent.
    QWidget* owner =
        IsWindow() && GetSafeHwnd()->parentWidget() ? GetSafeHwnd()->parentWidget()->window() : GetSafeHwnd();
    step = std::make_unique<CSelectionUndoStep>(m_undoStack.Get(), owner, objects);
  }
  bool applied = false;
  {
    const QScopedValueRollback<bool> applying(m_applying, true);
    applied = active->Apply();
    if (applied) {
      active->SetModified(false);
      for (const CPageEntry& entry : m_pages) {
        CSettingsPage* page = entry.page.Get();
        if (page == active || !page->IsWindow()) continue;
        if (!page->Apply()) {
          applied = false;
          break;
        }
        page->SetModified(false);
      }
    }
  }
  // Runs after a refusal too, because earlier pages may have changed their objects by then.
  if (step) step->Commit(objects, false);
  // In a nested call the rollback restores m_applying to true, so only the outermost call, whose
  // pages are all done, carries out the clearing that was put off.
  if (m_clearAfterApply && !m_applying) {
    m_clearAfterApply = false;
    // The pages' objects are gone: nothing of theirs is left to write.
    RebuildPages({}, false);
  }
  return applied;
}

LRESULT CSettingsDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // OK and Apply write the pages first; a page that refuses keeps the sheet open on it. While the pages are
  // being replaced they have been written already.
  if (message == WM_COMMAND && (wParam == WPARAM(Qel::IDOK) || wParam == WPARAM(ID_APPLY_NOW)) && !m_rebuilding &&
      GetActiveSettingsPage() && !ApplyChanges())
    return 0;
  return CPropertySheet::WindowProc(message, wParam, lParam);
}

bool CSettingsDialog::OnInitDialog() {
  const bool result = CPropertySheet::OnInitDialog();
  if (HWND ok = GetDlgItem(Qel::IDOK)) ok->setEnabled(!m_readOnly);
  // Set after the base call, so that a page activated during it doesn't overwrite the remembered
  // flags before they are read below.
  m_shown = true;
  // Flags are updated only for the pages of the current sheet, so two pages last active in
  // different sheets can both be set; the one earlier in the catalogue wins.
  for (int i = 0; i < GetPageCount(); ++i)
    if (m_pages[size_t(i)].remembered->Get()) {
      SetActivePage(i);
      break;
    }
  return result;
}

// Sets the flag of one page and clears it for the others in the sheet. RebuildPages comes through
// here as well when it activates a page.
void CSettingsDialog::OnPageActivated(CSettingsPage* page) {
  if (!m_shown) return;
  for (CPageEntry& entry : m_pages) entry.remembered->Set(entry.page.Get() == page);
}

LRESULT CSettingsDialog::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  // The pages end their subscriptions with their windows.
  for (CPageEntry& entry : m_pages)
    if (entry.page->IsWindow()) entry.page->DestroyWindow();
  handled = false;
  return 0;
}
