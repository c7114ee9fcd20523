// Exports into databases as a person makes them: the database pane (connection built in the connection dialog,
// its password in the keyring, schemas reselected by exact name, test, preparation) and the batch explorer's
// Export to Database, on an SQLite file and on a PostgreSQL cluster of the test's own; the wizard's pages per type.

#include "BatchExplorerTestHost.h"
#include "BatchExport.h"
#include "DatabaseExport.h"
#include "Exporters.h"
#include "Dialogs/Export/DataFormatOptions.h"
#include "Dialogs/Common/SourceConnectionDialog.h"
#include "Dialogs/Export/DatabaseExportPane.h"
#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/ExportProfiles.h"
#include "Dialogs/Export/ExportTypes.h"
#include "Dialogs/Export/ExportWizard.h"
#include "Dialogs/Export/FileNamingOptions.h"
#include "Dialogs/Common/ForegroundProcessDialog.h"
#include "Dialogs/Export/ScriptExportPane.h"
#include "Dialogs/DataTypePage/TextFieldDataTypePage.h"
#include "Scripts/ScriptEditor.h"
#include "Scripts/SourceEditor.h"
#include "Explorer/Base/BatchExportCommands.h"
#include "EngineDefinitions.h"
#include "EngineDocumentTree.h"
#include "EngineExport.h"
#include "EngineObjects.h"
#include "EngineSync.h"
#include "ExportOptions.h"
#include "QelError.h"
#include "QelSetup.h"
#include "Services/ShellSettings.h"
#include "Shared/ConnectionString.h"
#include "Shared/Keyring.h"
#include "TestSupport.h"
#include "WexApp.h"

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Answers the next modal window of type T with the action, once, from inside its own loop.
template <class T>
class CDbModalAnswer {
public:
  explicit CDbModalAnswer(std::function<void(T&)> action) {
    QObject::connect(&m_timer, &QTimer::timeout, [this, action] {
      auto* dialog = dynamic_cast<T*>(Wex::CWindow::FromHandlePermanent(Wex::CModalState::GetCurrentModalWindow()));
      if (!dialog || m_shown) return;
      ++m_shown;
      action(*dialog);
    });
    m_timer.start(5);
  }
  int Shown() const { return m_shown; }

private:
  QTimer m_timer;
  int m_shown = 0;
};

void Click(Wex::CDialog& dialog, Wex::UINT id) {
  dialog.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(id, Wex::BN_CLICKED), Wex::LPARAM(dialog.GetDlgItem(id)));
}

// The database pane the export settings dialog shows (registered by RegisterExportTypes).
CDatabaseExportOptionsDialog* DbPane(CExportSettingsDialog& dialog) {
  auto* hosted = dynamic_cast<CHostedExportPane*>(dialog.GetPane());
  auto* pane = hosted ? dynamic_cast<CDatabaseExportOptionsDialog*>(hosted->GetHostedDialog()) : nullptr;
  if (!pane) Qel::GenerateInternalError();
  return pane;
}
Qel::CPtr<IDatabaseExportOptions> DbOptions(const CExportSettingsDialog& dialog) {
  return Qel::CheckedCast<IDatabaseExportOptions>(dialog.GetOptions());
}

// A project with a definition of three text fields and documents of it, each with a page, in a batch explorer.
class DatabaseExportPane : public testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    RegisterExportClasses();
    // The program's start-up sets the keyring as the source of the passwords connection strings name.
    RegisterTextFieldDataTypePage();
    // The export settings dialog's database and script panes, as the program registers them at start.
    RegisterExportTypes();
    settings = std::make_unique<CShellSettings>();
    settings->m_batchColumns->Load();
    settings->m_batchExplorerLayout.Empty();
    settings->m_leaveOnErrors = settings->m_leaveOnWarnings = settings->m_leaveOnInfo = false;
    settings->m_dialogFlags.ShowErroneousDocumentExportDialog = false;
    settings->m_skipErroneousDocumentsExport = false;
    Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(false);
    Qel::CRegistryKey::DeleteKey(Qel::STT_User, Qel::GetUserRegistrySection() + "\\Shell\\Options\\Export");
    folder = QvTest::NewTempDir();
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(folder, "Exports", 0);
    definition = workspace->GetDocumentDefinitions()->AddNew("Invoice");
    const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    const Qel::CPtr<ITemplateNode> head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    for (const char* name : {"Customer", "Total", "City"})
      fields.push_back(head->GetChildNodes()->CreateNode(TNT_Text, name));
    batch = workspace->GetBatches()->AddNew("Monday");
  }
  void TearDown() override {
    explorer.Close();
    batch = nullptr;
    if (workspace->IsOpen()) workspace->CloseProject();
    Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(true);
  }
  void AddDocuments(int count) {
    Qel::CArray<Qel::CUnicodeString> files;
    for (int i = 0; i < count; ++i) {
      QImage image(200, 150, QImage::Format_RGB32);
      image.fill(Qt::white);
      const QString path = folder + QStringLiteral("/page%1.png").arg(i);
      image.save(path);
      files.Add(path);
    }
    batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
    for (int i = 0; i < count; ++i) {
      const Qel::CPtr<IDocument> document = Doc(i);
      document->SetTemplate(definition.Get(), 0, 0);
      const QStringList values{QStringLiteral("Customer %1").arg(i), QStringLiteral("%1.00").arg(i * 10),
                               QStringLiteral("Bristol \"%1\"'; --").arg(i)};
      for (size_t f = 0; f < fields.size(); ++f)
        document->SetFieldValue(fields[f]->GetId(), values[int(f)], FVT_Text, true, {});
    }
  }
  Qel::CPtr<IDocument> Doc(int i) const { return batch->GetDocuments()->GetAt(i); }
  Qel::CArray<Qel::CPtr<Qel::IObject>> Docs(std::initializer_list<int> indexes) const {
    Qel::CArray<Qel::CPtr<Qel::IObject>> objects;
    for (int i : indexes) objects.Add(Qel::CPtr<Qel::IObject>(Doc(i).Get()));
    return objects;
  }
  static Qel::CPtr<IDatabaseExportOptions> Options(const QString& connection, const QString& schema = {}) {
    const auto options = Qel::CreateObject<IDatabaseExportOptions>("Pellomar7Controller.DatabaseExportOptions");
    options->SetConnectionString(Qel::CUnicodeString(connection));
    options->SetSchema(Qel::CUnicodeString(schema));
    return options;
  }
  // Prepares the definition's table through the pane's button, as the definition's profile pane offers it.
  void PrepareThroughThePane(IDatabaseExportOptions& options) {
    CDbModalAnswer<CExportSettingsDialog> answer([&](CExportSettingsDialog& dialog) {
      Click(*DbPane(dialog), ExportSettings::CDatabaseConnectionPart::IDC_PREPARE);
      Click(dialog, Qel::IDCANCEL);
    });
    CExportSettingsDialog dialog(nullptr, &options, nullptr, definition.Get(), 0);
    dialog.DoModal();
    ASSERT_EQ(answer.Shown(), 1);
  }
  // The selected documents through the tool bar's Export to Database, its settings confirmed with OK.
  void ExportToDatabase(const Qel::CArray<Qel::CPtr<Qel::IObject>>& documents,
                        const std::function<void(CExportSettingsDialog&)>& inDialog = {}) {
    if (!explorer.frame) explorer.Open(batch.Get());
    explorer.SelectInGrid(documents);
    CDbModalAnswer<CExportSettingsDialog> answer([&](CExportSettingsDialog& dialog) {
      if (inDialog) inDialog(dialog);
      Click(dialog, Qel::IDOK);
    });
    explorer.frame->SendMessage(Wex::WM_COMMAND, ExportToDatabaseCommand, 0);
    ASSERT_EQ(answer.Shown(), 1);
  }
  // The rows of the definition's table: key and the three values, by key.
  std::vector<QStringList> Rows(QSqlDatabase db, const QString& table) {
    std::vector<QStringList> rows;
    QSqlQuery q(db);
    EXPECT_TRUE(
        q.exec(QStringLiteral("SELECT \"RecordID\", \"Customer\", \"Total\", \"City\" FROM %1 ORDER BY 1").arg(table)))
        << q.lastError().text().toStdString();
    while (q.next())
      rows.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return rows;
  }
  // A document's key in the table: its identity in export targets, not its number in the project.
  QString Key(int i) const { return QString::number(ReadExportIdentities(batch.Get(), {Doc(i)}).at(0).number); }
  QStringList Expected(int i) const {
    QStringList row{Key(i)};
    for (const auto& field : fields) row << Export::ExportedFieldText(*Doc(i), field->GetId());
    return row;
  }
  // The rows expected of these documents, in the order of their keys.
  std::vector<QStringList> ExpectedRows(std::initializer_list<int> documents) const {
    std::vector<QStringList> rows;
    for (const int i : documents) rows.push_back(Expected(i));
    std::sort(rows.begin(), rows.end(),
              [](const QStringList& a, const QStringList& b) { return a[0].toLongLong() < b[0].toLongLong(); });
    return rows;
  }

  std::unique_ptr<CShellSettings> settings;
  QvTest::CScriptedMessages messages;
  QString folder;
  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IDocumentTemplate> definition;
  std::vector<Qel::CPtr<ITemplateNode>> fields;
  Qel::CPtr<IBatch> batch;
  BatchExplorerTest::CHost explorer;
};

