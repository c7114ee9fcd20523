#pragma once
// The page layout pane of the definition editor: the page templates of one section with their blocks, in a
// definition box view whose frame carries the page-layout tool bars (their bands follow the view's mode and its
// table boxes). While no section is shown the pane holds a blank view. The tool bars lie above the view or stand
// along its left edge, as the user chose; where the user put their bands is kept while no box view is shown and
// across sessions. The pane answers the box view's questions
// for the editor: the rule check before fields are deleted, and selection changes for the other panes.

#include "BoxViews/Template/TemplateBoxView.h"
#include "EngineDefinitions.h"
#include "Explorer/Base/ExplorerFrame.h"
#include "WexFrame.h"

class CEmptyClientView;
class CTemplateBoxViewFrame;
class ITemplateFrameSite;

class CTemplateBoxFrame : public Wex::CFrameWindow, public ITemplateBoxViewHost {
  WEX_DECLARE_MESSAGE_MAP()
public:
  // site: the explorer frame (may be null: nothing is told then). The object deletes itself with its window.
  explicit CTemplateBoxFrame(ITemplateFrameSite* site);
  ~CTemplateBoxFrame() override;

  Wex::HWND Create(Wex::HWND parent, Wex::UINT id = 4);
  // Shows the section's page templates (null: the blank view); force shows an unchanged section again.
  void ShowObject(FormsController::ISectionTemplate* section, bool force);
  FormsController::ISectionTemplate* GetShownSection() const { return m_section.Get(); }
  CTemplateBoxViewFrame* GetBoxViewFrame() const { return m_boxFrame; }
  CTemplateBoxView* GetTemplateView() const;
  CEmptyClientView* GetEmptyView() const { return m_emptyView; }
  // Where the page layout tool bars go ("IsToolbarHorizontal" of "Shell\PageLayoutView").
  static constexpr const char* kOrientationSection = "Shell\\PageLayoutView";
  static bool IsToolbarHorizontal();
  // Stores the orientation and rebuilds the tool bars in it, their bands as last saved (a change to the current
  // orientation does nothing).
  void SetToolbarHorizontal(bool horizontal);
  // The pane closes only when the close is forced.
  bool CanClose(bool force) const { return force; }
  // What the pane reports as selected: the box view's groups, then one group with the shown section.
  void GetSelectedObjects(CObjectGroups& groups);

  // ITemplateBoxViewHost
  void UpdateToolBarBands() override;
  bool DeleteTemplateNodes(const Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>& nodes) override;
  void SyncSelection(Qel::IObject* object) override;

  void DoRecalcLayout() override;

protected:
  Wex::LRESULT OnGetObjects(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&);
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

private:
  void ShowBoxView();
  void ShowEmptyView();
  void RestoreBandPositions();
  void SaveBandPositions();

  ITemplateFrameSite* m_site;
  Qel::CPtr<FormsController::ISectionTemplate> m_section;
  // Both delete themselves with their windows, which are children of the pane.
  CTemplateBoxViewFrame* m_boxFrame = nullptr;
  CEmptyClientView* m_emptyView = nullptr;
};
