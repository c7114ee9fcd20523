/*
 * Creates a batch type step by step, or edits one in a tabbed sheet, over one working copy of its
 * settings. LoadBatchTypeValues fills the copy from the edited type or the project's default type,
 * the pages' Load and Save move it to and from the controls, and WriteBatchTypeValues applies it
 * to the type. Definition lists, scripts and export options change the working copy as soon as
 * they are edited, not in Save. Validation must precede SaveAll, and SaveAll the write. While a
 * type is edited, loading or removing its classification skips this path and is committed at once.
 */
#include "BatchTypes/BatchTypeWizard.h"

#include "BatchTypes/BatchTypeNames.h"
#include "Dialogs/Common/EmptyPageSettingsDialog.h"
#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/ExportProfiles.h"
#include "Dialogs/Export/ExportSummaryPanes.h"
#include "Dialogs/Import/ImportOptionControls.h"
#include "EngineClassification.h"
#include "EngineExportProfiles.h"
#include "EngineSync.h"
#include "ExportOptions.h"
#include "Scripts/ScriptEditor.h"
#include "Scripts/ScriptHolder.h"
#include "Services/StationType.h"
#include "Shared/CollectionNotifyImpl.h"
#include "Views/NestedDialog.h"
#include "WexApp.h"
#include "WexCommonDialogs.h"

#include "QelError.h"
#include "QelMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_set>

using namespace FormsController;

namespace BatchTypes {

namespace {

// Copies language and text into a new script object, so what the script editor changes stays in
// the working copy until the type is written. A null source gives a new script with nothing copied
// into it; the values thus hold a script object in either case, which WriteBatchTypeValues insists
// on.
Qel::CPtr<IScript> CopyScript(IScript* source) {
  Qel::CPtr<IScript> script = Qel::CreateObject<IScript>("ScriptingSupport.Script");
  if (!script) Qel::GenerateInternalError();
  if (source) {
    script->SetLanguage(source->GetLanguage());
    script->SetText(source->GetText());
  }
  return script;
}

// A missing stage collection and a missing stage both end as an internal error, so callers use the
// result without a null test.
Qel::CPtr<IBatchTypeStage> StageOf(IBatchType& type, int kind) {
  const Qel::CPtr<IBatchTypeStages> stages = GetBatchTypeStages(&type);
  const Qel::CPtr<IBatchTypeStage> stage = stages ? stages->GetStage(kind) : nullptr;
  if (!stage) Qel::GenerateInternalError();
  return stage;
}

// Failing to create the wrapper is an internal error. That is kept apart from a file that cannot
// be read, which callers learn from the wrapper's Load.
Qel::CPtr<IClassificationTreeWrapper> NewClassificationTree() {
  Qel::CPtr<IClassificationTreeWrapper> tree =
      Qel::CreateObject<IClassificationTreeWrapper>("Pellomar9Controller.ClassificationTreeWrapper");
  if (!tree) Qel::GenerateInternalError();
  return tree;
}

// A page's refusal, over the page, with the program's title.
void Refuse(QWidget* page, const QString& text) {
  Qel::MessageBoxW(Qel::CUnicodeString(text), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, page);
}

// The window title serves as the page's caption: the constructor takes the tab labels from it, and
// ShowStep the header above the current step.
QWidget* Titled(QWidget* page, const char* titleKey) {
  page->setWindowTitle(Text(titleKey));
  return page;
}

}  // namespace

// ---------------------------------------------------------------------------------------------- values

void LoadBatchTypeValues(IProject& project, IBatchType* edited, CBatchTypeValues& values) {
  // A new type starts from the project's default type. Below, `source` supplies the settings in
  // both cases, and `edited` is tested where a new type differs: in its name and in the kind of
  // data export it may inherit.
  const Qel::CPtr<IBatchType> source =
      edited ? Qel::CPtr<IBatchType>(edited) : project.GetProjectProperties()->GetDefaultBatchType();
  if (!source) Qel::GenerateInternalError();
  // Lives until the function returns, so it covers the reads from `source` that follow.
  const CSyncReader reader(source.Get());
  if (edited) {
    values.name = edited->GetName().Q();
  } else {
    const Qel::CPtr<IBatchTypes> types = project.GetBatchTypes();
    values.name = MakeDefaultBatchTypeName(*types);
  }
  values.description = source->GetDescription().Q();
  values.params.clear();
  // The name is stored twice on purpose: the first copy is the row's key, which stays the name the
  // engine knows, while the second follows the user's edits. WriteBatchTypeValues tells a rename
  // from a new parameter by comparing them.
  if (const Qel::CPtr<IBatchTypeRegistrationParameters> params = source->GetRegistrationParameters())
    for (int i = 0; i < params->GetCount(); ++i)
      values.params.push_back({params->GetName(i).Q(), params->GetName(i).Q(), params->IsRequired(i)});
  values.quality = source->GetStoredImageQuality();
  values.grouping = source->GetImageGroupingOptions();
  values.loading = source->GetImageLoadingOptions();
  values.recognise = source->GetRecognitionFlag();
  values.secondFlag = source->GetSecondRecognitionFlag();
  values.usesList = source->GetUsesDefinitionList();
  // The list is taken whether or not it is used, so that switching it off and on again keeps it.
  values.definitions.clear();
  // Ids keep their order, and an id whose definition the project no longer has is dropped. Without
  // a definition collection the list ends up empty.
  const Qel::CPtr<IDocumentTemplatesDB> definitions = project.GetDocumentDefinitions();
  for (int64_t id : source->GetDefinitionIds())
    if (const Qel::CPtr<IDocumentTemplate> definition = definitions ? definitions->FindById(id) : nullptr)
      values.definitions.push_back(definition);
  values.emptyPage = source->GetEmptyPageOptions();
  const Qel::CPtr<IBatchTypeStage> batchCheck = StageOf(*source, BSK_BatchCheck);
  values.batchCheck = batchCheck->IsEnabled();
  values.batchCheckScript = CopyScript(batchCheck->GetScript().Get());
  // A type exports data to a file unless it was given another kind; a new type never takes the web service of the
  // project's own type.
  Qel::CPtr<IExportOptions> data = source->GetExportOptions();
  if (!data || (!edited && ExportSettings::GetExportTypeIndex(*data) == ExportSettings::ET_WebService))
    data = Qel::CPtr<IExportOptions>(ExportSettings::CreateDefaultExportOptions(ExportSettings::ET_DataFile).Get());
  values.dataExport = data;
  // May be null. The Export page then shows image export switched off and makes default options
  // once the user asks for them.
  values.imageExport = source->GetImageExportOptions();
  const Qel::CPtr<IBatchTypeStage> postExport = StageOf(*source, BSK_PostExport);
  values.postExport = postExport->IsEnabled();
  values.postExportScript = CopyScript(postExport->GetScript().Get());
  values.workflow = TWorkflowSettings();
  source->GetWorkflowSettings(values.workflow);
  // The path names a file chosen in this dialog, so it starts empty even if the type has a
  // classification; ShowClassification reads that one from the type itself.
  values.classificationPath.clear();
}

void WriteBatchTypeValues(IProject& project, IBatchType& type, const CBatchTypeValues& values) {
  // Spans the setter calls down to CommitWrite. An exception on the way leaves the function
  // without reaching the commit.
  CSyncWriter writer(&type, 1);
  type.SetName(values.name);
  type.SetDescription(values.description);
  if (const Qel::CPtr<IBatchTypeRegistrationParameters> params = type.GetRegistrationParameters()) {
    // Rows deleted in the list go, renamed rows rename their parameter, new rows are added in list order.
    std::unordered_set<QString> kept;
    // A key marks a row that came from the engine. With parameters A, B and C and rows keyed A, C
    // and empty, B is in no key and is removed, and the row without a key is added as new.
    for (const CParamRow& row : values.params)
      if (!row.key.isEmpty()) kept.insert(row.key);
    std::vector<QString> gone;
    // Names are collected before anything is removed, because a removal inside this loop would
    // shift the indexes it walks. Each name is then looked up afresh for its own removal.
    for (int i = 0; i < params->GetCount(); ++i)
      if (!kept.count(params->GetName(i).Q())) gone.push_back(params->GetName(i).Q());
    for (const QString& name : gone) params->RemoveAt(params->Find(name));
    for (const CParamRow& row : values.params) {
      // A row with a key can still miss its parameter if that is gone by now; the index is then
      // negative, and the row is added like a new one.
      const int index = row.key.isEmpty() ? -1 : params->Find(row.key);
      if (index < 0) {
        params->Add(row.name, row.required);
        continue;
      }
      if (row.name != row.key) {
        // A parameter renamed to the name another row gives up in the same run takes its place.
        const int clash = params->Find(row.name);
        if (clash >= 0 && clash != index) params->RemoveAt(clash);
        // The key is looked up again because the removal just above can shift it: with the clash
        // at index 0 and the key at 2, the key is at 1 afterwards.
        params->Rename(params->Find(row.key), row.name);
      }
      // Rename is given a name and nothing else, so the required flag of a row that already had a
      // parameter is handed over here, whether or not the name changed.
      params->Add(row.name, row.required);
    }
  } else if (!values.params.empty()) {
    Qel::GenerateInternalError();
  }
  type.SetStoredImageQuality(values.quality);
  // Image export options are absent from this test because null is allowed for them: a type need
  // not have any.
  if (!values.grouping || !values.loading || !values.emptyPage || !values.dataExport || !values.batchCheckScript ||
      !values.postExportScript)
    Qel::GenerateInternalError();
  type.SetImageGroupingOptions(*values.grouping);
  type.SetImageLoadingOptions(*values.loading);
  type.SetRecognitionFlag(values.recognise);
  type.SetSecondRecognitionFlag(values.secondFlag);
  type.SetUsesDefinitionList(values.usesList);
  type.SetEmptyPageOptions(*values.emptyPage);
  // A definition deleted while the sheet was open is not named again.
  std::vector<int64_t> ids;
  const Qel::CPtr<IDocumentTemplatesDB> definitions = project.GetDocumentDefinitions();
  // Keeps the order of the working list and names each id once: definitions with ids 7, 9, 7 are
  // written as 7, 9.
  for (const auto& definition : values.definitions)
    if (definition && definitions && definitions->FindById(definition->GetId()) &&
        std::find(ids.begin(), ids.end(), definition->GetId()) == ids.end())
      ids.push_back(definition->GetId());
  type.SetDefinitionIds(ids);
  // Applies to a file chosen while the type was being created. When an existing type is edited,
  // the Recognition page has already loaded the file into it, so HasClassification stops a second
  // load.
  if (!values.classificationPath.isEmpty() && !type.HasClassification())
    type.LoadClassification(values.classificationPath);
  const Qel::CPtr<IBatchTypeStage> batchCheck = StageOf(type, BSK_BatchCheck);
  batchCheck->SetEnabled(values.batchCheck);
  batchCheck->SetScript(values.batchCheckScript.Get());
  type.SetExportOptions(values.dataExport.Get());
  type.SetImageExportOptions(values.imageExport.Get());
  const Qel::CPtr<IBatchTypeStage> postExport = StageOf(type, BSK_PostExport);
  postExport->SetEnabled(values.postExport);
  postExport->SetScript(values.postExportScript.Get());
  // The values are const here, so the forced option goes into a copy. Batch check switches
  // secondOption on whatever the page saved; on a stand-alone station the page has no box for it,
  // and this line is what sets it.
  TWorkflowSettings workflow = values.workflow;
  if (values.batchCheck) workflow.secondOption = true;
  type.SetWorkflowSettings(workflow);
  writer.CommitWrite();
}

// Returns new options on OK, and null when the kind is refused or the dialog is cancelled, so
// callers replace what they hold only on a non-null result. Null options, or a mode other than 1
// or 3, are an internal error.
Qel::CPtr<IExportOptions> EditBatchTypeExportOptions(QWidget* parent, IExportOptions* options, int mode) {
  if (!options || (mode != 1 && mode != 3)) Qel::GenerateInternalError();
  // Mode 1 offers image files, data files and databases; mode 3 (unrecognised documents) the two file types.
  // Settings of another kind (a web service the project's own type was given) are not edited here.
  if (!IsExportTypeShownInMode(ExportSettings::GetExportTypeIndex(*options), mode)) {
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_BATCH_TYPE_EXPORT_KIND_NOT_EDITABLE"),
                     Qel::MB_OK | Qel::MB_ICONINFORMATION, {}, parent);
    return {};
  }
  CExportSettingsDialog dialog(parent, options, nullptr, nullptr, mode);
  if (dialog.DoModal() != Qel::IDOK) return {};
  // Duplicated while the dialog still exists, so the caller gets an object of its own and not the
  // one the dialog worked on.
  return Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(*dialog.GetOptions()));
}

