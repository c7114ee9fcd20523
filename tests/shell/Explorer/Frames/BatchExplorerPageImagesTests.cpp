// The batch explorer's direct commands over a real project file: page image transformations on PNG and CCITT G4
// TIFF pages, the resolution dialog with its locks, saving pages to a multi-page TIFF, PDF and PDF/A (checked with
// poppler's pdfinfo), document and batch priority, the properties of a bare page, and the walk over document
// errors and unassembled documents with and without an open document.

#include "BatchProcessing.h"
#include "Dialogs/Settings/SmallValueDialogs.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/Settings/SettingsPage.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "DocumentEditor/ErrorView.h"
#include "DocumentEditor/FormatErrorView.h"
#include "DocumentEditor/FieldControl.h"
#include "DocumentEditor/FormView.h"
#include "DocumentEditor/MainFormControl.h"
#include "EngineObjects.h"
#include "EngineResults.h"
#include "EngineRules.h"
#include "EngineSync.h"
#include "BatchExplorerTestHost.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Explorer/Frames/DocumentFrame.h"
#include "Views/ObjectItem.h"
#include "Verification/FieldVerificationView.h"
#include "Verification/TextCuttingControl.h"
#include "Verification/VerificationDialog.h"
#include "Verification/VerificationFrame.h"
#include "Verification/VerificationSession.h"
#include "Explorer/Items/ThumbnailView.h"
#include "Services/ShellSettings.h"
#include "Services/StationState.h"
#include "Services/StationType.h"
#include "ImageServices.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TestSupport.h"
#include "Tools/ImageFormatTools.h"
#include "WexFrame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QStandardPaths>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

using CObjects = Qel::CArray<Qel::CPtr<Qel::IObject>>;

// Answers the next modal window that comes up, while its own loop runs; the answer returns true when it dealt
// with the window.
class CModalAnswer {
public:
  explicit CModalAnswer(std::function<bool(QWidget*)> answer) : m_answer(std::move(answer)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      QWidget* modal = QvTest::ModalWindowProvider() ? QvTest::ModalWindowProvider()() : nullptr;
      if (!modal) modal = QApplication::activeModalWidget();
      if (modal && !m_done && m_answer(modal)) {
        m_done = true;
        m_timer.stop();
      }
    });
    m_timer.start(5);
  }
  bool Answered() const { return m_done; }

private:
  std::function<bool(QWidget*)> m_answer;
  QTimer m_timer;
  bool m_done = false;
};

// A station of the given kind and engine role for as long as it lives.
struct CPageImagesStation : CStationState {
  CPageImagesStation(int station, int role) {
    m_stationType = station;
    m_userRole = role;
  }
};

class BatchExplorerPageImages : public testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    Image::RegisterImageClasses();
    RegisterSettingsPages();
    settings = std::make_unique<CShellSettings>();
    settings->m_batchColumns->Load();
    settings->m_leaveOnErrors = settings->m_leaveOnWarnings = settings->m_leaveOnInfo = false;
    settings->m_projectExplorerFrame.ShowListView = true;
    settings->m_batchExplorerLayout.Empty();
    settings->m_documentEditorSettings->FormMode = true;
    settings->m_documentEditorSettings->DocumentFrameLayoutInDataModeStr = "";
    settings->m_documentEditorSettings->DocumentFrameLayoutInImageModeStr = "";
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(folder, "Images", 0);
    batch = workspace->GetBatches()->AddNew("Monday");
  }
  void TearDown() override {
    CloseFrame();
    batch = nullptr;
    if (workspace->IsOpen()) workspace->CloseProject();
  }

  // A page of 400 x 300 pixels with a dark block near its top left corner, on a light background.
  static QImage MarkedPage(bool colour) {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(colour ? QColor(255, 255, 200) : QColor(Qt::white));
    QPainter(&image).fillRect(QRect(20, 20, 60, 40), colour ? QColor(0, 0, 100) : QColor(Qt::black));
    return image;
  }
  QString WritePng(const QString& name, int dpi, bool colour = true) {
    QImage image = MarkedPage(colour);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    const QString path = folder + "/" + name;
    EXPECT_TRUE(image.save(path));
    return path;
  }
  // A black-and-white TIFF compressed with CCITT group 4, written by the image library as a scanner's would be.
  QString WriteG4Tiff(const QString& name) {
    const int key = 17;
    const QString path = folder + "/" + name;
    const auto format = GetImageFileFormatObject(key);
    const auto saving = GetPreparedImageFileFormatObject(key);
    EXPECT_TRUE(format && saving);
    const auto image = Image::CreateImage(MarkedPage(false).convertToFormat(QImage::Format_Mono), 200, 200);
    const auto writer = format->CreateWriter(path);
    writer->AddImage(ConvertImageToTargetColorType(key, Image::CreateImageDocument(image)), *saving);
    writer->Close();
    return path;
  }
  void AddFiles(const QStringList& paths) {
    Qel::CArray<Qel::CUnicodeString> files;
    for (const QString& path : paths) files.Add(path);
    batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
  }

  void OpenFrame() {
    explorer.Open(batch.Get(), 1000, 700);
    frame = explorer.frame;
  }
  void CloseFrame() {
    explorer.Close();
    frame = nullptr;
  }
  void Select(const CObjects& objects) { explorer.SelectInGrid(objects); }
  Qel::CPtr<IDocument> Doc(int i) const { return batch->GetDocuments()->GetAt(i); }
  Qel::CPtr<IPage> PageOf(int d, int p = 0) const { return Doc(d)->GetPages()->GetAt(p); }
  static Qel::CPtr<Qel::IObject> Obj(Qel::IObject* object) { return Qel::CPtr<Qel::IObject>(object); }
  Wex::CCmdUI Update(Wex::UINT id) {
    Wex::CCmdUI ui(id);
    ui.DoUpdate(frame);
    return ui;
  }
  void Command(Wex::UINT id) { frame->SendMessage(Wex::WM_COMMAND, id, 0); }
  // The control of the dialog that the program names by that number.
  template <class W>
  static W* Control(QWidget* dialog, int id) {
    for (W* widget : dialog->findChildren<W*>())
      if (widget->property("ctrlId").toInt() == id) return widget;
    return nullptr;
  }
  static bool HoldsIntent(IPage* page) {
    return dynamic_cast<ISharedObject*>(page)->GetLockRecord(LRK_OpenedBy).time.isValid();
  }

  QString folder = QvTest::NewTempDir();
  std::unique_ptr<CShellSettings> settings;
  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IBatch> batch;
  BatchExplorerTest::CHost explorer;
  CBatchExplorerFrame* frame = nullptr;
  QvTest::CScriptedMessages messages;
};

