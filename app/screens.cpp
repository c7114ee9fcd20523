// Renders what a person would see to PNG files, on any Qt platform (offscreen in scripts/screens):
//   quorvant-screens main <Station> <file.png>   the main window of a station after start-up
//   quorvant-screens dialogs <folder>            every dialog template of the resource library
//   quorvant-screens boxview <folder>            a document page with boxes in a box view, at 100 % and
//                                                fitted to the width

#include "BoxViews/Document/DocumentBoxView.h"
#include "BoxViews/Common/BaseBox.h"
#include "BoxViews/Document/DocumentPage.h"
#include "BoxViews/Common/BoxView.h"
#include "BoxViews/Common/BoxViewFrame.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineRules.h"
#include "ImageServices.h"
#include "ProgramVersion.h"
#include "Region.h"
//   quorvant-screens about <file.png>            the About box as it opens
//   quorvant-screens thumbnails <file.png>       a batch of 12 pages in 3 documents in the thumbnail pane, one
//                                                document with assembly marks
//   quorvant-screens project <Station> <file.png> the main window with a sample project open
//   quorvant-screens batchexplorer <folder>      a batch in the batch explorer, as a grid and as thumbnails
//   quorvant-screens batchexplorer <folder>      also batchexplorer-document.png: a letter open in the document
//                                                pane with its page, its form and a rule error
//   quorvant-screens documentform <file.png>     a document of a definition with a repeating section holding a
//                                                table, open in the batch explorer's document pane
//   quorvant-screens definitioneditor <folder>   the definition editor on a definition of two sections, and on one
//                                                without sections (the create-section link)
//   quorvant-screens properties <folder>         every page of the property sheet of a batch, a document and a
//                                                page, over a sample project
//   quorvant-screens importprofile <folder>      every page of a watched-folder import profile's property sheet,
//                                                over a sample project
//   quorvant-screens queues <address> <file.png> the validator's queues work area on a processing server (the
//                                                passwords of its users screens_setup and screens_senior come as
//                                                two lines of standard input)

#include "Dialogs/Export/ExportTypes.h"
#include "ImportProfiles/ImportProfileSheet.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Languages/AnchorTextRecognitionPage.h"
#include "DocumentEditor/FormView.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Services/ShellSettings.h"
#include "Explorer/Items/ThumbnailView.h"
#include "Dialogs/Common/AboutDialog.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "Explorer/Base/BatchEditor.h"
#include "Explorer/Base/ExplorerFrame.h"
#include "Frame/LumoApp.h"
#include "Frame/MainFrame.h"
#include "EngineServer.h"
#include "Project/ServerLogin.h"
#include "server/PgConnection.h"
#include "TemplateEditor/Frame/DocTemplateExplorerFrame.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"
#include "QelSetup.h"
#include "ResourceLibrary.h"
#include "WexApp.h"
#include "WexDialog.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <cstdio>

namespace {

// The window's picture under a caption with its title, as a window manager would draw it (a grab has none).
QPixmap WithCaption(const QPixmap& window, const QString& title) {
  const int height = 26;
  QPixmap framed(window.width(), window.height() + height);
  framed.fill(QColor(0x4a, 0x6e, 0x9a));
  QPainter painter(&framed);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRect(0, 0, window.width(), height), Qt::AlignCenter, title);
  painter.drawPixmap(0, height, window);
  return framed;
}

// A project with a few batches in a folder of its own; empty when it cannot be made.
QString MakeSampleProject(const QString& folder) {
  FormsController::RegisterEngineClasses();
  const auto workspace = Qel::CreateObject<FormsController::IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(folder, "Claims", 0);
  if (!workspace->IsOpen()) return {};
  for (const char* name : {"January", "February", "March"}) workspace->GetBatches()->AddNew(name);
  workspace->GetTestBatches()->AddNew("Trial");
  const QString path = workspace->GetPath().Q();
  workspace->CloseProject();
  return path;
}

