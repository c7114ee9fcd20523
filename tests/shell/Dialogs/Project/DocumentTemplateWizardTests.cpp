// The definition wizard and the page wizard on real projects: name rules and the General page's refusals, a
// definition made from three image files through Tools ▸ New Document Definition and kept after reopening, a
// definition from the pages of SANE's test scanner with no scanned file left on any path, and a scanned page that
// cannot be read.

#include "AppTestSupport.h"
#include "Dialogs/Project/DocumentTemplateWizard.h"
#include "Dialogs/Project/ProjectExplorerDialogs.h"
#include "EngineDefinitionEdits.h"
#include "EngineDefinitionSettings.h"
#include "EngineExportProfiles.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineTextRecognition.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "ExportOptions.h"
#include "FormPageTestSupport.h"
#include "Frame/MainFrame.h"
#include "Languages.h"
#include "Linvo.h"
#include "QelMessage.h"
#include "ScanDialogTestSupport.h"
#include "TemplateAnalysis.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"
#include "TestSupport.h"
#include "WizardAnswer.h"
#include "WexCmdTarget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// A form page: lines of printed words (anchors) unless blank, and two framed fields, on white at 300 dpi. Its
// width tells the pages apart.
QString FormPage(const QString& folder, const QString& name, int width, bool words) {
  return QvTest::SaveFormPage(QDir(folder).filePath(name), width, words);
}

QString DefinitionName(int n) {
  return Qel::CMessage("MSG_SH_DOCUMENT_TEMPLATE_NAME_BASE", Qel::CUnicodeString(QString::number(n))).Q();
}

int CountBlocks(IPageTemplate* page, int type) {
  int count = 0;
  const Qel::CPtr<ITemplateBlocks> blocks = page->GetBlocks();
  for (int i = 0; i < blocks->GetCount(); ++i)
    if (blocks->GetAt(i)->GetBlockType() == type) ++count;
  return count;
}

ISectionTemplate* FirstSection(IDocumentTemplate* definition) {
  const Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
  return nodes->GetCount() ? dynamic_cast<ISectionTemplate*>(nodes->GetAt(0).Get()) : nullptr;
}

bool WaitForScanners(CTemplateImageSource& images) {
  if (images.IsScanSourceSearchDone()) return true;
  QSignalSpy known(&images, &CTemplateImageSource::scanSourcesKnown);
  return known.wait(60000);
}

struct CWizardFileProject {
  CWizardFileProject() {
    EXPECT_TRUE(QvTest::UseSaneTestDevice());
    RegisterEngineClasses();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "Wizard", 0);
  }
  ~CWizardFileProject() { project->CloseProject(); }
  Qel::CPtr<IProject> project;
};

}  // namespace

