#include "FrameBase/ExplorerSelection.h"

#include "WexWindow.h"

#include <QWidget>

void RequestPropertiesRefreshOf(Wex::HWND view) {
  // The nearest frame around the view that holds a sheet.
  for (QWidget* w = view; w; w = w->parentWidget())
    if (auto* holder = dynamic_cast<IPropertiesSheetHolder*>(Wex::CWindow::FromHandlePermanent(w))) {
      holder->RequestPropertiesRefresh();
      return;
    }
}
