// Definition ▸ Update Flexible Descriptions on a real project file: the sections listed with the file and the
// version loaded and the file's version now, a newer file pre-checked and drawn red, another file chosen for a
// section, two sections updated in one undo step, and a bad second file (or a folder, a pipe, a huge, binary or
// badly encoded file) refused with the definition left as it was.

#include "AppTestSupport.h"
#include "Dialogs/Project/UpdateFlexibleDescriptionsDlg.h"
#include "EngineDefinitions.h"
#include "EngineFlexibleDescription.h"
#include "EngineObjects.h"
#include "Services/ShellSettings.h"
#include "ImageServices.h"
#include "ModalAnswer.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"
#include "TemplateEditorTestSupport.h"
#include "TestSupport.h"
#include "Views/ListTools.h"
#include "WexApp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace TemplateEditorTest;

namespace {

Qel::CPtr<ISectionTemplate> FlexDlgSection(IDocumentTemplate* definition, int index) {
  const Qel::CPtr<ITemplateNode> node = definition->GetTemplateNodes()->GetAt(index);
  return Qel::CPtr<ISectionTemplate>(dynamic_cast<ISectionTemplate*>(node.Get()));
}

// Writes the file and gives it the modification time.
QString FlexDlgWrite(const QString& folder, const QString& name, const QByteArray& bytes, const QDateTime& time) {
  const QString path = QDir(folder).filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
  // Written out first: the time set is the last change of the file.
  EXPECT_TRUE(file.flush());
  EXPECT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
  return path;
}

// Each section with its mark and fields, and each field's blocks by page and rectangle.
QStringList FlexDlgDump(IDocumentTemplate* definition) {
  QStringList out;
  for (int s = 0; s < definition->GetTemplateNodes()->GetCount(); ++s) {
    const Qel::CPtr<ISectionTemplate> section = FlexDlgSection(definition, s);
    QString line = section->GetName().Q() + (section->HasFlexibleDescription() ? "*" : "") + ":";
    for (int f = 0; f < section->GetFields()->GetCount(); ++f) {
      const Qel::CPtr<ITemplateNode> field = section->GetFields()->GetAt(f);
      line += " " + field->GetName().Q();
      for (const auto& block : field->GetBlocks()) {
        const QRect r = block->GetRegion().front().Q();
        line += QStringLiteral("(%1,%2)").arg(r.x()).arg(r.y());
      }
    }
    out << line;
  }
  return out;
}

std::vector<std::string> FlexDlgStd(const QStringList& list) {
  std::vector<std::string> out;
  for (const QString& s : list) out.push_back(s.toStdString());
  return out;
}

QString FlexDlgTimeText(const QDateTime& time) { return time.toString("dd.MM.yyyy HH:mm:ss"); }

// A project with definition "Claims": Front (a field of the user's, "Note") and Back carry descriptions loaded from
// front.mld and back.txt at the base time; Third has none.
struct CFlexDlgProject {
  CFlexDlgProject() {
    RegisterEngineClasses();
    // The editor's page layout pane draws the page images through the image components, as the program has them.
    Image::RegisterImageClasses();
    folder = QvTest::NewTempDir();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(folder, "Flex", 0);
    const QString image = QDir(folder).filePath("page.png");
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.save(image);
    definition = project->GetDocumentDefinitions()->AddNew("Claims");
    const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    while (sections->GetCount() > 0) sections->DeleteNodes({sections->GetAt(0)});
    for (const char* name : {"Front", "Back", "Third"}) {
      sections->CreateNode(TNT_Section, name);
      FlexDlgSection(definition.Get(), sections->GetCount() - 1)->GetPageTemplates()->AddNew(image);
    }
    FlexDlgSection(definition.Get(), 0)
        ->GetPageTemplates()
        ->GetAt(0)
        ->GetBlocks()
        ->CreateField(TNT_Text, {Qel::CRect(5, 5, 50, 20)}, "Note");
    base = QDateTime::currentDateTime().addDays(-1);
    base = base.addMSecs(-base.time().msec());
    front = FlexDlgWrite(folder, "front.mld", "flexible-layout 1\nfield text Amount page 1 at 10 10 90 20\n", base);
    back = FlexDlgWrite(folder, "back.txt", "flexible-layout 1\nfield date Signed page 1 at 20 20 90 20\n", base);
    for (int s = 0; s < 2; ++s) {
      const Qel::CPtr<ISectionTemplate> section = FlexDlgSection(definition.Get(), s);
      LoadSectionDescriptionFile(section.Get(), s == 0 ? front : back);
      section->ApplyFlexibleDescription();
      RememberLoadedDescriptionVersion(section.Get(), s == 0 ? front : back);
    }
    definition->GetUndoStack()->Clear();
  }
  ~CFlexDlgProject() {
    CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true);
    QCoreApplication::processEvents();
    definition = nullptr;
    project->CloseProject();
  }
  QString folder, front, back;
  QDateTime base;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
};