class CSqliteLook {
public:
  explicit CSqliteLook(const QString& file) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "pane-look");
    db.setDatabaseName(file);
    db.open();
  }
  ~CSqliteLook() {
    QSqlDatabase::database("pane-look", false).close();
    QSqlDatabase::removeDatabase("pane-look");
  }
  QSqlDatabase Db() const { return QSqlDatabase::database("pane-look"); }
};

}  // namespace

TEST_F(DatabaseExportPane, ExportToDatabaseWritesTheSelectedDocumentsIntoThePreparedTableAndMarksThem) {
  AddDocuments(4);
  const QString file = folder + "/export.sqlite";
  const auto options = Options("Provider=QSQLITE;Database=" + file);
  PrepareThroughThePane(*options);
  ASSERT_FALSE(messages.Records().empty());
  EXPECT_EQ(messages.Records().back().text, Qel::CMessage("MSG_SH_DB_TABLE_CREATED", "Invoice"));
  ExportSettings::SaveExportOptionsAsDefault(*options);

  // The dialog starts from the settings the user confirmed; the documents chosen in the grid are written.
  QString shown;
  ExportToDatabase(Docs({0, 2}), [&](CExportSettingsDialog& dialog) {
    shown = DbPane(dialog)->GetDlgItemText(ExportSettings::CDatabaseConnectionPart::IDC_CONNECTION).Q();
    // A batch's export: the explorer chose the documents, not the pane.
    EXPECT_FALSE(DbPane(dialog)->GetDlgItem(CDatabaseExportOptionsDialog::IDC_CORRECT)->isVisible());
  });
  EXPECT_TRUE(shown.contains(file)) << shown.toStdString();
  CSqliteLook look(file);
  EXPECT_EQ(Rows(look.Db(), "\"Invoice\""), ExpectedRows({0, 2}));
  EXPECT_TRUE(Doc(0)->IsExported());
  EXPECT_FALSE(Doc(1)->IsExported());
  EXPECT_TRUE(Doc(2)->IsExported());
  EXPECT_EQ(explorer.window->GetMessageText().Q(),
            Qel::CMessage("MSG_SH_EXPORT_ENDED", "2", "2", Qel::CUnicodeString(shown)).Q());

  // The database refuses document 4's row (by a check of its table: no trigger of the target runs with the export):
  // no row of this export stays, no document is marked.
  {
    QSqlQuery q(look.Db());
    ASSERT_TRUE(q.exec("SELECT sql FROM sqlite_schema WHERE name = 'Invoice'") && q.next());
    QString made = q.value(0).toString();
    made.insert(made.lastIndexOf(')'), ", CONSTRAINT \"refused here\" CHECK (\"Customer\" <> 'Customer 3')");
    q.finish();
    for (const QString& step : {QStringLiteral("ALTER TABLE \"Invoice\" RENAME TO \"Invoice before\""), made,
                                QStringLiteral("INSERT INTO \"Invoice\" SELECT * FROM \"Invoice before\""),
                                QStringLiteral("DROP TABLE \"Invoice before\"")})
      ASSERT_TRUE(q.exec(step)) << q.lastError().text().toStdString();
  }
  ExportToDatabase(Docs({1, 3}));
  EXPECT_EQ(Rows(look.Db(), "\"Invoice\"").size(), 2u);
  EXPECT_FALSE(Doc(1)->IsExported());
  EXPECT_FALSE(Doc(3)->IsExported());
  EXPECT_TRUE(explorer.window->GetMessageText().Q().contains("refused here"))
      << explorer.window->GetMessageText().Q().toStdString();
}

// Export to Database into a new database: without its table the export fails naming it and marks nothing; Prepare
// in the settings the command opens makes the table of the documents' definition, and OK writes the rows.
TEST_F(DatabaseExportPane, ExportToDatabasePreparesTheTablesOfANewDatabaseFromItsOwnSettings) {
  AddDocuments(2);
  const QString file = folder + "/fresh.sqlite";
  ExportSettings::SaveExportOptionsAsDefault(*Options("Provider=QSQLITE;Database=" + file));
  ExportToDatabase(Docs({0, 1}));
  EXPECT_TRUE(explorer.window->GetMessageText().Q().contains("Invoice"))
      << explorer.window->GetMessageText().Q().toStdString();
  EXPECT_FALSE(Doc(0)->IsExported());
  const size_t told = messages.Records().size();
  bool offered = false;
  ExportToDatabase(Docs({0, 1}), [&](CExportSettingsDialog& dialog) {
    const Wex::HWND prepare = DbPane(dialog)->GetDlgItem(ExportSettings::CDatabaseConnectionPart::IDC_PREPARE);
    offered = prepare && prepare->isVisible() && prepare->isEnabled();
    Click(*DbPane(dialog), ExportSettings::CDatabaseConnectionPart::IDC_PREPARE);
  });
  EXPECT_TRUE(offered);
  ASSERT_GT(messages.Records().size(), told);
  EXPECT_EQ(messages.Records()[told].text, Qel::CMessage("MSG_SH_DB_TABLE_CREATED", "Invoice"));
  CSqliteLook look(file);
  EXPECT_EQ(Rows(look.Db(), "\"Invoice\""), ExpectedRows({0, 1}));
  EXPECT_TRUE(Doc(0)->IsExported());
  EXPECT_TRUE(Doc(1)->IsExported());
}