// ---------------------------------------------------------------------------------------------- wizard

CBatchTypeWizard::CBatchTypeWizard(IProject* project, IBatchType* type, int stationType, QWidget* parent)
    : QDialog(parent), m_project(project), m_edited(type), m_type(type) {
  if (!project) Qel::GenerateInternalError();
  setObjectName("batchTypeWizard");
  // On these two station types the Workflow page is built without the mode choice, the stage boxes
  // and the batch check stage box.
  m_standAlone = stationType == ST_Admin || stationType == ST_Operator;
  // Must run before the pages are built, since the preprocessing controls take the grouping and
  // loading objects out of m_values in their constructor.
  LoadBatchTypeValues(*project, type, m_values);
  // The pages are made without a parent and get one when they are added to the stack or the tabs
  // below. The batch check page comes before the workflow page, which consults it in
  // UpdateControls.
  m_general = new CGeneralPage(*this);
  m_preprocessingPage = new QWidget;
  m_preprocessing = new CImportOptionControls(m_values.grouping.Get(), m_values.loading.Get(), m_preprocessingPage);
  auto* preprocessingLayout = new QVBoxLayout(m_preprocessingPage);
  preprocessingLayout->addWidget(m_preprocessing);
  preprocessingLayout->addStretch(1);
  m_recognition = new CRecognitionPage(*this);
  m_batchCheck = new CBatchCheckPage(*this);
  m_export = new CExportPage(*this);
  m_workflow = new CWorkflowPage(*this, m_standAlone);
  Titled(m_general, "MSG_SH_WIZ_BATCH_TYPE_GENERAL_PAGE");
  Titled(m_preprocessingPage, "MSG_SH_WIZ_BATCH_TYPE_IMAGE_PROCESSING_PAGE");
  Titled(m_recognition, "MSG_SH_WIZ_BATCH_TYPE_RECOGNITION_PAGE");
  Titled(m_batchCheck, "MSG_SH_WIZ_BATCH_TYPE_BATCHCHECK_PAGE");
  Titled(m_export, "MSG_SH_WIZ_BATCH_TYPE_EXPORT_PAGE");
  Titled(m_workflow, "MSG_SH_WIZ_BATCH_TYPE_WORKFLOW_PAGE");

  auto* layout = new QVBoxLayout(this);
  auto* buttons = new QDialogButtonBox(this);
  // Creation fills m_stack and its buttons, editing fills m_tabs and m_ok. Other methods tell the
  // two layouts apart by testing these pointers.
  if (IsCreation()) {
    setWindowTitle(Text("MSG_SH_WIZ_BATCH_TYPE_WIZARD_TITLE"));
    m_header = new QLabel(this);
    m_header->setObjectName("pageHeader");
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    layout->addWidget(m_header);
    m_stack = new QStackedWidget(this);
    // Stack positions follow PageOrder: position 0 is Preprocessing and position 5 is General.
    // They are not page constants; CurrentPage goes back from the shown widget to the constant.
    for (int page : PageOrder()) m_stack->addWidget(PageWidget(page));
    layout->addWidget(m_stack, 1);
    m_back = buttons->addButton(Text("MSG_SH_WIZARD_BACK"), QDialogButtonBox::ActionRole);
    m_next = buttons->addButton(Text("MSG_SH_WIZARD_NEXT"), QDialogButtonBox::ActionRole);
    m_finish = buttons->addButton(Text("MSG_SH_WIZARD_FINISH"), QDialogButtonBox::AcceptRole);
    m_back->setObjectName("back");
    m_next->setObjectName("next");
    m_finish->setObjectName("finish");
    connect(m_back, &QPushButton::clicked, this, &CBatchTypeWizard::Back);
    connect(m_next, &QPushButton::clicked, this, [this] { Next(); });
    connect(m_finish, &QPushButton::clicked, this, [this] { Finish(); });
  } else {
    setWindowTitle(Qel::CMessage("MSG_SH_WIZ_BATCH_TYPE_CAPTION", Qel::CUnicodeString(m_values.name)).Q());
    m_tabs = new QTabWidget(this);
    for (int page : PageOrder()) m_tabs->addTab(PageWidget(page), PageWidget(page)->windowTitle());
    layout->addWidget(m_tabs, 1);
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    m_ok->setObjectName("ok");
    connect(m_ok, &QPushButton::clicked, this, &CBatchTypeWizard::accept);
  }
  m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
  m_cancel->setObjectName("cancel");
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(buttons);
  // Loading waits until all the pages exist, because ticking the batch check box in its Load calls
  // the workflow page's UpdateControls. The workflow page loads last, so it sets its boxes after
  // that call and settles the forced one itself.
  m_general->Load();
  m_preprocessing->Load();
  m_recognition->Load();
  m_batchCheck->Load();
  m_export->Load();
  m_workflow->Load();
  if (m_stack) ShowStep(0);
  resize(640, 560);
}

CBatchTypeWizard::~CBatchTypeWizard() = default;

