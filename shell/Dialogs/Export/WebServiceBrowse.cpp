/*
 * Shows a document library as a tree and returns the address of the folder chosen in it. Each item
 * carries an index into m_nodes, where its address is kept; the first expansion of an item fetches
 * its subfolders and adds items and records together. The control must be attached, then filled by
 * ShowLibrary, before SelectPath can walk it; the dialog does this on opening and keeps the choice
 * on OK.
 */
#include "Dialogs/Export/WebServiceBrowse.h"

#include "Dialogs/Export/WebServiceOptions.h"
#include "QelError.h"
#include "QelMessage.h"

#include <QStyle>
#include <QTreeWidget>

QString GetLastUrlSegment(const QString& url) {
  const int slash = url.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? url : url.mid(slash + 1);
}

void CSharePointBrowseControl::Attach(Wex::UINT id, Wex::CDialog& parent) {
  m_dialog = &parent;
  m_tree = qobject_cast<QTreeWidget*>(parent.GetDlgItem(id));
  if (!m_tree) Qel::GenerateInternalError();
  m_tree->setHeaderHidden(true);
  m_tree->setColumnCount(1);
  // The tree is the connection's context, so the connection ends with it; the lambda uses this
  // control, which must live as long as the tree sends signals.
  QObject::connect(m_tree, &QTreeWidget::itemExpanded, m_tree,
                   [this](QTreeWidgetItem* item) { OnItemExpanding(item); });
}

QTreeWidgetItem* CSharePointBrowseControl::InsertNode(QTreeWidgetItem* parent, const QString& text,
                                                      const QString& url) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
  item->setText(0, text);
  item->setIcon(0, m_tree->style()->standardIcon(QStyle::SP_DirIcon));
  // Taken before the push_back below, so the index equals the position the new record gets: 0 for
  // the root, 1 for its first folder.
  item->setData(0, Qt::UserRole, int(m_nodes.size()));
  // Unknown children until the first expansion: the expand button shows.
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  m_nodes.push_back({item, url, text});
  return item;
}

void CSharePointBrowseControl::ShowLibrary(const Export::CWebLibrary& library) {
  if (!m_connection || !m_tree) Qel::GenerateInternalError();
  {
    // Clearing without signals keeps handlers from running while m_nodes still points at the
    // deleted items.
    const QSignalBlocker quiet(m_tree);
    m_tree->clear();
  }
  m_nodes.clear();
  m_library = library;
  m_hasLibrary = true;
  try {
    QTreeWidgetItem* root = InsertNode(nullptr, library.title, library.url);
    // Emits itemExpanded, which loads the top folders through OnItemExpanding.
    root->setExpanded(true);
  } catch (const Qel::CException& error) {
    error.Warning();
  }
}

void CSharePointBrowseControl::OnItemExpanding(QTreeWidgetItem* item) {
  // A node is asked for once; collapsing and expanding again asks nothing.
  if (item->data(0, Qt::UserRole + 1).toBool()) return;
  // Set before the call, so a request that fails is not repeated by opening the node again.
  item->setData(0, Qt::UserRole + 1, true);
  try {
    ExpandNode(item);
  } catch (const Qel::CException& error) {
    error.Warning();
  }
}

void CSharePointBrowseControl::ExpandNode(QTreeWidgetItem* item) {
  if (!item || !m_connection) Qel::GenerateInternalError();
  const int index = item->data(0, Qt::UserRole).toInt();
  if (index < 0 || index >= int(m_nodes.size())) Qel::GenerateInternalError();
  const QString url = m_nodes[size_t(index)].url;
  std::vector<Export::CWebItem> items;
  ++m_requests;
  ExportSettings::ServiceCall(m_dialog ? m_dialog->GetSafeHwnd() : nullptr,
                              [&] { items = m_connection->GetItems(url); });
  int inserted = 0;
  for (const Export::CWebItem& child : items) {
    if (!child.folder) continue;
    InsertNode(item, GetLastUrlSegment(child.url), child.url);
    ++inserted;
  }
  if (!inserted) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

// Each round finds a node whose address covers more of the path than the last. For Docs/A/B the
// root Docs matches 4 characters, its expansion loads Docs/A with 6, and the next one Docs/A/B
// with 8, which ends the loop. As the match must grow, a path that leads nowhere ends with false.
bool CSharePointBrowseControl::SelectPath(const QString& path) {
  if (path.isEmpty()) return false;
  int matched = 0;
  QTreeWidgetItem* last = nullptr;
  do {
    const CNode* found = nullptr;
    for (const CNode& node : m_nodes) {
      const int length = int(node.url.size());
      // A whole beginning of the path that ends where a level of it ends: "Repo" never matches "Reports".
      if (length > matched && path.startsWith(node.url) &&
          (length == path.size() || path.at(length) == QLatin1Char('/'))) {
        found = &node;
        break;
      }
    }
    if (!found || !found->item) return false;
    // Item and length are taken out before the expansion, because new records can move the
    // vector's storage and leave found dangling.
    last = found->item;
    matched = int(found->url.size());
    // A first expansion loads the children, which become further records.
    if (matched < path.size()) last->setExpanded(true);
  } while (matched < path.size());
  m_tree->setCurrentItem(last);
  last->setSelected(true);
  return true;
}

QString CSharePointBrowseControl::GetSelectedUrl() const {
  if (!m_hasLibrary || !m_tree) return {};
  QTreeWidgetItem* item = m_tree->currentItem();
  if (!item || !item->isSelected()) return {};
  if (!item->parent()) return m_library.url;
  const int index = item->data(0, Qt::UserRole).toInt();
  if (index < 0 || index >= int(m_nodes.size())) Qel::GenerateInternalError();
  return m_nodes[size_t(index)].url;
}

CSharePointBrowseDialog::CSharePointBrowseDialog(Export::CWebServiceConnection& connection,
                                                 const Export::CWebLibrary& library, const QString& folder,
                                                 Wex::HWND parent)
    : Wex::CDialog("IDD_SH_EXPORT_SHAREPOINT_BROWSE"), m_parent(parent), m_library(library), m_path(folder) {
  m_control.SetConnection(&connection);
}

CSharePointBrowseDialog::~CSharePointBrowseDialog() = default;

bool CSharePointBrowseDialog::OnInitDialog() {
  m_control.Attach(IDC_TREE, *this);
  m_control.ShowLibrary(m_library);
  // A starting folder outside the library just leaves nothing selected, and validation then
  // refuses until a folder is chosen.
  m_control.SelectPath(m_path);
  return Wex::CDialog::OnInitDialog();
}

void CSharePointBrowseDialog::DoDataExchange(Wex::CDataExchange& dx) {
  if (dx.IsValidating() && m_control.GetSelectedUrl().isEmpty())
    dx.Fail(IDC_TREE, Qel::CMessage("MSG_SH_LIBRARY_FOLDER_NOT_SELECTED"));
}

void CSharePointBrowseDialog::OnOK() {
  // m_path changes only here, so after Cancel GetPath still gives the folder passed in.
  const QString selected = m_control.GetSelectedUrl();
  if (!selected.isEmpty()) m_path = selected;
  Wex::CDialog::OnOK();
}