bool PageImagesIsDark(const QImage& image, QPoint at) { return qGray(image.pixel(at)) < 128; }

// ---- transformations

TEST_F(BatchExplorerPageImages, EachTransformationCommandSendsItsCodeAndTurnsPngAndG4TiffPagesAccordingly) {
  // Where the centre of the block (50, 40) of a 400 x 300 page lies afterwards, and the size of the page.
  const struct {
    Wex::UINT command;
    int code;
    QSize size;
    QPoint block;
    bool blockDark;
  } cases[] = {
      {40240, 0, {300, 400}, {259, 50}, true},   // clockwise
      {40241, 2, {300, 400}, {40, 349}, true},   // counter-clockwise
      {40242, 1, {400, 300}, {349, 259}, true},  // upside down
      {40243, 5, {400, 300}, {349, 40}, true},   // mirrored left to right
      {40244, 6, {400, 300}, {50, 259}, true},   // mirrored top to bottom
      {40245, 4, {400, 300}, {50, 40}, false},   // inverted
      {40246, 3, {400, 300}, {50, 40}, true},    // black and white
  };
  for (const auto& c : cases) EXPECT_EQ(CBatchExplorerFrame::TransformationOfCommand(c.command), c.code) << c.command;
  EXPECT_THROW(CBatchExplorerFrame::TransformationOfCommand(40247), Qel::CInternalError);

  QStringList files;
  for (size_t i = 0; i < std::size(cases); ++i) files << WritePng(QStringLiteral("png%1.png").arg(i), 300);
  for (size_t i = 0; i < std::size(cases); ++i) files << WriteG4Tiff(QStringLiteral("g4%1.tif").arg(i));
  AddFiles(files);
  ASSERT_EQ(batch->GetDocuments()->GetCount(), 14);
  const QString tiffFormat = PageOf(7)->GetImageFormat().Q();
  OpenFrame();
  for (int kind = 0; kind < 2; ++kind) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      const auto& c = cases[i];
      const int d = kind * 7 + int(i);
      SCOPED_TRACE(QStringLiteral("%1 on %2").arg(c.command).arg(kind ? "G4 TIFF" : "PNG").toStdString());
      Select({Obj(Doc(d).Get())});
      ASSERT_TRUE(Update(c.command).IsEnabled());
      EXPECT_TRUE(frame->TransformPageImages(c.command));
      const QImage image = PageOf(d)->GetImage();
      ASSERT_EQ(image.size(), c.size);
      EXPECT_EQ(PageImagesIsDark(image, c.block), c.blockDark);
      // A place far from the block keeps (or, inverted, swaps) the background.
      EXPECT_EQ(PageImagesIsDark(image, QPoint(c.size.width() / 2, c.size.height() / 2)), !c.blockDark);
      if (c.code == PIT_MakeBlackAndWhite) {
        for (int y = 0; y < image.height(); y += 7)
          for (int x = 0; x < image.width(); x += 7) {
            const QRgb pixel = image.pixel(x, y);
            ASSERT_TRUE(pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 255, 255)) << x << "," << y;
          }
      }
      if (kind == 1) {
        EXPECT_EQ(PageOf(d)->GetImageFormat().Q(), tiffFormat) << "a TIFF page stays a TIFF page";
      }
    }
  }
  // Other documents were not touched.
  EXPECT_EQ(PageOf(0)->GetImageSize(), QSize(300, 400));
  EXPECT_EQ(PageOf(13)->GetImageSize(), QSize(400, 300));
}

