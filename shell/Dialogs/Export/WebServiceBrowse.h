#pragma once
// Choosing a folder of a document library: a tree with the library as its root whose folders are asked of the
// service only when a node is first expanded, and the dialog around it.

#include "WebService.h"
#include "WexDialog.h"

#include <QString>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

class CSharePointBrowseControl {
public:
  CSharePointBrowseControl() = default;
  void SetConnection(Export::CWebServiceConnection* connection) { m_connection = connection; }
  // Takes over the dialog's tree control.
  void Attach(Wex::UINT id, Wex::CDialog& parent);
  // Fills the tree with the library as its root and its top folders below it.
  void ShowLibrary(const Export::CWebLibrary& library);
  // Expands the tree along the folder's address and selects its node; false (nothing selected) when the address
  // is not under the library.
  bool SelectPath(const QString& path);
  // The selected node's address; empty without a library or a selection.
  QString GetSelectedUrl() const;
  QTreeWidget* Tree() const { return m_tree; }
  // How many times the service was asked for a folder's items (each node once).
  int RequestCount() const { return m_requests; }

private:
  struct CNode {
    QTreeWidgetItem* item;
    QString url;
    QString title;
  };
  QTreeWidgetItem* InsertNode(QTreeWidgetItem* parent, const QString& text, const QString& url);
  void OnItemExpanding(QTreeWidgetItem* item);
  void ExpandNode(QTreeWidgetItem* item);

  Wex::CDialog* m_dialog = nullptr;
  QTreeWidget* m_tree = nullptr;
  Export::CWebServiceConnection* m_connection = nullptr;
  std::vector<CNode> m_nodes;
  bool m_hasLibrary = false;
  Export::CWebLibrary m_library;
  int m_requests = 0;
};

// The text after the last '/'; the whole text without one.
QString GetLastUrlSegment(const QString& url);

class CSharePointBrowseDialog : public Wex::CDialog {
public:
  enum : Wex::UINT { IDC_TREE = 1975 };
  CSharePointBrowseDialog(Export::CWebServiceConnection& connection, const Export::CWebLibrary& library,
                          const QString& folder, Wex::HWND parent);
  ~CSharePointBrowseDialog() override;
  int DoModal() { return Wex::CDialog::DoModal(m_parent); }
  QString GetPath() const { return m_path; }
  CSharePointBrowseControl& Control() { return m_control; }
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void OnOK() override;

private:
  Wex::HWND m_parent;
  CSharePointBrowseControl m_control;
  Export::CWebLibrary m_library;
  QString m_path;
};
