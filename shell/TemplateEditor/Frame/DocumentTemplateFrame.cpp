#include "TemplateEditor/Frame/DocumentTemplateFrame.h"

#include "EngineDefinitionCheck.h"
#include "Dialogs/Project/DocumentDefinitionList.h"
#include "Dialogs/Project/NewSectionWizard.h"
#include "Dialogs/Common/SelectSectionDialogs.h"
#include "EngineDefinitionEdits.h"
#include "EngineDefinitionList.h"
#include "EngineSync.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Frames/DocumentFrame.h"
#include "Services/MainFrameServices.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "ResourceLibrary.h"
#include "TemplateEditor/Frame/CreateSectionLinkFrame.h"
#include "TemplateEditor/Items/DefinitionTreeItems.h"
#include "TemplateEditor/Frame/DocTemplateExplorerFrame.h"
#include "TemplateEditor/FormLayout/FormLayoutView/MainLayoutControl.h"
#include "Tools/SelectionUndo.h"
#include "Views/EmptyClientView.h"
#include "WexApp.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <utility>

using namespace FormsController;

namespace {

Qel::CSetup<bool> StatusBarSetting() { return {CDocumentTemplateFrame::kSettingsSection, "ShowStatusBar", true}; }
Qel::CSetup<Qel::CRect> PlacementRectSetting() {
  return {CDocumentTemplateFrame::kSettingsSection, "MainFrameRect", Qel::CRect()};
}
Qel::CSetup<int> ShowCommandSetting() { return {CDocumentTemplateFrame::kSettingsSection, "MainFrameCmdShow", 3}; }

// The rectangle moved (and, when it must, shrunk) to lie fully on the screen that holds most of it.
QRect FitRectToScreen(const QRect& rect) {
  QScreen* screen = QGuiApplication::screenAt(rect.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return rect;
  const QRect area = screen->availableGeometry();
  QRect fitted(rect.topLeft(), rect.size().boundedTo(area.size()));
  if (fitted.right() > area.right()) fitted.moveRight(area.right());
  if (fitted.bottom() > area.bottom()) fitted.moveBottom(area.bottom());
  if (fitted.left() < area.left()) fitted.moveLeft(area.left());
  if (fitted.top() < area.top()) fitted.moveTop(area.top());
  return fitted;
}

ISharedObject* SharedOf(IDocumentTemplate* definition) {
  auto* shared = dynamic_cast<ISharedObject*>(definition);
  if (!shared) Qel::GenerateInternalError();
  return shared;
}

}  // namespace

// ---------------------------------------------------------------------------------------------- status bar

void CDocumentTemplateStatusBar::Create(CFrameWindowEx* frame) {
  if (!frame) Qel::GenerateInternalError();
  CPellomarStatusBar::Create(frame->GetSafeHwnd());
  const int w = GetAverageCharWidth();
  AddTextPane(ID_PANE_MESSAGE, {}, Wex::SBPS_STRETCH);
  SetPaneWidth(0, 20 * w);
  const struct {
    Wex::UINT id;
    int width;
  } panes[] = {{40411, 25}, {40414, 20}, {40412, 18}, {40413, 22}};
  for (const auto& pane : panes) SetPaneWidth(AddTextPane(pane.id, {}), pane.width * w);
  SetMessagePaneId(ID_PANE_MESSAGE);
  SetNotifyTarget(frame);
  frame->AddDockedPane(this, CFrameWindowEx::DOCK_Bottom);
}

int CDocumentTemplateStatusBar::GetAverageCharWidth() const {
  if (!IsWindow()) return 10;
  const int width = GetSafeHwnd()->fontMetrics().averageCharWidth();
  return width < 1 ? 10 : width;
}

// ---------------------------------------------------------------------------------------------- the window

WEX_MESSAGE_MAP(
    CDocumentTemplateFrame, CFrameWindowEx,
    {Wex::MapMessage(Wex::WM_DESTROY, &CDocumentTemplateFrame::OnDestroy),
     Wex::MapMessage(Wex::WM_CLOSE, &CDocumentTemplateFrame::OnClose),
     Wex::MapCommand(CDocumentTemplateFrame::ID_CLOSE, &CDocumentTemplateFrame::OnCloseCommand),
     Wex::MapCommand(CDocumentTemplateFrame::ID_SAVE, &CDocumentTemplateFrame::OnSave),
     Wex::MapUpdateUI(CDocumentTemplateFrame::ID_SAVE, &CDocumentTemplateFrame::OnUpdateSave),
     Wex::MapCommand(CDocumentTemplateFrame::ID_NEW_SECTION, &CDocumentTemplateFrame::OnNewSection),
     Wex::MapUpdateUI(CDocumentTemplateFrame::ID_NEW_SECTION, &CDocumentTemplateFrame::OnUpdateNewSection),
     Wex::MapCommand(CDocumentTemplateFrame::ID_IMPORT_SECTION, &CDocumentTemplateFrame::OnImportSection),
     Wex::MapUpdateUI(CDocumentTemplateFrame::ID_IMPORT_SECTION, &CDocumentTemplateFrame::OnUpdateImportSection),
     Wex::MapCommand(CDocumentTemplateFrame::ID_UPDATE_FLEXIBLE_DESCRIPTIONS,
                     &CDocumentTemplateFrame::OnUpdateFlexibleDescriptions),
     Wex::MapUpdateUI(CDocumentTemplateFrame::ID_UPDATE_FLEXIBLE_DESCRIPTIONS,
                      &CDocumentTemplateFrame::OnUpdateUpdateFlexibleDescriptions),
     Wex::MapCommand(CDocumentTemplateFrame::ID_UNDO, &CDocumentTemplateFrame::OnUndo),
     Wex::MapUpdateUI(CDocumentTemplateFrame::ID_UNDO, &CDocumentTemplateFrame::OnUpdateUndo),
     Wex::MapCommand(CDocumentTemplateFrame::ID_REDO, &CDocumentTemplateFrame::OnRedo),
     Wex::MapUpdateUI(CDocumentTemplateFrame::ID_REDO, &CDocumentTemplateFrame::OnUpdateRedo),
     Wex::MapCommand(CDocumentTemplateFrame::ID_TOGGLE_STATUS_BAR, &CDocumentTemplateFrame::OnToggleStatusBar),
     Wex::MapUpdateUI(CDocumentTemplateFrame::ID_TOGGLE_STATUS_BAR, &CDocumentTemplateFrame::OnUpdateToggleStatusBar),
     Wex::MapCommand(CDocumentTemplateFrame::ID_PROPERTIES, &CDocumentTemplateFrame::OnProperties),
     Wex::MapUpdateUI(CDocumentTemplateFrame::ID_PROPERTIES, &CDocumentTemplateFrame::OnUpdateNoTest),
     Wex::MapCommandRange(CDocumentTemplateFrame::ID_TOGGLE_STANDARD_BAR,
                          CDocumentTemplateFrame::ID_TOGGLE_SECTIONS_BAR, &CDocumentTemplateFrame::OnToggleBand),
     Wex::MapUpdateUI(CDocumentTemplateFrame::ID_TOGGLE_STANDARD_BAR, &CDocumentTemplateFrame::OnUpdateToggleBand),
     Wex::MapUpdateUI(CDocumentTemplateFrame::ID_TOGGLE_SECTIONS_BAR, &CDocumentTemplateFrame::OnUpdateToggleBand),
     Wex::MapCommand(CDocumentTemplateFrame::ID_TEST_BATCH, &CDocumentTemplateFrame::TestBatch),
     Wex::MapUpdateUI(CDocumentTemplateFrame::ID_TEST_BATCH, &CDocumentTemplateFrame::OnUpdateTestBatch),
     Wex::MapCommand(CDocumentTemplateFrame::ID_CLOSE_TEST_BATCH, &CDocumentTemplateFrame::CloseTestBatch),
     Wex::MapUpdateUI(CDocumentTemplateFrame::ID_CLOSE_TEST_BATCH, &CDocumentTemplateFrame::OnUpdateCloseTestBatch),
     Wex::MapCommand(CDocumentTemplateFrame::ID_HELP, &CDocumentTemplateFrame::OnHelp),
     Wex::MapUpdateUI(CDocumentTemplateFrame::ID_HELP, &CDocumentTemplateFrame::OnUpdateShellCommand),
     Wex::MapCommand(CDocumentTemplateFrame::ID_TEST_DOCUMENT, &CDocumentTemplateFrame::TestDocument),
     Wex::MapUpdateUI(CDocumentTemplateFrame::ID_TEST_DOCUMENT, &CDocumentTemplateFrame::OnUpdateTestDocument),
     Wex::MapCommand(CDocumentTemplateFrame::ID_LEAVE_TEST, &CDocumentTemplateFrame::CloseTestMode),
     Wex::MapUpdateUI(CDocumentTemplateFrame::ID_LEAVE_TEST, &CDocumentTemplateFrame::OnUpdateLeaveTest),
     Wex::MapCommandRange(CDocumentTemplateFrame::ID_RULES_SCRIPT_MODULE,
                          CDocumentTemplateFrame::ID_EXPORT_SCRIPT_MODULE, &CDocumentTemplateFrame::EditScriptModule),
     Wex::MapUpdateUI(CDocumentTemplateFrame::ID_RULES_SCRIPT_MODULE, &CDocumentTemplateFrame::OnUpdateNoTest),
     Wex::MapUpdateUI(CDocumentTemplateFrame::ID_EXPORT_SCRIPT_MODULE, &CDocumentTemplateFrame::OnUpdateNoTest),
     Wex::MapCommand(CDocumentTemplateFrame::ID_EXPORT_SETTINGS, &CDocumentTemplateFrame::EditExportSettings),
     Wex::MapUpdateUI(CDocumentTemplateFrame::ID_EXPORT_SETTINGS, &CDocumentTemplateFrame::OnUpdateNoTest),
     Wex::MapCommandRange(CDocumentTemplateFrame::ID_NEXT_ERROR_OR_FIELD,
                          CDocumentTemplateFrame::ID_PREVIOUS_ERROR_OR_FIELD,
                          &CDocumentTemplateFrame::NavigateTestDocument),
     Wex::MapCommandRange(CDocumentTemplateFrame::ID_NEXT_FIELD, CDocumentTemplateFrame::ID_PREVIOUS_FIELD,
                          &CDocumentTemplateFrame::NavigateTestDocument),
     Wex::MapCommandRange(CDocumentTemplateFrame::ID_NEXT_ERROR, CDocumentTemplateFrame::ID_PREVIOUS_ERROR,
                          &CDocumentTemplateFrame::NavigateTestDocument),
     Wex::MapUpdateUI(CDocumentTemplateFrame::ID_NEXT_ERROR_OR_FIELD, &CDocumentTemplateFrame::OnUpdateNavigateTest),
     Wex::MapUpdateUI(CDocumentTemplateFrame::ID_PREVIOUS_ERROR_OR_FIELD,
                      &CDocumentTemplateFrame::OnUpdateNavigateTest),
     Wex::MapUpdateUI(CDocumentTemplateFrame::ID_NEXT_FIELD, &CDocumentTemplateFrame::OnUpdateNavigateTest),
     Wex::MapUpdateUI(CDocumentTemplateFrame::ID_PREVIOUS_FIELD, &CDocumentTemplateFrame::OnUpdateNavigateTest),
     Wex::MapUpdateUI(CDocumentTemplateFrame::ID_NEXT_ERROR, &CDocumentTemplateFrame::OnUpdateNavigateTest),
     Wex::MapUpdateUI(CDocumentTemplateFrame::ID_PREVIOUS_ERROR, &CDocumentTemplateFrame::OnUpdateNavigateTest),
     Wex::MapUpdateUI(40411, &CDocumentTemplateFrame::OnUpdateEmptyPane),
     Wex::MapUpdateUI(40414, &CDocumentTemplateFrame::OnUpdateEmptyPane),
     Wex::MapUpdateUI(40412, &CDocumentTemplateFrame::OnUpdateEmptyPane),
     Wex::MapUpdateUI(40413, &CDocumentTemplateFrame::OnUpdateEmptyPane),
     Wex::MapCommand(CDocumentTemplateFrame::ID_FEEDBACK, &CDocumentTemplateFrame::OnFeedback),
     Wex::MapUpdateUI(CDocumentTemplateFrame::ID_FEEDBACK, &CDocumentTemplateFrame::OnUpdateShellCommand)})

CDocumentTemplateFrame::CDocumentTemplateFrame(IDocumentTemplate* definition, IOwner* owner) : m_owner(owner) {
  if (!definition || !dynamic_cast<IUndoable*>(definition)) Qel::GenerateInternalError();
  // The main window's editor goes with its window; a modal editor belongs to the scope that runs it.
  SetDeleteOnDestroy(owner != nullptr);
  Bind(definition);
}

CDocumentTemplateFrame::~CDocumentTemplateFrame() {
  SetDeleteOnDestroy(false);
  if (m_idleHandle >= 0) Wex::RemoveIdleHandler(std::exchange(m_idleHandle, -1));
  if (IsWindow()) DestroyWindow();
  if (CDocumentFrame* test = std::exchange(m_testDocument, nullptr)) {
    // Its window deletes it; one never made a window is deleted here.
    if (test->IsWindow())
      test->DestroyWindow();
    else
      delete test;
  }
  delete m_emptyWorkArea;
  delete std::exchange(m_testBatch, nullptr);
  delete m_explorerFrame;
  delete m_sectionLinkFrame;
  m_layoutRoot.reset();
  if (m_sectionsSink) {
    m_sectionsSink->changed = nullptr;
    m_sectionsSink->reset = nullptr;
    if (m_definition) m_definition->GetTemplateNodes()->Unadvise(m_sectionsSink.Get());
  }
  if (m_definitionsSink) {
    m_definitionsSink->changed = nullptr;
    if (m_definitions) m_definitions->Unadvise(m_definitionsSink.Get());
  }
  m_writeLock.reset();
}

void CDocumentTemplateFrame::Bind(IDocumentTemplate* definition) {
  m_definition = definition;
  m_writeLock = std::make_unique<CSyncPotentialWriter>(SharedOf(definition), 1);
  m_sectionsSink = new CCollectionNotifyFunctions<ITemplateNode>;
  m_sectionsSink->changed = [this](const auto* added, const auto* removed, const auto*) {
    // A report that both adds and removes sections leaves the count where it was.
    if (added && !added->IsEmpty() && removed && !removed->IsEmpty()) return;
    UpdateWorkArea();
  };
  m_sectionsSink->reset = [this] { UpdateWorkArea(); };
  definition->GetTemplateNodes()->Advise(m_sectionsSink.Get(), 0);
  m_definitions = Qel::QueryInterface<IDocumentTemplatesDB>(definition->GetDatabase());
  if (m_definitions) {
    m_definitionsSink = new CCollectionNotifyFunctions<IDocumentTemplate>;
    m_definitionsSink->changed = [this](const auto*, const auto* removed, const auto*) {
      if (!removed || !m_definition) return;
      for (const auto& gone : *removed)
        if (gone == m_definition) {
          // Not inside the list's report: taking the other definition lets go of this sink.
          QMetaObject::invokeMethod(
              GetSafeHwnd(), [this] { FollowReplacedDefinition(); }, Qt::QueuedConnection);
          return;
        }
    };
    m_definitions->Advise(m_definitionsSink.Get(), 0);
  }
  m_layoutRoot = std::make_unique<CMainLayoutControl>(definition);
  // What is unsaved is what the definition's undo stack holds beyond the state it had when the editor took it.
  m_undoStack = definition->GetUndoStack();
  if (!m_undoStack) Qel::GenerateInternalError();
  m_undoStack->Clear();
  m_undoStack->MarkSaved();
  m_savedHere = false;
  m_checkOutEndsUnsaved = m_definitions && TakeCheckOutMadeForOpening(m_definitions.Get(), definition->GetId());
}

void CDocumentTemplateFrame::Unbind() {
  const Qel::CPtr<IDocumentTemplate> held = m_definition;
  m_definition = nullptr;
  if (IsWindow()) UpdateWorkArea();
  m_definition = held;
  // The views that showed the form are gone with the work area.
  m_layoutRoot.reset();
  m_undoStack = nullptr;
  if (m_sectionsSink) {
    m_sectionsSink->changed = nullptr;
    m_sectionsSink->reset = nullptr;
    held->GetTemplateNodes()->Unadvise(m_sectionsSink.Get());
    m_sectionsSink = nullptr;
  }
  if (m_definitionsSink) {
    m_definitionsSink->changed = nullptr;
    if (m_definitions) m_definitions->Unadvise(m_definitionsSink.Get());
    m_definitionsSink = nullptr;
  }
  m_definitions = nullptr;
  m_writeLock.reset();
  m_definition = nullptr;
}

void CDocumentTemplateFrame::FollowReplacedDefinition() {
  if (!m_definition || !m_definition->IsDeleted() || !m_definitions) return;
  const Qel::CPtr<IDocumentTemplate> replacement = m_definitions->FindById(m_definition->GetId());
  if (!replacement || replacement->IsDeleted()) return;
  SwitchDocumentTemplate(replacement.Get(), true);
}

namespace {

// Ends a check-out that nothing was saved under; the definition is read afresh. One another holder took meanwhile
// stays checked out, and the user hears why.
void EndUnsavedCheckOut(IDocumentTemplatesDB& definitions, IDocumentTemplate* definition) {
  try {
    CSyncWriter writer(definition, 1);
    DiscardDefinitionChanges(definitions, definition);
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
}

}  // namespace

bool CDocumentTemplateFrame::SwitchDocumentTemplate(IDocumentTemplate* definition, bool skipQuestion) {
  if (definition == m_definition.Get()) return true;
  // The same definition under another object is the same, unless the held one was replaced.
  if (definition && m_definition && definition->GetId() == m_definition->GetId() && !m_definition->IsDeleted())
    return true;
  if (definition && !dynamic_cast<IUndoable*>(definition)) Qel::GenerateInternalError();
  // One another station holds is refused here, before the held one is let go.
  const auto next = definition ? std::make_unique<CSyncPotentialWriter>(SharedOf(definition), 1) : nullptr;
  if (m_definition) {
    if (!skipQuestion && !QuerySaveChanges()) return false;
    if (m_testDocument) CloseTestMode();
    if (m_testBatch) DestroyTestBatch();
    // Opened, perhaps changed and undone, and left with nothing saved: the definition is as it was checked out, and
    // the list would otherwise show it checked out with changes to publish.
    const Qel::CPtr<IDocumentTemplate> held = m_definition;
    const Qel::CPtr<IDocumentTemplatesDB> heldList = m_definitions;
    const bool endCheckOut = m_checkOutEndsUnsaved && !m_savedHere && !IsTemplateModified();
    m_checkOutEndsUnsaved = false;
    Unbind();
    if (endCheckOut && heldList && !held->IsDeleted()) EndUnsavedCheckOut(*heldList, held.Get());
  }
  if (definition) {
    Bind(definition);
    if (IsWindow()) UpdateWorkArea();
  }
  return true;
}

bool CDocumentTemplateFrame::OpenFrame(Wex::HWND parent) {
  const Qel::CRect saved = PlacementRectSetting().Get();
  if (!Wex::CWindow::Create(parent, Qel::CRect(), GetCaption(),
                            Wex::WS_OVERLAPPED | Wex::WS_CAPTION | Wex::WS_SYSMENU | Wex::WS_THICKFRAME |
                                Wex::WS_MINIMIZEBOX | Wex::WS_MAXIMIZEBOX | Wex::WS_CLIPCHILDREN,
                            Wex::WS_EX_WINDOWEDGE))
    return false;
  QWidget* widget = GetSafeHwnd();
  widget->setWindowFlag(Qt::Window, true);
  if (!saved.IsRectEmpty())
    widget->setGeometry(FitRectToScreen(saved.Q()));
  else
    widget->resize(1000, 700);
  Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_OPENING_DOCUMENT_TEMPLATE"), this);
  AddAccelerators("IDR_PM_STANDARD");
  AddAccelerators("1051");
  m_statusBar.Create(this);
  m_statusBar.ShowWindow(StatusBarSetting().Get() ? Wex::SW_SHOW : Wex::SW_HIDE);
  SetDefaultMessageText(Qel::GetMessageText("MSG_DEF_MESSAGE"));
  m_menuBar.Create(GetSafeHwnd(), Res::GetResourceLibrary().LoadMenu("1051"));
  m_menuBar.SetNotifyTarget(this);
  m_menuBar.SetHighlightHandler([this](Wex::UINT id) { SetMenuPrompt(id); });
  AddDockedPane(&m_menuBar, DOCK_Top);
  m_toolsRebar.Create(this);
  // The program's idle pass reaches the main window and a modal window only: the main window's editor stands
  // beside them and asks for its own (caption mark, tool bar states, bands, a test batch that went by itself).
  if (m_idleHandle < 0)
    m_idleHandle = AddOwnIdleHandler([this] {
      if (!m_loop.IsRunning()) OnIdleUpdate();
    });
  UpdateWorkArea();
  if (ShowCommandSetting().Get() == Wex::SW_SHOWMAXIMIZED)
    widget->showMaximized();
  else
    widget->show();
  RequestLayout();
  return true;
}

void CDocumentTemplateFrame::RunModal(Wex::HWND parent) {
  if (!OpenFrame(parent)) return;
  {
    Wex::CModalState modal(GetSafeHwnd(), parent);
    if (IsWindow()) m_loop.RunModalLoop(GetSafeHwnd(), 0);
    modal.End();
  }
  if (IsWindow()) DestroyWindow();
}

// ---- the work area

void CDocumentTemplateFrame::DestroyExplorerFrame() {
  CDocTemplateExplorerFrame* frame = std::exchange(m_explorerFrame, nullptr);
  if (!frame) return;
  if (GetWorkAreaWindow() == frame) SetWorkAreaWindow(nullptr);
  // The frame may be the one whose command removed the last section: it goes once its own handling is done.
  if (frame->IsWindow()) {
    frame->SetDeleteOnDestroy(true);
    frame->DestroyWindow();
  } else {
    delete frame;
  }
}

void CDocumentTemplateFrame::DestroySectionLinkFrame() {
  CCreateSectionLinkFrame* link = std::exchange(m_sectionLinkFrame, nullptr);
  if (!link) return;
  if (GetWorkAreaWindow() == link) SetWorkAreaWindow(nullptr);
  if (link->IsWindow()) {
    link->SetDeleteOnDestroy(true);
    link->DestroyWindow();
  } else {
    delete link;
  }
}

void CDocumentTemplateFrame::DestroyEmptyWorkArea() {
  CEmptyClientView* empty = std::exchange(m_emptyWorkArea, nullptr);
  if (!empty) return;
  if (GetWorkAreaWindow() == empty) SetWorkAreaWindow(nullptr);
  if (empty->IsWindow()) {
    empty->SetDeleteOnDestroy(true);
    empty->DestroyWindow();
  } else {
    delete empty;
  }
}

void CDocumentTemplateFrame::ShowWorkArea(Wex::CWindow* target) {
  Wex::CWindow* previous = GetWorkAreaWindow();
  if (previous == target) return;
  target->ShowWindow(Wex::SW_SHOW);
  SetWorkAreaWindow(target);
  if (previous && previous->IsWindow()) previous->ShowWindow(Wex::SW_HIDE);
  RecalcLayout();
}

void CDocumentTemplateFrame::UpdateWorkArea() {
  if (!IsWindow()) return;
  if (!m_definition) {
    DestroyExplorerFrame();
    DestroySectionLinkFrame();
    if (!m_emptyWorkArea) m_emptyWorkArea = new CEmptyClientView(GetSafeHwnd());
    ShowWorkArea(m_emptyWorkArea);
    return;
  }
  DestroyEmptyWorkArea();
  // While testing, the explorer stays as it is, hidden behind the test document or batch.
  if (m_testDocument) {
    ShowWorkArea(m_testDocument);
    return;
  }
  if (m_testBatch) {
    ShowWorkArea(m_testBatch);
    return;
  }
  Wex::CWindow* target = nullptr;
  if (m_definition->GetTemplateNodes()->GetCount() > 0) {
    if (!m_explorerFrame) {
      DestroySectionLinkFrame();
      auto* frame = new CDocTemplateExplorerFrame(m_definition.Get());
      if (!frame->Create(GetSafeHwnd())) {
        delete frame;
        Qel::GenerateInternalError();
      }
      m_explorerFrame = frame;
      ShowWorkArea(frame);
      // What the engine had to leave out of a damaged definition when it read it is said where the check speaks.
      const Qel::CArray<Qel::CUnicodeString> repairs = FormsController::GetDefinitionRepairs(m_definition.Get());
      if (!repairs.IsEmpty()) frame->ShowCheckResults({}, repairs);
      return;
    }
    if (m_sectionLinkFrame) Qel::GenerateInternalError();
    target = m_explorerFrame;
  } else {
    if (!m_sectionLinkFrame) {
      DestroyExplorerFrame();
      auto* link = new CCreateSectionLinkFrame;
      if (!link->Create(GetSafeHwnd())) {
        delete link;
        Qel::GenerateInternalError();
      }
      m_sectionLinkFrame = link;
      ShowWorkArea(link);
      return;
    }
    if (m_explorerFrame) Qel::GenerateInternalError();
    target = m_sectionLinkFrame;
  }
  ShowWorkArea(target);
}

ISectionTemplate* CDocumentTemplateFrame::GetShownSection() const {
  return m_explorerFrame ? m_explorerFrame->GetShownSection() : nullptr;
}

void CDocumentTemplateFrame::ShowSection(ISectionTemplate* section) {
  if (!m_explorerFrame) return;
  m_explorerFrame->ShowObject(section);
  m_explorerFrame->ShowSection(section);
  m_explorerFrame->ExpandSelectedTreeItems();
}

// ---- modified, saving

bool CDocumentTemplateFrame::IsTemplateModified() const {
  if (!m_definition) return false;
  SharedOf(m_definition.Get());
  return m_undoStack && m_undoStack->IsModified();
}

Qel::CUnicodeString CDocumentTemplateFrame::GetCaption() const {
  Qel::CUnicodeString name = m_definition ? m_definition->GetName() : Qel::CUnicodeString();
  Qel::CUnicodeString caption = Qel::CMessage("MSG_SH_DOCUMENT_TEMPLATE_FRAME_CAPTION", name);
  if (IsTemplateModified()) caption += "*";
  return caption;
}

bool CDocumentTemplateFrame::SaveDocumentTemplate() {
  if (!IsTemplateModified()) Qel::GenerateInternalError();
  const bool valid = m_explorerFrame && m_explorerFrame->CheckDocumentTemplate();
  if (!valid && !m_definition->IsDisabled()) {
    if (Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_SAVE_INVALID_DOCUMENT_TEMPLATE"),
                         Qel::MB_YESNO | Qel::MB_ICONQUESTION, {}, GetSafeHwnd()) != Qel::IDYES)
      return false;
    m_definition->SetDisabled(true);
  }
  Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_DOCUMENT_TEMPLATE_SAVING"), this);
  // Every change is stored as it is made; the save ends them as one write and marks the state as the saved one.
  CSyncWriter writer(m_definition.Get(), 1);
  writer.CommitWrite();
  m_undoStack->MarkSaved();
  m_savedHere = true;
  return true;
}

void CDocumentTemplateFrame::DiscardChanges() {
  if (!m_undoStack) return;
  // The saved state lies behind the current one, or, after undoing past it, ahead of it.
  while (m_undoStack->IsModified() && m_undoStack->CanUndo()) m_undoStack->Undo();
  while (m_undoStack->IsModified() && m_undoStack->CanRedo()) m_undoStack->Redo();
}

bool CDocumentTemplateFrame::QuerySaveChanges() {
  if (!IsTemplateModified()) return true;
  const int answer = Qel::MessageBoxW(Qel::CMessage("MSG_SH_SAVE_DOCUMENT_TEMPLATE", m_definition->GetName()),
                                      Qel::MB_YESNOCANCEL | Qel::MB_ICONQUESTION, {}, GetSafeHwnd());
  if (answer == Qel::IDCANCEL) return false;
  if (answer == Qel::IDYES) return SaveDocumentTemplate();
  // The engine has stored each change as it came: not keeping them means taking them back.
  DiscardChanges();
  return true;
}

// ---- closing

bool CDocumentTemplateFrame::CanClose() { return QuerySaveChanges(); }

Wex::LRESULT CDocumentTemplateFrame::OnClose(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  // Closing the window while testing only ends the test.
  if (m_testDocument) {
    CloseTestMode();
    return 0;
  }
  if (m_testBatch) {
    CloseTestBatch();
    return 0;
  }
  if (!CanClose()) return 0;
  if (m_owner) {
    m_owner->OnEditorClosing(this);
    return 0;
  }
  DestroyWindow();
  return 0;
}

int CDocumentTemplateFrame::ShowCommandForState(Qt::WindowStates state) {
  return (state & Qt::WindowMaximized) ? Wex::SW_SHOWMAXIMIZED : Wex::SW_SHOWNORMAL;
}

Wex::LRESULT CDocumentTemplateFrame::OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = false;
  if (m_idleHandle >= 0) Wex::RemoveIdleHandler(std::exchange(m_idleHandle, -1));
  // The main window's editor gives its definition up before its window goes; a modal one is released by its
  // opener.
  if (m_owner && m_definition) Qel::GenerateInternalError();
  try {
    QWidget* widget = GetSafeHwnd();
    const Qt::WindowStates state = widget->windowState();
    const bool normal = !(state & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    const QRect rect = normal || !widget->normalGeometry().isValid() ? widget->geometry() : widget->normalGeometry();
    PlacementRectSetting().Set(Qel::CRect(rect));
    ShowCommandSetting().Set(ShowCommandForState(state));
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
  // The work-area windows go first, so that each keeps what it keeps (the explorer frame its layout).
  SetWorkAreaWindow(nullptr);
  DestroyTestDocument(false);
  if (CBatchExplorerFrame* test = std::exchange(m_testBatch, nullptr)) {
    test->DestroyWindow();
    delete test;
  }
  DestroyExplorerFrame();
  DestroySectionLinkFrame();
  DestroyEmptyWorkArea();
  if (m_loop.IsRunning()) m_loop.EndModalLoop(0);
  return 0;
}

// ---- idle, selection

void CDocumentTemplateFrame::OnIdleUpdate() {
  CFrameWindowEx::OnIdleUpdate();
  if (!IsWindow()) return;
  const Qel::CUnicodeString caption = GetCaption();
  if (GetWindowText() != caption) SetWindowText(caption);
  if (m_statusBar.IsWindow() && m_statusBar.IsWindowVisible()) m_statusBar.UpdatePanes();
  // A test batch whose window went by itself ends the test.
  if (m_testBatch && !m_testBatch->IsWindow()) ForgetClosedTestBatch();
  if (m_toolsRebar.IsWindow()) m_toolsRebar.OnIdleUpdate();
  // The work area's frame (the definition's explorer, a test batch or the test document) keeps its panes, their
  // buttons and its properties sheet in step with the selection on the same pass: no other window passes it one.
  if (auto* work = dynamic_cast<Wex::CFrameWindow*>(GetWorkAreaWindow()); work && work->IsWindow())
    work->OnIdleUpdate();
}

void CDocumentTemplateFrame::SelectObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects) {
  // The hidden definition explorer shows nothing of a test's objects.
  if (m_testBatch || m_testDocument) return;
  if (m_explorerFrame) m_explorerFrame->ShowObjects(objects);
}

void CDocumentTemplateFrame::OnSelectionChanged() {
  if (m_selectionLocks >= 1) {
    m_selectionChangedPending = true;
    return;
  }
  if (auto* explorer = dynamic_cast<CExplorerFrame*>(GetWorkAreaWindow())) explorer->RequestPropertiesRefresh();
}

void CDocumentTemplateFrame::LockSelectionNotify(bool lock) {
  if (lock) {
    ++m_selectionLocks;
    return;
  }
  if (m_selectionLocks < 1) Qel::GenerateInternalError();
  if (--m_selectionLocks == 0 && m_selectionChangedPending) {
    m_selectionChangedPending = false;
    OnSelectionChanged();
  }
}

// ---- commands

bool CDocumentTemplateFrame::IsPropertiesFree() const {
  return !m_explorerFrame || !m_explorerFrame->IsPropertiesDialogVisible();
}

void CDocumentTemplateFrame::OnSave() { SaveDocumentTemplate(); }

void CDocumentTemplateFrame::OnUpdateSave(Wex::CCmdUI* ui) { ui->Enable(IsTemplateModified()); }

void CDocumentTemplateFrame::OnNewSection() {
  if (!m_definition) return;
  CSelectionUndoStep step(m_undoStack.Get(), GetSafeHwnd(), CSelectionUndoEvent::CSelection());
  CSectionTemplateWizard wizard(GetSafeHwnd(), m_definition.Get());
  if (wizard.exec() != QDialog::Accepted) return;
  const Qel::CPtr<ISectionTemplate> section = wizard.GetNewSection();
  if (!section) return;
  // Adding the first section has already put the explorer frame in place of the link.
  if (!m_explorerFrame) Qel::GenerateInternalError();
  m_explorerFrame->ShowObject(section.Get());
  m_explorerFrame->ShowSection(section.Get());
  step.Commit(section.Get(), false);
}

void CDocumentTemplateFrame::OnUpdateNewSection(Wex::CCmdUI* ui) { ui->Enable(bool(m_definition) && !IsTesting()); }

// A section of another definition of the project, or of a definition in another project file or a definition
// file, copied into this one.
void CDocumentTemplateFrame::OnImportSection() {
  if (!m_definition || IsTesting()) return;
  auto* definitions = dynamic_cast<IDocumentTemplatesDB*>(m_definition->GetDatabase().Get());
  if (!definitions) return;
  CSelectionUndoStep step(m_undoStack.Get(), GetSafeHwnd(), CSelectionUndoEvent::CSelection());
  CImportSectionDlg dialog(definitions, m_definition->GetId(), GetSafeHwnd());
  if (dialog.exec() != QDialog::Accepted) return;
  if (CSectionSourceFile* file = dialog.GetSourceFile()) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
      // All of it in one change or nothing: a refused file leaves the definition as it was.
      FormsController::ImportSectionFromFile(m_definition.Get(), *file, dialog.GetSourceDefinitionId(),
                                             dialog.GetSourceSectionId());
      QApplication::restoreOverrideCursor();
    } catch (const Qel::CError& e) {
      QApplication::restoreOverrideCursor();
      Qel::MessageBoxW(e.GetMessageText(), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, GetSafeHwnd());
    } catch (const Qel::CException& e) {
      QApplication::restoreOverrideCursor();
      Qel::Warning(e);
    }
    return;
  }
  const Qel::CPtr<ISectionTemplate> section = dialog.GetSection();
  if (!section) {
    // Removed by someone else between choosing and OK.
    Qel::MessageBoxW(Qel::CMessage("MSG_EN_OBJECT_DELETED", dialog.GetSectionName()), 0, {}, GetSafeHwnd());
    return;
  }
  FormsController::ImportSection(m_definition.Get(), section.Get());
}

