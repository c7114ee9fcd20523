/*
 * Builds the toolbar strip docked at the top of the definition editor and keeps it in step with
 * the editor. Three bands share one rebar: the standard commands, a drop-down that switches
 * sections, and a button that leaves a test. Little is pushed to the strip: on each idle update it
 * asks the editor for its definition, shown section and test state, and only changes in the
 * section collection arrive as notifications. Band order, widths and visibility are restored at
 * the end of creation and stored when the window is destroyed. The editor must have a definition
 * bound before the strip is created.
 */
#include "TemplateEditor/Frame/DocumentTemplateToolsRebar.h"

#include "Services/ShellSettings.h"
#include "QelError.h"
#include "QelMessage.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"

#include <algorithm>

#include <QColor>
#include <QComboBox>
#include <QToolBar>

using namespace FormsController;

namespace {

constexpr Wex::UINT kToolsBandStyle = Wex::RBBS_USECHEVRON | Wex::RBBS_VARIABLEHEIGHT;

// Without the program's settings record (an editor made on its own) the positions live in the settings store.
Qel::CCacheSetupArray<CReBarBandPosition> ToolsRebarStoredPositions(const char* name) {
  return {CDocumentTemplateFrame::kSettingsSection, name};
}

// The member pointer picks the toolbar within the program's record; the name serves only as the
// key in the settings store when there is no such record. Both must denote the same toolbar, here
// and in StoreEditorBandPositions, or a load would not find what a store wrote.
CReBarBandPositions LoadEditorBandPositions(CReBarBandPositions CDocumentTemplateFrameSettings::*member,
                                            const char* name) {
  if (CShellSettings* settings = CShellSettings::Instance()) return settings->m_documentTemplateFrame.*member;
  return ToolsRebarStoredPositions(name).Get();
}

void StoreEditorBandPositions(CReBarBandPositions CDocumentTemplateFrameSettings::*member, const char* name,
                              const CReBarBandPositions& positions) {
  // The program's record is written with the rest of the view settings when the program ends.
  if (CShellSettings* settings = CShellSettings::Instance()) {
    settings->m_documentTemplateFrame.*member = positions;
    return;
  }
  ToolsRebarStoredPositions(name).Set(positions);
}

// Wider than any screen: a stored width past it can only be a damaged value.
constexpr int kMaxStoredBandWidth = 0x8000;

// Null unless the window exists and is a QToolBar. The callers use the result at once, so the bar
// must have been created first.
QToolBar* ToolsRebarQtBar(Wex::CToolBar& bar) { return qobject_cast<QToolBar*>(bar.GetSafeHwnd()); }

}  // namespace

CReBarBandPositions LoadDocumentTemplateToolbarPositions() {
  return LoadEditorBandPositions(&CDocumentTemplateFrameSettings::MainToolbarPositions, "MainToolbarPositions");
}

void StoreDocumentTemplateToolbarPositions(const CReBarBandPositions& positions) {
  StoreEditorBandPositions(&CDocumentTemplateFrameSettings::MainToolbarPositions, "MainToolbarPositions", positions);
}

CReBarBandPositions LoadPageLayoutToolbarPositions() {
  return LoadEditorBandPositions(&CDocumentTemplateFrameSettings::LayoutToolbarPositions, "LayoutToolbarPositions");
}

void StorePageLayoutToolbarPositions(const CReBarBandPositions& positions) {
  StoreEditorBandPositions(&CDocumentTemplateFrameSettings::LayoutToolbarPositions, "LayoutToolbarPositions",
                           positions);
}

