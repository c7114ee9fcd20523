#pragma once
// The window that shows the images of a set of pages side by side and in rows, with a tree of boxes on every
// page, at one zoom ratio. It owns and lays out the pages, converts between client, content and image
// coordinates, paints everything through one memory bitmap, keeps the selection of boxes, zooms and scrolls,
// and drives the current mouse tool. The document and definition views derive from it.

#include "Services/BoxViewSettings.h"
#include "BoxViews/Common/BaseTool.h"
#include "EngineUndo.h"
#include "QelContainers.h"
#include "QelObject.h"
#include "QelGeometry.h"
#include "WexControls.h"
#include "WexScrollFrame.h"

#include <QCursor>
#include <QString>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

class CBox;
class CBaseTool;
class CPage;

// A zoom mode with its ratio; in a fitting mode the ratio is the one the fit produced.
struct TBoxViewScale {
  TScaleMode mode = SM_Normal;
  Qel::rational ratio{1};
  // Fitting scales of one mode are equal whatever their ratios.
  bool operator==(const TBoxViewScale& o) const { return mode == o.mode && (mode != SM_Normal || ratio == o.ratio); }
};

// Lists of engine objects answered to the request for the selected objects, most specific first.
using CObjectLists = Qel::CArray<Qel::CArray<Qel::CPtr<Qel::IObject>>>;