// Export to Database starts from the database settings of the batch's type (here the project's own type, as the
// batch has none) until the user confirms settings for it; from then on from what the user last confirmed for it.
TEST_F(DatabaseExportPane, ExportToDatabaseStartsFromTheBatchTypesOwnDatabaseSettings) {
  AddDocuments(1);
  const QString typeFile = folder + "/type.sqlite", userFile = folder + "/user.sqlite";
  ExportSettings::SaveExportOptionsAsDefault(*Options("Provider=QSQLITE;Database=" + userFile));
  const Qel::CPtr<IBatchType> own = workspace->GetProjectProperties()->GetDefaultBatchType();
  ExportSettings::ForgetDefaultExportOptionsOwner(own->GetId());
  {
    CSyncWriter writer(own.Get());
    own->SetExportOptions(Options("Provider=QSQLITE;Database=" + typeFile).Get());
    writer.CommitWrite();
  }
  const auto shownConnection = [&](bool prepare) {
    QString shown;
    ExportToDatabase(Docs({0}), [&](CExportSettingsDialog& dialog) {
      shown = DbPane(dialog)->GetDlgItemText(ExportSettings::CDatabaseConnectionPart::IDC_CONNECTION).Q();
      if (prepare) Click(*DbPane(dialog), ExportSettings::CDatabaseConnectionPart::IDC_PREPARE);
    });
    return shown;
  };
  const QString first = shownConnection(true);
  EXPECT_TRUE(first.contains(typeFile)) << first.toStdString();
  {
    CSqliteLook look(typeFile);
    EXPECT_EQ(Rows(look.Db(), "\"Invoice\""), ExpectedRows({0}));
  }
  // Confirmed for the type: the next export starts from what the user confirmed.
  EXPECT_EQ(ExportSettings::GetDefaultExportOptionsOwner(), own->GetId());
  ExportSettings::SaveExportOptionsAsDefault(*Options("Provider=QSQLITE;Database=" + userFile), own->GetId());
  messages.Handler().PushAnswer(Qel::IDNO);
  const QString second = shownConnection(false);
  EXPECT_TRUE(second.contains(userFile)) << second.toStdString();
}

// The pane's Mapping over a table with a primary key of its own: the key entry is offered the key column, the
// fields only the others; a table without a key offers every column whose type fits.
TEST_F(DatabaseExportPane, TheMappingOffersAKeyedTablesKeyColumnToTheKeyEntryOnly) {
  const QString file = folder + "/keyed.sqlite";
  {
    CSqliteLook look(file);
    QSqlQuery create(look.Db());
    ASSERT_TRUE(
        create.exec("CREATE TABLE \"Invoice\" (\"DocKey\" TEXT PRIMARY KEY, \"Customer\" TEXT, "
                    "\"Notes\" TEXT)"))
        << create.lastError().text().toStdString();
    ASSERT_TRUE(QSqlQuery(look.Db()).exec("CREATE TABLE \"Loose\" (\"DocKey\" TEXT, \"Notes\" TEXT)"));
  }
  const auto options = Options("Provider=QSQLITE;Database=" + file);
  const auto columnsOffered = [&](int row) {
    QStringList offered;
    CDbModalAnswer<CFieldMappingDlg> mapping([&](CFieldMappingDlg& dialog) {
      if (dialog.BeginEdit(row))
        for (int i = 0; i < dialog.GetEditor()->count(); ++i)
          if (!dialog.GetEditor()->itemData(i).toString().isEmpty() &&
              !dialog.GetEditor()->itemData(i).toString().contains('('))
            offered << dialog.GetEditor()->itemData(i).toString();
      Click(dialog, Qel::IDCANCEL);
    });
    CDbModalAnswer<CExportSettingsDialog> answer([&](CExportSettingsDialog& dialog) {
      Click(*DbPane(dialog), ExportSettings::CDatabaseConnectionPart::IDC_MAPPING);
      Click(dialog, Qel::IDCANCEL);
    });
    CExportSettingsDialog dialog(nullptr, options.Get(), nullptr, definition.Get(), 0);
    dialog.DoModal();
    EXPECT_EQ(mapping.Shown(), 1);
    return offered;
  };
  // The entries: the key first, then Customer, Total, City.
  const auto entries = Qel::CheckedCast<IDatabaseExportOptions>(Qel::DuplicateObject(*options));
  const auto mapper = Export::CreateFieldMapper(*entries, definition.Get());
  mapper->PrepareFieldMappings();
  ASSERT_EQ(entries->GetFieldMappings()->GetAt(0)->GetKind(), FMK_PrimaryKey);
  EXPECT_EQ(columnsOffered(0), QStringList{"DocKey"});
  EXPECT_EQ(columnsOffered(1), (QStringList{"Customer", "Notes"}));
  // The same columns in a table without a key: the field may take any text column.
  definition->SetName("Loose");
  EXPECT_EQ(columnsOffered(1), (QStringList{"DocKey", "Notes"}));
}