// Record i describes the band that belongs at position i, so the order of the records is the order
// of the bands. With bands 1, 2, 3 and records for 3, 1, 2, the first step moves band 3 from index
// 2 to 0, and the others then already stand in place. A band whose id equals keepVisibilityOfBand
// keeps its present hidden flag.
void ApplyReBarBandPositions(Wex::CReBar& rebar, const CReBarBandPositions& positions, int keepVisibilityOfBand) {
  if (!rebar.IsWindow()) Qel::GenerateInternalError();
  // Stored values are read as untrusted: more records than bands change nothing, an unknown id moves nothing,
  // a width out of range is brought into it.
  for (int i = 0; i < int(positions.size()) && i < rebar.GetBandCount(); ++i) {
    const CReBarBandPosition& record = positions[i];
    const int index = record.id >= 0 ? rebar.IDToIndex(Wex::UINT(record.id)) : -1;
    // Positions below i are already settled, so a band is only ever pulled forward; a repeated id,
    // found at a lower index, moves nothing.
    if (index > i) rebar.MoveBand(index, i);
    // Read after the move, since another band may stand at i now.
    Wex::CReBarBandInfo info = rebar.GetBandInfo(i);
    info.style = record.lineBreak ? (info.style | Wex::RBBS_BREAK) : (info.style & ~Wex::RBBS_BREAK);
    if (int(info.id) != keepVisibilityOfBand)
      info.style = record.visible ? (info.style & ~Wex::RBBS_HIDDEN) : (info.style | Wex::RBBS_HIDDEN);
    // For example, -5 becomes 0 and 70000 becomes 32768.
    info.cx = std::clamp(record.width, 0, kMaxStoredBandWidth);
    rebar.SetBandInfo(i, info);
  }
}

CReBarBandPositions ReadReBarBandPositions(const Wex::CReBar& rebar) {
  CReBarBandPositions positions;
  for (int i = 0; i < rebar.GetBandCount(); ++i) {
    const Wex::CReBarBandInfo info = rebar.GetBandInfo(i);
    // A band without a width of its own is recorded by its drawn width plus one: cx 0 with a
    // rectangle 200 wide gives 201.
    const int width = info.cx != 0 ? info.cx : rebar.GetBandRect(i).Width() + 1;
    positions.push_back({int(info.id), width, !(info.style & Wex::RBBS_HIDDEN), (info.style & Wex::RBBS_BREAK) != 0});
  }
  return positions;
}

// ---------------------------------------------------------------------------------------------- section switcher

WEX_MESSAGE_MAP(CSectionSwitcherToolBar, Wex::CToolBar,
                {Wex::MapMessage(Wex::WM_DESTROY, &CSectionSwitcherToolBar::OnDestroy)})

CSectionSwitcherToolBar::CSectionSwitcherToolBar() {
  m_sink = new CCollectionNotifyFunctions<ITemplateNode>;
  // Any change refills the whole list instead of patching entries, so the entry order always comes
  // from the collection.
  m_sink->changed = [this](const auto*, const auto*, const auto*) { FillSectionList(); };
  m_sink->reset = [this] { FillSectionList(); };
}

CSectionSwitcherToolBar::~CSectionSwitcherToolBar() {
  // Both functions capture this. They are cleared before unsubscribing, so that a sink still held
  // elsewhere cannot call into a toolbar that is going away.
  m_sink->changed = nullptr;
  m_sink->reset = nullptr;
  Unsubscribe();
}

// Keeps at most one subscription by dropping the old one first. The collection itself is
// remembered, so that Unadvise reaches the one that was advised even after the definition has
// changed.
void CSectionSwitcherToolBar::Subscribe() {
  Unsubscribe();
  if (!m_definition) return;
  m_subscribed = m_definition->GetTemplateNodes();
  if (!m_subscribed) Qel::GenerateInternalError();
  m_subscribed->Advise(m_sink.Get(), 0);
}

void CSectionSwitcherToolBar::Unsubscribe() {
  if (!m_subscribed) return;
  // The member is emptied before the call, so a repeated Unsubscribe does nothing; this matters
  // because both OnDestroy and the destructor call it. The local pointer holds the collection
  // until Unadvise returns.
  const Qel::CPtr<ITemplateNodes> held = std::exchange(m_subscribed, nullptr);
  held->Unadvise(m_sink.Get());
}

