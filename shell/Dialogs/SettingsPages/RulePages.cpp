/*
 * Connects the rule list control to the settings sheets through a page for a node's rules, a page
 * for a whole definition's rules and a page for a rule's own properties. The two list pages bind
 * the list in OnInitDialog, bind it again whenever they become active, and pass button and menu
 * commands on to it, mostly inside an undo group on the definition. The list writes its changes
 * straight to the engine, whereas CRuleDefDialog keeps name and enabled state in members until
 * SaveData writes them. The node page also takes its filter from a shared setting and stores it
 * back when its window is destroyed.
 */
#include "Dialogs/SettingsPages/RulePages.h"

#include "Dialogs/Settings/RecognitionOptionGroups.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "EngineSync.h"
#include "Shared/ObjectNames.h"
#include "Tools/SelectionUndo.h"

#include "QelError.h"
#include "QelMessage.h"
#include "QelObject.h"
#include "WexControls.h"

#include <QAbstractItemView>
#include <QComboBox>

using namespace FormsController;
using namespace Wex;

namespace {

template <class T>
void RegisterRulePage(const Qel::CUnicodeString& name) {
  // A name that is already registered keeps its first creator, so registration can be repeated
  // without effect.
  if (!Qel::IsRegisteredClassName(name))
    Qel::RegisterCreateObjectFunction(name, [] { return static_cast<Qel::IObject*>(new T); });
}

// Rule changes are writes of the definition that stores the rule.
template <class F>
void WriteRuleDefinition(IRuleDef* rule, F write) {
  // A rule that belongs to no definition has nothing to open for writing, so the change is made
  // directly.
  Qel::CPtr<IDocumentTemplate> definition = rule->GetDocumentTemplate();
  if (!definition) {
    write();
    return;
  }
  CSyncWriter writer(definition.Get());
  write();
  // Reached only when write() returns normally; an exception leaves the block without the commit.
  writer.CommitWrite();
}

// The selected rule's own settings in a modal sheet over the page; true when they were applied (the page's sheet
// then offers Close, as after every other change the list makes).
bool ShowRulePropertiesSheet(CSettingsPage& page, IRuleDef* rule, Qel::IObject* undoOwner) {
  // A null owner, or one that is not IUndoable, gives a null pointer here, and the sheet is then
  // opened without an undo stack.
  auto* undoable = dynamic_cast<IUndoable*>(undoOwner);
  CSettingsDialog sheet({Qel::CPtr<Qel::IObject>(rule)}, page.IsReadOnly(),
                        undoable ? undoable->GetUndoStack().Get() : nullptr);
  // With no page for this rule the sheet is not shown at all, and the caller sees the same false
  // as after Cancel.
  if (sheet.GetPageCount() == 0) return false;
  if (sheet.DoModal(page.GetSafeHwnd()) != Qel::IDOK) return false;
  if (CPropertySheet* own = page.GetParentSheet()) own->CancelToClose();
  return true;
}

}  // namespace

void RegisterRulePages() {
  RegisterRulePage<CTemplateNodeRulePage>("Pellomar.Shell.TemplateNodeRulePage");
  RegisterRulePage<CRuleDefGeneralPage>("Pellomar.Shell.RuleDefGeneralPage");
  RegisterRulePage<CDocumentTemplateRulePage>("Pellomar.Shell.DocumentTemplateRulePage");
}

// The setting is built on the first call and shared by all later ones. It holds a TRuleListMode as
// a plain int, so a reader has to check the range itself, as OnInitDialog does.
Qel::CCacheSetup<int>& RulesShowModeSetting() {
  static Qel::CCacheSetup<int> setting("Shell\\Options", "RulesShowMode", RLM_Node);
  return setting;
}

// ---------------------------------------------------------------------------------------------- rules page