// The main window of a station after start-up; with a project, that project open and its bars laid out as a
// user who has worked with them left them.
int RenderMainWindow(const QString& station, const QString& file, bool withProject = false,
                     const QString& serverProject = {}) {
  // A settings file of this run only, with a window that is neither maximized nor full screen.
  const QString settings =
      QDir::temp().filePath(QStringLiteral("quorvant-screens-%1.ini").arg(QCoreApplication::applicationPid()));
  QFile::remove(settings);
  {
    QSettings ini(settings, QSettings::IniFormat);
    ini.setValue("Shell/Frames/ProjectExplorerFrame/MainFrameRect", "0 0 1100 700");
    ini.setValue("Shell/Frames/ProjectExplorerFrame/MainFrameCmdShow", "1");
    ini.setValue("Shell/StartUp/ShowSelectModeDialog", "0");
    // The start dialog would wait for a choice over the main window, and no one answers it in this run.
    ini.setValue("Shell/Dialogs/ShowStartupDialog", "0");
    // A validator receives tasks by itself from the start, and would show the first task it took rather than the
    // queues the picture is of.
    if (!serverProject.isEmpty()) ini.setValue("Shell/Options/AutoTaskReceive/IsAutoTaskReceiveModeOn", "0");
  }
  Qel::SetUserSettingsFile(settings);
  QTemporaryDir projectFolder;
  Qel::CArray<Qel::CUnicodeString> words{"/Station:" + Qel::CUnicodeString(station)};
  if (withProject) {
    const QString project = MakeSampleProject(projectFolder.path());
    if (project.isEmpty()) return 1;
    words.push_back("/Project:" + Qel::CUnicodeString(project));
  }
  if (!serverProject.isEmpty()) words.push_back("/Project:" + Qel::CUnicodeString(serverProject));
  CLumoApp app;
  app.SetCommandLine(words);
  int result = 1;
  // Start-up itself runs events (the splash paints), so the picture is taken once the loop runs the frame.
  QTimer poll;
  QElapsedTimer waited;
  waited.start();
  QObject::connect(&poll, &QTimer::timeout, [&] {
    CMainFrame* frame = app.GetMainFrame();
    const bool ready = frame && frame->IsWindow() && app.GetMainWindow() == frame &&
                       (serverProject.isEmpty() || frame->IsQueuesWorkArea());
    if (!ready) {
      // A station that never gets there (a window waiting for an answer, another work area) gives no picture
      // rather than keep the script waiting.
      if (waited.elapsed() > 120000) {
        poll.stop();
        std::fprintf(stderr, "quorvant-screens: the %s station did not come to the picture's state in two minutes\n",
                     qPrintable(station));
        Wex::WexQuitApp(1);
      }
      return;
    }
    poll.stop();
    {
      QWidget* window = frame->GetSafeHwnd();
      if (withProject)
        frame->GetToolReBar().ApplyBandPositions({{0, 420, true, true}, {1, 200, true, false}, {2, 300, true, false}});
      window->resize(1100, 700);
      QCoreApplication::processEvents();
      Wex::RunIdleUpdate();
      frame->DoRecalcLayout();
      if (WithCaption(window->grab(), window->windowTitle()).save(file)) result = 0;
      frame->SendCloseMessage();
    }
  });
  poll.start(20);
  // A window that waits for an answer (opened by start-up, or by the events the picture runs) is no part of the
  // picture, and the main window cannot close under it: it is named and the run ends without the picture, instead
  // of waiting for an answer nobody gives. Its own loop runs this timer too.
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [&] {
    Wex::HWND modal = Wex::CModalState::GetCurrentModalWindow();
    if (!modal || Wex::WexIsQuitting()) return;
    guard.stop();
    poll.stop();
    std::fprintf(stderr, "quorvant-screens: the %s station waits in the window \"%s\"; no picture\n",
                 qPrintable(station), qPrintable(modal->windowTitle()));
    result = 1;
    Wex::WexQuitApp(1);
  });
  guard.start(20);
  app.Run();
  QFile::remove(settings);
  return result;
}

