// The Help buttons of the program's property sheets, pressed as a user presses them: each page of each sheet shows
// its own place of the installed help in the program's help window, and every page template has such a place.

#include "AppTestSupport.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/Common/VerificationOptionsDialogs.h"
#include "EngineDefinitions.h"
#include "EngineFieldSettings.h"
#include "EngineObjects.h"
#include "Frame/MainFrame.h"
#include "Frame/MainFrameCommandIds.h"
#include "ImportProfiles/ImportProfileSheet.h"
#include "ModalAnswer.h"
#include "QelFile.h"
#include "QelMessage.h"
#include "ResourceLibrary.h"
#include "Services/ApplicationServices.h"
#include "TestSupport.h"
#include "WexHelpWindow.h"
#include "WexHtmlHelp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QImage>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <functional>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

QDir InstalledHelp() { return QDir(QDir(Qel::FileSystem::GetEXEDir().Q()).filePath("QuorvantStandAlone0")); }

QString ReadText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The installed help's alias table: topic to "page.html#place".
QMap<QString, QString> Aliases() {
  QMap<QString, QString> aliases;
  for (const QString& line : ReadText(InstalledHelp().filePath("aliases.txt")).split('\n')) {
    if (line.startsWith(';') || !line.contains('=')) continue;
    aliases.insert(line.section('=', 0, 0).trimmed(), line.section('=', 1).trimmed());
  }
  return aliases;
}

// The page and place the help's alias table gives a topic, checked to be there: the page a file of the folder and
// the place a named anchor of it.
void ExpectPlaceOf(const QString& topic, QString* page, QString* place) {
  const QDir folder = InstalledHelp();
  const QString alias = Aliases().value(topic);
  ASSERT_FALSE(alias.isEmpty()) << "no help for " << topic.toStdString();
  *page = QDir::cleanPath(folder.filePath(alias.section('#', 0, 0)));
  *place = alias.section('#', 1);
  const QString html = ReadText(*page);
  ASSERT_FALSE(html.isEmpty()) << topic.toStdString() << " leads to " << page->toStdString();
  if (!place->isEmpty()) {
    EXPECT_TRUE(html.contains("name=\"" + *place + "\""))
        << page->toStdString() << " has no place " << place->toStdString();
  }
}

// Presses the sheet's Help button on each of its pages in turn: the help window shows the page's own place of the
// help each time. Answers the templates of the pages it went through.
QStringList PressHelpOnEveryPage(Wex::CPropertySheet& sheet) {
  QStringList seen;
  auto* button = qobject_cast<QPushButton*>(sheet.GetDlgItem(Qel::IDHELP));
  if (!button) {
    ADD_FAILURE() << "the sheet has no Help button";
    return seen;
  }
  EXPECT_TRUE(button->isVisible());
  EXPECT_TRUE(button->isEnabled());
  for (int i = 0; i < sheet.GetPageCount(); ++i) {
    EXPECT_TRUE(sheet.SetActivePage(i)) << i;
    Wex::CPropertyPage* page = sheet.GetPage(i);
    const QString key = page->GetTemplateKey().Q();
    seen << key;
    SCOPED_TRACE(key.toStdString());
    QString file, place;
    const QString named = page->GetSafeHwnd()->property("wexHelpTopic").toString();
    ExpectPlaceOf(named.isEmpty() ? key + "_default" : named, &file, &place);
    // What the window showed before is gone, so that only this press can show the page.
    if (Wex::CHelpWindow* help = Wex::CHelpWindow::Existing()) help->Browser()->setSource(QUrl());
    button->click();
    Wex::CHelpWindow* help = Wex::CHelpWindow::Existing();
    if (!help) {
      ADD_FAILURE() << "no help window";
      continue;
    }
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->CurrentPage(), file);
    EXPECT_EQ(help->Browser()->source().fragment(), place);
    EXPECT_FALSE(help->Browser()->toPlainText().trimmed().isEmpty());
  }
  return seen;
}

// Runs the sheet modally over the main window as the program's commands do, presses Help on each page while it is
// up, and closes it with Cancel. Answers the templates of its pages.
QStringList HelpOfModalSheet(const QString& firstPage, const std::function<void()>& open) {
  QStringList seen;
  QvTest::CModalAnswer answer(firstPage, [&](QWidget* modal) {
    auto* sheet = dynamic_cast<Wex::CPropertySheet*>(Wex::CWindow::FromHandlePermanent(modal));
    if (!sheet) {
      ADD_FAILURE() << "the modal window is no property sheet";
      modal->close();
      return;
    }
    seen = PressHelpOnEveryPage(*sheet);
    sheet->PressButton(Wex::PSBTN_CANCEL);
  });
  open();
  EXPECT_EQ(answer.Answered(), 1) << firstPage.toStdString();
  return seen;
}

