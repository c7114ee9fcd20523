#pragma once
// The one property sheet in which the properties of engine objects are edited. It is never built from a fixed
// list of pages: it walks the catalogue of page class names, creates every class registered under one of them
// and keeps the pages that accept the selection. Explorer frames keep one open beside them and show it each new
// selection; others run it modally.

#include "Dialogs/Settings/SettingsPage.h"
#include "EngineUndo.h"

#include "QelSetup.h"

#include <memory>
#include <vector>

inline constexpr int SettingsPageCatalogueSize = 57;
// The catalogue name of a page class ("Pellomar.Shell.<suffix>"), in sheet order.
Qel::CUnicodeString GetSettingsPageClassName(int index);

class CSettingsDialog : public Wex::CPropertySheet {
  WEX_DECLARE_MESSAGE_MAP()
public:
  // Builds the pages for the selection without creating the window. The context object (may be null) is held
  // for the pages that need it.
  CSettingsDialog(const CSettingsObjects& objects, bool readOnly, FormsController::IUndoStack* undoStack,
                  Qel::IObject* context = nullptr);
  ~CSettingsDialog() override;

  // Shows a new selection in the open sheet; false when no page accepts it (the sheet is then unchanged).
  bool RebuildPages(const CSettingsObjects& objects, bool applyFirst);
  // Shows the empty page. Asked while the pages are being written (an object of theirs went meanwhile), it
  // waits until they are done: a page is never taken down under its own Apply.
  void ClearSelection(bool applyFirst);
  // Writes every page the user has opened into its objects, the active page first; false when a page refuses.
  bool ApplyChanges();
  // Caption: the object's name and the sheet's suffix, or the suffix alone.
  void SetTitle(const Qel::CUnicodeString& objectName);
  static Qel::CPtr<CSettingsPage> CreatePage(const Qel::CUnicodeString& className);
  void OnPageActivated(CSettingsPage* page);

  bool IsApplying() const { return m_applying; }
  bool IsRebuilding() const { return m_rebuilding; }
  bool IsReadOnly() const { return m_readOnly; }
  FormsController::IUndoStack* GetUndoStack() const { return m_undoStack.Get(); }
  Qel::IObject* GetContextObject() const { return m_context.Get(); }
  CSettingsPage* GetSettingsPage(int index) const { return m_pages.at(size_t(index)).page.Get(); }
  CSettingsPage* GetActiveSettingsPage() const;

  Wex::LRESULT WindowProc(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam) override;

protected:
  bool OnInitDialog() override;
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

private:
  // A page with the setting that remembers whether the user had it active last.
  struct CPageEntry {
    Qel::CPtr<CSettingsPage> page;
    std::unique_ptr<Qel::CCacheSetup<bool>> remembered;
  };
  using CPageList = std::vector<CPageEntry>;

  // The registered catalogue pages that accept the objects, in catalogue order; unregistered names are logged
  // when asked.
  CPageList MakePages(const CSettingsObjects& objects, bool logUnregistered) const;
  void AddEntry(CPageEntry entry);
  void RemoveAllPages();

  CPageList m_pages;
  bool m_readOnly;
  bool m_shown = false;
  Qel::CPtr<FormsController::IUndoStack> m_undoStack;
  Qel::CPtr<Qel::IObject> m_context;
  bool m_applying = false;
  bool m_rebuilding = false;
  bool m_clearAfterApply = false;
};
