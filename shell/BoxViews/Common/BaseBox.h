#pragma once
// The boxes of a page: everything that can be pointed at, selected, moved or resized on a page of a box view.
// They form one tree per page, whose root stands for the page itself. A box's region is kept in image pixels of
// its page; drawing and hit tests work in content coordinates of the view.

#include "BoxViews/Common/BoxRegion.h"
#include "QelContainers.h"
#include "QelGeometry.h"
#include "QelObject.h"
#include "BoxViews/Common/BaseTool.h"
#include "WexGdi.h"

#include <memory>
#include <vector>

class CPage;
class CBoxView;

class CBox {
public:
  enum TKind { BK_PageContent = 0, BK_Block = 1, BK_Table = 2 };

  explicit CBox(CPage* page);
  virtual ~CBox();
  CBox(const CBox&) = delete;
  CBox& operator=(const CBox&) = delete;

  virtual int GetKind() const = 0;
  // The rectangle in content coordinates with margins.
  virtual void GetRect(Qel::CRect& rect) const { GetViewRect(rect, true); }
  virtual void Update();
  virtual void GetTipText(Qel::CUnicodeString& text) const = 0;
  // The icon of the box's kind for the status bar and the tip; none by default.
  virtual Wex::HICON GetIcon() const { return nullptr; }
  virtual Qel::CPtr<Qel::IObject> GetObject() const = 0;
  // Whether rectangles may be added to or cut from the region.
  virtual bool CanChangeParts() const = 0;
  // Writes a new region (image pixels) to the engine object; the box follows the engine's notification.
  virtual void SetRegion(const CRectList& rects) = 0;
  virtual bool CanMove() const = 0;
  virtual void MoveBy(int dx, int dy) = 0;
  virtual bool CanDelete() const = 0;
  virtual void Delete() = 0;
  // On a handle the box is resized; on the outline of a selected box the selection moves.
  virtual std::unique_ptr<CDragOperation> CreateDragOperationAt(const Qel::CPoint& point, unsigned flags);
  virtual void ClearSubSelection() {}
  // The engine objects that stand for the selection while this box is the only selected one, or none.
  virtual std::unique_ptr<Qel::CArray<Qel::CPtr<Qel::IObject>>> GetSubSelection() { return nullptr; }
  virtual Wex::COLORREF GetColor() const;
  virtual void OnSelecting(bool) {}
  // Extra room outside the region (left, top, right, bottom in view pixels) for captions.
  virtual void GetMargins(Qel::CRect& margins) const { margins = Qel::CRect(); }
  virtual void Draw(Wex::HDC dc);
  virtual bool CanResize() const { return true; }
  virtual std::unique_ptr<CDragOperation> CreateResizeOperation(int x, int y);

  CPage* GetPage() const { return m_page; }
  CBoxView* GetView() const;
  CBox* GetParent() const { return m_parent; }
  int GetChildCount() const { return int(m_children.size()); }
  CBox* GetChild(int index) const { return m_children.at(size_t(index)).get(); }

  // The region in image pixels.
  const CBoxRegion& GetRegion() const { return m_region; }
  void AssignRegion(const CBoxRegion& region);
  Qel::CRect GetImageBoundingRect() const;
  int64_t GetRegionArea() const;

  bool IsEnabled() const { return m_enabled; }
  bool IsActive() const;
  void SetEnabled(bool enabled);
  bool IsSelected() const { return m_selected; }
  bool IsParentSelected() const { return m_parentSelected; }
  // 3 selected, 2 an ancestor is selected, 1 otherwise; it doubles as the outline's pen width.
  int GetSelectionState() const { return m_selected ? 3 : m_parentSelected ? 2 : 1; }
  void SetSelected(bool selected);
  bool IsAnyParentSelected() const;
  bool HasSelectedChild() const;
  // Drawn as belonging to a selected box without being selected: the members an operation is about to gather.
  void SetMemberLook(bool on) { SetParentSelected(on); }

  void GetViewRect(Qel::CRect& rect, bool withMargins) const;
  void Invalidate();
  // Pixels around the box that its drawing reaches beyond its rectangle, invalidated with it.
  void SetExtraMargin(int margin);
  int GetExtraMargin() const { return m_extraMargin; }
  bool ContainsPoint(int x, int y) const;
  // Near an edge of the region: within 3 view pixels when wide, one image pixel otherwise.
  bool HitTestOutline(int x, int y, bool wide) const;
  bool CanMoveBy(int dx, int dy) const;
  // The outline in content coordinates for a selection state: the region's own for 1, grown to centre the
  // thicker pen for 2 and 3.
  std::vector<Qel::CPoint> GetOutlinePoints(int state) const;
  // Where a selected box shows its handles: every outline vertex, and the middle of every edge of 18 pixels or
  // more (six times the hit tolerance).
  std::vector<Qel::CPoint> GetHandlePoints() const;
  bool IsOverHandle(int x, int y, bool wide) const;
  void DrawIfVisible(Wex::HDC dc);
  // The plain outline moved by a content offset, in the current pen: the feedback of moves.
  void DrawOutlineShifted(Wex::HDC dc, int dx, int dy) const;

  void AddChild(std::unique_ptr<CBox> box, int index = -1);
  void RemoveChild(CBox* box);
  void RemoveAllChildren();
  CBox* FindBox(const Qel::CPtr<Qel::IObject>& object) const;
  // The next (previous) active box after (before) current in this subtree, in pre-order when parentsFirst,
  // else in post-order; null current starts at the subtree's first (last) box.
  CBox* NextBox(CBox* current, bool parentsFirst) const;
  CBox* PrevBox(CBox* current, bool parentsFirst) const;

private:
  void SetParentSelected(bool selected);
  void CollectOrder(std::vector<CBox*>& order, bool parentsFirst) const;

  CPage* m_page;
  CBox* m_parent = nullptr;
  std::vector<std::unique_ptr<CBox>> m_children;
  CBoxRegion m_region;
  bool m_enabled = false;
  bool m_parentSelected = false;
  bool m_selected = false;
  int m_extraMargin = 0;
};

// Each channel c of the colour becomes c / k + (255 k − 255) / k: k = 1 keeps the colour, a larger k moves it
// towards white.
Wex::COLORREF ColorTowardsWhite(Wex::COLORREF color, int k);

// The root box of a page: its children are the boxes of the page's top-level blocks.
class CPageContent : public CBox {
public:
  explicit CPageContent(CPage* page) : CBox(page) {}
  int GetKind() const override { return BK_PageContent; }
  void GetTipText(Qel::CUnicodeString& text) const override;
  Wex::HICON GetIcon() const override;
  Qel::CPtr<Qel::IObject> GetObject() const override;
  bool CanChangeParts() const override;
  void SetRegion(const CRectList&) override;
  bool CanMove() const override;
  void MoveBy(int, int) override;
  bool CanDelete() const override;
  void Delete() override;
  // The box under a content point of the page, or null.
  CBox* BoxAt(int x, int y) const;
};