// A template alone holds plain widgets where the program puts its own controls (lists, grids, panes); in the
// picture they say so instead of showing an empty pane.
void MarkStandIns(QWidget* dialog) {
  for (QWidget* standIn : dialog->findChildren<QWidget*>()) {
    if (standIn->metaObject() != &QWidget::staticMetaObject || !standIn->property("ctrlId").isValid() ||
        !standIn->findChildren<QWidget*>().isEmpty())
      continue;
    auto* note = new QLabel(
        QStringLiteral("%1 (%2)").arg(standIn->objectName()).arg(standIn->property("ctrlId").toInt()), standIn);
    note->setAlignment(Qt::AlignCenter);
    note->setStyleSheet(QStringLiteral("border: 1px dashed palette(mid); color: palette(mid);"));
    // A stand-in the template gave an empty layout of its own keeps it: a second one is refused with a warning.
    QLayout* layout = standIn->layout();
    if (!layout) {
      layout = new QVBoxLayout(standIn);
      layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(note);
  }
}

// Every template it can, each named on the error output when it gives no picture; a template of no size (one the
// program fills in whole, empty on purpose) has none to give and is not counted as failed.
int RenderDialogs(const QString& folder) {
  QDir().mkpath(folder);
  int failures = 0;
  for (const QString& key : Res::GetResourceLibrary().GetKeys(Res::TResourceKind::Dialog)) {
    Wex::CDialog dialog(key);
    if (!dialog.Create(nullptr)) {
      std::fprintf(stderr, "dialog %s: the template could not be made into a window\n", qPrintable(key));
      failures++;
      continue;
    }
    QWidget* widget = dialog.GetSafeHwnd();
    MarkStandIns(widget);
    widget->adjustSize();
    QCoreApplication::processEvents();
    const QPixmap picture = widget->grab();
    if (picture.isNull() || widget->size().isEmpty()) {
      std::fprintf(stderr, "dialog %s: the template is empty (%dx%d), no picture\n", qPrintable(key), widget->width(),
                   widget->height());
    } else if (!picture.save(QDir(folder).filePath(key + ".png"))) {
      std::fprintf(stderr, "dialog %s: the picture could not be saved\n", qPrintable(key));
      failures++;
    }
    dialog.DestroyWindow();
  }
  return failures == 0 ? 0 : 1;
}

// ---- a document page with boxes: the engine's page of an imported scan, boxes over its printed fields

QString WriteFormPage(const QString& folder) {
  // A 150 dpi page of a form: a heading, labelled fields, a table.
  QImage page(1240, 1754, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  painter.setPen(QPen(Qt::black, 3));
  QFont heading("Arial");
  heading.setPixelSize(48);
  heading.setBold(true);
  painter.setFont(heading);
  painter.drawText(QRect(100, 80, 1040, 80), Qt::AlignLeft | Qt::AlignVCenter, "INVOICE");
  QFont text("Arial");
  text.setPixelSize(26);
  painter.setFont(text);
  const char* labels[] = {"Number", "Date", "Customer", "Address"};
  for (int i = 0; i < 4; ++i) {
    painter.drawText(QRect(100, 220 + i * 90, 250, 60), Qt::AlignLeft | Qt::AlignVCenter, labels[i]);
    painter.drawRect(380, 220 + i * 90, 700, 60);
  }
  painter.drawRect(100, 640, 980, 600);
  for (int y = 700; y < 1240; y += 60) painter.drawLine(100, y, 1080, y);
  for (int x : {500, 700, 900}) painter.drawLine(x, 640, x, 1240);
  painter.drawText(QRect(120, 645, 360, 50), Qt::AlignLeft | Qt::AlignVCenter, "Item");
  painter.drawText(QRect(720, 1300, 200, 60), Qt::AlignLeft | Qt::AlignVCenter, "Total");
  painter.drawRect(900, 1300, 180, 60);
  painter.end();
  page.setDotsPerMeterX(qRound(150 / 0.0254));
  page.setDotsPerMeterY(qRound(150 / 0.0254));
  const QString path = QDir(folder).filePath("invoice.png");
  return page.save(path) ? path : QString();
}

class CScreensBox : public CBox {
public:
  CScreensBox(CPage* page, const Qel::CRect& rect, Wex::COLORREF color, int kind = BK_Block)
      : CBox(page), m_color(color), m_kind(kind), m_key(Qel::MakeObject<Image::CRegion>()) {
    AssignRegion(CBoxRegion(rect));
    SetEnabled(true);
  }
  int GetKind() const override { return m_kind; }
  void GetTipText(Qel::CUnicodeString& text) const override { text.Empty(); }
  Qel::CPtr<Qel::IObject> GetObject() const override { return m_key; }
  bool CanChangeParts() const override { return false; }
  void SetRegion(const CRectList&) override {}
  bool CanMove() const override { return false; }
  void MoveBy(int, int) override {}
  bool CanDelete() const override { return false; }
  void Delete() override {}
  Wex::COLORREF GetColor() const override { return m_color; }

private:
  Wex::COLORREF m_color;
  int m_kind;
  Qel::CPtr<Qel::IObject> m_key;
};

class CScreensBoxView : public CBoxView {
public:
  using CBoxView::CBoxView;
  ~CScreensBoxView() override { RemoveAllPages(); }
  int GetPageIndex(const Qel::CPtr<Qel::IObject>& object) const override {
    return Qel::CheckedCast<FormsController::IPage>(object)->GetIndex();
  }
};

class CScreensDocumentHost : public IDocumentBoxViewHost {
public:
  void FocusNodeInForm(FormsController::ITemplateNode*, bool) override {}
};

int RenderBoxView(const QString& folder) {
  QDir().mkpath(folder);
  QTemporaryDir work;
  const QString image = WriteFormPage(work.path());
  if (image.isEmpty()) return 1;
  Image::RegisterImageClasses();
  FormsController::RegisterEngineClasses();
  const auto workspace = Qel::CreateObject<FormsController::IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(work.path(), "Screens", 0);
  Qel::CArray<Qel::CPtr<FormsController::IPage>> pages;
  workspace->GetBatches()->AddNew("Batch 1")->AddImageFiles({image}, &pages, nullptr, nullptr, 0);
  int result = pages.IsEmpty() ? 1 : 0;
  if (result == 0) {
    CBoxViewSettings settings("Shell\\ScreensBoxView", Qel::rational(1));
    CBoxViewFrameOf<CScreensBoxView> frame(&settings);
    frame.CreateFrame("Pages", nullptr);
    frame.GetSafeHwnd()->resize(900, 680);
    QCoreApplication::processEvents();
    CBoxView& view = *frame.GetView();
    auto page = std::make_unique<CDocumentPage>(&view, pages[0]);
    CDocumentPage* shown = page.get();
    view.InsertPage(std::move(page));
    CPageContent* root = shown->GetRootBox();
    root->AssignRegion(CBoxRegion(Qel::CRect(0, 0, 1240, 1754)));
    root->SetEnabled(true);
    for (int i = 0; i < 4; ++i)
      root->AddChild(
          std::make_unique<CScreensBox>(shown, Qel::CRect(380, 220 + i * 90, 1080, 280 + i * 90), Wex::RGB(0, 128, 0)));
    auto table =
        std::make_unique<CScreensBox>(shown, Qel::CRect(100, 640, 1080, 1240), Wex::RGB(0, 0, 255), CBox::BK_Table);
    CScreensBox* tableBox = table.get();
    root->AddChild(std::move(table));
    for (int x : {100, 500, 700, 900})
      tableBox->AddChild(std::make_unique<CScreensBox>(
          shown, Qel::CRect(x, 700, x == 900 ? 1080 : x + (x == 100 ? 400 : 200), 1240), Wex::RGB(0, 128, 128)));
    root->AddChild(std::make_unique<CScreensBox>(shown, Qel::CRect(900, 1300, 1080, 1360), Wex::RGB(0, 128, 0)));
    view.ShowPage(shown, false);
    view.UpdateLayout();
    view.SelectOnly(root->GetChild(1));
    Wex::RunIdleUpdate();
    QCoreApplication::processEvents();
    if (!frame.GetSafeHwnd()->grab().save(QDir(folder).filePath("boxview-100.png"))) result = 1;
    view.SetScaleAt({SM_Width, Qel::rational(0)});
    Wex::RunIdleUpdate();
    QCoreApplication::processEvents();
    if (!frame.GetSafeHwnd()->grab().save(QDir(folder).filePath("boxview-fit-width.png"))) result = 1;
    view.RemoveAllPages();

    // The document view in its own frame, with its tool bar, over the page's document.
    CScreensDocumentHost host;
    const std::unique_ptr<CBlockColorSettings> colors = LoadBlockColorSettings("Shell\\ScreensColors");
    CBoxViewSettings documentSettings("Shell\\ScreensDocumentView", Qel::rational(1));
    auto* documentFrame = new CDocumentBoxViewFrame(&host, &documentSettings);  // deletes itself with its window
    documentFrame->CreateFrame("Document", nullptr);
    documentFrame->GetSafeHwnd()->resize(900, 680);
    documentFrame->GetDocumentView()->SetPageCollection(pages[0]->GetDocument()->GetPages());
    Wex::RunIdleUpdate();
    QCoreApplication::processEvents();
    if (!documentFrame->GetSafeHwnd()->grab().save(QDir(folder).filePath("documentview.png"))) result = 1;
    documentFrame->GetDocumentView()->SetPageCollection(nullptr);
    documentFrame->DestroyWindow();
  }
  pages.clear();
  workspace->CloseProject();
  return result;
}

class CScreensBatchFrame : public CExplorerFrame, public IBatchEditor {
public:
  explicit CScreensBatchFrame(FormsController::IBatch* batch) : CExplorerFrame(batch) {}
  Wex::HWND CreateView(int) override { return nullptr; }
  CViewLayoutNode* GetLayoutRoot() override { return nullptr; }
  void OpenDocument(FormsController::IDocument*, FormsController::IPage*) override {}
};

int RenderThumbnails(const QString& file) {
  using namespace FormsController;
  QTemporaryDir work;
  Image::RegisterImageClasses();
  RegisterEngineClasses();
  const auto workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(work.path(), "Screens", 0);
  Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Incoming mail");
  const QColor inks[] = {QColor(30, 60, 140), QColor(20, 20, 20), QColor(140, 40, 40)};
  int n = 0;
  for (int pages : {5, 4, 3}) {
    Qel::CArray<Qel::CUnicodeString> files;
    for (int p = 0; p < pages; ++p, ++n) {
      QImage page(1240, 1754, QImage::Format_RGB32);
      page.fill(Qt::white);
      QPainter painter(&page);
      painter.setPen(inks[n % 3]);
      painter.setFont(QFont("Arial", 48, QFont::Bold));
      painter.drawText(120, 220, QStringLiteral("Page %1").arg(n + 1));
      painter.setFont(QFont("Arial", 22));
      for (int line = 0; line < 24; ++line)
        painter.drawText(120, 360 + line * 52,
                         QStringLiteral("Line %1 of the letter, with some words on it").arg(line + 1));
      painter.drawRect(100, 1500, 1040, 160);
      painter.end();
      const QString path = QDir(work.path()).filePath(QStringLiteral("page%1.png").arg(n));
      page.save(path);
      files.Add(path);
    }
    const int at = batch->GetDocuments()->GetCount();
    batch->AddImageFiles({files[0]}, nullptr, nullptr, nullptr, 0);
    Qel::CPtr<IDocument> document = batch->GetDocuments()->GetAt(at);
    batch->AddImageFiles(Qel::CArray<Qel::CUnicodeString>(files.begin() + 1, files.end()), nullptr, nullptr,
                         document.Get(), 0);
  }
  // The second document is a claim whose back page is missing and whose third page does not belong.
  Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Claim");
  definition->GetTemplateNodes()->CreateNode(7, "Front");
  Qel::CPtr<ITemplateNode> back = definition->GetTemplateNodes()->CreateNode(7, "Back");
  batch->GetDocuments()->GetAt(1)->SetTemplate(definition.Get(), 0, 0);
  const qlonglong claim = batch->GetDocuments()->GetAt(1)->GetId();
  const QString path = workspace->GetPath().Q();
  batch = nullptr;
  workspace->CloseProject();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "screens-marks");
    db.setDatabaseName(path);
    if (!db.open()) return 1;
    QSqlQuery query(db);
    query.prepare("UPDATE qv_documents SET assembly_errors = ? WHERE id = ?");
    query.addBindValue(QStringLiteral(R"([{"kind":1,"page":-1,"item":%1},{"kind":2,"page":2},)"
                                      R"({"kind":5,"text":"The policy number could not be read"}])")
                           .arg(back->GetId()));
    query.addBindValue(claim);
    if (!query.exec()) return 1;
  }
  QSqlDatabase::removeDatabase("screens-marks");
  workspace->OpenProject(path);
  batch = workspace->GetBatches()->GetAt(0);
  int result = 0;
  {
    auto* frame = new CScreensBatchFrame(batch.Get());
    frame->SetDeleteOnDestroy(true);
    frame->Wex::CWindow::Create(nullptr, Qel::CRect(0, 0, 900, 760), {}, 0);
    auto* view = new CThumbnailView(batch.Get(), frame);
    view->Create(frame);
    view->MoveWindow(0, 0, 900, 760);
    frame->GetSafeHwnd()->show();
    view->SetInputWaitingProbe([] { return false; });
    view->LoadThumbnailRange(0, view->GetDocuments().GetCount() - 1, true);
    view->OnIdleLoad();
    view->SelectObject(batch->GetDocuments()->GetAt(2)->GetPages()->GetAt(1).Get());
    QCoreApplication::processEvents();
    if (!view->GetSafeHwnd()->grab().save(file)) result = 1;
    frame->DestroyWindow();
  }
  batch = nullptr;
  workspace->CloseProject();
  return result;
}

