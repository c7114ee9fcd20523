// The Export page of picture fields and its file naming dialog over a real project file and the real sheet: what
// each format and colour offers and the compression it is saved with, the resolution's bounds, two fields that keep
// their resolutions apart, the index tag carried through the naming dialog, and the dialog's tag boxes.

#include "AppTestSupport.h"
#include "Dialogs/Export/PictureFileNamingDialog.h"
#include "Dialogs/SettingsPages/PictureExportPage.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineDefinitions.h"
#include "EngineFieldSettings.h"
#include "EngineObjects.h"
#include "EnginePictureExport.h"
#include "ExportOptions.h"
#include "QelMessage.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Drives the picture export page inside a settings sheet over a project built anew for each test.
// The tests follow one path: settings are stored on a field, Show opens the sheet on the selected
// fields and hands back its page, controls are changed, ApplyChanges is called, and
// GetPictureExportSettings reads the field again. Message boxes go to a scripted handler, whose
// records Asked turns into texts. The list tests set combos from code and call the page's handlers
// themselves, format before colour before quality, because each choice decides what the next list
// offers.
class PictureExportPage : public ::testing::Test {
protected:
  // The engine, export and page classes are registered before the project object is created, since
  // CreateObject finds its class by name.
  void SetUp() override {
    AppTest::UseFreshSettings();
    RegisterEngineClasses();
    RegisterExportClasses();
    RegisterSettingsPages();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "Pictures", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Invoice");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // A new definition may already bring a section; its first one is used, and one is created only
    // when there is none.
    Qel::CPtr<ITemplateNode> head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    Qel::CPtr<ITemplateNodes> fields = head->GetChildNodes();
    photo = fields->CreateNode(TNT_Picture, "Photo");
    stamp = fields->CreateNode(TNT_Picture, "Stamp");
    number = fields->CreateNode(TNT_Text, "Number");
    // Number alone gets the single-value option. Note stays a plain text field, which gives the
    // index tag test a field that exists but cannot name files.
    GetTemplateNodeSettings(number.Get())->SetSingleValueTextOption(true);
    fields->CreateNode(TNT_Text, "Note");
    host.resize(700, 500);
  }
  // The sheet must go first. Members are destroyed in reverse order of declaration, so without
  // this reset the host window would be gone before the sheet created on it. The field and
  // definition references are dropped before the project closes.
  void TearDown() override {
    sheet.reset();
    photo = stamp = number = nullptr;
    definition = nullptr;
    if (project->IsOpen()) project->CloseProject();
    Qel::SetUserSettingsFile({});
  }
  // The returned page comes from the sheet held by the fixture, so it is good only until the next
  // Show or TearDown. If no page of the type is there, the test is marked failed and null comes
  // back.
  CPictureFieldExportPage* Show(std::initializer_list<Qel::IObject*> selected) {
    Qel::CArray<Qel::CPtr<Qel::IObject>> objects;
    for (Qel::IObject* object : selected) objects.Add(Qel::CPtr<Qel::IObject>(object));
    sheet = std::make_unique<CSettingsDialog>(objects, false, definition->GetUndoStack().Get());
    EXPECT_TRUE(sheet->Create(&host));
    // The page is looked for by type, so the test does not depend on its position among the
    // sheet's pages.
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      if (auto* page = dynamic_cast<CPictureFieldExportPage*>(sheet->GetSettingsPage(i))) {
        sheet->SetActivePage(i);
        return page;
      }
    ADD_FAILURE() << "no picture export page";
    return nullptr;
  }
  static QComboBox* Combo(CPictureFieldExportPage& page, Wex::UINT id) {
    return qobject_cast<QComboBox*>(page.GetDlgItem(id));
  }
  // Gives the item data in list order, so comparing it checks the order of the entries as well as
  // which ones exist. An empty combo gives an empty list.
  static QList<int> Data(QComboBox* combo) {
    QList<int> data;
    for (int i = 0; i < combo->count(); ++i) data << combo->itemData(i).toInt();
    return data;
  }
  // Selects by item data, not by position. A value that is not offered makes findData answer -1,
  // which leaves the combo without a selection.
  static void Choose(QComboBox* combo, int data) { combo->setCurrentIndex(combo->findData(data)); }
  QStringList Asked() const {
    QStringList texts;
    for (const auto& r : boxes.Records()) texts << r.text.Q();
    return texts;
  }

  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ITemplateNode> photo, stamp, number;
  std::unique_ptr<CSettingsDialog> sheet;
  QWidget host;
  // Declared before the switcher that points to it, so it is built earlier and destroyed later
  // than its user.
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use{&boxes};
};

}  // namespace

