// The project's definition list on real project files: listing, renaming, enabling, deleting, importing from a
// definition file and from another project's file (and refusing damaged or hostile files without a change), and
// the question on closing while definitions are checked out; copying and moving definitions from the dialog's
// buttons; and the list as Tools ▸ Document Definitions opens it.

#include "AppTestSupport.h"
#include "Dialogs/Project/DocumentDefinitionList.h"
#include "Dialogs/Project/NewSectionWizard.h"
#include "EngineDefinitionFiles.h"
#include "EngineDefinitionList.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "Frame/MainFrame.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TestSupport.h"
#include "WexCmdTarget.h"
#include "WexMenu.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Makes a project in a fresh temporary folder and adds one definition per name, in the given
// order, so index i of the project's list is names[i]. The project comes back open, and the
// calling test closes it.
Qel::CPtr<IProject> NewDefListProject(const QStringList& names) {
  // Runs before the workspace object is created from its class name below, and runs again for each
  // further project a test makes.
  RegisterEngineClasses();
  Qel::CPtr<IProject> project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  project->CreateProject(QvTest::NewTempDir(), "Definitions", 0);
  for (const QString& name : names) project->GetDocumentDefinitions()->AddNew(Qel::CUnicodeString(name));
  return project;
}

// Reads the names from the engine in project order, while DefListRows reads what the list shows.
// Tests compare both, since a sorted list may differ from the project.
QStringList DefListNames(IDocumentTemplatesDB* definitions) {
  QStringList names;
  for (int i = 0; i < definitions->GetCount(); i++) names << definitions->GetAt(i)->GetName().Q();
  return names;
}

// Takes one column from the top row to the bottom as displayed, so the result also shows the
// current sort order. Numbers come back as text.
QStringList DefListRows(CTemplateListCtrl* list, int column) {
  QStringList texts;
  for (int i = 0; i < list->topLevelItemCount(); i++) texts << list->topLevelItem(i)->text(column);
  return texts;
}

// Chooses files and names as the user would in the standard dialogs.
class CDefListAnswers : public IProjectExplorerDialogs {
public:
  QStringList ChooseImageFiles(Wex::HWND, Qel::CPtr<IImageGroupingOptions>&,
                               Qel::CPtr<IImageLoadingOptions>&) override {
    return {};
  }
  int ChooseScanner(Wex::HWND, const QStringList&) override { return -1; }
  bool ChooseBatchType(Wex::HWND, IBatchTypes*, int64_t&) override { return false; }
  // The wizard's answer: a definition of the name given (none: cancelled).
  Qel::CPtr<IDocumentTemplate> CreateDefinition(Wex::HWND, IProject* project) override {
    if (name.isEmpty()) return nullptr;
    return project->GetDocumentDefinitions()->AddNew(Qel::CUnicodeString(name));
  }
  // The kind is the same whichever file is set, so exported definitions, project files and damaged
  // files all reach the import by one route. An empty path is reported as cancelled through the
  // return value.
  bool ChooseDefinitionFile(Wex::HWND, int& kind, QString& path) override {
    kind = 3;
    path = file;
    return !file.isEmpty();
  }
  // Read by CreateDefinition at the moment the dialog asks, so a test sets it before running the
  // New command.
  QString name;
  // Read by ChooseDefinitionFile on each import. It keeps its value between imports, so the same
  // file can be imported repeatedly with different answers.
  QString file;
};

// Puts the scripted answers in place of the standard dialogs for its own lifetime. Tests change
// the public answers member while it is installed.
class CDefListAnswersInstalled {
public:
  // Members are initialised in declaration order, so answers is already constructed when its
  // address is handed over here. Declaring m_previous first would install a pointer to an
  // unconstructed object.
  CDefListAnswersInstalled() : m_previous(SetProjectExplorerDialogs(&answers)) {}
  // The destructor body runs before the members are destroyed, so the earlier dialogs are back
  // before answers goes away.
  ~CDefListAnswersInstalled() { SetProjectExplorerDialogs(m_previous); }
  CDefListAnswers answers;

private:
  IProjectExplorerDialogs* m_previous;
};

// What a definition holds, as a copy of it must hold it too: its sections with their fields and page images, and
// its registration parameters.
QStringList DefListContent(IDocumentTemplate* definition) {
  // Builds one text per section, then one per parameter. A section Front with the field Total and
  // one page of 300 by 420 pixels gives "Front[Total][300x420:N]", N being the size of the image
  // data, and a parameter Client gives "param Client". Two definitions are compared by comparing
  // these lists, so order counts too.
  QStringList content;
  const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  for (int i = 0; i < sections->GetCount(); i++) {
    auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(i).Get());
    // Top-level nodes that are not sections are left out of the summary.
    if (!section) continue;
    QStringList fields;
    const Qel::CPtr<ITemplateNodes> children = section->GetFields();
    for (int f = 0; f < children->GetCount(); f++) fields << children->GetAt(f)->GetName().Q();
    QStringList pages;
    const Qel::CPtr<IPageTemplates> templates = section->GetPageTemplates();
    for (int p = 0; p < templates->GetCount(); p++) {
      const QSize size = templates->GetAt(p)->GetImageSize();
      // Only the dimensions and the data size are recorded, not the pixels, so two different
      // images that agree in both would compare equal.
      pages << QString("%1x%2:%3").arg(size.width()).arg(size.height()).arg(templates->GetAt(p)->GetImageData().size());
    }
    content << section->GetName().Q() + "[" + fields.join(",") + "][" + pages.join(",") + "]";
  }
  const Qel::CPtr<IRegistrationParameterDefs> parameters = definition->GetRegistrationParameterDefs();
  for (int i = 0; i < parameters->GetCount(); i++) content << "param " + parameters->GetAt(i)->GetName().Q();
  return content;
}

// A definition that holds something of each kind: a section with a page image and a field, and a parameter.
void FillDefListDefinition(IDocumentTemplate* definition, const QString& folder) {
  QImage image(300, 420, QImage::Format_RGB32);
  image.fill(Qt::white);
  // The file is named after the definition, so definitions filled in the same folder do not
  // overwrite each other's image.
  const QString file = QDir(folder).filePath(definition->GetName().Q() + ".png");
  // A failed ASSERT returns from this helper only, which is why the helper returns void. The
  // calling test goes on and sees a definition that is not filled.
  ASSERT_TRUE(image.save(file));
  const Qel::CPtr<ISectionTemplate> front =
      CSectionTemplateWizard::CreateSectionWithImages(definition, "Front", {file});
  ASSERT_TRUE(front);
  front->GetFields()->CreateNode(TNT_Text, "Total");
  definition->GetRegistrationParameterDefs()->Add("Client");
}