// In creation General is the last step, so the name is checked by Finish and not by Next. In
// editing it is the first tab.
std::vector<int> CBatchTypeWizard::PageOrder() const {
  if (IsCreation()) return {Preprocessing, Recognition, BatchCheck, Export, Workflow, General};
  return {General, Preprocessing, Recognition, BatchCheck, Export, Workflow};
}

// Each page constant needs a case here and a place in both orders of PageOrder; one without a case
// raises an internal error as soon as its widget is asked for.
QWidget* CBatchTypeWizard::PageWidget(int page) const {
  switch (page) {
  case General:
    return m_general;
  case Preprocessing:
    return m_preprocessingPage;
  case Recognition:
    return m_recognition;
  case BatchCheck:
    return m_batchCheck;
  case Export:
    return m_export;
  case Workflow:
    return m_workflow;
  default:
    Qel::GenerateInternalError();
  }
}

// Compares the shown widget with the widgets of the constants 0 to PageCount - 1, so a page
// constant has to lie in that range to be found.
int CBatchTypeWizard::CurrentPage() const {
  QWidget* current = m_stack ? m_stack->currentWidget() : m_tabs->currentWidget();
  for (int page = 0; page < PageCount; ++page)
    if (PageWidget(page) == current) return page;
  Qel::GenerateInternalError();
}

// `index` is a position in the stack. One out of range, or a call in the tabbed sheet, is an
// internal error, so Next and Back test the limits before they call this.
void CBatchTypeWizard::ShowStep(int index) {
  if (!m_stack || index < 0 || index >= m_stack->count()) Qel::GenerateInternalError();
  m_stack->setCurrentIndex(index);
  m_header->setText(m_stack->currentWidget()->windowTitle());
  UpdateButtons();
}

// With six steps, index 5 equals 6 - 1: Finish takes the place of Next and becomes the default
// button. At index 0 Back is disabled. The tabbed sheet has none of these buttons, hence the early
// return.
void CBatchTypeWizard::UpdateButtons() {
  if (!m_stack) return;
  const int index = m_stack->currentIndex();
  const bool last = index == m_stack->count() - 1;
  m_back->setEnabled(index > 0);
  m_next->setVisible(!last);
  m_finish->setVisible(last);
  (last ? m_finish : m_next)->setDefault(true);
}

// Returns whether the step changed. Of the pages Next can leave, only Workflow has a check;
// General is the last step and is validated by Finish.
bool CBatchTypeWizard::Next() {
  if (!m_stack || m_stack->currentIndex() >= m_stack->count() - 1) return false;
  if (CurrentPage() == Workflow && !m_workflow->Validate()) return false;
  ShowStep(m_stack->currentIndex() + 1);
  return true;
}

void CBatchTypeWizard::Back() {
  if (m_stack && m_stack->currentIndex() > 0) ShowStep(m_stack->currentIndex() - 1);
}

// Reads the check box itself and not m_values, which lags behind until Save. The Workflow page can
// thus react to a click on the other page at once.
bool CBatchTypeWizard::IsBatchCheckOn() const { return m_batchCheck->EnabledCheck()->isChecked(); }

bool CBatchTypeWizard::ValidateAll() {
  // The page shows its own message, so this method does not add one. In the tabbed sheet the
  // refused page is then brought to the front, as the user may have pressed OK on another tab.
  if (!m_general->Validate()) {
    if (m_tabs) m_tabs->setCurrentWidget(m_general);
    return false;
  }
  if (!m_workflow->Validate()) {
    if (m_tabs) m_tabs->setCurrentWidget(m_workflow);
    if (m_stack) ShowStep(int(std::find(PageOrder().begin(), PageOrder().end(), int(Workflow)) - PageOrder().begin()));
    return false;
  }
  return true;
}

// WriteTo reads m_values and not the controls, so this must run first. General and Workflow save
// without checking again, which is why ValidateAll has to have passed before.
void CBatchTypeWizard::SaveAll() {
  m_general->Save();
  m_preprocessing->Save();
  m_recognition->Save();
  m_batchCheck->Save();
  m_export->Save();
  m_workflow->Save();
}

// Returns false after a warning for an ordinary Qel exception; internal errors go on to the
// caller. The wait cursor is local to the try block, so it is already gone when the warning opens.
bool CBatchTypeWizard::WriteTo(IBatchType& type) {
  try {
    const Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_BATCH_UPDATE"));
    WriteBatchTypeValues(*m_project, type, m_values);
    return true;
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
}

bool CBatchTypeWizard::Finish() {
  // Once a type has been created, m_type is set, and another call ends here instead of adding a
  // second type.
  if (!IsCreation() || m_type) return false;
  if (!ValidateAll()) return false;
  SaveAll();
  const Qel::CPtr<IBatchTypes> types = m_project->GetBatchTypes();
  Qel::CPtr<IBatchType> created;
  try {
    // Needs the name that SaveAll has just put into m_values. If the engine refuses, m_type stays
    // null and the wizard stays open, so the user can change the name and press Finish again.
    created = types->AddNew(m_values.name);
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
  m_type = created;
  // The type exists now: a write that fails leaves it with the settings it could take, as the list shows.
  WriteTo(*created);
  // The base class is named on purpose: this class's own accept would lead back into Finish
  // instead of closing the dialog.
  QDialog::accept();
  return true;
}

// Overrides QDialog's accept so that accepting the dialog goes through validation and writing in
// both modes.
void CBatchTypeWizard::accept() {
  if (IsCreation()) {
    Finish();
    return;
  }
  if (!ValidateAll()) return;
  SaveAll();
  // A failed write has shown its warning; the sheet stays open with what the user entered, to be
  // corrected or given up.
  if (!WriteTo(*m_type)) return;
  QDialog::accept();
}

// Called once a classification has been loaded into or removed from the edited type. That change
// is committed and cannot be taken back by leaving the sheet, so the button now says Close. It
// still rejects the dialog, but can no longer be found under the object name "cancel".
void CBatchTypeWizard::CancelToClose() {
  m_cancel->setText(Text("MSG_SH_BTN_CLOSE"));
  m_cancel->setObjectName("close");
}

// ---------------------------------------------------------------------------------------------- General

namespace {

// Asks for one parameter's name and flag; the name must not be another row's.
bool AskParam(QWidget* parent, QString& name, bool& required, const std::function<bool(const QString&)>& used) {
  QDialog dialog(parent);
  dialog.setObjectName("registrationPropertyDialog");
  dialog.setWindowTitle(Text("MSG_SH_REGISTRATION_PROPERTY_CAPTION"));
  auto* edit = new QLineEdit(name, &dialog);
  edit->setObjectName("name");
  auto* check = new QCheckBox(Text("MSG_SH_REGISTRATION_PROPERTY_REQUIRED"), &dialog);
  check->setObjectName("required");
  check->setChecked(required);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  auto* form = new QFormLayout(&dialog);
  form->addRow(Text("MSG_SH_REGISTRATION_PROPERTY_NAME"), edit);
  form->addRow(check);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // OK passes through this check instead of accepting directly. An empty name keeps the dialog
  // open without a message, a used one with a message. `name` and `required` are written back
  // after acceptance, so cancelling leaves the caller's values alone.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    const QString typed = edit->text().trimmed();
    if (typed.isEmpty()) return;
    if (used(typed)) {
      Refuse(&dialog, Text("MSG_SH_REGISTRATION_NAME_ALREADY_HAS"));
      return;
    }
    dialog.accept();
  });
  if (dialog.exec() != QDialog::Accepted) return false;
  name = edit->text().trimmed();
  required = check->isChecked();
  return true;
}

// Holds the name the engine knows the parameter by. A row added by the user has no data under this
// role; it reads back as an empty string, which marks the parameter as new. The next role,
// UserRole + 1, holds the name the row last had accepted.
constexpr int ParamKeyRole = Qt::UserRole;

}  // namespace