TEST(DocumentTemplateWizard, NamesAreNumberedAndCheckedAndTheGeneralPageRefusesWhatCannotBeRead) {
  QvTest::CScriptedMessages messages;
  CWizardFileProject p;
  const Qel::CPtr<IDocumentTemplatesDB> definitions = p.project->GetDocumentDefinitions();
  definitions->AddNew(Qel::CUnicodeString(DefinitionName(1)));
  definitions->AddNew(Qel::CUnicodeString(DefinitionName(3)));
  EXPECT_EQ(CDocumentTemplateWizard::DefaultDefinitionName(definitions.Get()), DefinitionName(2));
  definitions->AddNew(Qel::CUnicodeString(DefinitionName(2)));
  EXPECT_EQ(CDocumentTemplateWizard::DefaultDefinitionName(definitions.Get()), DefinitionName(4));
  const struct {
    QString name;
    QString refusal;
  } cases[] = {
      {"Claim", ""},
      {"  " + DefinitionName(1).toUpper() + " ", "MSG_SH_DOCUMENTTEMPLATE_ALREADY_EXIST"},
      {"", "MSG_SH_INVALID_DOCUMENT_TEMPLATE_NAME"},
      {"   ", "MSG_SH_INVALID_DOCUMENT_TEMPLATE_NAME"},
      {"a/b", "MSG_SH_INVALID_DOCUMENT_TEMPLATE_NAME"},
      {"a*b", "MSG_SH_INVALID_DOCUMENT_TEMPLATE_NAME"},
      {QString(51, u'x'), "MSG_SH_INVALID_DOCUMENT_TEMPLATE_NAME"},
      {QString(50, u'x'), ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CDocumentTemplateWizard::CheckDefinitionName(definitions.Get(), c.name), c.refusal)
        << c.name.toStdString();

  CDocumentTemplateWizard wizard(nullptr, p.project.Get());
  wizard.show();
  ASSERT_TRUE(WaitForScanners(*wizard.Images()));
  EXPECT_EQ(wizard.NameEdit()->text(), DefinitionName(4));
  // The user's own language when there is one, else English (United States).
  const uint16_t user = Linvo::Languages::GetUserDefaultLanguage();
  const uint16_t english = Linvo::Languages::GetId("EnglishUnitedStates");
  EXPECT_TRUE(wizard.GetSelectedLanguage() == user || wizard.GetSelectedLanguage() == english);
  // What a printed form needs: printed text, and text fields looked for rather than check boxes.
  EXPECT_TRUE(wizard.PrintedButton()->isChecked());
  EXPECT_TRUE(wizard.FieldKindBox(TBT_Text)->isChecked());
  EXPECT_FALSE(wizard.FieldKindBox(TBT_Checkmark)->isChecked());
  EXPECT_EQ(wizard.TextTypeBox()->findData(int(TT_Handprint)), -1) << "handprint has its own button";

  // A taken name keeps the page, with the message on the name.
  wizard.NameEdit()->setText(DefinitionName(1));
  EXPECT_FALSE(wizard.validateCurrentPage());
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text.Q(), Qel::CMessage("MSG_SH_DOCUMENTTEMPLATE_ALREADY_EXIST").Q());
  EXPECT_EQ(wizard.currentId(), CDocumentTemplateWizard::PAGE_GENERAL);

  // Handprinted text in a language without a handprint recogniser is refused, naming the language.
  const Qel::CPtr<IRecognitionLanguages> languages = CreateRecognitionLanguages({});
  uint16_t noHandprint = 0;
  for (Linvo::TLanguageId id : Linvo::Languages::GetValidIds())
    if (id != Linvo::Languages::GetId("User") && !languages->SupportsHandprint(id)) {
      noHandprint = id;
      break;
    }
  ASSERT_NE(noHandprint, 0);
  wizard.NameEdit()->setText("  Claim ");
  ASSERT_TRUE(wizard.SelectLanguage(noHandprint));
  wizard.HandprintedButton()->setChecked(true);
  EXPECT_TRUE(wizard.WritingStyleBox()->isEnabled());
  EXPECT_FALSE(wizard.TextTypeBox()->isEnabled());
  EXPECT_FALSE(wizard.validateCurrentPage());
  ASSERT_EQ(messages.Records().size(), 2u);
  EXPECT_EQ(messages.Records()[1].text.Q(),
            Qel::CMessage("MSG_SH_HANDPRINTED_IS_NOT_SUPPORTED",
                          Qel::CUnicodeString(Linvo::Languages::GetDisplayName(noHandprint)))
                .Q());
  wizard.PrintedButton()->setChecked(true);
  wizard.next();
  EXPECT_EQ(wizard.currentId(), CDocumentTemplateWizard::PAGE_LAYOUT);
  EXPECT_EQ(wizard.NameEdit()->text(), "Claim") << "trimmed";
  // Without an image the layout page stays; nothing was written before Finish.
  wizard.Images()->FilesButton()->setChecked(true);
  wizard.next();
  EXPECT_EQ(wizard.currentId(), CDocumentTemplateWizard::PAGE_LAYOUT);
  EXPECT_EQ(messages.Records().back().text.Q(), Qel::CMessage("MSG_SH_EMPTY_IMAGE_PATH").Q());
  EXPECT_EQ(definitions->GetCount(), 3);
  wizard.reject();
  EXPECT_EQ(definitions->GetCount(), 3) << "Cancel makes nothing";
}