// Clicks a row as the user does: plain, or with Ctrl to add it to the selection.
void ClickDefListRow(CTemplateListCtrl* list, int row, Qt::KeyboardModifiers modifiers = {}) {
  // topLevelItem gives null for a row that does not exist, and the check turns that into a test
  // failure instead of a crash.
  QTreeWidgetItem* item = list->topLevelItem(row);
  ASSERT_TRUE(item);
  // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to the
  // list widget. The tests show the dialog first, so that the rows are laid out.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(item).center());
}

// Clicks the middle of the column's header section. A section that starts at 40 and is 100 wide is
// clicked at x = 90, away from the edges where a press would start a resize.
void ClickDefListHeader(CTemplateListCtrl* list, int column) {
  QHeaderView* header = list->header();
  QTest::mouseClick(
      header->viewport(), Qt::LeftButton, {},
      QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
}

// Ids in project order. The move tests compare these because an id stays with its definition
// wherever it goes.
std::vector<int64_t> DefListIds(IDocumentTemplatesDB* definitions) {
  std::vector<int64_t> ids;
  for (int i = 0; i < definitions->GetCount(); i++) ids.push_back(definitions->GetAt(i)->GetId());
  return ids;
}

}  // namespace

TEST(DocumentDefinitionList, ListsTheDefinitionsInProjectOrderAndSortsByAnyColumn) {
  const Qel::CPtr<IProject> project = NewDefListProject({"Invoice", "Claim", "Receipt"});
  IDocumentTemplatesDB* definitions = project->GetDocumentDefinitions().Get();
  // The dialog is not shown in this test: the list is filled by construction alone, and sorting
  // works on it unshown.
  CTemplateListDlg dialog(definitions, nullptr, false);
  CTemplateListCtrl* list = dialog.GetList();
  EXPECT_EQ(DefListRows(list, CTemplateListCtrl::COL_NUMBER), (QStringList{"1", "2", "3"}));
  EXPECT_EQ(DefListRows(list, CTemplateListCtrl::COL_NAME), (QStringList{"Invoice", "Claim", "Receipt"}));
  // The first sort by a new column is ascending, and the repeated call below reverses it.
  list->SortByColumn(CTemplateListCtrl::COL_NAME);
  EXPECT_EQ(DefListRows(list, CTemplateListCtrl::COL_NAME), (QStringList{"Claim", "Invoice", "Receipt"}));
  list->SortByColumn(CTemplateListCtrl::COL_NAME);
  EXPECT_EQ(DefListRows(list, CTemplateListCtrl::COL_NAME), (QStringList{"Receipt", "Invoice", "Claim"}))
      << "the same column again turns the order round";
  // Coming from another column, Number starts ascending again although the last sort was
  // descending.
  list->SortByColumn(CTemplateListCtrl::COL_NUMBER);
  EXPECT_EQ(DefListRows(list, CTemplateListCtrl::COL_NUMBER), (QStringList{"1", "2", "3"}));
  // A definition another window adds is listed at once.
  definitions->AddNew("Order");
  // The list is sorted by Number here, so the new fourth definition comes last. Were it still
  // sorted by name, the row would fall among the others.
  EXPECT_EQ(DefListRows(list, CTemplateListCtrl::COL_NAME), (QStringList{"Invoice", "Claim", "Receipt", "Order"}));
  // An empty list offers only what needs no selection.
  const Qel::CPtr<IProject> empty = NewDefListProject({});
  CTemplateListDlg emptyDialog(empty->GetDocumentDefinitions().Get(), nullptr, true);
  for (int id : {CTemplateListDlg::ID_OPEN, CTemplateListDlg::ID_DELETE, CTemplateListDlg::ID_RENAME,
                 CTemplateListDlg::ID_ENABLE, CTemplateListDlg::ID_DISABLE, CTemplateListDlg::ID_PROPERTIES,
                 CTemplateListDlg::ID_COPY, CTemplateListDlg::ID_MOVE_UP, CTemplateListDlg::ID_MOVE_DOWN})
    EXPECT_FALSE(emptyDialog.IsCommandEnabled(id)) << id;
  // New and Import stay available because they add to the list and act on no row.
  EXPECT_TRUE(emptyDialog.IsCommandEnabled(CTemplateListDlg::ID_NEW));
  EXPECT_TRUE(emptyDialog.IsCommandEnabled(CTemplateListDlg::ID_IMPORT));
  empty->CloseProject();
  project->CloseProject();
}

TEST(DocumentDefinitionList, RenamesWithoutTabsAndRefusesAnEmptyName) {
  const Qel::CPtr<IProject> project = NewDefListProject({"Invoice", "Claim"});
  IDocumentTemplatesDB* definitions = project->GetDocumentDefinitions().Get();
  CTemplateListDlg dialog(definitions, nullptr, false);
  CTemplateListCtrl* list = dialog.GetList();
  // Collects the message boxes in place of showing them, as long as the switcher below is in
  // scope.
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use(&boxes);
  const struct {
    // The text written into the name cell. Tabs are removed and outer spaces trimmed, so " \t " is
    // reduced to nothing and is refused just as the empty text is.
    QString typed;
    // The name expected afterwards in both the project and the row. The cases run on the same
    // definition, so a refused one expects what the case before it left: "Bill" in the last two.
    // Reordering the rows changes what they must say.
    QString stored;
    bool refused;
  } cases[] = {
      {"Inv\toice 2024", "Invoice 2024", false},
      {"  Bill  ", "Bill", false},
      {"", "Bill", true},
      {" \t ", "Bill", true},
  };
  for (const auto& c : cases) {
    // Drops the records of the previous case, so the count below belongs to this case alone.
    boxes.Clear();
    // Writing the cell is what triggers the rename; no cell editor is opened.
    list->topLevelItem(0)->setText(CTemplateListCtrl::COL_NAME, c.typed);
    EXPECT_EQ(definitions->GetAt(0)->GetName().Q(), c.stored) << c.typed.toStdString();
    // The row may be put right only after setText has returned, so its text is awaited for up to
    // 5000 ms, while the stored name above is checked at once.
    EXPECT_TRUE(
        QvTest::WaitUntil([&] { return list->topLevelItem(0)->text(CTemplateListCtrl::COL_NAME) == c.stored; }, 5000));
    EXPECT_EQ(boxes.Records().size(), c.refused ? 1u : 0u) << c.typed.toStdString();
  }
  // The rename is stored: the project read again has it.
  const QString path = project->GetPath().Q();
  // The path is taken before closing, and the same project object is then opened from the file, so
  // the names below come from storage. "Claim" shows that only the edited row was renamed.
  project->CloseProject();
  project->OpenProject(Qel::CUnicodeString(path));
  EXPECT_EQ(DefListNames(project->GetDocumentDefinitions().Get()), (QStringList{"Bill", "Claim"}));
  project->CloseProject();
}

