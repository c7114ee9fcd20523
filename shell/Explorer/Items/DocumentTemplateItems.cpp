/*
 * Puts document definitions and their database into the explorer tree and the definitions list. A
 * database item builds one child per definition through its virtual CreateChildItem, so the list
 * variant reuses the same loop and gets list rows. Definition items read name, state and flag from
 * the engine object whenever they are asked and keep no copy. Changes go back to the engine: a
 * rename under the writer lock, a deletion as one call for the whole selection.
 */
#include "Explorer/Items/DocumentTemplateItems.h"

#include "EngineSync.h"
#include "FrameBase/ImageListHolder.h"
#include "Services/ShellSettings.h"
#include "QelError.h"
#include "QelMessage.h"
#include "Services/DocumentTemplateEditor.h"
#include "WexGdi.h"

#include <QWidget>

using namespace FormsController;

namespace {
// Cells of this column carry a picture for an enabled definition and no text.
constexpr int kEnabledColumn = 2;
}  // namespace

// ---- CDocumentTemplateItem

CDocumentTemplateItem::CDocumentTemplateItem(IDocumentTemplate* definition)
    : CObjectItem(definition), m_definition(definition) {
  // The other methods use m_definition without a test, so null has to be stopped here.
  if (!definition) Qel::GenerateInternalError();
}

void CDocumentTemplateItem::GetImage(TItemImage& image) {
  image.bitmap = "IDB_PM_DOCUMENT_TEMPLATES_TREE_32";
  image.mask = "IDB_PM_DOCUMENT_TEMPLATES_TREE_MASK";
  image.index = m_definition->IsDisabled() ? 1 : 0;
  image.listFlags = 32;
  image.blended = false;
}

bool CDocumentTemplateItem::IsFlagged() const {
  // A definition whose database is of another type counts as not flagged, whereas Delete treats
  // the same case as an internal error.
  auto* database = dynamic_cast<IDocumentTemplatesDB*>(m_definition->GetDatabase().Get());
  return database && database->IsTemplateFlagged(m_definition.Get());
}

void CDocumentTemplateItem::DrawStateMark(Wex::CDC* dc, const Qel::CRect& rect) {
  if (!IsFlagged()) return;
  TItemImage mark;
  mark.bitmap = "IDR_PM_TEMPLATE_NODE_ADD_STATES_16";
  mark.index = 0;
  mark.listFlags = -1;
  // The mark starts six units above the middle of the row: with top 20 and bottom 40 that is 30 -
  // 6 = 24.
  CImageListHolder::DrawImage(dc, mark, rect.left, (rect.top + rect.bottom) / 2 - 6, Wex::CLR_NONE, Wex::CLR_NONE, 0,
                              12, 16);
}

void CDocumentTemplateItem::Rename(const Qel::CUnicodeString& text) {
  Qel::CUnicodeString name = text;
  name.Trim();
  // The editor holds the writer lock while the definition is open in it; anyone else's lock is waited for, as
  // for every engine write.
  auto* shared = dynamic_cast<ISharedObject*>(m_definition.Get());
  if (!shared) Qel::GenerateInternalError();
  // A caller that already has the lock writes directly, without a second writer or a commit of its
  // own.
  if (shared->IsLockedByCaller()) {
    m_definition->SetName(name);
    return;
  }
  CSyncWriter writer(m_definition.Get());
  m_definition->SetName(name);
  // If SetName throws, this commit is not reached.
  writer.CommitWrite();
}

bool CDocumentTemplateItem::CanDelete(CTreeItem* item) {
  auto* object = dynamic_cast<CObjectItem*>(item);
  auto* other = object ? dynamic_cast<IDocumentTemplate*>(object->GetKeyObject()) : nullptr;
  // Delete sends the whole selection to one database, so an item of another database, or one that
  // is no definition, is refused.
  return other && other->GetDatabase() == m_definition->GetDatabase();
}