TEST_F(BatchExplorerPageImages, TheNineCommandsNeedASelectedItemWithPagesAndADocumentWithItsPageIsTurnedOnce) {
  AddFiles({WritePng("a.png", 300), WritePng("b.png", 300)});
  Doc(0)->InsertPages({PageOf(1)}, -1);
  ASSERT_EQ(Doc(0)->GetPageCount(), 2);
  OpenFrame();
  const Wex::UINT commands[] = {40240, 40241, 40242, 40243, 40244, 40245, 40246, 40926, 40868};
  Select({});
  for (Wex::UINT id : commands) EXPECT_FALSE(Update(id).IsEnabled()) << id << " with only the batch";
  Select({Obj(PageOf(0, 1).Get())});
  for (Wex::UINT id : commands) EXPECT_TRUE(Update(id).IsEnabled()) << id << " with a page";
  Select({Obj(Doc(0).Get()), Obj(PageOf(0, 1).Get())});
  for (Wex::UINT id : commands) EXPECT_TRUE(Update(id).IsEnabled()) << id << " with a document";
  Command(40242);
  for (int p : {0, 1}) EXPECT_TRUE(PageImagesIsDark(PageOf(0, p)->GetImage(), {349, 259})) << p << " turned once";
}

// ---- resolution

TEST_F(BatchExplorerPageImages, PagesOfDifferentResolutionsOpenTheDialogOnSeveralUnderPotentialWriterLocks) {
  AddFiles({WritePng("a.png", 200), WritePng("b.png", 300)});
  ASSERT_EQ(PageOf(0)->GetResolution(), QSize(200, 200));
  OpenFrame();
  Select({Obj(Doc(0).Get()), Obj(Doc(1).Get())});
  QString shown;
  bool lockedMeanwhile = false;
  {
    CModalAnswer answer([&](QWidget* modal) {
      auto* combo = Control<QComboBox>(modal, CSetResolutionDialog::IDC_RESOLUTION);
      if (!combo) return false;
      shown = combo->currentText();
      lockedMeanwhile = HoldsIntent(PageOf(0).Get()) && HoldsIntent(PageOf(1).Get());
      combo->setEditText("150");
      Control<QPushButton>(modal, Qel::IDOK)->click();
      return true;
    });
    EXPECT_TRUE(frame->SetPageResolution());
    EXPECT_TRUE(answer.Answered());
  }
  EXPECT_EQ(shown, Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION).Q());
  EXPECT_TRUE(lockedMeanwhile);
  for (int d : {0, 1}) {
    EXPECT_EQ(PageOf(d)->GetResolution(), QSize(150, 150));
    EXPECT_FALSE(HoldsIntent(PageOf(d).Get())) << "the locks end with the command";
    EXPECT_FALSE(dynamic_cast<ISharedObject*>(PageOf(d).Get())->IsLockedForAccess(true));
  }

  // All pages at 150 now: the dialog shows it, and OK without a change, or Cancel, writes nothing.
  for (const int button : {Qel::IDOK, Qel::IDCANCEL}) {
    SCOPED_TRACE(button);
    CModalAnswer answer([&](QWidget* modal) {
      auto* combo = Control<QComboBox>(modal, CSetResolutionDialog::IDC_RESOLUTION);
      if (!combo) return false;
      shown = combo->currentText();
      if (button == Qel::IDCANCEL) combo->setEditText("600");
      Control<QPushButton>(modal, button)->click();
      return true;
    });
    EXPECT_FALSE(frame->SetPageResolution());
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(shown, "150");
    EXPECT_EQ(PageOf(1)->GetResolution(), QSize(150, 150));
    EXPECT_FALSE(HoldsIntent(PageOf(1).Get()));
  }
}

// ---- saving

// Picks the file type whose description starts with the text, names the file and saves.
bool PageImagesAnswerSave(QWidget* modal, const QString& type, const QString& path, QStringList* offered = nullptr) {
  auto* dialog = qobject_cast<QFileDialog*>(modal);
  if (!dialog) return false;
  if (offered) *offered = dialog->nameFilters();
  for (const QString& filter : dialog->nameFilters())
    if (filter.startsWith(type)) dialog->selectNameFilter(filter);
  dialog->setDirectory(QFileInfo(path).absolutePath());
  dialog->selectFile(QFileInfo(path).fileName());
  static_cast<QDialog*>(dialog)->accept();
  return true;
}
QString PageImagesDescription(int key, bool several) {
  for (const CSaveImageFormatEntry& entry : GetSaveImageFormats(several))
    if (entry.id == key) return entry.description.Q();
  return {};
}