TEST(DocumentDefinitionList, SpaceAndTheButtonsEnableAndDisableEachSelectedDefinition) {
  const Qel::CPtr<IProject> project = NewDefListProject({"Invoice", "Claim", "Receipt"});
  IDocumentTemplatesDB* definitions = project->GetDocumentDefinitions().Get();
  CTemplateListDlg dialog(definitions, nullptr, false);
  dialog.show();
  CTemplateListCtrl* list = dialog.GetList();
  // Changed through the engine and not through the list, and the row's check box must follow
  // without a reload.
  definitions->GetAt(1)->SetDisabled(true);
  EXPECT_EQ(list->topLevelItem(1)->checkState(CTemplateListCtrl::COL_ENABLED), Qt::Unchecked);
  list->selectAll();
  list->setFocus();
  // Each selected definition turns round on its own: a mixed selection stays mixed.
  QTest::keyClick(list, Qt::Key_Space);
  // Before the key the three were enabled, disabled, enabled; after it they are disabled, enabled,
  // disabled.
  EXPECT_TRUE(definitions->GetAt(0)->IsDisabled());
  EXPECT_FALSE(definitions->GetAt(1)->IsDisabled());
  EXPECT_TRUE(definitions->GetAt(2)->IsDisabled());
  EXPECT_EQ(DefListRows(list, CTemplateListCtrl::COL_EDITED), (QStringList{"", "", ""}))
      << "the list's own writes are nobody's editing";
  // Just one of the three selected definitions is enabled now, so the Enable button must not claim
  // that state for the whole selection. It is checked once all three share it.
  EXPECT_FALSE(dialog.CommandButton(CTemplateListDlg::ID_ENABLE)->isChecked());
  // Unlike Space, the two commands set a state and do not toggle, so a mixed selection ends up
  // uniform.
  dialog.RunCommand(CTemplateListDlg::ID_ENABLE);
  for (int i = 0; i < 3; i++) EXPECT_FALSE(definitions->GetAt(i)->IsDisabled()) << i;
  EXPECT_TRUE(dialog.CommandButton(CTemplateListDlg::ID_ENABLE)->isChecked());
  dialog.RunCommand(CTemplateListDlg::ID_DISABLE);
  for (int i = 0; i < 3; i++) EXPECT_TRUE(definitions->GetAt(i)->IsDisabled()) << i;
  EXPECT_TRUE(dialog.CommandButton(CTemplateListDlg::ID_DISABLE)->isChecked());
  // The check box of a row is the same switch.
  list->topLevelItem(2)->setCheckState(CTemplateListCtrl::COL_ENABLED, Qt::Checked);
  EXPECT_FALSE(definitions->GetAt(2)->IsDisabled());
  // Lets events queued by the changes above be handled before the selection is rebuilt and rows
  // are deleted.
  QCoreApplication::processEvents();
  // Delete asks; only Yes deletes, all selected in one go.
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use(&boxes);
  // Selects rows 0 and 2 with an unselected one between them. A deletion that went by positions
  // shifting under it would take the wrong definition, and "Claim" would not be what remains.
  list->clearSelection();
  list->topLevelItem(0)->setSelected(true);
  list->topLevelItem(2)->setSelected(true);
  // Answers are queued before the command, because the question is put and answered while
  // RunCommand is still running.
  boxes.PushAnswer(Qel::IDNO);
  dialog.RunCommand(CTemplateListDlg::ID_DELETE);
  EXPECT_EQ(definitions->GetCount(), 3);
  boxes.PushAnswer(Qel::IDYES);
  dialog.RunCommand(CTemplateListDlg::ID_DELETE);
  EXPECT_EQ(DefListNames(definitions), QStringList{"Claim"});
  EXPECT_EQ(DefListRows(list, CTemplateListCtrl::COL_NAME), QStringList{"Claim"});
  dialog.hide();
  project->CloseProject();
}

