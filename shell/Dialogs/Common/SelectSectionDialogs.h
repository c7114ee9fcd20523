#pragma once
// Pickers of one section among the document definitions of a project, shown as a tree: each definition (sorted by
// name) with its sections below it in their own order. The import picker leaves out the definition being edited.

#include "EngineDefinitionFiles.h"
#include "EngineDefinitions.h"

#include <QDialog>
#include <functional>
#include <memory>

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
  // Definitions by name, sections in their order; the preselected item (else the first section) is selected.
  QTreeWidgetItem* SortAndSelect(QTreeWidgetItem* preselected);

  Qel::CPtr<FormsController::IDocumentTemplatesDB> m_definitions;
  Qel::CUnicodeString m_sectionName;

private:
  QTreeWidget* m_tree = nullptr;
  QPushButton* m_ok = nullptr;
  Qel::CPtr<FormsController::ISectionTemplate> m_section;
};

// The sections of every definition but the one being edited (by id), or, once a file was chosen, those of the
// definitions of another project file or a definition file.
class CImportSectionDlg : public CSelectSectionDialogBase {
  Q_OBJECT
public:
  CImportSectionDlg(FormsController::IDocumentTemplatesDB* definitions, int64_t excludedDefinition, QWidget* parent);
  ~CImportSectionDlg() override;
  QPushButton* GetFileButton() const { return m_fileButton; }
  // Lists the sections of the file instead; a file that cannot be read is reported and the list stays as it was.
  bool ShowSourceFile(const QString& path);
  // After OK on a section of a file: the file (else null) and the keys it gives the section and its definition.
  FormsController::CSectionSourceFile* GetSourceFile() const { return m_file.get(); }
  int64_t GetSourceDefinitionId() const { return m_fileDefinition; }
  int64_t GetSourceSectionId() const { return m_fileSection; }
  void accept() override;

private:
  void ChooseSourceFile();

  QPushButton* m_fileButton = nullptr;
  std::unique_ptr<FormsController::CSectionSourceFile> m_file;
  int64_t m_fileDefinition = 0;
  int64_t m_fileSection = 0;
};

// The sections of the enabled definitions (with onlyWithVersion, of the published ones); the first section of the
// preselected definition is selected first.
class CSelectTemplateDlg : public CSelectSectionDialogBase {
  Q_OBJECT
public:
  CSelectTemplateDlg(FormsController::IDocumentTemplatesDB* definitions, int64_t preselectedDefinition,
                     bool onlyWithVersion, QWidget* parent);
};
