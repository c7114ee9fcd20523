// The property pages of batches, documents and pages over a real project file, reached as a user reaches them
// (Properties of a selection in the batch explorer), with real page images: registration parameters typed in the
// grid and written back, several objects edited as one, a fax page of unequal resolutions, comments that survive
// reopening the project, Apply/OK/Cancel and a page that refuses to be left.

#include "Dialogs/SettingsPages/BatchPropertyPages.h"
#include "Dialogs/SettingsPages/DocumentPropertyPages.h"
#include "Dialogs/SettingsPages/PagePropertyPages.h"
#include "Dialogs/Common/RegistrationParamsCtrl.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/Settings/SmallValueDialogs.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineObjects.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Items/BatchItems.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Views/ObjectItem.h"
#include "Explorer/Items/ThumbnailView.h"
#include "Services/ShellSettings.h"
#include "Services/StationState.h"
#include "Services/StationType.h"
#include "ImageServices.h"
#include "TestSupport.h"
#include "WexFrame.h"
#include "WexMenu.h"

#include "QelMessage.h"
#include "QelSetup.h"
#include "QelSystem.h"
#include "Tools/ImageFormatTools.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDataStream>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include "WexApp.h"
#include <functional>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

using CPropertyObjects = Qel::CArray<Qel::CPtr<Qel::IObject>>;

// A one-bit TIFF written byte by byte, so that its resolution tags are exactly those given (none for 0).
QString WritePropertyTestTiff(const QString& path, int width, int height, int xDpi, int yDpi) {
  // A row of one-bit pixels is padded to whole bytes: 1728 pixels take 216 bytes, so 1728 x 2200
  // gives 475200 bytes of zeros. The strip's byte count among the tags is read from this array, so
  // the two cannot drift apart.
  QByteArray pixels(((width + 7) / 8) * height, char(0));
  // One directory entry. By the TIFF standard type 3 is a 16-bit number, 4 a 32-bit number and 5 a
  // fraction of two 32-bit numbers; value holds either the number itself or the file offset of
  // something too long to fit.
  struct CTag {
    quint16 tag, type;
    quint32 count, value;
  };
  // The entries stand in ascending order of tag, as TIFF demands, and the ones appended below keep
  // that order. The zero in 273 is a placeholder: the position of the pixels depends on how many
  // entries there are, so it is filled in later.
  std::vector<CTag> tags = {{256, 4, 1, quint32(width)},
                            {257, 4, 1, quint32(height)},
                            {258, 3, 1, 1},
                            {259, 3, 1, 1},
                            {262, 3, 1, 0},
                            {273, 4, 1, 0},
                            {277, 3, 1, 1},
                            {278, 4, 1, quint32(height)},
                            {279, 4, 1, quint32(pixels.size())}};
  // Only xDpi decides whether the resolution is written, and then both axes and the unit go in
  // together. The unit value 2 means inches. Without these three entries a reader finds no
  // resolution at all, which is what the "unknown" case needs.
  if (xDpi > 0) {
    tags.push_back({282, 5, 1, 0});
    tags.push_back({283, 5, 1, 0});
    tags.push_back({296, 3, 1, 2});
  }
  const quint32 ifdOffset = 8;
  // Two bytes of entry count, twelve for each entry and four for the offset of the next directory.
  // With a resolution there are 12 entries, so 2 + 144 + 4 = 150 bytes: the fractions start at 158
  // and the pixels at 174. Without one, 9 entries take 114 bytes and the pixels start at 138.
  const quint32 ifdSize = 2 + quint32(tags.size()) * 12 + 4;
  const quint32 rationals = ifdOffset + ifdSize;
  // The 16 bytes for two fractions are reserved even when no entry points to them, so one formula
  // serves both kinds of file. The writing below must fill the same 16 bytes or the pixel offset
  // would be wrong.
  const quint32 data = rationals + 16;
  // The offsets can be filled in only now, when the number of entries is final. Each fraction is
  // eight bytes long, so the second one starts eight bytes after the first.
  for (CTag& t : tags) {
    if (t.tag == 273) t.value = data;
    if (t.tag == 282) t.value = rationals;
    if (t.tag == 283) t.value = rationals + 8;
  }
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out.setByteOrder(QDataStream::LittleEndian);
  // The byte-order mark is written raw, because streaming a character string would put its length
  // in front. "II" must agree with the little-endian order set on the stream.
  out.writeRawData("II", 2);
  out << quint16(42) << ifdOffset << quint16(tags.size());
  for (const CTag& t : tags) {
    out << t.tag << t.type << t.count;
    // A single 16-bit value occupies the first two bytes of the four-byte value field and the rest
    // is padding, so the entry stays twelve bytes long, as the size computed above assumes.
    if (t.type == 3 && t.count == 1)
      out << quint16(t.value) << quint16(0);
    else
      out << t.value;
  }
  // A next-directory offset of zero ends the chain, so the file holds exactly one image and yields
  // one page.
  out << quint32(0);
  // Resolutions are written over a denominator of 1, so 204 is stored as 204/1 without rounding.
  // The zeros written for a missing resolution are padding that keeps the pixels at their computed
  // offset.
  out << quint32(std::max(xDpi, 0)) << quint32(1) << quint32(std::max(yDpi, 0)) << quint32(1);
  out.writeRawData(pixels.constData(), int(pixels.size()));
  QFile file(path);
  // A file that cannot be opened gives an empty path instead of the one passed in.
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(bytes);
  return path;
}

// The dialog of the template that is up now.
template <class T>
T* FindPropertyTestDialog(const char* templateKey) {
  // A dialog's window carries its template key as object name. Hidden windows are skipped because
  // a dialog that was already closed can stay around, hidden, until its modal run ends. The result
  // is null when nothing matches, and also when the window found is not a T.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->objectName() == templateKey) return dynamic_cast<T*>(Wex::CWindow::FromHandlePermanent(w));
  return nullptr;
}

// Gives each test a project in a temporary folder with one batch, "Monday", and the helpers to
// reach its property sheets. A test either builds a CSettingsDialog directly on the objects or
// calls OpenFrame and OpenProperties to go through the batch explorer. Message boxes are recorded
// in messages, where answers must be queued before the action that asks. Objects fetched before
// the project is reopened belong to the closed project and have to be fetched again.
class PropertyPages : public ::testing::Test {
protected:
  // Classes and settings pages are registered before anything uses them: the project is created by
  // its class name, and the sheets take their pages from what is registered. The stored settings
  // are put into a known state as well, so a test does not depend on what an earlier one left
  // behind.
  void SetUp() override {
    RegisterEngineClasses();
    RegisterSettingsPages();
    settings = std::make_unique<CShellSettings>();
    settings->m_batchColumns->Load();
    settings->m_batchExplorerLayout.Empty();
    Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(false);
    // Every page class of the catalogue has a flag of its own, filed under the class name, so the
    // loop has to walk the whole catalogue to clear them.
    for (int i = 0; i < SettingsPageCatalogueSize; ++i)
      Qel::CSetup<bool>("Shell\\SettingsPages", GetSettingsPageClassName(i), false).Set(false);
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(folder, "Post", 0);
    // This batch is the first of the project, and ReopenProject relies on that when it takes the
    // batch at index 0.
    batch = project->GetBatches()->AddNew("Monday");
  }
  // The order matters: the frame was built on the batch and goes first, then the reference to the
  // batch is dropped, and only then is the project closed.
  void TearDown() override {
    CloseFrame();
    batch = nullptr;
    if (project->IsOpen()) project->CloseProject();
  }

  // Pages from files: each file its own document.
  Qel::CArray<Qel::CPtr<IPage>> AddFiles(const Qel::CArray<Qel::CUnicodeString>& files) {
    Qel::CArray<Qel::CPtr<IPage>> pages;
    // The pages come back through the out parameter, and the tests index them in the order of the
    // files they passed.
    batch->AddImageFiles(files, &pages, nullptr, nullptr, 0);
    return pages;
  }
  Qel::CPtr<IPage> AddTiff(const QString& name, int w, int h, int x, int y) {
    const QString path = WritePropertyTestTiff(folder + "/" + name, w, h, x, y);
    Qel::CArray<Qel::CPtr<IPage>> pages = AddFiles({path});
    // When the import yields no page the result is a null pointer, which the caller has to check
    // before using it.
    return pages.IsEmpty() ? Qel::CPtr<IPage>() : pages[0];
  }
  // Looks the document up through the current batch at each call, so after ReopenProject it gives
  // the object of the reopened project.
  Qel::CPtr<IDocument> Doc(int i) const { return batch->GetDocuments()->GetAt(i); }