WEX_MESSAGE_MAP(CTemplateNodeRulePage, CSettingsItemPage<ITemplateNode>,
                {MapControl(BN_CLICKED, CTemplateNodeRulePage::IDC_ADD, &CTemplateNodeRulePage::OnAdd),
                 MapControl(BN_CLICKED, CTemplateNodeRulePage::IDC_EDIT, &CTemplateNodeRulePage::OnEdit),
                 MapControl(BN_CLICKED, CTemplateNodeRulePage::IDC_RENAME, &CTemplateNodeRulePage::OnRename),
                 MapControl(BN_CLICKED, CTemplateNodeRulePage::IDC_DELETE, &CTemplateNodeRulePage::OnDelete),
                 MapControl(CBN_CLOSEUP, CTemplateNodeRulePage::IDC_FILTER, &CTemplateNodeRulePage::OnFilterClosed),
                 MapControl(CBN_SELENDOK, CTemplateNodeRulePage::IDC_FILTER, &CTemplateNodeRulePage::OnFilterClosed),
                 MapCommand(CTemplateNodeRulePage::ID_TOGGLE_RULE, &CTemplateNodeRulePage::OnToggle),
                 MapCommand(CTemplateNodeRulePage::ID_RULE_PROPERTIES, &CTemplateNodeRulePage::OnRuleProperties),
                 MapCommand(CTemplateNodeRulePage::ID_REFRESH, &CTemplateNodeRulePage::Rebind),
                 MapMessage(WM_DESTROY, &CTemplateNodeRulePage::OnPageDestroy)})

CTemplateNodeRulePage::CTemplateNodeRulePage() : CSettingsItemPage<ITemplateNode>("IDD_SH_PROP_TEMPLATE_BLOCK_RULES") {}

CTemplateNodeRulePage::~CTemplateNodeRulePage() = default;

Qel::CPtr<Qel::IObject> CTemplateNodeRulePage::GetEditedObject(Qel::IObject* selected) {
  // A service field's value comes from its source; rules have nothing of it to check.
  if (IsServiceField(dynamic_cast<ITemplateNode*>(selected))) return {};
  return CSettingsItemPage<ITemplateNode>::GetEditedObject(selected);
}

// Callers test IsSingle() first: with no node or several, this raises an internal error instead of
// picking one. UndoOwner() goes through here and has the same precondition.
ITemplateNode* CTemplateNodeRulePage::Node() const {
  if (!IsSingle()) Qel::GenerateInternalError();
  return GetEditedObjects()[0].Get();
}

Qel::IObject* CTemplateNodeRulePage::UndoOwner() const {
  Qel::CPtr<IDocumentTemplate> definition = Node()->GetDocumentTemplate();
  return definition.Get();
}

// The mode is the data of the chosen entry, not its index: the third entry has index 2 but carries
// RLM_HandlingNode, which is 3. Without a filter or a choice the remembered mode answers, so
// storing the result in OnPageDestroy then changes nothing.
int CTemplateNodeRulePage::GetSelectedMode() const {
  auto* filter = qobject_cast<QComboBox*>(GetDlgItem(IDC_FILTER));
  if (!filter || filter->currentIndex() < 0) return RulesShowModeSetting().Get();
  return filter->currentData().toInt();
}