std::vector<std::string> FlexDlgRows(CUpdatableSectionList& list) {
  std::vector<std::string> rows;
  for (int r = 0; r < list.GetItemCount(); ++r) {
    QStringList cells{list.GetCheck(r) ? "[x]" : "[ ]"};
    for (int c = CUpdatableSectionList::COL_NAME; c < CUpdatableSectionList::COLUMN_COUNT; ++c)
      cells << QFileInfo(list.GetItemText(r, c).Q()).fileName();
    rows.push_back(cells.join('|').toStdString());
  }
  return rows;
}

class UpdateFlexibleDescriptions : public ::testing::Test {
protected:
  void SetUp() override {
    AppTest::UseFreshSettings();
    if (!CShellSettings::Instance()) m_shellSettings = std::make_unique<CShellSettings>();
  }
  void TearDown() override {
    m_shellSettings.reset();
    Qel::SetUserSettingsFile({});
  }
  std::unique_ptr<CShellSettings> m_shellSettings;
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use{&boxes};
};

}  // namespace

TEST_F(UpdateFlexibleDescriptions, TheEditorsCommandListsTheSectionsAndUpdatesTwoInOneStep) {
  CFlexDlgProject p;
  const QString loaded = FlexDlgTimeText(p.base);
  const QDateTime later = p.base.addSecs(60);
  FlexDlgWrite(p.folder, "front.mld", "flexible-layout 1\nfield text Amount page 1 at 30 30 90 20\nfield text Ref\n",
               later);
  const QString third =
      FlexDlgWrite(p.folder, "third.mld", "flexible-layout 1\nfield checkmark Paid page 1 at 5 50 9 9\n", p.base);
  const QStringList before = FlexDlgDump(p.definition.Get());
  EXPECT_EQ(before, (QStringList{"Front*: Note(5,5) Amount(10,10)", "Back*: Signed(20,20)", "Third:"}));

  CDocumentTemplateFrame* editor = OpenEditor(p.definition.Get());
  ASSERT_TRUE(editor);
  ASSERT_TRUE(CommandEnabled(editor, CDocumentTemplateFrame::ID_UPDATE_FLEXIBLE_DESCRIPTIONS));

  QvTest::CModalAnswer answer("IDD_SH_UPDATE_FLEXIBLE_DECRIPTIONS_DLG", [&](QWidget* modal) {
    auto* dialog = dynamic_cast<CUpdateFlexibleDescriptionsDlg*>(Wex::CWindow::FromHandlePermanent(modal));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(modal->windowTitle(), Qel::CMessage("MSG_SH_UPDATE_FLEXIBLE_DESCRIPTIONS_DIALOG_CAPTION", "Claims").Q());
    CUpdatableSectionList& list = dialog->GetList();
    const QString none = Qel::CMessage("MSG_SH_NO_MORLANE").Q();
    // The newer file is checked and red, the unchanged one plain, the section without a file grey.
    EXPECT_EQ(FlexDlgRows(list),
              FlexDlgStd(QStringList{"[x]|Front|front.mld|" + loaded + "|" + FlexDlgTimeText(later),
                                     "[ ]|Back|back.txt|" + loaded + "|" + loaded, "[ ]|Third||" + none + "|"}));
    EXPECT_EQ(list.GetRowTextColor(0, false, false), CUpdatableSectionList::kNewerColor);
    EXPECT_EQ(list.GetRowTextColor(1, false, false), Wex::GetSysColor(Wex::COLOR_WINDOWTEXT));
    EXPECT_EQ(list.GetRowTextColor(2, false, false), CUpdatableSectionList::kInvalidColor);
    dialog->UpdateControls();
    EXPECT_TRUE(dialog->GetDlgItem(CUpdateFlexibleDescriptionsDlg::IDC_UPDATE)->isEnabled());

    // A folder is refused; a file for the section without a description checks it.
    EXPECT_FALSE(list.ChooseFile(2, Qel::CUnicodeString(p.folder)));
    ASSERT_EQ(boxes.Records().size(), 1u);
    EXPECT_EQ(boxes.Records()[0].text.Q(), Qel::CMessage("MSG_SH_FLEXIBLE_DESCRIPTION_PATH_IS_INVALID", p.folder).Q());
    EXPECT_TRUE(list.ChooseFile(2, Qel::CUnicodeString(third)));
    EXPECT_TRUE(list.GetCheck(2));
    EXPECT_EQ(list.GetRowTextColor(2, false, false), CUpdatableSectionList::kNewerColor);

    auto* update = qobject_cast<QAbstractButton*>(dialog->GetDlgItem(CUpdateFlexibleDescriptionsDlg::IDC_UPDATE));
    ASSERT_TRUE(update);
    update->click();
    EXPECT_EQ(boxes.Records().size(), 1u);
    EXPECT_EQ(FlexDlgRows(list),
              FlexDlgStd(QStringList{"[ ]|Front|front.mld|" + FlexDlgTimeText(later) + "|" + FlexDlgTimeText(later),
                                     "[ ]|Back|back.txt|" + loaded + "|" + loaded,
                                     "[ ]|Third|third.mld|" + loaded + "|" + loaded}));
    dialog->UpdateControls();
    EXPECT_FALSE(dialog->GetDlgItem(CUpdateFlexibleDescriptionsDlg::IDC_UPDATE)->isEnabled());
    qobject_cast<QAbstractButton*>(dialog->GetDlgItem(Qel::IDCANCEL))->click();
  });
  editor->OnCmdMsg(CDocumentTemplateFrame::ID_UPDATE_FLEXIBLE_DESCRIPTIONS, Wex::CN_COMMAND, nullptr);
  EXPECT_EQ(answer.Answered(), 1);
  EXPECT_EQ(FlexDlgDump(p.definition.Get()),
            (QStringList{"Front*: Note(5,5) Amount(30,30) Ref", "Back*: Signed(20,20)", "Third*: Paid(5,50)"}));
  // Both sections went in one step.
  editor->OnCmdMsg(CDocumentTemplateFrame::ID_UNDO, Wex::CN_COMMAND, nullptr);
  EXPECT_EQ(FlexDlgDump(p.definition.Get()), before);
  EXPECT_FALSE(p.definition->GetUndoStack()->CanUndo());
}