int RenderBatchExplorer(const QString& folder) {
  using namespace FormsController;
  QTemporaryDir work;
  Image::RegisterImageClasses();
  RegisterEngineClasses();
  CShellSettings settings;
  settings.Load();
  settings.m_batchExplorerLayout.Empty();
  const auto workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(work.path(), "Screens", 0);
  Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Incoming mail");
  int n = 0;
  for (int pages : {3, 2, 1, 2}) {
    Qel::CArray<Qel::CUnicodeString> files;
    for (int p = 0; p < pages; ++p, ++n) {
      QImage page(1240, 1754, QImage::Format_RGB32);
      page.fill(Qt::white);
      QPainter painter(&page);
      painter.setFont(QFont("Arial", 48, QFont::Bold));
      painter.drawText(120, 220, QStringLiteral("Letter %1").arg(n + 1));
      painter.setFont(QFont("Arial", 22));
      for (int line = 0; line < 20; ++line) painter.drawText(120, 360 + line * 52, QStringLiteral("Line %1").arg(line));
      painter.end();
      const QString path = QDir(work.path()).filePath(QStringLiteral("letter%1.png").arg(n));
      page.save(path);
      files.Add(path);
    }
    const int at = batch->GetDocuments()->GetCount();
    batch->AddImageFiles({files[0]}, nullptr, nullptr, nullptr, 0);
    if (files.GetSize() > 1)
      batch->AddImageFiles(Qel::CArray<Qel::CUnicodeString>(files.begin() + 1, files.end()), nullptr, nullptr,
                           batch->GetDocuments()->GetAt(at).Get(), 0);
  }
  int result = 0;
  {
    Wex::CFrameWindow host;
    host.Create(nullptr, Qel::CRect(0, 0, 1000, 700), {}, Wex::WS_VISIBLE);
    auto* frame = new CBatchExplorerFrame(batch.Get(), false);
    frame->SetDeleteOnDestroy(true);
    frame->CreateWorkAreaWindow(&host);
    frame->MoveWindow(0, 0, 1000, 700);
    host.GetSafeHwnd()->show();
    QCoreApplication::processEvents();
    frame->SwitchPagesView(true);
    QCoreApplication::processEvents();
    if (!frame->GetSafeHwnd()->grab().save(QDir(folder).filePath("batchexplorer-grid.png"))) result = 1;
    frame->SwitchPagesView(false);
    if (CThumbnailView* view = frame->GetThumbnailView()) {
      view->SetInputWaitingProbe([] { return false; });
      view->LoadThumbnailRange(0, view->GetDocuments().GetCount() - 1, true);
      view->OnIdleLoad();
      view->SelectObject(batch->GetDocuments()->GetAt(1).Get());
    }
    QCoreApplication::processEvents();
    if (!frame->GetSafeHwnd()->grab().save(QDir(folder).filePath("batchexplorer-thumbnails.png"))) result = 1;
    // The second letter open in the document pane: its page, its form and the rule error that names its field.
    {
      const Qel::CPtr<IDocumentTemplate> letter = workspace->GetDocumentDefinitions()->AddNew("Letter");
      const Qel::CPtr<ITemplateNodes> sections = letter->GetTemplateNodes();
      const Qel::CPtr<ITemplateNode> section =
          sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
      const int64_t from = section->GetChildNodes()->CreateNode(TNT_Text, "Sender")->GetId();
      section->GetChildNodes()->CreateNode(TNT_Text, "Reference")->GetId();
      CRuleSettings required;
      required.fields = {"Reference"};
      SetRuleSettings(letter->GetRuleDefs()->Add("Reference needed", RuleTypeRequired).Get(), required);
      const Qel::CPtr<IDocument> second = batch->GetDocuments()->GetAt(1);
      second->SetTemplate(letter.Get(), 0, 0);
      second->SetFieldValue(from, "Ann Smith, Leeds", FVT_Text, true, {});
      second->CheckRules();
      frame->SwitchPagesView(true);
      frame->OpenDocument(second.Get(), nullptr);
      for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        frame->OnIdleUpdate();
      }
      if (!frame->GetSafeHwnd()->grab().save(QDir(folder).filePath("batchexplorer-document.png"))) result = 1;
    }
    frame->DestroyWindow();
    host.DestroyWindow();
  }
  batch = nullptr;
  workspace->CloseProject();
  return result;
}