QString WritePageImage(const QString& folder) {
  QImage image(400, 300, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QString file = QDir(folder).filePath("page.png");
  EXPECT_TRUE(image.save(file));
  return file;
}

struct CSheetRow {
  QString firstPage;
  std::function<void()> open;
};

// The sheets a user meets, each opened modally over the main window as its command opens it, over a new project of
// the administrator station with a batch, a document, a definition, its section and fields of five kinds.
std::vector<CSheetRow> SheetsOfANewProject(CMainFrame& frame, const QString& folder) {
  Wex::HWND window = frame.GetSafeHwnd();
  IProject* project = GetCurrentProject()->GetWorkspace();
  const Qel::CPtr<IBatch> batch = project->GetBatches()->AddNew("Incoming");
  const Qel::CPtr<IDocument> document = batch->GetDocuments()->AddNew("D1");
  const Qel::CPtr<IDocumentTemplate> definition = project->GetDocumentDefinitions()->AddNew("Invoice");
  Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  if (sections->GetCount() == 0) sections->CreateNode(TNT_Section, "Main");
  const Qel::CPtr<ITemplateNode> section = sections->GetAt(0);
  auto* layout = dynamic_cast<ISectionTemplate*>(section.Get());
  EXPECT_TRUE(layout);
  if (!layout) return {};
  const Qel::CPtr<ITemplateBlocks> blocks = layout->GetPageTemplates()->AddNew(WritePageImage(folder))->GetBlocks();
  const Qel::CPtr<IUndoStack> undo = definition->GetUndoStack();

  std::vector<CSheetRow> rows;
  rows.push_back(
      {"IDD_SH_PROP_PROJECT_GENERAL", [&frame] { frame.SendMessage(Wex::WM_COMMAND, ID_PROJECT_PROPERTIES); }});
  // One sheet over the objects, as the explorers and the definition editor open their Properties.
  const auto properties = [&](const char* firstPage, Qel::CPtr<Qel::IObject> object, Qel::CPtr<IUndoStack> stack) {
    rows.push_back({firstPage, [window, object, stack] {
                      CSettingsDialog sheet({object}, false, stack.Get());
                      sheet.DoModal(window);
                    }});
  };
  properties("IDD_SH_PROP_BATCH_GENERAL", Qel::CPtr<Qel::IObject>(batch), {});
  properties("IDD_SH_PROP_DOCUMENT_GENERAL", Qel::CPtr<Qel::IObject>(document), {});
  properties("IDD_SH_PROP_DOCUMENT_TEMPLATE", Qel::CPtr<Qel::IObject>(definition), undo);
  properties("IDD_SH_PROP_LAYOUT_TEMPLATE", Qel::CPtr<Qel::IObject>(section), undo);
  struct Field {
    TTemplateNodeType type;
    const char* name;
  };
  int top = 10;
  for (const Field& field : {Field{TNT_Text, "Total"}, Field{TNT_Barcode, "Code"}, Field{TNT_Checkmark, "Paid"},
                             Field{TNT_Picture, "Stamp"}}) {
    const Qel::CPtr<ITemplateNode> node =
        blocks->CreateField(field.type, {Qel::CRect(20, top, 200, top + 20)}, field.name)->GetField();
    top += 40;
    properties("IDD_SH_PROP_TEMPLATE_NODE_GENERAL", Qel::CPtr<Qel::IObject>(node), undo);
  }
  // A group of marks, a table with its columns and a field the program fills.
  const Qel::CPtr<ITemplateBlock> marks =
      blocks->CreateField(TNT_CheckmarkGroup, {Qel::CRect(250, 100, 390, 200)}, "Size");
  marks->GetChildBlocks()->CreateField(TNT_Checkmark, {Qel::CRect(260, 110, 280, 130)}, "Small");
  properties("IDD_SH_PROP_TEMPLATE_NODE_GENERAL", Qel::CPtr<Qel::IObject>(marks->GetField()), undo);
  const Qel::CPtr<ITemplateNode> lines = section->GetChildren()->CreateNode(TNT_Table, "Lines");
  lines->GetChildren()->CreateNode(TNT_Text, "Item");
  properties("IDD_SH_PROP_TEMPLATE_NODE_GENERAL", Qel::CPtr<Qel::IObject>(lines), undo);
  const Qel::CPtr<ITemplateNode> origin = section->GetChildren()->CreateNode(TNT_Text, "Origin");
  GetTemplateNodeSettings(origin.Get())->SetUsageCode(FUC_Service);
  properties("IDD_SH_PROP_TEMPLATE_NODE_GENERAL", Qel::CPtr<Qel::IObject>(origin), undo);
  rows.push_back({"IDD_SH_VERIFICATION_VIEW_OPTIONS", [window] {
                    CVerificationOptionsDialog options(window);
                    options.DoModal();
                  }});
  rows.push_back({"IDD_SH_VERIFICATION_VIEW_FIELD_OPTIONS", [window] {
                    CFieldVerificationOptionsDialog options(window);
                    options.DoModal();
                  }});
  return rows;
}

}  // namespace

