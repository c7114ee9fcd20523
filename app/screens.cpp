// Renders what a person would see to PNG files, on any Qt platform (offscreen in scripts/screens):
//   quorvant-screens main <Station> <file.png>   the main window of a station after start-up
//   quorvant-screens dialogs <folder>            every dialog template of the resource library
//   quorvant-screens boxview <folder>            a document page with boxes in a box view, at 100 % and
//                                                fitted to the width

#include "BoxViews/Boxes/BaseBox.h"
#include "BoxViews/Pages/BasePage.h"
#include "BoxViews/Views/BoxView.h"
#include "EngineObjects.h"
#include "ImageServices.h"
#include "Region.h"
//   quorvant-screens about <file.png>            the About box as it opens
//   quorvant-screens project <file.png>          the project explorer of a project with three batches, images
//                                                being added to one of them in the background

#include "Explorer/ProjectExplorerFrame.h"
#include "Frame/AboutDialog.h"
#include "Frame/LumoApp.h"
#include "Frame/MainFrame.h"
#include "QelSetup.h"
#include "ResourceLibrary.h"
#include "WexApp.h"
#include "WexDialog.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QSettings>
#include <QTimer>
#include <cstdio>

namespace {

// Settings of this run only, with a window that is neither maximized nor full screen.
void UseScreenSettings(const QString& settings) {
  {
    QSettings ini(settings, QSettings::IniFormat);
    ini.setValue("Shell/Frames/ProjectExplorerFrame/MainFrameRect", "0 0 1100 700");
    ini.setValue("Shell/Frames/ProjectExplorerFrame/MainFrameCmdShow", "1");
    ini.setValue("Shell/StartUp/ShowSelectModeDialog", "0");
  }
  Qel::SetUserSettingsFile(settings);
}

int RenderMainWindow(const QString& station, const QString& file) {
  // A settings file of this run only, with a window that is neither maximized nor full screen.
  const QString settings =
      QDir::temp().filePath(QStringLiteral("quorvant-screens-%1.ini").arg(QCoreApplication::applicationPid()));
  QFile::remove(settings);
  UseScreenSettings(settings);
  CLumoApp app;
  app.SetCommandLine({"/Station:" + Qel::CUnicodeString(station)});
  int result = 1;
  // Start-up itself runs events (the splash paints), so the picture is taken once the loop runs the frame.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    CMainFrame* frame = app.GetMainFrame();
    if (!frame || !frame->IsWindow() || app.GetMainWindow() != frame) return;
    poll.stop();
    {
      QWidget* window = frame->GetSafeHwnd();
      window->resize(1100, 700);
      QCoreApplication::processEvents();
      Wex::RunIdleUpdate();
      frame->DoRecalcLayout();
      if (window->grab().save(file)) result = 0;
      frame->SendCloseMessage();
    }
  });
  poll.start(20);
  app.Run();
  QFile::remove(settings);
  return result;
}