// The filter is filled and set before the list is bound, because SetTemplateNode gets its mode
// from GetSelectedMode(), which reads the filter.
bool CTemplateNodeRulePage::OnInitDialog() {
  auto* filter = qobject_cast<QComboBox*>(GetDlgItem(IDC_FILTER));
  if (!filter) Qel::GenerateInternalError();
  static const std::pair<int, const char*> modes[] = {
      {RLM_Node, "MSG_SH_SHOW_RULES_STORED_IN_NODE"},
      {RLM_NodeAndBelow, "MSG_SH_SHOW_RULES_STORED_IN_NODE_WITH_CHILDREN"},
      {RLM_HandlingNode, "MSG_SH_SHOW_RULES_WHICH_HANDLE_NODE"}};
  filter->clear();
  int remembered = RulesShowModeSetting().Get();
  // A stored value outside 1 to 3, say 7, would match no entry; findData would answer -1 and leave
  // the filter without a choice. Such a value becomes RLM_Node.
  if (remembered < RLM_Node || remembered > RLM_HandlingNode) remembered = RLM_Node;
  for (const auto& [mode, key] : modes) filter->addItem(Qel::GetMessageText(key).Q(), mode);
  filter->setCurrentIndex(filter->findData(remembered));
  m_list.Init(IDC_RULES, this);
  if (IsSingle()) {
    m_list.SetTemplateNode(Node(), GetSelectedMode());
  } else {
    // Several nodes have no one list of rules: one row says so.
    m_list.ModifyStyle(LVS_EDITLABELS | LVS_OWNERDRAWFIXED, LVS_NOCOLUMNHEADER);
    while (m_list.GetColumnCount() > 0) m_list.DeleteColumn(0);
    // The header is hidden, so the single column takes the full client width for the message. With
    // the owner-draw style removed above, the control paints this row itself instead of calling
    // DrawItem.
    m_list.InsertColumn(0, {}, LVCFMT_LEFT, m_list.GetClientRect().Width());
    m_list.InsertItem(0, Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION));
  }
  return CSettingsItemPage<ITemplateNode>::OnInitDialog();
}

// Binding again picks up rules that were changed while another page was in front. The window test
// covers an activation that comes before the list exists.
bool CTemplateNodeRulePage::OnSetActive() {
  const bool result = CSettingsItemPage<ITemplateNode>::OnSetActive();
  if (IsSingle() && m_list.IsWindow()) Rebind();
  return result;
}

void CTemplateNodeRulePage::Rebind() {
  if (IsSingle()) m_list.SetTemplateNode(Node(), GetSelectedMode());
}

// The list has already written its changes to the engine, so only the page's own data is left to
// validate and save. A page with no edited objects has nothing to refuse and answers true.
bool CTemplateNodeRulePage::Apply() {
  if (GetEditedObjects().IsEmpty()) return true;
  return ValidateData() && SaveData();
}

void CTemplateNodeRulePage::DoUpdateUI() {
  CSettingsItemPage<ITemplateNode>::DoUpdateUI();
  const bool single = IsSingle() && m_list.IsWindow();
  auto* filter = qobject_cast<QComboBox*>(GetDlgItem(IDC_FILTER));
  // While the filter is dropped down, its current entry may differ from what the list shows, so
  // the four buttons stay off until it closes.
  const bool dropped = filter && filter->view() && filter->view()->isVisible();
  const bool rule = single && m_list.IsRuleDefSelected();
  auto enable = [&](UINT id, bool on) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(on && !IsReadOnly());
  };
  // The filter and the list are both asked, since they can disagree between a new choice and the
  // Rebind that follows it. RLM_HandlingNode gathers rules stored in various nodes, so adding is
  // off as soon as either one is in that mode.
  enable(IDC_ADD, single && !dropped && GetSelectedMode() != RLM_HandlingNode && m_list.GetMode() != RLM_HandlingNode);
  // The order of the tests matters: HasRuleEditor is asked only once a rule is known to be
  // selected.
  enable(IDC_EDIT, rule && !dropped && HasRuleEditor(m_list.GetSelectedRuleDef()));
  enable(IDC_RENAME, rule && !dropped);
  enable(IDC_DELETE, rule && !dropped);
  // Unlike the buttons, the filter stays usable on a read-only page, because it changes only what
  // is shown.
  if (filter) filter->setEnabled(IsSingle());
}

// The group stays open until the handler returns, so whatever AddRule writes to the definition
// falls inside it.
void CTemplateNodeRulePage::OnAdd() {
  if (!IsSingle()) return;
  CUndoGroup group(UndoOwner());
  m_list.AddRule();
}

// The selection is tested before the group is opened, so a command without a selected rule opens
// no group.
void CTemplateNodeRulePage::OnEdit() {
  if (!IsSingle() || !m_list.IsRuleDefSelected()) return;
  CUndoGroup group(UndoOwner());
  m_list.EditSelectedRule();
}