// Each case: the format row, the colour and quality chosen, what the lists offer, and what is stored.
TEST_F(PictureExportPage, EachFormatOffersItsColoursAndQualitiesAndSavesItsCompression) {
  // The row, colour and quality are item data for Choose. A quality of -1 means the list is empty
  // and nothing is picked, and 0 is then stored. TIF shows that compression follows from the other
  // choices: colour at 100 gives 6, grey at 90 gives 2, black-and-white gives 7.
  const struct {
    const char* name;
    int row, colour, quality;
    QList<int> colours, qualities;
    int format, compression, storedQuality;
  } cases[] = {
      {"TIF colour best: lossless", 0, 2, 100, {2, 1, 0}, {100, 90, 60, 30}, EIF_Tif, 6, 100},
      {"TIF grey high: JPEG", 0, 1, 90, {2, 1, 0}, {100, 90, 60, 30}, EIF_Tif, 2, 90},
      {"TIF black-and-white: only best, compression 7", 0, 0, 100, {2, 1, 0}, {100}, EIF_Tif, 7, 100},
      {"JPG has no black-and-white", 1, 2, 30, {2, 1}, {90, 60, 30}, EIF_Jpg, 2, 30},
      {"BMP has no quality", 2, 0, -1, {2, 1, 0}, {}, EIF_Bmp, 5, 0},
      {"PCX has no colour", 4, 1, -1, {1, 0}, {}, EIF_Pcx, 3, 0},
      {"PNG", 5, 2, -1, {2, 1, 0}, {}, EIF_Png, 4, 0},
  };
  // All cases use the same field, so each sheet after the first opens on what the case before it
  // saved.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CPictureFieldExportPage* page = Show({photo.Get()});
    ASSERT_TRUE(page);
    Choose(Combo(*page, CPictureFieldExportPage::IDC_FORMAT), c.row);
    page->OnFormatChosen();
    EXPECT_EQ(Data(Combo(*page, CPictureFieldExportPage::IDC_COLOUR)), c.colours);
    Choose(Combo(*page, CPictureFieldExportPage::IDC_COLOUR), c.colour);
    page->OnColourChosen();
    EXPECT_EQ(Data(Combo(*page, CPictureFieldExportPage::IDC_QUALITY)), c.qualities);
    // The enabled state is brought up to date before it is checked: the quality box is usable
    // exactly when its list has entries.
    page->UpdateControls();
    EXPECT_EQ(page->GetDlgItem(CPictureFieldExportPage::IDC_QUALITY)->isEnabled(), !c.qualities.isEmpty());
    if (c.quality >= 0) Choose(Combo(*page, CPictureFieldExportPage::IDC_QUALITY), c.quality);
    page->SetModified(true);
    ASSERT_TRUE(sheet->ApplyChanges());
    const CPictureExportSettings stored = GetPictureExportSettings(photo.Get());
    EXPECT_EQ(stored.format, c.format);
    EXPECT_EQ(stored.colourType, c.colour);
    EXPECT_EQ(stored.compression, c.compression);
    EXPECT_EQ(stored.quality, c.storedQuality);
  }
}