// Every page of every sheet has a Help button that shows its own place of the help in the program's help window,
// and nothing else opens.
TEST(DialogHelp, EveryPageOfEverySheetShowsItsOwnPlaceInTheHelpWindow) {
  // No desktop opener: help must come up in the program's own window.
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QvTest::NewTempDir().toLocal8Bit());
  QvTest::CScriptedMessages messages;
  QStringList pages;
  EXPECT_TRUE(AppTest::RunWithNewProject("Helped", [&](CLumoApp&, CMainFrame& frame, const QString& folder) {
    for (const CSheetRow& row : SheetsOfANewProject(frame, folder)) pages << HelpOfModalSheet(row.firstPage, row.open);
    if (Wex::CHelpWindow* help = Wex::CHelpWindow::Existing()) help->close();
  }));
  qputenv("PATH", path);
  EXPECT_TRUE(messages.Records().empty()) << messages.Records().front().text.Q().toStdString();
  // The pages met on the way: those of the project, a batch, a document, a definition, a section and fields.
  for (const char* key :
       {"IDD_SH_PROP_PROJECT_WORKFLOW_IN_STAND_ALONE", "IDD_SH_GROUP_VERIFICATION_OPTIONS",
        "IDD_SH_PROP_PROJECT_EXPORT", "IDD_SH_PROP_BATCH_REG_PARAMS", "IDD_SH_PROP_DOCUMENT_PROCESSING",
        "IDD_SH_PROP_DOCUMENT_TEMPLATE_EXPORT", "IDD_SH_PROP_TEMPLATE_BLOCK_VERIFICATION",
        "IDD_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_BARCODE", "IDD_SH_PROP_PICTURE_EXPORT",
        "IDD_SH_PROP_TABLE_TEMPLATE_FIELD_COLUMNS", "IDD_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_GROUP",
        "IDD_SH_PROP_TEMPLATE_NODE_SEVICE", "IDD_SH_VERIFICATION_VIEW_FIELD_OPTIONS"})
    EXPECT_TRUE(pages.contains(key)) << key << " was not met; met: " << pages.join(" ").toStdString();
  pages.removeDuplicates();
  EXPECT_GE(pages.size(), 25);
}

// The property sheet of a watched-folder import profile has Help as the other sheets do: each of its pages shows its
// own place of the help in the program's help window.
TEST(DialogHelp, EachPageOfAnImportProfileSheetShowsItsOwnPlaceInTheHelpWindow) {
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QvTest::NewTempDir().toLocal8Bit());
  QvTest::CScriptedMessages messages;
  QStringList places;
  EXPECT_TRUE(AppTest::RunWithNewProject("Profiled", [&](CLumoApp&, CMainFrame& frame, const QString& folder) {
    IProject* project = GetCurrentProject()->GetWorkspace();
    const Qel::CPtr<IHotFolderProfiles> hotFolders = project->GetProjectProperties()->GetHotFolderProfiles();
    const QString watched = QDir(folder).filePath("watched");
    ASSERT_TRUE(QDir().mkpath(watched));
    const Qel::CPtr<IHotFolderProfile> profile = hotFolders->AddProfile("Inbox", watched);
    ImportProfiles::CImportProfileEditSheet sheet(*profile, project, nullptr, hotFolders.Get(), frame.GetSafeHwnd());
    sheet.show();
    auto* buttons = sheet.findChild<QDialogButtonBox*>();
    ASSERT_TRUE(buttons);
    QPushButton* button = buttons->button(QDialogButtonBox::Help);
    ASSERT_TRUE(button) << "the sheet has no Help button";
    EXPECT_TRUE(button->isVisible());
    ASSERT_EQ(sheet.Tabs()->count(), 4);
    for (int i = 0; i < sheet.Tabs()->count(); ++i) {
      sheet.Tabs()->setCurrentIndex(i);
      const QString topic = sheet.Tabs()->currentWidget()->property("wexHelpTopic").toString();
      SCOPED_TRACE(topic.toStdString());
      QString file, place;
      ExpectPlaceOf(topic, &file, &place);
      if (Wex::CHelpWindow* help = Wex::CHelpWindow::Existing()) help->Browser()->setSource(QUrl());
      button->click();
      Wex::CHelpWindow* help = Wex::CHelpWindow::Existing();
      ASSERT_TRUE(help) << "no help window";
      EXPECT_TRUE(help->isVisible());
      EXPECT_EQ(help->CurrentPage(), file);
      EXPECT_EQ(help->Browser()->source().fragment(), place);
      EXPECT_FALSE(help->Browser()->toPlainText().trimmed().isEmpty());
      places << place;
    }
    sheet.reject();
    if (Wex::CHelpWindow* help = Wex::CHelpWindow::Existing()) help->close();
  }));
  qputenv("PATH", path);
  EXPECT_TRUE(messages.Records().empty()) << messages.Records().front().text.Q().toStdString();
  EXPECT_EQ(places, (QStringList{"general", "hotfolder", "preprocessing", "afterimport"}));
}

