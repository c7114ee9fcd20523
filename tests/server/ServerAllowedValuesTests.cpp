// A field's allowed values from a column of the server test area's PostgreSQL: the source dialog lists its schemas,
// tables and columns (one whose name holds a quote), the password typed for it goes to the keyring and never into
// the project, another station reads the source as kept, and a value outside the column is an error.

#include "AllowedValuesSource.h"
#include "Dialogs/DataTypePage/AllowedValuesSourceDialog.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineDataTypes.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "FieldText.h"
#include "ModalAnswer.h"
#include "Shared/Keyring.h"
#include "Shared/StorageSettings.h"
#include "TestSupport.h"
#include "server/PgConnection.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "ServerStation.h"

namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Looks through all descendants of type T for the one whose "ctrlId" property holds the dialog's
// control number. A miss is recorded as a failure with the number, which tells which control the
// dialog lacks.
template <class T>
T* Control(QWidget* window, int id) {
  for (T* w : window->findChildren<T*>())
    if (w->property("ctrlId").toInt() == id) return w;
  ADD_FAILURE() << "no control " << id;
  return nullptr;
}

// Picks an entry by its data, not its visible text. Qt emits activated only when a user chooses,
// so setCurrentIndex alone would not reach a dialog listening for that signal; it is emitted by
// hand. The ASSERT leaves only this helper, and the calling test goes on with the failure
// recorded.
void Choose(QComboBox* combo, const QVariant& data) {
  const int index = combo->findData(data);
  ASSERT_GE(index, 0) << data.toString().toStdString();
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

}  // namespace