int RenderDocumentForm(const QString& file) {
  using namespace FormsController;
  QTemporaryDir work;
  Image::RegisterImageClasses();
  RegisterEngineClasses();
  CShellSettings settings;
  settings.Load();
  settings.m_batchExplorerLayout.Empty();
  const auto workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(work.path(), "Screens", 0);
  Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Invoice");
  Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  Qel::CPtr<ITemplateNode> head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
  head->SetName("Invoice");
  head->GetChildNodes()->CreateNode(TNT_Text, "Supplier")->SetTitle("Supplier name");
  head->GetChildNodes()->CreateNode(TNT_Date, "Date");
  head->GetChildNodes()->CreateNode(TNT_Checkmark, "Paid");
  auto* pages = dynamic_cast<ISectionTemplate*>(sections->CreateNode(TNT_Section, "Items page").Get());
  pages->SetMinCount(0);
  pages->SetMaxCount(9);
  pages->GetFields()->CreateNode(TNT_Text, "Note");
  Qel::CPtr<ITemplateNode> items = pages->GetFields()->CreateNode(TNT_Table, "Items");
  items->GetChildNodes()->CreateNode(TNT_Text, "Article");
  items->GetChildNodes()->CreateNode(TNT_Number, "Quantity");
  items->GetChildNodes()->CreateNode(TNT_Checkmark, "Delivered");
  Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Invoices");
  Qel::CPtr<IDocument> document = batch->GetDocuments()->AddNew("Invoice 1");
  document->SetTemplate(definition.Get(), 0, 0);
  Qel::CPtr<IDocumentNodes> top = document->GetRootNode()->GetChildren();
  Qel::CPtr<IDocumentNodes> headFields = top->GetAt(0)->GetChildren();
  headFields->GetAt(0)->GetValue()->GetTextObject()->SetText("Northwind Paper Supplies", 0, 0);
  headFields->GetAt(1)->GetValue()->GetTextObject()->SetText("12.03.2026", 0, 0);
  Qel::CPtr<IDocumentNode> page = top->GetAt(1)->GetInstances()->InsertNew(-1);
  page->GetChildren()->GetAt(0)->GetValue()->GetTextObject()->SetText("Second delivery", 0, 0);
  Qel::CPtr<IDocumentNodes> rows = page->GetChildren()->GetAt(1)->GetInstances();
  const char* articles[] = {"Copy paper A4, 500 sheets", "Envelopes C5", "Stapler"};
  const char* quantities[] = {"40", "1200", "3"};
  for (int r = 0; r < 3; ++r) {
    Qel::CPtr<IDocumentNode> row = rows->InsertNew(-1);
    row->GetChildren()->GetAt(0)->GetValue()->GetTextObject()->SetText(articles[r], 0, 0);
    row->GetChildren()->GetAt(1)->GetValue()->GetTextObject()->SetText(quantities[r], 0, 0);
  }
  int result = 0;
  {
    Wex::CFrameWindow host;
    host.Create(nullptr, Qel::CRect(0, 0, 1000, 700), {}, Wex::WS_VISIBLE);
    auto* frame = new CBatchExplorerFrame(batch.Get(), false);
    frame->SetDeleteOnDestroy(true);
    frame->CreateWorkAreaWindow(&host);
    frame->MoveWindow(0, 0, 1000, 700);
    host.GetSafeHwnd()->show();
    QCoreApplication::processEvents();
    frame->OpenDocument(document.Get(), nullptr);
    // The pane gives the form its size in its own layout pass; the idle update then sizes the scroll range.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    if (CFormView* form = frame->GetDocumentFormView()) {
      form->RecalcLayout(nullptr);
      form->OnIdleUpdate();
    }
    QCoreApplication::processEvents();
    if (!frame->GetSafeHwnd()->grab().save(file)) result = 1;
    frame->DestroyWindow();
    host.DestroyWindow();
  }
  document = nullptr;
  batch = nullptr;
  workspace->CloseProject();
  return result;
}

