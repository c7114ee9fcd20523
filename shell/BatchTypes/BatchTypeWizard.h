#pragma once
// Creating a batch type step by step (preprocessing, recognition, batch check, export, workflow, and last its name)
// or editing one on tabs. All pages work on one set of values taken from the project's own type (a new one) or
// from the edited type; nothing reaches the project before Finish or OK, except a classification tree loaded into
// or removed from an existing type, which is written at once and turns Cancel into Close.

#include "EngineObjects.h"
#include "EngineScripts.h"

#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class CImportOptionControls;
class CNestedDialog;

namespace BatchTypes {

// One registration parameter as the General page lists it: the name it had on the type (the key for writing back;
// empty for a new row), its name now and whether batches must give it.
struct CParamRow {
  QString key;
  QString name;
  bool required = false;
};

// Everything the pages edit.
struct CBatchTypeValues {
  QString name;
  QString description;
  std::vector<CParamRow> params;
  int quality = 2;
  Qel::CPtr<FormsController::IImageGroupingOptions> grouping;
  Qel::CPtr<FormsController::IImageLoadingOptions> loading;
  bool recognise = true;
  bool secondFlag = false;
  bool usesList = false;
  std::vector<Qel::CPtr<FormsController::IDocumentTemplate>> definitions;
  QString classificationPath;
  Qel::CPtr<FormsController::IEmptyPageSettings> emptyPage;
  bool batchCheck = false;
  Qel::CPtr<FormsController::IScript> batchCheckScript;
  Qel::CPtr<FormsController::IExportOptions> dataExport;
  Qel::CPtr<FormsController::IExportOptions> imageExport;
  bool postExport = false;
  Qel::CPtr<FormsController::IScript> postExportScript;
  FormsController::TWorkflowSettings workflow;
};

// Takes the values of the edited type, or for a new one those of the project's own type with a new name, no
// classification and, where the project's type exports to a web service, a data-file export instead.
void LoadBatchTypeValues(FormsController::IProject& project, FormsController::IBatchType* edited,
                         CBatchTypeValues& values);
// Writes every value under the type's writer lock and commits once. The definition list keeps only definitions the
// project still has; a classification file is loaded only into a type that has none.
void WriteBatchTypeValues(FormsController::IProject& project, FormsController::IBatchType& type,
                          const CBatchTypeValues& values);

class CGeneralPage;
class CRecognitionPage;
class CBatchCheckPage;
class CExportPage;
class CWorkflowPage;

class CBatchTypeWizard : public QDialog {
  Q_OBJECT
public:
  enum TPage { General = 0, Preprocessing, Recognition, BatchCheck, Export, Workflow, PageCount };

  // type: null to create one. stationType chooses the workflow page (stand-alone on administrator and operator
  // stations).
  CBatchTypeWizard(FormsController::IProject* project, FormsController::IBatchType* type, int stationType,
                   QWidget* parent = nullptr);
  ~CBatchTypeWizard() override;

  bool IsCreation() const { return !m_edited; }
  // After Finish: the new type; when editing: the edited one.
  Qel::CPtr<FormsController::IBatchType> GetBatchType() const { return m_type; }
  CBatchTypeValues& Values() { return m_values; }
  FormsController::IProject& Project() const { return *m_project; }

  // The wizard's steps in their order (creation), the tabs' order (editing): page ids.
  std::vector<int> PageOrder() const;
  int CurrentPage() const;
  QWidget* PageWidget(int page) const;
  // The buttons' work, as a click does it; false when a page refused.
  bool Next();
  void Back();
  bool Finish();
  // Editing: OK.
  void accept() override;
  // The Cancel button now reads Close: a change was written that Cancel cannot take back.
  void CancelToClose();
  QPushButton* CancelButton() const { return m_cancel; }
  bool IsBatchCheckOn() const;

  CGeneralPage* GeneralPage() const { return m_general; }
  CRecognitionPage* RecognitionPage() const { return m_recognition; }
  CBatchCheckPage* BatchCheckPage() const { return m_batchCheck; }
  CExportPage* ExportPage() const { return m_export; }
  CWorkflowPage* WorkflowPage() const { return m_workflow; }
  CImportOptionControls* PreprocessingControls() const { return m_preprocessing; }

private:
  bool ValidateAll();
  void SaveAll();
  bool WriteTo(FormsController::IBatchType& type);
  void ShowStep(int index);
  void UpdateButtons();