TEST_F(BatchExplorerPageImages, SavingWritesEachSelectedPageOnceIntoAMultiPageTiff) {
  AddFiles({WritePng("a.png", 300), WriteG4Tiff("b.tif")});
  Doc(0)->InsertPages({PageOf(1)}, -1);
  OpenFrame();
  const QString g4 = PageImagesDescription(17, true);
  ASSERT_FALSE(g4.isEmpty());
  // The document together with its second page: two pages, the second not written twice.
  Select({Obj(Doc(0).Get()), Obj(PageOf(0, 1).Get())});
  const QString path = folder + "/out/pages.tif";
  QDir().mkpath(folder + "/out");
  QStringList offered;
  CModalAnswer answer([&](QWidget* modal) { return PageImagesAnswerSave(modal, g4, path, &offered); });
  EXPECT_TRUE(frame->SavePageImages());
  ASSERT_TRUE(answer.Answered());
  const auto images = Image::ReadImageFile(path);
  ASSERT_EQ(images.GetSize(), 2);
  EXPECT_EQ(images[0]->GetPixels().size(), QSize(400, 300));
  EXPECT_EQ(images[1]->GetInfo()->GetHorizontalResolution(), 200);
  // Several pages are offered only the types that hold several pages.
  EXPECT_TRUE(offered.filter(QRegularExpression("\\*\\.png")).isEmpty());
}

TEST_F(BatchExplorerPageImages, OnePageIsOfferedEveryTypeAndPdfAIsWrittenAsPdfA) {
  AddFiles({WritePng("a.png", 300), WritePng("b.png", 300)});
  OpenFrame();
  // One page: the dialog is told so and offers the single-page types too.
  Select({Obj(Doc(0).Get())});
  {
    QString png;
    for (const CSaveImageFormatEntry& entry : GetSaveImageFormats(false))
      if (entry.pattern.Q() == "*.png") png = entry.description.Q();
    ASSERT_FALSE(png.isEmpty());
    QStringList offered;
    const QString path = folder + "/one.png";
    CModalAnswer answer([&](QWidget* modal) { return PageImagesAnswerSave(modal, png, path, &offered); });
    EXPECT_TRUE(frame->SavePageImages());
    EXPECT_TRUE(answer.Answered());
    QImage saved(path);
    EXPECT_EQ(saved.size(), QSize(400, 300));
  }
  const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
  if (pdfinfo.isEmpty()) GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
  Select({Obj(Doc(0).Get()), Obj(Doc(1).Get())});
  const QString pdfA = GetSaveImageFormats(true).back().description.Q();
  const QString pdf = PageImagesDescription(CSaveImageDialog::PdfKey, true);
  ASSERT_NE(pdfA, pdf);
  for (const bool archival : {true, false}) {
    SCOPED_TRACE(archival);
    const QString path = folder + (archival ? "/archive.pdf" : "/plain.pdf");
    CModalAnswer answer([&](QWidget* modal) { return PageImagesAnswerSave(modal, archival ? pdfA : pdf, path); });
    EXPECT_TRUE(frame->SavePageImages());
    ASSERT_TRUE(answer.Answered());
    QProcess info;
    info.start(pdfinfo, {path});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString summary = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(summary.contains(QRegularExpression("Pages:\\s+2"))) << summary.toStdString();
    info.start(pdfinfo, {"-meta", path});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString meta = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_EQ(meta.contains(QRegularExpression("pdfaid:part(>|=\")1")), archival) << meta.toStdString();
    EXPECT_EQ(meta.contains(QRegularExpression("pdfaid:conformance(>|=\")B")), archival) << meta.toStdString();
  }
}

// ---- priorities and the bare page

TEST_F(BatchExplorerPageImages, DocumentPriorityIsCheckedOnlyWhenEverySelectedDocumentHasIt) {
  AddFiles({WritePng("a.png", 300), WritePng("b.png", 300), WritePng("c.png", 300)});
  Doc(0)->SetPriority(1);
  Doc(1)->SetPriority(3);
  Doc(2)->SetPriority(4);
  OpenFrame();
  Select({Obj(Doc(0).Get()), Obj(Doc(1).Get())});
  for (Wex::UINT id = 41144; id <= 41148; ++id) {
    EXPECT_TRUE(Update(id).IsEnabled()) << id;
    EXPECT_EQ(Update(id).GetCheck(), 0) << id << " with priorities 1 and 3";
  }
  Command(41147);
  EXPECT_EQ(Doc(0)->GetPriority(), 3);
  EXPECT_EQ(Doc(1)->GetPriority(), 3);
  EXPECT_EQ(Doc(2)->GetPriority(), 4) << "a document left out of the selection keeps its priority";
  Select({Obj(Doc(0).Get()), Obj(Doc(1).Get())});
  EXPECT_EQ(Update(41147).GetCheck(), 1);
  EXPECT_EQ(Update(41145).GetCheck(), 0);
  EXPECT_THROW(CBatchExplorerFrame::DocumentPriorityOfCommand(41149), Qel::CInternalError);
  EXPECT_THROW(CBatchExplorerFrame::BatchPriorityOfCommand(41123), Qel::CInternalError);

  // The batch priority shows one choice mark, on the batch's own priority.
  Command(41128);
  EXPECT_EQ(batch->GetPriority(), 4);
  for (Wex::UINT id = 41124; id <= 41128; ++id) EXPECT_EQ(Update(id).GetRadio(), id == 41128) << id;
}