CGeneralPage::CGeneralPage(CBatchTypeWizard& wizard, QWidget* parent) : QWidget(parent), m_wizard(wizard) {
  setObjectName("generalPage");
  m_name = new QLineEdit(this);
  m_name->setObjectName("name");
  m_description = new QLineEdit(this);
  m_description->setObjectName("description");
  m_params = new QTreeWidget(this);
  m_params->setObjectName("registrationParameters");
  m_params->setColumnCount(2);
  m_params->setHeaderLabels({Text("MSG_SH_COL_NAME"), Text("MSG_SH_COL_REQUIRED")});
  m_params->setRootIsDecorated(false);
  m_params->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_params->setEditTriggers(QAbstractItemView::SelectedClicked);
  // The list's own keys, while no name is being edited in it: every row, renaming one row, the required flag of
  // every selected row, deleting the selected rows.
  const auto listKey = [this](const QKeySequence& keys, auto act) {
    auto* shortcut = new QShortcut(keys, m_params);
    // Fires only while the list itself has the focus. The in-place editor is a widget of its own,
    // so Space and Delete typed into a name do not reach these shortcuts.
    shortcut->setContext(Qt::WidgetShortcut);
    connect(shortcut, &QShortcut::activated, this, act);
  };
  listKey(QKeySequence::SelectAll, [this] { m_params->selectAll(); });
  listKey(QKeySequence(Qt::Key_F2), [this] {
    const QList<QTreeWidgetItem*> selected = m_params->selectedItems();
    if (selected.size() == 1) m_params->editItem(selected[0], 0);
  });
  // Each row is flipped by itself: of two selected rows, one ticked and one not, the first loses
  // its tick and the second gains one.
  listKey(QKeySequence(Qt::Key_Space), [this] {
    for (QTreeWidgetItem* item : m_params->selectedItems())
      item->setCheckState(1, item->checkState(1) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  });
  listKey(QKeySequence(Qt::Key_Delete), [this] { DeleteSelectedParams(); });
  m_add = new QPushButton(Text("MSG_SH_BTN_ADD_PARAMETER"), this);
  m_edit = new QPushButton(Text("MSG_SH_BTN_EDIT_PARAMETER"), this);
  m_delete = new QPushButton(Text("MSG_SH_BTN_DELETE_PARAMETER"), this);
  m_add->setObjectName("addParameter");
  m_edit->setObjectName("editParameter");
  m_delete->setObjectName("deleteParameter");
  auto* form = new QFormLayout;
  form->addRow(Text("MSG_SH_BATCH_TYPE_NAME_LABEL"), m_name);
  form->addRow(Text("MSG_SH_BATCH_TYPE_DESCRIPTION_LABEL"), m_description);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(m_add);
  buttons->addWidget(m_edit);
  buttons->addWidget(m_delete);
  buttons->addStretch(1);
  auto* params = new QHBoxLayout;
  params->addWidget(m_params, 1);
  params->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(new QLabel(Text("MSG_SH_BATCH_TYPE_PARAMETERS_LABEL"), this));
  layout->addLayout(params, 1);
  connect(m_add, &QPushButton::clicked, this, &CGeneralPage::OnAdd);
  connect(m_edit, &QPushButton::clicked, this, &CGeneralPage::OnEdit);
  connect(m_delete, &QPushButton::clicked, this, &CGeneralPage::DeleteSelectedParams);
  connect(m_params, &QTreeWidget::itemSelectionChanged, this, &CGeneralPage::UpdateControls);
  // An in-place rename that is empty or another row's name falls back to the name the row had.
  connect(m_params, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    // Ticking the required flag raises the same signal with column 1, and there is no name to
    // check then.
    if (column != 0) return;
    const QString typed = item->text(0).trimmed();
    const QString before = item->data(0, Qt::UserRole + 1).toString();
    // The calls below change the item and would raise itemChanged again, running this handler from
    // within itself. As an example of the fallback, "Client" overtyped with blanks is empty once
    // trimmed, so "Client" is put back.
    const QSignalBlocker block(m_params);
    if (typed.isEmpty() || IsParamNameUsed(typed, m_params->indexOfTopLevelItem(item)))
      item->setText(0, before);
    else
      item->setText(0, typed);
    item->setData(0, Qt::UserRole + 1, item->text(0));
  });
}

void CGeneralPage::Load() {
  m_name->setText(m_wizard.Values().name);
  m_description->setText(m_wizard.Values().description);
  // AddParam sets a blocker of its own inside this one. QSignalBlocker restores the state it
  // found, so the list stays blocked until this method ends.
  const QSignalBlocker block(m_params);
  m_params->clear();
  for (const CParamRow& row : m_wizard.Values().params) {
    AddParam(row.name, row.required);
    // AddParam appends, so the last row is the one just made. The key is set here and not in
    // AddParam because rows that come from OnAdd must go without one.
    m_params->topLevelItem(m_params->topLevelItemCount() - 1)->setData(0, ParamKeyRole, row.key);
  }
  UpdateControls();
}

void CGeneralPage::AddParam(const QString& name, bool required) {
  // Keeps the handler for in-place renames from running on a row whose flags, tick and remembered
  // name are still being set.
  const QSignalBlocker block(m_params);
  auto* item = new QTreeWidgetItem(m_params, {name});
  item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
  item->setCheckState(1, required ? Qt::Checked : Qt::Unchecked);
  // The name to fall back to if the first in-place rename of this row is refused.
  item->setData(0, Qt::UserRole + 1, name);
  m_params->clearSelection();
  item->setSelected(true);
}

// The comparison is case-sensitive, and only the given name is trimmed. `skipRow` leaves out the
// row being renamed; -1 matches no row, so a new name is compared with all of them.
bool CGeneralPage::IsParamNameUsed(const QString& name, int skipRow) const {
  for (int r = 0; r < m_params->topLevelItemCount(); ++r)
    if (r != skipRow && m_params->topLevelItem(r)->text(0) == name.trimmed()) return true;
  return false;
}

void CGeneralPage::OnAdd() {
  QString name;
  bool required = false;
  if (!AskParam(this, name, required, [this](const QString& n) { return IsParamNameUsed(n, -1); })) return;
  AddParam(name, required);
}

void CGeneralPage::OnEdit() {
  const QList<QTreeWidgetItem*> selected = m_params->selectedItems();
  if (selected.size() != 1) return;
  QTreeWidgetItem* item = selected[0];
  const int row = m_params->indexOfTopLevelItem(item);
  QString name = item->text(0);
  bool required = item->checkState(1) == Qt::Checked;
  if (!AskParam(this, name, required, [&](const QString& n) { return IsParamNameUsed(n, row); })) return;
  // AskParam has already checked the name, so the rename handler is kept out, and the remembered
  // name is set by hand; otherwise a refused rename later on would bring back the older one. The
  // key is left alone, so the write renames the engine's parameter instead of replacing it.
  const QSignalBlocker block(m_params);
  item->setText(0, name);
  item->setData(0, Qt::UserRole + 1, name);
  item->setCheckState(1, required ? Qt::Checked : Qt::Unchecked);
}

// Deleting a QTreeWidgetItem takes it out of its tree, and selectedItems returns a separate list,
// so the walk is not disturbed. With the row its key disappears, which later makes
// WriteBatchTypeValues remove the parameter.
void CGeneralPage::DeleteSelectedParams() { qDeleteAll(m_params->selectedItems()); }

void CGeneralPage::UpdateControls() {
  const int selected = int(m_params->selectedItems().size());
  m_edit->setEnabled(selected == 1);
  m_delete->setEnabled(selected > 0);
}

bool CGeneralPage::Validate() {
  const Qel::CPtr<IBatchTypes> types = m_wizard.Project().GetBatchTypes();
  // Passing the edited type lets its unchanged name pass; in creation the pointer is null and any
  // type of that name is a clash. The result is a message key, and of the possible ones only the
  // length message takes an argument, the limit of 50.
  const QString key = CheckWizardName(*types, m_name->text(), m_wizard.GetBatchType().Get());
  if (key.isEmpty()) return true;
  const QString text =
      key == "MSG_SH_BATCH_TYPE_NAME_OUT_OF_RANGE"
          ? Qel::CMessage(key.toLatin1().constData(), Qel::CUnicodeString::FromInt(MaxBatchTypeName)).Q()
          : Text(key.toLatin1().constData());
  Refuse(this, text);
  m_name->setFocus();
  return false;
}

void CGeneralPage::Save() {
  // As typed: the checks trimmed it, the engine keeps the name trimmed.
  m_wizard.Values().name = m_name->text();
  m_wizard.Values().description = m_description->text();
  std::vector<CParamRow> rows;
  // A row loaded as "Client" and renamed to "Customer" is saved with key "Client" and name
  // "Customer", which the write turns into a rename. List order is kept, so new parameters are
  // added in the order shown.
  for (int r = 0; r < m_params->topLevelItemCount(); ++r) {
    QTreeWidgetItem* item = m_params->topLevelItem(r);
    rows.push_back(
        {item->data(0, ParamKeyRole).toString(), item->text(0).trimmed(), item->checkState(1) == Qt::Checked});
  }
  m_wizard.Values().params = rows;
}

// ---------------------------------------------------------------------------------------------- Recognition

namespace {
constexpr int DefinitionRole = Qt::UserRole;

// The row carries a plain pointer that keeps nothing alive. The references are held by the working
// list in the wizard's values, so rows have to be rebuilt whenever that list changes.
IDocumentTemplate* DefinitionOf(const QListWidgetItem* item) {
  return static_cast<IDocumentTemplate*>(item->data(DefinitionRole).value<void*>());
}
}  // namespace

