/*
 * Ties the frame's selection to a single properties sheet and asks the views for what they have
 * selected. A selection change only raises a flag; the next idle call reads the selection again
 * and rebuilds, empties or takes down the sheet. The sheet object may exist without a window, so
 * code here tests the window as well as the pointer. Closing a view also passes through here,
 * because the layout may be redone only once the view's widget is really gone.
 */
#include "Explorer/Base/ExplorerFrame.h"

#include "Dialogs/Settings/SettingsDialog.h"
#include "EngineSync.h"

#include <QApplication>
#include <QPointer>

#include <QWidget>

WEX_MESSAGE_MAP(CExplorerFrame, CMoveabledViewFrame,
                {Wex::MapCommand(CExplorerFrame::ID_PROPERTIES, &CExplorerFrame::OnProperties),
                 Wex::MapUpdateUI(CExplorerFrame::ID_PROPERTIES, &CExplorerFrame::OnUpdateProperties),
                 Wex::MapCommand(CExplorerFrame::ID_REFRESH, &CExplorerFrame::OnRefresh)})

CExplorerFrame::CExplorerFrame(Qel::IObject* rootObject) : m_rootObject(rootObject) {
  if (!rootObject) Qel::GenerateInternalError();
}

CExplorerFrame::~CExplorerFrame() { DestroyPropertiesDialog(); }

// Edits still pending in the sheet are not written here; a caller that wants them kept runs
// ApplyChanges first, as ClosePropertiesDialog does.
void CExplorerFrame::DestroyPropertiesDialog() {
  if (!m_propertiesSheet) return;
  if (m_propertiesSheet->IsWindow()) m_propertiesSheet->DestroyWindow();
  m_propertiesSheet.reset();
}

Qel::CArray<Qel::CPtr<Qel::IObject>> CExplorerFrame::FirstSelectedGroup() {
  CObjectGroups groups;
  GetPropertiesSelection(groups);
  // Later groups are ignored: from a null group, an empty one and one of three objects, the three
  // are returned.
  for (const auto& group : groups)
    if (group && !group->IsEmpty()) return *group;
  return {};
}

void CExplorerFrame::OnProperties() {
  SyncWithRootObject();
  const Qel::CArray<Qel::CPtr<Qel::IObject>> objects = FirstSelectedGroup();
  if (!objects.IsEmpty()) ShowPropertiesDialog(objects, false);
}

void CExplorerFrame::OnUpdateProperties(Wex::CCmdUI* ui) {
  const Qel::CArray<Qel::CPtr<Qel::IObject>> objects = FirstSelectedGroup();
  bool pages = false;
  if (!objects.IsEmpty()) {
    // This sheet never gets a window or an undo stack; it is built only to count the pages the
    // selection would have.
    const CSettingsDialog probe(objects, false, nullptr, GetPropertiesContext());
    pages = probe.GetPageCount() > 0;
  }
  ui->Enable(pages);
}

bool CExplorerFrame::ShowPropertiesDialog(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects, bool readOnly) {
  if (objects.IsEmpty()) return false;
  // An existing window is reused even while hidden; readOnly counts only when a new sheet is made.
  if (m_propertiesSheet && m_propertiesSheet->IsWindow()) return m_propertiesSheet->RebuildPages(objects, true);
  m_propertiesSheet.reset();
  m_propertiesSheet = std::make_unique<CSettingsDialog>(objects, readOnly, GetUndoStack(), GetPropertiesContext());
  // Without pages no window is made, but the object stays in m_propertiesSheet until the next call
  // replaces it.
  if (m_propertiesSheet->GetPageCount() == 0) return false;
  if (!m_propertiesSheet->Create(GetSafeHwnd())) return false;
  m_propertiesSheet->ShowWindow(Wex::SW_SHOW);
  return true;
}

bool CExplorerFrame::ClosePropertiesDialog() {
  // A hidden sheet counts as closed, and its changes are not applied.
  if (!IsPropertiesDialogVisible()) return true;
  if (!m_propertiesSheet->ApplyChanges()) return false;
  DestroyPropertiesDialog();
  return true;
}

bool CExplorerFrame::IsPropertiesDialogVisible() const {
  return m_propertiesSheet && m_propertiesSheet->IsWindow() && m_propertiesSheet->GetSafeHwnd()->isVisible();
}