namespace {

void PressKey(QWidget* widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

QStringList EditorTexts(CFieldMappingDlg& dialog) {
  QStringList texts;
  for (int i = 0; dialog.GetEditor() && i < dialog.GetEditor()->count(); ++i) texts << dialog.GetEditor()->itemText(i);
  return texts;
}

}  // namespace

// The pane's Mapping as a person uses it: a table of the definition is given a table of the database with F2 and
// the typed name (never the definition's own, which lies above it), a group not exported leaves its fields without
// an editor; Prepare adds the group table's columns and Export Batch writes a row per table row. (Export to
// Database runs the user's settings of the type, which keep no mapping: its rows go into the definition's table.)
TEST_F(DatabaseExportPane, AGroupGetsATableInTheMappingTreeAndExportBatchWritesARowPerInstance) {
  const Qel::CPtr<ITemplateNode> head = definition->GetTemplateNodes()->GetAt(0);
  const Qel::CPtr<ITemplateNode> items = head->GetChildNodes()->CreateNode(TNT_Table, "Items");
  const Qel::CPtr<ITemplateNode> article = items->GetChildNodes()->CreateNode(TNT_Text, "Article");
  const Qel::CPtr<ITemplateNode> extra = head->GetChildNodes()->CreateNode(TNT_Group, "Extra");
  extra->GetChildNodes()->CreateNode(TNT_Text, "Remark");
  const QString file = folder + "/groups.sqlite";
  {
    CSqliteLook look(file);
    ASSERT_TRUE(QSqlQuery(look.Db()).exec("CREATE TABLE \"Invoice\" (\"RecordID\" INTEGER)"));
    ASSERT_TRUE(QSqlQuery(look.Db()).exec("CREATE TABLE \"Lines\" (\"ParentID\" INTEGER, \"Article\" TEXT)"));
  }
  const auto options = Options("Provider=QSQLITE;Database=" + file);
  QStringList itemsOffered;
  QString itemsShown, articleShown, remarkShown;
  bool remarkEditor = true, remarkClickEditor = true;
  CDbModalAnswer<CFieldMappingDlg> mapping([&](CFieldMappingDlg& dialog) {
    auto* tree = qobject_cast<QTreeWidget*>(dialog.GetDlgItem(CFieldMappingDlg::IDC_TREE));
    QTreeWidgetItem* itemsRow = dialog.ItemOfGroup(items->GetId());
    if (!tree || !itemsRow) return Click(dialog, Qel::IDCANCEL);
    // The table's own row: F2 opens the editable list of tables.
    tree->clearSelection();
    itemsRow->setSelected(true);
    PressKey(tree, Qt::Key_F2);
    itemsOffered = EditorTexts(dialog);
    if (!dialog.GetEditor()) return Click(dialog, Qel::IDCANCEL);
    dialog.GetEditor()->setEditText("Lines");
    PressKey(dialog.GetEditor()->lineEdit(), Qt::Key_Return);
    itemsShown = dialog.ItemOfGroup(items->GetId())->text(CFieldMappingDlg::ColumnTarget);
    for (int row = 0; dialog.ItemOfRow(row); ++row)
      if (dialog.ItemOfRow(row)->text(0) == "Article")
        articleShown = dialog.ItemOfRow(row)->text(CFieldMappingDlg::ColumnTarget);
    // The group not exported: its field has no column to choose, by F2 or by a click on its cell.
    tree->clearSelection();
    dialog.ItemOfGroup(extra->GetId())->setSelected(true);
    PressKey(tree, Qt::Key_F2);
    if (dialog.GetEditor()) {
      dialog.GetEditor()->setEditText(QString());
      PressKey(dialog.GetEditor()->lineEdit(), Qt::Key_Return);
    }
    for (int row = 0; dialog.ItemOfRow(row); ++row) {
      QTreeWidgetItem* item = dialog.ItemOfRow(row);
      if (item->text(0) != "Remark") continue;
      remarkShown = item->text(CFieldMappingDlg::ColumnTarget);
      tree->clearSelection();
      item->setSelected(true);
      PressKey(tree, Qt::Key_F2);
      remarkEditor = dialog.GetEditor() != nullptr;
      const QPoint cell(tree->header()->sectionPosition(CFieldMappingDlg::ColumnTarget) + 5,
                        tree->visualItemRect(item).center().y());
      QMouseEvent press(QEvent::MouseButtonPress, cell, tree->viewport()->mapToGlobal(cell), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(tree->viewport(), &press);
      QMouseEvent release(QEvent::MouseButtonRelease, cell, tree->viewport()->mapToGlobal(cell), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(tree->viewport(), &release);
      remarkClickEditor = dialog.GetEditor() != nullptr;
    }
    Click(dialog, Qel::IDOK);
  });
  Qel::CPtr<IDatabaseExportOptions> edited;
  CDbModalAnswer<CExportSettingsDialog> answer([&](CExportSettingsDialog& dialog) {
    Click(*DbPane(dialog), ExportSettings::CDatabaseConnectionPart::IDC_MAPPING);
    Click(*DbPane(dialog), ExportSettings::CDatabaseConnectionPart::IDC_PREPARE);
    Click(dialog, Qel::IDOK);
    edited = DbOptions(dialog);
  });
  CExportSettingsDialog dialog(nullptr, options.Get(), nullptr, definition.Get(), 0);
  dialog.DoModal();
  ASSERT_EQ(mapping.Shown(), 1);
  const QString notExported = Qel::GetMessageText("MSG_SH_EXPORT_NOT_EXPORTED_FIELD").Q();
  EXPECT_EQ(itemsOffered, (QStringList{notExported, Qel::CMessage("MSG_SH_EXPORT_GROUP_IN_TABLE_ABOVE", "Invoice").Q(),
                                       Qel::CMessage("MSG_SH_AUTO_EXPORT_FIELD", "Items").Q(), "Lines"}))
      << "never the definition's table, which lies above";
  EXPECT_EQ(itemsShown, "Lines");
  // A field named automatically keeps its automatic name, the existing column's.
  EXPECT_EQ(articleShown, Qel::CMessage("MSG_SH_AUTO_EXPORT_FIELD", "Article").Q());
  EXPECT_EQ(remarkShown, notExported);
  EXPECT_FALSE(remarkEditor);
  EXPECT_FALSE(remarkClickEditor);
  ASSERT_TRUE(edited);
  // Prepare added the group table's key column and nothing else changed.
  ASSERT_FALSE(messages.Records().empty());
  EXPECT_TRUE(
      messages.Records().back().text.Q().contains(Qel::CMessage("MSG_SH_DB_COLUMNS_ADDED", "Lines", "RecordID").Q()))
      << messages.Records().back().text.Q().toStdString();

  AddDocuments(2);
  for (int d = 0; d < 2; ++d) {
    const Qel::CPtr<IDocumentNodes> sections = Doc(d)->GetRootNode()->GetChildren();
    const Qel::CPtr<IDocumentNodes> fieldsOfHead = sections->GetAt(0)->GetChildren();
    for (int i = 0; i < fieldsOfHead->GetCount(); ++i) {
      if (fieldsOfHead->GetAt(i)->GetName().Q() != "Items") continue;
      const Qel::CPtr<IDocumentNodes> rows = fieldsOfHead->GetAt(i)->GetInstances();
      while (rows->GetCount() > 0) rows->DeleteAt(0);
      for (int r = 0; r <= d; ++r)
        rows->InsertNew(-1)->GetChildren()->GetAt(0)->GetValue()->GetTextObject()->SetText(
            Qel::CUnicodeString(QStringLiteral("Article %1.%2").arg(d).arg(r)), CF_Typed, 0);
    }
  }
  // The definition's database profile, run by Export Batch on the selected documents.
  edited->SetName("Ledger");
  // The documents were never recognised: the profile takes erroneous ones too.
  edited->SetAllowedDocuments(2);
  definition->GetExportProfiles()->Insert(-1, edited.Get());
  explorer.Open(batch.Get());
  explorer.SelectInGrid(Docs({0, 1}));
  EXPECT_TRUE(explorer.frame->ExportWithBatchSettings());
  CSqliteLook look(file);
  QSqlQuery q(look.Db());
  ASSERT_TRUE(q.exec("SELECT \"ParentID\", \"RecordID\", \"Article\" FROM \"Lines\" ORDER BY 1, 2"));
  std::vector<QStringList> lines;
  while (q.next()) lines.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
  // Rows of a group are keyed by their document's identity in export targets.
  const QString first = Key(0), second = Key(1);
  std::vector<QStringList> expected{
      {first, "1", "Article 0.0"}, {second, "1", "Article 1.0"}, {second, "2", "Article 1.1"}};
  std::sort(expected.begin(), expected.end(), [](const QStringList& a, const QStringList& b) {
    return std::make_pair(a[0].toLongLong(), a[1].toInt()) < std::make_pair(b[0].toLongLong(), b[1].toInt());
  });
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(Doc(0)->IsExported() && Doc(1)->IsExported()) << explorer.window->GetMessageText().Q().toStdString();
  (void)article;
}

TEST_F(DatabaseExportPane, AFailedTestIsAWarningWithTheDriversTextAndAnEmptyConnectionIsRefused) {
  const auto options = Options("Provider=QSQLITE;Database=relative/file.sqlite");
  CDbModalAnswer<CExportSettingsDialog> answer([&](CExportSettingsDialog& dialog) {
    Click(*DbPane(dialog), ExportSettings::CDatabaseConnectionPart::IDC_TEST);
    Click(dialog, Qel::IDCANCEL);
  });
  CExportSettingsDialog(nullptr, options.Get(), nullptr, definition.Get(), 0).DoModal();
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_TRUE(messages.Records()[0].text.Q().contains("relative/file.sqlite"))
      << messages.Records()[0].text.Q().toStdString();
  EXPECT_TRUE(messages.Records()[0].type & Qel::MB_ICONEXCLAMATION);

  // A good file: the test says so.
  const auto good = Options("Provider=QSQLITE;Database=" + folder + "/good.sqlite");
  CDbModalAnswer<CExportSettingsDialog> second([&](CExportSettingsDialog& dialog) {
    Click(*DbPane(dialog), ExportSettings::CDatabaseConnectionPart::IDC_TEST);
    Click(dialog, Qel::IDCANCEL);
  });
  CExportSettingsDialog(nullptr, good.Get(), nullptr, definition.Get(), 0).DoModal();
  EXPECT_EQ(messages.Records().back().text.Q(), Qel::GetMessageText("MSG_SH_DB_CONNECTION_TEST_SUCCEEDED").Q());

  // No connection at all: OK keeps the dialog open.
  const auto empty = Options({});
  bool closed = true;
  CDbModalAnswer<CExportSettingsDialog> third([&](CExportSettingsDialog& dialog) {
    Click(dialog, Qel::IDOK);
    closed = !dialog.GetSafeHwnd()->isVisible();
    Click(dialog, Qel::IDCANCEL);
  });
  CExportSettingsDialog(nullptr, empty.Get(), nullptr, definition.Get(), 0).DoModal();
  EXPECT_FALSE(closed);
}

TEST_F(DatabaseExportPane, AScriptPaneRefusesAScriptThatFailsItsCheckAndKeepsOneThatPasses) {
  const auto options = Qel::CreateObject<IScriptExportOptions>("Pellomar7Controller.ScriptExportOptions");
  options->SetScriptLanguage("VBScript");
  options->SetScriptText("MsgBox \"x\"");
  auto* host = dynamic_cast<IScriptHost*>(definition.Get());
  ASSERT_TRUE(host);
  Qel::CPtr<IScriptUnit> unit = host->GetScriptUnits()->FindByName(ExportScriptModuleName);
  // The profile's settings in the export settings dialog, which shows the script pane for a script profile.
  CExportSettingsDialog dialog(nullptr, options.Get(), unit.Get(), definition.Get(), ESM_DefinitionProfile);
  ASSERT_TRUE(dialog.Create(nullptr));
  EXPECT_EQ(dialog.GetShownType(), ExportSettings::ET_Script);
  auto* hosted = dynamic_cast<CHostedExportPane*>(dialog.GetPane());
  ASSERT_TRUE(hosted);
  auto* shown = dynamic_cast<CScriptExportOptionsDialog*>(hosted->GetHostedDialog());
  ASSERT_TRUE(shown);
  CScriptExportOptionsDialog& pane = *shown;
  EXPECT_EQ(pane.IsDlgButtonChecked(ExportSettings::CScriptExportPart::IDC_VBSCRIPT), 1);
  // A stored script in the other language: refused with the check's message, and OK keeps the dialog open.
  EXPECT_FALSE(dialog.ValidateData());
  Click(dialog, Qel::IDOK);
  EXPECT_NE(dialog.GetResult(), Qel::IDOK);
  // Switched to JScript: a script that does not compile is refused, one that compiles is kept.
  pane.CheckDlgButton(ExportSettings::CScriptExportPart::IDC_VBSCRIPT, 0);
  pane.CheckDlgButton(ExportSettings::CScriptExportPart::IDC_JSCRIPT, 1);
  pane.Part().Script().SetText("return (");
  EXPECT_FALSE(dialog.ValidateData());
  // An empty script would send nothing and still mark the documents exported.
  pane.Part().Script().SetText(" \r\n");
  messages.Handler().Clear();
  EXPECT_FALSE(dialog.ValidateData());
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_TRUE(messages.Records()[0].text.Q().contains(Qel::GetMessageText("MSG_EXP_SCRIPT_EMPTY").Q()))
      << messages.Records()[0].text.Q().toStdString();
  pane.Part().Script().SetText("return Document.Name;");
  EXPECT_TRUE(dialog.ValidateData());
  // Edit opens the profile's script first in the editor, the definition's modules beside it (the rules module a
  // copy, read only); what the editor saves is the pane's script.
  ASSERT_TRUE(host->GetScriptUnits()->FindByName(RulesScriptModuleName));
  CDbModalAnswer<CScriptEditor> editor([](CScriptEditor& shown) {
    CSourceEditor* source = shown.GetSourceEditor();
    source->MoveCaret(0, 0);
    source->MoveCaret(source->GetEngineText()->GetLength(), TEF_Shift);
    source->InsertString("return Document.Id;");
    shown.OnSave();
    EXPECT_TRUE(shown.IsSaved());
    shown.OnCancel();
  });
  Click(pane, ExportSettings::CScriptExportPart::IDC_EDIT);
  EXPECT_EQ(editor.Shown(), 1);
  EXPECT_EQ(pane.Part().Script().GetText().Q(), "return Document.Id;");
  pane.Part().Script().SetText("return Document.Name;");
  Click(dialog, Qel::IDOK);
  ASSERT_EQ(dialog.GetResult(), Qel::IDOK);
  const auto saved = Qel::CheckedCast<IScriptExportOptions>(dialog.GetOptions());
  EXPECT_EQ(saved->GetScriptLanguage().Q(), "JScript");
  EXPECT_EQ(saved->GetScriptText().Q(), "return Document.Name;");
  // The dialog worked on a copy: the caller's profile is as it was.
  EXPECT_EQ(options->GetScriptLanguage().Q(), "VBScript");
}

// The pane's File Names button names the image files saved beside the rows: the naming dialog over the image naming,
// its sample in the pane, and the export's files under those names, one per document.
TEST_F(DatabaseExportPane, TheImageFilesAreNamedAsTheFileNamesButtonSetThem) {
  AddDocuments(3);
  const QString file = folder + "/named.sqlite";
  const QString images = QvTest::NewTempDir();
  const auto options = Options("Provider=QSQLITE;Database=" + file);
  PrepareThroughThePane(*options);
  ExportSettings::SaveExportOptionsAsDefault(*options);
  QString sample;
  int named = 0;
  ExportToDatabase(Docs({0, 1, 2}), [&](CExportSettingsDialog& dialog) {
    CDatabaseExportOptionsDialog* pane = DbPane(dialog);
    pane->CheckDlgButton(CDatabaseExportOptionsDialog::IDC_EXPORT_IMAGES, 1);
    pane->CheckDlgButton(CDatabaseExportOptionsDialog::IDC_TO_FOLDER, 1);
    pane->CheckDlgButton(CDatabaseExportOptionsDialog::IDC_TO_DATABASE, 0);
    pane->SetDlgItemText(CDatabaseExportOptionsDialog::IDC_FOLDER, images);
    pane->DoUpdateUI();
    EXPECT_TRUE(pane->GetDlgItem(CDatabaseExportOptionsDialog::IDC_IMAGE_NAMING)->isEnabled());
    EXPECT_FALSE(
        pane->GetDlgItem(CDatabaseExportOptionsDialog::IDC_IMAGE_NAME_SAMPLE)->isVisibleTo(pane->GetSafeHwnd()))
        << "no template yet: each file takes its document's name";
    CDbModalAnswer<CFileNamingOptionsDialog> naming([&](CFileNamingOptionsDialog& dialog) {
      auto* advanced = dynamic_cast<ExportSettings::CAdvancedFileNamingOptionsDialog*>(dialog.GetView());
      if (!advanced) return dialog.OnCancel();
      // Image files of a database export lie in one folder: the naming offers no subfolder.
      advanced->SetDlgItemText(ExportSettings::CAdvancedFileNamingOptionsDialog::IDC_TEMPLATE, "<Batch>-<Source file>");
      Click(dialog, Qel::IDOK);
      if (dialog.IsWindow() && dialog.GetSafeHwnd()->isVisible()) {
        ADD_FAILURE() << "the naming was refused: "
                      << (messages.Records().empty() ? std::string()
                                                     : messages.Records().back().text.Q().toStdString());
        dialog.OnCancel();
      }
    });
    Click(*pane, CDatabaseExportOptionsDialog::IDC_IMAGE_NAMING);
    named = naming.Shown();
    pane->DoUpdateUI();
    sample = pane->GetDlgItemText(CDatabaseExportOptionsDialog::IDC_IMAGE_NAME_SAMPLE).Q();
  });
  ASSERT_EQ(named, 1);
  const auto saving = options->GetImageOptions();
  const QString extension = saving->GetFileExtension(saving->GetFormat()).Q();
  EXPECT_EQ(sample, "<Batch>-<Source file>." + extension);
  QStringList written = QDir(images).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  EXPECT_EQ(written,
            (QStringList{"Monday-page0." + extension, "Monday-page1." + extension, "Monday-page2." + extension}));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Doc(i)->IsExported()) << i;
}

// A script profile of the definition run by Export with the batch's settings: the lines the script reports are
// shown in the run's window, which stays open for them to be read.
TEST_F(DatabaseExportPane, AScriptProfilesReportLinesAreShownAfterExportBatch) {
  AddDocuments(2);
  const auto script = Qel::CreateObject<IScriptExportOptions>("Pellomar7Controller.ScriptExportOptions");
  script->SetName("Notify");
  script->SetScriptLanguage("JScript");
  script->SetScriptText("return 'sent ' + Document.Name;");
  script->SetAllowedDocuments(2);
  definition->GetExportProfiles()->Insert(-1, script.Get());
  explorer.Open(batch.Get());
  explorer.SelectInGrid(Docs({0, 1}));
  QStringList listed;
  bool finishedShown = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* run = dynamic_cast<CForegroundProcessDialog*>(
        Wex::CWindow::FromHandlePermanent(Wex::CModalState::GetCurrentModalWindow()));
    if (!run || run->IsModalActive() || finishedShown) return;
    finishedShown = true;
    Wex::CListCtrl& list = run->GetList();
    for (int row = 0; row < list.GetItemCount(); ++row) listed << list.GetItemText(row, 0).Q();
    run->SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDCANCEL, Wex::BN_CLICKED), 0);
  });
  watch.start(5);
  EXPECT_TRUE(explorer.frame->ExportWithBatchSettings());
  EXPECT_TRUE(finishedShown) << "the run's window closed before its report could be read";
  const QString name = ExportSettings::GetExportProfileDisplayName(*script).Q();
  // Whatever else the run says (a file profile the definition came with), the script's lines are there in order.
  listed = listed.filter(QRegularExpression("^" + QRegularExpression::escape(name) + ": "));
  EXPECT_EQ(listed, (QStringList{Qel::CMessage("MSG_SH_EXPORT_SCRIPT_REPORT", Qel::CUnicodeString(name),
                                               Qel::CUnicodeString("sent " + Doc(0)->GetName().Q()))
                                     .Q(),
                                 Qel::CMessage("MSG_SH_EXPORT_SCRIPT_REPORT", Qel::CUnicodeString(name),
                                               Qel::CUnicodeString("sent " + Doc(1)->GetName().Q()))
                                     .Q()}));
  EXPECT_TRUE(Doc(0)->IsExported());
  EXPECT_TRUE(Doc(1)->IsExported());
}