CRecognitionPage::CRecognitionPage(CBatchTypeWizard& wizard, QWidget* parent) : QWidget(parent), m_wizard(wizard) {
  setObjectName("recognitionPage");
  m_recognise = new QCheckBox(Text("MSG_SH_BATCH_TYPE_RECOGNISE"), this);
  m_recognise->setObjectName("recognise");
  m_secondFlag = new QCheckBox(Text("MSG_SH_BATCH_TYPE_SECOND_RECOGNITION_FLAG"), this);
  m_secondFlag->setObjectName("secondFlag");
  m_all = new QRadioButton(Text("MSG_SH_BATCH_TYPE_ALL_DEFINITIONS"), this);
  m_all->setObjectName("allDefinitions");
  m_listed = new QRadioButton(Text("MSG_SH_BATCH_TYPE_LISTED_DEFINITIONS"), this);
  m_listed->setObjectName("listedDefinitions");
  m_list = new QListWidget(this);
  m_list->setObjectName("definitionList");
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_addDefs = new QPushButton(Text("MSG_SH_BTN_ADD_DEFINITIONS"), this);
  m_removeDefs = new QPushButton(Text("MSG_SH_BTN_REMOVE_DEFINITIONS"), this);
  m_up = new QPushButton(Text("MSG_SH_BTN_MOVE_UP"), this);
  m_down = new QPushButton(Text("MSG_SH_BTN_MOVE_DOWN"), this);
  m_addDefs->setObjectName("addDefinitions");
  m_removeDefs->setObjectName("removeDefinitions");
  m_up->setObjectName("moveUp");
  m_down->setObjectName("moveDown");
  m_classStatus = new QLabel(this);
  m_classStatus->setObjectName("classificationStatus");
  m_classText = new QLabel(this);
  m_classCount = new QLabel(this);
  m_classCount->setObjectName("classificationCount");
  m_loadClass = new QPushButton(Text("MSG_SH_BTN_LOAD_CLASSIFICATION"), this);
  m_loadClass->setObjectName("loadClassification");
  m_removeClass = new QPushButton(Text("MSG_SH_BTN_REMOVE_CLASSIFICATION"), this);
  m_removeClass->setObjectName("removeClassification");
  auto* emptyPage = new QPushButton(Text("MSG_SH_BTN_EMPTY_PAGE_SETTINGS"), this);
  emptyPage->setObjectName("emptyPageSettings");

  auto* listButtons = new QVBoxLayout;
  for (QPushButton* b : {m_addDefs, m_removeDefs, m_up, m_down}) listButtons->addWidget(b);
  listButtons->addStretch(1);
  auto* listRow = new QHBoxLayout;
  listRow->addWidget(m_list, 1);
  listRow->addLayout(listButtons);
  auto* definitions = new QGroupBox(Text("MSG_SH_BATCH_TYPE_DEFINITIONS_GROUP"), this);
  auto* definitionsLayout = new QVBoxLayout(definitions);
  definitionsLayout->addWidget(m_all);
  definitionsLayout->addWidget(m_listed);
  definitionsLayout->addLayout(listRow, 1);
  auto* classification = new QGroupBox(Text("MSG_SH_BATCH_TYPE_CLASSIFICATION_GROUP"), this);
  auto* classLayout = new QGridLayout(classification);
  classLayout->addWidget(m_classStatus, 0, 0);
  classLayout->addWidget(m_classText, 1, 0);
  classLayout->addWidget(m_classCount, 2, 0);
  classLayout->addWidget(m_loadClass, 0, 1);
  classLayout->addWidget(m_removeClass, 1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_recognise);
  layout->addWidget(m_secondFlag);
  layout->addWidget(definitions, 1);
  layout->addWidget(classification);
  layout->addWidget(emptyPage, 0, Qt::AlignLeft);

  // One radio button is enough: the two exclude each other, so m_all toggles whenever the choice
  // changes in either direction.
  connect(m_all, &QRadioButton::toggled, this, &CRecognitionPage::UpdateControls);
  connect(m_list, &QListWidget::itemSelectionChanged, this, &CRecognitionPage::UpdateControls);
  connect(m_addDefs, &QPushButton::clicked, this, &CRecognitionPage::OnAddDefinitions);
  connect(m_removeDefs, &QPushButton::clicked, this, &CRecognitionPage::RemoveSelected);
  connect(m_up, &QPushButton::clicked, this, [this] { MoveSelected(true); });
  connect(m_down, &QPushButton::clicked, this, [this] { MoveSelected(false); });
  connect(m_loadClass, &QPushButton::clicked, this, [this] {
    Wex::CFileDialog dialog(true, "cfl", {}, Wex::OFN_FILEMUSTEXIST | Wex::OFN_HIDEREADONLY,
                            Text("MSG_SH_CFL_FILES_FILTER") + "|*.cfl||", this);
    if (dialog.DoModal() != Qel::IDOK) return;
    LoadClassificationFile(dialog.GetPathName().Q());
  });
  connect(m_removeClass, &QPushButton::clicked, this, &CRecognitionPage::RemoveClassification);
  connect(emptyPage, &QPushButton::clicked, this, [this] {
    CBatchTypeValues& values = m_wizard.Values();
    // The dialog works on a duplicate that replaces the settings only after acceptance, so
    // cancelling leaves the working copy as it was.
    const Qel::CPtr<IEmptyPageSettings> copy = Qel::Duplicate(values.emptyPage);
    CEmptyPageSettingsDialog dialog(this, copy.Get());
    if (dialog.exec() != QDialog::Accepted) return;
    dialog.ApplySettings();
    values.emptyPage = copy;
  });

  // Definitions renamed or deleted in the project meanwhile show at once; a deleted one also leaves the list that
  // is written back.
  auto sink = Qel::MakeObject<CCollectionNotifyFunctions<IDocumentTemplate>>();
  // Added definitions need no action, because this list shows only the chosen ones. Removed ones
  // are matched by object and leave the working list before the rows are rebuilt; changed ones
  // matter for the names shown.
  sink->changed = [this](const auto*, const auto* removed, const auto* changed) {
    auto& list = m_wizard.Values().definitions;
    if (removed)
      for (const auto& gone : *removed)
        std::erase_if(list, [&](const Qel::CPtr<IDocumentTemplate>& d) { return d.Get() == gone.Get(); });
    if (removed || changed) Refill();
  };
  if (const Qel::CPtr<IDocumentTemplatesDB> definitions = m_wizard.Project().GetDocumentDefinitions()) {
    definitions->Advise(sink.Get(), 0);
    // Kept together with the sink for the destructor. Both are set only when a collection was
    // there to advise, which is what the destructor tests.
    m_definitions = definitions;
    m_sink = Qel::CPtr<Qel::IObject>(sink.Get());
  }
}

CRecognitionPage::~CRecognitionPage() {
  // The sink's function captures this page, so it has to be withdrawn before the page goes. It is
  // held as a plain IObject and is cast back to the interface Unadvise takes.
  if (m_sink && m_definitions)
    m_definitions->Unadvise(dynamic_cast<ICollectionNotifySink<IDocumentTemplate>*>(m_sink.Get()));
}

void CRecognitionPage::Load() {
  const CBatchTypeValues& values = m_wizard.Values();
  m_recognise->setChecked(values.recognise);
  m_secondFlag->setChecked(values.secondFlag);
  (values.usesList ? m_listed : m_all)->setChecked(true);
  // Rebuilds the rows from the working list, which is kept even when all definitions are used;
  // UpdateControls then decides whether the list can be worked with.
  Refill();
  ShowClassification();
  UpdateControls();
}

void CRecognitionPage::Refill() {
  // Rows follow the working list; the selection stays on the definitions that remain.
  std::vector<IDocumentTemplate*> selected;
  // Taken before the rows are cleared, since the rows are the only record of the selection. The
  // pointers serve just for comparison with the working list.
  for (const auto& d : SelectedDefinitions()) selected.push_back(d.Get());
  m_list->clear();
  for (const auto& definition : m_wizard.Values().definitions) {
    auto* item = new QListWidgetItem(definition->GetName().Q(), m_list);
    item->setData(DefinitionRole, QVariant::fromValue<void*>(definition.Get()));
    if (std::find(selected.begin(), selected.end(), definition.Get()) != selected.end()) item->setSelected(true);
  }
  // When none of the selected definitions remain, the first row is selected, so after a removal
  // the buttons still have something to act on.
  if (m_list->count() > 0 && m_list->selectedItems().isEmpty()) m_list->item(0)->setSelected(true);
  UpdateControls();
}

// The definitions, the empty page settings and the classification path are missing here because
// their handlers change the working copy directly.
void CRecognitionPage::Save() {
  CBatchTypeValues& values = m_wizard.Values();
  values.recognise = m_recognise->isChecked();
  values.secondFlag = m_secondFlag->isChecked();
  values.usesList = m_listed->isChecked();
}

// Returned in row order and as counted references, so the caller can take definitions out of the
// working list while it still goes through this result.
std::vector<Qel::CPtr<IDocumentTemplate>> CRecognitionPage::SelectedDefinitions() const {
  std::vector<Qel::CPtr<IDocumentTemplate>> result;
  for (int r = 0; r < m_list->count(); ++r)
    if (m_list->item(r)->isSelected()) result.emplace_back(DefinitionOf(m_list->item(r)));
  return result;
}