void CDocumentTemplateFrame::OnUpdateImportSection(Wex::CCmdUI* ui) {
  // Another definition of the project or a file has sections to give, so even the only definition can take one.
  auto* definitions = m_definition ? dynamic_cast<IDocumentTemplatesDB*>(m_definition->GetDatabase().Get()) : nullptr;
  ui->Enable(definitions && !IsTesting());
}

Qel::CPtr<IUndoStack> CDocumentTemplateFrame::TestUndoStack() const {
  // The test batch's explorer takes undo itself; a test document's steps are its batch's.
  IDocument* document = m_testDocument && !m_testBatch ? m_testDocument->GetDocument() : nullptr;
  const Qel::CPtr<IBatch> batch = document && !document->IsDeleted() ? document->GetBatch() : nullptr;
  auto* undoable = dynamic_cast<IUndoable*>(batch.Get());
  return undoable ? undoable->GetUndoStack() : Qel::CPtr<IUndoStack>();
}

void CDocumentTemplateFrame::OnUndo() {
  // While a test runs the definition's steps wait: undo there takes back only what was done to the test.
  if (IsTesting()) {
    if (const Qel::CPtr<IUndoStack> test = TestUndoStack(); test && test->CanUndo()) test->Undo();
    return;
  }
  if (!m_undoStack) Qel::GenerateInternalError();
  if (!m_undoStack->CanUndo()) return;
  m_undoStack->Undo();
  if (m_explorerFrame) m_explorerFrame->RefreshFieldMarks();
}