class CBoxView : public Wex::CScrollFrameWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    ID_ZOOM_25 = 0x9C72,
    ID_ZOOM_50 = 0x9C71,
    ID_ZOOM_75 = 0x9DC6,
    ID_ZOOM_100 = 0x9C70,
    ID_ZOOM_150 = 0x9DC7,
    ID_ZOOM_200 = 0x9C6F,
    ID_ZOOM_400 = 0x9DC8,
    ID_ZOOM_WIDTH = 0x9C73,
    ID_ZOOM_HEIGHT = 0x9C74,
    ID_ZOOM_WHOLE = 0x9C75,
    ID_ZOOM_IN = 0x9C76,
    ID_ZOOM_OUT = 0x9C77,
    ID_ZOOM_SELECTION = 0x9C78,
    ID_ZOOM_CUSTOM = 0x9DC2,
    ID_ZOOM_CYCLE = 0x9F98,
    ID_BW_IMAGE = 0x9F90,
    ID_PREV_PAGE = 103,
    ID_NEXT_PAGE = 104,
    ID_EDIT_SELECT_ALL = 0xE12A,
    ID_EDIT_DELETE = 0xE120
  };
  // A press becomes a drag when the pointer moved this far on either axis.
  static constexpr int kDragThreshold = 3;

  explicit CBoxView(CBoxViewSettings* settings);
  ~CBoxView() override;

  // Creates the window as a child of the parent.
  void Create(Wex::HWND parent);

  // ---- what the derived views give
  virtual int GetPageIndex(const Qel::CPtr<Qel::IObject>& object) const = 0;
  // The undo stack that records the edits made in the view.
  virtual Qel::CPtr<FormsController::IUndoStack> GetUndoStack() const { return {}; }
  virtual void OnBoxSelectionChanged(CBox* box);
  virtual void SelectBoxAt(int x, int y, bool toggle);
  virtual bool IsBoxHidden(const CBox*) const { return false; }
  CBoxViewSettings* GetViewSettings() const { return m_settings; }
  virtual bool GetBWImageMode() const { return m_settings->GetBWImageMode(); }
  virtual TScaleMode GetScaleMode() const { return m_settings->GetScaleMode(); }
  virtual void SetScaleMode(TScaleMode mode) { m_settings->SetScaleMode(mode); }
  virtual Qel::rational GetScaleRatio() const { return m_settings->GetScaleRatio(); }
  virtual void SetScaleRatio(const Qel::rational& ratio) { m_settings->SetScaleRatio(ratio); }
  virtual bool AreAllBoxesDrawn() const { return true; }
  virtual void DeleteSelectedBoxes();
  virtual void DrawOverlay(Wex::HDC) {}
  virtual void OnBoxDoubleClick(CBox*) {}
  virtual bool StartsNewPageRow(const CPage* page) const;
  // The operation that moves the selected boxes, started on a selected box's outline; none in the base view.
  virtual std::unique_ptr<CDragOperation> CreateMoveOperation(int, int) { return nullptr; }
  // Moving and copying boxes by a content offset are the engine work of the derived views.
  virtual void MoveBoxes(const std::vector<CBox*>&, int, int) {}
  virtual void CopyBoxes(const std::vector<CBox*>&, int, int) {}
  // Whether a click may make another page current (it chooses the select prompt).
  virtual bool CanActivatePage() const { return false; }

  // ---- coordinates
  Qel::CPoint ClientToContent(const Qel::CPoint& point) const { return point + GetScrollPosition(); }
  Qel::CRect ClientToContent(Qel::CRect rect) const;
  Qel::CPoint ContentToClient(const Qel::CPoint& point) const { return point - GetScrollPosition(); }
  Qel::CRect ContentToClient(Qel::CRect rect) const;
  // Dots per inch of the screen the view draws on.
  int GetScreenResolution() const;

  // ---- pages
  void InsertPage(std::unique_ptr<CPage> page, int index = -1);
  void MovePage(CPage* page, int index);
  void RemovePage(CPage* page);
  void RemoveAllPages();
  CPage* FindPageByObject(const Qel::CPtr<Qel::IObject>& object) const;
  void SortPages();
  void ShowPage(CPage* page, bool scrollToTop);
  CPage* GetCurrentPage() const { return m_currentPage; }
  int GetPageCount() const { return int(m_pages.size()); }
  CPage* GetPage(int index) const;
  CPage* PageAt(int x, int y, bool withMargins) const;
  void UpdateLayout();
  void ResetLayout();
  void RecalcPageLayout();
  const Qel::CSize& GetContentSize() const { return m_contentSize; }

  // ---- boxes and selection
  CBox* BoxAt(int x, int y) const;
  CBox* FindBoxByObject(const Qel::CPtr<Qel::IObject>& object) const;
  CBox* FindFirstBox(bool parentsFirst) const;
  CBox* FindLastBox(bool parentsFirst) const;
  CBox* FindNextBox(CBox* box, bool parentsFirst) const;
  CBox* FindPreviousBox(CBox* box, bool parentsFirst) const;
  void DeselectAll();
  void SelectOnly(CBox* box);
  void SelectAll();
  bool IsSelectionOnOnePage() const;
  bool CanMoveSelection() const;
  bool CanDeleteSelection() const;
  void ScrollToSelection();
  // Moves the selected boxes by a content offset, kept inside their parents, as one undo step.
  void MoveSelectionBy(int dx, int dy);
  // Tab: the next box (the previous one backwards) becomes the only selected box.
  void SelectNextBox(bool backwards);
  int GetSelectedCount() const { return int(m_selection.size()); }
  CBox* GetSelectedBox(int index) const { return m_selection.at(size_t(index)); }
  // The request for the selected engine objects: appends up to three lists, most specific first.
  void GetSelectedObjects(CObjectLists& lists);

  // ---- zoom and scrolling
  TBoxViewScale GetScale() const { return {GetScaleMode(), GetScaleRatio()}; }
  Qel::rational ResolveScaleRatio(const TBoxViewScale& scale) const;
  void ApplyScale(const TBoxViewScale& scale);
  // Changes the zoom keeping the content point in place; without a point, the client centre.
  void SetScaleAt(const TBoxViewScale& scale, const Qel::CPoint* point = nullptr);
  void ZoomStep(bool in, const Qel::CPoint* point = nullptr);
  void ZoomToRect(const Qel::CRect& rect);
  void ZoomByWheel(int delta, const Qel::CPoint* point);
  bool CanZoom(bool in) const;
  // The zoom at which the selected boxes fill the window.
  Qel::rational GetSelectionZoomRatio() const;
  void ZoomToSelection();
  // Asks for a percentage and zooms to it.
  void ZoomCustom();
  void UpdateScrollSizes();
  void ScrollToRect(const Qel::CRect& rect);
  void AutoScrollDrag(const Qel::CPoint& point);
  void ScrollByKey(int virtualKey, bool control);
  void ScrollByWheel(bool horizontal, int delta);
  static TBoxViewScale ScaleFromCommand(Wex::UINT command);
  static Wex::UINT CommandFromScale(const TBoxViewScale& scale);
  static Wex::UINT CycledZoomCommand(Wex::UINT current);

  // ---- tools
  void AddTool(std::unique_ptr<CBaseTool> tool);
  void SetCurrentTool(CBaseTool* tool);
  CBaseTool* GetTool(int commandId) const;
  // Makes the tool of the command current; an id without a tool is an internal error.
  void SelectTool(int commandId);
  CBaseTool* GetCurrentTool() const { return m_currentTool; }
  void CancelToolMode();
  void ActivateFirstAvailableTool();
  // When the current tool is gone or unavailable, the first available one.
  void EnsureToolAvailable();
  // The current tool builds its operations again for the pointer's place and the keys held now, and the cursor
  // follows.
  void RefreshToolAtPointer();
  // Alt does not reach the menu bar while the tool uses it, and no key but Esc, Shift and Ctrl does anything
  // during a click or a drag.
  bool PreTranslateMessage(Wex::MSG* msg) override;
  // The context menu at a screen point: the menu named by GetContextMenuName, for the top-level window.
  virtual void ShowContextMenu(int x, int y);
  virtual Qel::CUnicodeString GetContextMenuName() const { return {}; }
  // Shows the cursor of a resource key: empty and "IDC_ARROW" are the arrow. Cursors are loaded once.
  void SetCursorByName(const Qel::CUnicodeString& key);

  // ---- tip
  // The box the tip window names (the one under the pointer), or null for no tip.
  void SetTipBox(CBox* box);
  CBox* GetTipBox() const { return m_tipBox; }
  // The tip window, while the view's window exists.
  Wex::CToolTipCtrl* GetTipWindow() const { return m_tip.get(); }
  Qel::CUnicodeString GetTipText() const;

  // The content of the view painted into dc, which draws in content coordinates.
  void PaintContent(Wex::HDC dc);

  bool OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) override;