TEST(DocumentDefinitionList, ImportsFromADefinitionFileAndAnotherProjectAndRefusesDamagedFilesUnchanged) {
  const QString files = QvTest::NewTempDir();
  // A definition file exported by another project, and that project's own file.
  QString otherProject;
  const QString exported = QDir(files).filePath("Receipt.qvdot");
  {
    const Qel::CPtr<IProject> other = NewDefListProject({"Receipt", "Order"});
    const Qel::CPtr<IDocumentTemplate> receipt = other->GetDocumentDefinitions()->GetAt(0);
    // A new definition may or may not come with a section of its own. The statement below uses the
    // first one if it is there and creates it otherwise, so that "Total" has a section to sit in.
    const Qel::CPtr<ITemplateNodes> sections = receipt->GetTemplateNodes();
    (sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section, "Receipt"))
        ->GetChildNodes()
        ->CreateNode(TNT_Text, "Total");
    ExportDefinitionToFile(*other->GetDocumentDefinitions(), receipt.Get(), exported);
    // The path outlives the project object, so the import further down can read the closed
    // project's file.
    otherProject = other->GetPath().Q();
    other->CloseProject();
  }
  // Files that look like definition files and are not.
  const auto write = [&](const QString& name, const QByteArray& bytes) {
    const QString path = QDir(files).filePath(name);
    // The QFile is closed and flushed when it goes out of scope at the return, so the bytes are on
    // disk before anybody uses the path.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  };
  QByteArray head;
  {
    QFile f(exported);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // Takes at most the first 4096 bytes of the genuine export. The truncated file therefore
    // starts as a real one does and breaks off later, which a check of the beginning alone would
    // not notice.
    head = f.read(4096);
  }
  const QString fifo = QDir(files).filePath("pipe.qvdot");
  // Opening a pipe for reading blocks until somebody opens it for writing, and nobody does here.
  // An import that simply opened the path would hang the test.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QDir(files).mkdir("folder.qvdot");
  // Covers empty content, wrong content, a cut-off file, a pipe, a folder and a path that does not
  // exist. The UTF-16 entry gives its length of 10 because the literal contains zero bytes, and
  // without a length the array would end at the first of them.
  const QStringList hostile = {
      write("empty.qvdot", {}),
      write("text.qvdot", "<definition name=\"x\"/>\n"),
      write("utf16.qvdot", QByteArray("\xff\xfe<\0d\0e\0f\0", 10)),
      write("truncated.qvdot", head),
      write("noise.qvdot", QByteArray(70000, '\x5a')),
      fifo,
      QDir(files).filePath("folder.qvdot"),
      QDir(files).filePath("missing.qvdot"),
  };

  const Qel::CPtr<IProject> project = NewDefListProject({"Invoice"});
  IDocumentTemplatesDB* definitions = project->GetDocumentDefinitions().Get();
  CTemplateListDlg dialog(definitions, nullptr, false);
  CDefListAnswersInstalled chooser;
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use(&boxes);
  // One dialog is used for all the files, so each refusal also has to leave it fit for the next
  // import, ending with the genuine file below.
  for (const QString& bad : hostile) {
    boxes.Clear();
    chooser.answers.file = bad;
    dialog.RunCommand(CTemplateListDlg::ID_IMPORT);
    EXPECT_EQ(DefListNames(definitions), QStringList{"Invoice"}) << bad.toStdString();
    // Exactly one message: none would hide the failure from the user, and a second would report it
    // twice.
    EXPECT_EQ(boxes.Records().size(), 1u) << bad.toStdString() << ": a refusal is reported";
  }
  boxes.Clear();
  chooser.answers.file = exported;
  dialog.RunCommand(CTemplateListDlg::ID_IMPORT);
  EXPECT_TRUE(boxes.Records().empty());
  EXPECT_EQ(DefListNames(definitions), (QStringList{"Invoice", "Receipt"}));
  // The field added in the other project arrives too, so the import brings the content and not
  // just the name.
  EXPECT_TRUE(definitions->GetAt(1)->GetTemplateNodes()->GetAt(0)->GetChildNodes()->FindByName("Total"));
  EXPECT_EQ(DefListRows(dialog.GetList(), CTemplateListCtrl::COL_NAME), (QStringList{"Invoice", "Receipt"}));
  // Another project's file holds a definition of a name the project has: the user is asked before anything is
  // taken. Cancel takes nothing.
  const int64_t receipt = definitions->GetAt(1)->GetId();
  // The id and version together tell the outcomes apart: keeping ours leaves both unchanged, while
  // replacing keeps the id and raises the version.
  const int receiptVersion = definitions->GetAt(1)->GetVersion();
  // This project holds "Receipt" and "Order". Only "Receipt" exists here so far, so the question
  // must name that one alone.
  chooser.answers.file = otherProject;
  // No Clear is needed before this import, as the successful one before it left no records.
  boxes.PushAnswer(Qel::IDCANCEL);
  dialog.RunCommand(CTemplateListDlg::ID_IMPORT);
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_EQ(boxes.Records()[0].text.Q(), Qel::CMessage("MSG_SH_IMPORT_DEFINITION_NAMES_TAKEN",
                                                       QFileInfo(otherProject).fileName(), QString("\"Receipt\""))
                                             .Q());
  EXPECT_EQ(DefListNames(definitions), (QStringList{"Invoice", "Receipt"}));
  EXPECT_EQ(definitions->GetAt(1)->GetVersion(), receiptVersion) << "nothing replaced";
  // No keeps both: the file's definition of the name comes in under a name of its own; ours stays as it was.
  boxes.Clear();
  boxes.PushAnswer(Qel::IDNO);
  dialog.RunCommand(CTemplateListDlg::ID_IMPORT);
  ASSERT_EQ(boxes.Records().size(), 1u);
  // Only the clashing name is altered: "Receipt" is taken and becomes "Receipt (2)", while "Order"
  // is free and comes in as it is.
  EXPECT_EQ(DefListNames(definitions), (QStringList{"Invoice", "Receipt", "Receipt (2)", "Order"}));
  EXPECT_EQ(definitions->GetAt(1)->GetId(), receipt);
  EXPECT_EQ(definitions->GetAt(1)->GetVersion(), receiptVersion);
  EXPECT_EQ(dialog.GetList()->GetSelectedTemplates().GetSize(), 2u) << "the imported definitions are selected";
  // Yes replaces ours of each name the file has (the definition keeps its place, so its documents stay bound).
  boxes.Clear();
  boxes.PushAnswer(Qel::IDYES);
  dialog.RunCommand(CTemplateListDlg::ID_IMPORT);
  ASSERT_EQ(boxes.Records().size(), 1u);
  // "Order" came in with the import before, so now both names of the file clash and the question
  // has to mention it as well.
  EXPECT_TRUE(boxes.Records()[0].text.Q().contains("\"Order\"")) << boxes.Records()[0].text.Q().toStdString();
  // Still four definitions: "Receipt" and "Order" are replaced in place, and "Receipt (2)" matches
  // no name in the file.
  EXPECT_EQ(DefListNames(definitions), (QStringList{"Invoice", "Receipt", "Receipt (2)", "Order"}));
  EXPECT_EQ(definitions->GetAt(1)->GetId(), receipt);
  EXPECT_GT(definitions->GetAt(1)->GetVersion(), receiptVersion) << "replaced";
  const Qel::CArray<Qel::CPtr<IDocumentTemplate>> selected = dialog.GetList()->GetSelectedTemplates();
  ASSERT_EQ(selected.GetSize(), 2u) << "the imported definitions are selected";
  project->CloseProject();
}

