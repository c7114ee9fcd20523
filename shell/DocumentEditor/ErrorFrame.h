#pragma once
// The error pane of the document window: the document's error list under a strip with a caption and three
// check buttons. Each button shows how many assembling errors, rule errors or rule warnings the document has and
// whether that class is listed; pressing it switches the class on or off for the current form mode.

#include "DocumentEditor/ErrorView.h"
#include "WexFrame.h"

#include <QPointer>

class QToolButton;
class QWidget;

class CErrorFrame : public Wex::CFrameWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { ID_LIST_ASSEMBLING_ERRORS = 41003, ID_LIST_RULE_ERRORS = 40930, ID_LIST_RULE_WARNINGS = 41002 };

  CErrorFrame();
  ~CErrorFrame() override;

  Wex::HWND CreateFrame(Wex::HWND parent, int childId);
  CErrorView* GetErrorView() { return &m_view; }
  // The assembling figure (0, 1 or 2), rule errors and rule warnings; -1 until the list first counts.
  void SetCounts(int assembling, int errors, int warnings);
  int GetCount(Wex::UINT command) const;
  // The button of a filter command, for the tests and the screens.
  QToolButton* GetFilterButton(Wex::UINT command) const;

  void DoRecalcLayout() override;
  void OnIdleUpdate() override;

protected:
  void OnFilter(Wex::UINT id);
  void OnUpdateFilter(Wex::CCmdUI* ui);

private:
  CErrorView m_view;
  QPointer<QWidget> m_bar;
  QPointer<QToolButton> m_buttons[3];
  int m_counts[3] = {-1, -1, -1};
};