int RenderPropertySheets(const QString& folder) {
  using namespace FormsController;
  QTemporaryDir work;
  Image::RegisterImageClasses();
  RegisterEngineClasses();
  RegisterSettingsPages();
  RegisterExportTypes();
  RegisterAnchorTextRecognitionPage();
  const auto workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(work.path(), "Screens", 0);
  Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Incoming mail");
  batch->SetComment("Scanned on Monday");
  batch->GetRegistrationParameters()->SetValue("Client", "ACME Insurance");
  batch->GetRegistrationParameters()->SetValue("Delivery", "2026-12-07");
  QImage image(1728, 2200, QImage::Format_Mono);
  image.fill(1);
  // A fax page: 204 dots per inch across, 196 down.
  image.setDotsPerMeterX(qRound(204 / 0.0254));
  image.setDotsPerMeterY(qRound(196 / 0.0254));
  const QString file = QDir(work.path()).filePath("fax.tif");
  image.save(file, "TIFF");
  Qel::CArray<Qel::CPtr<IPage>> pages;
  batch->AddImageFiles({file}, &pages, nullptr, nullptr, 0);
  if (pages.IsEmpty()) return 1;
  pages[0]->SetMessages("The page is skewed;The barcode could not be read", "The page is pale");
  pages[0]->SetComment("Torn corner");
  Qel::CPtr<IDocument> document = batch->GetDocuments()->GetAt(0);
  document->GetRegistrationParameters()->SetValue("Account", "42-1077");
  int result = 0;
  workspace->GetProjectProperties()->SetFirstText("Motor insurance claims");
  const std::pair<const char*, Qel::CPtr<Qel::IObject>> selections[] = {
      {"project", Qel::CPtr<Qel::IObject>(workspace.Get())},
      {"batch", Qel::CPtr<Qel::IObject>(batch.Get())},
      {"document", Qel::CPtr<Qel::IObject>(document.Get())},
      {"page", Qel::CPtr<Qel::IObject>(pages[0].Get())},
  };
  for (const auto& [name, object] : selections) {
    CSettingsDialog sheet({object}, false, nullptr);
    if (!sheet.Create(nullptr)) return 1;
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
      sheet.SetActivePage(i);
      sheet.GetSafeHwnd()->adjustSize();
      QCoreApplication::processEvents();
      const QString png = QDir(folder).filePath(
          QStringLiteral("properties-%1-%2.png").arg(name, sheet.GetSettingsPage(i)->GetName().Q().toLower()));
      if (!WithCaption(sheet.GetSafeHwnd()->grab(), sheet.GetSafeHwnd()->windowTitle()).save(png)) result = 1;
    }
    sheet.DestroyWindow();
  }
  pages.RemoveAll();
  document = nullptr;
  batch = nullptr;
  workspace->CloseProject();
  return result;
}