// Works from the row at the selection mark. A mark of -1, or a row that has no item, starts no
// rename.
void CTemplateNodeRulePage::OnRename() {
  if (!IsSingle()) return;
  const int mark = m_list.GetSelectionMark();
  if (CTreeItem* item = mark >= 0 ? m_list.GetRowItem(mark) : nullptr) m_list.BeginRename(item);
}

void CTemplateNodeRulePage::OnDelete() {
  if (!IsSingle() || !m_list.IsRuleDefSelected()) return;
  CUndoGroup group(UndoOwner());
  m_list.DeleteSelectedRule();
}

// Comes from a command that has no button for DoUpdateUI to disable, so the handler has to test
// the selection itself.
void CTemplateNodeRulePage::OnToggle() {
  if (!IsSingle() || !m_list.IsRuleDefSelected()) return;
  CUndoGroup group(UndoOwner());
  m_list.ToggleSelectedRule();
}

// Mapped to both the close-up and the accepted-choice notification, so one choice can bring it
// here twice; Rebind must therefore stay repeatable.
void CTemplateNodeRulePage::OnFilterClosed() {
  if (IsSingle()) Rebind();
}

void CTemplateNodeRulePage::OnRuleProperties() {
  IRuleDef* rule = IsSingle() ? m_list.GetSelectedRuleDef() : nullptr;
  if (!rule) return;
  // The list is bound again only after OK, when the rule's name or enabled state may differ from
  // the row shown.
  if (ShowRulePropertiesSheet(*this, rule, UndoOwner())) Rebind();
}

// The filter is read here while the page's controls can still be asked. Leaving handled false lets
// the normal destroy processing go on.
LRESULT CTemplateNodeRulePage::OnPageDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  RulesShowModeSetting() = GetSelectedMode();
  handled = false;
  return 0;
}

// ---------------------------------------------------------------------------------------------- definition rules

WEX_MESSAGE_MAP(CDocumentTemplateRulePage, CSettingsItemPage<IDocumentTemplate>,
                {MapControl(BN_CLICKED, CTemplateNodeRulePage::IDC_ADD, &CDocumentTemplateRulePage::OnAdd),
                 MapControl(BN_CLICKED, CTemplateNodeRulePage::IDC_EDIT, &CDocumentTemplateRulePage::OnEdit),
                 MapControl(BN_CLICKED, CTemplateNodeRulePage::IDC_RENAME, &CDocumentTemplateRulePage::OnRename),
                 MapControl(BN_CLICKED, CTemplateNodeRulePage::IDC_DELETE, &CDocumentTemplateRulePage::OnDelete),
                 MapCommand(CTemplateNodeRulePage::ID_TOGGLE_RULE, &CDocumentTemplateRulePage::OnToggle),
                 MapCommand(CTemplateNodeRulePage::ID_RULE_PROPERTIES, &CDocumentTemplateRulePage::OnRuleProperties),
                 MapCommand(CTemplateNodeRulePage::ID_REFRESH, &CDocumentTemplateRulePage::Rebind)})

CDocumentTemplateRulePage::CDocumentTemplateRulePage()
    : CSettingsItemPage<IDocumentTemplate>("IDD_SH_PROP_TEMPLATE_BLOCK_RULES") {}

CDocumentTemplateRulePage::~CDocumentTemplateRulePage() = default;

// Has the same precondition as Node() on the node page. The definition it returns is also the
// owner of the undo groups below.
IDocumentTemplate* CDocumentTemplateRulePage::Definition() const {
  if (!IsSingle()) Qel::GenerateInternalError();
  return GetEditedObjects()[0].Get();
}