void CDocumentTemplateFrame::OnUpdateUndo(Wex::CCmdUI* ui) {
  if (IsTesting()) {
    const Qel::CPtr<IUndoStack> test = TestUndoStack();
    ui->Enable(test && test->CanUndo());
    return;
  }
  ui->Enable(IsPropertiesFree() && m_undoStack && m_undoStack->CanUndo());
}

void CDocumentTemplateFrame::OnRedo() {
  if (IsTesting()) {
    if (const Qel::CPtr<IUndoStack> test = TestUndoStack(); test && test->CanRedo()) test->Redo();
    return;
  }
  if (!m_undoStack) Qel::GenerateInternalError();
  if (!m_undoStack->CanRedo()) return;
  m_undoStack->Redo();
  if (m_explorerFrame) m_explorerFrame->RefreshFieldMarks();
}

void CDocumentTemplateFrame::OnUpdateRedo(Wex::CCmdUI* ui) {
  if (IsTesting()) {
    const Qel::CPtr<IUndoStack> test = TestUndoStack();
    ui->Enable(test && test->CanRedo());
    return;
  }
  ui->Enable(IsPropertiesFree() && m_undoStack && m_undoStack->CanRedo());
}

void CDocumentTemplateFrame::OnToggleStatusBar() {
  const bool show = !StatusBarSetting().Get();
  StatusBarSetting().Set(show);
  m_statusBar.ShowWindow(show ? Wex::SW_SHOW : Wex::SW_HIDE);
  DelayRecalcLayout();
}