TEST(DocumentTemplateWizard, ThreeImageFilesThroughNewDocumentDefinitionMakeADefinitionThatIsKept) {
  EXPECT_TRUE(AppTest::RunWithNewProject("Wizard", [&](CLumoApp&, CMainFrame& frame, const QString& folder) {
    // The wizard looks for scanners as it starts; SANE reads its configuration folder only once a process.
    EXPECT_TRUE(QvTest::UseSaneTestDevice());
    IProject* workspace = GetCurrentProject()->GetWorkspace();
    // The project's own export settings become the new definition's first profile.
    const Qel::CPtr<IFileExportOptions> exportOptions = CreateFileExportOptions();
    workspace->GetProjectProperties()->GetDefaultBatchType()->SetExportOptions(exportOptions.Get());
    const Qel::CPtr<IDocumentTemplatesDB> definitions = workspace->GetDocumentDefinitions();
    const QString second = FormPage(folder, "scan2.png", 1101, true);
    const QString first = FormPage(folder, "scan1.png", 1100, true);
    // A name holding the separator the list is shown with stays one file.
    const QString third = FormPage(folder, "scan3; copy.png", 1102, true);
    QvTest::CScriptedMessages messages;
    {
      QvTest::CWizardAnswer<CDocumentTemplateWizard> cancel([](CDocumentTemplateWizard& w) { w.reject(); });
      frame.OnCmdMsg(CProjectExplorerFrame::ID_NEW_DOCUMENT_TEMPLATE, Wex::CN_COMMAND, nullptr);
      EXPECT_EQ(cancel.shown, 1);
      EXPECT_EQ(definitions->GetCount(), 0);
    }
    QvTest::CWizardAnswer<CDocumentTemplateWizard> answer([&](CDocumentTemplateWizard& w) {
      // A printed form is what the wizard starts from, whatever the language reads by hand.
      EXPECT_TRUE(w.PrintedButton()->isChecked());
      w.NameEdit()->setText("Claim");
      w.DescriptionEdit()->setText("  Car claims ");
      w.PrintedButton()->setChecked(true);
      w.TextTypeBox()->setCurrentIndex(w.TextTypeBox()->findData(int(TT_Typewriter)));
      w.next();
      w.Images()->FilesButton()->setChecked(true);
      w.Images()->SetImageFiles({second, first, third});
      EXPECT_EQ(w.Images()->GetImageFiles(), (QStringList{first, second, third}));
      w.next();
      ASSERT_EQ(w.currentId(), CDocumentTemplateWizard::PAGE_AUTODETECT);
      // Text fields are looked for from the start; check boxes when asked.
      EXPECT_TRUE(w.FieldKindBox(TBT_Text)->isChecked());
      EXPECT_FALSE(w.FieldKindBox(TBT_Checkmark)->isChecked());
      EXPECT_EQ(definitions->GetCount(), 0) << "nothing is written before Finish";
      w.button(QWizard::FinishButton)->click();
    });
    // The new definition opens in the modal definition editor; closing it comes back here.
    int editors = 0;
    QTimer closeEditor;
    QObject::connect(&closeEditor, &QTimer::timeout, [&] {
      for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* editor = dynamic_cast<CDocumentTemplateFrame*>(Wex::CWindow::FromHandlePermanent(window));
            editor && window->isVisible()) {
          ++editors;
          EXPECT_EQ(editor->GetDocumentTemplate()->GetName().Q(), "Claim");
          editor->SendCloseMessage();
          return;
        }
    });
    closeEditor.start(5);
    frame.OnCmdMsg(CProjectExplorerFrame::ID_NEW_DOCUMENT_TEMPLATE, Wex::CN_COMMAND, nullptr);
    closeEditor.stop();
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(editors, 1);
    // What was found is said; enough anchors on every page, so nothing of them.
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(messages.Records()[0].text.Q(),
              Qel::CMessage("MSG_SH_WIZ_FIELDS_FOUND", Qel::CUnicodeString("6"), Qel::CUnicodeString("0")).Q());
    const QString path = workspace->GetPath().Q();
    const auto check = [&](IDocumentTemplatesDB* read, const char* when) {
      ASSERT_EQ(read->GetCount(), 1) << when;
      const Qel::CPtr<IDocumentTemplate> claim = read->GetAt(0);
      EXPECT_EQ(claim->GetName().Q(), "Claim") << when;
      const CDefinitionSettings settings = GetDefinitionSettings(claim.Get());
      EXPECT_EQ(settings.note, "Car claims") << when;
      EXPECT_EQ(settings.textType, int(TT_Typewriter)) << when;
      ASSERT_EQ(claim->GetExportProfiles()->GetCount(), 1) << when;
      const Qel::CPtr<IExportOptions> profile = claim->GetExportProfiles()->GetAt(0);
      EXPECT_TRUE(profile->IsCritical()) << when;
      EXPECT_EQ(profile->GetName().Q(), Qel::CMessage("MSG_SH_EXPORT_TO_FILE").Q()) << when;
      ISectionTemplate* section = FirstSection(claim.Get());
      ASSERT_TRUE(section) << when;
      const Qel::CPtr<IPageTemplates> pages = section->GetPageTemplates();
      ASSERT_EQ(pages->GetCount(), 3) << when;
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pages->GetAt(i)->GetImageSize().width(), 1100 + i) << when << " page " << i;
        EXPECT_GE(CountBlocks(pages->GetAt(i).Get(), TBT_Anchor), 3) << when << " page " << i;
        EXPECT_EQ(CountBlocks(pages->GetAt(i).Get(), TBT_Text), 2) << when << " page " << i;
      }
    };
    check(definitions.Get(), "made");
    Qel::CPtr<IProject> other = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    other->OpenProject(Qel::CUnicodeString(path));
    check(other->GetDocumentDefinitions().Get(), "read by a second opening");
    other->CloseProject();
  }));
}