TEST(DocumentDefinitionList, ClosingWhileADefinitionIsCheckedOutAsksUntilTheUserTurnsTheQuestionOff) {
  // The question can be turned off by a stored setting, so the test starts from fresh settings to
  // be sure it is asked.
  AppTest::UseFreshSettings();
  const Qel::CPtr<IProject> project = NewDefListProject({"Invoice", "Claim"});
  const QString path = project->GetPath().Q();
  // The project is closed before its file is changed directly through SQL, and the later
  // OpenProject reads the changed values.
  project->CloseProject();
  {
    // A connection name of its own keeps this apart from other database connections. The block
    // around it destroys the query and the handle before removeDatabase, which Qt requires for the
    // connection to be released.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "deflist-checkout");
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    // Gives the definition with the highest id, here "Claim", a pending version 2 over a published
    // version 1. On reopening, that makes row 1 show as checked out.
    ASSERT_TRUE(
        q.exec("UPDATE qv_definitions SET pending_version = 2, published_version = 1 WHERE id = (SELECT "
               "MAX(id) FROM qv_definitions)"));
    // Ends the statement before the connection is closed, so that it holds no lock on the file.
    q.finish();
    db.close();
  }
  QSqlDatabase::removeDatabase("deflist-checkout");
  project->OpenProject(Qel::CUnicodeString(path));
  CTemplateListDlg dialog(project->GetDocumentDefinitions().Get(), nullptr, false);
  EXPECT_EQ(dialog.GetList()->topLevelItem(1)->text(CTemplateListCtrl::COL_EDITED),
            Qel::CMessage("MSG_SH_TEMPLATE_CHECKED_OUT").Q());
  int asked = 0;
  // Prepares the answer to a message box before accept() is called, because accept() does not
  // return until the box is closed. The timer fires inside the box's own event loop. The returned
  // pointer owns the timer and must live across the call.
  const auto answer = [&](bool ok, bool again) {
    auto* timer = new QTimer;
    // The parameters and the timer pointer are captured by value because the handler runs after
    // this lambda has returned. The counter is captured by reference, as it belongs to the test.
    QObject::connect(timer, &QTimer::timeout, [=, &asked] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Until a message box is the active modal window, nothing is done and the timer tries again
      // 5 ms later.
      if (!box) return;
      // Stopped before the click, so that one prepared answer serves one box and is counted once.
      timer->stop();
      asked++;
      box->checkBox()->setChecked(again);
      box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
    });
    timer->start(5);
    return std::unique_ptr<QTimer>(timer);
  };
  dialog.show();
  {
    // The result needs a name: an unnamed temporary would be destroyed at the end of this
    // statement, and the timer with it, before the box appears.
    const auto a = answer(false, true);
    dialog.accept();
  }
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(dialog.isVisible()) << "Cancel keeps the list open";
  {
    // OK with the check box cleared is the combination that turns the question off. The Cancel
    // above left it checked, so the question came again.
    const auto a = answer(true, false);
    dialog.accept();
  }
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(dialog.isVisible());
  // The default passed here is true, so false proves that a value was really stored.
  EXPECT_FALSE(Qel::CSetup<bool>("Shell\\Dialogs", "ShowUnpublishTemplatesDialog", true).Get());
  dialog.show();
  // No timer is prepared this time. If the box still appeared, nothing would answer it and the
  // test would stop here.
  dialog.accept();
  EXPECT_EQ(asked, 2) << "turned off";
  EXPECT_FALSE(dialog.isVisible());
  project->CloseProject();
}