TEST_F(BatchExplorerPageImages, PrioritiesAreForTheAdministratorAndSetUpStationsAndTheSeniorCorrector) {
  AddFiles({WritePng("a.png", 300)});
  OpenFrame();
  Select({Obj(Doc(0).Get())});
  const struct {
    int station, role;
    bool enabled;
  } cases[] = {
      {ST_Admin, UR_None, true},
      {ST_Setup, UR_Setup, true},
      {ST_Operator, UR_None, false},
      {ST_Validator, UR_Corrector, false},
      {ST_Verificator, UR_Verifier, false},
      {ST_Verificator, UR_SeniorCorrector, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("station %1, role %2").arg(c.station).arg(c.role).toStdString());
    CPageImagesStation station(c.station, c.role);
    EXPECT_EQ(Update(41146).IsEnabled(), c.enabled);
    EXPECT_EQ(Update(41126).IsEnabled(), c.enabled);
    Command(41144);
    Command(41124);
    EXPECT_EQ(Doc(0)->GetPriority(), c.enabled ? 0 : 2);
    EXPECT_EQ(batch->GetPriority(), c.enabled ? 0 : 2);
    Doc(0)->SetPriority(2);
    batch->SetPriority(2);
  }
}

TEST_F(BatchExplorerPageImages, OnlyOneSelectedBarePageOpensThePropertiesOfItsPage) {
  AddFiles({WritePng("a.png", 300), WritePng("b.png", 300), WritePng("c.png", 300), WritePng("d.png", 300)});
  const Qel::CPtr<IDocumentTemplate> letter = workspace->GetDocumentDefinitions()->AddNew("Letter");
  Doc(1)->SetTemplate(letter.Get(), 0, 0);
  Doc(2)->InsertPages({PageOf(3)}, -1);
  OpenFrame();
  const struct {
    const char* what;
    CObjects selection;
    bool enabled;
  } cases[] = {
      {"a bare page", {Obj(Doc(0).Get())}, true},
      {"one page with a definition", {Obj(Doc(1).Get())}, false},
      {"two pages", {Obj(Doc(2).Get())}, false},
      {"two documents", {Obj(Doc(0).Get()), Obj(Doc(1).Get())}, false},
      {"a page of a document", {Obj(PageOf(2, 1).Get())}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Select(c.selection);
    EXPECT_EQ(Update(CBatchExplorerFrame::ID_PAGE_PROPERTIES).IsEnabled(), c.enabled);
  }
  Select({Obj(Doc(0).Get())});
  bool sheetOfThePage = false;
  const QString pageName = PageOf(0)->GetName().Q();
  CModalAnswer answer([&](QWidget* modal) {
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (!dialog) return false;
    // The sheet is captioned with the name of the object it shows: the page's.
    sheetOfThePage = dialog->windowTitle().startsWith(pageName);
    dialog->close();
    return true;
  });
  Command(CBatchExplorerFrame::ID_PAGE_PROPERTIES);
  EXPECT_TRUE(answer.Answered());
  EXPECT_TRUE(sheetOfThePage);
}

// ---- document errors

class BatchExplorerErrorWalk : public BatchExplorerPageImages {
protected:
  // Letters with a required sender, each one white page; the first `defined` are made by the letter.
  void AddLetters(int count, int defined, bool withReceiver = false) {
    definition = workspace->GetDocumentDefinitions()->AddNew("Letter");
    const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    const Qel::CPtr<ITemplateNode> section =
        sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    sender = section->GetChildNodes()->CreateNode(TNT_Text, "Sender")->GetId();
    if (withReceiver) receiver = section->GetChildNodes()->CreateNode(TNT_Text, "Receiver")->GetId();
    QStringList files;
    for (int i = 0; i < count; ++i) files << WritePng(QStringLiteral("letter%1.png").arg(i), 300, false);
    AddFiles(files);
    for (int i = 0; i < defined; ++i) Doc(i)->SetTemplate(definition.Get(), 0, 0);
    CRuleSettings required;
    required.fields = {"Sender"};
    SetRuleSettings(definition->GetRuleDefs()->Add("Sender needed", RuleTypeRequired).Get(), required);
  }
  // Clicks the open document's first field in the explorer's form, as a user would, and types its last letter
  // anew; answers the field's editor, or null (with the failure) where the form or field is not there.
  QWidget* RetypeLastLetterOfTheFirstField(Qt::Key letter) {
    CFormView* form = frame->GetDocumentFormView();
    CFieldControl* field = form ? form->GetRootControl()->FindNodeControl(Field(0, 0), true) : nullptr;
    if (!field) {
      ADD_FAILURE() << "no form, or no field of the first document in it";
      return nullptr;
    }
    const QRect at = field->GetParent()->RectToWindow(form, field->GetRect()).Q();
    frame->GetSafeHwnd()->window()->activateWindow();
    form->SetActiveControl(nullptr);
    QTest::mouseClick(form->GetSafeHwnd(), Qt::LeftButton, {}, at.topLeft() + QPoint(4, 4));
    if (form->GetActiveControl() != field) {
      ADD_FAILURE() << "the click did not make the field active";
      return nullptr;
    }
    QWidget* editor = field->GetWindow()->GetSafeHwnd();
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, letter);
    return editor;
  }
  // Selects and opens a document that has errors, as the explorer shows it; answers its document frame, or null (with
  // the failure) where the frame or its error list does not list them.
  CDocumentFrame* OpenWithItsErrorsListed(int d) {
    Select({Obj(Doc(d).Get())});
    frame->OpenDocument(Doc(d).Get(), nullptr);
    QCoreApplication::processEvents();
    frame->OnIdleUpdate();
    CDocumentFrame* document = frame->GetDocumentFrame();
    if (!document || !document->GetErrorView() || !document->GetErrorView()->HasItems()) {
      ADD_FAILURE() << "the open document's form does not list its errors";
      return nullptr;
    }
    return document;
  }
  // After the first document's sender was corrected to "Ann" in its form and the field left: the value is stored and
  // its error gone from the document and from the form's error list, with the same document still open.
  void ExpectTheCorrectionTakenWithItsErrorGone(CDocumentFrame* document) {
    QCoreApplication::processEvents();
    frame->OnIdleUpdate();
    EXPECT_EQ(Field(0, 0)->GetValue()->GetText().Q(), "Ann");
    EXPECT_FALSE(Doc(0)->HasRuleErrors());
    EXPECT_EQ(frame->GetOpenDocument(), Doc(0).Get()) << "still the same document";
    CErrorView* errors = document->GetErrorView();
    EXPECT_TRUE(!errors || !errors->HasItems()) << "the form's error list still lists the error";
  }
  // Gives documents assembling errors as the assembly stores them, through the project file itself.
  void SetAssemblingErrors(const std::vector<std::pair<int, QString>>& errors) {
    std::vector<std::pair<int64_t, QString>> byId;
    for (const auto& [d, text] : errors) byId.emplace_back(Doc(d)->GetId(), text);
    const QString path = workspace->GetPath().Q();
    const Qel::CUnicodeString name = batch->GetName();
    batch = nullptr;
    definition = nullptr;
    workspace->CloseProject();
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "page-images-assembly");
      db.setDatabaseName(path);
      ASSERT_TRUE(db.open());
      for (const auto& [id, text] : byId) {
        QSqlQuery query(db);
        ASSERT_TRUE(query.prepare("UPDATE qv_documents SET assembly_errors = ? WHERE id = ?"));
        query.addBindValue(text);
        query.addBindValue(qlonglong(id));
        ASSERT_TRUE(query.exec());
        ASSERT_EQ(query.numRowsAffected(), 1);
      }
    }
    QSqlDatabase::removeDatabase("page-images-assembly");
    workspace->OpenProject(path);
    batch = workspace->GetBatches()->GetAt(0);
    ASSERT_EQ(batch->GetName().Q(), name.Q());
  }
  IDocumentNode* Field(int document, int index) const {
    return Doc(document)->GetRootNode()->GetChildren()->GetAt(0)->GetChildren()->GetAt(index).Get();
  }
  int FinishedMessages() const {
    const QString finished = Qel::GetMessageText("MSG_SH_DOCUMENT_ERROR_SEARCH_FINISHED").Q();
    return int(std::count_if(messages.Records().begin(), messages.Records().end(),
                             [&](const auto& r) { return r.text.Q() == finished; }));
  }

  Qel::CPtr<IDocumentTemplate> definition;
  int64_t sender = 0;
  int64_t receiver = 0;
};

