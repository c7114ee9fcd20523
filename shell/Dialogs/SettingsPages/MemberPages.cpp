/*
 * Lists the child nodes of one edited table or group field in a single column, renames them in
 * place and opens a nested settings sheet on the chosen rows. The base class does the work; the
 * two subclasses only supply dialog name, node and block types, control ids and whether several
 * rows may be chosen. Loading copies the children into m_members and then refills the list, so a
 * row number is also the index into that array. A rename is written to the member at once and does
 * not wait for Apply. While attached, the page listens to the collection of children and reloads
 * when it changes.
 */
#include "Dialogs/SettingsPages/MemberPages.h"

#include "Dialogs/SettingsPages/FieldGeneralPage.h"
#include "Dialogs/Settings/RecognitionPageTemplates.h"
#include "Dialogs/Settings/SettingsDialog.h"

#include "QelError.h"
#include "QelMessage.h"
#include "WexApp.h"

#include <QHeaderView>
#include <algorithm>
#include <QTableWidget>
#include <QWidget>

using namespace FormsController;
using namespace Wex;

namespace {

inline constexpr const char* ColumnsPageName = "Pellomar.Shell.TableTemplateFieldColumnsPage";
inline constexpr const char* FieldsPageName = "Pellomar.Shell.GroupTemplateFieldFieldsPage";
// Counted in QString units after trimming. RenameMember's message spells out the same limit as
// text, so the two have to change together.
inline constexpr int MaxMemberName = 256;

}  // namespace

void RegisterMemberPages() {
  // A name that is already registered is skipped, so calling this twice does no harm.
  if (!Qel::IsRegisteredClassName(ColumnsPageName))
    Qel::RegisterCreateObjectFunction(ColumnsPageName,
                                      [] { return static_cast<Qel::IObject*>(new CTableTemplateFieldColumnsPage); });
  if (!Qel::IsRegisteredClassName(FieldsPageName))
    Qel::RegisterCreateObjectFunction(FieldsPageName,
                                      [] { return static_cast<Qel::IObject*>(new CGroupTemplateFieldFieldsPage); });
}

// The button ids of both dialogs are mapped in the shared base, so one handler serves whichever
// subclass is open.
WEX_MESSAGE_MAP(
    CCompoundFieldMembersPage, CSettingsItemPage<ITemplateNode>,
    {MapControl(BN_CLICKED, CTableTemplateFieldColumnsPage::IDC_PROPERTIES, &CCompoundFieldMembersPage::OnProperties),
     MapControl(BN_CLICKED, CGroupTemplateFieldFieldsPage::IDC_PROPERTIES, &CCompoundFieldMembersPage::OnProperties)})

CCompoundFieldMembersPage::CCompoundFieldMembersPage(const Qel::CUnicodeString& dialogName, int nodeType, int blockType,
                                                     UINT listId, UINT propertiesId, bool severalMembers)
    : CSettingsItemPage<ITemplateNode>(dialogName),
      m_nodeType(nodeType),
      m_blockType(blockType),
      m_listId(listId),
      m_propertiesId(propertiesId),
      m_severalMembers(severalMembers) {}

CTableTemplateFieldColumnsPage::CTableTemplateFieldColumnsPage()
    : CCompoundFieldMembersPage("IDD_SH_PROP_TABLE_TEMPLATE_FIELD_COLUMNS", TNT_Table, TBT_Table, IDC_COLUMNS,
                                IDC_PROPERTIES, true) {}

CGroupTemplateFieldFieldsPage::CGroupTemplateFieldFieldsPage()
    : CCompoundFieldMembersPage("IDD_SH_PROP_GROUP_TEMPLATE_FIELD_FIELDS", TNT_Group, TBT_Group, IDC_FIELDS,
                                IDC_PROPERTIES, false) {}

Qel::CPtr<Qel::IObject> CCompoundFieldMembersPage::GetEditedObject(Qel::IObject* selected) {
  // A block of another kind is turned away by its block type before its field is looked up.
  // Anything that is not a block skips this test and is judged by the node type of its field
  // alone.
  auto* block = dynamic_cast<ITemplateBlock*>(selected);
  if (block && block->GetBlockType() != m_blockType) return {};
  const Qel::CPtr<ITemplateNode> field = FieldOfSelectedObject(selected);
  if (!field || field->GetType() != m_nodeType) return {};
  return Qel::CPtr<Qel::IObject>(field.Get());
}

Qel::CPtr<Qel::IObject> CCompoundFieldMembersPage::GetNotifySource(ITemplateNode* field) {
  return FieldNotifySource(field);
}

// Null when the control is missing or is no table widget. OnInitDialog treats that as an internal
// error, while the other callers just skip their work on the list.
QTableWidget* CCompoundFieldMembersPage::Members() const { return qobject_cast<QTableWidget*>(GetDlgItem(m_listId)); }

