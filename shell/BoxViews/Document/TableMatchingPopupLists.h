#pragma once
// The popups that ask which field a new table column reads, and whether a new row band is to be matched to a row
// of the document. Each opens under the pointer, kept on the screen, and runs the chosen entry.

#include "EngineDefinitions.h"
#include "QelGeometry.h"
#include "QelObject.h"
#include "Views/PopupList.h"

#include <memory>
#include <vector>

class CPageTableBox;

// The common part: the entries, and opening under the pointer.
class CBlockMatchingPopupList : public CPopupList {
public:
  explicit CBlockMatchingPopupList(bool withIcons);
  ~CBlockMatchingPopupList() override;
  const std::vector<std::unique_ptr<CPopupListItem>>& Items() const { return m_items; }

protected:
  // Creates the popup at the pointer with the entries and moves it up (left) by its height (width) where it would
  // reach past the bottom (right) of its screen.
  void Open(Wex::HWND owner);
  std::vector<std::unique_ptr<CPopupListItem>> m_items;
  bool m_withIcons;
};

// The column fields of the table that no column reads yet and that may be matched at all, sorted by name.
class CMatchColumnList : public CBlockMatchingPopupList {
public:
  CMatchColumnList(Wex::HWND owner, CPageTableBox* table, bool withEmptyItem);
  // The fields offered, in the list's order.
  static std::vector<Qel::CPtr<FormsController::ITemplateNode>> Candidates(CPageTableBox* table);

private:
  CPageTableBox* m_table;
};

// Gives the field to the table's one selected column, reads its cells and selects them.
class CMatchColumnListItem : public CPopupListItem {
public:
  CMatchColumnListItem(CPageTableBox* table, const Qel::CPtr<FormsController::ITemplateNode>& field);
  void Execute() override;

private:
  CPageTableBox* m_table;
  Qel::CPtr<FormsController::ITemplateNode> m_field;
};

// Nothing, or match the band at the point to a row.
class CMatchRowList : public CBlockMatchingPopupList {
public:
  CMatchRowList(Wex::HWND owner, CPageTableBox* table, const Qel::CPoint& point);

private:
  CPageTableBox* m_table;
};

class CMatchRowListItem : public CPopupListItem {
public:
  CMatchRowListItem(CPageTableBox* table, const Qel::CPoint& point);
  void Execute() override;

private:
  CPageTableBox* m_table;
  Qel::CPoint m_point;
};
