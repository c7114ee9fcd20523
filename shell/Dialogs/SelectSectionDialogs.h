#pragma once
// Pickers of one section among the document definitions of a project, shown as a tree: each definition (sorted by
// name) with its sections below it in their own order. The import picker leaves out the definition being edited.

#include "EngineDefinitions.h"

#include <QDialog>
#include <functional>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CSelectSectionDialogBase : public QDialog {
  Q_OBJECT
public:
  QTreeWidget* GetTree() const { return m_tree; }
  QPushButton* GetOkButton() const { return m_ok; }
  // After OK: the chosen section; null when it was removed in the meantime.
  Qel::CPtr<FormsController::ISectionTemplate> GetSection() const { return m_section; }
  // After OK: the chosen section's name as the tree showed it.
  const Qel::CUnicodeString& GetSectionName() const { return m_sectionName; }
  void accept() override;

protected:
  CSelectSectionDialogBase(FormsController::IDocumentTemplatesDB* definitions, const Qel::CUnicodeString& caption,
                           QWidget* parent);
  // Lists the definitions the filter lets through; answers the item of the section selected first (may be null).
  QTreeWidgetItem* Fill(const std::function<bool(FormsController::IDocumentTemplate*)>& listed,
                        int64_t preselectedDefinition);
  void UpdateOk();

  Qel::CPtr<FormsController::IDocumentTemplatesDB> m_definitions;

private:
  QTreeWidget* m_tree = nullptr;
  QPushButton* m_ok = nullptr;
  Qel::CPtr<FormsController::ISectionTemplate> m_section;
  Qel::CUnicodeString m_sectionName;
};

// The sections of every definition but the one being edited (by id).
class CImportSectionDlg : public CSelectSectionDialogBase {
  Q_OBJECT
public:
  CImportSectionDlg(FormsController::IDocumentTemplatesDB* definitions, int64_t excludedDefinition, QWidget* parent);
};

// The sections of the enabled definitions (with onlyWithVersion, of the published ones); the first section of the
// preselected definition is selected first.
class CSelectTemplateDlg : public CSelectSectionDialogBase {
  Q_OBJECT
public:
  CSelectTemplateDlg(FormsController::IDocumentTemplatesDB* definitions, int64_t preselectedDefinition,
                     bool onlyWithVersion, QWidget* parent);
};