  // Returns nothing because ASSERT_TRUE needs a void function. A failed assertion leaves only this
  // helper, not the test that called it.
  void OpenFrame() {
    host = std::make_unique<Wex::CFrameWindow>();
    host->Create(nullptr, Qel::CRect(0, 0, 900, 600), {}, Wex::WS_VISIBLE);
    frame = new CBatchExplorerFrame(batch.Get(), false);
    // The frame deletes itself when its window is destroyed. That is why it is held by a plain
    // pointer, and why CloseFrame destroys the window and clears the pointer but does not delete
    // it.
    frame->SetDeleteOnDestroy(true);
    ASSERT_TRUE(frame->CreateWorkAreaWindow(host.get()));
    frame->MoveWindow(0, 0, 900, 600);
    host->GetSafeHwnd()->show();
    // Lets the show and resize events run, so the views have their final size before a test
    // selects something in them.
    QCoreApplication::processEvents();
  }
  // May be called twice: a test that reopens its project closes the frame itself, and TearDown
  // calls this again. Both pointers are cleared, so the second call finds nothing to destroy. The
  // frame goes before the host window it lives in.
  void CloseFrame() {
    if (frame) frame->DestroyWindow();
    frame = nullptr;
    if (host) host->DestroyWindow();
    host.reset();
    QCoreApplication::processEvents();
  }
  // Selects the objects as clicks would (documents in the batch grid, a page among the thumbnails) and runs
  // Properties.
  bool OpenProperties(const CPropertyObjects& objects) {
    // Exactly one page goes through the thumbnails; any other selection, including several
    // objects, goes through the batch grid. The result is false when a view or an item is missing,
    // when the command is disabled, or when no sheet comes up.
    if (objects.GetSize() == 1 && dynamic_cast<IPage*>(objects[0].Get())) {
      frame->SwitchPagesView(false);
      CThumbnailView* view = frame->GetThumbnailView();
      if (!view) return false;
      // The view asks this probe whether the user is waiting. Answering no lets the loading run
      // through in this call instead of giving way to input.
      view->SetInputWaitingProbe([] { return false; });
      // The whole range of documents is loaded first, so that the page has a thumbnail to select.
      // Selecting it before the loading would leave nothing to find.
      view->LoadThumbnailRange(0, view->GetDocuments().GetCount() - 1, true);
      view->OnIdleLoad();
      view->SelectObject(objects[0].Get());
      frame->SetActiveView(view->GetSafeHwnd());
    } else {
      frame->SwitchPagesView(true);
      CBatchSuperGridView* grid = frame->GetGridView();
      if (!grid) return false;
      Qel::CArray<CTreeItem*> items;
      for (const auto& object : objects) {
        // The search starts at the root of the grid and has to find each object. One object
        // without an item ends the attempt, because a smaller selection would open a different
        // sheet from the one the test asked for.
        CObjectItem* item =
            CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid->GetRootItem()), object.Get(), true);
        if (!item) return false;
        items.Add(item);
      }
      grid->SelectItems(items);
      frame->SetActiveView(grid->GetSafeHwnd());
    }
    // The command is asked for its state first, as a menu does before it opens. A disabled
    // Properties therefore gives false instead of being run past its own check.
    Wex::CCmdUI ui(CExplorerFrame::ID_PROPERTIES);
    ui.DoUpdate(frame, true);
    if (!ui.IsEnabled()) return false;
    return frame->OnCmdMsg(CExplorerFrame::ID_PROPERTIES, Wex::CN_COMMAND, nullptr) && Sheet();
  }
  // Asks the frame again at each call, because opening Properties for another selection can change
  // the sheet. Page pointers taken from an earlier sheet should be fetched anew after
  // OpenProperties. Null when there is no frame.
  CSettingsDialog* Sheet() const { return frame ? frame->GetPropertiesDialog() : nullptr; }
  // Selects the page among the thumbnails as a click would and runs the command of the frame on it.
  bool RunPageCommand(IPage* page, Wex::UINT command) {
    // Takes the same route to the page as OpenProperties. A command that opens a modal dialog does
    // not return until the dialog is closed, so the test must set up the timer that answers it
    // before calling this.
    frame->SwitchPagesView(false);
    CThumbnailView* view = frame->GetThumbnailView();
    if (!view) return false;
    view->SetInputWaitingProbe([] { return false; });
    view->LoadThumbnailRange(0, view->GetDocuments().GetCount() - 1, true);
    view->OnIdleLoad();
    view->SelectObject(page);
    frame->SetActiveView(view->GetSafeHwnd());
    Wex::CCmdUI ui(command);
    ui.DoUpdate(frame, true);
    if (!ui.IsEnabled()) return false;
    return frame->OnCmdMsg(command, Wex::CN_COMMAND, nullptr);
  }
  void ReopenProject() {
    // The path is copied while the project is still open, because it is needed after the close.
    // The batch reference is dropped first and then taken again from the reopened project.
    const QString path = project->GetPath().Q();
    batch = nullptr;
    project->CloseProject();
    project->OpenProject(path);
    batch = project->GetBatches()->GetAt(0);
  }
  std::vector<QString> PageNames(CSettingsDialog& sheet) const {
    std::vector<QString> names;
    for (int i = 0; i < sheet.GetPageCount(); ++i) names.push_back(sheet.GetSettingsPage(i)->GetName().Q());
    return names;
  }
  // Selects the old text so that the typed text replaces it; without that the keys would be
  // inserted into what is there. The keys are sent as real key events, so the page hears the
  // change as it would from a user.
  static void Type(QWidget* control, const QString& text) {
    ASSERT_TRUE(control);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) edit->selectAll();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
    QTest::keyClicks(control, text);
  }
  // The text a field shows when the selected objects disagree on its value. The tests compare
  // against it to tell an undecided field from a decided one.
  static QString Multiple() { return Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION).Q(); }
  // Turns the grid into "name=value" strings from its two columns. The mark of a required
  // parameter belongs to the name column, so it shows up as "Client*=ACME".
  static std::vector<QString> Rows(const CRegistrationParamsCtrl& grid) {
    std::vector<QString> rows;
    for (int r = 0; r < grid.GetItemCount(); ++r)
      rows.push_back(grid.GetItemText(r, 0).Q() + "=" + grid.GetItemText(r, 1).Q());
    return rows;
  }
  // The key as the list hears it, with Ctrl held or not.
  // Ctrl is held as the window library asks for it (GetKeyState) while the key goes in.
  static void PressKey(Wex::CWindow& list, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const bool ctrl = modifiers & Qt::ControlModifier;
    // The key-state provider is shared by the whole window library, so the previous one is put
    // back as soon as the key is through. Left in place, it would report Ctrl as held to whatever
    // asks next.
    const Wex::TKeyStateProvider previous =
        Wex::SetKeyStateProvider([ctrl](int vk) { return ctrl && vk == Wex::VK_CONTROL; });
    QTest::keyClick(list.GetSafeHwnd(), Qt::Key(key), modifiers);
    Wex::SetKeyStateProvider(previous);
  }

  // Stands in for message boxes: it records their texts and gives the queued answers. Declared
  // first, it is destroyed last, after the windows and the project that might still report
  // something.
  QvTest::CScriptedMessages messages;
  QString folder = QvTest::NewTempDir();
  std::unique_ptr<CShellSettings> settings;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IBatch> batch;
  std::unique_ptr<Wex::CFrameWindow> host;
  // Not owned here: the frame deletes itself with its window, see OpenFrame.
  CBatchExplorerFrame* frame = nullptr;
  // A parent for sheets that need not be seen. It is not shown, so controls on such a sheet report
  // that they are not visible even when the page has not hidden them.
  QWidget m_sheetHost;
};

}  // namespace

// The comments disagree while the priority is the same in all three batches, so one field must
// show the undecided text and the other its value. The parameter exists in one batch only, which
// is what makes a wrongly written parameter page visible: it would delete "Client".
TEST_F(PropertyPages, ThreeBatchesShowWhereTheyDisagreeAndOnlyDecidedValuesAreWritten) {
  const Qel::CPtr<IBatch> tuesday = project->GetBatches()->AddNew("Tuesday");
  const Qel::CPtr<IBatch> wednesday = project->GetBatches()->AddNew("Wednesday");
  batch->SetComment("late");
  tuesday->SetComment("late");
  wednesday->SetComment("early");
  for (const auto& b : {batch, tuesday, wednesday}) b->SetPriority(2);
  batch->GetRegistrationParameters()->SetValue("Client", "ACME");

  CSettingsDialog sheet({batch, tuesday, wednesday}, false, project->GetUndoStack().Get());
  EXPECT_EQ(PageNames(sheet), (std::vector<QString>{"IDD_SH_PROP_BATCH_GENERAL", "IDD_SH_PROP_BATCH_PROCESSING",
                                                    "IDD_SH_PROP_BATCH_REG_PARAMS"}));
  ASSERT_TRUE(sheet.Create(&m_sheetHost));
  CSettingsPage* general = sheet.GetSettingsPage(0);
  EXPECT_EQ(general->GetDlgItemText(1584).Q(), Multiple());
  EXPECT_EQ(general->GetDlgItemText(2259), GetTaskPriorityName(2));
  // The project's own batch type is named as the batch-type chooser names it.
  EXPECT_EQ(general->GetDlgItemText(2128), Qel::GetMessageText("MSG_SH_DEFAULT_BATCH_TYPE_NAME"));
  // This field holds the batch name. It is off because one name cannot be given to several
  // batches.
  EXPECT_FALSE(general->GetDlgItem(1094)->isEnabled());

  // The registration page of several batches says so in its one row; nothing can be added or deleted.
  ASSERT_TRUE(sheet.SetActivePage(2));
  auto* parameters = static_cast<CBatchRegistrationParametersPage*>(sheet.GetSettingsPage(2));
  // Called directly because the test runs no idle pass, and the state of the buttons is brought up
  // to date there.
  parameters->UpdateControls();
  EXPECT_EQ(Rows(parameters->GetGrid()), (std::vector<QString>{Multiple() + "="}));
  EXPECT_FALSE(parameters->GetDlgItem(CBatchRegistrationParametersPage::IDC_ADD)->isEnabled());
  EXPECT_FALSE(parameters->GetDlgItem(CBatchRegistrationParametersPage::IDC_DELETE)->isEnabled());

  // Applying with the undecided values untouched writes none of them, and no parameter goes.
  ASSERT_TRUE(sheet.ApplyChanges());
  // The undecided text is a display value. If Apply took it for input, both comments would now
  // read as that text.
  EXPECT_EQ(batch->GetComment(), "late");
  EXPECT_EQ(wednesday->GetComment(), "early");
  EXPECT_EQ(batch->GetRegistrationParameters()->GetValue(Qel::CUnicodeString("Client")), "ACME");

  // A decided comment reaches all three.
  ASSERT_TRUE(sheet.SetActivePage(0));
  general->SetDlgItemText(1584, "checked");
  ASSERT_TRUE(sheet.ApplyChanges());
  for (const auto& b : {batch, tuesday, wednesday}) EXPECT_EQ(b->GetComment(), "checked");
  // A change made elsewhere reaches the open page: the three disagree again.
  wednesday->SetComment("early");
  // The page is not reloaded by the test. The new text can only come from the page hearing the
  // change in the batch while the sheet is open.
  EXPECT_EQ(general->GetDlgItemText(1584).Q(), Multiple());
  wednesday->SetBatchType(project->GetBatchTypes()->AddNew("Invoices")->GetId());
  EXPECT_EQ(general->GetDlgItemText(2128).Q(), Multiple());
  sheet.DestroyWindow();
  EXPECT_TRUE(messages.Records().empty());
}