// The control identifiers come from CTemplateNodeRulePage because both pages use the same dialog
// template. The one filter entry is fixed and the shared filter setting is neither read nor
// written, so the node page's remembered choice is untouched.
bool CDocumentTemplateRulePage::OnInitDialog() {
  auto* filter = qobject_cast<QComboBox*>(GetDlgItem(CTemplateNodeRulePage::IDC_FILTER));
  if (!filter) Qel::GenerateInternalError();
  filter->clear();
  filter->addItem(Qel::GetMessageText("MSG_SH_SHOW_RULES_STORED_IN_NODE").Q(), int(RLM_Node));
  filter->setCurrentIndex(0);
  m_list.Init(CTemplateNodeRulePage::IDC_RULES, this);
  if (IsSingle()) {
    m_list.SetDocumentTemplate(Definition());
  } else {
    m_list.ModifyStyle(LVS_EDITLABELS | LVS_OWNERDRAWFIXED, LVS_NOCOLUMNHEADER);
    while (m_list.GetColumnCount() > 0) m_list.DeleteColumn(0);
    m_list.InsertColumn(0, {}, LVCFMT_LEFT, m_list.GetClientRect().Width());
    m_list.InsertItem(0, Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION));
  }
  return CSettingsItemPage<IDocumentTemplate>::OnInitDialog();
}

bool CDocumentTemplateRulePage::OnSetActive() {
  const bool result = CSettingsItemPage<IDocumentTemplate>::OnSetActive();
  if (IsSingle() && m_list.IsWindow()) Rebind();
  return result;
}

void CDocumentTemplateRulePage::Rebind() {
  if (IsSingle()) m_list.SetDocumentTemplate(Definition());
}

bool CDocumentTemplateRulePage::Apply() {
  if (GetEditedObjects().IsEmpty()) return true;
  return ValidateData() && SaveData();
}

void CDocumentTemplateRulePage::DoUpdateUI() {
  CSettingsItemPage<IDocumentTemplate>::DoUpdateUI();
  const bool single = IsSingle() && m_list.IsWindow();
  const bool rule = single && m_list.IsRuleDefSelected();
  auto enable = [&](UINT id, bool on) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(on && !IsReadOnly());
  };
  // No mode is tested, because this page always shows the rules stored in the definition itself,
  // and a new rule can be added there.
  enable(CTemplateNodeRulePage::IDC_ADD, single);
  enable(CTemplateNodeRulePage::IDC_EDIT, rule && HasRuleEditor(m_list.GetSelectedRuleDef()));
  enable(CTemplateNodeRulePage::IDC_RENAME, rule);
  enable(CTemplateNodeRulePage::IDC_DELETE, rule);
  if (QWidget* filter = GetDlgItem(CTemplateNodeRulePage::IDC_FILTER)) filter->setEnabled(false);
}

void CDocumentTemplateRulePage::OnAdd() {
  if (!IsSingle()) return;
  CUndoGroup group(Definition());
  m_list.AddRule();
}

void CDocumentTemplateRulePage::OnEdit() {
  if (!IsSingle() || !m_list.IsRuleDefSelected()) return;
  CUndoGroup group(Definition());
  m_list.EditSelectedRule();
}

void CDocumentTemplateRulePage::OnRename() {
  if (!IsSingle()) return;
  const int mark = m_list.GetSelectionMark();
  if (CTreeItem* item = mark >= 0 ? m_list.GetRowItem(mark) : nullptr) m_list.BeginRename(item);
}

void CDocumentTemplateRulePage::OnDelete() {
  if (!IsSingle() || !m_list.IsRuleDefSelected()) return;
  CUndoGroup group(Definition());
  m_list.DeleteSelectedRule();
}

void CDocumentTemplateRulePage::OnToggle() {
  if (!IsSingle() || !m_list.IsRuleDefSelected()) return;
  CUndoGroup group(Definition());
  m_list.ToggleSelectedRule();
}

void CDocumentTemplateRulePage::OnRuleProperties() {
  IRuleDef* rule = IsSingle() ? m_list.GetSelectedRuleDef() : nullptr;
  if (!rule) return;
  if (ShowRulePropertiesSheet(*this, rule, Definition())) Rebind();
}

