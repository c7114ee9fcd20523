#pragma once
// The popup lists of the definition box view: the field that takes a drawn region, and what a new table column
// becomes (a new column field of some kind, or an existing column field without a column).

#include "EngineDefinitionInstances.h"
#include "Views/PopupList.h"
#include "WexGdi.h"

#include <memory>
#include <vector>

class CTemplateBoxView;

// The ordering of candidate fields: fields of the preferred block type first, then by name.
bool ComesBeforeForBlockType(FormsController::ITemplateNode* a, FormsController::ITemplateNode* b, int blockType);
// The number of nodes above the node.
int NodeDepth(FormsController::ITemplateNode* node);
// The icon of a field kind in the lists' icon strip; -1 for a kind without one.
int FieldIconIndex(FormsController::ITemplateNode* field);
// Fields of the collection (and, below a field whose block on the page template holds the region, of its children)
// that have no block yet.
void CollectFieldsWithoutRegion(FormsController::IPageTemplate* page, const Qel::CArray<Qel::CRect>& region,
                                FormsController::ITemplateNodes* fields,
                                Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>& out);

class CTemplateBoxViewPopupList : public CPopupList {
public:
  CTemplateBoxViewPopupList();
  ~CTemplateBoxViewPopupList() override;
  void AddItem(std::unique_ptr<CPopupListItem> item, bool select);
  // Fills the list and opens it at the pointer; false when the window cannot be made.
  bool Show(CTemplateBoxView* view);
  virtual void Fill(CTemplateBoxView* view) = 0;
  const std::vector<std::unique_ptr<CPopupListItem>>& GetItems() const { return m_items; }
  int GetInitialSelection() const { return m_initialSelection; }

protected:
  void LoadFieldIcons();
  bool ShowAtPointer(Wex::HWND owner);

  std::vector<std::unique_ptr<CPopupListItem>> m_items;
  int m_initialSelection = -1;
  Wex::CImageList m_icons;
};

// The fields a drawn region may be given to.
class CSetTemplateNodeRegionList : public CTemplateBoxViewPopupList {
public:
  bool ShowForFields(CTemplateBoxView* view, const Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>& fields,
                     int blockType, const Qel::CArray<Qel::CRect>& region);
  void Fill(CTemplateBoxView* view) override;
  void SetCandidates(const Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>& fields, int blockType,
                     const Qel::CArray<Qel::CRect>& region);

private:
  Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>> m_candidates;
  int m_blockType = -1;
  Qel::CArray<Qel::CRect> m_region;
};

// Gives the field a block with the region, inside its parent's block that holds the region, as one undo step.
class CSetTemplateNodeRegionListItem : public CPopupListItem {
public:
  CSetTemplateNodeRegionListItem(CTemplateBoxView* view, Qel::CPtr<FormsController::ITemplateNode> field,
                                 const Qel::CArray<Qel::CRect>& region, int image, int selectedImage);
  void Execute() override;
  const Qel::CPtr<FormsController::ITemplateNode>& GetField() const { return m_field; }

private:
  CTemplateBoxView* m_view;
  Qel::CPtr<FormsController::ITemplateNode> m_field;
  Qel::CArray<Qel::CRect> m_region;
};

// What a column chosen in a column list is given to: the definition table box at the point.
class ITemplateTableColumnTarget {
public:
  virtual ~ITemplateTableColumnTarget() = default;
  virtual void AddNewColumn(int x, int y, int blockType) = 0;
  virtual void FitExistingColumn(int x, int y, FormsController::ITemplateNode* field) = 0;
};

class CSetTableColumnList : public CTemplateBoxViewPopupList {
public:
  // The candidates are the table's column fields without a column; the caller keeps them while the list lives.
  CSetTableColumnList(ITemplateTableColumnTarget* table, const Qel::CPoint& point,
                      const Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>* candidates);
  void Fill(CTemplateBoxView* view) override;
  virtual void AddNewColumnItems() = 0;
  virtual void SortCandidates(Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>& fields) = 0;

protected:
  ITemplateTableColumnTarget* m_table;
  Qel::CPoint m_point;
  const Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>* m_candidates;
};

class CSetTableColumnCommonList : public CSetTableColumnList {
public:
  // A column dragged out offers the empty entry first; a clicked one does not.
  CSetTableColumnCommonList(ITemplateTableColumnTarget* table, const Qel::CPoint& point,
                            const Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>* candidates,
                            bool withEmptyItem);
  void AddNewColumnItems() override;
  void SortCandidates(Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>& fields) override;

private:
  bool m_withEmptyItem;
};

class CSetTableColumnTypedList : public CSetTableColumnList {
public:
  CSetTableColumnTypedList(ITemplateTableColumnTarget* table, const Qel::CPoint& point, int blockType,
                           const Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>* candidates);
  void AddNewColumnItems() override;
  void SortCandidates(Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>& fields) override;

private:
  int m_blockType;
};

class CAddNewColumnListItem : public CPopupListItem {
public:
  CAddNewColumnListItem(ITemplateTableColumnTarget* table, const Qel::CPoint& point, int blockType,
                        const Qel::CUnicodeString& text, int image, int selectedImage);
  void Execute() override;
  int GetBlockType() const { return m_blockType; }

private:
  ITemplateTableColumnTarget* m_table;
  Qel::CPoint m_point;
  int m_blockType;
};

class CFitExistingColumnListItem : public CPopupListItem {
public:
  CFitExistingColumnListItem(ITemplateTableColumnTarget* table, Qel::CPtr<FormsController::ITemplateNode> field,
                             const Qel::CPoint& point, int image, int selectedImage);
  void Execute() override;
  const Qel::CPtr<FormsController::ITemplateNode>& GetField() const { return m_field; }

private:
  ITemplateTableColumnTarget* m_table;
  Qel::CPtr<FormsController::ITemplateNode> m_field;
  Qel::CPoint m_point;
};