// Runs add, edit, select, delete and copy on one grid in sequence, so each expected list of rows
// builds on the step before. Rows are addressed by index, and the indexes shift after the
// deletion.
TEST_F(PropertyPages, RegistrationParametersAreAddedEditedAndRemovedAndSurviveReopening) {
  batch->GetRegistrationParameters()->SetValue("Client", "ACME");
  batch->GetRegistrationParameters()->SetValue("Order", "17");
  // The batch's own sheet, as the project explorer opens it: shown and active, so that keys go where a user's go.
  CSettingsDialog sheet({batch}, false, project->GetUndoStack().Get());
  ASSERT_TRUE(sheet.Create(nullptr));
  sheet.ShowWindow(Wex::SW_SHOW);
  QApplication::setActiveWindow(sheet.GetSafeHwnd());
  ASSERT_TRUE(sheet.SetActivePage(2));
  auto* page = static_cast<CBatchRegistrationParametersPage*>(sheet.GetSettingsPage(2));
  CRegistrationParamsCtrl& grid = page->GetGrid();
  EXPECT_EQ(Rows(grid), (std::vector<QString>{"Client=ACME", "Order=17"}));
  // The two columns share the grid laid out in the sheet: the Value header ends inside it, not behind a scroll bar.
  QCoreApplication::processEvents();
  // The two checks together fix the width from both sides: the columns may fill the client area or
  // stay up to two pixels short of it, but not exceed it.
  EXPECT_LE(grid.GetColumnWidth(0) + grid.GetColumnWidth(1), grid.GetListClientRect().Width());
  EXPECT_GE(grid.GetColumnWidth(0) + grid.GetColumnWidth(1), grid.GetListClientRect().Width() - 2);

  // Add: with no batch type nothing is offered and only a new name is asked for; OK waits for a name the grid
  // lacks.
  QTimer::singleShot(0, [&] {
    // This runs inside the dialog's own event loop. The click on Add below does not return while
    // the dialog is open, so the timer is queued first and fires once that loop turns. From here
    // on the dialog is driven, and finally closed, by this function.
    auto* dialog = FindPropertyTestDialog<CAddRegParamDlg>("IDD_SH_ADD_REG_PARAM");
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->GetDlgItem(CAddRegParamDlg::IDC_OFFERED_NAMES));
    auto* name = qobject_cast<QLineEdit*>(dialog->GetDlgItem(CAddRegParamDlg::IDC_NAME));
    QWidget* ok = dialog->GetDlgItem(Qel::IDOK);
    ASSERT_TRUE(name && ok);
    dialog->UpdateControls();
    EXPECT_FALSE(ok->isEnabled());
    // Names are compared without their outer spaces, so " Client " counts as the existing "Client"
    // and OK stays off.
    QTest::keyClicks(name, " Client ");
    dialog->UpdateControls();
    EXPECT_FALSE(ok->isEnabled());
    // An OK that comes anyway is refused, saying why.
    dialog->SendMessage(Wex::WM_COMMAND, Qel::IDOK, 0);
    // Still visible means the OK was refused. A check for the window alone would not do, since a
    // closed dialog can linger hidden.
    EXPECT_TRUE(dialog->GetSafeHwnd()->isVisible());
    name->selectAll();
    // The leading space is dropped when the name is stored: the grid shows "Region=" afterwards.
    QTest::keyClicks(name, " Region");
    dialog->UpdateControls();
    EXPECT_TRUE(ok->isEnabled());
    QTest::keyClick(name, Qt::Key_Return);
  });
  qobject_cast<QPushButton*>(page->GetDlgItem(CBatchRegistrationParametersPage::IDC_ADD))->click();
  // The one record comes from the OK that was sent while the name was a duplicate. The accepted
  // name adds no message.
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_REG_PARAM_ALREADY_EXISTS"));
  EXPECT_EQ(Rows(grid), (std::vector<QString>{"Client=ACME", "Order=17", "Region="}));

  // A value typed in place; Enter ends the edit and the page is modified.
  page->SetModified(false);
  grid.BeginEdit(2);
  ASSERT_TRUE(grid.GetEditor());
  QTest::keyClicks(grid.GetEditor(), "North");
  QTest::keyClick(grid.GetEditor(), Qt::Key_Return);
  EXPECT_FALSE(grid.GetEditor());
  EXPECT_TRUE(page->IsModified());
  // The Delete button follows the selection as a click changes it.
  QWidget* deleteButton = page->GetDlgItem(CBatchRegistrationParametersPage::IDC_DELETE);
  // Item -1 stands for all rows, so this clears the whole selection. The same call is used below
  // before one row is selected, so that no earlier row stays selected with it.
  grid.SetItemState(-1, 0, Wex::LVIS_SELECTED);
  EXPECT_FALSE(deleteButton->isEnabled());
  Qel::CRect rowRect;
  ASSERT_TRUE(grid.GetItemRect(1, &rowRect, Wex::LVIR_LABEL));
  // A point four pixels inside the label and halfway down the row. The message carries x in the
  // low word and y in the high word, so both are packed into one parameter.
  const Wex::LPARAM at = Wex::MAKELPARAM(unsigned(rowRect.left + 4), unsigned((rowRect.top + rowRect.bottom) / 2));
  // Press and release are both sent, since the selection is meant to change as in a complete
  // click.
  grid.SendMessage(Wex::WM_LBUTTONDOWN, Wex::MK_LBUTTON, at);
  grid.SendMessage(Wex::WM_LBUTTONUP, 0, at);
  EXPECT_EQ(grid.GetSelectedCount(), 1);
  EXPECT_TRUE(deleteButton->isEnabled());
  // The Delete key on a selected row.
  grid.SetItemState(-1, 0, Wex::LVIS_SELECTED);
  // Row 1 is "Order" here, with "Client" above and "Region" below. After the Delete key, "Region"
  // moves up to row 1.
  grid.SetItemState(1, Wex::LVIS_SELECTED, Wex::LVIS_SELECTED);
  PressKey(grid, Qt::Key_Delete);
  EXPECT_EQ(Rows(grid), (std::vector<QString>{"Client=ACME", "Region=North"}));
  // Ctrl+C copies the selected rows as name, tab, value lines.
  grid.SetItemState(-1, Wex::LVIS_SELECTED, Wex::LVIS_SELECTED);
  PressKey(grid, Qt::Key_C, Qt::ControlModifier);
  // Every line ends with a carriage return and line feed, the last one included.
  EXPECT_EQ(QApplication::clipboard()->text(), "Client\tACME\r\nRegion\tNorth\r\n");
  // A parameter added without a value is the batch's as much as one with a value.
  QTimer::singleShot(0, [&] {
    auto* dialog = FindPropertyTestDialog<CAddRegParamDlg>("IDD_SH_ADD_REG_PARAM");
    ASSERT_TRUE(dialog);
    QTest::keyClicks(dialog->GetDlgItem(CAddRegParamDlg::IDC_NAME), "Shift");
    dialog->UpdateControls();
    QTest::mouseClick(dialog->GetDlgItem(Qel::IDOK), Qt::LeftButton);
  });
  qobject_cast<QPushButton*>(page->GetDlgItem(CBatchRegistrationParametersPage::IDC_ADD))->click();
  EXPECT_EQ(Rows(grid), (std::vector<QString>{"Client=ACME", "Region=North", "Shift="}));

  sheet.SendMessage(Wex::WM_COMMAND, Qel::IDOK, 0);
  // OK normally closes the sheet by itself. The check keeps the test from destroying a window that
  // is already gone.
  if (sheet.IsWindow()) sheet.DestroyWindow();
  const QString path = project->GetPath().Q();
  project->CloseProject();
  project->OpenProject(path);
  batch = project->GetBatches()->GetAt(0);
  const Qel::CPtr<IRegistrationParameters> stored = batch->GetRegistrationParameters();
  ASSERT_EQ(stored->GetCount(), 3);
  EXPECT_EQ(stored->GetName(0), "Client");
  // The stored order is that of the grid, so index 1 is "Region". Its value was typed in place and
  // has gone through the file.
  EXPECT_EQ(stored->GetValue(1), "North");
  EXPECT_EQ(stored->GetName(2), "Shift");
  // Find gives -1 for a name that is absent. The deleted row must be gone from the file and not
  // merely from the grid.
  EXPECT_EQ(stored->Find("Order"), -1);
  CSettingsDialog reopened({batch}, false, nullptr);
  ASSERT_TRUE(reopened.Create(&m_sheetHost));
  ASSERT_TRUE(reopened.SetActivePage(2));
  EXPECT_EQ(Rows(static_cast<CBatchRegistrationParametersPage*>(reopened.GetSettingsPage(2))->GetGrid()),
            (std::vector<QString>{"Client=ACME", "Region=North", "Shift="}));
  reopened.DestroyWindow();
}

// A sheet shown beside its window, as the explorers show theirs, is neither the main window nor a modal one: the
// program's idle pass still reaches it and its active page, whose buttons follow what the page shows.
TEST(PropertySheetIdle, TheIdlePassReachesTheActivePageOfASheetShownBesideItsWindow) {
  // Counts the update calls that reach it. Two instances on one sheet show which of the pages an
  // idle pass touches.
  struct CCountingPage : Wex::CPropertyPage {
    CCountingPage() : Wex::CPropertyPage("IDD_SH_PROP_BATCH_REG_PARAMS") {}
    void DoUpdateUI() override { ++updates; }
    int updates = 0;
  };
  QWidget owner;
  owner.show();
  CCountingPage first, second;
  // The sheet is given pointers to pages that live on the stack. It is declared after them, so it
  // is destroyed before them.
  Wex::CPropertySheet sheet("Properties");
  sheet.AddPage(&first);
  sheet.AddPage(&second);
  ASSERT_TRUE(sheet.Create(&owner));
  sheet.ShowWindow(Wex::SW_SHOW);
  ASSERT_TRUE(sheet.GetSafeHwnd()->isWindow());
  ASSERT_TRUE(sheet.SetActivePage(0));
  // Creating and activating a page may already have updated it, so only the difference made by the
  // next idle pass is compared.
  const int before = first.updates;
  Wex::RunIdleUpdate();
  EXPECT_GT(first.updates, before) << "the shown page is updated";
  ASSERT_TRUE(sheet.SetActivePage(1));
  const int firstBefore = first.updates, secondBefore = second.updates;
  Wex::RunIdleUpdate();
  EXPECT_GT(second.updates, secondBefore);
  EXPECT_EQ(first.updates, firstBefore) << "a page that is not shown is left alone";
  // A change on a page enables Apply at the next pass.
  second.SetModified(true);
  Wex::RunIdleUpdate();
  ASSERT_TRUE(sheet.GetDlgItem(Wex::ID_APPLY_NOW));
  EXPECT_TRUE(sheet.GetDlgItem(Wex::ID_APPLY_NOW)->isEnabled());
  // Hidden, it is not updated.
  sheet.ShowWindow(Wex::SW_HIDE);
  const int hidden = second.updates;
  Wex::RunIdleUpdate();
  EXPECT_EQ(second.updates, hidden);
  sheet.DestroyWindow();
}