void CSectionSwitcherToolBar::Create(CDocumentTemplateFrame* editor, Wex::CReBar* rebar) {
  if (!editor || !rebar || !editor->GetDocumentTemplate() || !editor->GetDocumentTemplate()->GetTemplateNodes())
    Qel::GenerateInternalError();
  m_editor = editor;
  m_rebar = rebar;
  m_definition = editor->GetDocumentTemplate();
  Wex::CWindow::Create(rebar->GetSafeHwnd(), Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE);
  ToolsRebarQtBar(*this)->setIconSize(QSize(24, 24));
  m_sectionList.Create(GetSafeHwnd(), Qel::CRect(0, 0, 300, 100), {},
                       Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::WS_VSCROLL | Wex::CBS_DROPDOWNLIST, 0, IDC_SECTION_LIST);
  auto* combo = qobject_cast<QComboBox*>(m_sectionList.GetSafeHwnd());
  if (!combo) Qel::GenerateInternalError();
  combo->setMinimumWidth(300);
  // With this policy long section names do not widen the box; the minimum width set above governs.
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ToolsRebarQtBar(*this)->addWidget(combo);
  // A choice in the list, also of the entry already shown (the list may show another section than the panes).
  QObject::connect(combo, qOverload<int>(&QComboBox::activated), combo, [this](int) { OnSectionSelected(); });
  rebar->AddBand(this, CDocumentTemplateToolsRebar::BAND_SECTIONS, kToolsBandStyle);
  // Comes after AddBand, because filling the list also shows or hides the band, which it looks up
  // by id.
  FillSectionList();
  Subscribe();
}

void CSectionSwitcherToolBar::FillSectionList() {
  // Emptying the list loses its selection; forgetting the shown section makes the next idle update
  // select it again.
  m_shownSection = nullptr;
  if (!m_sectionList.IsWindow()) return;
  m_sectionList.ResetContent();
  int count = 0;
  if (m_definition) {
    const Qel::CPtr<ITemplateNodes> sections = m_definition->GetTemplateNodes();
    count = sections->GetCount();
    for (int i = 0; i < count; ++i) {
      const Qel::CPtr<ITemplateNode> section = sections->GetAt(i);
      m_sectionList.InsertString(i, section->GetName());
      // The id ties an entry to its section, so a choice or a lookup depends on neither the name
      // nor the position.
      m_sectionList.SetItemData(i, std::intptr_t(section->GetId()));
    }
  }
  // While the editor tests, the section switcher stays aside; leaving the test shows it by the count.
  const bool testing = m_editor && (m_editor->GetTestDocumentFrame() || m_editor->GetTestBatchFrame());
  if (m_rebar && m_rebar->IsWindow() && !testing) {
    const int index = m_rebar->IDToIndex(CDocumentTemplateToolsRebar::BAND_SECTIONS);
    // One section leaves nothing to switch to: counts 0 and 1 hide the band, 2 shows it.
    if (index >= 0) m_rebar->ShowBand(index, count > 1);
  }
}

void CSectionSwitcherToolBar::OnSectionSelected() {
  if (!m_editor || !m_definition || !m_definition->GetTemplateNodes()) Qel::GenerateInternalError();
  const int index = m_sectionList.GetCurSel();
  if (index < 0) return;
  const Qel::CPtr<ITemplateNode> node =
      m_definition->GetTemplateNodes()->FindById(int64_t(m_sectionList.GetItemData(index)));
  // A node that is not a section template reaches ShowSection as null.
  m_editor->ShowSection(dynamic_cast<ISectionTemplate*>(node.Get()));
  // The next idle update selects what the editor shows now, also when it did not take the choice.
  m_shownSection = nullptr;
}