// ---- the wizard

TEST_F(DatabaseExportPane, TheWizardShowsEachTypesPagesNamesUniquelyAndCopiesTheSelectedProfile) {
  ExportSettings::CExportProfileArray profiles;
  auto* host = dynamic_cast<IScriptHost*>(definition.Get());
  const Qel::CPtr<IScriptUnit> unit = host->GetScriptUnits()->FindByName(ExportScriptModuleName);
  const struct {
    int type;
    bool images;
    QStringList pages;
  } cases[] = {
      {ExportSettings::ET_DataFile,
       false,
       {"IDD_SH_EXPORT_PROFILE_GENERAL_PAGE", "IDD_SH_EXPORT_DESTINATION", "IDD_SH_EXPORT_FILE_FORMAT",
        "IDD_SH_EXPORT_PROFILE_SELECT_NAME_PAGE"}},
      {ExportSettings::ET_DataFile,
       true,
       {"IDD_SH_EXPORT_PROFILE_GENERAL_PAGE", "IDD_SH_EXPORT_DESTINATION", "IDD_SH_EXPORT_FILE_FORMAT",
        "IDD_SH_DATA_EXPORT_IMAGES_FILE", "IDD_SH_EXPORT_IMAGES_FILE_FORMAT",
        "IDD_SH_EXPORT_PROFILE_SELECT_NAME_PAGE"}},
      {ExportSettings::ET_Database,
       false,
       {"IDD_SH_EXPORT_PROFILE_GENERAL_PAGE", "IDD_SH_EXPORT_DB_CONNECTION", "IDD_SH_DATABASE_EXPORT_IMAGES_FILE",
        "IDD_SH_EXPORT_PROFILE_SELECT_NAME_PAGE"}},
      {ExportSettings::ET_Database,
       true,
       {"IDD_SH_EXPORT_PROFILE_GENERAL_PAGE", "IDD_SH_EXPORT_DB_CONNECTION", "IDD_SH_DATABASE_EXPORT_IMAGES_FILE",
        "IDD_SH_EXPORT_IMAGES_FILE_FORMAT", "IDD_SH_EXPORT_PROFILE_SELECT_NAME_PAGE"}},
      {ExportSettings::ET_Script,
       true,
       {"IDD_SH_EXPORT_PROFILE_GENERAL_PAGE", "IDD_SH_EXPORT_SCRIPT", "IDD_SH_EXPORT_PROFILE_SELECT_NAME_PAGE"}},
      {ExportSettings::ET_ImageFile,
       true,
       {"IDD_SH_EXPORT_PROFILE_GENERAL_PAGE", "IDD_SH_IMAGES_EXPORT_IMAGES_FILE", "IDD_SH_EXPORT_IMAGES_FILE_FORMAT",
        "IDD_SH_EXPORT_PROFILE_SELECT_NAME_PAGE"}},
  };
  for (const auto& c : cases) {
    QStringList pages;
    QString name;
    int offered = -1;
    CDbModalAnswer<CExportSettingsWizard> answer([&](CExportSettingsWizard& wizard) {
      Wex::CPropertyPage* general = wizard.GetPage(0);
      auto* type = qobject_cast<QComboBox*>(general->GetDlgItem(2230));
      offered = type->count();
      type->setCurrentIndex(type->findData(c.type));
      general->SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(2230, Wex::CBN_SELCHANGE), Wex::LPARAM(type));
      general->CheckDlgButton(1460, c.images ? 1 : 0);
      // Image files, scripts and web services always carry images: the box is checked and cannot be cleared.
      if (c.type == ExportSettings::ET_Script || c.type == ExportSettings::ET_ImageFile) {
        EXPECT_FALSE(general->GetDlgItem(1460)->isEnabled());
      }
      wizard.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
      pages = wizard.GetPageTemplates();
      // Through every page to the name page; a page that refuses is filled as a person would.
      for (int guard = 0; guard < 10 && !(wizard.GetWizardButtons() & ExportSettings::PSWIZB_FINISH); ++guard) {
        Wex::CPropertyPage* page = wizard.GetActivePage();
        if (page->GetDlgItem(1500)) page->SetDlgItemText(1500, folder);
        if (page->GetDlgItem(ExportSettings::CScriptExportPart::IDC_EDIT)) {
          // The script page: an empty script does not leave it, saying why, and nothing is made of it.
          const int before = wizard.GetActiveIndex();
          messages.Handler().Clear();
          wizard.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
          EXPECT_EQ(wizard.GetActiveIndex(), before);
          ASSERT_EQ(messages.Records().size(), 1u);
          EXPECT_TRUE(messages.Records()[0].text.Q().contains(Qel::GetMessageText("MSG_EXP_SCRIPT_EMPTY").Q()));
          wizard.PressButton(Wex::PSBTN_CANCEL);
          return;
        }
        if (page->GetDlgItem(1617) && page->GetDlgItem(1617)->isEnabled()) page->SetDlgItemText(1617, folder);
        if (page->GetDlgItem(1151)) {
          // The connection page: a profile without a connection does not leave it; one built in the connection
          // dialog does.
          const int before = wizard.GetActiveIndex();
          wizard.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
          EXPECT_EQ(wizard.GetActiveIndex(), before);
          CDbModalAnswer<CSourceConnectionDialog> connect([&](CSourceConnectionDialog& dialog) {
            dialog.SetDlgItemText(CSourceConnectionDialog::IDC_DATABASE_NAME, folder + "/w.sqlite");
            Click(dialog, Qel::IDOK);
          });
          Click(*page, ExportSettings::CDatabaseConnectionPart::IDC_BUILD);
          EXPECT_EQ(connect.Shown(), 1);
        }
        wizard.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
      }
      name = wizard.GetActivePage()->GetDlgItemText(1189).Q();
      wizard.PressWizardButton(CExportSettingsWizard::ID_WIZFINISH);
    });
    CExportSettingsWizard wizard(profiles, definition.Get(), unit.Get(), nullptr);
    const int result = wizard.DoModal(nullptr);
    EXPECT_EQ(offered, 5) << "data file, image file, database, script and the web service (its pages registered)";
    EXPECT_EQ(pages, c.pages) << c.type << " " << pages.join(", ").toStdString();
    if (c.type == ExportSettings::ET_Script) {
      EXPECT_EQ(result, Qel::IDCANCEL);
      continue;
    }
    ASSERT_EQ(result, CExportSettingsWizard::WizardFinish) << c.type;
    EXPECT_EQ(ExportSettings::GetExportTypeIndex(*wizard.GetOptions()), c.type);
    // Unique among the profiles made so far: the caption, then the caption and 2.
    EXPECT_EQ(name, ExportSettings::MakeUniqueExportProfileName(c.type, profiles).Q());
    EXPECT_TRUE(wizard.GetOptions()->IsCritical());
    profiles.push_back(wizard.GetOptions());
  }
  EXPECT_EQ(profiles[1]->GetName().Q(), ExportSettings::GetExportTypeCaption(ExportSettings::ET_DataFile).Q() + " 2");

  // A copy of the selected database profile: its settings, a new name, the same pages.
  const auto selected = Qel::CheckedCast<IDatabaseExportOptions>(profiles[3]);
  selected->SetSchema("main");
  CDbModalAnswer<CExportSettingsWizard> copy([&](CExportSettingsWizard& wizard) {
    Wex::CPropertyPage* general = wizard.GetPage(0);
    EXPECT_EQ(qobject_cast<QComboBox*>(general->GetDlgItem(2230))->currentData().toInt(), ExportSettings::ET_Database);
    for (int guard = 0; guard < 10 && !(wizard.GetWizardButtons() & ExportSettings::PSWIZB_FINISH); ++guard)
      wizard.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    // A name another profile bears is refused; another is taken.
    wizard.GetActivePage()->SetDlgItemText(1189, profiles[0]->GetName());
    wizard.PressWizardButton(CExportSettingsWizard::ID_WIZFINISH);
    EXPECT_TRUE(wizard.GetSafeHwnd()->isVisible());
    wizard.GetActivePage()->SetDlgItemText(1189, "Ledger copy");
    wizard.PressWizardButton(CExportSettingsWizard::ID_WIZFINISH);
  });
  CExportSettingsWizard wizard(profiles, definition.Get(), unit.Get(), selected.Get());
  ASSERT_EQ(wizard.DoModal(nullptr), CExportSettingsWizard::WizardFinish);
  const auto made = Qel::CheckedCast<IDatabaseExportOptions>(wizard.GetOptions());
  EXPECT_EQ(made->GetName().Q(), "Ledger copy");
  EXPECT_EQ(made->GetConnectionString(), selected->GetConnectionString());
  EXPECT_EQ(made->GetSchema().Q(), "main");
  EXPECT_NE(made.Get(), selected.Get());
}