// 72 and 1200 are taken, 71 and 1201 refused naming the bounds with nothing written; two fields, one keeping its
// resolution and one at 300 dpi, show an undecided box, and a typed 200 changes only the second.
TEST_F(PictureExportPage, TheResolutionIsBoundedAndAnUndecidedBoxChangesOnlyThoseThatChangeIt) {
  const struct {
    const char* typed;
    bool accepted;
  } cases[] = {{"72", true}, {"1200", true}, {"71", false}, {"1201", false}, {"many", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    CPictureExportSettings before;
    // 96 is none of the typed values, so finding it again after a refusal shows that nothing was
    // written.
    before.resolution = 96;
    SetPictureExportSettings(photo.Get(), before);
    CPictureFieldExportPage* page = Show({photo.Get()});
    EXPECT_EQ(qobject_cast<QCheckBox*>(page->GetDlgItem(CPictureFieldExportPage::IDC_CHANGE_RESOLUTION))->checkState(),
              Qt::Checked);
    Combo(*page, CPictureFieldExportPage::IDC_RESOLUTION)->setEditText(c.typed);
    page->SetModified(true);
    // Drops the messages of earlier cases, so the check for the bound sees only this refusal.
    boxes.Clear();
    EXPECT_EQ(sheet->ApplyChanges(), c.accepted);
    EXPECT_EQ(GetPictureExportSettings(photo.Get()).resolution, c.accepted ? QString(c.typed).toInt() : 96);
    if (!c.accepted) {
      EXPECT_TRUE(Asked().join("").contains("1200")) << Asked().join("|").toStdString();
    }
  }
  // The setter keeps the lower bound by itself, without the page: 71 is one below the smallest
  // accepted value and throws.
  EXPECT_THROW(SetPictureExportSettings(photo.Get(), CPictureExportSettings{7, 0, 5, 100, 71, {}}), Qel::CError);

  // Default settings carry resolution 0, the field that keeps its own resolution; the other field
  // gets 300.
  SetPictureExportSettings(photo.Get(), CPictureExportSettings{});
  SetPictureExportSettings(stamp.Get(), CPictureExportSettings{7, 0, 5, 100, 300, {}});
  CPictureFieldExportPage* page = Show({photo.Get(), stamp.Get()});
  EXPECT_EQ(qobject_cast<QCheckBox*>(page->GetDlgItem(CPictureFieldExportPage::IDC_CHANGE_RESOLUTION))->checkState(),
            Qt::PartiallyChecked);
  // The check box is left undecided, so the typed 200 replaces the 300 and the 0 stays 0.
  Combo(*page, CPictureFieldExportPage::IDC_RESOLUTION)->setEditText("200");
  page->SetModified(true);
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(GetPictureExportSettings(photo.Get()).resolution, 0);
  EXPECT_EQ(GetPictureExportSettings(stamp.Get()).resolution, 200);
}

// The stored tag's names become the naming's index fields (a name that names no file-naming field is gone after the
// dialog); the tag comes back with the fields' names; ":" without a name is no tag.
TEST_F(PictureExportPage, TheIndexTagIsKeptThroughTheNamingDialog) {
  // The tag is read from the message text, not spelled out here. Its last character closes it and
  // the names go in front of that: a tag of the form <T> would become <T:Number;Date>.
  const QString tag = Qel::GetMessageText("MSG_EN_DEFAULT_INDEX_VALUE").Q();
  const QString open = tag.left(tag.size() - 1), close = tag.right(1);
  const CPictureIndexTag split = SplitPictureIndexTag("Scan_" + open + ":Number;Missing" + close + ".tif");
  EXPECT_TRUE(split.tagFound);
  EXPECT_EQ(split.bareTemplate, "Scan_" + tag + ".tif");
  EXPECT_EQ(split.names, (QStringList{"Number", "Missing"}));
  EXPECT_FALSE(SplitPictureIndexTag("Scan_" + open + ":" + close).tagFound);
  // Here both the colon and the closing character are absent.
  EXPECT_FALSE(SplitPictureIndexTag("Scan_" + open + "Number").tagFound);
  EXPECT_EQ(JoinPictureIndexTag("A" + tag, {"Number", "Date"}), "A" + open + ":Number;Date" + close);

  CPictureExportSettings stored;
  // Three different names: Number can name files, Missing matches no field, and Note is a field
  // without the single-value option.
  stored.fileNameTemplate = "Scan_" + open + ":Number;Missing;Note" + close;
  SetPictureExportSettings(photo.Get(), stored);
  CPictureFieldExportPage* page = Show({photo.Get()});
  // The page still shows the stored text with all three names; they are sorted out only when
  // MakeFileNaming looks up the fields.
  EXPECT_EQ(page->GetDlgItemText(CPictureFieldExportPage::IDC_FILE_NAME).Q(), stored.fileNameTemplate);
  const Qel::CPtr<IFileNamingOptions> naming = page->MakeFileNaming();
  EXPECT_EQ(naming->GetTemplate().Q(), "Scan_" + tag);
  ASSERT_EQ(naming->GetIndexFields().GetSize(), 1) << "only Number names files";

  CFileNamingDialog dialog(naming.Get(), definition.Get(), page->GetSafeHwnd());
  ASSERT_TRUE(dialog.Create(page->GetSafeHwnd()));
  EXPECT_EQ(dialog.IsDlgButtonChecked(CFileNamingDialog::IDC_INDEX), 1);
  EXPECT_EQ(dialog.GetDlgItemText(CFileNamingDialog::IDC_INDEX_TEXT).Q(), "Number");
  ASSERT_TRUE(dialog.ValidateData());
  ASSERT_TRUE(dialog.SaveData());
  // Data goes back in two steps: the page takes the dialog's naming and shows it in its template,
  // then ApplyChanges writes it to the field.
  page->TakeFileNaming(*dialog.GetNaming());
  EXPECT_EQ(page->GetTemplate(), "Scan_" + open + ":Number" + close);
  dialog.DestroyWindow();
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(GetPictureExportSettings(photo.Get()).fileNameTemplate, "Scan_" + open + ":Number" + close);
}

// A tag box puts its tag before the extension and takes every occurrence out again; typing a tag checks its box;
// the index box without fields refuses OK on the field button; an empty text passes, a forbidden character does not.
TEST_F(PictureExportPage, TheNamingDialogsBoxesFollowTheTextAndItsChecksRefuseWhatNamesNoFile) {
  Qel::CPtr<IFileNamingOptions> naming = Qel::CreateObject<IFileNamingOptions>("Pellomar7Controller.FileNamingOptions");
  naming->SetTemplate("scan.tif");
  QWidget owner;
  CFileNamingDialog dialog(naming.Get(), definition.Get(), &owner);
  ASSERT_TRUE(dialog.Create(&owner));
  const QString barcode = CFileNamingDialog::TagOf(CFileNamingDialog::IDC_BARCODE);
  const QString batch = CFileNamingDialog::TagOf(CFileNamingDialog::IDC_BATCH);
  qobject_cast<QAbstractButton*>(dialog.GetDlgItem(CFileNamingDialog::IDC_BARCODE))->click();
  EXPECT_EQ(dialog.GetDlgItemText(CFileNamingDialog::IDC_TEXT).Q(), "scan" + barcode + ".tif");
  // The box is still ticked from the click before, so the next click unticks it and removes both
  // tags, leaving "ab.tif".
  dialog.SetDlgItemText(CFileNamingDialog::IDC_TEXT, "a" + barcode + "b" + barcode + ".tif");
  qobject_cast<QAbstractButton*>(dialog.GetDlgItem(CFileNamingDialog::IDC_BARCODE))->click();
  EXPECT_EQ(dialog.GetDlgItemText(CFileNamingDialog::IDC_TEXT).Q(), "ab.tif");
  qobject_cast<QLineEdit*>(dialog.GetDlgItem(CFileNamingDialog::IDC_TEXT))->setText("x" + batch);
  EXPECT_EQ(dialog.IsDlgButtonChecked(CFileNamingDialog::IDC_BATCH), 1);

  // Ticks the index box while no index field has been chosen, the state that validation must
  // refuse.
  qobject_cast<QAbstractButton*>(dialog.GetDlgItem(CFileNamingDialog::IDC_INDEX))->click();
  EXPECT_FALSE(dialog.ValidateData());
  // Reading with value(0) gives an empty string when no message came, so the comparison fails
  // instead of indexing an empty list.
  EXPECT_EQ(Asked().value(0), Qel::GetMessageText("MSG_SH_INDEX_FIELD_EMPTY").Q());
  dialog.SetIndexFields({number});
  EXPECT_TRUE(dialog.ValidateData());

  for (const char* text : {"", ".tif"}) {
    // The fields are emptied again, yet validation passes, because the new text has no index tag
    // and the box is off. A bare extension is accepted like an empty text.
    dialog.SetIndexFields({});
    // Typed: the boxes follow, the index box goes off with its tag.
    qobject_cast<QLineEdit*>(dialog.GetDlgItem(CFileNamingDialog::IDC_TEXT))->setText(text);
    boxes.Clear();
    EXPECT_TRUE(dialog.ValidateData()) << text << " " << Asked().join("|").toStdString();
  }
  boxes.Clear();
  qobject_cast<QLineEdit*>(dialog.GetDlgItem(CFileNamingDialog::IDC_TEXT))->setText("a|b");
  EXPECT_FALSE(dialog.ValidateData());
  EXPECT_TRUE(Asked().value(0).contains("|")) << Asked().join("|").toStdString();
  dialog.DestroyWindow();
}

}  // namespace QV_FILE_NS