void CSectionSwitcherToolBar::OnIdleUpdate() {
  if (!m_editor || !IsWindow()) return;
  IDocumentTemplate* definition = m_editor->GetDocumentTemplate();
  if (definition != m_definition.Get()) {
    // The old collection is released before the definition is replaced, and the new one is advised
    // once the list is filled. With a null definition the list is emptied and nothing is advised.
    Unsubscribe();
    m_definition = definition;
    FillSectionList();
    Subscribe();
  }
  // Without a definition (only while the editor lets one go) the list stays empty.
  if (!m_definition) return;
  ISectionTemplate* shown = m_editor->GetShownSection();
  // Keeps idle updates cheap: the list is searched only when the section differs from the one last
  // selected, or after that memory was cleared by a refill or a user's choice.
  if (shown == m_shownSection.Get()) return;
  // The entry is found by the section's id, so that sections of equal names and a renamed section (whose entry
  // still carries the old name until the list is filled again) are told apart.
  int index = shown ? m_sectionList.FindItemData(std::intptr_t(shown->GetId())) : -1;
  // A missing entry or an outdated name means the list is behind the definition, so it is filled
  // again and searched once more.
  if (shown && (index < 0 || m_sectionList.GetLBText(index) != shown->GetName())) {
    FillSectionList();
    index = m_sectionList.FindItemData(std::intptr_t(shown->GetId()));
  }
  // Set only after a possible FillSectionList, which clears it; set earlier, it would be lost and
  // the next idle update would repeat the work.
  m_shownSection = shown;
  if (index >= 0) m_sectionList.SetCurSel(index);
}

Wex::LRESULT CSectionSwitcherToolBar::OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = false;
  // The toolbar object can outlive its window, so notifications end here and not only in the
  // destructor.
  Unsubscribe();
  return 0;
}

// ---------------------------------------------------------------------------------------------- tools rebar

WEX_MESSAGE_MAP(CDocumentTemplateToolsRebar, Wex::CReBar,
                {Wex::MapMessage(Wex::WM_CONTEXTMENU, &CDocumentTemplateToolsRebar::OnContextMenu),
                 Wex::MapMessage(Wex::WM_DESTROY, &CDocumentTemplateToolsRebar::OnDestroy)})

void CDocumentTemplateToolsRebar::Create(CDocumentTemplateFrame* editor) {
  if (!editor) Qel::GenerateInternalError();
  m_documentTestSeen = false;
  m_batchTestSeen = false;
  m_editor = editor;
  Wex::CReBar::Create(editor->GetSafeHwnd());
  editor->AddDockedPane(this, CFrameWindowEx::DOCK_Top);

  m_standard.CreateFromResource(GetSafeHwnd(), "IDR_PM_TB_DOCUMENTTEMPLATE_STANDARD_24");
  m_standard.SetMaskColor(QColor(0xC0, 0xC0, 0xC0));
  m_standard.LoadImages("IDR_PM_TB_DOCUMENTTEMPLATE_STANDARD_24", "IDR_PM_TB_DOCUMENTTEMPLATE_STANDARD_24",
                        "IDB_PM_TB_DOCUMENTTEMPLATE_STANDARD_GRAY_24");
  m_standard.SetButtonText(ID_CHECK, Qel::GetMessageText("MSG_SH_CHECK_DOC_TEMPLATE"));
  m_standard.SetLabelMode(Wex::CToolBar::LM_Beside);
  m_standard.SetNotifyTarget(editor);
  m_standard.ResizeToIdeal();
  AddBand(&m_standard, BAND_STANDARD, kToolsBandStyle);

  m_sections.Create(editor, this);

  m_leaveTest.Create(GetSafeHwnd(), Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE);
  QToolBar* leave = ToolsRebarQtBar(m_leaveTest);
  leave->setIconSize(QSize(24, 24));
  leave->addAction(Wex::CreateCommandAction(leave, ID_LEAVE_TEST, {}));
  m_leaveTest.SetButtonText(ID_LEAVE_TEST, Qel::GetMessageText("MSG_SH_CLOSE_TEST_CAPTION"));
  m_leaveTest.SetLabelMode(Wex::CToolBar::LM_Beside);
  m_leaveTest.SetNotifyTarget(editor);
  m_leaveTest.ResizeToIdeal();
  AddBand(&m_leaveTest, BAND_LEAVE_TEST, kToolsBandStyle);
  // Until the editor tests its definition.
  ShowBand(IDToIndex(BAND_LEAVE_TEST), false);

  // Comes last because positions apply only to bands already added. A stored record may make the
  // leave-test band visible; the first idle update hides it again when no test runs.
  RestoreBandPositions(LoadDocumentTemplateToolbarPositions());
}

