// The new-section wizard on a real project: default names and name checks, a section from an image file and from
// SANE's test scanner, scanned images that never outlive the creation, and a failed creation that leaves the
// definition as it was.

#include "ScanDialogTestSupport.h"
#include "Dialogs/Project/NewSectionWizard.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "QelMessage.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

struct CWizardProject {
  CWizardProject() {
    // The wizard asks for the scan sources as it starts; SANE reads its configuration folder only once a process.
    EXPECT_TRUE(QvTest::UseSaneTestDevice());
    RegisterEngineClasses();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "Wizard", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Claim");
  }
  ~CWizardProject() { project->CloseProject(); }
  QStringList SectionNames() const {
    QStringList names;
    const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    for (int i = 0; i < sections->GetCount(); i++) names << sections->GetAt(i)->GetName().Q();
    return names;
  }
  void Rename(const QStringList& names) {
    const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    for (int i = 0; i < names.size(); i++) {
      if (i < sections->GetCount())
        sections->GetAt(i)->SetName(Qel::CUnicodeString(names[i]));
      else
        sections->CreateNode(TNT_Section, Qel::CUnicodeString(names[i]));
    }
  }
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
};

// Waits for the wizard's scanner search to answer (SANE's test device answers within seconds).
bool WaitForScanners(CSectionTemplateWizard& wizard) {
  if (wizard.IsScanSourceSearchDone()) return true;
  QSignalSpy known(&wizard, &CSectionTemplateWizard::scanSourcesKnown);
  return known.wait(60000);
}

// A form page: a frame and a few boxes on white.
QString WizardFormImage(const QString& folder, const QString& name) {
  QImage image(850, 1100, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(QPen(Qt::black, 3));
  painter.drawRect(40, 40, 770, 1020);
  for (int i = 0; i < 4; i++) painter.drawRect(100, 150 + i * 80, 30, 30);
  painter.end();
  const QString path = QDir(folder).filePath(name);
  EXPECT_TRUE(image.save(path, "PNG"));
  return path;
}

QString Section(int n) {
  return Qel::CMessage("MSG_SH_SECTION_TEMPLATE_NAME_BASE", Qel::CUnicodeString(QString::number(n))).Q();
}

// The user picks the first scan source when asked.
class CWizardScannerChoice : public IProjectExplorerDialogs {
public:
  CWizardScannerChoice() : m_previous(SetProjectExplorerDialogs(this)) {}
  ~CWizardScannerChoice() override { SetProjectExplorerDialogs(m_previous); }
  QStringList ChooseImageFiles(Wex::HWND, Qel::CPtr<IImageGroupingOptions>&,
                               Qel::CPtr<IImageLoadingOptions>&) override {
    return {};
  }
  int ChooseScanner(Wex::HWND, const QStringList& sources) override {
    offered = sources;
    return 0;
  }
  bool ChooseBatchType(Wex::HWND, IBatchTypes*, int64_t&) override { return false; }
  QStringList offered;

private:
  IProjectExplorerDialogs* m_previous;
};

}  // namespace