protected:
  void NotifySelectionChanged();
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnMouseWheel(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnKeyDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnButtonUp(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnDoubleClick(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnRightButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnSetCursor(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnMouseLeave(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnKeyUp(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnSysKey(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnSetFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnKillFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnContextMenu(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  // The registered request for the selected objects: lParam points at the groups to append to.
  Wex::LRESULT OnGetObjects(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool& handled);
  // The tip draws the icon of the box it names before its text.
  void OnTipCustomDraw(Wex::NMHDR* header, Wex::LRESULT* result);

private:
  void ExecuteCommand(Wex::UINT id);
  void ShowNeighbourPage(bool next);
  void ScrollBy(int dx, int dy);
  int WheelLines() const { return m_wheelLines; }

  CBoxViewSettings* m_settings;
  std::list<std::unique_ptr<CPage>> m_pages;
  std::unordered_map<const Qel::IObject*, CPage*> m_pageByObject;
  std::vector<CBox*> m_selection;
  int m_wheelLines = 3;
  Qel::CSize m_contentSize;
  CPage* m_currentPage = nullptr;
  std::unordered_map<QString, std::unique_ptr<QCursor>> m_cursors;
  std::vector<std::unique_ptr<CBaseTool>> m_tools;
  CBaseTool* m_currentTool = nullptr;
  std::unique_ptr<Wex::CToolTipCtrl> m_tip;
  CBox* m_tipBox = nullptr;
};