void CDocumentTemplateItem::Delete(const Qel::CArray<CTreeItem*>& items) {
  auto* database = dynamic_cast<IDocumentTemplatesDB*>(m_definition->GetDatabase().Get());
  if (!database) Qel::GenerateInternalError();
  Qel::CArray<Qel::CPtr<IDocumentTemplate>> definitions;
  for (CTreeItem* item : items) {
    auto* object = dynamic_cast<CObjectItem*>(item);
    auto* definition = object ? dynamic_cast<IDocumentTemplate*>(object->GetObject()) : nullptr;
    // Each item is checked before the engine is called, so a wrong one stops the run with nothing
    // deleted.
    if (!definition) Qel::GenerateInternalError();
    definitions.Add(definition);
  }
  // One engine transaction: all or none, refused when someone else holds one of the definitions.
  database->DeleteTemplates(definitions);
}

void CDocumentTemplateItem::Open() {
  IDocumentTemplateEditor* editor = GetDocumentTemplateEditor();
  if (!editor) Qel::GenerateInternalError();
  QWidget* main = Qel::GetMainWindow();
  editor->RunModal(m_definition.Get(), main);
  if (main) {
    main->raise();
    main->activateWindow();
  }
}

// ---- CDocumentTemplatesDBItem

CDocumentTemplatesDBItem::CDocumentTemplatesDBItem(IDocumentTemplatesDB* database)
    : CObjectItem(database), m_database(database) {
  if (!database) Qel::GenerateInternalError();
  m_processor = new CCollectionNotifyProcessor<IDocumentTemplate>(database, this);
}

CDocumentTemplatesDBItem::~CDocumentTemplatesDBItem() {
  // The processor was given a pointer to this item, so it is released before Collapse starts.
  m_processor = nullptr;
  Collapse();
}

Qel::CUnicodeString CDocumentTemplatesDBItem::GetItemText() {
  return Qel::GetMessageText("MSG_SH_DOCUMENTTEMPLATES_DB");
}

void CDocumentTemplatesDBItem::GetImage(TItemImage& image) {
  image.bitmap = "IDB_PM_PROJECT_TREE_ITEMS";
  image.mask = "IDB_PM_PROJECT_TREE_ITEMS_MASK";
  image.index = 3;
  image.listFlags = 8;
  image.blended = false;
}

void CDocumentTemplatesDBItem::PopulateChildren() {
  for (int i = 0; i < m_database->GetCount(); ++i) AddChild(CreateChildItem(m_database->GetAt(i).Get()));
}

std::unique_ptr<CTreeItem> CDocumentTemplatesDBItem::CreateChildItem(Qel::IObject* object) {
  auto* definition = dynamic_cast<IDocumentTemplate*>(object);
  if (!definition) Qel::GenerateInternalError();
  return std::make_unique<CDocumentTemplateItem>(definition);
}

// ---- list rows

CItemIcon CDocumentTemplateListItem::GetCellImage(int columnId) {
  CItemIcon icon;
  // An empty icon stands for a disabled definition as well as for a column without pictures.
  if (columnId != kEnabledColumn || GetDefinition()->IsDisabled()) return icon;
  icon.bitmap = "IDB_PM_DOCUMENT_PROPERTIES";
  icon.mask = "IDB_PM_DOCUMENT_PROPERTIES_MASK";
  icon.index = 14;
  icon.listFlags = 8;
  icon.blended = false;
  return icon;
}

// Both rows use the definitions list's table: it is the table that the list of definitions loads and shows.
CListColumns& CDocumentTemplateListItem::GetColumns() {
  CShellSettings* settings = CShellSettings::Instance();
  if (!settings || !settings->m_documentTemplatesDBColumns) Qel::GenerateInternalError();
  // Handed out by reference: a change made through one row's table is seen by the others.
  return *settings->m_documentTemplatesDBColumns;
}

Qel::CUnicodeString CDocumentTemplateListItem::GetColumnText(int columnId) {
  // Column 0 is the name; the other columns, the enabled one included, have empty text.
  return columnId == 0 ? GetDefinition()->GetName() : Qel::CUnicodeString();
}

std::unique_ptr<CTreeItem> CDocumentTemplatesDBListItem::CreateChildItem(Qel::IObject* object) {
  auto* definition = dynamic_cast<IDocumentTemplate*>(object);
  if (!definition) Qel::GenerateInternalError();
  return std::make_unique<CDocumentTemplateListItem>(definition);
}

CListColumns& CDocumentTemplatesDBListItem::GetColumns() {
  CShellSettings* settings = CShellSettings::Instance();
  if (!settings || !settings->m_documentTemplatesDBColumns) Qel::GenerateInternalError();
  return *settings->m_documentTemplatesDBColumns;
}
