/*
 * Switches one pane between a box view of a section's page templates and a blank view. ShowObject
 * picks the branch; ShowBoxView and ShowEmptyView then build the window they need, take the other
 * one down and lay the pane out again. The band positions of the tool bars are read from the live
 * bars before the box view goes, and are put back when bars have been built. Selection travels two
 * ways: the box view reports changes through SyncSelection, and a registered message collects the
 * current selection through OnGetObjects.
 */
#include "TemplateEditor/Frame/TemplateBoxFrame.h"

#include "Services/BoxViewSettings.h"
#include "BoxViews/Template/TemplateBoxViewFrame.h"
#include "QelError.h"
#include "ResourceLibrary.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TemplateEditor/Items/DefinitionTreeItems.h"
#include "TemplateEditor/Frame/DocumentTemplateToolsRebar.h"
#include "Views/EmptyClientView.h"

#include <QWidget>

using namespace FormsController;

namespace {

const char templateBoxFrameSource[] = "TemplateEditor/Frame/TemplateBoxFrame.cpp";

Qel::CSetup<bool> TemplateBoxToolbarOrientation() {
  return {CTemplateBoxFrame::kOrientationSection, "IsToolbarHorizontal", true};
}

}  // namespace

WEX_MESSAGE_MAP(CTemplateBoxFrame, Wex::CFrameWindow,
                {Wex::MapRegisteredMessage(WM_ORVYN_PELLOMAR8_GETOBJECTS, &CTemplateBoxFrame::OnGetObjects),
                 Wex::MapMessage(Wex::WM_SIZE, &CTemplateBoxFrame::OnSize),
                 Wex::MapMessage(Wex::WM_DESTROY, &CTemplateBoxFrame::OnDestroy)})

CTemplateBoxFrame::CTemplateBoxFrame(ITemplateFrameSite* site) : m_site(site) { SetDeleteOnDestroy(true); }

CTemplateBoxFrame::~CTemplateBoxFrame() {
  delete m_emptyView;
  m_section = nullptr;
}

Wex::HWND CTemplateBoxFrame::Create(Wex::HWND parent, Wex::UINT id) {
  // The rectangle can be empty at this point, since DoRecalcLayout later fits the views to
  // whatever client area the pane has.
  Wex::HWND hwnd =
      Wex::CWindow::Create(parent, Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::WS_CLIPCHILDREN, 0, id);
  if (!hwnd) Qel::GenerateInternalError(templateBoxFrameSource, __LINE__);
  if (Res::GetResourceLibrary().AcceleratorsExist("IDR_PM_TEMPLATE_LAYOUT_VIEW"))
    LoadAccelerators("IDR_PM_TEMPLATE_LAYOUT_VIEW");
  // This has to follow the window's creation, because the blank view takes the pane's window as
  // its parent.
  ShowEmptyView();
  UpdateToolBarBands();
  return hwnd;
}

CTemplateBoxView* CTemplateBoxFrame::GetTemplateView() const {
  return m_boxFrame ? m_boxFrame->GetTemplateView() : nullptr;
}

void CTemplateBoxFrame::ShowObject(ISectionTemplate* section, bool force) {
  // Two nulls count as unchanged too, so clearing an already blank pane does nothing unless force
  // is set.
  if (!force && section == m_section.Get()) return;
  m_section = section;
  if (m_section) {
    ShowBoxView();
    SetWindowText(m_section->GetName());
  } else {
    ShowEmptyView();
    SetWindowText({});
  }
}

void CTemplateBoxFrame::ShowBoxView() {
  if (!m_section) Qel::GenerateInternalError(templateBoxFrameSource, __LINE__);
  // Clearing the pointer lets ShowEmptyView build a fresh blank view later and keeps
  // DoRecalcLayout from touching the old one.
  if (m_emptyView) {
    m_emptyView->DestroyWindow();
    delete m_emptyView;
    m_emptyView = nullptr;
  }
  // The frame is built once and kept while one section follows another. Going from section A to
  // section B therefore skips this block and only hands the view a new collection, which leaves
  // the user's bands where they are.
  if (!m_boxFrame) {
    auto* settings = CTemplateBoxViewSettings::Instance();
    if (!settings) Qel::GenerateInternalError(templateBoxFrameSource, __LINE__);
    m_boxFrame = new CTemplateBoxViewFrame(this, settings);
    if (!m_boxFrame->CreateFrame({}, GetSafeHwnd(), IsToolbarHorizontal()))
      Qel::GenerateInternalError(templateBoxFrameSource, __LINE__);
    // CreateFrame must have succeeded before this call, as the positions are applied to the rebar
    // of the new frame.
    RestoreBandPositions();
    SetWorkAreaWindow(m_boxFrame);
    m_boxFrame->GetSafeHwnd()->show();
  }
  m_boxFrame->GetTemplateView()->SetPageTemplateCollection(m_section.Get());
  DoRecalcLayout();
  UpdateToolBarBands();
}