int RenderDialogs(const QString& folder) {
  QDir().mkpath(folder);
  int failures = 0;
  for (const QString& key : Res::GetResourceLibrary().GetKeys(Res::TResourceKind::Dialog)) {
    Wex::CDialog dialog(key);
    if (!dialog.Create(nullptr)) {
      failures++;
      continue;
    }
    QWidget* widget = dialog.GetSafeHwnd();
    widget->adjustSize();
    QCoreApplication::processEvents();
    if (!widget->grab().save(QDir(folder).filePath(key + ".png"))) failures++;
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

class CScreensPage : public CPage {
public:
  CScreensPage(CBoxView* view, Qel::CPtr<FormsController::IPage> page) : CPage(view), m_page(std::move(page)) {
    Refresh();
  }
  Qel::CPtr<Qel::IObject> GetObject() const override { return m_page; }
  Qel::CPtr<Image::IImageDocument> GetImage() const override {
    const QImage pixels = m_page->GetImage();
    return Image::CreateImageDocument(
        Image::CreateImage(pixels, qRound(pixels.dotsPerMeterX() * 0.0254), qRound(pixels.dotsPerMeterY() * 0.0254)));
  }

private:
  Qel::CPtr<FormsController::IPage> m_page;
};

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
    CScreensBoxView view(&settings);
    view.Create(nullptr);
    view.GetSafeHwnd()->resize(900, 680);
    auto page = std::make_unique<CScreensPage>(&view, pages[0]);
    CScreensPage* shown = page.get();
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
    QCoreApplication::processEvents();
    if (!view.GetSafeHwnd()->grab().save(QDir(folder).filePath("boxview-100.png"))) result = 1;
    view.SetScaleAt({SM_Width, Qel::rational(0)});
    QCoreApplication::processEvents();
    if (!view.GetSafeHwnd()->grab().save(QDir(folder).filePath("boxview-fit-width.png"))) result = 1;
    view.DestroyWindow();
  }
  pages.clear();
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

int RenderProjectExplorer(const QString& file) {
  QTemporaryDir folder;
  const QString settings = folder.filePath(QStringLiteral("settings.ini"));
  UseScreenSettings(settings);
  CLumoApp app;
  app.SetCommandLine({"/Station:Admin"});
  int result = 1;
  Qel::CPtr<FormsController::IBackgroundTask> task;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    CMainFrame* frame = app.GetMainFrame();
    if (!frame || !frame->IsWindow() || app.GetMainWindow() != frame || app.IsSplashShown()) return;
    poll.stop();
    frame->CreateNewProject(folder.path(), QStringLiteral("Deliveries"));
    FormsController::IProject* workspace = frame->GetProject()->GetWorkspace();
    Qel::CArray<Qel::CUnicodeString> files;
    for (int i = 0; i < 60; ++i) {
      QImage page(1240, 1754, QImage::Format_Grayscale8);
      page.fill(Qt::white);
      QPainter painter(&page);
      painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 40));
      painter.drawText(QRect(100, 100, 1000, 200), Qt::AlignLeft, QStringLiteral("Delivery note %1").arg(i + 1));
      painter.end();
      const QString path = folder.filePath(QStringLiteral("page%1.png").arg(i + 1, 3, 10, QLatin1Char('0')));
      page.save(path);
      files.push_back(path);
    }
    const QStringList names{QStringLiteral("Morning post"), QStringLiteral("Invoices March"),
                            QStringLiteral("Scanned returns")};
    for (int b = 0; b < 3; ++b) {
      Qel::CPtr<FormsController::IBatch> batch = workspace->GetBatches()->AddNew(names[b]);
      batch->SetPriority(b + 1);
      if (b < 2) {
        Qel::CArray<Qel::CUnicodeString> some(files.begin(), files.begin() + 3 + b * 4);
        batch->AddImageFiles(some, nullptr, nullptr, nullptr, 0);
      } else {
        task = batch->StartAddImageFiles(files, nullptr, 0);
      }
    }
    QWidget* window = frame->GetSafeHwnd();
    window->resize(1100, 700);
    QCoreApplication::processEvents();
    Wex::RunIdleUpdate();
    frame->DoRecalcLayout();
    if (window->grab().save(file)) result = 0;
    if (task) task->Cancel();
    frame->SendCloseMessage();
  });
  poll.start(20);
  app.Run();
  Qel::SetUserSettingsFile({});
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Orvyn"));
  QCoreApplication::setApplicationName(QStringLiteral("Quorvant"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QV_VERSION));
  Qel::AddResourcePrefix("Shell", QCoreApplication::applicationDirPath());
  const QStringList args = QCoreApplication::arguments();
  if (args.size() == 4 && args[1] == "main") return RenderMainWindow(args[2], args[3]);
  if (args.size() == 3 && args[1] == "dialogs") return RenderDialogs(args[2]);
  if (args.size() == 3 && args[1] == "boxview") return RenderBoxView(args[2]);
  if (args.size() == 3 && args[1] == "about") return RenderAboutBox(args[2]);
  if (args.size() == 3 && args[1] == "project") return RenderProjectExplorer(args[2]);
  std::fprintf(
      stderr,
      "usage: quorvant-screens main <Station> <file.png> | dialogs <folder> | boxview <folder> | about <file.png> | "
      "project <file.png>\n");
  return 2;
}