void CDocumentTemplateFrame::OnUpdateToggleStatusBar(Wex::CCmdUI* ui) {
  ui->Enable(true);
  ui->SetCheck(StatusBarSetting().Get() ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------- the editors

CDocumentTemplateEditors& CDocumentTemplateEditors::Instance() {
  static CDocumentTemplateEditors editors;
  return editors;
}

void CDocumentTemplateEditors::Install() {
  RegisterDefinitionTreeItems();
  // Whatever was put in place before the start stays.
  if (!GetDocumentTemplateEditor()) SetDocumentTemplateEditor(&Instance());
  CMainFrameServices& services = GetMainFrameServices();
  if (!services.definitionEditor)
    services.definitionEditor = [](IDocumentTemplate* definition) {
      Instance().OpenDocumentTemplateEditor(definition);
    };
  if (!services.closeDefinitionEditor)
    services.closeDefinitionEditor = [](bool force) { return Instance().CloseDocumentTemplateEditor(force); };
}

CDocumentTemplateFrame* CDocumentTemplateEditors::GetEditor() const { return m_editorWindow ? m_editor : nullptr; }

void CDocumentTemplateEditors::OpenDocumentTemplateEditor(IDocumentTemplate* definition) {
  if (!definition) Qel::GenerateInternalError();
  if (CDocumentTemplateFrame* editor = GetEditor()) {
    QWidget* window = editor->GetSafeHwnd();
    if (window->isMinimized()) window->showNormal();
    window->raise();
    window->activateWindow();
    IDocumentTemplate* held = editor->GetDocumentTemplate();
    if (held && held->GetId() == definition->GetId() && !held->IsDeleted()) return;
    // A held definition that was replaced has nothing left to ask about.
    editor->SwitchDocumentTemplate(definition, held && held->IsDeleted());
    return;
  }
  auto* editor = new CDocumentTemplateFrame(definition, this);
  if (!editor->OpenFrame(nullptr)) {
    delete editor;
    Qel::GenerateInternalError();
  }
  m_editor = editor;
  m_editorWindow = editor->GetSafeHwnd();
}

bool CDocumentTemplateEditors::CloseDocumentTemplateEditor(bool skipQuestion) {
  CDocumentTemplateFrame* editor = GetEditor();
  if (!editor) return true;
  if (!editor->SwitchDocumentTemplate(nullptr, skipQuestion)) return false;
  m_editor = nullptr;
  m_editorWindow = nullptr;
  editor->DestroyWindow();
  return true;
}

void CDocumentTemplateEditors::RunModal(IDocumentTemplate* definition, QWidget* parent) {
  CDocumentTemplateFrame editor(definition, nullptr);
  editor.RunModal(parent);
}

void CDocumentTemplateEditors::OnEditorClosing(CDocumentTemplateFrame* editor) {
  if (editor != GetEditor()) return;
  const Qel::CPtr<IDocumentTemplate> definition = editor->GetDocumentTemplate();
  const Qel::CPtr<IDocumentTemplatesDB> held =
      definition ? Qel::QueryInterface<IDocumentTemplatesDB>(definition->GetDatabase()) : nullptr;
  // The changes were asked about already.
  if (!CloseDocumentTemplateEditor(true) || !definition || !held) return;
  // Closing may have read the definition afresh (a check-out under which nothing was saved ended): the list selects
  // the object it holds now.
  const Qel::CPtr<IDocumentTemplate> shown = definition->IsDeleted() ? held->FindById(definition->GetId()) : definition;
  // The list comes once the editor's window has gone.
  QTimer::singleShot(0, qApp, [this, shown, held] {
    QWidget* main = Qel::GetMainWindow();
    if (main && main->isMinimized()) main->showNormal();
    CMainFrameServices& services = GetMainFrameServices();
    auto* parent = Wex::CWindow::FromHandlePermanent(main);
    if (!services.definitionList || !parent) return;
    try {
      const Qel::CPtr<IDocumentTemplate> chosen = services.definitionList(parent, held.Get(), shown.Get());
      if (chosen) OpenDocumentTemplateEditor(chosen.Get());
    } catch (const Qel::CException& e) {
      Qel::Warning(e);
    }
  });
}