int RenderDefinitionEditor(const QString& folder) {
  using namespace FormsController;
  QTemporaryDir work;
  Image::RegisterImageClasses();
  CShellSettings settings;
  RegisterEngineClasses();
  const auto workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(work.path(), "Screens", 0);
  Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Claim form");
  Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  while (sections->GetCount() > 0) sections->DeleteNodes({sections->GetAt(0)});
  const char* names[] = {"Claimant", "Damage report"};
  const char* fields[][3] = {{"Name", "Policy number", "Date of birth"}, {"Place", "Date", "Description"}};
  for (int s = 0; s < 2; ++s) {
    auto* section = dynamic_cast<ISectionTemplate*>(sections->CreateNode(TNT_Section, names[s]).Get());
    if (!section) return 1;
    QImage page(1240, 1754, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setFont(QFont("Arial", 40, QFont::Bold));
    painter.drawText(120, 200, QString::fromLatin1(names[s]));
    painter.setFont(QFont("Arial", 22));
    for (int f = 0; f < 3; ++f) {
      painter.drawText(120, 360 + f * 200, QString::fromLatin1(fields[s][f]));
      painter.drawRect(120, 380 + f * 200, 1000, 90);
    }
    painter.end();
    const QString path = QDir(work.path()).filePath(QStringLiteral("section%1.png").arg(s));
    page.save(path);
    // The first field of each section has its block on the page; the others show the no-block mark.
    const Qel::CPtr<IPageTemplate> pageTemplate = section->GetPageTemplates()->AddNew(path);
    pageTemplate->GetBlocks()->CreateField(TNT_Text, {Qel::CRect(120, 380, 1120, 470)}, fields[s][0]);
    for (int f = 1; f < 3; ++f) section->GetFields()->CreateNode(TNT_Text, fields[s][f]);
  }
  Qel::CPtr<IDocumentTemplate> empty = workspace->GetDocumentDefinitions()->AddNew("New form");
  Qel::CPtr<ITemplateNodes> emptySections = empty->GetTemplateNodes();
  while (emptySections->GetCount() > 0) emptySections->DeleteNodes({emptySections->GetAt(0)});
  int result = 0;
  const std::pair<Qel::CPtr<IDocumentTemplate>, const char*> shots[] = {{definition, "definitioneditor.png"},
                                                                        {empty, "definitioneditor-nosections.png"}};
  for (const auto& [shown, name] : shots) {
    CDocumentTemplateFrame editor(shown.Get(), nullptr);
    if (!editor.OpenFrame(nullptr)) return 1;
    QWidget* window = editor.GetSafeHwnd();
    window->showNormal();
    window->setGeometry(0, 0, 1200, 800);
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      editor.OnIdleUpdate();
    }
    if (CDocTemplateExplorerFrame* frame = editor.GetExplorerFrame())
      if (CExplorerView* tree = frame->GetFieldsTreeView())
        if (CTreeItem* root = tree->GetRootItem()) {
          Qel::CArray<CTreeItem*> children;
          root->GetChildren(children);
          for (CTreeItem* child : children) child->Expand();
        }
    // The check from the editor's menu: the error pane below the others.
    if (editor.GetExplorerFrame()) editor.SendMessage(Wex::WM_COMMAND, CDocTemplateExplorerFrame::ID_CHECK_TEMPLATE, 0);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    if (!WithCaption(window->grab(), window->windowTitle()).save(QDir(folder).filePath(name))) result = 1;
    editor.DestroyWindow();
  }
  definition = nullptr;
  empty = nullptr;
  workspace->CloseProject();
  return result;
}

int RenderImportProfileSheet(const QString& folder) {
  using namespace FormsController;
  QTemporaryDir work;
  RegisterEngineClasses();
  const auto workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(work.path(), "Screens", 0);
  if (!workspace->IsOpen()) return 1;
  const QString watched = QDir(work.path()).filePath("Incoming scans");
  QDir().mkpath(watched);
  const Qel::CPtr<IHotFolderProfiles> hotFolders = workspace->GetProjectProperties()->GetHotFolderProfiles();
  Qel::CPtr<IHotFolderProfile> profile = hotFolders->AddProfile("Inbox", watched);
  profile->SetComment("Invoices from the mail room");
  int result = 0;
  {
    ImportProfiles::CImportProfileEditSheet sheet(*profile, workspace.Get(), nullptr, hotFolders.Get());
    sheet.show();
    for (int i = 0; i < sheet.Tabs()->count(); ++i) {
      sheet.Tabs()->setCurrentIndex(i);
      sheet.adjustSize();
      QCoreApplication::processEvents();
      const QString png = QDir(folder).filePath(QStringLiteral("importprofile-%1.png").arg(i + 1));
      if (!WithCaption(sheet.grab(), sheet.windowTitle()).save(png)) result = 1;
    }
    sheet.reject();
  }
  profile = nullptr;
  workspace->CloseProject();
  return result;
}

int RenderAboutBox(const QString& file) {
  CAboutDialog dialog;
  if (!dialog.Create(nullptr)) return 1;
  QWidget* widget = dialog.GetSafeHwnd();
  widget->adjustSize();
  QCoreApplication::processEvents();
  const bool saved = widget->grab().save(file);
  dialog.DestroyWindow();
  return saved ? 0 : 1;
}

}  // namespace