CExplorerFrame* CExplorerFrame::FromView(Wex::HWND view) {
  for (QWidget* w = view; w; w = w->parentWidget())
    if (auto* frame = dynamic_cast<CExplorerFrame*>(Wex::CWindow::FromHandlePermanent(w))) return frame;
  return nullptr;
}

void CExplorerFrame::RequestPropertiesRefresh() {
  // Several requests before the next idle call end in one rebuild.
  if (IsPropertiesDialogVisible()) m_propertiesRefresh = true;
}

void CExplorerFrame::OnIdleUpdate() {
  CMoveabledViewFrame::OnIdleUpdate();
  if (!m_propertiesRefresh) return;
  // Cleared before the work, so that a request raised during the rebuild is kept for the next idle
  // call.
  m_propertiesRefresh = false;
  if (!IsPropertiesDialogVisible() || !m_propertiesSheet->GetActivePage()) return;
  SyncWithRootObject();
  if (!IsWindow() || !GetSafeHwnd()->isVisible()) {
    // A hidden frame takes its sheet down, written.
    m_propertiesSheet->ApplyChanges();
    DestroyPropertiesDialog();
    return;
  }
  // Rebuilding can move the focus or destroy the widget that has it; the guarded pointer turns
  // null in that case, and otherwise the focus is handed back.
  const QPointer<QWidget> focus = QApplication::focusWidget();
  const Qel::CArray<Qel::CPtr<Qel::IObject>> objects = FirstSelectedGroup();
  if (!objects.IsEmpty() && m_propertiesSheet->RebuildPages(objects, true)) {
    if (focus && QApplication::focusWidget() != focus) focus->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Reached when nothing is selected or the rebuild fails; the sheet stays open.
  m_propertiesSheet->ClearSelection(true);
}

void CExplorerFrame::ShowObject(Qel::IObject* object) {
  if (!IsWindow()) return;
  SendShowObject(object);
  UpdateLayout();
}

void CExplorerFrame::GetSelectedObjects(CObjectGroups& groups) {
  Wex::CWindow* view = Wex::CWindow::FromHandlePermanent(GetActiveView());
  if (!view) return;
  // The address of the caller's groups travels in the message, so it must be sent, not posted: the
  // reference has to outlive the handling.
  view->SendMessage(Wex::RegisterWindowMessage(WM_ORVYN_PELLOMAR8_GETOBJECTS), 0, Wex::LPARAM(&groups));
}

void CExplorerFrame::SyncWithRootObject() {
  if (dynamic_cast<FormsController::ISharedObject*>(m_rootObject.Get())) {
    // The reader is released at the end of this block, so a writer may come in as soon as the
    // method returns.
    FormsController::CSyncReader reader(m_rootObject.Get());
  }
}

bool CExplorerFrame::CanShowView(int viewId) {
  if (!IsWindow()) return false;
  for (QObject* child : GetSafeHwnd()->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    // A view destroyed while a message was being handled lingers as a child until its deletion: it is not one.
    if (widget && int(Wex::GetDlgCtrlID(widget)) == viewId && Wex::CWindow::FromHandlePermanent(widget)) return true;
  }
  return FindViewById(viewId) != nullptr;
}

void CExplorerFrame::OnCloseView(Wex::HWND view) {
  // Taken before the message, whose handling may delete the widget. If the view still has its
  // window object afterwards, it did not close, and the layout is left alone.
  const QPointer<QWidget> closed = view;
  if (Wex::CWindow* window = Wex::CWindow::FromHandlePermanent(view)) window->SendMessage(Wex::WM_CLOSE);
  // A view that closed takes its pane with it once its window is gone, and the others get the room: left in place,
  // the empty pane kept its share and stood in the way of the view's coming back. A window destroyed while a message
  // was being handled goes only when that handling is over.
  if (!closed) {
    UpdateLayout();
  } else if (!Wex::CWindow::FromHandlePermanent(closed)) {
    const QPointer<QWidget> frame = GetSafeHwnd();
    // Queued, because destroyed is emitted while the widget is still being torn down. The frame
    // may go first, so it is looked up again when the call arrives.
    QObject::connect(
        closed, &QObject::destroyed, frame,
        [frame] {
          if (auto* self = dynamic_cast<CExplorerFrame*>(Wex::CWindow::FromHandlePermanent(frame)))
            self->UpdateLayout();
        },
        Qt::QueuedConnection);
  }
}
