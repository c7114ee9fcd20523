#pragma once
// The values the engine suggests for the current field, sorted; a click or Enter applies one to the field. The
// verification frame shows the pane only while the current field has suggestions.

#include "EngineDocumentTree.h"
#include "WexFrame.h"

#include <QFont>
#include <vector>

class CVerificationFrame;
class CFieldVerificationView;

class CFieldSuggestsView : public Wex::CFrameWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CFieldSuggestsView();
  bool Create(CVerificationFrame* frame);
  void SetSuggestions(const Qel::CArray<Qel::CPtr<FormsController::IVariant>>& items);
  void RecalcLayout();
  int GetCount() const { return int(m_items.size()); }
  // What a row shows (an empty suggestion has a text of its own).
  QString GetRowText(int row) const;
  int GetSelectedRow() const { return m_selected; }
  int GetHotRow() const { return m_hot; }
  int GetRowHeight() const { return m_rowHeight; }
  void Apply(int row);
  bool PreTranslateMessage(Wex::MSG* msg) override;

protected:
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnMouseLeave(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnKeyDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnChar(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

private:
  CFieldVerificationView* View() const;
  int RowAt(int y) const;
  void Select(int row);

  CVerificationFrame* m_frame = nullptr;
  QFont m_font;
  std::vector<Qel::CPtr<FormsController::IVariant>> m_items;
  int m_hot = -1;
  int m_selected = -1;
  int m_rowHeight = 16;
  int m_scrollY = 0;
};
