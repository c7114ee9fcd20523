// Flexible layout descriptions on a server project: the update dialog applies two sections' descriptions as one
// change that another station reads, a bad second file leaves the server's definition as it was, and the undo of
// the update reaches the server too.

#include "Dialogs/Project/UpdateFlexibleDescriptionsDlg.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TestSupport.h"
#include "server/PgConnection.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include "ServerStation.h"
#include "ServerInsideSupport.h"

namespace QvServerTest {
// Uploads a definition with two one-page sections, gives each a layout file in the update dialog,
// and compares the sections as text before and after. The same dump is taken from the station's
// own objects and from a freshly opened workspace, so memory and server are checked against each
// other. Two failing rounds come first and must leave both dumps at the starting value; then a
// good pair is applied, undone and redone. Message boxes go to a scripted handler owned by the
// fixture, which lets the test count them.
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

Qel::CPtr<IServerConnection> FlexSrvStation(const QString& address) {
  return QvServerTest::StationAs(address, "maren", "maren-pass");
}

// The index must be within the definition's nodes. A node that is not a section makes the cast,
// and so the returned pointer, null.
Qel::CPtr<ISectionTemplate> FlexSrvSection(IDocumentTemplate* definition, int index) {
  const Qel::CPtr<ITemplateNode> node = definition->GetTemplateNodes()->GetAt(index);
  return Qel::CPtr<ISectionTemplate>(dynamic_cast<ISectionTemplate*>(node.Get()));
}

// Each section with its mark and its fields with the top-left corners of their blocks.
QStringList FlexSrvDump(IDocumentTemplate* definition) {
  QStringList out;
  for (int s = 0; s < definition->GetTemplateNodes()->GetCount(); ++s) {
    const Qel::CPtr<ISectionTemplate> section = FlexSrvSection(definition, s);
    QString line = section->GetName().Q() + (section->HasFlexibleDescription() ? "*" : "") + ":";
    for (int f = 0; f < section->GetFields()->GetCount(); ++f) {
      const Qel::CPtr<ITemplateNode> field = section->GetFields()->GetAt(f);
      line += " " + field->GetName().Q();
      for (const auto& block : field->GetBlocks())
        line += QStringLiteral("(%1,%2)").arg(block->GetRegion().front().left).arg(block->GetRegion().front().top);
    }
    out << line;
  }
  return out;
}

// The QFile is closed by its destructor on return, so the content is written out before the dialog
// opens the path.
QString FlexSrvWrite(const QString& folder, const QString& name, const QByteArray& bytes) {
  const QString path = QDir(folder).filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
  return path;
}

class ServerInsideFlexibleDescriptions : public testing::Test {
protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE"))
      GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    QvServerTest::Admin();
    QvServerTest::MakeLogins({{"maren", "qv_setup"}});
    // Points user settings at a temporary file, so what the dialog may store does not mix with
    // other settings.
    Qel::SetUserSettingsFile(QvTest::NewTempDir() + "/user.ini");
  }
  // Runs after a skipped SetUp too, and ends the use of the temporary settings file before the
  // next test.
  void TearDown() override { Qel::SetUserSettingsFile({}); }
  // Must stay declared above the switcher, which holds its address: members are destroyed in
  // reverse order, so the switcher goes first.
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use{&boxes};
};

}  // namespace