// ---- PostgreSQL: the pane and Export to Database inside a throw-away cluster

TEST(DatabaseExportPanePostgres, InAThrowAwayCluster) {
  if (qEnvironmentVariableIsSet("QV_DBPANE_PG_INSIDE")) GTEST_SKIP() << "already inside the cluster";
  if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) GTEST_SKIP() << "no QPSQL driver (libqt6sql6-psql)";
  int exitCode = 0;
  QString out;
  if (!QvTest::RunInThrowAwayCluster(QStringLiteral("QV_DBPANE_PG_INSIDE"),
                                     QStringLiteral("DatabaseExportPaneInsidePostgres.*"), 300000, &exitCode, &out))
    GTEST_SKIP() << "pg_virtualenv is not installed (Debian package postgresql)";
  EXPECT_EQ(exitCode, 0) << out.toStdString();
  EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ] 1 test"))) << out.toStdString();
}

class DatabaseExportPaneInsidePostgres : public DatabaseExportPane {};

TEST_F(DatabaseExportPaneInsidePostgres, TheKeyringKeepsThePasswordTheStoredSchemaIsReselectedAndRowsAreWritten) {
  if (!qEnvironmentVariableIsSet("QV_DBPANE_PG_INSIDE"))
    GTEST_SKIP() << "runs inside DatabaseExportPanePostgres.InAThrowAwayCluster";
  if (!CKeyring::IsAvailable()) GTEST_SKIP() << "no keyring on this session (scripts/with-keyring)";
  const QString password = qEnvironmentVariable("PGPASSWORD");
  ASSERT_FALSE(password.isEmpty());
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "pane-admin");
    db.setHostName(qEnvironmentVariable("PGHOST"));
    db.setPort(qEnvironmentVariable("PGPORT", "5432").toInt());
    db.setDatabaseName(qEnvironmentVariable("PGDATABASE"));
    db.setUserName(qEnvironmentVariable("PGUSER"));
    db.setPassword(password);
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    QSqlQuery(db).exec("CREATE SCHEMA sales_old");
    QSqlQuery(db).exec("CREATE SCHEMA sales");
  }
  // libpq would take the environment's password: only the keyring may give it here.
  qunsetenv("PGPASSWORD");
  AddDocuments(3);

  // The connection built in the connection dialog, its password typed there.
  const auto options = Options({}, "sales");
  QStringList schemas;
  QString selected, shown;
  CDbModalAnswer<CSourceConnectionDialog> connect([&](CSourceConnectionDialog& dialog) {
    auto* driver = qobject_cast<QComboBox*>(dialog.GetDlgItem(CSourceConnectionDialog::IDC_DRIVER));
    driver->setCurrentIndex(driver->findData("QPSQL"));
    dialog.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(CSourceConnectionDialog::IDC_DRIVER, Wex::CBN_SELCHANGE),
                       Wex::LPARAM(driver));
    dialog.SetDlgItemText(CSourceConnectionDialog::IDC_HOST, qEnvironmentVariable("PGHOST"));
    dialog.SetDlgItemText(CSourceConnectionDialog::IDC_PORT, qEnvironmentVariable("PGPORT", "5432"));
    dialog.SetDlgItemText(CSourceConnectionDialog::IDC_DATABASE_NAME, qEnvironmentVariable("PGDATABASE"));
    dialog.SetDlgItemText(CSourceConnectionDialog::IDC_USER, qEnvironmentVariable("PGUSER"));
    dialog.SetDlgItemText(CSourceConnectionDialog::IDC_PASSWORD, password);
    Click(dialog, Qel::IDOK);
  });
  CDbModalAnswer<CExportSettingsDialog> pane([&](CExportSettingsDialog& dialog) {
    Click(*DbPane(dialog), ExportSettings::CDatabaseConnectionPart::IDC_BUILD);
    auto* combo =
        qobject_cast<QComboBox*>(DbPane(dialog)->GetDlgItem(ExportSettings::CDatabaseConnectionPart::IDC_SCHEMA));
    for (int i = 0; i < combo->count(); ++i) schemas << combo->itemText(i);
    selected = combo->currentText();
    shown = DbPane(dialog)->GetDlgItemText(ExportSettings::CDatabaseConnectionPart::IDC_CONNECTION).Q();
    Click(*DbPane(dialog), ExportSettings::CDatabaseConnectionPart::IDC_PREPARE);
    Click(dialog, Qel::IDOK);
  });
  CExportSettingsDialog dialog(nullptr, options.Get(), nullptr, definition.Get(), 0);
  ASSERT_EQ(dialog.DoModal(), Qel::IDOK);
  ASSERT_EQ(connect.Shown(), 1);
  EXPECT_TRUE(schemas.contains("sales_old") && schemas.contains("sales")) << schemas.join(",").toStdString();
  EXPECT_EQ(selected, "sales") << "exactly the stored schema, not the first that begins with its name";
  EXPECT_FALSE(shown.contains(password));
  const QString stored = DbOptions(dialog)->GetConnectionString().Q();
  EXPECT_FALSE(stored.contains(password)) << stored.toStdString();
  const CConnectionString parsed{Qel::CUnicodeString(stored)};
  EXPECT_EQ(CKeyring::ReadPassword(parsed.GetPasswordKey()).value_or(Qel::CUnicodeString()).Q(), password);
  EXPECT_EQ(messages.Records().back().text, Qel::CMessage("MSG_SH_DB_TABLE_CREATED", "Invoice"));

  // Kept as the user's settings: no stored text holds the password.
  ExportSettings::SaveExportOptionsAsDefault(*DbOptions(dialog));
  const auto kept = Qel::CheckedCast<IDatabaseExportOptions>(
      ExportSettings::ReadDefaultExportOptionsOfType(ExportSettings::ET_Database));
  EXPECT_EQ(kept->GetConnectionString().Q(), stored);
  ExportToDatabase(Docs({0, 1, 2}));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Doc(i)->IsExported()) << i;
  explorer.Close();
  const QString projectPath = workspace->GetPath().Q();
  workspace->CloseProject();
  for (const QString& path : QDir(folder).entryList(QDir::Files)) {
    QFile file(folder + "/" + path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(password.toUtf8())) << path.toStdString();
  }
  {
    QSqlDatabase db = QSqlDatabase::database("pane-admin");
    db.setPassword(password);
    ASSERT_TRUE(db.open());
    std::vector<QStringList> rows = Rows(db, "sales.\"Invoice\"");
    EXPECT_EQ(rows.size(), 3u);
    db.close();
  }
  QSqlDatabase::removeDatabase("pane-admin");

  // A stored schema the database no longer has: named in a warning, nothing selected in its place.
  workspace->OpenProject(Qel::CUnicodeString(projectPath));
  definition = workspace->GetDocumentDefinitions()->GetAt(0);
  const auto gone = Qel::CheckedCast<IDatabaseExportOptions>(Qel::DuplicateObject(*DbOptions(dialog)));
  gone->SetSchema("sales_gone");
  QString afterGone = "x";
  CDbModalAnswer<CExportSettingsDialog> again([&](CExportSettingsDialog& d) {
    afterGone = qobject_cast<QComboBox*>(DbPane(d)->GetDlgItem(ExportSettings::CDatabaseConnectionPart::IDC_SCHEMA))
                    ->currentText();
    Click(d, Qel::IDCANCEL);
  });
  CExportSettingsDialog(nullptr, gone.Get(), nullptr, definition.Get(), 0).DoModal();
  EXPECT_EQ(afterGone, "");
  EXPECT_TRUE(messages.Records().back().text.Q().contains("sales_gone"))
      << messages.Records().back().text.Q().toStdString();
  qputenv("PGPASSWORD", password.toUtf8());
}

}  // namespace QV_FILE_NS