// Return in a line of a sheet's page is the sheet's OK, on every page of every sheet: the sheet closes and keeps
// what was typed.
TEST(DialogHelp, ReturnOnEveryPageOfEverySheetIsItsOk) {
  QvTest::CScriptedMessages messages;
  QStringList faults;
  int pressed = 0;
  EXPECT_TRUE(AppTest::RunWithNewProject("Returned", [&](CLumoApp&, CMainFrame& frame, const QString& folder) {
    for (const CSheetRow& row : SheetsOfANewProject(frame, folder)) {
      for (int index = 0;; ++index) {
        int count = 0;
        QvTest::CModalAnswer answer(row.firstPage, [&](QWidget* modal) {
          auto* sheet = dynamic_cast<Wex::CPropertySheet*>(Wex::CWindow::FromHandlePermanent(modal));
          if (!sheet) {
            modal->close();
            return;
          }
          count = sheet->GetPageCount();
          if (index >= count || !sheet->SetActivePage(index)) {
            sheet->PressButton(Wex::PSBTN_CANCEL);
            return;
          }
          Wex::CPropertyPage* page = sheet->GetPage(index);
          // The first control of the page a person may type or tick in, with the focus as a click gives it.
          QWidget* control = nullptr;
          for (QWidget* child : page->GetSafeHwnd()->findChildren<QWidget*>()) {
            const bool line = qobject_cast<QLineEdit*>(child) || qobject_cast<QComboBox*>(child) ||
                              qobject_cast<QCheckBox*>(child) || qobject_cast<QAbstractItemView*>(child);
            if (line && child->isVisibleTo(modal) && child->isEnabled() && child->focusPolicy() != Qt::NoFocus) {
              control = child;
              break;
            }
          }
          if (!control) {
            sheet->PressButton(Wex::PSBTN_CANCEL);
            return;
          }
          QApplication::setActiveWindow(modal);
          control->setFocus(Qt::MouseFocusReason);
          ++pressed;
          QTest::keyClick(control, Qt::Key_Return);
          if (sheet->GetResult() != Qel::IDOK || modal->isVisible()) {
            faults << row.firstPage + " page " + page->GetTemplateKey().Q() + " (" +
                          control->metaObject()->className() + "): Return did not close the sheet";
            sheet->PressButton(Wex::PSBTN_CANCEL);
          }
        });
        row.open();
        EXPECT_EQ(answer.Answered(), 1);
        if (index + 1 >= count) break;
      }
    }
  }));
  EXPECT_GE(pressed, 20);
  EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
  // OK on a definition without a critical export profile asks whether to keep its profiles; nothing else is said.
  const QString question = Qel::GetMessageText("MSG_SH_TEMPLATE_HAS_NO_CRITICAL_EXPORT_PROFILE").Q();
  for (const auto& record : messages.Records())
    if (record.text.Q() != question) ADD_FAILURE() << record.text.Q().toStdString();
}