TEST_F(ServerInsideFlexibleDescriptions, TwoSectionsGoInOneChangeAndABadSecondFileChangesNothing) {
  const QString folder = QvTest::NewTempDir();
  const QString image = QDir(folder).filePath("page.png");
  QImage picture(200, 150, QImage::Format_RGB32);
  picture.fill(Qt::white);
  picture.save(image);
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(QvTest::NewTempDir(), "Flexible", 0);
  {
    Qel::CPtr<IDocumentTemplate> definition = local->GetDocumentDefinitions()->AddNew("Claims");
    // Any sections the new definition came with are deleted, so that Front is at index 0 and Back
    // at index 1, as the later calls assume.
    const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    while (sections->GetCount() > 0) sections->DeleteNodes({sections->GetAt(0)});
    for (const char* name : {"Front", "Back"}) {
      sections->CreateNode(TNT_Section, name);
      // The section just created is the last one, hence count minus one. Its single page is what
      // "page 1" in the layout files refers to.
      FlexSrvSection(definition.Get(), sections->GetCount() - 1)->GetPageTemplates()->AddNew(image);
    }
    FlexSrvSection(definition.Get(), 0)
        ->GetPageTemplates()
        ->GetAt(0)
        ->GetBlocks()
        ->CreateField(TNT_Text, {Qel::CRect(5, 5, 50, 20)}, "Note");
  }
  const QString address = local->UploadToServer(FlexSrvStation(QvServerTest::ServerAddress()).Get(), "Flexible").Q();
  local->CloseProject();

  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(FlexSrvStation(address).Get());
  const Qel::CPtr<IDocumentTemplate> claims = station->GetDocumentDefinitions()->GetAt(0);
  const QStringList before = FlexSrvDump(claims.Get());
  ASSERT_EQ(before, (QStringList{"Front: Note(5,5)", "Back:"}));
  // Opens a new workspace on each call, so the dump is read from the server and not from the
  // station's objects.
  const auto readAnew = [&] {
    Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    reader->OpenServerProject(FlexSrvStation(address).Get());
    const QStringList sections = FlexSrvDump(reader->GetDocumentDefinitions()->GetAt(0).Get());
    reader->CloseProject();
    return sections;
  };

  const QString front = FlexSrvWrite(folder, "front.mld", "flexible-layout 1\nfield text Amount page 1 at 10 10 9 9\n");
  const QString good = FlexSrvWrite(folder, "back.txt", "flexible-layout 1\nfield date Signed page 1 at 20 20 9 9\n");
  // Asks for page 3 although Back has one page. The next file instead names a field Note, which
  // Front already holds.
  const QString bad = FlexSrvWrite(folder, "bad.mld", "flexible-layout 1\nfield date Signed page 3 at 20 20 9 9\n");
  const QString taken = FlexSrvWrite(folder, "taken.mld", "flexible-layout 1\nfield text Note\n");
  CUpdateFlexibleDescriptionsDlg dialog(nullptr, {FlexSrvSection(claims.Get(), 0), FlexSrvSection(claims.Get(), 1)});
  ASSERT_TRUE(dialog.Create(nullptr));
  CUpdatableSectionList& list = dialog.GetList();
  // Chosen once, outside the loop: the valid first file stays in place while the second one
  // varies.
  ASSERT_TRUE(list.ChooseFile(0, Qel::CUnicodeString(front)));
  // A second file that fails when it is read, and one that fails when it is applied.
  for (const QString& second : {bad, taken}) {
    SCOPED_TRACE(second.toStdString());
    ASSERT_TRUE(list.ChooseFile(1, Qel::CUnicodeString(second)));
    // In the second round this also shows that a failed update left the first row checked.
    ASSERT_TRUE(list.GetCheck(0) && list.GetCheck(1));
    EXPECT_FALSE(dialog.UpdateCheckedSections());
    EXPECT_EQ(boxes.Records().size(), 1u);
    // Emptied so that the next round again expects exactly one box.
    boxes.Clear();
    // Front's file is valid by itself, so an unchanged dump means its Amount field was not left
    // behind when the second section failed.
    EXPECT_EQ(FlexSrvDump(claims.Get()), before);
    EXPECT_EQ(readAnew(), before);
  }
  ASSERT_TRUE(list.ChooseFile(1, Qel::CUnicodeString(good)));
  EXPECT_TRUE(dialog.UpdateCheckedSections());
  // Front keeps its old Note and gains Amount at the corner given in its file, 10 10; Back gains
  // Signed at 20 20.
  const QStringList applied{"Front*: Note(5,5) Amount(10,10)", "Back*: Signed(20,20)"};
  EXPECT_EQ(FlexSrvDump(claims.Get()), applied);
  EXPECT_EQ(readAnew(), applied);
  // A successful update clears both check marks, unlike the failed ones above.
  EXPECT_FALSE(list.GetCheck(0) || list.GetCheck(1));
  dialog.DestroyWindow();

  // A single Undo brings both sections back, which holds only if the update was recorded as one
  // step.
  claims->GetUndoStack()->Undo();
  EXPECT_EQ(readAnew(), before);
  claims->GetUndoStack()->Redo();
  EXPECT_EQ(readAnew(), applied);
  station->CloseProject();
}

}  // namespace QV_FILE_NS