TEST_F(BatchExplorerErrorWalk, WithoutAnOpenDocumentNextErrorOpensTheNextDocumentWithErrorsAtItsField) {
  AddLetters(3, 3);
  Doc(1)->SetFieldValue(sender, "Ann", FVT_Text, true, {});
  for (int i = 0; i < 3; ++i) Doc(i)->CheckRules();
  ASSERT_TRUE(Doc(0)->HasRuleErrors());
  ASSERT_FALSE(Doc(1)->HasRuleErrors());
  OpenFrame();
  ASSERT_EQ(frame->GetOpenDocument(), nullptr);
  EXPECT_TRUE(Update(CBatchExplorerFrame::ID_NEXT_DOCUMENT_ERROR).IsEnabled());
  Command(CBatchExplorerFrame::ID_NEXT_DOCUMENT_ERROR);
  ASSERT_EQ(frame->GetOpenDocument(), Doc(0).Get());
  CFormView* form = frame->GetDocumentFrame()->GetFormView();
  ASSERT_NE(form, nullptr);
  ASSERT_NE(form->GetActiveControl(), nullptr);
  EXPECT_EQ(dynamic_cast<CFieldControl*>(form->GetActiveControl())->GetNode(), Field(0, 0));
  // Onwards the document without errors is passed.
  std::vector<IDocument*> visited;
  for (int step = 0; step < 4 && visited.size() < 2; ++step) {
    Command(CBatchExplorerFrame::ID_NEXT_DOCUMENT_ERROR);
    if (visited.empty() || visited.back() != frame->GetOpenDocument()) visited.push_back(frame->GetOpenDocument());
  }
  ASSERT_FALSE(visited.empty());
  EXPECT_EQ(std::count(visited.begin(), visited.end(), Doc(1).Get()), 0);
  EXPECT_NE(std::find(visited.begin(), visited.end(), Doc(2).Get()), visited.end());
  // Backwards from the last one comes the first one again, at its last place needing attention.
  Command(CBatchExplorerFrame::ID_PREVIOUS_DOCUMENT_ERROR);
  Command(CBatchExplorerFrame::ID_PREVIOUS_DOCUMENT_ERROR);
  EXPECT_NE(frame->GetOpenDocument(), Doc(1).Get());
  EXPECT_EQ(FinishedMessages(), 0);
}

