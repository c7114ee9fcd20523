// The new-section wizard with a flexible layout description: the layout page becomes the last one, the file is
// checked before anything is made, the description places the section's fields and is remembered for the update
// dialog, and a description that cannot be applied is reported with the section kept without it.

#include "Dialogs/Project/NewSectionWizard.h"
#include "Dialogs/Project/UpdateFlexibleDescriptionsDlg.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Drives CSectionTemplateWizard from code, without showing it, against a real project in a
// temporary folder. The fixture makes the project, a definition and a one-page image. Each test
// then writes a description file, sets the wizard's controls, calls CreateSection and reads back
// the section's field names and remembered path. Message boxes go to a scripted handler, so the
// number of records tells which step complained.
QString WizDescWrite(const QString& folder, const QString& name, const QByteArray& bytes) {
  const QString path = QDir(folder).filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
  return path;
}

// Names come in the order of the section's field collection, so comparing the list checks order as
// well as content.
QStringList WizDescFields(ISectionTemplate* section) {
  QStringList names;
  for (int f = 0; f < section->GetFields()->GetCount(); ++f) names << section->GetFields()->GetAt(f)->GetName().Q();
  return names;
}

class NewSectionWizardDescription : public ::testing::Test {
protected:
  void SetUp() override {
    // Must come before the first wizard: it asks for scan sources as it starts, and SANE reads its
    // configuration folder once a process.
    EXPECT_TRUE(QvTest::UseSaneTestDevice());
    RegisterEngineClasses();
    Qel::SetUserSettingsFile(QvTest::NewTempDir() + "/user.ini");
    folder = QvTest::NewTempDir();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(folder, "WizardDescription", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Claim");
    // Large enough that the rectangle at 10 10 in the descriptions lies well inside the page.
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::white);
    image = QDir(folder).filePath("page.png");
    picture.save(image);
  }
  void TearDown() override {
    // The definition is let go first, so the fixture holds no reference into the project while it
    // closes.
    definition = nullptr;
    project->CloseProject();
    Qel::SetUserSettingsFile({});
  }
  QString folder, image;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CScriptedMessageHandler boxes;
  // Declared after boxes because it takes its address; it is also destroyed before it.
  Qel::CMessageHandlerSwitcher use{&boxes};
};

}  // namespace

TEST_F(NewSectionWizardDescription, TheDescriptionPlacesTheFieldsAndIsRemembered) {
  // Amount has a place on page 1 and Due has none, yet both must become fields.
  const QString description = WizDescWrite(
      folder, "layout.txt", "flexible-layout 1\nfield text Amount page 1 at 10 10 50 20\nfield date Due\n");
  CSectionTemplateWizard wizard(nullptr, definition.Get());
  // Chosen explicitly, since the wizard prefers scanning once a scanner is found.
  wizard.FilesButton()->setChecked(true);
  wizard.SetImageFiles({image});
  wizard.NameEdit()->setText("Described");
  // A QWizard that was never shown has no current page until restart(), and the page checks and
  // next() need one.
  wizard.restart();
  ASSERT_TRUE(wizard.validateCurrentPage());
  wizard.next();
  ASSERT_EQ(wizard.currentId(), CSectionTemplateWizard::PAGE_LAYOUT);
  EXPECT_EQ(wizard.nextId(), CSectionTemplateWizard::PAGE_AUTODETECT);
  EXPECT_FALSE(wizard.DescriptionEdit()->isEnabled());
  wizard.DescriptionBox()->setChecked(true);
  EXPECT_EQ(wizard.nextId(), -1) << "with a description the layout page is the last";
  EXPECT_TRUE(wizard.DescriptionEdit()->isEnabled());

  // An empty path and a folder are refused on the page.
  EXPECT_FALSE(wizard.validateCurrentPage());
  wizard.DescriptionEdit()->setText(folder);
  EXPECT_FALSE(wizard.validateCurrentPage());
  // An ASSERT, because the records are indexed below.
  ASSERT_EQ(boxes.Records().size(), 2u);
  EXPECT_EQ(boxes.Records()[0].text.Q(), Qel::CMessage("MSG_SH_EMPTY_FLEXIBLE_DESCRIPTION_PATH").Q());
  EXPECT_EQ(boxes.Records()[1].text.Q(), Qel::CMessage("MSG_SH_FLEXIBLE_DESCRIPTION_PATH_IS_INVALID", folder).Q());

  wizard.DescriptionEdit()->setText(description);
  ASSERT_TRUE(wizard.validateCurrentPage());
  const Qel::CPtr<ISectionTemplate> section = wizard.CreateSection();
  ASSERT_TRUE(section);
  // Still the two refusals from the page: creating the section added no box.
  EXPECT_EQ(boxes.Records().size(), 2u);
  EXPECT_TRUE(section->HasFlexibleDescription());
  EXPECT_EQ(WizDescFields(section.Get()), (QStringList{"Amount", "Due"}));
  EXPECT_EQ(GetRememberedDescriptionPath(section.Get()).Q(), description);
  EXPECT_EQ(GetLoadedDescriptionVersion(section.Get()), GetFileModificationTime(Qel::CUnicodeString(description)));
  // Two zero times would also be equal, so the comparison above needs this.
  EXPECT_FALSE(GetLoadedDescriptionVersion(section.Get()).IsZero());
}

TEST_F(NewSectionWizardDescription, ADescriptionThatCannotBeAppliedIsReportedAndTheSectionStaysWithoutIt) {
  // The second page does not exist: nothing of the description is applied.
  const QString description =
      WizDescWrite(folder, "layout.mld", "flexible-layout 1\nfield text Amount page 2 at 10 10 50 20\n");
  // No restart() here: CreateSection is called without the page checks, so the single box expected
  // below comes from the creation itself.
  CSectionTemplateWizard wizard(nullptr, definition.Get());
  wizard.FilesButton()->setChecked(true);
  wizard.SetImageFiles({image});
  wizard.NameEdit()->setText("Plain");
  wizard.DescriptionBox()->setChecked(true);
  wizard.DescriptionEdit()->setText(description);
  const Qel::CPtr<ISectionTemplate> section = wizard.CreateSection();
  ASSERT_TRUE(section);
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_TRUE(boxes.Records()[0].text.Q().contains("layout.mld")) << boxes.Records()[0].text.Q().toStdString();
  EXPECT_FALSE(section->HasFlexibleDescription());
  EXPECT_TRUE(WizDescFields(section.Get()).isEmpty());
  EXPECT_TRUE(GetRememberedDescriptionPath(section.Get()).IsEmpty());
}

}  // namespace QV_FILE_NS