  Qel::CPtr<FormsController::IProject> m_project;
  Qel::CPtr<FormsController::IBatchType> m_edited;
  Qel::CPtr<FormsController::IBatchType> m_type;
  CBatchTypeValues m_values;
  bool m_standAlone = true;
  QStackedWidget* m_stack = nullptr;
  QTabWidget* m_tabs = nullptr;
  QLabel* m_header = nullptr;
  QPushButton* m_back = nullptr;
  QPushButton* m_next = nullptr;
  QPushButton* m_finish = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_cancel = nullptr;
  CGeneralPage* m_general = nullptr;
  CImportOptionControls* m_preprocessing = nullptr;
  QWidget* m_preprocessingPage = nullptr;
  CRecognitionPage* m_recognition = nullptr;
  CBatchCheckPage* m_batchCheck = nullptr;
  CExportPage* m_export = nullptr;
  CWorkflowPage* m_workflow = nullptr;
};

// The General page: name, description and the registration parameters the type names.
class CGeneralPage : public QWidget {
  Q_OBJECT
public:
  CGeneralPage(CBatchTypeWizard& wizard, QWidget* parent = nullptr);
  void Load();
  // The message key of the broken name rule, shown over the page (empty: none).
  bool Validate();
  void Save();
  QLineEdit* NameEdit() const { return m_name; }
  QLineEdit* DescriptionEdit() const { return m_description; }
  QTreeWidget* ParamList() const { return m_params; }
  // Adds a parameter row (the add dialog's work once it answered).
  void AddParam(const QString& name, bool required);
  void DeleteSelectedParams();
  void UpdateControls();

private:
  void OnAdd();
  void OnEdit();
  bool IsParamNameUsed(const QString& name, int skipRow) const;
  CBatchTypeWizard& m_wizard;
  QLineEdit* m_name = nullptr;
  QLineEdit* m_description = nullptr;
  QTreeWidget* m_params = nullptr;
  QPushButton* m_add = nullptr;
  QPushButton* m_edit = nullptr;
  QPushButton* m_delete = nullptr;
};

// The Recognition page: the two switches, the definition list and the classification tree.
class CRecognitionPage : public QWidget {
  Q_OBJECT
public:
  CRecognitionPage(CBatchTypeWizard& wizard, QWidget* parent = nullptr);
  ~CRecognitionPage() override;
  void Load();
  void Save();
  QCheckBox* RecogniseCheck() const { return m_recognise; }
  QCheckBox* SecondFlagCheck() const { return m_secondFlag; }
  QRadioButton* ListedRadio() const { return m_listed; }
  QRadioButton* AllRadio() const { return m_all; }
  QListWidget* DefinitionList() const { return m_list; }
  QLabel* ClassificationStatus() const { return m_classStatus; }
  QPushButton* LoadClassificationButton() const { return m_loadClass; }
  QPushButton* RemoveClassificationButton() const { return m_removeClass; }
  // The definitions of the list's selected rows, in row order.
  std::vector<Qel::CPtr<FormsController::IDocumentTemplate>> SelectedDefinitions() const;
  void AddDefinitions(const std::vector<Qel::CPtr<FormsController::IDocumentTemplate>>& definitions);
  void RemoveSelected();
  // Moves the selected rows one place up or down with their entries; nothing moves when one is at the end.
  void MoveSelected(bool up);
  // The classification file chosen (the file dialog's answer): checked, then kept (written at once when editing).
  void LoadClassificationFile(const QString& path);
  void RemoveClassification();
  void ShowClassification();
  void UpdateControls();
  // Opens the chooser of definitions to add.
  void OnAddDefinitions();
  CBatchTypeWizard& Wizard() const { return m_wizard; }

private:
  bool IsClassificationUseful(const QString& path);
  void Refill();
  CBatchTypeWizard& m_wizard;
  QCheckBox* m_recognise = nullptr;
  QRadioButton* m_all = nullptr;
  QRadioButton* m_listed = nullptr;
  QCheckBox* m_secondFlag = nullptr;
  QListWidget* m_list = nullptr;
  QPushButton* m_addDefs = nullptr;
  QPushButton* m_removeDefs = nullptr;
  QPushButton* m_up = nullptr;
  QPushButton* m_down = nullptr;
  QLabel* m_classStatus = nullptr;
  QLabel* m_classText = nullptr;
  QLabel* m_classCount = nullptr;
  QPushButton* m_loadClass = nullptr;
  QPushButton* m_removeClass = nullptr;
  // The collection the sink was given to, kept so that the page can take it back while the wizard, whose child it
  // is, is already being destroyed.
  Qel::CPtr<FormsController::IDocumentTemplatesDB> m_definitions;
  Qel::CPtr<Qel::IObject> m_sink;
};

class CBatchCheckPage : public QWidget {
  Q_OBJECT
public:
  CBatchCheckPage(CBatchTypeWizard& wizard, QWidget* parent = nullptr);
  void Load();
  void Save();
  QCheckBox* EnabledCheck() const { return m_enabled; }

private:
  CBatchTypeWizard& m_wizard;
  QCheckBox* m_enabled = nullptr;
};

// The Export page: a summary of the data export with its settings button, the image export switch with its
// settings, and the post-export script.
class CExportPage : public QWidget {
  Q_OBJECT
public:
  CExportPage(CBatchTypeWizard& wizard, QWidget* parent = nullptr);
  ~CExportPage() override;
  void Load();
  void Save();
  // Shows the summary of the data export options now held.
  void ShowDataPane();
  QCheckBox* ExportImagesCheck() const { return m_images; }
  QCheckBox* PostExportCheck() const { return m_post; }
  QWidget* DataPaneHost() const { return m_paneHost; }
  void OnExportImagesClicked();
  void OnEditData();
  void OnEditImages();

private:
  CBatchTypeWizard& m_wizard;
  QWidget* m_paneHost = nullptr;
  std::unique_ptr<CNestedDialog> m_pane;
  QLabel* m_paneText = nullptr;
  QCheckBox* m_images = nullptr;
  QPushButton* m_imageSettings = nullptr;
  QCheckBox* m_post = nullptr;
  QPushButton* m_postScript = nullptr;
};

class CWorkflowPage : public QWidget {
  Q_OBJECT
public:
  CWorkflowPage(CBatchTypeWizard& wizard, bool standAlone, QWidget* parent = nullptr);
  void Load();
  bool Validate();
  void Save();
  void UpdateControls();
  QComboBox* ModeCombo() const { return m_mode; }
  QCheckBox* BatchCheckStage() const { return m_batchCheckStage; }
  QCheckBox* NumberSwitch() const { return m_numberSwitch; }
  QSpinBox* Number() const { return m_number; }
  QWidget* OperatorModeControls() const { return m_operatorControls; }

private:
  CBatchTypeWizard& m_wizard;
  bool m_standAlone;
  QComboBox* m_mode = nullptr;
  QWidget* m_operatorControls = nullptr;
  QCheckBox* m_firstOption = nullptr;
  QCheckBox* m_stages[4] = {};
  QCheckBox* m_batchCheckStage = nullptr;
  QCheckBox* m_numberSwitch = nullptr;
  QSpinBox* m_number = nullptr;
  QCheckBox* m_workflowSwitch = nullptr;
};

// Lists the project's definitions that the Recognition page does not list yet; OK (or a double click) moves the
// chosen ones there and stays open for more; a definition made in the project meanwhile is offered at once.
class CSelectBatchTypeTemplateDlg : public QDialog {
  Q_OBJECT
public:
  CSelectBatchTypeTemplateDlg(CRecognitionPage& owner, FormsController::IDocumentTemplatesDB* definitions);
  ~CSelectBatchTypeTemplateDlg() override;
  QListWidget* List() const { return m_list; }
  // Moves the selected definitions to the owner's list.
  void AddChosen();

private:
  void Refill();
  CRecognitionPage& m_owner;
  Qel::CPtr<FormsController::IDocumentTemplatesDB> m_definitions;
  QListWidget* m_list = nullptr;
  QPushButton* m_add = nullptr;
  Qel::CPtr<Qel::IObject> m_sink;
};

// Where the export pane's settings buttons open the export settings: a batch type's data export (mode 1) and its
// image export (mode 3). Answers the edited copy, null when cancelled.
Qel::CPtr<FormsController::IExportOptions> EditBatchTypeExportOptions(QWidget* parent,
                                                                      FormsController::IExportOptions* options,
                                                                      int mode);

}  // namespace BatchTypes