TEST_F(BatchExplorerErrorWalk, ABatchWithOnlyAssemblingErrorsShowsThemInTheThumbnailsEvenWithADocumentOpen) {
  AddLetters(3, 0);
  SetAssemblingErrors({{1, R"([{"kind":1,"page":-1,"item":0,"text":"t"}])"}});
  OpenFrame();
  ASSERT_TRUE(frame->IsListMode());
  frame->OpenDocument(Doc(0).Get(), nullptr);
  ASSERT_EQ(frame->GetOpenDocument(), Doc(0).Get());
  Command(CBatchExplorerFrame::ID_NEXT_DOCUMENT_ERROR);
  EXPECT_FALSE(frame->IsListMode());
  EXPECT_NE(frame->GetThumbnailView(), nullptr);
  EXPECT_EQ(FinishedMessages(), 0);
  frame->SwitchPagesView(true);
  // Next unassembled document goes to the thumbnails as well.
  Command(CBatchExplorerFrame::ID_NEXT_UNASSEMBLED);
  EXPECT_FALSE(frame->IsListMode());
  EXPECT_EQ(FinishedMessages(), 0);
  frame->SwitchPagesView(true);
}

TEST_F(BatchExplorerErrorWalk, ABatchWithoutErrorsSaysTheSearchIsFinished) {
  AddLetters(2, 0);
  OpenFrame();
  Command(CBatchExplorerFrame::ID_NEXT_DOCUMENT_ERROR);
  EXPECT_EQ(FinishedMessages(), 1);
  EXPECT_EQ(frame->GetOpenDocument(), nullptr);
  EXPECT_TRUE(frame->IsListMode());
}

// Verify from the explorer while the document is open in its form with a correction still in its field, and the
// verification run through by keyboard.
TEST_F(BatchExplorerErrorWalk, VerifyingTheOpenDocumentStoresTheCorrectionTypedInItsFormAndLetsTheFormGo) {
  CPageImagesStation station(ST_Admin, UR_None);
  AddLetters(1, 1);
  CRuleSettings known;
  known.fields = {"Sender"};
  known.items = {"Ann"};
  SetRuleSettings(definition->GetRuleDefs()->Add("Known sender", RuleTypeList).Get(), known);
  Qel::CArray<int> confidence;
  for (int c : {20, 99, 20}) confidence.Add(c);
  Doc(0)->SetFieldValue(sender, "Anx", FVT_Text, true, confidence);
  MarkDocumentsRecognized({Doc(0)});
  Doc(0)->CheckRules();
  ASSERT_TRUE(Doc(0)->HasRuleErrors());
  OpenFrame();
  Select({Obj(Doc(0).Get())});
  frame->OpenDocument(Doc(0).Get(), nullptr);
  QCoreApplication::processEvents();
  QWidget* editor = RetypeLastLetterOfTheFirstField(Qt::Key_N);
  ASSERT_NE(editor, nullptr);
  bool shown = false, finished = false;
  CModalAnswer answer([&](QWidget* modal) {
    auto* dialog = dynamic_cast<CVerificationDialog*>(Wex::CWindow::FromHandlePermanent(modal));
    if (!dialog) return false;
    shown = true;
    QPointer<QWidget> window = dialog->GetSafeHwnd();
    for (int pressed = 0; window && dialog->GetSession()->GetCurrentGroup() && pressed < 20; ++pressed) {
      CFieldVerificationView* current = dialog->GetFrame()->GetFieldView();
      QWidget* target =
          current && current->GetFieldWindow() ? current->GetFieldWindow()->GetSafeHwnd() : dialog->GetSafeHwnd();
      QTest::keyClick(target, Qt::Key_Return);
      QCoreApplication::processEvents();
    }
    if (window) window->close();
    finished = true;
    return true;
  });
  Command(CBatchExplorerFrame::ID_VERIFY);
  QCoreApplication::processEvents();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(finished);
  EXPECT_EQ(Field(0, 0)->GetValue()->GetText().Q(), "Ann");
  // The explorer let the document go before verifying it: the form and its fields are gone, and what was typed
  // was stored first, not dropped.
  EXPECT_EQ(frame->GetOpenDocument(), nullptr);
  EXPECT_EQ(frame->GetDocumentFormView(), nullptr);
  EXPECT_TRUE(Doc(0)->IsVerified());
}

