/*
 * Opens popup lists at the mouse pointer that let a table's new column be tied to a field or a new
 * band be matched to a row. A list's constructor fills m_items and then calls Open, which hands
 * the popup plain pointers to them. Choosing an entry runs its Execute, which passes the stored
 * field or point to the table box, so the table must outlive the popup.
 */
#include "BoxViews/Document/TableMatchingPopupLists.h"

#include "BoxViews/Document/PageTableBox.h"
#include "QelMessage.h"
#include "EngineFieldFlags.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

using namespace FormsController;

CBlockMatchingPopupList::CBlockMatchingPopupList(bool withIcons) : CPopupList(106), m_withIcons(withIcons) {}

CBlockMatchingPopupList::~CBlockMatchingPopupList() {
  // The window goes before m_items does, because it was given plain pointers to the entries.
  if (IsWindow()) DestroyWindow();
}

void CBlockMatchingPopupList::Open(Wex::HWND owner) {
  Qel::CArray<CPopupListItem*> items;
  for (const auto& item : m_items) items.push_back(item.get());
  const QPoint at = QCursor::pos();
  if (!Create(owner, Qel::CRect(at.x(), at.y(), at.x() + 300, at.y() + 400), true, 1, items, -1)) return;
  // The placed rectangle is read back, since the created window need not have the 300 by 400 asked
  // for.
  Qel::CRect rect = GetWindowRect();
  QScreen* screen = QGuiApplication::screenAt(QPoint(rect.CenterPoint().x, rect.CenterPoint().y));
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect monitor = screen->geometry();
  int x = rect.left, y = rect.top;
  // On a 1920 by 1080 screen at the origin, a 300 by 400 popup at (1700, 800) would end at (2000,
  // 1200), so it moves to (1400, 400).
  if (rect.bottom > monitor.y() + monitor.height()) y -= rect.Height();
  if (rect.right > monitor.x() + monitor.width()) x -= rect.Width();
  if (x != rect.left || y != rect.top) SetWindowPos(nullptr, x, y, 0, 0, 0x15);
}

std::vector<Qel::CPtr<ITemplateNode>> CMatchColumnList::Candidates(CPageTableBox* table) {
  Qel::CPtr<ITemplateNode> tableField = table->GetBlock()->GetTemplateNode();
  if (!tableField) Qel::GenerateInternalError();
  const Qel::CPtr<ITableColumns> columns = table->GetColumns();
  std::vector<Qel::CPtr<ITemplateNode>> candidates;
  // A table field without child nodes yields an empty list.
  Qel::CPtr<ITemplateNodes> children = tableField->GetChildNodes();
  for (int i = 0; children && i < children->GetCount(); ++i) {
    Qel::CPtr<ITemplateNode> field = children->GetAt(i);
    if (IsTemplateNodeExcluded(field.Get())) continue;
    bool used = false;
    // The loop stops at the first column that already reads the field.
    for (int c = 0; c < columns->GetCount() && !used; ++c) used = columns->GetAt(c)->GetField() == field;
    if (!used) candidates.push_back(field);
  }
  // Exact comparison: names differing only in case keep their own order.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return a->GetName().Q() < b->GetName().Q(); });
  return candidates;
}

CMatchColumnList::CMatchColumnList(Wex::HWND owner, CPageTableBox* table, bool withEmptyItem)
    : CBlockMatchingPopupList(true), m_table(table) {
  if (!m_table) Qel::GenerateInternalError();
  // The empty entry stays first because the sort covers only the fields.
  if (withEmptyItem) m_items.push_back(std::make_unique<CEmptyListItem>());
  for (const auto& field : Candidates(table)) m_items.push_back(std::make_unique<CMatchColumnListItem>(table, field));
  // Open comes last: it shows the entries present at that moment.
  Open(owner);
}

CMatchColumnListItem::CMatchColumnListItem(CPageTableBox* table, const Qel::CPtr<ITemplateNode>& field)
    : CPopupListItem(field->GetName()), m_table(table), m_field(field) {
  // A field of a kind without blocks could never be a column.
  BlockTypeOfNodeType(field->GetNodeType());
}

void CMatchColumnListItem::Execute() { m_table->MatchSelectedColumn(m_field.Get()); }

CMatchRowList::CMatchRowList(Wex::HWND owner, CPageTableBox* table, const Qel::CPoint& point)
    : CBlockMatchingPopupList(false), m_table(table) {
  if (!m_table) Qel::GenerateInternalError();
  m_items.push_back(std::make_unique<CEmptyListItem>());
  m_items.push_back(std::make_unique<CMatchRowListItem>(table, point));
  Open(owner);
}

CMatchRowListItem::CMatchRowListItem(CPageTableBox* table, const Qel::CPoint& point)
    : CPopupListItem(Qel::CMessage("MSG_SH_MATCH_POPUP_LIST_ITEM_TEXT")), m_table(table), m_point(point) {}

void CMatchRowListItem::Execute() { m_table->MatchRowAt(m_point.x, m_point.y, false); }