// The modal dialog is driven from a timer, as with Add, and the values are read after DoModal
// returns. The second row starts empty though it is required, which is what makes the first OK
// ask.
TEST_F(PropertyPages, TheGridEditsInPlaceAndTheDialogKeepsRequiredValuesUnlessTheUserAgrees) {
  Qel::CArray<CRegistrationParamInfo> rows;
  rows.Add(CRegistrationParamInfo("Client", "ACME", true));
  rows.Add(CRegistrationParamInfo("Order", "", true));
  rows.Add(CRegistrationParamInfo("Note", "x", false));
  QTimer::singleShot(0, [&] {
    auto* dialog = FindPropertyTestDialog<CRegistrationParametersDialog>("IDD_SH_REGISTRATION_PARAMETERS");
    ASSERT_TRUE(dialog);
    CRegistrationParamsCtrl& grid = dialog->GetGrid();
    EXPECT_EQ(Rows(grid), (std::vector<QString>{"Client*=ACME", "Order*=", "Note=x"}));
    EXPECT_FALSE(grid.IsNewParameterName("   "));
    EXPECT_FALSE(grid.IsNewParameterName(" Client "));
    // Names are compared with their case, so "client" differs from the existing "Client", while
    // outer spaces and blank names do not make a new one.
    EXPECT_TRUE(grid.IsNewParameterName("client"));
    // Esc leaves the old value; Tab, Up and Down move the edit and wrap at both ends.
    grid.BeginEdit(2);
    QTest::keyClicks(grid.GetEditor(), "yz");
    QTest::keyClick(grid.GetEditor(), Qt::Key_Escape);
    EXPECT_EQ(grid.GetItemText(2, 1), "x");
    // Escape ended the edit only. If the key had travelled on to the dialog, it would have
    // cancelled it.
    EXPECT_TRUE(dialog->IsWindow());
    grid.BeginEdit(2);
    // Row 2 is the last one, so Tab goes to row 0; Up from row 0 goes back to row 2, and Shift+Tab
    // from there to row 1.
    QTest::keyClick(grid.GetEditor(), Qt::Key_Tab);
    EXPECT_EQ(grid.GetEditedRow(), 0);
    QTest::keyClick(grid.GetEditor(), Qt::Key_Up);
    EXPECT_EQ(grid.GetEditedRow(), 2);
    QTest::keyClick(grid.GetEditor(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(grid.GetEditedRow(), 1);
    grid.EndEdit(false);
    // No column can be dragged narrower than 22 pixels.
    EXPECT_EQ(grid.GetHeaderCtrl()->minimumSectionSize(), int(CRegistrationParamsCtrl::MinColumnWidth));
    // A required value left empty: No keeps the dialog open, Yes lets it close.
    messages.Handler().PushAnswer(Qel::IDNO);
    dialog->SendMessage(Wex::WM_COMMAND, Qel::IDOK, 0);
    EXPECT_TRUE(dialog->IsWindow());
    grid.BeginEdit(1);
    QTest::keyClicks(grid.GetEditor(), "17");
    messages.Handler().PushAnswer(Qel::IDYES);
    // The edit of "Order" in row 1 has not been ended when row 0 is deleted. "Order" then becomes
    // row 0, and the typed "17" must still end up with it, as the values read after the dialog
    // show.
    grid.SetItemState(-1, 0, Wex::LVIS_SELECTED);
    grid.SetItemState(0, Wex::LVIS_SELECTED, Wex::LVIS_SELECTED);
    EXPECT_TRUE(grid.HasSelectedRequiredParameter());
    // The grid itself deletes a required row without asking. The single record counted at the end
    // is the question of the first OK; for the batch page, the question about deleting comes from
    // its Delete button.
    grid.DeleteSelectedParameters();
    EXPECT_TRUE(grid.IsNewParameterName("Client"));
    dialog->SendMessage(Wex::WM_COMMAND, Qel::IDOK, 0);
  });
  CRegistrationParametersDialog dialog(&m_sheetHost);
  dialog.SetParameters(rows);
  ASSERT_EQ(dialog.DoModal(), Qel::IDOK);
  Qel::CArray<CRegistrationParamValue> values;
  dialog.GetParameters(values);
  // "Client" was deleted, so two of the three rows remain, in their old order.
  ASSERT_EQ(values.GetSize(), 2);
  EXPECT_EQ(values[0].Name, "Order");
  EXPECT_EQ(values[0].Value, "17");
  EXPECT_EQ(values[1].Name, "Note");
  // The edit ended by the OK kept its text, and nothing more was asked: the required value was there.
  EXPECT_EQ(messages.Records().size(), 1u);
}

// The second of two documents is used, so a sheet that wrote to the first one, or to both, would
// be noticed.
TEST_F(PropertyPages, ADocumentsParametersEditedInItsPropertiesAreStoredAndReadAgain) {
  AddFiles({WritePropertyTestTiff(folder + "/a.tif", 16, 16, 200, 200),
            WritePropertyTestTiff(folder + "/b.tif", 16, 16, 200, 200)});
  Doc(1)->GetRegistrationParameters()->SetValue("Account", "42");
  Doc(1)->GetRegistrationParameters()->SetValue("Branch", "East");
  OpenFrame();
  ASSERT_TRUE(OpenProperties({Doc(1)}));
  CSettingsDialog* sheet = Sheet();
  ASSERT_TRUE(sheet->SetActivePage(2));
  // The dynamic cast gives null if the third page is of another class, so the check below also
  // verifies the order of the pages.
  auto* page = dynamic_cast<CDocumentRegistrationParametersPage*>(sheet->GetSettingsPage(2));
  ASSERT_TRUE(page);
  CRegistrationParamsCtrl& grid = page->GetGrid();
  EXPECT_EQ(Rows(grid), (std::vector<QString>{"Account=42", "Branch=East"}));
  // F2 on the selected row, the old value taken back, the new one typed, Enter.
  grid.SetItemState(-1, 0, Wex::LVIS_SELECTED);
  grid.SetItemState(0, Wex::LVIS_SELECTED | Wex::LVIS_FOCUSED, Wex::LVIS_SELECTED | Wex::LVIS_FOCUSED);
  PressKey(grid, Qt::Key_F2);
  ASSERT_TRUE(grid.GetEditor());
  // The cursor goes to the end and two Backspaces remove the two characters of "42", so the edit
  // is empty before the new value is typed.
  QTest::keyClick(grid.GetEditor(), Qt::Key_End);
  QTest::keyClick(grid.GetEditor(), Qt::Key_Backspace);
  QTest::keyClick(grid.GetEditor(), Qt::Key_Backspace);
  QTest::keyClicks(grid.GetEditor(), "43-A");
  QTest::keyClick(grid.GetEditor(), Qt::Key_Return);
  // The second row removed by its key.
  grid.SetItemState(-1, 0, Wex::LVIS_SELECTED);
  grid.SetItemState(1, Wex::LVIS_SELECTED | Wex::LVIS_FOCUSED, Wex::LVIS_SELECTED | Wex::LVIS_FOCUSED);
  PressKey(grid, Qt::Key_Delete);
  EXPECT_EQ(Rows(grid), (std::vector<QString>{"Account=43-A"}));
  sheet->SendMessage(Wex::WM_COMMAND, Qel::IDOK, 0);
  // The frame shows the batch, so it is closed before the project under it is closed and opened
  // again.
  CloseFrame();
  ReopenProject();
  const Qel::CPtr<IRegistrationParameters> stored = Doc(1)->GetRegistrationParameters();
  ASSERT_EQ(stored->GetCount(), 1);
  EXPECT_EQ(stored->GetName(0), "Account");
  EXPECT_EQ(stored->GetValue(0), "43-A");
  EXPECT_EQ(Doc(0)->GetRegistrationParameters()->GetCount(), 0) << "only the chosen document";
}

TEST_F(PropertyPages, DocumentsShowTheirFactsMessagesAndTheCommentOfTheirOnePage) {
  Qel::CArray<Qel::CPtr<IPage>> pages = AddFiles({WritePropertyTestTiff(folder + "/a.tif", 16, 16, 200, 200),
                                                  WritePropertyTestTiff(folder + "/b.tif", 16, 16, 200, 200)});
  ASSERT_EQ(batch->GetDocuments()->GetCount(), 2);
  pages[0]->SetMessages("misread;no barcode", "pale");
  pages[1]->SetComment("second page note");
  OpenFrame();
  ASSERT_TRUE(OpenProperties({Doc(0)}));
  CSettingsDialog& sheet = *Sheet();
  EXPECT_EQ(PageNames(sheet), (std::vector<QString>{"IDD_SH_PROP_DOCUMENT_GENERAL", "IDD_SH_PROP_DOCUMENT_PROCESSING",
                                                    "IDD_SH_PROP_DOCUMENT_REG_PARAMS"}));
  CSettingsPage* general = sheet.GetSettingsPage(0);
  EXPECT_EQ(general->GetDlgItemText(1586), "1");
  // The number is padded with zeros to eight digits: an id of 7 would read 00000007.
  EXPECT_EQ(general->GetDlgItemText(2262).Q(), QString::asprintf("%08lld", static_cast<long long>(Doc(0)->GetId())));
  EXPECT_EQ(general->GetDlgItemText(1587), Qel::GetMessageText("MSG_SH_NO_DOCUMENT_TEMPLATE"));

  // The processing page: the error's two parts, then the warning; Ctrl+C copies the row at the mark.
  ASSERT_TRUE(sheet.SetActivePage(1));
  auto* processing = static_cast<CDocumentProcessingPage*>(sheet.GetSettingsPage(1));
  Wex::CListCtrl& list = processing->GetMessages().GetList();
  // "misread;no barcode" is split at the semicolon into two error rows, and "pale" adds one
  // warning row after them.
  ASSERT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(list.GetItemText(1, 0), "no barcode");
  EXPECT_EQ(list.GetItemImage(1), int(CProcessingMessageList::IMAGE_ERROR));
  EXPECT_EQ(list.GetItemImage(2), int(CProcessingMessageList::IMAGE_WARNING));
  EXPECT_EQ(processing->GetDlgItemText(1092), "0 (0%)");
  list.SetItemState(2, Wex::LVIS_SELECTED | Wex::LVIS_FOCUSED, Wex::LVIS_SELECTED | Wex::LVIS_FOCUSED);
  // Copying in this list goes by the selection mark, so it is set as well as the selected state.
  list.SetSelectionMark(2);
  // An empty clipboard beforehand proves that the plain C copies nothing and that the text found
  // afterwards comes from Ctrl+C.
  QApplication::clipboard()->clear();
  PressKey(list, Qt::Key_C);
  EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
  PressKey(list, Qt::Key_C, Qt::ControlModifier);
  // What is copied is the warning wrapped in a message that tells its kind, not just the cell text
  // "pale", since the icon that shows the kind cannot go along.
  EXPECT_EQ(QApplication::clipboard()->text(),
            Qel::CUnicodeString(Qel::CMessage("MSG_SH_PROCESSING_WARNING", "pale")).Q() + "\r\n");

  // Both documents: one comment each, so the comment is undecided; a document of one loose page shows and
  // writes the comment of that page.
  ASSERT_TRUE(OpenProperties({Doc(0), Doc(1)}));
  ASSERT_TRUE(Sheet()->SetActivePage(0));
  general = Sheet()->GetSettingsPage(0);
  EXPECT_EQ(general->GetDlgItemText(1078).Q(), Multiple());
  EXPECT_EQ(general->GetDlgItemText(1586).Q(), Multiple());
  EXPECT_EQ(general->GetDlgItemText(1589), "1");
  Type(general->GetDlgItem(1078), "both");
  Sheet()->SendMessage(Wex::WM_COMMAND, Qel::IDOK, 0);
  EXPECT_FALSE(frame->IsPropertiesDialogVisible());
  // The comment was typed once for both documents and is found on the page of each, although only
  // the second page had one before.
  EXPECT_EQ(pages[0]->GetComment(), "both");
  EXPECT_EQ(pages[1]->GetComment(), "both");
  EXPECT_TRUE(messages.Records().empty());
}

TEST_F(PropertyPages, AValidatorCorrectorReadsDocumentParametersAndCopiesThemButCannotChangeThem) {
  AddFiles({WritePropertyTestTiff(folder + "/a.tif", 16, 16, 200, 200)});
  Doc(0)->GetRegistrationParameters()->SetValue("Account", "42");
  Doc(0)->GetRegistrationParameters()->SetValue("Branch", "East");
  // Only the corrector at a validator station is kept from editing. The other two cases change one
  // of the two conditions each, so neither the station nor the role alone can explain the
  // difference.
  struct TCase {
    int station, role;
    bool editable;
  } const cases[] = {
      {ST_Validator, UR_Corrector, false}, {ST_Validator, UR_SeniorCorrector, true}, {ST_Operator, UR_Corrector, true}};
  // No station state may exist beforehand, since each pass makes its own. The local object goes
  // away at the end of the pass, before the next one is made.
  ASSERT_FALSE(HasStationState());
  for (const TCase& c : cases) {
    // The station as start-up makes it from the command line.
    CStationState state;
    bool show = true;
    state.ParseCommandLine(Qel::ParseCommandLine(Qel::CUnicodeString(c.station == ST_Validator ? "/Station:Validator"
                                                                                               : "/Station:Operator")),
                           show);
    state.SetUserRole(c.role);
    CSettingsDialog sheet({Doc(0)}, false, nullptr);
    ASSERT_TRUE(sheet.Create(&m_sheetHost));
    ASSERT_TRUE(sheet.SetActivePage(2));
    auto* page = static_cast<CDocumentRegistrationParametersPage*>(sheet.GetSettingsPage(2));
    CRegistrationParamsCtrl& grid = page->GetGrid();
    // Asked with isHidden and not isVisible: the host window is not shown, so isVisible would be
    // false in all three cases.
    EXPECT_EQ(!page->GetDlgItem(CDocumentRegistrationParametersPage::IDC_ADD)->isHidden(), c.editable) << c.role;
    grid.SetItemState(-1, 0, Wex::LVIS_SELECTED);
    grid.SetItemState(1, Wex::LVIS_SELECTED | Wex::LVIS_FOCUSED, Wex::LVIS_SELECTED | Wex::LVIS_FOCUSED);
    PressKey(grid, Qt::Key_F2);
    EXPECT_EQ(grid.GetEditor() != nullptr, c.editable) << c.role;
    // Ends the edit that F2 opened in the editable cases, so that the following keys act on the
    // selected row.
    grid.EndEdit(true);
    PressKey(grid, Qt::Key_C, Qt::ControlModifier);
    // Copying works in all three cases: reading the parameters is allowed even where changing them
    // is not.
    EXPECT_EQ(QApplication::clipboard()->text(), "Branch\tEast\r\n");
    PressKey(grid, Qt::Key_Delete);
    EXPECT_EQ(grid.GetItemCount(), c.editable ? 1 : 2) << c.role;
    sheet.SendMessage(Wex::WM_COMMAND, Qel::IDOK, 0);
    EXPECT_EQ(Doc(0)->GetRegistrationParameters()->GetCount(), c.editable ? 1 : 2) << c.role;
    // Puts back the parameter that an editable pass deleted and stored, so the next case again
    // starts with two rows. After a read-only pass it changes nothing.
    Doc(0)->GetRegistrationParameters()->SetValue("Branch", "East");
  }
}

TEST_F(PropertyPages, PageImagesShowBothResolutionsAndAnUnknownOneWithoutFailing) {
  // The printed size divides each axis by its own resolution. For 1728 x 2200 at 204 x 196 that is
  // 1728 / 204 = 8.47 and 2200 / 196 = 11.22; with 204 for both the height would come out as
  // 10.78. Zero means a file without resolution tags.
  struct TCase {
    int width, height, x, y;
    const char* resolution;
    const char* printed;
  } const cases[] = {
      {2480, 3508, 300, 300, "300 x 300 dpi", "8.27 x 11.69 inches"},
      {1728, 2200, 204, 196, "204 x 196 dpi", "8.47 x 11.22 inches"},
      {1728, 1100, 204, 98, "204 x 98 dpi", "8.47 x 11.22 inches"},
      {64, 64, 0, 0, "unknown", "unknown"},
  };
  Qel::CArray<Qel::CPtr<IPage>> pages;
  for (const TCase& c : cases) {
    // The file name is built from the resolution, so the four files differ in name, and the name
    // can be checked again on the page below.
    pages.Add(AddTiff(QStringLiteral("p%1x%2.tif").arg(c.x).arg(c.y), c.width, c.height, c.x, c.y));
    ASSERT_TRUE(pages.back());
  }
  for (int i = 0; i < int(std::size(cases)); ++i) {
    CSettingsDialog sheet({pages[i]}, false, nullptr);
    ASSERT_EQ(PageNames(sheet), (std::vector<QString>{"IDD_SH_PROP_PAGE_GENERAL", "IDD_SH_PROP_PAGE_PROCESSING"}));
    ASSERT_TRUE(sheet.Create(&m_sheetHost));
    CSettingsPage* page = sheet.GetSettingsPage(0);
    EXPECT_EQ(page->GetDlgItemText(2266), cases[i].resolution) << i;
    EXPECT_EQ(page->GetDlgItemText(2264), cases[i].printed) << i;
    EXPECT_EQ(page->GetDlgItemText(2263).Q(),
              QStringLiteral("%1 x %2 pixels").arg(cases[i].width).arg(cases[i].height));
    EXPECT_EQ(page->GetDlgItemText(2267), Qel::GetMessageText("MSG_SH_VALUE_BLACK_WHITE"));
    EXPECT_EQ(page->GetDlgItemText(1088).Q(), QStringLiteral("p%1x%2.tif").arg(cases[i].x).arg(cases[i].y));
    sheet.DestroyWindow();
  }
  // Two fax pages of different resolutions agree on nothing but their kind.
  CSettingsDialog sheet({pages[1], pages[2]}, false, nullptr);
  ASSERT_TRUE(sheet.Create(&m_sheetHost));
  EXPECT_EQ(sheet.GetSettingsPage(0)->GetDlgItemText(2266).Q(), Multiple());
  // The printed sizes agree although pixels and resolutions differ: 2200 / 196 and 1100 / 98 both
  // give 11.22. A field is undecided only where the displayed values differ.
  EXPECT_EQ(sheet.GetSettingsPage(0)->GetDlgItemText(2264), "8.47 x 11.22 inches");
  EXPECT_EQ(sheet.GetSettingsPage(0)->GetDlgItemText(2267), Qel::GetMessageText("MSG_SH_VALUE_BLACK_WHITE"));
  EXPECT_FALSE(sheet.GetSettingsPage(0)->GetDlgItem(1596)->isEnabled());
  sheet.DestroyWindow();
  EXPECT_TRUE(messages.Records().empty());
}

// Goes through the frame, because closing, staying open and reacting to a deleted document are
// matters between the sheet and its explorer.
TEST_F(PropertyPages, CancelWritesNothingApplyWritesAndStaysAndAGoneDocumentClearsThePageSheet) {
  Qel::CArray<Qel::CPtr<IPage>> pages = AddFiles({WritePropertyTestTiff(folder + "/a.tif", 16, 16, 200, 200)});
  pages[0]->SetMessages("skewed;no barcode", "pale");
  OpenFrame();
  ASSERT_TRUE(OpenProperties({pages[0]}));
  CSettingsPage* general = Sheet()->GetSettingsPage(0);
  // Cancel throws the typed comment away.
  Type(general->GetDlgItem(1081), "torn corner");
  Sheet()->SendMessage(Wex::WM_COMMAND, Qel::IDCANCEL, 0);
  EXPECT_FALSE(frame->IsPropertiesDialogVisible());
  EXPECT_EQ(pages[0]->GetComment(), "");
  // Apply writes and stays; the processing page lists each message on a row of its own.
  ASSERT_TRUE(OpenProperties({pages[0]}));
  // The sheet was cancelled and opened again, so the page pointer is taken anew before typing.
  general = Sheet()->GetSettingsPage(0);
  Type(general->GetDlgItem(1081), "torn corner");
  Sheet()->SendMessage(Wex::WM_COMMAND, Wex::ID_APPLY_NOW, 0);
  EXPECT_TRUE(frame->IsPropertiesDialogVisible());
  EXPECT_EQ(pages[0]->GetComment(), "torn corner");
  ASSERT_TRUE(Sheet()->SetActivePage(1));
  auto* processing = static_cast<CPageProcessingPage*>(Sheet()->GetSettingsPage(1));
  const Wex::CListCtrl& rows = processing->GetMessages().GetList();
  ASSERT_EQ(rows.GetItemCount(), 3);
  const std::pair<const char*, int> expected[] = {{"skewed", CProcessingMessageList::IMAGE_ERROR},
                                                  {"no barcode", CProcessingMessageList::IMAGE_ERROR},
                                                  {"pale", CProcessingMessageList::IMAGE_WARNING}};
  // The errors come first, in the order in which they were joined, and the warning follows. Text
  // and icon are checked together, since the icon alone tells an error from a warning here.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rows.GetItemText(i, 0).Q(), expected[i].first);
    EXPECT_EQ(rows.GetItemImage(i), expected[i].second);
  }
  // Deleting the page's document from elsewhere clears the sheet.
  batch->GetDocuments()->DeleteDocuments({Doc(0)});
  // The sheet itself stays up, so Sheet() still gives a dialog. It merely shows the empty page in
  // place of pages about an object that no longer exists.
  EXPECT_EQ(Sheet()->GetActiveSettingsPage()->GetName(), "IDD_SH_PROP_EMPTY");
  EXPECT_TRUE(messages.Records().empty());
}

TEST_F(PropertyPages, ACommentSurvivesReopeningTheProject) {
  Qel::CArray<Qel::CPtr<IPage>> pages = AddFiles({WritePropertyTestTiff(folder + "/a.tif", 16, 16, 200, 200)});
  {
    // The sheet lives in a block of its own, so it is gone, together with what it holds of the
    // page, before the project is closed.
    CSettingsDialog sheet({pages[0]}, false, nullptr);
    ASSERT_TRUE(sheet.Create(&m_sheetHost));
    Type(sheet.GetSettingsPage(0)->GetDlgItem(1081), "torn corner");
    sheet.SendMessage(Wex::WM_COMMAND, Qel::IDOK, 0);
  }
  const QString path = project->GetPath().Q();
  batch = nullptr;
  // The page references are released along with the batch before the close. What is checked below
  // is read from the file again and not from objects kept in memory.
  pages.RemoveAll();
  project->CloseProject();
  project->OpenProject(path);
  batch = project->GetBatches()->GetAt(0);
  const Qel::CPtr<IPage> page = Doc(0)->GetPages()->GetAt(0);
  EXPECT_EQ(page->GetComment(), "torn corner");
  CSettingsDialog sheet({page}, true, nullptr);
  ASSERT_TRUE(sheet.Create(&m_sheetHost));
  EXPECT_EQ(sheet.GetSettingsPage(0)->GetDlgItemText(1081), "torn corner");
  // The document of that one page shows the same comment.
  CSettingsDialog documentSheet({Doc(0)}, true, nullptr);
  ASSERT_TRUE(documentSheet.Create(&m_sheetHost));
  EXPECT_EQ(documentSheet.GetSettingsPage(0)->GetDlgItemText(1078), "torn corner");
}

// A refused page blocks two things, switching to another page and closing with OK. The test tries
// both with a taken name and then both with a free one.
TEST_F(PropertyPages, APageThatRefusesItsInputVetoesTheSwitchAndKeepsTheInput) {
  // Exists only to occupy the name "Tuesday", so that typing it for the first batch is a conflict.
  const Qel::CPtr<IBatch> other = project->GetBatches()->AddNew("Tuesday");
  CSettingsDialog sheet({batch}, false, nullptr);
  ASSERT_TRUE(sheet.Create(&m_sheetHost));
  CSettingsPage* general = sheet.GetSettingsPage(0);
  Type(general->GetDlgItem(1094), "Tuesday");
  EXPECT_FALSE(sheet.SetActivePage(1));
  // The veto must leave the index where it was, so that the message and the input concern the page
  // still on show.
  EXPECT_EQ(sheet.GetActiveIndex(), 0);
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_BATCH_ALREADY_EXIST"));
  EXPECT_EQ(general->GetDlgItemText(1094), "Tuesday");
  // OK refuses too, and the sheet stays with the input.
  sheet.SendMessage(Wex::WM_COMMAND, Qel::IDOK, 0);
  EXPECT_TRUE(sheet.IsWindow());
  // The refused OK wrote nothing. The text in the field and the name of the batch differ until a
  // free name is typed.
  EXPECT_EQ(batch->GetName(), "Monday");
  Type(general->GetDlgItem(1094), "Thursday");
  EXPECT_TRUE(sheet.SetActivePage(1));
  sheet.SendMessage(Wex::WM_COMMAND, Qel::IDOK, 0);
  EXPECT_EQ(batch->GetName(), "Thursday");
}

TEST_F(PropertyPages, PropertiesIsOnTheContextMenusOfDocumentsAndPages) {
  for (const char* key :
       {"IDR_PM_DOCUMENT_LOCAL", "IDR_PM_DOCUMENT_PAGE_LOCAL", "IDR_PM_THUMBNAIL_PAGE", "IDR_PM_BATCH_LOCAL"}) {
    Wex::CMenu menu;
    menu.LoadPopup(key, 0);
    bool found = false;
    // Looks through the top level of the popup only. One matching entry is enough, and its
    // position does not matter.
    for (int i = 0; i < menu.GetMenuItemCount(); ++i)
      found = found || menu.GetMenuItemID(i) == CExplorerFrame::ID_PROPERTIES;
    EXPECT_TRUE(found) << key;
  }
  // A page and its document together make a selection no page takes: Properties is off.
  Qel::CArray<Qel::CPtr<IPage>> pages = AddFiles({WritePropertyTestTiff(folder + "/a.tif", 16, 16, 200, 200),
                                                  WritePropertyTestTiff(folder + "/b.tif", 16, 16, 200, 200)});
  // The sheet decides on its pages when it is constructed, so the count can be read without
  // creating a window. A page alone would give two pages; with a document beside it no page
  // accepts the selection.
  EXPECT_EQ(CSettingsDialog({pages[0], Doc(0)}, false, nullptr).GetPageCount(), 0);
  EXPECT_EQ(CSettingsDialog({pages[0], pages[1]}, false, nullptr).GetPageCount(), 2);
}

TEST_F(PropertyPages, TheBatchTypeNamesTheParametersOfferedAndWhichAreRequired) {
  const Qel::CPtr<IBatchType> type = project->GetBatchTypes()->AddNew("Invoices");
  const Qel::CPtr<IBatchTypeRegistrationParameters> definitions = type->GetRegistrationParameters();
  definitions->Add("Client", false);
  definitions->Add("Order", false);
  definitions->Add("Region", false);
  // The same name again changes whether it is required; it is not named twice.
  definitions->Add(" Client ", true);
  // Index 2 is "Region" only because the repeated " Client " changed the first entry. Had it been
  // added again, "Region" would still be at 2 but "Client" would now stand twice, and the count of
  // two below would fail.
  definitions->RemoveAt(2);
  batch->SetBatchType(type->GetId());
  batch->GetRegistrationParameters()->SetValue("Client", "ACME");
  ReopenProject();
  const Qel::CPtr<IBatchTypeRegistrationParameters> stored =
      project->GetBatchTypes()->GetAt(0)->GetRegistrationParameters();
  ASSERT_EQ(stored->GetCount(), 2);
  EXPECT_EQ(stored->GetName(0), "Client");
  EXPECT_TRUE(stored->IsRequired(0));
  EXPECT_EQ(stored->GetName(1), "Order");
  EXPECT_FALSE(stored->IsRequired(1));
  EXPECT_EQ(stored->Find("Region"), -1);
  // Added after reopening, the type now requires "Client" and "Branch" and merely offers "Order".
  // The batch has only "Client", which leaves the other two for the Add dialog.
  stored->Add("Branch", true);

  CSettingsDialog sheet({batch}, false, project->GetUndoStack().Get());
  ASSERT_TRUE(sheet.Create(nullptr));
  sheet.ShowWindow(Wex::SW_SHOW);
  ASSERT_TRUE(sheet.SetActivePage(2));
  auto* page = static_cast<CBatchRegistrationParametersPage*>(sheet.GetSettingsPage(2));
  CRegistrationParamsCtrl& grid = page->GetGrid();
  // A parameter that the type names but the batch lacks is not listed, even when it is required.
  // It is only offered by Add.
  EXPECT_EQ(Rows(grid), (std::vector<QString>{"Client*=ACME"}));
  EXPECT_EQ(sheet.GetSettingsPage(0)->GetDlgItemText(2128), "Invoices");

  // Add offers the names of the type that the grid lacks, a required one marked, the first chosen.
  struct CAddStep {
    // One use of the Add dialog: what it must offer, how it is answered, and which rows and
    // messages must result. The steps run on the same grid, so the rows of each one include those
    // added before, and their order cannot be changed.
    const char* what;
    QStringList offered;  // empty: the dialog without a choice
    std::function<void(CAddRegParamDlg*)> answer;
    std::vector<QString> rows;
    QStringList messages;
  };
  const auto radio = [](CAddRegParamDlg* dialog, Wex::UINT id) {
    auto* button = qobject_cast<QAbstractButton*>(dialog->GetDlgItem(id));
    EXPECT_TRUE(button);
    // Clicks near the left edge, where the button's mark is. A radio button can be wider than its
    // text, and a click in the middle might miss the part that reacts.
    if (button) QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
  };
  const auto typeName = [](CAddRegParamDlg* dialog, const QString& text) {
    auto* name = qobject_cast<QLineEdit*>(dialog->GetDlgItem(CAddRegParamDlg::IDC_NAME));
    ASSERT_TRUE(name);
    name->selectAll();
    QTest::keyClicks(name, text);
    dialog->UpdateControls();
  };
  // Sends the command itself instead of clicking the button, so the check made on OK is reached
  // whatever state the button is in.
  const auto ok = [](CAddRegParamDlg* dialog) { dialog->SendMessage(Wex::WM_COMMAND, Qel::IDOK, 0); };
  const QString shouldBe = Qel::CMessage("MSG_SH_PARAM_SHOULD_BE_REQUIRED", Qel::CUnicodeString("Branch")).Q();
  const CAddStep steps[] = {
      {"a required name typed is refused; a name the type offers but does not require is taken as typed",
       {"Order", "Branch*"},
       [&](CAddRegParamDlg* dialog) {
         EXPECT_TRUE(dialog->IsDlgButtonChecked(CAddRegParamDlg::IDC_OFFERED));
         EXPECT_FALSE(dialog->GetDlgItem(CAddRegParamDlg::IDC_NAME)->isEnabled());
         EXPECT_TRUE(dialog->GetDlgItem(Qel::IDOK)->isEnabled());
         radio(dialog, CAddRegParamDlg::IDC_NEW);
         EXPECT_TRUE(dialog->GetDlgItem(CAddRegParamDlg::IDC_NAME)->isEnabled());
         EXPECT_FALSE(dialog->GetDlgItem(CAddRegParamDlg::IDC_OFFERED_NAMES)->isEnabled());
         EXPECT_EQ(dialog->GetSafeHwnd()->focusWidget(), dialog->GetDlgItem(CAddRegParamDlg::IDC_NAME));
         // "Branch" is required by the type, so entering it as a new name is refused and the
         // dialog stays open with its message. "Order" is offered but not required, so the same
         // route takes it.
         typeName(dialog, "Branch");
         ok(dialog);
         EXPECT_TRUE(dialog->GetSafeHwnd()->isVisible());
         typeName(dialog, "Order");
         ok(dialog);
       },
       {"Client*=ACME", "Order="},
       {shouldBe}},
      {"an offered required name taken from the list stays required",
       {"Branch*"},
       [&](CAddRegParamDlg* dialog) {
         // The choice goes to a new name and back again. This shows that returning to the offered
         // names also brings the focus back to their list.
         radio(dialog, CAddRegParamDlg::IDC_NEW);
         radio(dialog, CAddRegParamDlg::IDC_OFFERED);
         EXPECT_EQ(dialog->GetSafeHwnd()->focusWidget(), dialog->GetDlgItem(CAddRegParamDlg::IDC_OFFERED_NAMES));
         QTest::mouseClick(dialog->GetDlgItem(Qel::IDOK), Qt::LeftButton);
       },
       {"Client*=ACME", "Order=", "Branch*="},
       {}},
      {"with every name of the type in the grid only a new name is asked for",
       {},
       [&](CAddRegParamDlg* dialog) {
         typeName(dialog, "Note");
         QTest::mouseClick(dialog->GetDlgItem(Qel::IDOK), Qt::LeftButton);
       },
       {"Client*=ACME", "Order=", "Branch*=", "Note="},
       {}},
  };
  // Messages are cleared at the start of each step, so what is compared at its end was said in
  // that step.
  for (const CAddStep& step : steps) {
    SCOPED_TRACE(step.what);
    messages.Handler().Clear();
    QStringList offered;
    bool answered = false;
    QTimer::singleShot(0, [&] {
      // The dialog comes from one of two templates, depending on whether names are left to offer.
      // Looking for the wrong one finds nothing, and then answered stays false and the step fails.
      auto* dialog = FindPropertyTestDialog<CAddRegParamDlg>(
          step.offered.isEmpty() ? "IDD_SH_ADD_REG_PARAM" : "IDD_SH_ADD_REG_PARAM_WITH_COMBO");
      ASSERT_TRUE(dialog);
      answered = true;
      // The dialog without a choice has no such list, so offered stays empty and matches the empty
      // list of the step.
      if (auto* names = qobject_cast<QComboBox*>(dialog->GetDlgItem(CAddRegParamDlg::IDC_OFFERED_NAMES)))
        for (int i = 0; i < names->count(); ++i) offered << names->itemText(i);
      dialog->UpdateControls();
      step.answer(dialog);
      // Left open, it is cancelled (a closed one waits, hidden, for its modal run to end).
      if (dialog->IsWindow() && dialog->GetSafeHwnd()->isVisible())
        dialog->SendMessage(Wex::WM_COMMAND, Qel::IDCANCEL, 0);
    });
    qobject_cast<QPushButton*>(page->GetDlgItem(CBatchRegistrationParametersPage::IDC_ADD))->click();
    EXPECT_TRUE(answered);
    EXPECT_EQ(offered, step.offered);
    EXPECT_EQ(Rows(grid), step.rows);
    QStringList said;
    for (const auto& record : messages.Records()) said << record.text.Q();
    EXPECT_EQ(said, step.messages);
  }
  // Values for what was added; OK writes them, and they are there after reopening.
  for (int row : {1, 2, 3}) {
    grid.BeginEdit(row);
    ASSERT_TRUE(grid.GetEditor());
    // Rows 1, 2 and 3 are "Order", "Branch" and "Note", in the order in which the steps above
    // added them.
    QTest::keyClicks(grid.GetEditor(), row == 1 ? "17" : row == 2 ? "North" : "late");
    QTest::keyClick(grid.GetEditor(), Qt::Key_Return);
  }
  ASSERT_TRUE(sheet.ApplyChanges());
  sheet.DestroyWindow();
  ReopenProject();
  {
    const Qel::CPtr<IRegistrationParameters> values = batch->GetRegistrationParameters();
    QStringList read;
    for (int i = 0; i < values->GetCount(); ++i) read << values->GetName(i).Q() + "=" + values->GetValue(i).Q();
    EXPECT_EQ(read, (QStringList{"Client=ACME", "Order=17", "Branch=North", "Note=late"}));
  }
  CSettingsDialog again({batch}, false, project->GetUndoStack().Get());
  ASSERT_TRUE(again.Create(nullptr));
  again.ShowWindow(Wex::SW_SHOW);
  ASSERT_TRUE(again.SetActivePage(2));
  page = static_cast<CBatchRegistrationParametersPage*>(again.GetSettingsPage(2));
  // The marks come from the batch type and not from the batch: the stored names read back above
  // have no star.
  EXPECT_EQ(Rows(page->GetGrid()), (std::vector<QString>{"Client*=ACME", "Order=17", "Branch*=North", "Note=late"}));
  // A required parameter is deleted only when the user agrees.
  CRegistrationParamsCtrl& shown = page->GetGrid();
  shown.SetItemState(-1, 0, Wex::LVIS_SELECTED);
  shown.SetItemState(0, Wex::LVIS_SELECTED, Wex::LVIS_SELECTED);
  // The selection was set by code and no idle pass runs here, so the button is brought up to date
  // by hand. A disabled button would ignore the click.
  page->UpdateControls();
  messages.Handler().Clear();
  messages.Handler().PushAnswer(Qel::IDNO);
  qobject_cast<QPushButton*>(page->GetDlgItem(CBatchRegistrationParametersPage::IDC_DELETE))->click();
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_DELETE_REQUIRED_REG_PARAM"));
  // With No as the answer the list must be exactly as before, the selected required row included.
  EXPECT_EQ(Rows(shown), (std::vector<QString>{"Client*=ACME", "Order=17", "Branch*=North", "Note=late"}));
  again.DestroyWindow();
}

// The batch's list gathers the messages of its pages. Each row has to name page and document,
// because the rows of different pages stand side by side.
TEST_F(PropertyPages, ABatchShowsWhatKeepsItFromBeingWholeAndWhatItWasWarnedOf) {
  Qel::CArray<Qel::CPtr<IPage>> pages = AddFiles({WritePropertyTestTiff(folder + "/a.tif", 16, 16, 200, 200),
                                                  WritePropertyTestTiff(folder + "/b.tif", 16, 16, 200, 200)});
  ASSERT_EQ(pages.GetSize(), 2);
  pages[0]->SetMessages("torn", "");
  // Two warnings of one page, as the engine joins them: each is a row, and no row runs into the next.
  pages[1]->SetMessages("", "pale;The barcode could not be read");
  CSettingsDialog sheet({batch}, false, nullptr);
  ASSERT_TRUE(sheet.Create(nullptr));
  sheet.ShowWindow(Wex::SW_SHOW);
  QApplication::setActiveWindow(sheet.GetSafeHwnd());
  ASSERT_TRUE(sheet.SetActivePage(1));
  auto* page = static_cast<CBatchProcessingPage*>(sheet.GetSettingsPage(1));
  Wex::CListCtrl& list = page->GetMessages().GetList();
  // One error of the first page and two warnings of the second, which arrive joined by a
  // semicolon.
  ASSERT_EQ(list.GetItemCount(), 3);
  const QString document0 = Doc(0)->GetName().Q(), document1 = Doc(1)->GetName().Q();
  EXPECT_EQ(list.GetItemText(0, 0).Q(),
            Qel::CError("ERR_EN_BATCH_PAGE_ERROR", {pages[0]->GetName(), document0, "torn"}).GetMessageText().Q());
  EXPECT_EQ(list.GetItemImage(0), int(CProcessingMessageList::IMAGE_ERROR));
  const QString warning = Qel::CMessage("MSG_SH_BATCH_PAGE_WARNING", pages[1]->GetName(), document1, "pale").Q();
  EXPECT_EQ(list.GetItemText(1, 0).Q(), warning);
  EXPECT_EQ(list.GetItemImage(1), int(CProcessingMessageList::IMAGE_WARNING));
  EXPECT_EQ(
      list.GetItemText(2, 0).Q(),
      Qel::CMessage("MSG_SH_BATCH_PAGE_WARNING", pages[1]->GetName(), document1, "The barcode could not be read").Q());
  EXPECT_EQ(list.GetItemImage(2), int(CProcessingMessageList::IMAGE_WARNING));
  // Ctrl+C copies the marked row with its kind.
  list.SetSelectionMark(1);
  PressKey(list, Qt::Key_C, Qt::ControlModifier);
  // The row text already names page and document. Copying wraps that whole text once more in the
  // message that tells its kind.
  EXPECT_EQ(QApplication::clipboard()->text(), Qel::CMessage("MSG_SH_PROCESSING_WARNING", warning).Q() + "\r\n");
  sheet.DestroyWindow();

  // Several batches show no rows: whose would they be?
  const Qel::CPtr<IBatch> other = project->GetBatches()->AddNew("Tuesday");
  CSettingsDialog both({batch, other}, false, nullptr);
  ASSERT_TRUE(both.Create(&m_sheetHost));
  ASSERT_TRUE(both.SetActivePage(1));
  // Both batches are given to the sheet, and the first one has three messages, so an empty list
  // shows that they are left out on purpose and not for want of any.
  EXPECT_EQ(static_cast<CBatchProcessingPage*>(both.GetSettingsPage(1))->GetMessages().GetList().GetItemCount(), 0);
  both.DestroyWindow();
}

// A page's errors, kept joined as its warnings are, are rows of their own too, each whole.
TEST_F(PropertyPages, EachErrorOfAPageIsARowOfItsOwnInTheBatchsMessages) {
  Qel::CArray<Qel::CPtr<IPage>> pages = AddFiles({WritePropertyTestTiff(folder + "/a.tif", 16, 16, 200, 200)});
  ASSERT_EQ(pages.GetSize(), 1);
  pages[0]->SetMessages("The page is skewed;The barcode could not be read", "");
  CSettingsDialog sheet({batch}, false, nullptr);
  ASSERT_TRUE(sheet.Create(nullptr));
  ASSERT_TRUE(sheet.SetActivePage(1));
  Wex::CListCtrl& list = static_cast<CBatchProcessingPage*>(sheet.GetSettingsPage(1))->GetMessages().GetList();
  ASSERT_EQ(list.GetItemCount(), 2);
  const QString document = Doc(0)->GetName().Q();
  // The page and document names are repeated in each row: the text is split first and each part is
  // then put into the full message. Splitting the finished message would leave the second row
  // without them.
  for (int row = 0; row < 2; ++row) {
    const char* text = row == 0 ? "The page is skewed" : "The barcode could not be read";
    EXPECT_EQ(list.GetItemText(row, 0).Q(),
              Qel::CError("ERR_EN_BATCH_PAGE_ERROR", {pages[0]->GetName(), document, text}).GetMessageText().Q());
    EXPECT_EQ(list.GetItemImage(row), int(CProcessingMessageList::IMAGE_ERROR));
  }
  sheet.DestroyWindow();
}

TEST_F(PropertyPages, AScannedPageNamesItsScannerAndAFilePageItsFile) {
  Qel::CArray<Qel::CPtr<IPage>> pages = AddFiles({WritePropertyTestTiff(folder + "/a.tif", 16, 16, 200, 200),
                                                  WritePropertyTestTiff(folder + "/b.tif", 16, 16, 200, 200)});
  pages[1]->SetImageSource(PIST_Scanner, "test:0");
  ReopenProject();
  // Both pages are read from the reopened project, so the kind of source and the scanner's name
  // must have been stored with the page.
  const Qel::CPtr<IPage> file = Doc(0)->GetPages()->GetAt(0), scanned = Doc(1)->GetPages()->GetAt(0);
  EXPECT_EQ(file->GetImageSourceType(), int(PIST_File));
  // Only the file name is shown, although the page was added by its full path.
  EXPECT_EQ(GetPageImageSourceText(file.Get()), "a.tif");
  EXPECT_EQ(scanned->GetImageSourceType(), int(PIST_Scanner));
  EXPECT_EQ(GetPageImageSourceText(scanned.Get()).Q(),
            Qel::GetMessageText("MSG_SH_PAGE_IMAGE_SOURCE_SCANNER_TYPE").Q() + ": \"test:0\"");
  // A scanner without a name shows nothing rather than a bare kind.
  scanned->SetImageSource(PIST_Scanner, "");
  EXPECT_EQ(GetPageImageSourceText(scanned.Get()), "");
}

TEST_F(PropertyPages, SetResolutionAsksWithItsDialogAndAFaxPageStartsUndecided) {
  Qel::CArray<Qel::CPtr<IPage>> pages = AddFiles({WritePropertyTestTiff(folder + "/a.tif", 16, 16, 200, 200),
                                                  WritePropertyTestTiff(folder + "/fax.tif", 16, 16, 204, 196)});
  OpenFrame();
  struct TCase {
    int page;
    // The order of the cases matters: the first use of the fax page accepts the undecided entry
    // and must leave 204 x 196 alone, so the page is still undecided when the next case types 150.
    const char* typed;  // nullptr: OK on what the dialog offers
    QString offered;
    QSize after;
  } const cases[] = {
      {0, "300", "200", {300, 300}},
      {1, nullptr, Multiple(), {204, 196}},
      {1, "150", Multiple(), {150, 150}},
  };
  for (const TCase& c : cases) {
    QString shown;
    QTimer::singleShot(0, [&] {
      auto* dialog = FindPropertyTestDialog<CSetResolutionDialog>("IDD_SH_CHANGE_RESOLUTION");
      ASSERT_TRUE(dialog);
      // The offered text is taken before anything is typed and compared after the command has
      // returned.
      shown = dialog->GetDlgItemText(CSetResolutionDialog::IDC_RESOLUTION).Q();
      if (c.typed) dialog->SetDlgItemText(CSetResolutionDialog::IDC_RESOLUTION, c.typed);
      dialog->SendMessage(Wex::WM_COMMAND, Qel::IDOK, 0);
    });
    ASSERT_TRUE(RunPageCommand(Doc(c.page)->GetPages()->GetAt(0).Get(), CBatchExplorerFrame::ID_SET_RESOLUTION));
    EXPECT_EQ(shown, c.offered) << c.page;
    // The page is fetched again from the batch, so the check reads what was stored for it. One
    // typed number goes to both axes.
    EXPECT_EQ(Doc(c.page)->GetPages()->GetAt(0)->GetResolution(), c.after) << c.page;
  }
  EXPECT_TRUE(messages.Records().empty());
}

TEST_F(PropertyPages, SaveImageAsWritesThePageInTheChosenFormat) {
  // The image classes have to be registered before the list of formats is asked for.
  Image::RegisterImageClasses();
  Qel::CArray<Qel::CPtr<IPage>> pages = AddFiles({WritePropertyTestTiff(folder + "/a.tif", 40, 30, 200, 200)});
  OpenFrame();
  const std::vector<CSaveImageFormatEntry>& formats = GetSaveImageFormats(false);
  // The position of an entry in this list is also the position of its filter in the file dialog,
  // and that is how the filter is chosen below.
  const auto png = std::find_if(formats.begin(), formats.end(), [](const auto& f) { return f.extension == "png"; });
  ASSERT_NE(png, formats.end());
  const QString target = folder + "/out.png";
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // Repeated polling is used here because other events may run before the file dialog is the
    // active modal window. A tick that comes too early does nothing, and the first one to find the
    // dialog stops the timer.
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll.stop();
    const QStringList filters = dialog->nameFilters();
    ASSERT_GT(filters.size(), int(png - formats.begin()));
    dialog->selectNameFilter(filters[int(png - formats.begin())]);
    dialog->setDirectory(folder);
    dialog->selectFile("out.png");
    // Called by name because QFileDialog declares accept as protected.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  poll.start(10);
  ASSERT_TRUE(RunPageCommand(pages[0].Get(), CBatchExplorerFrame::ID_SAVE_PAGE_IMAGES));
  // An image that is missing or unreadable loads as null, so the next check covers both the
  // writing and the format. The size of 40 x 30 then shows that the picture was not scaled.
  QImage written(target);
  ASSERT_FALSE(written.isNull());
  EXPECT_EQ(written.size(), QSize(40, 30));
}

TEST(SmallValueDialogs, ResolutionIsRefusedOutsideItsRangeAndSeveralStayUndecided) {
  QvTest::CScriptedMessages messages;
  struct TCase {
    const char* text;
    // Both ends of the range belong to it: 72 and 1200 pass, 71 and 1201 do not. Text that is no
    // number is refused with the same message, and outer spaces are ignored.
    bool accepted;
  } const cases[] = {{"71", false}, {"72", true}, {"1200", true}, {"1201", false}, {"abc", false}, {" 300 ", true}};
  for (const TCase& c : cases) {
    messages.Handler().Clear();
    CSetResolutionDialog dialog(300, true);
    // Created without a modal run, so that ValidateData and SaveData can be called one by one
    // while the controls exist. The qualified name picks the Create of the base dialog.
    ASSERT_TRUE(dialog.Wex::CDialog::Create(nullptr));
    dialog.SetDlgItemText(CSetResolutionDialog::IDC_RESOLUTION, c.text);
    EXPECT_EQ(dialog.ValidateData(), c.accepted) << c.text;
    if (!c.accepted) {
      ASSERT_EQ(messages.Records().size(), 1u) << c.text;
      EXPECT_EQ(messages.Records()[0].text, Qel::CMessage("ERR_EN_RESOLUTION_OUT_OF_THE_RANGE", "72", "1200"));
    } else {
      // Reading the result comes after SaveData, which takes the text over from the control.
      // ValidateData before it only judges the input.
      ASSERT_TRUE(dialog.SaveData());
      EXPECT_EQ(dialog.GetResolution(), QString(c.text).trimmed().toInt());
    }
    dialog.DestroyWindow();
  }
  // Pages of different resolutions: the dialog opens on the entry of several, and OK leaves it undecided.
  CSetResolutionDialog dialog(0, false);
  ASSERT_TRUE(dialog.Wex::CDialog::Create(nullptr));
  EXPECT_EQ(dialog.GetDlgItemText(CSetResolutionDialog::IDC_RESOLUTION),
            Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION));
  // The entry for several values passes validation though it is not a number. IsDefined then tells
  // the caller that there is no resolution to write.
  ASSERT_TRUE(dialog.ValidateData() && dialog.SaveData());
  EXPECT_FALSE(dialog.IsDefined());
  dialog.DestroyWindow();
}