TEST(DocumentTemplateWizard, PagesScannedWithTheTestDeviceBecomeTheDefinitionAndNoScannedFileIsLeft) {
  QvTest::CScriptedMessages messages;
  CWizardFileProject p;
  // The first scanner is chosen; the scan dialog takes the feeder, which holds ten sheets.
  ScanDialogTest::CDialogAnswer<CSelectScannerDialog> chooseScanner(
      [](CSelectScannerDialog& d) { ScanDialogTest::Click(d, Qel::IDOK); });
  ScanDialogTest::CDialogAnswer<CScanDialog> scan([](CScanDialog& d) {
    ScanDialogTest::Click(d, CScanDialog::IDC_FEEDER);
    ScanDialogTest::Click(d, CScanDialog::IDC_SCAN);
  });
  const Qel::CPtr<IDocumentTemplatesDB> definitions = p.project->GetDocumentDefinitions();
  QString scanFolder;
  {
    CDocumentTemplateWizard wizard(nullptr, p.project.Get());
    wizard.show();
    ASSERT_TRUE(WaitForScanners(*wizard.Images()));
    EXPECT_TRUE(wizard.Images()->ScanButton()->isChecked()) << "a scanner is there: scanning comes first";
    wizard.NameEdit()->setText("Scanned");
    wizard.next();
    // Leaving the layout page scans; Back and Next again scan anew and the first scan goes.
    wizard.next();
    ASSERT_EQ(wizard.currentId(), CDocumentTemplateWizard::PAGE_AUTODETECT);
    const QString firstScan = wizard.Images()->GetScanFolder();
    ASSERT_FALSE(firstScan.isEmpty());
    wizard.back();
    wizard.next();
    scanFolder = wizard.Images()->GetScanFolder();
    EXPECT_FALSE(QFileInfo::exists(firstScan));
    const QStringList scanned = wizard.Images()->GetImageFiles();
    ASSERT_GE(scanned.size(), 3);
    for (const QString& file : scanned) EXPECT_TRUE(file.startsWith(scanFolder));
    wizard.FieldKindBox(TBT_Checkmark)->setChecked(false);
    wizard.button(QWizard::FinishButton)->click();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    ASSERT_TRUE(wizard.GetResult());
    ISectionTemplate* section = FirstSection(wizard.GetResult().Get());
    ASSERT_TRUE(section);
    EXPECT_EQ(section->GetPageTemplates()->GetCount(), scanned.size());
    EXPECT_FALSE(QFileInfo::exists(scanFolder)) << "the scanned images went with the creation";
  }
  EXPECT_EQ(definitions->GetCount(), 1);
  EXPECT_EQ(scan.Count(), 2);
  // Cancelled after scanning: nothing is made and the scanned images go.
  {
    CDocumentTemplateWizard wizard(nullptr, p.project.Get());
    wizard.show();
    ASSERT_TRUE(WaitForScanners(*wizard.Images()));
    wizard.next();
    wizard.next();
    scanFolder = wizard.Images()->GetScanFolder();
    ASSERT_TRUE(QFileInfo::exists(scanFolder));
    wizard.reject();
    EXPECT_FALSE(QFileInfo::exists(scanFolder));
  }
  EXPECT_EQ(definitions->GetCount(), 1);
  // A scanned page that cannot be read: the others become pages, the user is told which, the definition stays.
  {
    CDocumentTemplateWizard wizard(nullptr, p.project.Get());
    wizard.show();
    ASSERT_TRUE(WaitForScanners(*wizard.Images()));
    wizard.NameEdit()->setText("Damaged");
    wizard.next();
    wizard.next();
    scanFolder = wizard.Images()->GetScanFolder();
    const QStringList scanned = wizard.Images()->GetImageFiles();
    ASSERT_GE(scanned.size(), 2);
    QFile::remove(scanned[1]);
    QDir(scanFolder).mkdir(QFileInfo(scanned[1]).fileName());
    const size_t before = messages.Records().size();
    wizard.FieldKindBox(TBT_Checkmark)->setChecked(false);
    wizard.button(QWizard::FinishButton)->click();
    ASSERT_TRUE(wizard.GetResult());
    EXPECT_EQ(FirstSection(wizard.GetResult().Get())->GetPageTemplates()->GetCount(), scanned.size() - 1);
    ASSERT_GT(messages.Records().size(), before);
    EXPECT_TRUE(messages.Records()[before].text.Q().contains(QFileInfo(scanned[1]).fileName()));
    EXPECT_FALSE(QFileInfo::exists(scanFolder));
  }
  EXPECT_EQ(definitions->GetCount(), 2);
}

}  // namespace QV_FILE_NS
