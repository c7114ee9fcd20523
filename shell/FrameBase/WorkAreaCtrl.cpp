/*
 * Keeps one frame maker per kind of work area and builds the frames that the main window shows.
 * CreateFrameObject has to succeed before CreateFrameWindow, which creates the window for the
 * object made there. Until the window exists the control owns the frame object; afterwards the
 * window deletes it on destruction and the caller gets a plain pointer.
 */
#include "FrameBase/WorkAreaCtrl.h"

#include "QelError.h"

#include <QPalette>
#include <QWidget>
#include <array>

namespace {

// A local static is built on first use, so a maker can be registered even while other globals are
// still being initialised.
std::array<TWorkAreaFrameMaker, WAK_Count>& Makers() {
  static std::array<TWorkAreaFrameMaker, WAK_Count> makers;
  return makers;
}

}  // namespace

void SetWorkAreaFrameMaker(TWorkAreaKind kind, TWorkAreaFrameMaker maker) {
  QEL_ASSERT(kind >= 0 && kind < WAK_Count);
  Makers()[kind] = std::move(maker);
}

bool HasWorkAreaFrameMaker(TWorkAreaKind kind) { return kind >= 0 && kind < WAK_Count && bool(Makers()[kind]); }

IWorkAreaFrame* GetWorkAreaFrame(Wex::CWindow* window) { return dynamic_cast<IWorkAreaFrame*>(window); }

CExplorerWorkAreaCtrl::CExplorerWorkAreaCtrl(TWorkAreaKind kind, Qel::IObject* object, int arg)
    : m_kind(kind), m_object(object), m_arg(arg) {}

CExplorerWorkAreaCtrl::~CExplorerWorkAreaCtrl() = default;

// Kinds must match first; a batch or task is then compared by object identity, so a second object
// for the same batch counts as different.
bool CExplorerWorkAreaCtrl::IsShownIn(Wex::CWindow* current) {
  IWorkAreaFrame* frame = GetWorkAreaFrame(current);
  if (!frame || frame->GetWorkAreaKind() != m_kind) return false;
  switch (m_kind) {
  case WAK_Batch:
  case WAK_Task:
    return frame->GetWorkAreaObject() == m_object.Get();
  case WAK_Batches:
    return frame->ShowsTestBatches() == (m_arg != 0);
  default:
    // One queue explorer stands for every queue.
    return true;
  }
}

// A missing maker and a maker that answers null both set m_foundNoFrame. An exception leaves it
// false, so the caller can tell a failure already reported from a kind that has nothing to show.
bool CExplorerWorkAreaCtrl::CreateFrameObject() {
  m_foundNoFrame = false;
  if (!HasWorkAreaFrameMaker(m_kind)) {
    m_foundNoFrame = true;
    return false;
  }
  try {
    m_frame = Makers()[m_kind](m_object.Get(), m_arg);
  } catch (const Qel::CException& e) {
    e.Warning();
    return false;
  }
  if (!m_frame) {
    m_foundNoFrame = true;
    return false;
  }
  // A maker answers frames that say what they show; anything else could never be recognised again.
  if (!GetWorkAreaFrame(m_frame.get())) Qel::GenerateInternalError("Frame\\MainFrame", __LINE__);
  return true;
}

Wex::CFrameWindow* CExplorerWorkAreaCtrl::CreateFrameWindow(Wex::CWindow* parent) {
  QEL_ASSERT(m_frame != nullptr);
  m_frame->SetDeleteOnDestroy(true);
  if (!GetWorkAreaFrame(m_frame.get())->CreateWorkAreaWindow(parent)) {
    // A window that never came to be does not delete its object; the control does.
    m_frame.reset();
    return nullptr;
  }
  // Ownership ends here; keeping the pointer would delete the frame twice.
  return m_frame.release();
}

CEmptyWorkAreaCtrl::CEmptyWorkAreaCtrl() = default;
CEmptyWorkAreaCtrl::~CEmptyWorkAreaCtrl() = default;

Wex::CFrameWindow* CEmptyWorkAreaCtrl::CreateFrameWindow(Wex::CWindow* parent) {
  m_window = std::make_unique<Wex::CFrameWindow>();
  m_window->SetDeleteOnDestroy(true);
  if (!m_window->Create(parent->GetSafeHwnd(), Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE, 0, 0)) {
    // A window that never came to be does not delete its object.
    m_window.reset();
    return nullptr;
  }
  QWidget* widget = m_window->GetSafeHwnd();
  // The button-shadow colour of an empty work area.
  QPalette palette = widget->palette();
  // A factor of 112 divides the brightness by 1.12, so 224 becomes 200. The fill must be switched
  // on below, or the child widget would not paint this colour.
  palette.setColor(QPalette::Window, palette.color(QPalette::Window).darker(112));
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
  widget->show();
  return m_window.release();
}

WEX_MESSAGE_MAP(CFrameTempView, Wex::CFrameWindow,
                {Wex::MapMessage(Wex::WM_ERASEBKGND, &CFrameTempView::OnEraseBackground)})

CFrameTempView::CFrameTempView(int viewId) : m_viewId(viewId) { SetDeleteOnDestroy(true); }

// A nonzero answer to WM_ERASEBKGND says that the background is done, so no default erasing
// follows.
Wex::LRESULT CFrameTempView::OnEraseBackground(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = true;
  return 1;
}