TEST_F(UpdateFlexibleDescriptions, ABadSecondFileLeavesTheDefinitionAsItWas) {
  CFlexDlgProject p;
  const QDateTime later = p.base.addSecs(60);
  FlexDlgWrite(p.folder, "front.mld", "flexible-layout 1\nfield text Amount page 1 at 30 30 90 20\nfield text Ref\n",
               later);
  const QString fifo = QDir(p.folder).filePath("pipe.mld");
  ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  const QString huge = FlexDlgWrite(p.folder, "huge.mld", "flexible-layout 1\n", later);
  {
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(FlexibleDescriptionLimits().fileBytes + 10));
  }
  struct {
    QString path;
    QString message;  // what the box says, in part
  } const cases[] = {
      {p.folder, Qel::CMessage("MSG_SH_FLEXIBLE_DESCRIPTION_PATH_IS_INVALID", p.folder).Q()},
      {fifo, Qel::CMessage("MSG_SH_FLEXIBLE_DESCRIPTION_PATH_IS_INVALID", fifo).Q()},
      {huge, "larger than"},
      {FlexDlgWrite(p.folder, "binary.mld", QByteArray("flexible-layout 1\n\0\0\x7f", 21), later), "no text"},
      {FlexDlgWrite(p.folder, "latin1.txt", "flexible-layout 1\nfield text \xC4rger\n", later), "no text"},
      {FlexDlgWrite(p.folder, "syntax.mld", "flexible-layout 1\n# two\nfield memo X\n", later), "line 3"},
      // Sound alone, refused together: the name is the user's field of the first section.
      {FlexDlgWrite(p.folder, "taken.mld", "flexible-layout 1\nfield text Note\n", later), "Note"},
  };
  CUpdateFlexibleDescriptionsDlg dialog(nullptr,
                                        {FlexDlgSection(p.definition.Get(), 0), FlexDlgSection(p.definition.Get(), 1),
                                         FlexDlgSection(p.definition.Get(), 2)});
  ASSERT_TRUE(dialog.Create(nullptr));
  CUpdatableSectionList& list = dialog.GetList();
  const QStringList before = FlexDlgDump(p.definition.Get());
  const QString loadedBack = list.GetItemText(1, CUpdatableSectionList::COL_LOADED).Q();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    boxes.Clear();
    SetRememberedDescriptionPath(FlexDlgSection(p.definition.Get(), 1).Get(), Qel::CUnicodeString(c.path));
    list.UpdateRow(1);
    list.SetCheck(0, true);
    list.SetCheck(1, true);
    EXPECT_FALSE(dialog.UpdateCheckedSections());
    ASSERT_EQ(boxes.Records().size(), 1u);
    EXPECT_TRUE(boxes.Records()[0].text.Q().contains(c.message)) << boxes.Records()[0].text.Q().toStdString();
    EXPECT_EQ(FlexDlgDump(p.definition.Get()), before);
    EXPECT_FALSE(p.definition->GetUndoStack()->CanUndo());
    // The bad row is the one shown (the refused apply keeps the last one); nothing counts as loaded.
    EXPECT_EQ(list.GetNextItem(-1, Wex::LVNI_SELECTED), 1);
    EXPECT_TRUE(list.GetCheck(0));
    EXPECT_EQ(list.GetItemText(1, CUpdatableSectionList::COL_LOADED).Q(), loadedBack);
    EXPECT_EQ(list.GetItemText(0, CUpdatableSectionList::COL_LOADED).Q().toStdString(),
              FlexDlgTimeText(p.base).toStdString());
  }
  // Space flips the check of the one selected row with a readable file, never of two rows or of a grey one; a click
  // on the check box does the same.
  const auto space = [&] { list.SendMessage(Wex::WM_KEYDOWN, Wex::VK_SPACE, 0); };
  const auto click = [&](int row) {
    const Qel::CPoint at = list.GetCheckRect(row).CenterPoint();
    list.SendMessage(Wex::WM_LBUTTONDOWN, Wex::MK_LBUTTON, Wex::LPARAM((at.y << 16) | (at.x & 0xFFFF)));
    list.SendMessage(Wex::WM_LBUTTONUP, 0, Wex::LPARAM((at.y << 16) | (at.x & 0xFFFF)));
  };
  SetRememberedDescriptionPath(FlexDlgSection(p.definition.Get(), 1).Get(), Qel::CUnicodeString(p.back));
  list.UpdateRow(1);
  list.SetCheck(0, false);
  list.SetCheck(1, false);
  SelectSingleListItem(&list, 0);
  space();
  EXPECT_TRUE(list.GetCheck(0));
  SelectSingleListItem(&list, 2);
  space();
  click(2);
  EXPECT_FALSE(list.GetCheck(2)) << "a row without a file cannot be checked";
  list.SetItemState(0, Wex::LVIS_SELECTED, Wex::LVIS_SELECTED);
  space();
  EXPECT_TRUE(list.GetCheck(0));
  click(1);
  EXPECT_TRUE(list.GetCheck(1));
  click(0);
  click(0);
  EXPECT_TRUE(list.GetCheck(0));

  // With a sound second file both go in.
  SetRememberedDescriptionPath(FlexDlgSection(p.definition.Get(), 1).Get(), Qel::CUnicodeString(p.back));
  list.UpdateRow(1);
  list.SetCheck(0, true);
  list.SetCheck(1, true);
  EXPECT_TRUE(dialog.UpdateCheckedSections());
  EXPECT_EQ(FlexDlgDump(p.definition.Get()),
            (QStringList{"Front*: Note(5,5) Amount(30,30) Ref", "Back*: Signed(20,20)", "Third:"}));
  // The widths and the place are kept for the next time.
  list.SetColumnWidth(CUpdatableSectionList::COL_NAME, 123);
  list.SetColumnWidth(CUpdatableSectionList::COL_UPDATE, 5);
  EXPECT_EQ(list.GetColumnWidth(CUpdatableSectionList::COL_UPDATE), CUpdatableSectionList::kMinColumnWidth);
  dialog.GetSafeHwnd()->setGeometry(40, 50, 900, 420);
  const QRect place = dialog.GetSafeHwnd()->geometry();
  dialog.DestroyWindow();
  CUpdateFlexibleDescriptionsDlg again(nullptr, {FlexDlgSection(p.definition.Get(), 0)});
  ASSERT_TRUE(again.Create(nullptr));
  EXPECT_EQ(again.GetList().GetColumnWidth(CUpdatableSectionList::COL_NAME), 123);
  EXPECT_EQ(again.GetSafeHwnd()->geometry(), place);
  again.DestroyWindow();
}

}  // namespace QV_FILE_NS