// ---------------------------------------------------------------------------------------------- rule page

CRuleDefDialog::CRuleDefDialog(IRuleDef* rule) : CNestedDialog("IDD_SH_PROP_RULE_DEF"), m_rule(rule) {
  // Refused at construction, since the other methods use m_rule without testing it.
  if (!rule) Qel::GenerateInternalError();
}

bool CRuleDefDialog::LoadData() {
  // The members are filled before the base call, so that an exchange it runs shows the rule's
  // current values.
  m_enabled = m_rule->IsEnabled();
  m_name = m_rule->GetName();
  return CNestedDialog::LoadData();
}

void CRuleDefDialog::DoDataExchange(CDataExchange& dx) {
  dx.Check(IDC_ENABLED, m_enabled);
  if (dx.IsLoading()) {
    SetDlgItemText(IDC_NAME, m_name);
    Qel::CPtr<IRulesSupport> support = Qel::CreateObject<IRulesSupport>("Pellomar7Controller.RulesSupport");
    // The title comes from the engine's rule type. If the support object or the type cannot be
    // had, the rule's own type name is shown instead.
    Qel::CPtr<IRuleType> type = support ? support->FindRuleType(m_rule->GetRuleType()) : nullptr;
    SetDlgItemText(IDC_TYPE, type ? type->GetTitle() : m_rule->GetTypeName());
    return;
  }
  const Qel::CUnicodeString text = GetDlgItemText(IDC_NAME);
  if (dx.IsValidating()) {
    // The same test as renaming in the rule list: a name the list would refuse cannot come in this way.
    switch (CRuleListControl::CheckRuleRename(m_rule.Get(), text)) {
    case RRR_BadLength:
      dx.Fail(IDC_NAME, GetObjectNameLengthMessage());
    case RRR_BadName:
      dx.Fail(IDC_NAME, Qel::GetMessageText("MSG_SH_INVALID_RULE_NAME"));
    case RRR_Duplicate:
      dx.Fail(IDC_NAME, Qel::GetMessageText("MSG_SH_RULE_ALREADY_EXIST"));
    // An unchanged name has to pass, or a user who only switched the enabled box could not
    // confirm.
    case RRR_Unchanged:
    case RRR_Valid:
      break;
    }
    return;
  }
  // The normalized form is kept, so SaveData compares and writes that and not the raw text of the
  // box.
  m_name = NormalizeObjectName(text);
}

bool CRuleDefDialog::SaveData() {
  if (!CNestedDialog::SaveData()) return false;
  WriteRuleDefinition(m_rule.Get(), [&] {
    // The base call has already brought the controls' values into the members. Each one is written
    // only if it differs, so confirming without a change sets nothing on the rule.
    if (m_rule->IsEnabled() != m_enabled) m_rule->SetEnabled(m_enabled);
    if (m_rule->GetName() != m_name) m_rule->SetName(m_name);
  });
  return true;
}

CRuleDefGeneralPage::CRuleDefGeneralPage() : CSettingsItemPage<IRuleDef>("IDD_SH_PROP_RULEDEF_GENERAL") {}

bool CRuleDefGeneralPage::OnInitDialog() {
  const Qel::CArray<Qel::CPtr<IRuleDef>>& rules = GetEditedObjects();
  if (rules.IsEmpty()) Qel::GenerateInternalError();
  // One rule gets the editor; two or more get a dialog with nothing to edit, because a name
  // belongs to one rule. The nested dialog is set before the base initialization runs.
  if (rules.GetSize() == 1)
    SetNestedDialog(std::make_unique<CRuleDefDialog>(rules[0].Get()), IDC_PLACEHOLDER);
  else
    SetNestedDialog(std::make_unique<CUndefinedRuleDefDialog>(), IDC_PLACEHOLDER);
  return CSettingsItemPage<IRuleDef>::OnInitDialog();
}