// A sheet a user made larger, or that grew for one of its pages, can be made as small as it opened again: after
// each page of every sheet has been shown and the sheet dragged wider and taller, it takes its opening size back.
TEST(DialogSizes, EverySheetCanBeMadeAsSmallAsItOpenedAfterItGrew) {
  QvTest::CScriptedMessages messages;
  QStringList faults;
  int sheets = 0;
  EXPECT_TRUE(AppTest::RunWithNewProject("Sized", [&](CLumoApp&, CMainFrame& frame, const QString& folder) {
    for (const CSheetRow& row : SheetsOfANewProject(frame, folder)) {
      QvTest::CModalAnswer answer(row.firstPage, [&](QWidget* modal) {
        auto* sheet = dynamic_cast<Wex::CPropertySheet*>(Wex::CWindow::FromHandlePermanent(modal));
        if (!sheet) {
          modal->close();
          return;
        }
        ++sheets;
        const QSize opened = modal->size();
        for (int i = 0; i < sheet->GetPageCount(); ++i) {
          sheet->SetActivePage(i);
          const QString page = sheet->GetPage(i)->GetTemplateKey().Q();
          modal->resize(opened + QSize(240, 160));
          modal->resize(opened);
          if (modal->size() != opened)
            faults << QStringLiteral("%1 on %2: opened %3x%4, smallest now %5x%6 (least %7x%8)")
                          .arg(row.firstPage, page)
                          .arg(opened.width())
                          .arg(opened.height())
                          .arg(modal->width())
                          .arg(modal->height())
                          .arg(modal->minimumSize().width())
                          .arg(modal->minimumSize().height());
        }
        sheet->PressButton(Wex::PSBTN_CANCEL);
      });
      row.open();
      EXPECT_EQ(answer.Answered(), 1) << row.firstPage.toStdString();
    }
  }));
  EXPECT_GE(sheets, 12);
  EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
}

// Every page a sheet may show, whether or not the walk above met it: each template of a sheet's page leads through
// the installed help's alias table to a place that is there.
TEST(DialogHelp, EveryPageTemplateHasAPlaceInTheInstalledHelp) {
  QStringList keys;
  for (const QString& key : Res::GetResourceLibrary().GetKeys(Res::TResourceKind::Dialog))
    if (key.startsWith("IDD_SH_PROP_") || key.startsWith("IDD_SH_VERIFICATION_VIEW_") ||
        key.endsWith("_VERIFICATION_OPTIONS"))
      keys << key;
  EXPECT_GT(keys.size(), 60);
  for (const QString& key : keys) {
    SCOPED_TRACE(key.toStdString());
    QString page, place;
    ExpectPlaceOf(key + "_default", &page, &place);
  }
  // The one page whose topic the program names otherwise: the project's export, whose help is the export settings'.
  QString page, place;
  ExpectPlaceOf("IDD_SH_PROP_DOCUMENT_TEMPLATE_EXPORT_default", &page, &place);
  EXPECT_TRUE(page.endsWith("/Dialogs/export_settings.html"));
  EXPECT_TRUE(ReadText(page).contains("Project Properties"));
}

// The alias table is read as outside input: a line that leads out of the help folder leads nowhere, and a topic
// is shown at the place its line names.
TEST(DialogHelp, AnAliasLeadingOutOfTheHelpFolderIsRefused) {
  const QDir folder(QvTest::NewTempDir() + "/QuorvantStandAlone0");
  ASSERT_TRUE(folder.mkpath("Dialogs"));
  for (const char* name : {"index.html", "Dialogs/a.html", "page.txt"}) {
    QFile page(folder.filePath(name));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><a name=\"b\">B</a></html>");
  }
  QFile outside(QFileInfo(folder.path()).path() + "/outside.html");
  ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
  outside.close();
  QFile table(folder.filePath("aliases.txt"));
  ASSERT_TRUE(table.open(QIODevice::WriteOnly));
  table.write(
      "; a comment\nUP=../outside.html\nDEEP=Dialogs/../../outside.html\nODD=page.txt\nGOOD=Dialogs/a.html#b\n");
  table.close();
  std::vector<QUrl> opened;
  const Wex::CHtmlHelp::TLauncher previous = Wex::CHtmlHelp::SetLauncher([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  Wex::CHtmlHelp help;
  help.SetHelpFile(folder.path() + ".chm");
  for (const char* refused : {"UP", "DEEP", "ODD", "; a comment", "MISSING"})
    EXPECT_EQ(help.DisplayTopic(nullptr, refused), Wex::CHtmlHelp::HDR_PageMissing) << refused;
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(help.DisplayTopic(nullptr, "GOOD"), Wex::CHtmlHelp::HDR_Opened);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].toLocalFile(), folder.filePath("Dialogs/a.html"));
  EXPECT_EQ(opened[0].fragment(), "b");
  Wex::CHtmlHelp::SetLauncher(previous);
}

}  // namespace QV_FILE_NS