void CTemplateBoxFrame::ShowEmptyView() {
  if (!m_emptyView) {
    m_emptyView = new CEmptyClientView(GetSafeHwnd());
    SetWorkAreaWindow(m_emptyView);
    m_emptyView->GetSafeHwnd()->show();
  }
  // The order matters here. The positions are read while the bars still exist, m_boxFrame is
  // cleared so that calls arriving during the teardown find no frame, and the view lets go of its
  // template before its window is destroyed. After DestroyWindow the local pointer is dead as
  // well.
  if (m_boxFrame) {
    SaveBandPositions();
    CTemplateBoxViewFrame* frame = m_boxFrame;
    m_boxFrame = nullptr;
    frame->GetTemplateView()->ReleaseTemplate();
    // The frame deletes itself with its window.
    frame->DestroyWindow();
    UpdateToolBarBands();
  }
  DoRecalcLayout();
}

bool CTemplateBoxFrame::IsToolbarHorizontal() { return TemplateBoxToolbarOrientation().Get(); }

void CTemplateBoxFrame::SetToolbarHorizontal(bool horizontal) {
  if (IsToolbarHorizontal() == horizontal) return;
  TemplateBoxToolbarOrientation().Set(horizontal);
  // With no box view the stored value is all that changes; ShowBoxView reads it when it next
  // creates a frame.
  if (!m_boxFrame) return;
  // The bars come back as they were last saved, not as they are now: the arrangement of one orientation is not
  // carried over into the other until the pane goes.
  m_boxFrame->RebuildToolBars(horizontal);
  // The rebuilt bars start without the user's arrangement, so the stored positions have to be
  // applied after the rebuild and before the layout is recalculated.
  RestoreBandPositions();
  UpdateToolBarBands();
  m_boxFrame->DoRecalcLayout();
}

void CTemplateBoxFrame::RestoreBandPositions() {
  if (!m_boxFrame) Qel::GenerateInternalError(templateBoxFrameSource, __LINE__);
  ApplyReBarBandPositions(m_boxFrame->GetReBar(), LoadPageLayoutToolbarPositions(), -1);
  // The bands the view's mode decides are shown as it says, whatever was stored.
  UpdateToolBarBands();
}

void CTemplateBoxFrame::SaveBandPositions() {
  // Also reached from OnDestroy, where there may be no box view or its rebar window may be gone
  // already; then the stored positions stay as they were.
  if (!m_boxFrame || !m_boxFrame->GetReBar().IsWindow()) return;
  // A Qel exception while storing ends as a warning, so that losing an arrangement does not
  // interrupt the switch or the closing of the pane that called this.
  try {
    StorePageLayoutToolbarPositions(ReadReBarBandPositions(m_boxFrame->GetReBar()));
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
}

void CTemplateBoxFrame::UpdateToolBarBands() {
  if (m_boxFrame) m_boxFrame->UpdateToolBarBands();
}

bool CTemplateBoxFrame::DeleteTemplateNodes(const Qel::CArray<Qel::CPtr<ITemplateNode>>& nodes) {
  return ::DeleteTemplateNodes(nodes);
}

void CTemplateBoxFrame::SyncSelection(Qel::IObject* object) {
  if (!m_site) return;
  // The origin is null while the blank view is shown, and an object that is not a template node
  // reaches the site as a null node.
  QWidget* origin = GetTemplateView() ? GetTemplateView()->GetSafeHwnd() : nullptr;
  m_site->SyncSelection(dynamic_cast<ITemplateNode*>(object), origin);
}

void CTemplateBoxFrame::GetSelectedObjects(CObjectGroups& groups) {
  // With the blank view shown there is nothing selected in the pane but the section it would show.
  if (CTemplateBoxView* view = GetTemplateView()) {
    // The lists of the view are turned into one group each and appended; whatever the caller
    // already had in groups stays.
    CObjectLists lists;
    view->GetSelectedObjects(lists);
    for (auto& list : lists) groups.push_back(std::make_unique<Qel::CArray<Qel::CPtr<Qel::IObject>>>(list));
  }
  if (m_section) {
    auto group = std::make_unique<Qel::CArray<Qel::CPtr<Qel::IObject>>>();
    group->Add(Qel::CPtr<Qel::IObject>(m_section.Get()));
    groups.push_back(std::move(group));
  }
}

Wex::LRESULT CTemplateBoxFrame::OnGetObjects(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  // lParam carries the address of the sender's CObjectGroups, which is filled before this returns.
  // The message must therefore be sent and not posted, or the address may no longer be valid.
  if (!lParam) Qel::GenerateInternalError(templateBoxFrameSource, __LINE__);
  GetSelectedObjects(*reinterpret_cast<CObjectGroups*>(lParam));
  return 0;
}

void CTemplateBoxFrame::DoRecalcLayout() {
  if (!IsWindow()) return;
  const QRect client = GetSafeHwnd()->rect();
  // Either pointer may be null or its window not yet created, since this also runs on size changes
  // in the middle of a switch.
  if (m_boxFrame && m_boxFrame->IsWindow()) m_boxFrame->GetSafeHwnd()->setGeometry(client);
  if (m_emptyView && m_emptyView->IsWindow()) m_emptyView->GetSafeHwnd()->setGeometry(client);
}

Wex::LRESULT CTemplateBoxFrame::OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = false;
  DoRecalcLayout();
  return 0;
}

Wex::LRESULT CTemplateBoxFrame::OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  // The bars are read first and the template released next, both while the box view is still
  // there; only then is the pointer dropped.
  SaveBandPositions();
  if (CTemplateBoxView* view = GetTemplateView()) view->ReleaseTemplate();
  // The box view frame goes with its window, a child of this one.
  m_boxFrame = nullptr;
  handled = false;
  return 0;
}