TEST(DocumentDefinitionList, CopyAndMoveFromTheirButtonsAreStoredInTheProject) {
  const QString folder = QvTest::NewTempDir();
  const Qel::CPtr<IProject> project = NewDefListProject({"Invoice", "Claim", "Receipt"});
  IDocumentTemplatesDB* definitions = project->GetDocumentDefinitions().Get();
  // The three definitions are held by pointer, since their indexes change with the moves below.
  const Qel::CPtr<IDocumentTemplate> invoice = definitions->GetAt(0);
  const Qel::CPtr<IDocumentTemplate> claim = definitions->GetAt(1);
  const Qel::CPtr<IDocumentTemplate> receipt = definitions->GetAt(2);
  FillDefListDefinition(invoice.Get(), folder);
  // Taken before any copying. It serves as the expected content of the copy and, later, as proof
  // that the source did not change.
  const QStringList content = DefListContent(invoice.Get());
  ASSERT_FALSE(content.isEmpty());
  CTemplateListDlg dialog(definitions, nullptr, false);
  dialog.show();
  dialog.activateWindow();
  // The test goes on with real mouse clicks, so the window has to be active first.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  CTemplateListCtrl* list = dialog.GetList();
  // Checks the button before pressing it, since a disabled button ignores a click silently and the
  // failure would only show up later as a wrong list.
  const auto click = [&](int id) {
    QPushButton* button = dialog.CommandButton(id);
    EXPECT_TRUE(button->isEnabled()) << id;
    QTest::mouseClick(button, Qt::LeftButton);
  };

  // Copy: a definition of its own with a name of its own and all the source holds, selected.
  ClickDefListRow(list, 0);
  click(CTemplateListDlg::ID_COPY);
  ASSERT_EQ(DefListNames(definitions), (QStringList{"Invoice", "Claim", "Receipt", "Copy of Invoice"}));
  const Qel::CPtr<IDocumentTemplate> copy = definitions->GetAt(3);
  EXPECT_NE(copy->GetId(), invoice->GetId());
  EXPECT_NE(copy->GetIdentity(), invoice->GetIdentity());
  EXPECT_EQ(DefListContent(copy.Get()), content);
  ASSERT_EQ(list->GetSelectedTemplates().GetSize(), 1u);
  // The copy is selected in place of its source, so a following command acts on the copy. The
  // repeated Copy below depends on this.
  EXPECT_EQ(list->GetSelectedTemplates()[0].Get(), copy.Get());
  // Its parts are its own: changing them leaves the source as it was.
  const Qel::CPtr<ITemplateNode> copiedSection = copy->GetTemplateNodes()->FindByName("Front");
  ASSERT_TRUE(copiedSection);
  // Sections get ids of their own in the copy, so nothing keyed by a section's id can mix up copy
  // and source.
  EXPECT_NE(copiedSection->GetId(), invoice->GetTemplateNodes()->FindByName("Front")->GetId());
  copiedSection->GetChildNodes()->CreateNode(TNT_Number, "Tax");
  EXPECT_EQ(DefListContent(invoice.Get()), content);
  // Copied again, each copy gets a name no definition has (whatever its case), and a copy's copy names the copy.
  copy->SetName("COPY OF INVOICE");
  ClickDefListRow(list, 0);
  click(CTemplateListDlg::ID_COPY);
  // The first click copies "Invoice": "Copy of Invoice" is taken apart from its case, so the name
  // becomes "Copy of Invoice (2)". That copy is now selected, so this click copies it and puts
  // "Copy of " before its whole name.
  click(CTemplateListDlg::ID_COPY);
  EXPECT_EQ(DefListNames(definitions), (QStringList{"Invoice", "Claim", "Receipt", "COPY OF INVOICE",
                                                    "Copy of Invoice (2)", "Copy of Copy of Invoice (2)"}));
  // Removes the two extra copies. Both are looked up before the call deletes anything, so indexes
  // 5 and 4 refer to the same list.
  definitions->DeleteTemplates({definitions->GetAt(5), definitions->GetAt(4)});
  copy->SetName("Copy of Invoice");
  ASSERT_EQ(DefListNames(definitions), (QStringList{"Invoice", "Claim", "Receipt", "Copy of Invoice"}));
  ClickDefListRow(list, 3);

  // Move up twice; then down with two rows.
  click(CTemplateListDlg::ID_MOVE_UP);
  // The copy went from fourth to third place, past "Receipt".
  EXPECT_EQ(DefListIds(definitions),
            (std::vector<int64_t>{invoice->GetId(), claim->GetId(), copy->GetId(), receipt->GetId()}));
  // Pressed again without another click on a row: the selection has followed the copy to its new
  // place.
  click(CTemplateListDlg::ID_MOVE_UP);
  EXPECT_EQ(DefListIds(definitions),
            (std::vector<int64_t>{invoice->GetId(), copy->GetId(), claim->GetId(), receipt->GetId()}));
  // Numbers belong to positions and not to definitions, so they still run from 1 to 4 after the
  // moves.
  EXPECT_EQ(DefListRows(list, CTemplateListCtrl::COL_NUMBER), (QStringList{"1", "2", "3", "4"}));
  // Adds "Claim" to the selected copy, so two neighbouring rows, 1 and 2, move together.
  ClickDefListRow(list, 2, Qt::ControlModifier);
  click(CTemplateListDlg::ID_MOVE_DOWN);
  // The two change places with "Receipt" below them and keep their own order.
  EXPECT_EQ(DefListIds(definitions),
            (std::vector<int64_t>{invoice->GetId(), receipt->GetId(), copy->GetId(), claim->GetId()}));
  EXPECT_EQ(list->GetSelectedTemplates().GetSize(), 2u) << "the moved definitions stay selected";
  // With the last row among the selected, down moves nothing at all; so does up with the first row.
  click(CTemplateListDlg::ID_MOVE_DOWN);
  // The buttons stay enabled in both situations, as the click helper checks, so it is the command
  // that declines. The selection of rows 0 and 2 shows that the whole group stays put, even though
  // row 2 alone would have room to move up.
  ClickDefListRow(list, 0);
  ClickDefListRow(list, 2, Qt::ControlModifier);
  click(CTemplateListDlg::ID_MOVE_UP);
  EXPECT_EQ(DefListIds(definitions),
            (std::vector<int64_t>{invoice->GetId(), receipt->GetId(), copy->GetId(), claim->GetId()}));

  // Sorted by another column, the rows are not the project's order: nothing to move.
  ClickDefListHeader(list, CTemplateListCtrl::COL_NAME);
  // Here the buttons themselves are disabled, unlike the edge cases above where pressing them just
  // has no effect.
  EXPECT_FALSE(dialog.CommandButton(CTemplateListDlg::ID_MOVE_UP)->isEnabled());
  EXPECT_FALSE(dialog.CommandButton(CTemplateListDlg::ID_MOVE_DOWN)->isEnabled());
  // By Number descending, up is towards the end of the project's order.
  ClickDefListHeader(list, CTemplateListCtrl::COL_NUMBER);
  // The first click on Number sorts ascending and this second one descending.
  ClickDefListHeader(list, CTemplateListCtrl::COL_NUMBER);
  ASSERT_EQ(DefListRows(list, CTemplateListCtrl::COL_NUMBER), (QStringList{"4", "3", "2", "1"}));
  // The bottom row is now number 1, "Invoice".
  ClickDefListRow(list, 3);
  ASSERT_EQ(list->GetSelectedTemplates()[0].Get(), invoice.Get());
  click(CTemplateListDlg::ID_MOVE_UP);
  // Moving up one displayed row takes "Invoice" from position 1 to position 2 of the project, so
  // "Receipt" becomes first.
  EXPECT_EQ(DefListIds(definitions),
            (std::vector<int64_t>{receipt->GetId(), invoice->GetId(), copy->GetId(), claim->GetId()}));
  dialog.hide();

  // All of it is in the project file.
  const QString path = project->GetPath().Q();
  project->CloseProject();
  project->OpenProject(Qel::CUnicodeString(path));
  IDocumentTemplatesDB* reopened = project->GetDocumentDefinitions().Get();
  EXPECT_EQ(DefListNames(reopened), (QStringList{"Receipt", "Invoice", "Copy of Invoice", "Claim"}));
  EXPECT_EQ(DefListContent(reopened->GetAt(1).Get()), content);
  QStringList copied = content;
  // The copy's first entry is its section, which had "Tax" added after "Total". With that one
  // difference, the stored copy must equal the source's content.
  copied[0].replace("[Total]", "[Total,Tax]");
  EXPECT_EQ(DefListContent(reopened->GetAt(2).Get()), copied);
  project->CloseProject();
}

// The list's context menu, opened on the rows as a right click opens it, choosing the command's item.
void ChooseFromDefListMenu(CTemplateListCtrl* list, Wex::UINT command, QStringList* disabled = nullptr) {
  // The driver stands in for showing the menu: it is given the menu and returns the action to run,
  // or null to choose nothing. It captures local variables by reference, so it must not stay
  // installed after this function returns.
  const Wex::TPopupMenuDriver previous = Wex::SetPopupMenuDriver([&](QMenu* menu) -> QAction* {
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
      if (!action->isSeparator() && !action->isEnabled() && disabled) *disabled << action->text();
      // A disabled item is not chosen even when it carries the command, so nothing runs, just as
      // for a user.
      if (Wex::GetActionCommand(action) == command && action->isEnabled()) chosen = action;
    }
    return chosen;
  });
  // Needs at least one selected row, since front() of an empty list is undefined. The menu is
  // opened on a row already selected, so that the selection is kept.
  const QPoint at = list->visualItemRect(list->selectedItems().front()).center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
  // sendEvent is synchronous: the menu has been built, answered and its handler run before the
  // earlier driver is put back below.
  QApplication::sendEvent(list->viewport(), &event);
  Wex::SetPopupMenuDriver(previous);
}

// Counts the rows of qv_named whose list is none of 0, 1 and 2, reading the project file directly.
// The result is -1 if the file cannot be opened or queried, so a failure is not mistaken for zero
// rows. Callers close the project first.
int DefListSnapshotRows(const QString& path) {
  int count = -1;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "deflist-snapshots");
    db.setDatabaseName(path);
    // Read-only, so the check cannot change the file or create one at a wrong path. The option
    // takes effect only if set before open().
    db.setConnectOptions("QSQLITE_OPEN_READONLY");
    if (db.open()) {
      QSqlQuery q(db);
      if (q.exec("SELECT COUNT(*) FROM qv_named WHERE list NOT IN (0, 1, 2)") && q.next()) count = q.value(0).toInt();
    }
  }
  QSqlDatabase::removeDatabase("deflist-snapshots");
  return count;
}