void CRecognitionPage::AddDefinitions(const std::vector<Qel::CPtr<IDocumentTemplate>>& definitions) {
  auto& list = m_wizard.Values().definitions;
  for (const auto& definition : definitions) {
    // A definition may stand in the list once. The chooser leaves out those already listed, so a
    // duplicate arriving here is treated as a programming error and not as user input.
    if (std::any_of(list.begin(), list.end(), [&](const auto& d) { return d.Get() == definition.Get(); }))
      Qel::GenerateInternalError();
    list.push_back(definition);
  }
  Refill();
}

void CRecognitionPage::RemoveSelected() {
  auto& list = m_wizard.Values().definitions;
  for (const auto& definition : SelectedDefinitions())
    std::erase_if(list, [&](const auto& d) { return d.Get() == definition.Get(); });
  // The rows still point to definitions the working list has just let go. With the selection
  // cleared, Refill does not pick those pointers up again.
  m_list->clearSelection();
  Refill();
}

// Moves the selected rows by one place and keeps their order. Up goes from the first row: in A B C
// D with rows 1 and 2 selected, swapping 0 and 1 gives B A C D, then 1 and 2 gives B C A D. Down
// goes from the last row for the same reason: it gives A B D C, then A D B C. In the opposite
// direction one selected row would be swapped with the other.
void CRecognitionPage::MoveSelected(bool up) {
  auto& list = m_wizard.Values().definitions;
  std::vector<int> rows;
  for (int r = 0; r < m_list->count(); ++r)
    if (m_list->item(r)->isSelected()) rows.push_back(r);
  // Row numbers are used as indexes into the working list, so nothing moves unless the two have
  // the same length.
  if (rows.empty() || list.size() != size_t(m_list->count())) return;
  // If the outermost selected row is already at the edge, the whole move is dropped; this also
  // keeps the swaps below within the list.
  if (up ? rows.front() == 0 : rows.back() == m_list->count() - 1) return;
  if (up)
    for (int r : rows) std::swap(list[size_t(r - 1)], list[size_t(r)]);
  else
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) std::swap(list[size_t(*it)], list[size_t(*it + 1)]);
  Refill();
}

// Choosing all definitions disables the list without emptying it, so switching back shows the same
// rows. The move buttons stay enabled at the ends of the list, where MoveSelected simply does
// nothing.
void CRecognitionPage::UpdateControls() {
  const bool listed = m_listed->isChecked();
  const bool selection = !m_list->selectedItems().isEmpty();
  m_list->setEnabled(listed);
  m_addDefs->setEnabled(listed);
  m_removeDefs->setEnabled(listed && selection);
  m_up->setEnabled(listed && selection);
  m_down->setEnabled(listed && selection);
}

void CRecognitionPage::OnAddDefinitions() {
  // The chooser hands its choice straight to AddDefinitions, so the result of exec is not needed.
  CSelectBatchTypeTemplateDlg dialog(*this, m_wizard.Project().GetDocumentDefinitions().Get());
  dialog.exec();
}

// Shows the classification that applies now: in creation the one in the chosen file, in editing
// the one the type holds. Load may fail by returning false or by throwing; either way the status
// says that none is loaded.
void CRecognitionPage::ShowClassification() {
  CBatchTypeValues& values = m_wizard.Values();
  Qel::CPtr<IClassificationTreeWrapper> tree;
  bool loaded = false;
  try {
    if (m_wizard.IsCreation()) {
      if (!values.classificationPath.isEmpty()) {
        tree = NewClassificationTree();
        loaded = tree->Load(Qel::CUnicodeString(values.classificationPath));
        // A path that cannot be loaded is forgotten, so that Finish does not try it again on the
        // new type.
        if (!loaded) values.classificationPath.clear();
      }
    } else if (const Qel::CPtr<IBatchType> type = m_wizard.GetBatchType(); type && type->HasClassification()) {
      tree = NewClassificationTree();
      loaded = tree->Load(type->GetClassificationSource());
    }
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    values.classificationPath.clear();
    loaded = false;
  }
  m_classStatus->setText(loaded ? tree->GetName().Q() : Text("MSG_SH_CLASS_TREE_NOT_LOADED"));
  m_classText->setText(loaded ? tree->GetSecondText().Q() : QString());
  m_classCount->setText(loaded ? QString::number(tree->GetClassCount()) : QString());
  // The two buttons exclude each other: a loaded classification has to be removed before another
  // file can be chosen.
  m_loadClass->setEnabled(!loaded);
  m_removeClass->setEnabled(loaded);
}

bool CRecognitionPage::IsClassificationUseful(const QString& path) {
  Qel::CArray<Qel::CUnicodeString> classes;
  {
    // The braces end the wait cursor before the question below is shown.
    const Wex::CWaitCursor wait(Qel::CUnicodeString{});
    const Qel::CPtr<IClassificationTreeWrapper> tree = NewClassificationTree();
    // A file that cannot be read is left to the load, which says why.
    if (!tree->Load(Qel::CUnicodeString(path))) return true;
    classes = tree->GetClassNames();
  }
  // A class serves a section laid out by a flexible description that names it; the engine's sections name no
  // class, so the user decides.
  return Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_USELESS_CLASSIFICATION_TREE"),
                          Qel::MB_YESNO | Qel::MB_ICONEXCLAMATION, {}, this) == Qel::IDYES;
}

// In creation there is no type yet, so only the path is remembered, and ShowClassification tries
// the file. In editing the file is loaded into the type and committed here, before the path is
// kept.
void CRecognitionPage::LoadClassificationFile(const QString& path) {
  if (!IsClassificationUseful(path)) return;
  if (!m_wizard.IsCreation()) {
    try {
      const Wex::CWaitCursor wait(Qel::CUnicodeString{});
      const Qel::CPtr<IBatchType> type = m_wizard.GetBatchType();
      CSyncWriter writer(type.Get(), 1);
      type->LoadClassification(Qel::CUnicodeString(path));
      writer.CommitWrite();
    } catch (const Qel::CInternalError&) {
      throw;
    } catch (const Qel::CException& e) {
      // Not a classification file: what the type kept stays, and nothing was written.
      Qel::Warning(e);
      return;
    }
    // Reached only after the commit, so a refused file leaves the Cancel button as it was.
    m_wizard.CancelToClose();
  }
  m_wizard.Values().classificationPath = path;
  ShowClassification();
}

void CRecognitionPage::RemoveClassification() {
  if (!m_wizard.IsCreation()) {
    const Qel::CPtr<IBatchType> type = m_wizard.GetBatchType();
    try {
      CSyncWriter writer(type.Get(), 1);
      type->ClearClassification();
      writer.CommitWrite();
    } catch (const Qel::CInternalError&) {
      throw;
    } catch (const Qel::CException& e) {
      Qel::Warning(e);
      return;
    }
    m_wizard.CancelToClose();
  }
  // Must be cleared in editing too. After a file was loaded and then removed in the same sheet,
  // the type has no classification, and a remaining path would make WriteBatchTypeValues load the
  // file again on OK.
  m_wizard.Values().classificationPath.clear();
  ShowClassification();
}

// ---------------------------------------------------------------------------------------------- chooser

CSelectBatchTypeTemplateDlg::CSelectBatchTypeTemplateDlg(CRecognitionPage& owner, IDocumentTemplatesDB* definitions)
    : QDialog(&owner), m_owner(owner), m_definitions(definitions) {
  // Tested before the sink is advised, so a dialog that was fully built has a collection, and the
  // destructor can withdraw the sink without testing for one.
  if (!definitions) Qel::GenerateInternalError();
  setObjectName("selectBatchTypeTemplate");
  setWindowTitle(Text("MSG_SH_SELECT_BATCH_TYPE_TEMPLATE_CAPTION"));
  m_list = new QListWidget(this);
  m_list->setObjectName("definitions");
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto* buttons = new QDialogButtonBox(this);
  m_add = buttons->addButton(Text("MSG_SH_BTN_ADD_DEFINITIONS"), QDialogButtonBox::ActionRole);
  m_add->setObjectName("add");
  QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
  close->setObjectName("close");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_list, 1);
  layout->addWidget(buttons);
  connect(m_add, &QPushButton::clicked, this, &CSelectBatchTypeTemplateDlg::AddChosen);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // The dialog stays open after a double click, as it does after Add, so more definitions can be
  // added one after another.
  connect(m_list, &QListWidget::itemDoubleClicked, this, &CSelectBatchTypeTemplateDlg::AddChosen);
  const auto update = [this] { m_add->setEnabled(!m_list->selectedItems().isEmpty()); };
  connect(m_list, &QListWidget::itemSelectionChanged, this, update);
  auto sink = Qel::MakeObject<CCollectionNotifyFunctions<IDocumentTemplate>>();
  // Unlike the Recognition page, this list shows definitions not chosen yet, so an added one
  // matters as much as a removed or renamed one.
  sink->changed = [this](const auto*, const auto*, const auto*) { Refill(); };
  m_definitions->Advise(sink.Get(), 0);
  m_sink = Qel::CPtr<Qel::IObject>(sink.Get());
  Refill();
  if (m_list->count() > 0) m_list->item(0)->setSelected(true);
  // In an empty list no selection signal comes, so Add has to be disabled by this direct call.
  update();
  resize(320, 360);
}

