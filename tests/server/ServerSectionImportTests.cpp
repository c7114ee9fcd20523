// Importing sections on a server project: a section of another definition of the project and one of another
// project's file (with its page image) are what another station reads, and undoing them reaches the server too.

#include "Dialogs/Common/SelectSectionDialogs.h"
#include "EngineDefinitionEdits.h"
#include "EngineDefinitionFiles.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "TestSupport.h"
#include "server/PgConnection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "ServerStation.h"
#include "ServerInsideSupport.h"

namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

Qel::CPtr<IServerConnection> SecImportStation(const QString& address) {
  return QvServerTest::StationAs(address, "silje", "silje-pass");
}

Qel::CPtr<ISectionTemplate> SecImportSection(IDocumentTemplate* definition, int index) {
  const Qel::CPtr<ITemplateNode> node = definition->GetTemplateNodes()->GetAt(index);
  return Qel::CPtr<ISectionTemplate>(dynamic_cast<ISectionTemplate*>(node.Get()));
}

Qel::CPtr<IDocumentTemplate> SecImportNamed(IProject* project, const QString& name) {
  const Qel::CPtr<IDocumentTemplatesDB> definitions = project->GetDocumentDefinitions();
  for (int i = 0; i < definitions->GetCount(); ++i)
    if (definitions->GetAt(i)->GetName().Q() == name) return definitions->GetAt(i);
  return nullptr;
}

// Each section with its fields and the bytes of its pages' images (as hex), one line per section.
QStringList SecImportSections(IDocumentTemplate* definition) {
  QStringList out;
  for (int s = 0; s < definition->GetTemplateNodes()->GetCount(); ++s) {
    const Qel::CPtr<ISectionTemplate> section = SecImportSection(definition, s);
    QStringList parts{section->GetName().Q()};
    for (int f = 0; f < section->GetFields()->GetCount(); ++f) parts << section->GetFields()->GetAt(f)->GetName().Q();
    for (int p = 0; p < section->GetPageTemplates()->GetCount(); ++p)
      parts << QString(
          QCryptographicHash::hash(section->GetPageTemplates()->GetAt(p)->GetImageData(), QCryptographicHash::Sha1)
              .toHex());
    out << parts.join(' ');
  }
  return out;
}

// A definition with section "Main": a page showing an image of the given shade and a field A.
Qel::CPtr<IDocumentTemplate> SecImportDefinition(IProject* project, const QString& name, int shade) {
  const QString image = QDir(QvTest::NewTempDir()).filePath("page.png");
  QImage picture(80 + shade, 60, QImage::Format_RGB32);
  picture.fill(QColor(shade, shade, shade));
  picture.save(image);
  Qel::CPtr<IDocumentTemplate> definition = project->GetDocumentDefinitions()->AddNew(Qel::CUnicodeString(name));
  if (definition->GetTemplateNodes()->GetCount() == 0) definition->GetTemplateNodes()->CreateNode(TNT_Section, "Main");
  const Qel::CPtr<ISectionTemplate> section = SecImportSection(definition.Get(), 0);
  section->SetName("Main");
  section->GetPageTemplates()->AddNew(image)->GetBlocks()->CreateField(TNT_Text, {Qel::CRect(1, 1, 9, 9)}, "A");
  definition->GetUndoStack()->Clear();
  return definition;
}

class ServerInsideSectionImport : public testing::Test {
protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE"))
      GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    QvServerTest::Admin();
    QvServerTest::MakeLogins({{"silje", "qv_setup"}});
  }
  QvTest::CScriptedMessages messages;
};

}  // namespace

TEST_F(ServerInsideSectionImport, SectionsOfTheProjectAndOfAFileReachAnotherStationAndSoDoTheirUndos) {
  // Another project's file, with a definition whose page shows an image the server does not have.
  QString otherFile;
  QStringList fileSections;
  {
    Qel::CPtr<IProject> other = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    other->CreateProject(QvTest::NewTempDir(), "Other", 0);
    fileSections = SecImportSections(SecImportDefinition(other.Get(), "Receipt", 200).Get());
    otherFile = other->GetPath().Q();
    other->CloseProject();
  }
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(QvTest::NewTempDir(), "Sections", 0);
  SecImportDefinition(local.Get(), "Claim", 40);
  SecImportDefinition(local.Get(), "Order", 90);
  const QString address = local->UploadToServer(SecImportStation(QvServerTest::ServerAddress()).Get(), "Sections").Q();
  local->CloseProject();

  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(SecImportStation(address).Get());
  const Qel::CPtr<IDocumentTemplate> claim = SecImportNamed(station.Get(), "Claim");
  const QStringList orderSections = SecImportSections(SecImportNamed(station.Get(), "Order").Get());
  const QStringList before = SecImportSections(claim.Get());
  ASSERT_EQ(before.size(), 1);

  // From the project's other definition, then from the file, chosen in the picker as the editor shows it.
  ImportSection(claim.Get(), SecImportSection(SecImportNamed(station.Get(), "Order").Get(), 0).Get());
  {
    CImportSectionDlg dialog(station->GetDocumentDefinitions().Get(), claim->GetId(), nullptr);
    ASSERT_TRUE(dialog.ShowSourceFile(otherFile));
    QTreeWidget* tree = dialog.GetTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    dialog.accept();
    ASSERT_NE(dialog.GetSourceFile(), nullptr);
    ImportSectionFromFile(claim.Get(), *dialog.GetSourceFile(), dialog.GetSourceDefinitionId(),
                          dialog.GetSourceSectionId());
  }
  // Names taken get a number; the pages keep their images.
  const QStringList imported{before[0], QString(orderSections[0]).replace("Main A", "Main1 A1"),
                             QString(fileSections[0]).replace("Main A", "Main2 A2")};
  EXPECT_EQ(SecImportSections(claim.Get()), imported);

  const auto readAnew = [&] {
    Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    reader->OpenServerProject(SecImportStation(address).Get());
    const QStringList sections = SecImportSections(SecImportNamed(reader.Get(), "Claim").Get());
    reader->CloseProject();
    return sections;
  };
  EXPECT_EQ(readAnew(), imported);

  claim->GetUndoStack()->Undo();
  EXPECT_EQ(readAnew(), imported.mid(0, 2));
  claim->GetUndoStack()->Undo();
  EXPECT_EQ(readAnew(), before);
  claim->GetUndoStack()->Redo();
  claim->GetUndoStack()->Redo();
  EXPECT_EQ(readAnew(), imported);
  station->CloseProject();
}

}  // namespace QV_FILE_NS