bool CCompoundFieldMembersPage::OnInitDialog() {
  QTableWidget* list = Members();
  if (!list) Qel::GenerateInternalError();
  list->setColumnCount(1);
  list->horizontalHeader()->hide();
  list->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  list->verticalHeader()->hide();
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(m_severalMembers ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
  // Item changes made by code raise this signal as well, so m_filling separates them from text
  // typed by the user.
  QObject::connect(list, &QTableWidget::itemChanged, list, [this](QTableWidgetItem* item) {
    if (!m_filling) RenameMember(item->row(), item->text());
  });
  QObject::connect(list, &QTableWidget::itemSelectionChanged, list, [this] { DoUpdateUI(); });
  return CSettingsItemPage<ITemplateNode>::OnInitDialog();
}

void CCompoundFieldMembersPage::LoadFromObjects() {
  m_members.RemoveAll();
  const Qel::CArray<Qel::CPtr<ITemplateNode>>& fields = GetEditedObjects();
  // Only a single edited field has its members listed. Otherwise m_members stays empty, which
  // SelectedRows relies on to report no rows.
  if (fields.GetSize() == 1) {
    const Qel::CPtr<ITemplateNodes> children = fields[0]->GetChildren();
    for (int i = 0; children && i < children->GetCount(); ++i) m_members.Add(children->GetAt(i));
  }
  FillList();
}

void CCompoundFieldMembersPage::FillList() {
  QTableWidget* list = Members();
  if (!list) return;
  // Without this flag each setItem below would come back as a rename of its row.
  m_filling = true;
  list->clearContents();
  const bool several = GetEditedObjects().GetSize() > 1;
  list->setRowCount(several ? 1 : m_members.GetSize());
  if (several) {
    auto* item = new QTableWidgetItem(Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION).Q());
    // Several fields: nothing to rename.
    item->setFlags(Qt::ItemIsEnabled);
    list->setItem(0, 0, item);
  } else {
    for (int i = 0; i < m_members.GetSize(); ++i) {
      auto* item = new QTableWidgetItem(m_members[i]->GetName().Q());
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
      list->setItem(i, 0, item);
    }
    // NoUpdate makes the first row current for the keyboard without selecting it, so this call
    // alone does not choose a member.
    if (!m_members.IsEmpty()) list->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
  }
  m_filling = false;
}

std::vector<int> CCompoundFieldMembersPage::SelectedRows() const {
  std::vector<int> rows;
  QTableWidget* list = Members();
  // With several fields the only row is the notice, not a member, and the empty array keeps it
  // from being returned.
  if (!list || m_members.IsEmpty()) return rows;
  // Ranges need not come in list order: rows 4 to 5 followed by row 1 give 4, 5, 1, which the sort
  // turns into 1, 4, 5.
  for (const QTableWidgetSelectionRange& range : list->selectedRanges())
    for (int row = range.topRow(); row <= range.bottomRow(); ++row)
      if (row < m_members.GetSize()) rows.push_back(row);
  std::sort(rows.begin(), rows.end());
  return rows;
}

void CCompoundFieldMembersPage::DoUpdateUI() {
  CSettingsItemPage<ITemplateNode>::DoUpdateUI();
  const size_t chosen = SelectedRows().size();
  const bool one = GetEditedObjects().GetSize() == 1;
  // Three selected rows enable the button for a table but disable it for a group, which needs
  // exactly one. MakeMemberSheet applies the same conditions again.
  if (QWidget* button = GetDlgItem(m_propertiesId))
    button->setEnabled(one && (m_severalMembers ? chosen >= 1 : chosen == 1));
}