CSelectBatchTypeTemplateDlg::~CSelectBatchTypeTemplateDlg() {
  // The sink calls Refill on this dialog, so it must not stay registered beyond the dialog's life.
  m_definitions->Unadvise(dynamic_cast<ICollectionNotifySink<IDocumentTemplate>*>(m_sink.Get()));
}

void CSelectBatchTypeTemplateDlg::Refill() {
  std::vector<int64_t> selected;
  // Rows are remembered by id and not by pointer, so the selection can be restored, and a
  // definition deleted meanwhile simply matches nothing.
  for (QListWidgetItem* item : m_list->selectedItems()) selected.push_back(item->data(Qt::UserRole).toLongLong());
  m_list->clear();
  // The owner's working list is read on each call, so what was just added disappears from the
  // choice. With project definitions 1, 2 and 3, of which 2 is listed, the rows are 1 and 3.
  const auto& used = m_owner.Wizard().Values().definitions;
  for (int i = 0; i < m_definitions->GetCount(); ++i) {
    const Qel::CPtr<IDocumentTemplate> definition = m_definitions->GetAt(i);
    if (!definition ||
        std::any_of(used.begin(), used.end(), [&](const auto& d) { return d.Get() == definition.Get(); }))
      continue;
    auto* item = new QListWidgetItem(definition->GetName().Q(), m_list);
    item->setData(Qt::UserRole, qlonglong(definition->GetId()));
    if (std::find(selected.begin(), selected.end(), definition->GetId()) != selected.end()) item->setSelected(true);
  }
}

void CSelectBatchTypeTemplateDlg::AddChosen() {
  std::vector<Qel::CPtr<IDocumentTemplate>> chosen;
  // Ids are turned back into objects only now; one that the collection no longer finds is skipped.
  for (int r = 0; r < m_list->count(); ++r)
    if (m_list->item(r)->isSelected())
      if (const Qel::CPtr<IDocumentTemplate> d =
              m_definitions->FindById(m_list->item(r)->data(Qt::UserRole).toLongLong()))
        chosen.push_back(d);
  if (chosen.empty()) return;
  // The owner's list must grow before Refill, which leaves out what that list contains.
  m_owner.AddDefinitions(chosen);
  Refill();
}

// ---------------------------------------------------------------------------------------------- Batch check

namespace {
// The editor works directly on the script in the wizard's values, so there is no result to fetch
// afterwards. That script is a copy made by CopyScript, and the type gets it with the write.
void EditScript(QWidget* page, Qel::CPtr<IScript>& script, const char* captionKey, TScriptContext context) {
  if (!script) Qel::GenerateInternalError();
  CScriptHolders holders;
  holders.push_back(std::make_unique<CScriptHolder>(script.Get(), Qel::GetMessageText(captionKey), context, false));
  CScriptEditor editor(holders);
  editor.DoModal(page);
}
}  // namespace

CBatchCheckPage::CBatchCheckPage(CBatchTypeWizard& wizard, QWidget* parent) : QWidget(parent), m_wizard(wizard) {
  setObjectName("batchCheckPage");
  m_enabled = new QCheckBox(Text("MSG_SH_BATCH_TYPE_BATCH_CHECK"), this);
  m_enabled->setObjectName("batchCheck");
  auto* edit = new QPushButton(Text("MSG_SH_BTN_EDIT_SCRIPT"), this);
  edit->setObjectName("editScript");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_enabled);
  layout->addWidget(edit, 0, Qt::AlignLeft);
  layout->addStretch(1);
  connect(edit, &QPushButton::clicked, this,
          [this] { EditScript(this, m_wizard.Values().batchCheckScript, "MSG_SH_BATCHCHECK_SCRIPT", SC_BatchCheck); });
  // Batch check forces a box on the Workflow page, so that page is brought up to date with each
  // toggle instead of when it is next shown.
  connect(m_enabled, &QCheckBox::toggled, this, [this] {
    if (m_wizard.WorkflowPage()) m_wizard.WorkflowPage()->UpdateControls();
  });
}

void CBatchCheckPage::Load() { m_enabled->setChecked(m_wizard.Values().batchCheck); }
void CBatchCheckPage::Save() { m_wizard.Values().batchCheck = m_enabled->isChecked(); }

// ---------------------------------------------------------------------------------------------- Export

CExportPage::CExportPage(CBatchTypeWizard& wizard, QWidget* parent) : QWidget(parent), m_wizard(wizard) {
  setObjectName("exportPage");
  m_paneHost = new QWidget(this);
  m_paneHost->setObjectName("dataPane");
  auto* paneLayout = new QVBoxLayout(m_paneHost);
  paneLayout->setContentsMargins(0, 0, 0, 0);
  m_paneText = new QLabel(m_paneHost);
  m_paneText->setObjectName("dataPaneText");
  paneLayout->addWidget(m_paneText);
  auto* editData = new QPushButton(Text("MSG_SH_BTN_EDIT_EXPORT_SETTINGS"), this);
  editData->setObjectName("editData");
  m_images = new QCheckBox(Text("MSG_SH_BATCH_TYPE_EXPORT_IMAGES"), this);
  m_images->setObjectName("exportImages");
  m_imageSettings = new QPushButton(Text("MSG_SH_BTN_EDIT_IMAGE_EXPORT_SETTINGS"), this);
  m_imageSettings->setObjectName("editImages");
  m_post = new QCheckBox(Text("MSG_SH_BATCH_TYPE_POST_EXPORT"), this);
  m_post->setObjectName("postExport");
  m_postScript = new QPushButton(Text("MSG_SH_BTN_EDIT_SCRIPT"), this);
  m_postScript->setObjectName("editPostExportScript");
  auto* data = new QGroupBox(Text("MSG_SH_BATCH_TYPE_DATA_EXPORT_GROUP"), this);
  auto* dataLayout = new QVBoxLayout(data);
  dataLayout->addWidget(m_paneHost, 1);
  dataLayout->addWidget(editData, 0, Qt::AlignRight);
  auto* images = new QHBoxLayout;
  images->addWidget(m_images, 1);
  images->addWidget(m_imageSettings);
  auto* post = new QHBoxLayout;
  post->addWidget(m_post, 1);
  post->addWidget(m_postScript);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(data, 1);
  layout->addLayout(images);
  layout->addLayout(post);
  connect(editData, &QPushButton::clicked, this, &CExportPage::OnEditData);
  // Listens to clicks, which setChecked does not raise, so filling the page in Load never creates
  // image export options.
  connect(m_images, &QCheckBox::clicked, this, &CExportPage::OnExportImagesClicked);
  connect(m_imageSettings, &QPushButton::clicked, this, &CExportPage::OnEditImages);
  connect(m_post, &QCheckBox::toggled, m_postScript, &QWidget::setEnabled);
  connect(m_postScript, &QPushButton::clicked, this,
          [this] { EditScript(this, m_wizard.Values().postExportScript, "MSG_SH_POSTEXPORT_SCRIPT", SC_PostExport); });
}

CExportPage::~CExportPage() = default;

void CExportPage::ShowDataPane() {
  const Qel::CPtr<IExportOptions>& options = m_wizard.Values().dataExport;
  if (!options) Qel::GenerateInternalError();
  // The old pane is taken down before the next is made, as both would live in the same host and
  // its layout.
  if (m_pane) {
    if (Wex::HWND window = m_pane->GetSafeHwnd()) window->hide();
    m_pane->DestroyWindow();
    m_pane.reset();
  }
  // The summary of the options' kind, under the line naming the kind.
  m_pane = ExportSettings::MakeExportSummaryPane(*options);
  // Without a window from the pane, the page still shows the line that names the export kind.
  if (Wex::HWND window = m_pane->Create(m_paneHost)) {
    m_paneHost->layout()->addWidget(window);
    // The pane is a summary only; changes go through the Edit button and come back as new options,
    // for which the pane is rebuilt.
    m_pane->SetEditable(false);
    window->show();
  }
  m_paneText->setText(Qel::CMessage("MSG_SH_BATCH_TYPE_EXPORT_KIND",
                                    ExportSettings::GetExportTypeCaption(ExportSettings::GetExportTypeIndex(*options)))
                          .Q());
}

void CExportPage::Load() {
  const CBatchTypeValues& values = m_wizard.Values();
  ShowDataPane();
  m_images->setChecked(values.imageExport && values.imageExport->GetEnabled());
  m_post->setChecked(values.postExport);
  // Set directly because toggled comes only with a change: a box that is already unticked and
  // stays so would leave the button enabled.
  m_postScript->setEnabled(values.postExport);
}