bool CDocumentTemplateToolsRebar::IsBandShown(int bandId) const {
  const int index = IDToIndex(Wex::UINT(bandId));
  // An unknown id counts as hidden.
  return index >= 0 && IsBandVisible(index);
}

void CDocumentTemplateToolsRebar::ToggleBand(int bandId) {
  const int index = IDToIndex(Wex::UINT(bandId));
  if (index < 0) Qel::GenerateInternalError();
  ShowBand(index, !IsBandVisible(index));
}

void CDocumentTemplateToolsRebar::ShowBandIf(int bandId, bool show) {
  // Toggles only on a difference, so idle updates can call it repeatedly. Hiding an unknown band
  // does nothing, while showing one ends in ToggleBand's internal error.
  if (IsBandShown(bandId) != show) ToggleBand(bandId);
}

void CDocumentTemplateToolsRebar::OnIdleUpdate() {
  if (!m_editor || !IsWindow()) return;
  // Runs first, so that a switched definition has its list filled before the band visibility below
  // is decided.
  m_sections.OnIdleUpdate();
  const auto enterTest = [this](bool& seen) {
    // The section band is hidden once per test, so toggling it back on during the test lasts. The
    // leave-test band, in contrast, is enforced on every idle update.
    if (!seen) {
      seen = true;
      ShowBandIf(BAND_SECTIONS, false);
    }
    ShowBandIf(BAND_LEAVE_TEST, true);
  };
  if (m_editor->GetTestDocumentFrame()) {
    enterTest(m_documentTestSeen);
  } else if (m_editor->GetTestBatchFrame()) {
    enterTest(m_batchTestSeen);
  } else {
    // Runs once, on the first idle update after a test. With three sections the switcher returns;
    // with one it stays hidden. Afterwards a manual toggle is left alone.
    if (m_documentTestSeen || m_batchTestSeen) {
      m_documentTestSeen = false;
      m_batchTestSeen = false;
      // The list may have been filled again during the test: the section count it had then decides.
      ShowBandIf(BAND_SECTIONS, m_sections.GetSectionList().GetCount() > 1);
    }
    ShowBandIf(BAND_LEAVE_TEST, false);
  }
  m_standard.UpdateButtons();
  m_leaveTest.UpdateButtons();
}

void CDocumentTemplateToolsRebar::RestoreBandPositions(const CReBarBandPositions& positions) {
  // The section switcher's visibility follows the section count, never the setting.
  ApplyReBarBandPositions(*this, positions, BAND_SECTIONS);
}

CReBarBandPositions CDocumentTemplateToolsRebar::SaveBandPositions() const { return ReadReBarBandPositions(*this); }

Wex::LRESULT CDocumentTemplateToolsRebar::OnContextMenu(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  // Marked as handled so that a right click on the strip goes no further.
  handled = true;
  return 0;
}

Wex::LRESULT CDocumentTemplateToolsRebar::OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = false;
  try {
    // Stored here because the bands can still be read. A failure is reported as a warning and does
    // not interrupt the destruction of the window.
    StoreDocumentTemplateToolbarPositions(SaveBandPositions());
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
  return 0;
}