TEST(ServerInsideAllowedValues, APostgresColumnIsListedKeptWithoutItsPasswordAndChecked) {
  if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE"))
    GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
  if (!CKeyring::IsAvailable())
    GTEST_SKIP() << "no Secret Service on the session bus; run the tests through scripts/with-keyring";
  RegisterEngineClasses();
  RegisterSettingsPages();
  QvTest::CScriptedMessages messages;
  // The names are awkward on purpose: the table holds a semicolon and a space, the column an
  // apostrophe and double quotes, so each query must quote them properly. Doubled quotes in SQL
  // stand for one, which makes the column it's "name", as in the variable below. The tables belong
  // to the administrator, so valda can read the list only through the grants.
  QvServerTest::Admin().ExecScript(
      "CREATE ROLE valda LOGIN PASSWORD 'valda-pass' IN ROLE qv_setup;"
      "CREATE SCHEMA lists;"
      "CREATE TABLE lists.\"colours; all\" (id int, \"it's \"\"name\"\"\" text);"
      "INSERT INTO lists.\"colours; all\" VALUES (1, 'red'), (2, 'green'), (3, NULL);"
      "GRANT USAGE ON SCHEMA lists TO valda; GRANT SELECT ON lists.\"colours; all\" TO valda;");
  const QString port = qEnvironmentVariable("PGPORT");
  const QString column = "it's \"name\"";

  // The source as a person makes it: the connection dialog with the password, then schema, table and column.
  CStorageSettings settings{Qel::CUnicodeString()};
  settings.SetStorageType(CStorageSettings::ST_Database);
  CAllowedValuesSourceDialog dialog(nullptr, settings);
  // Set up before DoModal, which does not return until the dialog is closed: the answer has to be
  // waiting when the window opens.
  QvTest::CModalAnswer answer("IDD_SH_ALLOWED_VALUES_EXTERNAL_SOURCE", [&](QWidget* window) {
    // The connection dialog is opened from inside the first one, so its answer is prepared here,
    // ahead of the click that opens it.
    QvTest::CModalAnswer connect("IDD_SH_SOURCE_CONNECTION", [&](QWidget* c) {
      Choose(Control<QComboBox>(c, 2130), QString("QPSQL"));
      Control<QLineEdit>(c, 2131)->setText("localhost");
      Control<QLineEdit>(c, 2132)->setText(port);
      Control<QLineEdit>(c, 2133)->setText("qvserver");
      Control<QLineEdit>(c, 2134)->setText("valda");
      Control<QLineEdit>(c, 2135)->setText("valda-pass");
      Control<QPushButton>(c, 1)->click();
    });
    Control<QPushButton>(window, 2119)->click();
    // The click returns only after the connection dialog has closed, so the count is final here.
    EXPECT_EQ(connect.Answered(), 1);
    EXPECT_FALSE(Control<QLineEdit>(window, 2118)->text().contains("valda-pass")) << "the password is never shown";
    // Chosen from the schema down, because tables are listed for a schema and columns for a table.
    Choose(Control<QComboBox>(window, 2120), QString("lists"));
    Choose(Control<QComboBox>(window, 2121), QString("colours; all"));
    Choose(Control<QComboBox>(window, 2122), column);
    Control<QPushButton>(window, 1)->click();
  });
  ASSERT_EQ(dialog.DoModal(), Qel::IDOK);
  ASSERT_TRUE(dialog.WriteTo(settings));
  const QString source = settings.GetXmlText().Q();
  EXPECT_FALSE(source.contains("valda-pass"));
  // The source holds a key in place of the password; the password itself is in the keyring, where
  // the key finds it.
  EXPECT_TRUE(source.contains("Password Key"));

  // Kept with a field of a server project; another station reads it and checks with it.
  const QString folder = QvTest::NewTempDir();
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QString file = QDir(folder).filePath("page.png");
  ASSERT_TRUE(image.save(file));
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(folder, "Colours", 0);
  {
    Qel::CPtr<IDocumentTemplate> form = local->GetDocumentDefinitions()->AddNew("Paint");
    Qel::CPtr<ITemplateNodes> sections = form->GetTemplateNodes();
    // A section is created only if the new definition has none, so that GetAt(0) below has one to
    // return.
    if (sections->GetCount() == 0) sections->CreateNode(TNT_Section, "S0");
    auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get());
    section->GetPageTemplates()->AddNew(file)->GetBlocks()->CreateField(TNT_Text, {Qel::CRect(10, 20, 150, 40)},
                                                                        "Colour");
  }
  // The upload returns the address of the project on the server, and both stations below open it
  // by that address.
  const QString address =
      local
          ->UploadToServer(QvServerTest::StationAs(QStringLiteral("postgresql://localhost:%1/qvserver").arg(port),
                                                   "valda", "valda-pass")
                               .Get(),
                           "Colours")
          .Q();
  local->CloseProject();
  {
    Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    station->OpenServerProject(QvServerTest::StationAs(address, "valda", "valda-pass").Get());
    const Qel::CPtr<ITemplateNode> field =
        station->GetDocumentDefinitions()->GetAt(0)->GetTemplateNodes()->FindByName("Colour");
    // Set through a station after the upload, so the test covers a change written to a project
    // that is already on the server.
    field->GetDataTypeParams()->GetTextValueDef()->SetAllowedValuesSource(Qel::CUnicodeString(source));
    station->CloseProject();
  }
  // No password anywhere in the server's definition rows, in whichever schema the project keeps them.
  {
    int withKey = 0, withPassword = 0;
    const auto schemas = QvServerTest::Admin().Exec(
        "SELECT table_schema FROM information_schema.tables WHERE table_name = 'qv_template_nodes'");
    // Without this, finding no table at all would leave both counts at 0 and the password check
    // would pass without looking at anything.
    ASSERT_GT(schemas.Rows(), 0);
    for (int i = 0; i < schemas.Rows(); ++i) {
      const QString table = "\"" + schemas.Text(i, 0) + "\".qv_template_nodes";
      withPassword += QvServerTest::Admin()
                          .Exec(("SELECT count(*) FROM " + table + " WHERE data_type_params LIKE '%valda-pass%'")
                                    .toUtf8()
                                    .constData())
                          .Text(0, 0)
                          .toInt();
      withKey += QvServerTest::Admin()
                     .Exec(("SELECT count(*) FROM " + table + " WHERE data_type_params LIKE '%Password Key%'")
                               .toUtf8()
                               .constData())
                     .Text(0, 0)
                     .toInt();
    }
    EXPECT_EQ(withPassword, 0);
    // Exactly one row, that of the Colour field, holds the key. This also shows that the search
    // looks in the column where the source is kept, which gives the password count of 0 its
    // meaning.
    EXPECT_EQ(withKey, 1);
  }
  // The source was already used in this process, so it is forgotten first: the read below is to
  // work as on a station that has only the project and the keyring.
  ForgetAllowedValuesSources();
  Qel::CPtr<IProject> other = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  other->OpenServerProject(QvServerTest::StationAs(address, "valda", "valda-pass").Get());
  const Qel::CPtr<ITemplateNode> field =
      other->GetDocumentDefinitions()->GetAt(0)->GetTemplateNodes()->FindByName("Colour");
  // Only the source comes from the project; everything else in the type is a default for text, so
  // an error found below can be put down to the allowed values.
  CFieldDataType type = CFieldDataType::Defaults(FVT_Text);
  type.text.allowedSource = field->GetDataTypeParams()->GetTextValueDef()->GetAllowedValuesSource().Q();
  EXPECT_EQ(type.text.allowedSource, source);
  const CAllowedValuesRead read = ReadAllowedValuesSource(type.text.allowedSource);
  ASSERT_TRUE(read.ok) << read.error.toStdString();
  // Three rows give two values: the NULL of row 3 is not an allowed value.
  EXPECT_EQ(read.values, (std::vector<QString>{"red", "green"}));
  EXPECT_TRUE(ParseValue("green", type, QLocale::c()).errors.empty());
  // "blue" is in no row, so it gives one entry, and that entry is an error and not a mere warning.
  const CParsedValue outside = ParseValue("blue", type, QLocale::c());
  ASSERT_EQ(outside.errors.size(), 1u);
  EXPECT_TRUE(outside.errors[0].isError);
  other->CloseProject();
}

}  // namespace QV_FILE_NS