void CExportPage::Save() {
  CBatchTypeValues& values = m_wizard.Values();
  values.postExport = m_post->isChecked();
  // Unticking the box keeps the options and only marks them as disabled, so their settings are
  // still there when it is ticked again. If none were ever made, null stays null.
  if (values.imageExport) values.imageExport->SetEnabled(m_images->isChecked());
}

// Default options are made the first time the box is ticked, so Save has an object to carry the
// enabled flag. Options that exist already are kept.
void CExportPage::OnExportImagesClicked() {
  CBatchTypeValues& values = m_wizard.Values();
  if (m_images->isChecked() && !values.imageExport)
    values.imageExport =
        Qel::CPtr<IExportOptions>(ExportSettings::CreateDefaultExportOptions(ExportSettings::ET_ImageFile).Get());
}

void CExportPage::OnEditData() {
  CBatchTypeValues& values = m_wizard.Values();
  // Null means cancelled or refused, and both the options and the pane then stay as they are.
  if (const Qel::CPtr<IExportOptions> edited = EditBatchTypeExportOptions(this, values.dataExport.Get(), 1)) {
    values.dataExport = edited;
    ShowDataPane();
  }
}

void CExportPage::OnEditImages() {
  CBatchTypeValues& values = m_wizard.Values();
  // The dialog needs options to start from, even while image export is switched off. These
  // defaults stay in the working copy if the dialog is cancelled; whether they take effect is
  // decided by the box, which Save reads.
  if (!values.imageExport)
    values.imageExport =
        Qel::CPtr<IExportOptions>(ExportSettings::CreateDefaultExportOptions(ExportSettings::ET_ImageFile).Get());
  if (const Qel::CPtr<IExportOptions> edited = EditBatchTypeExportOptions(this, values.imageExport.Get(), 3))
    values.imageExport = edited;
}

// ---------------------------------------------------------------------------------------------- Workflow

CWorkflowPage::CWorkflowPage(CBatchTypeWizard& wizard, bool standAlone, QWidget* parent)
    : QWidget(parent), m_wizard(wizard), m_standAlone(standAlone) {
  setObjectName(standAlone ? "standAloneWorkflowPage" : "workflowPage");
  auto* layout = new QVBoxLayout(this);
  m_workflowSwitch = new QCheckBox(Text("MSG_SH_BATCH_TYPE_WORKFLOW_SWITCH"), this);
  m_workflowSwitch->setObjectName("workflowSwitch");
  m_numberSwitch = new QCheckBox(Text("MSG_SH_BATCH_TYPE_WORKFLOW_NUMBER_SWITCH"), this);
  m_numberSwitch->setObjectName("numberSwitch");
  m_number = new QSpinBox(this);
  m_number->setObjectName("number");
  // QSpinBox forces values into this range: a stored 250 is shown as 100, and is saved as 100 if
  // the number switch is on. Validate tests the same limits.
  m_number->setRange(0, 100);
  auto* numberRow = new QHBoxLayout;
  numberRow->addWidget(m_numberSwitch);
  numberRow->addWidget(m_number);
  numberRow->addStretch(1);
  // What is built in this branch does not exist on a stand-alone station. The other methods test
  // m_mode before they touch the mode, the stage boxes or the batch check stage.
  if (!standAlone) {
    m_mode = new QComboBox(this);
    m_mode->setObjectName("mode");
    // The second argument is the value that Load searches for and Save reads, 0 for operator and 1
    // for unattended, so neither depends on the order of the entries.
    m_mode->addItem(Text("MSG_SH_OPERATOR_MODE"), 0);
    m_mode->addItem(Text("MSG_SH_UNATTENDED_MODE"), 1);
    layout->addWidget(m_mode);
    m_operatorControls = new QWidget(this);
    m_operatorControls->setObjectName("operatorModeControls");
    auto* operatorLayout = new QVBoxLayout(m_operatorControls);
    operatorLayout->setContentsMargins(0, 0, 0, 0);
    m_firstOption = new QCheckBox(Text("MSG_SH_BATCH_TYPE_WORKFLOW_FIRST_OPTION"), m_operatorControls);
    m_firstOption->setObjectName("firstOption");
    operatorLayout->addWidget(m_firstOption);
    operatorLayout->addWidget(new QLabel(Text("MSG_SH_BATCH_TYPE_WORKFLOW_STAGES"), m_operatorControls));
    static const char* const stageKeys[] = {"MSG_SH_BATCH_TYPE_WORKFLOW_STAGE_1", "MSG_SH_BATCH_TYPE_WORKFLOW_STAGE_2",
                                            "MSG_SH_BATCH_TYPE_WORKFLOW_STAGE_3", "MSG_SH_BATCH_TYPE_WORKFLOW_STAGE_4"};
    for (int i = 0; i < 4; ++i) {
      m_stages[i] = new QCheckBox(Text(stageKeys[i]), m_operatorControls);
      m_stages[i]->setObjectName(QStringLiteral("stage%1").arg(i));
      operatorLayout->addWidget(m_stages[i]);
    }
    m_batchCheckStage = new QCheckBox(Text("MSG_SH_BATCH_TYPE_WORKFLOW_BATCH_CHECK_STAGE"), m_operatorControls);
    m_batchCheckStage->setObjectName("batchCheckStage");
    operatorLayout->addWidget(m_batchCheckStage);
    // Here the number row lies inside the operator controls and is hidden with them in unattended
    // mode. On a stand-alone station it goes straight into the page and stays visible.
    operatorLayout->addLayout(numberRow);
    layout->addWidget(m_operatorControls);
    // Connected after the entries are added, because adding the first one changes the current
    // index and would call UpdateControls while the page is half built.
    connect(m_mode, &QComboBox::currentIndexChanged, this, &CWorkflowPage::UpdateControls);
  } else {
    layout->addLayout(numberRow);
  }
  layout->addWidget(m_workflowSwitch);
  layout->addStretch(1);
  connect(m_numberSwitch, &QCheckBox::toggled, this, &CWorkflowPage::UpdateControls);
}

void CWorkflowPage::Load() {
  const TWorkflowSettings& w = m_wizard.Values().workflow;
  m_workflowSwitch->setChecked(w.thirdOption);
  m_numberSwitch->setChecked(w.numberSwitch);
  m_number->setValue(w.number);
  if (m_mode) {
    m_mode->setCurrentIndex(m_mode->findData(w.unattended ? 1 : 0));
    m_firstOption->setChecked(w.firstOption);
    // Bit i belongs to box i: with stageFlags 5, binary 101, boxes 0 and 2 are ticked and boxes 1
    // and 3 are not.
    for (int i = 0; i < 4; ++i) m_stages[i]->setChecked((w.stageFlags >> i) & 1u);
    m_batchCheckStage->setChecked(w.secondOption);
  }
  UpdateControls();
}

bool CWorkflowPage::Validate() { return m_number->value() >= 0 && m_number->value() <= 100; }

void CWorkflowPage::Save() {
  TWorkflowSettings& w = m_wizard.Values().workflow;
  w.thirdOption = m_workflowSwitch->isChecked();
  w.numberSwitch = m_numberSwitch->isChecked();
  // With the switch off, the number loaded from the type is kept, whatever the disabled spin box
  // shows.
  if (w.numberSwitch) w.number = m_number->value();
  // On a stand-alone station the remaining settings have no controls here and keep the values they
  // were loaded with.
  if (!m_mode) return;
  w.unattended = m_mode->currentData().toInt() == 1;
  w.firstOption = m_firstOption->isChecked();
  for (int i = 0; i < 4; ++i) {
    const uint32_t mask = 1u << i;
    // Changes one bit and leaves the others, including those above the four boxes. With stageFlags
    // 21, binary 10101, and only box 2 ticked, bit 0 is cleared, giving 20; bit 2 stays set, and
    // bit 4, which has no box, survives.
    w.stageFlags = m_stages[i]->isChecked() ? (w.stageFlags | mask) : (w.stageFlags & ~mask);
  }
  w.secondOption = m_batchCheckStage->isChecked();
}

// Runs after Load, after a change of mode or number switch, and when the batch check box on the
// other page is toggled, so it derives the state afresh from the controls each time.
void CWorkflowPage::UpdateControls() {
  m_number->setEnabled(m_numberSwitch->isChecked());
  if (!m_mode) return;
  m_operatorControls->setVisible(m_mode->currentData().toInt() != 1);
  // While batch check is on, its stage is ticked and locked here, so the page shows the same value
  // that WriteBatchTypeValues forces into secondOption.
  const bool forced = m_wizard.BatchCheckPage() && m_wizard.IsBatchCheckOn();
  if (forced) m_batchCheckStage->setChecked(true);
  m_batchCheckStage->setEnabled(!forced);
}

}  // namespace BatchTypes
