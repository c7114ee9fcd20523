/*
 * Reads a combo box through the Qt widget behind its handle. The deletion watch turns the model's
 * "about to" signals into one record per row, so the entry's data is still there when the sink
 * runs. The geometry functions measure the same widget and its list view, the rectangle taking its
 * width from the width function.
 */
#include "WexControlsExtra.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCursor>

#include "QelError.h"

namespace Wex {

namespace {
QComboBox* Combo(const CComboBox& box) { return qobject_cast<QComboBox*>(box.GetSafeHwnd()); }
}  // namespace

Qel::CPoint GetCursorPos() { return Qel::CPoint(QCursor::pos()); }

CItemDeletionWatch::CItemDeletionWatch(CComboBox& box, std::function<void(DELETEITEMSTRUCT*)> sink)
    : m_context(std::make_unique<QObject>()) {
  QComboBox* combo = Combo(box);
  QEL_ASSERT(combo && sink);
  // The box is held by reference and read at each removal, so it must outlive the watch;
  // destroying m_context cuts both connections.
  auto notify = [&box, combo, sink](int first, int last) {
    for (int row = first; row <= last; ++row) {
      DELETEITEMSTRUCT item;
      item.CtlType = ODT_COMBOBOX;
      item.CtlID = box.GetDlgCtrlID();
      item.itemID = UINT(row);
      item.hwndItem = combo;
      item.itemData = UINT_PTR(box.GetItemData(row));
      sink(&item);
    }
  };
  QAbstractItemModel* model = combo->model();
  QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, m_context.get(),
                   [notify](const QModelIndex& parent, int first, int last) {
                     if (!parent.isValid()) notify(first, last);
                   });
  // A reset names no rows, so the whole list is reported; an empty model gives last = -1 and no
  // call.
  QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, m_context.get(),
                   [notify, model] { notify(0, model->rowCount() - 1); });
}

CItemDeletionWatch::~CItemDeletionWatch() = default;

int GetDroppedWidth(const CComboBox& box) {
  QComboBox* combo = Combo(box);
  if (!combo) return 0;
  return std::max(combo->width(), combo->view()->minimumWidth());
}

Qel::CRect GetDroppedControlRect(const CComboBox& box) {
  QComboBox* combo = Combo(box);
  if (!combo) return {};
  int listHeight = 0;
  // With 30 entries and 10 visible at most, only the first 10 row heights are added.
  const int rows = std::min(combo->count(), combo->maxVisibleItems());
  for (int row = 0; row < rows; ++row) listHeight += combo->view()->sizeHintForRow(row);
  const QPoint topLeft = combo->mapToGlobal(QPoint(0, 0));
  return Qel::CRect(topLeft.x(), topLeft.y(), topLeft.x() + GetDroppedWidth(box),
                    topLeft.y() + combo->height() + listHeight);
}

}  // namespace Wex