TEST(DocumentDefinitionList, OpenChecksOutAndDiscardOrPublishFromTheMenuAndButtonEndItKeptInTheFile) {
  QvTest::CScriptedMessages messages;
  const QString folder = QvTest::NewTempDir();
  const Qel::CPtr<IProject> project = NewDefListProject({"Invoice", "Claim"});
  const QString path = project->GetPath().Q();
  IDocumentTemplatesDB* definitions = project->GetDocumentDefinitions().Get();
  Qel::CPtr<IDocumentTemplate> invoice = definitions->GetAt(0);
  FillDefListDefinition(invoice.Get(), folder);
  const QStringList content = DefListContent(invoice.Get());
  // The field's id is kept because its name is changed below. The id is what ties the document's
  // value to the field.
  const int64_t total = invoice->GetTemplateNodes()->FindByName("Total")->GetId();
  // A document read by the definition: its value stays bound to the field through it all.
  const Qel::CPtr<IDocument> document = project->GetBatches()->AddNew("Monday")->GetDocuments()->AddNew("One");
  document->SetTemplate(invoice.Get(), 0, 0);
  document->SetFieldValue(total, "12", FVT_Text, true, {});

  // Nothing checked out: neither command is offered.
  const auto open = [&] {
    // Each use needs the first definition not to be checked out. It opens a new list, presses Open
    // and leaves a closed dialog that names the chosen definition; callers then check the
    // check-out itself.
    CTemplateListDlg dialog(definitions, nullptr, true);
    dialog.show();
    ClickDefListRow(dialog.GetList(), 0);
    EXPECT_FALSE(dialog.CommandButton(CTemplateListDlg::ID_PUBLISH)->isEnabled());
    EXPECT_FALSE(dialog.CommandButton(CTemplateListDlg::ID_DISCARD)->isEnabled());
    QTest::mouseClick(dialog.CommandButton(CTemplateListDlg::ID_OPEN), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.GetTemplateToOpen().Get(), definitions->GetAt(0).Get());
  };
  open();
  ASSERT_TRUE(definitions->IsCheckedOut(0)) << "opening checks it out";
  // Only the opened definition is checked out, not its neighbour.
  EXPECT_FALSE(definitions->IsCheckedOut(1));
  // What the editor does to it.
  invoice->GetTemplateNodes()->FindById(total)->SetName("Sum");
  // A rename and an added field give the later discard two kinds of change to undo.
  invoice->GetTemplateNodes()->FindByName("Front")->GetChildNodes()->CreateNode(TNT_Number, "Tax");
  ASSERT_NE(DefListContent(invoice.Get()), content);

  {
    CTemplateListDlg dialog(definitions, nullptr, true);
    dialog.show();
    CTemplateListCtrl* list = dialog.GetList();
    EXPECT_EQ(list->topLevelItem(0)->text(CTemplateListCtrl::COL_EDITED),
              Qel::CMessage("MSG_SH_TEMPLATE_CHECKED_OUT").Q());
    // Both rows: publishing is offered (one is checked out), discarding is not (the other is not).
    ClickDefListRow(list, 0);
    ClickDefListRow(list, 1, Qt::ControlModifier);
    QStringList disabled;
    // Discard is disabled for this selection, so nothing is chosen and no question comes up. The
    // call serves to collect the texts of the disabled items.
    ChooseFromDefListMenu(list, CTemplateListDlg::ID_DISCARD, &disabled);
    EXPECT_TRUE(disabled.contains(Qel::CMessage("MNU_SH_TEMPLATE_LIST_DISCARD").Q()));
    EXPECT_TRUE(dialog.CommandButton(CTemplateListDlg::ID_PUBLISH)->isEnabled());
    // No at the question leaves it as it is.
    ClickDefListRow(list, 1, Qt::ControlModifier);
    // The second Ctrl click on row 1 took it out of the selection again, leaving the checked-out
    // definition alone.
    ASSERT_EQ(list->GetSelectedTemplates().GetSize(), 1u);
    messages.Handler().PushAnswer(Qel::IDNO);
    ChooseFromDefListMenu(list, CTemplateListDlg::ID_DISCARD);
    EXPECT_TRUE(definitions->IsCheckedOut(0));
    messages.Handler().PushAnswer(Qel::IDYES);
    ChooseFromDefListMenu(list, CTemplateListDlg::ID_DISCARD);
    EXPECT_FALSE(definitions->IsCheckedOut(0));
    EXPECT_TRUE(list->topLevelItem(0)->text(CTemplateListCtrl::COL_EDITED).isEmpty());
    dialog.hide();
  }
  EXPECT_TRUE(invoice->IsDeleted()) << "the list holds the definition read afresh";
  // Discarding replaced the object in the list, so the old pointer is let go and the definition
  // fetched anew before it is used further.
  invoice = definitions->GetAt(0);
  EXPECT_EQ(DefListContent(invoice.Get()), content) << "as it was when it was opened";
  ASSERT_TRUE(invoice->GetTemplateNodes()->FindById(total));
  EXPECT_EQ(invoice->GetTemplateNodes()->FindById(total)->GetName().Q(), "Total") << "under its own key";
  // The value is found by the same id as before, so the document did not lose its field when the
  // definition was read again.
  EXPECT_EQ(document->GetFieldValue(total)->GetText().Q(), "12");

  // Opened again, changed, published with the button: the change stays, the check-out ends.
  open();
  ASSERT_TRUE(definitions->IsCheckedOut(0));
  // The same kind of change as before, but this time it is to be kept.
  invoice->GetTemplateNodes()->FindByName("Front")->GetChildNodes()->CreateNode(TNT_Number, "Tax");
  {
    CTemplateListDlg dialog(definitions, nullptr, true);
    dialog.show();
    ClickDefListRow(dialog.GetList(), 0);
    messages.Handler().PushAnswer(Qel::IDYES);
    QTest::mouseClick(dialog.CommandButton(CTemplateListDlg::ID_PUBLISH), Qt::LeftButton);
    EXPECT_FALSE(dialog.CommandButton(CTemplateListDlg::ID_PUBLISH)->isEnabled());
    dialog.hide();
  }
  EXPECT_FALSE(definitions->IsCheckedOut(0));
  // In contrast to discarding, publishing keeps the same object, so the pointer stays usable.
  EXPECT_FALSE(invoice->IsDeleted());
  EXPECT_GT(invoice->GetPublishedVersion(), 0);
  // The published version has caught up with the current one, so no change is left pending.
  EXPECT_EQ(invoice->GetPublishedVersion(), invoice->GetVersion());
  // Any message other than the two confirmations, such as an error report, fails here even if the
  // results above were right.
  for (const auto& record : messages.Records())
    EXPECT_TRUE(record.text.Q() == Qel::CMessage("MSG_SH_DISCARD_TEMPLATE_CHANGES_CONFIRM").Q() ||
                record.text.Q() == Qel::CMessage("MSG_SH_PUBLISH_TEMPLATE_CONFIRM").Q())
        << record.text.Q().toStdString();

  // Reopened: published, nothing checked out, the change there, no snapshot left behind.
  project->CloseProject();
  // Read while the project is closed, after one discard and one publish, so neither way of ending
  // a check-out may leave rows behind.
  EXPECT_EQ(DefListSnapshotRows(path), 0);
  project->OpenProject(Qel::CUnicodeString(path));
  IDocumentTemplatesDB* reopened = project->GetDocumentDefinitions().Get();
  EXPECT_FALSE(reopened->IsCheckedOut(0));
  EXPECT_GT(reopened->GetAt(0)->GetPublishedVersion(), 0);
  ASSERT_TRUE(reopened->GetAt(0)->GetTemplateNodes()->FindByName("Tax"));
  // The document's value is still found by the original field id once everything has been read
  // from the file.
  EXPECT_EQ(project->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0)->GetFieldValue(total)->GetText().Q(), "12");
  project->CloseProject();
}

