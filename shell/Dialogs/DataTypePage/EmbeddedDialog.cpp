#include "Dialogs/DataTypePage/EmbeddedDialog.h"

#include "QelError.h"

#include <QLayout>
#include <QVBoxLayout>

void EmbedChildDialog(Wex::CDialog& parent, Wex::CDialog& child, Wex::UINT placeholderId) {
  QWidget* placeholder = parent.GetDlgItem(placeholderId);
  if (!placeholder) Qel::GenerateInternalError();
  QLayout* layout = placeholder->layout();
  if (!layout) {
    layout = new QVBoxLayout(placeholder);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  if (!child.IsWindow() && !child.Create(placeholder)) Qel::GenerateInternalError();
  QWidget* widget = child.GetSafeHwnd();
  // The child's controls keep their own ids: the placeholder is no control of the parent's to be found by them.
  widget->setParent(placeholder);
  widget->setWindowFlags(Qt::Widget);
  layout->addWidget(widget);
  widget->show();
}