// A correction typed into the only field of the open document's form and taken by Next Field (Ctrl+Down) clears
// the document's error where it showed, in the form's error list, without another document being opened.
TEST_F(BatchExplorerErrorWalk, ACorrectionTakenInTheFormClearsItsErrorWithoutAnotherDocumentOpened) {
  CPageImagesStation station(ST_Admin, UR_None);
  AddLetters(2, 2);
  CRuleSettings known;
  known.fields = {"Sender"};
  known.items = {"Ann"};
  SetRuleSettings(definition->GetRuleDefs()->Add("Known sender", RuleTypeList).Get(), known);
  for (int d : {0, 1}) {
    Doc(d)->SetFieldValue(sender, d ? "Ann" : "Anx", FVT_Text, true, {});
    Doc(d)->CheckRules();
  }
  ASSERT_TRUE(Doc(0)->HasRuleErrors());
  OpenFrame();
  CDocumentFrame* document = OpenWithItsErrorsListed(0);
  ASSERT_NE(document, nullptr);
  QWidget* editor = RetypeLastLetterOfTheFirstField(Qt::Key_N);
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_Down, Qt::ControlModifier);
  ExpectTheCorrectionTakenWithItsErrorGone(document);
  if (CFormatErrorView* formatErrors = document->GetFormatErrorView()) {
    EXPECT_EQ(formatErrors->GetDisplayedText(), Qel::GetMessageText("MSG_SH_FIELD_DOES_NOT_CONTAIN_FORMAT_ERRORS").Q());
  }
  EXPECT_EQ(Qel::CPtr<IFieldValue>(Field(0, 0)->GetValue())->GetFormatErrors().GetSize(), 0);
}

// The same on a form of two fields, whichever way the user leaves the corrected field for the other one: the
// error goes from the document and from the form's error list at once.
TEST_F(BatchExplorerErrorWalk, ACorrectionLeftForAnotherFieldOfTheFormClearsItsErrorAtOnce) {
  CPageImagesStation station(ST_Admin, UR_None);
  AddLetters(2, 2, true);
  CRuleSettings known;
  known.fields = {"Sender"};
  known.items = {"Ann"};
  SetRuleSettings(definition->GetRuleDefs()->Add("Known sender", RuleTypeList).Get(), known);
  OpenFrame();
  const struct {
    const char* how;
    std::function<void(QWidget* editor)> leave;
  } ways[] = {
      {"Next Field (Ctrl+Down)", [](QWidget* editor) { QTest::keyClick(editor, Qt::Key_Down, Qt::ControlModifier); }},
      {"Previous Field (Ctrl+Up)", [](QWidget* editor) { QTest::keyClick(editor, Qt::Key_Up, Qt::ControlModifier); }},
      {"a click on the other field",
       [&](QWidget*) {
         CFormView* form = frame->GetDocumentFormView();
         CFieldControl* other = form->GetRootControl()->FindNodeControl(Field(0, 1), true);
         ASSERT_NE(other, nullptr);
         const QRect at = other->GetParent()->RectToWindow(form, other->GetRect()).Q();
         QTest::mouseClick(form->GetSafeHwnd(), Qt::LeftButton, {}, at.topLeft() + QPoint(4, 4));
         EXPECT_EQ(form->GetActiveControl(), other);
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    frame->OpenDocument(Doc(1).Get(), nullptr);  // the other document, so the values are reset on a closed form
    for (int d : {0, 1}) {
      Doc(d)->SetFieldValue(sender, d ? "Ann" : "Anx", FVT_Text, true, {});
      Doc(d)->SetFieldValue(receiver, "Bob", FVT_Text, true, {});
      Doc(d)->CheckRules();
    }
    ASSERT_TRUE(Doc(0)->HasRuleErrors());
    CDocumentFrame* document = OpenWithItsErrorsListed(0);
    ASSERT_NE(document, nullptr);
    QWidget* editor = RetypeLastLetterOfTheFirstField(Qt::Key_N);
    ASSERT_NE(editor, nullptr);
    way.leave(editor);
    ExpectTheCorrectionTakenWithItsErrorGone(document);
  }
}

}  // namespace QV_FILE_NS