// A project on the server at the address with a batch of six pages, its queues (validation, batch validation,
// exceptions), three tasks and one task the senior corrector postponed; then the validator station of the senior
// corrector with the project open in its queues work area.
int RenderQueues(const QString& server, const QString& file) {
  using namespace FormsController;
  QTextStream input(stdin);
  const QString setupPassword = input.readLine(), seniorPassword = input.readLine();
  if (setupPassword.isEmpty() || seniorPassword.isEmpty()) return 2;
  RegisterEngineClasses();
  const auto connectAs = [&](const QString& address, const char* user, const QString& password) {
    auto connection =
        Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections")->CreateConnection();
    connection->SetAddress(address);
    connection->SetUserName(user);
    connection->SetPassword(password);
    return connection;
  };
  QString address;
  try {
    QTemporaryDir folder;
    const auto local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    local->CreateProject(folder.path(), "Claims", 0);
    const Qel::CPtr<IBatch> batch = local->GetBatches()->AddNew("March");
    Qel::CArray<Qel::CUnicodeString> pages;
    for (int i = 0; i < 6; ++i) {
      QImage image(850, 1100, QImage::Format_RGB32);
      image.fill(Qt::white);
      pages.Add(folder.filePath(QStringLiteral("page%1.png").arg(i)));
      image.save(pages[i].Q());
    }
    batch->AddImageFiles(pages, nullptr, nullptr, nullptr, 0);
    const auto setup = connectAs(server, "screens_setup", setupPassword);
    const QString name = QStringLiteral("Claims %1").arg(QDateTime::currentSecsSinceEpoch());
    address = local->UploadToServer(setup.Get(), name).Q();
    local->CloseProject();
    // The set-up user gives the project its queues, as the set-up station does.
    const auto server2 = connectAs(address, "screens_setup", setupPassword);
    const auto project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->OpenServerProject(server2.Get());
    {
      const QUrl url(server);
      FormsController::Server::CPgLogin login{url.host(), url.port(5432), url.path().mid(1),
                                              QStringLiteral("screens_setup"), setupPassword};
      FormsController::Server::CPgConnection pg;
      QString message;
      if (pg.Connect(login, message) != FormsController::Server::TPgConnectResult::Connected) return 1;
      pg.Exec("SELECT public.qv_set_project_workflow(id, '{500,600,1000}') FROM public.qv_projects WHERE name = $1",
              {name});
    }
    const Qel::CPtr<IBatchDocuments> documents = project->GetBatches()->GetAt(0)->GetDocuments();
    const auto task = [&](int stage, std::initializer_list<int> indexes, int priority, const char* comment) {
      Qel::CArray<Qel::CPtr<IDocument>> chosen;
      for (int index : indexes) chosen.Add(documents->GetAt(index));
      server2->GetTaskManager()->CreateTask(project.Get(), stage, chosen, comment, nullptr, priority, 0, 0, -1);
    };
    task(500, {0, 1}, 3, "Urgent claims");
    task(500, {2}, 2, "");
    task(600, {3, 4}, 2, "");
    task(600, {5}, 1, "Second look");
    project->CloseProject();
    const auto senior = connectAs(address, "screens_senior", seniorPassword);
    const Qel::CPtr<IServerTaskManager> tasks = senior->GetTaskManager();
    if (const Qel::CPtr<IEnterpriseTask> later = tasks->ReceiveTask(nullptr, 600, 0))
      tasks->PostponeTask(later.Get(), "Waiting for the customer's call", 86400);
    KeepServerCredentialsForThisRun(senior->GetServerName(), "screens_senior", seniorPassword);
  } catch (const Qel::CException& e) {
    std::fprintf(stderr, "quorvant-screens queues: %s\n", e.GetMessageText().Q().toLocal8Bit().constData());
    return 1;
  }
  return RenderMainWindow(QStringLiteral("Validator"), file, false, address);
}

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Orvyn"));
  QCoreApplication::setApplicationName(QStringLiteral("Quorvant"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(QvProgramVersion()));
  Qel::AddResourcePrefix("Shell", QCoreApplication::applicationDirPath());
  const QStringList args = QCoreApplication::arguments();
  if (args.size() == 4 && args[1] == "main") return RenderMainWindow(args[2], args[3]);
  if (args.size() == 4 && args[1] == "project") return RenderMainWindow(args[2], args[3], true);
  if (args.size() == 3 && args[1] == "dialogs") return RenderDialogs(args[2]);
  if (args.size() == 3 && args[1] == "boxview") return RenderBoxView(args[2]);
  if (args.size() == 3 && args[1] == "about") return RenderAboutBox(args[2]);
  if (args.size() == 3 && args[1] == "thumbnails") return RenderThumbnails(args[2]);
  if (args.size() == 3 && args[1] == "batchexplorer") return RenderBatchExplorer(args[2]);
  if (args.size() == 3 && args[1] == "properties") return RenderPropertySheets(args[2]);
  if (args.size() == 3 && args[1] == "importprofile") return RenderImportProfileSheet(args[2]);
  if (args.size() == 3 && args[1] == "documentform") return RenderDocumentForm(args[2]);
  if (args.size() == 3 && args[1] == "definitioneditor") return RenderDefinitionEditor(args[2]);
  if (args.size() == 4 && args[1] == "queues") return RenderQueues(args[2], args[3]);
  std::fprintf(stderr,
               "usage: quorvant-screens main|project <Station> <file.png> | dialogs <folder> | boxview <folder> | "
               "about <file.png> | thumbnails <file.png> | batchexplorer <folder> | properties <folder> | "
               "documentform <file.png> | queues <address> <file.png>\n");
  return 2;
}