// Checks the length, then the name rule, then the sibling names, and writes only when none
// refuses. Unless an exception escapes, the row is then set from the member's actual name, so a
// refused text gives way to the old name and an accepted one appears trimmed.
bool CCompoundFieldMembersPage::RenameMember(int row, const QString& text) {
  if (m_members.IsEmpty() || row < 0 || row >= m_members.GetSize()) Qel::GenerateInternalError();
  // Held by a pointer of its own, because writing the name can notify the page, and the reload
  // replaces m_members.
  const Qel::CPtr<ITemplateNode> member = m_members[row];
  // Trimming comes before the length test: " Total " counts as five characters, and a text of
  // blanks has length 0 and is refused.
  const QString name = text.trimmed();
  Qel::CUnicodeString refusal;
  if (name.size() < 1 || name.size() > MaxMemberName) {
    refusal = Qel::CMessage("MSG_SH_INCORRECT_LENGTH_TEXT", Qel::CUnicodeString("1"), Qel::CUnicodeString("256"));
  } else if (!IsValidFieldName(Qel::CUnicodeString(name))) {
    refusal = Qel::GetMessageText("MSG_SH_INVALID_FIELD_NAME");
  } else {
    // The member itself is left out, so retyping its own name is no duplicate. The comparison is
    // case-sensitive.
    for (const Qel::CPtr<ITemplateNode>& other : m_members)
      if (other.Get() != member.Get() && other->GetName().Q() == name)
        refusal = Qel::GetMessageText("MSG_SH_TEMPLATE_BLOCK_NAME_ALREADY_EXISTS");
  }
  // An unchanged name is accepted without a write, and the sheet's Cancel button is left as it
  // was.
  if (refusal.IsEmpty() && name != member->GetName().Q()) {
    try {
      member->SetName(Qel::CUnicodeString(name));
      // The name is written now, in a step of its own: the sheet's Cancel no longer takes anything back.
      if (CSettingsDialog* sheet = GetSettingsDialog()) sheet->CancelToClose();
    } catch (const Qel::CInternalError&) {
      // Caught ahead of the general case so that an internal error travels on instead of being
      // shown as a refusal.
      throw;
    } catch (const Qel::CException& e) {
      refusal = e.GetMessageText();
    }
  }
  if (!refusal.IsEmpty()) Qel::MessageBoxW(refusal, Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, GetSafeHwnd());
  // The list shows what the member is called now.
  m_filling = true;
  // The item is looked up afresh by row, since a reload during the write may have replaced it. The
  // flag keeps setText from starting another rename.
  if (QTableWidget* list = Members())
    if (QTableWidgetItem* item = list->item(row, 0)) item->setText(member->GetName().Q());
  m_filling = false;
  return refusal.IsEmpty();
}

// Returns null unless exactly one field is edited and at least one row is chosen, or exactly one
// row where only one is allowed. A sheet that ends up with no pages is dropped too.
std::unique_ptr<CSettingsDialog> CCompoundFieldMembersPage::MakeMemberSheet() const {
  CSettingsObjects objects;
  for (int row : SelectedRows()) objects.Add(Qel::CPtr<Qel::IObject>(m_members[row].Get()));
  if (GetEditedObjects().GetSize() != 1 || objects.IsEmpty() || (!m_severalMembers && objects.GetSize() != 1))
    return nullptr;
  // The nested sheet takes over the read-only state and undo stack of the sheet around this page.
  // Without such a sheet it uses the page's own read-only state and no stack.
  const CSettingsDialog* own = GetSettingsDialog();
  auto sheet = std::make_unique<CSettingsDialog>(objects, own ? own->IsReadOnly() : IsReadOnly(),
                                                 own ? own->GetUndoStack() : nullptr);
  if (sheet->GetPageCount() == 0) return nullptr;
  return sheet;
}

void CCompoundFieldMembersPage::OnProperties() {
  std::unique_ptr<CSettingsDialog> sheet = MakeMemberSheet();
  if (sheet) sheet->DoModal(GetSafeHwnd());
}

void CCompoundFieldMembersPage::AttachObjects() {
  CSettingsItemPage<ITemplateNode>::AttachObjects();
  // Members are listed for one field only, so there is nothing to watch otherwise.
  if (GetEditedObjects().GetSize() != 1) return;
  m_watched = GetEditedObjects()[0]->GetChildren();
  if (m_watched) m_watched->Advise(this, 0);
}

void CCompoundFieldMembersPage::DetachObjects() {
  // The collection was remembered when it was advised, so the same one is released here whatever
  // the field returns by now.
  if (m_watched) m_watched->Unadvise(this);
  m_watched = nullptr;
  CSettingsItemPage<ITemplateNode>::DetachObjects();
}

void CCompoundFieldMembersPage::OnCollectionChanged(Qel::IObject* source, const CElements* added,
                                                    const CElements* removed, const CElements* changed) {
  // Notifications from the base class's own sources arrive here too and are passed on to it.
  if (!m_watched || source != static_cast<Qel::IObject*>(m_watched.Get())) {
    CSettingsItemPage<ITemplateNode>::OnCollectionChanged(source, added, removed, changed);
    return;
  }
  // Members added, removed or renamed (also through the nested sheet or in place) show at once.
  if (IsApplying()) return;
  LoadData();
  // The list has just been read from the stored members, so nothing is left waiting for Apply.
  SetModified(false);
}

void CCompoundFieldMembersPage::OnCollectionReset(Qel::IObject* source) {
  if (!m_watched || source != static_cast<Qel::IObject*>(m_watched.Get())) {
    CSettingsItemPage<ITemplateNode>::OnCollectionReset(source);
    return;
  }
  // A reset is handled like a change: it is ignored while this page applies, otherwise everything
  // is reloaded.
  if (IsApplying()) return;
  LoadData();
  SetModified(false);
}

bool CCompoundFieldMembersPage::Apply() {
  const CWaitCursor wait(Qel::GetMessageText("MSG_SH_TEMPLATE_BLOCK_SAVE"));
  // Saving is attempted only after validation succeeds. Renamed members are not part of this, as
  // RenameMember has already written them.
  return ValidateData() && SaveData();
}