TEST(NewSectionWizard, TheDefaultNameFillsTheFirstGapAndNamesAreChecked) {
  CWizardProject p;
  p.Rename({Section(1), Section(2)});
  EXPECT_EQ(CSectionTemplateWizard::DefaultSectionName(p.definition.Get()).Q(), Section(3));
  p.Rename({Section(1), Section(3)});
  EXPECT_EQ(CSectionTemplateWizard::DefaultSectionName(p.definition.Get()).Q(), Section(2));
  const struct {
    QString name;
    QString refusal;
  } cases[] = {
      {"Back page", ""},
      {"  " + Section(1) + " ", "MSG_SH_LAYOUT_TEMPLATE_ALREADY_EXIST"},
      {"", "MSG_SH_INVALID_SECTION_TEMPLATE_NAME"},
      {"   ", "MSG_SH_INVALID_SECTION_TEMPLATE_NAME"},
      {"a<b", "MSG_SH_INVALID_SECTION_TEMPLATE_NAME"},
      {"a>b", "MSG_SH_INVALID_SECTION_TEMPLATE_NAME"},
      {"a/b", "MSG_SH_INVALID_SECTION_TEMPLATE_NAME"},
      {"..", "MSG_SH_INVALID_SECTION_TEMPLATE_NAME"},
      {QString(51, u'x'), "MSG_SH_INVALID_SECTION_TEMPLATE_NAME"},
      {QString(50, u'x'), ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CSectionTemplateWizard::CheckSectionName(p.definition.Get(), c.name), c.refusal) << c.name.toStdString();
}

TEST(NewSectionWizard, MakesASectionFromImageFilesAndAFailureInTheMiddleLeavesTheDefinitionAsItWas) {
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use(&boxes);
  CWizardProject p;
  const QStringList before = p.SectionNames();
  const QString folder = QvTest::NewTempDir();
  const QString front = WizardFormImage(folder, "b-front.png");
  const QString back = WizardFormImage(folder, "a-back.png");
  const QString fifo = QDir(folder).filePath("pipe.png");
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  {
    CSectionTemplateWizard wizard(nullptr, p.definition.Get());
    EXPECT_EQ(wizard.NameEdit()->text(), CSectionTemplateWizard::DefaultSectionName(p.definition.Get()).Q());
    // Text fields are looked for from the start, check boxes when asked.
    EXPECT_TRUE(wizard.FieldKindBox(3)->isChecked());
    EXPECT_FALSE(wizard.FieldKindBox(5)->isChecked());
    wizard.FilesButton()->setChecked(true);
    wizard.SetImageFiles({front, back, fifo});
    EXPECT_EQ(wizard.GetImageFiles(), (QStringList{back, front})) << "sorted, only regular files";
    wizard.NameEdit()->setText("Front page");
    const Qel::CPtr<ISectionTemplate> section = wizard.CreateSection();
    ASSERT_TRUE(section);
    EXPECT_EQ(section->GetName().Q(), "Front page");
    EXPECT_EQ(section->GetPageTemplates()->GetCount(), 2);
  }
  EXPECT_EQ(p.SectionNames(), QStringList(before) << "Front page");

  // A damaged image after a good one: nothing is left of the new section, and the user is told.
  const QString broken = QDir(folder).filePath("c-broken.png");
  {
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\x89PNG\r\n\x1a\n this is no picture");
  }
  const struct {
    const char* what;
    QStringList images;
  } failures[] = {{"damaged image", {front, broken}}, {"pipe", {front, fifo}}, {"gone", {front, folder + "/none.png"}}};
  for (const auto& f : failures) {
    EXPECT_THROW(CSectionTemplateWizard::CreateSectionWithImages(p.definition.Get(), "Back page", f.images),
                 Qel::CException)
        << f.what;
    EXPECT_EQ(p.SectionNames(), QStringList(before) << "Front page") << f.what;
  }
  CSectionTemplateWizard wizard(nullptr, p.definition.Get());
  wizard.FilesButton()->setChecked(true);
  wizard.SetImageFiles({front, broken});
  wizard.NameEdit()->setText("Back page");
  boxes.Clear();
  EXPECT_FALSE(wizard.CreateSection());
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_TRUE(boxes.Records()[0].text.Q().startsWith(Qel::CMessage("MSG_SH_SECTION_NOT_CREATED", "").Q().trimmed()));
  EXPECT_EQ(p.SectionNames(), QStringList(before) << "Front page");
  // Nothing nameless was left anywhere, also after the project is read again.
  const QString path = p.project->GetPath().Q();
  p.project->CloseProject();
  p.project->OpenProject(Qel::CUnicodeString(path));
  p.definition = p.project->GetDocumentDefinitions()->GetAt(0);
  EXPECT_EQ(p.SectionNames(), QStringList(before) << "Front page");
}

TEST(NewSectionWizard, ScansThePagesWithTheSaneTestDeviceAndNeverKeepsTheScannedFiles) {
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use(&boxes);
  CWizardProject p;
  CWizardScannerChoice choice;
  // Each scan picks its scanner and shows the scan dialog first: OK and Scan are pressed in them.
  ScanDialogTest::CDialogAnswer<CSelectScannerDialog> chooseScanner(
      [](CSelectScannerDialog& d) { ScanDialogTest::Click(d, Qel::IDOK); });
  ScanDialogTest::CPressScan pressScan;
  const QStringList before = p.SectionNames();
  {
    CSectionTemplateWizard wizard(nullptr, p.definition.Get());
    // The wizard is there before the scanner search answers: it offers files, greyed scanning and says why.
    EXPECT_FALSE(wizard.IsScanSourceSearchDone());
    EXPECT_TRUE(wizard.GetScanSources().isEmpty());
    EXPECT_FALSE(wizard.ScanButton()->isEnabled());
    EXPECT_TRUE(wizard.FilesButton()->isChecked());
    EXPECT_EQ(wizard.ScanButton()->toolTip(), Qel::GetMessageText("MSG_SH_WIZ_LOOKING_FOR_SCANNERS").Q());
    ASSERT_TRUE(WaitForScanners(wizard));
    ASSERT_FALSE(wizard.GetScanSources().isEmpty());
    EXPECT_TRUE(wizard.ScanButton()->isEnabled());
    EXPECT_TRUE(wizard.ScanButton()->toolTip().isEmpty());
    EXPECT_TRUE(wizard.ScanButton()->isChecked()) << "a scanner is there: scanning comes first";
    ASSERT_TRUE(wizard.ScanImages());
    const QString scanFolder = wizard.GetScanFolder();
    const QStringList scanned = wizard.GetImageFiles();
    ASSERT_FALSE(scanned.isEmpty());
    for (const QString& file : scanned) EXPECT_TRUE(file.startsWith(scanFolder));
    wizard.NameEdit()->setText("Scanned");
    const Qel::CPtr<ISectionTemplate> section = wizard.CreateSection();
    ASSERT_TRUE(section);
    EXPECT_EQ(section->GetPageTemplates()->GetCount(), int(scanned.size()));
    EXPECT_TRUE(wizard.GetImageFiles().isEmpty()) << "no file name is left pointing into the deleted folder";
    EXPECT_FALSE(QFileInfo::exists(scanFolder)) << "the scanned images went with the creation";
  }
  EXPECT_EQ(p.SectionNames(), QStringList(before) << "Scanned");
  // A creation that fails after scanning deletes the scanned images too.
  QString scanFolder;
  {
    CSectionTemplateWizard wizard(nullptr, p.definition.Get());
    ASSERT_TRUE(WaitForScanners(wizard));
    ASSERT_TRUE(wizard.ScanImages());
    scanFolder = wizard.GetScanFolder();
    QFile::remove(wizard.GetImageFiles().back());
    QDir(scanFolder).mkdir(QFileInfo(wizard.GetImageFiles().back()).fileName());
    wizard.NameEdit()->setText("Lost");
    EXPECT_FALSE(wizard.CreateSection());
    EXPECT_FALSE(QFileInfo::exists(scanFolder));
  }
  EXPECT_EQ(p.SectionNames(), QStringList(before) << "Scanned");
  // A wizard cancelled after scanning leaves nothing behind either.
  {
    CSectionTemplateWizard wizard(nullptr, p.definition.Get());
    ASSERT_TRUE(WaitForScanners(wizard));
    ASSERT_TRUE(wizard.ScanImages());
    scanFolder = wizard.GetScanFolder();
    EXPECT_TRUE(QFileInfo::exists(scanFolder));
    wizard.reject();
  }
  EXPECT_FALSE(QFileInfo::exists(scanFolder));
}

}  // namespace QV_FILE_NS