TEST(SmallValueDialogs, SaveImageOffersPdfALastAndOnlyWithPdf) {
  Image::RegisterImageClasses();
  const std::vector<CSaveImageFormatEntry>& all = GetSaveImageFormats(false);
  const std::vector<CSaveImageFormatEntry>& multi = GetSaveImageFormats(true);
  ASSERT_FALSE(all.empty());
  // Whether PDF can be written depends on the machine, so the expectations below are stated
  // relative to this flag instead of as a fixed list.
  const bool hasPdf =
      std::any_of(all.begin(), all.end(), [](const auto& e) { return e.id == CSaveImageDialog::PdfKey; });
  // The PDF/A entry must be last exactly when PDF is there, and the count after it makes sure that
  // it appears no second time.
  EXPECT_EQ(all.back().id == CSaveImageDialog::PdfAEntryId, hasPdf);
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& e) { return e.id == CSaveImageDialog::PdfAEntryId; }),
            hasPdf ? 1 : 0);
  // The variant for several pages keeps only formats that hold several, and is never longer.
  EXPECT_LE(multi.size(), all.size());
  for (const CSaveImageFormatEntry& entry : multi)
    EXPECT_TRUE(entry.id == CSaveImageDialog::PdfAEntryId || ImageFileFormatSupportsOption(entry.id)) << entry.id;
  // The checks above hold with or without PDF and have run by now; only the dialog checks below
  // need it.
  if (!hasPdf) GTEST_SKIP() << "PDF cannot be written on this machine";
  CSaveImageDialog dialog(nullptr, false);
  // The filter index counts from 1, so the size of the list selects its last entry, which is
  // PDF/A.
  dialog.SetFilterIndex(int(all.size()));
  EXPECT_TRUE(dialog.IsPdfASelected());
  // PDF/A is a variant and not a format of its own: the selected format is reported as PDF, and
  // IsPdfASelected tells the two apart.
  EXPECT_EQ(dialog.GetSelectedFormat(), int(CSaveImageDialog::PdfKey));
  dialog.SetFilterIndex(1);
  EXPECT_FALSE(dialog.IsPdfASelected());
}

TEST(PropertyPageTools, MessagesSplitAtSemicolonsAndPercentagesAreWholeNumbers) {
  const auto split = [](const char* text) {
    std::vector<QString> rows;
    for (const auto& row : SplitProcessingMessages(text)) rows.push_back(row.Q());
    return rows;
  };
  EXPECT_EQ(split("a;b"), (std::vector<QString>{"a", "b"}));
  // A trailing semicolon gives an empty last row, so the number of rows is the number of
  // semicolons plus one.
  EXPECT_EQ(split("a;"), (std::vector<QString>{"a", ""}));
  EXPECT_EQ(split("a"), (std::vector<QString>{"a"}));
  // Percentages are cut off, not rounded: 3 of 200 is 1.5 and gives 1, and 7 of 300 is 2.33 and
  // gives 2.
  EXPECT_EQ(GetPercentage(3, 200), 1);
  EXPECT_EQ(GetPercentage(7, 300), 2);
  // A total of zero gives 0 instead of a division by zero, as for a document in which nothing was
  // counted.
  EXPECT_EQ(GetPercentage(5, 0), 0);
  EXPECT_EQ(FormatProcessingStamp({}), "");
}

}  // namespace QV_FILE_NS