TEST(DocumentDefinitionList, ACheckOutKeptInTheFileIsDiscardedByASecondProgramAndTheFirstReadsItBack) {
  QvTest::CScriptedMessages messages;
  const QString folder = QvTest::NewTempDir();
  const Qel::CPtr<IProject> first = NewDefListProject({"Invoice"});
  const QString path = first->GetPath().Q();
  FillDefListDefinition(first->GetDocumentDefinitions()->GetAt(0).Get(), folder);
  // Recorded before the first check-out, so it is the state the discard has to bring back.
  const QStringList content = DefListContent(first->GetDocumentDefinitions()->GetAt(0).Get());
  CheckOutDefinition(*first->GetDocumentDefinitions(), first->GetDocumentDefinitions()->GetAt(0).Get());
  // Checked out twice: the state it was first checked out from stays the one to go back to.
  first->GetDocumentDefinitions()->GetAt(0)->GetRegistrationParameterDefs()->Add("Later");
  // "Later" was added between the two check-outs. If this second one recorded a new starting
  // state, the discard would bring back "param Later" and the comparison at the end would fail.
  CheckOutDefinition(*first->GetDocumentDefinitions(), first->GetDocumentDefinitions()->GetAt(0).Get());
  // Closing does not end the check-out, and it also leaves the file free for the second workspace.
  first->CloseProject();

  // The second program finds it checked out in the file and discards its changes from the list.
  const Qel::CPtr<IProject> second = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  // A separate workspace object in the same process plays the second program. It knows about the
  // check-out only what the file tells it.
  second->OpenProject(Qel::CUnicodeString(path));
  ASSERT_TRUE(second->GetDocumentDefinitions()->IsCheckedOut(0));
  {
    CTemplateListDlg dialog(second->GetDocumentDefinitions().Get(), nullptr, false);
    dialog.show();
    ClickDefListRow(dialog.GetList(), 0);
    messages.Handler().PushAnswer(Qel::IDYES);
    EXPECT_TRUE(dialog.CommandButton(CTemplateListDlg::ID_DISCARD)->isEnabled());
    QTest::mouseClick(dialog.CommandButton(CTemplateListDlg::ID_DISCARD), Qt::LeftButton);
    // Exactly one record means that the discard asked its question and reported no failure.
    ASSERT_EQ(messages.Records().size(), 1u)
        << "only the question: " << messages.Records().back().text.Q().toStdString();
    dialog.hide();
  }
  second->CloseProject();
  first->OpenProject(Qel::CUnicodeString(path));
  EXPECT_FALSE(first->GetDocumentDefinitions()->IsCheckedOut(0));
  // The first object reads the file again and finds the state from before both check-outs, without
  // "Later".
  EXPECT_EQ(DefListContent(first->GetDocumentDefinitions()->GetAt(0).Get()), content);
  first->CloseProject();
  EXPECT_EQ(DefListSnapshotRows(path), 0);
}

TEST(DocumentDefinitionList, ToolsDocumentDefinitionsShowsTheListOfTheOpenProject) {
  EXPECT_TRUE(AppTest::RunWithNewProject("Definitions", [&](CLumoApp&, CMainFrame& frame, const QString&) {
    IDocumentTemplatesDB* definitions = GetCurrentProject()->GetWorkspace()->GetDocumentDefinitions().Get();
    // Added through the engine before the list opens, so the dialog has a row to show.
    definitions->AddNew("Invoice");
    constexpr Wex::UINT kDocumentDefinitions = 40734;
    // Asks the main frame for the command's state as a menu does before it is shown. The command
    // is sent only if it is enabled.
    Wex::CCmdUI ui(kDocumentDefinitions);
    ui.DoUpdate(&frame, true);
    ASSERT_TRUE(ui.IsEnabled());
    QStringList shown;
    // Installed before the command is sent, because the New command runs while the dialog is open
    // and takes its name from here.
    CDefListAnswersInstalled chooser;
    chooser.answers.name = "Claim";
    QTimer timer;
    // OnCmdMsg does not return while the dialog is open, so the timer works the dialog from inside
    // its event loop. The references stay valid because the timer and the captured variables live
    // in the same scope around that call.
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<CTemplateListDlg*>(QApplication::activeModalWidget());
      if (!dialog) return;
      timer.stop();
      // Read before New runs, so it holds only what the list showed on opening: "Invoice" without
      // "Claim".
      shown = DefListRows(dialog->GetList(), CTemplateListCtrl::COL_NAME);
      dialog->RunCommand(CTemplateListDlg::ID_NEW);
      // Closes the dialog, which ends its event loop and lets OnCmdMsg return.
      dialog->accept();
    });
    timer.start(5);
    frame.OnCmdMsg(kDocumentDefinitions, Wex::CN_COMMAND, nullptr);
    EXPECT_EQ(shown, QStringList{"Invoice"});
    // The definition made in the dialog went into the open project itself, as the pointer taken
    // before the command sees it.
    EXPECT_EQ(DefListNames(definitions), (QStringList{"Invoice", "Claim"}));
  }));
}

}  // namespace QV_FILE_NS
