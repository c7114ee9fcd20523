/*
 * Common behaviour of frames built around one root object, which must not be null. Showing an
 * object, collecting the selection and closing a view are passed on to the views, the latter two
 * as window messages.
 */
#include "Frame/ExplorerFrame.h"

#include "EngineSync.h"

#include <QWidget>

WEX_MESSAGE_MAP(CExplorerFrame, CMoveabledViewFrame,
                {Wex::MapCommand(CExplorerFrame::ID_REFRESH, &CExplorerFrame::OnRefresh)})

CExplorerFrame::CExplorerFrame(Qel::IObject* rootObject) : m_rootObject(rootObject) {
  if (!rootObject) Qel::GenerateInternalError();
}

void CExplorerFrame::ShowObject(Qel::IObject* object) {
  if (!IsWindow()) return;
  SendShowObject(object);
  UpdateLayout();
}

void CExplorerFrame::GetSelectedObjects(CObjectGroups& groups) {
  Wex::CWindow* view = Wex::CWindow::FromHandlePermanent(GetActiveView());
  if (!view) return;
  // The message carries the address of the caller's groups for the view to fill; with no active
  // view they stay as they were.
  view->SendMessage(Wex::RegisterWindowMessage(WM_ORVYN_PELLOMAR8_GETOBJECTS), 0, Wex::LPARAM(&groups));
}

void CExplorerFrame::SyncWithRootObject() {
  if (dynamic_cast<FormsController::ISharedObject*>(m_rootObject.Get())) {
    // Creating the reader and letting it go at once is the whole synchronisation.
    FormsController::CSyncReader reader(m_rootObject.Get());
  }
}

bool CExplorerFrame::CanShowView(int viewId) {
  if (!IsWindow()) return false;
  for (QObject* child : GetSafeHwnd()->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget && int(Wex::GetDlgCtrlID(widget)) == viewId) return true;
  }
  // Asked only when no direct child widget carries the id.
  return FindViewById(viewId) != nullptr;
}

void CExplorerFrame::OnCloseView(Wex::HWND view) {
  if (Wex::CWindow* window = Wex::CWindow::FromHandlePermanent(view)) window->SendMessage(Wex::WM_CLOSE);
}
