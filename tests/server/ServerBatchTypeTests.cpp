// The batch types of a server project through their sheet and list: the set-up station's edit is written at OK in
// one go, copies and deletions reach the server, and another station that opens the project reads it all.

#include "BatchTypes/BatchTypeWizard.h"
#include "BatchTypes/BatchTypesListDlg.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineScripts.h"
#include "EngineServer.h"
#include "ExportOptions.h"
#include "QelMessage.h"
#include "ServerStation.h"
#include "Services/StationType.h"
#include "TestSupport.h"
#include "server/PgConnection.h"
#include "ServerInsideSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace QvServerTest {
// Builds a project on disk, uploads it, then changes its batch types over a server connection,
// first in the sheet and then in the list dialog. The address the upload returns links the stages:
// each later project object is opened from it, under one login, so the stations differ by object
// and connection and not by user. The last object opens after the editing one has closed and
// checks the names, flags, definition order, parameters and export options.
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerTest::Admin;
using QvServerTest::StationAs;

namespace {

class ServerInsideBatchTypes : public testing::Test {
protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE"))
      GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    RegisterExportClasses();
    Admin();
    // Only a name and a role go in here, while the sign-ins below also pass a password, so a
    // renamed login has to change in both places.
    QvServerTest::MakeLogins({{"bettina", "qv_setup"}});
  }
  static QString Server() { return QvServerTest::ServerAddress(); }
  // Each call makes a project object and a connection of its own, so what it reads does not come
  // from the object that made the edit. The caller closes it.
  static Qel::CPtr<IProject> Open(const QString& address) {
    Qel::CPtr<IProject> project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->OpenServerProject(StationAs(address, "bettina", "bettina-pass").Get());
    return project;
  }
  QvTest::CScriptedMessages messages;
};

}  // namespace

TEST_F(ServerInsideBatchTypes, TheSheetsEditCopiesAndDeletionsAreWhatAnotherStationReads) {
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(QvTest::NewTempDir(), "Typed", 0);
  const Qel::CPtr<IBatchType> claims = local->GetBatchTypes()->AddNew("Claims");
  claims->GetRegistrationParameters()->Add("Client", true);
  local->GetBatchTypes()->AddNew("Orders");
  // Invoice lands at index 0 and Receipt at 1; the sheet later picks them in reverse.
  local->GetDocumentDefinitions()->AddNew("Invoice");
  local->GetDocumentDefinitions()->AddNew("Receipt");
  const QString address =
      local->UploadToServer(StationAs(Server(), "bettina", "bettina-pass").Get(), "Typed on the server").Q();
  local->CloseProject();

  const Qel::CPtr<IProject> setup = Open(address);
  const Qel::CPtr<IBatchTypes> types = setup->GetBatchTypes();
  ASSERT_EQ(types->GetCount(), 2);
  const Qel::CPtr<IBatchType> type = types->FindByName("Claims");
  ASSERT_TRUE(type);
  {
    BatchTypes::CBatchTypeWizard sheet(setup.Get(), type.Get(), ST_Setup);
    sheet.show();
    sheet.GeneralPage()->NameEdit()->setText("Motor claims");
    sheet.GeneralPage()->DescriptionEdit()->setText("Cars only");
    sheet.RecognitionPage()->SecondFlagCheck()->setChecked(true);
    sheet.RecognitionPage()->ListedRadio()->setChecked(true);
    const Qel::CPtr<IDocumentTemplatesDB> definitions = setup->GetDocumentDefinitions();
    // Receipt goes in before Invoice, so the check at the end can tell the chosen order from the
    // project's own.
    sheet.RecognitionPage()->AddDefinitions({definitions->GetAt(1), definitions->GetAt(0)});
    // Another station sees nothing of it before OK.
    const Qel::CPtr<IProject> meanwhile = Open(address);
    // The sheet already holds the new name at this point. Had it been written while typing, the
    // old one would not be found.
    EXPECT_TRUE(meanwhile->GetBatchTypes()->FindByName("Claims"));
    meanwhile->CloseProject();
    sheet.accept();
    EXPECT_EQ(sheet.result(), int(QDialog::Accepted));
  }
  {
    BatchTypes::CBatchTypesListDlg list(types.Get(), ST_Setup);
    list.List()->clearSelection();
    // Rows are picked by their text, so the test does not depend on how the list sorts.
    for (int r = 0; r < list.List()->topLevelItemCount(); ++r)
      list.List()->topLevelItem(r)->setSelected(list.List()->topLevelItem(r)->text(0) == "Motor claims");
    list.OnCopy();
    list.List()->clearSelection();
    for (int r = 0; r < list.List()->topLevelItemCount(); ++r)
      list.List()->topLevelItem(r)->setSelected(list.List()->topLevelItem(r)->text(0) == "Orders");
    // The answer is queued first because the question comes up inside the call below.
    messages.Handler().PushAnswer(Qel::IDYES);
    list.DeleteSelected();
  }
  // The one record is the deletion's question; the sheet and the copy raised no message.
  EXPECT_TRUE(messages.Records().size() == 1u);
  setup->CloseProject();

  const Qel::CPtr<IProject> reader = Open(address);
  QStringList names;
  for (int i = 0; i < reader->GetBatchTypes()->GetCount(); ++i)
    names << reader->GetBatchTypes()->GetAt(i)->GetName().Q();
  // Two types, plus the copy, less Orders.
  EXPECT_EQ(names, (QStringList{"Motor claims", "Motor claims (2)"}));
  for (const char* name : {"Motor claims", "Motor claims (2)"}) {
    const Qel::CPtr<IBatchType> read = reader->GetBatchTypes()->FindByName(name);
    ASSERT_TRUE(read) << name;
    EXPECT_EQ(read->GetDescription(), "Cars only");
    EXPECT_TRUE(read->GetSecondRecognitionFlag());
    EXPECT_TRUE(read->GetUsesDefinitionList());
    const Qel::CPtr<IDocumentTemplatesDB> definitions = reader->GetDocumentDefinitions();
    // The ids come from the reader's own definitions, at positions 1 and 0 as they were added.
    EXPECT_EQ(read->GetDefinitionIds(),
              (std::vector<int64_t>{definitions->GetAt(1)->GetId(), definitions->GetAt(0)->GetId()}));
    ASSERT_EQ(read->GetRegistrationParameters()->GetCount(), 1);
    EXPECT_TRUE(read->GetRegistrationParameters()->IsRequired(0));
    // The test never sets export options, so this covers those a type has without any choice made,
    // on the original and on the copy.
    const Qel::CPtr<IExportOptions> exported = read->GetExportOptions();
    ASSERT_TRUE(exported);
    EXPECT_TRUE(dynamic_cast<IFileExportOptions*>(exported.Get()));
  }
  reader->CloseProject();
}

}  // namespace QV_FILE_NS
