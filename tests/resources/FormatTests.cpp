// The formats of the resource library, read from folders written by the tests themselves, so that every rule of
// the format (and every way a resource can be damaged) is tried.

#include "ResourceLibrary.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using Res::CResourceLibrary;

namespace {

// Makes the folders of the path as needed and replaces a file already there, which lets a test
// write one damaged case after another under the same name. A failed ASSERT leaves only this
// function, so the test itself would go on. The file is closed on return, so its content is on
// disk before the library reads it.
void writeFile(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(data);
}

// Wraps the body in the root element that menu files need, so that a test case holds only the part
// it is about.
QByteArray resources(const QByteArray& body) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources>\n" + body + "\n</resources>\n";
}

// Writes an image of one colour. The text pairs go into the PNG as its text entries, which is
// where the cursor tests put the hot spot.
void writePng(const QString& path, QSize size, QColor color, const QMap<QString, QString>& text = {}) {
  QDir().mkpath(QFileInfo(path).path());
  QImage image(size, QImage::Format_ARGB32);
  image.fill(color);
  for (auto it = text.begin(); it != text.end(); ++it) image.setText(it.key(), it.value());
  QImageWriter writer(path, "png");
  ASSERT_TRUE(writer.write(image)) << writer.errorString().toStdString();
}

// The key of the error a call raises, or "" when it raises none.
template <class F>
std::string errorKey(F&& call) {
  try {
    call();
  } catch (const Qel::CError& e) {
    return e.Key().Q().toStdString();
  }
  return std::string();
}

// Each test has an empty folder of its own and writes into it just the resources it needs.
class ResourceFormat : public testing::Test {
protected:
  void SetUp() override { m_root = QvTest::NewTempDir(); }
  // A new library for each call, so a file rewritten between two calls is not hidden by anything
  // an earlier object has read.
  CResourceLibrary Library() const { return CResourceLibrary(m_root); }
  QString Path(const QString& rel) const { return m_root + QLatin1Char('/') + rel; }
  QString m_root;
};

}  // namespace

TEST_F(ResourceFormat, MenuWithNestedPopupsSeparatorsAndTexts) {
  writeFile(Path("menus/IDR_TEST.xml"), resources(R"(
  <menu>
    <popup text="MNU_LOG_POPUP">
      <item command="57634" text="MNU_EDIT_COPY"/>
      <separator/>
      <popup text="MNU_EDIT_FIND">
        <item command="40231" text="MNU_EDIT_FIND_NEXT"/>
      </popup>
    </popup>
    <item command="40893" text="MNU_LOG_EXPORT"/>
    <popup text="MNU_LOG_EXPORT"/>
  </menu>)"));
  ASSERT_TRUE(Library().MenuExists("IDR_TEST"));
  const Res::CMenu menu = Library().LoadMenu("IDR_TEST");
  // The three entries directly under the menu; nested ones are counted in their popup.
  ASSERT_EQ(menu.items.size(), 3u);
  const Res::CMenuItem& popup = menu.items[0];
  EXPECT_EQ(popup.kind, Res::CMenuItem::Popup);
  EXPECT_EQ(popup.textKey, "MNU_LOG_POPUP");
  // The file holds only the key of a text. The library looks the text up and keeps both.
  EXPECT_EQ(popup.text, Qel::GetMessageText("MNU_LOG_POPUP"));
  ASSERT_EQ(popup.items.size(), 3u);
  EXPECT_EQ(popup.items[0].command, 57634);
  EXPECT_EQ(popup.items[0].text, "&Copy\tCtrl+C");
  EXPECT_EQ(popup.items[1].kind, Res::CMenuItem::Separator);
  EXPECT_EQ(popup.items[2].items.at(0).command, 40231);
  EXPECT_EQ(menu.items[1].kind, Res::CMenuItem::Command);

  // The commands come in the order of the file, going into a popup before what follows it. Popups
  // and separators have no command and add nothing: 57634 and 40231 from the first popup, then
  // 40893.
  EXPECT_EQ(menu.GetCommands(), (std::vector<int>{57634, 40231, 40893}));
  // The index counts popups only. Number 1 is items[2], because items[1] is a plain command, and
  // with two popups number 2 is already out of range. The addresses are compared to show that the
  // entry itself is returned and not a copy.
  EXPECT_EQ(&menu.GetSubMenu(0), &menu.items[0]);
  EXPECT_EQ(&menu.GetSubMenu(1), &menu.items[2]);
  EXPECT_EQ(errorKey([&] { menu.GetSubMenu(2); }), "ERR_BAD_RESOURCE");
  // The same file has no accelerators or tool bar.
  EXPECT_FALSE(Library().AcceleratorsExist("IDR_TEST"));
  // A missing section has its own error, different from that of a damaged file.
  EXPECT_EQ(errorKey([&] { Library().LoadToolBar("IDR_TEST"); }), "ERR_NO_TOOLBAR_RESOURCE");
}

TEST_F(ResourceFormat, DamagedMenusAreReportedWithTheirKey) {
  struct Case {
    const char* name;
    QByteArray body;
  };
  // Each body breaks one rule. For commands, 0 and 65536 lie just outside the range that 16 bits
  // leave for a command other than zero, and "0x10" shows that only decimal numbers are read.
  const Case cases[] = {
      {"not xml", "<menu><item command=\"1\" text=\"MNU_EDIT_COPY\">"},
      {"unknown element", "<menu><entry command=\"1\" text=\"MNU_EDIT_COPY\"/></menu>"},
      {"command zero", "<menu><item command=\"0\" text=\"MNU_EDIT_COPY\"/></menu>"},
      {"command too large", "<menu><item command=\"65536\" text=\"MNU_EDIT_COPY\"/></menu>"},
      {"command not a number", "<menu><item command=\"0x10\" text=\"MNU_EDIT_COPY\"/></menu>"},
      {"no text", "<menu><item command=\"5\"/></menu>"},
      {"popup without text", "<menu><popup><separator/></popup></menu>"},
      {"two menus", "<menu/><menu/>"},
      {"unknown section", "<dialog/>"},
  };
  for (const Case& c : cases) {
    writeFile(Path("menus/IDR_BAD.xml"), resources(c.body));
    try {
      Library().LoadMenu("IDR_BAD");
      // Reached only when the menu was loaded in spite of the damage. ADD_FAILURE lets the
      // remaining cases run.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key(), "ERR_BAD_RESOURCE") << c.name;
      // Guards the access to the first parameter below. It ends the whole test and not just this
      // case.
      ASSERT_FALSE(e.Params().empty());
      EXPECT_EQ(e.Params()[0], "IDR_BAD") << c.name;
    }
  }
  // Well-formed XML with the wrong root element. Even asking whether the menu exists raises the
  // error, so a damaged file is not mistaken for one without a menu.
  writeFile(Path("menus/IDR_BAD.xml"), "<menus><menu/></menus>");
  EXPECT_EQ(errorKey([&] { Library().MenuExists("IDR_BAD"); }), "ERR_BAD_RESOURCE");
}

TEST_F(ResourceFormat, AcceleratorsMapKeyCombinationsToCommands) {
  writeFile(Path("menus/IDR_KEYS.xml"), resources(R"(
  <accelerators>
    <accel key="C" modifiers="Ctrl" command="57634"/>
    <accel key="Insert" modifiers="Ctrl" command="57634"/>
    <accel key="F3" command="40231"/>
    <accel key="F3" modifiers="Shift" command="40232"/>
    <accel key="Delete" modifiers="Ctrl+Shift+Alt" command="17"/>
  </accelerators>)"));
  // Five entries for four commands: several key combinations may lead to the same command, as
  // Ctrl+C and Ctrl+Insert do here.
  const Res::CAcceleratorTable table = Library().LoadAccelerators("IDR_KEYS");
  ASSERT_EQ(table.accelerators.size(), 5u);
  EXPECT_EQ(table.accelerators[0].key, Qt::Key_C);
  EXPECT_EQ(table.accelerators[0].modifiers, Qt::ControlModifier);
  struct Case {
    const char* sequence;
    int command;
  };
  // The modifiers have to match exactly, and 0 means no command. Ctrl+F3 does not fall back to
  // plain F3, and Ctrl+Shift+Del lacks the Alt of the last entry.
  const Case cases[] = {
      {"Ctrl+C", 57634}, {"Ctrl+Ins", 57634}, {"F3", 40231},         {"Shift+F3", 40232}, {"Ctrl+Shift+Alt+Del", 17},
      {"C", 0},          {"Ctrl+F3", 0},      {"Ctrl+Shift+Del", 0},
  };
  // PortableText reads the key names the same way in every locale.
  for (const Case& c : cases)
    EXPECT_EQ(table.FindCommand(QKeySequence::fromString(c.sequence, QKeySequence::PortableText)), c.command)
        << c.sequence;
  EXPECT_EQ(table.accelerators[1].Sequence(), QKeySequence(Qt::CTRL | Qt::Key_Insert));
  // The file exists, but holds no menu section.
  EXPECT_FALSE(Library().MenuExists("IDR_KEYS"));
  EXPECT_EQ(errorKey([&] { Library().LoadAccelerators("IDR_NONE"); }), "ERR_NO_ACCELERATOR_RESOURCE");
}

TEST_F(ResourceFormat, DamagedAcceleratorsAreRefused) {
  // The modifiers are matched by exact name, so "Control" is refused where "Ctrl" is accepted, and
  // a key is a single key, which rules out "C D".
  const QByteArray cases[] = {
      R"(<accel key="Ctrl+C" command="1"/>)",  // modifiers belong in their own attribute
      R"(<accel key="C" modifiers="Control" command="1"/>)",
      R"(<accel key="C D" command="1"/>)",
      R"(<accel key="NoSuchKey" command="1"/>)",
      R"(<accel key="" command="1"/>)",
      R"(<accel key="C" command="1"/><accel key="C" command="2"/>)",  // one key, two commands
      R"(<accel key="C"/>)",
  };
  for (const QByteArray& body : cases) {
    // The same file is overwritten for each case, so every load has to read it afresh.
    writeFile(Path("menus/IDR_BAD.xml"), resources("<accelerators>" + body + "</accelerators>"));
    EXPECT_EQ(errorKey([&] { Library().LoadAccelerators("IDR_BAD"); }), "ERR_BAD_RESOURCE") << body.constData();
  }
}

TEST_F(ResourceFormat, ToolBarButtonsTakeImageCellsInOrder) {
  writeFile(Path("menus/IDR_BAR.xml"), resources(R"(
  <toolbar bitmap="IDB_BAR" width="24" height="22">
    <button command="100"/>
    <separator/>
    <button command="101" dropdown="true"/>
    <button command="102" hidden="true"/>
    <button command="103" image="7"/>
    <button command="104" dropdown="false"/>
  </toolbar>)"));
  const Res::CToolBar bar = Library().LoadToolBar("IDR_BAR");
  EXPECT_EQ(bar.bitmapKey, "IDB_BAR");
  EXPECT_EQ(bar.cellSize, QSize(24, 22));
  ASSERT_EQ(bar.items.size(), 6u);
  EXPECT_TRUE(bar.items[1].separator);
  // Buttons without an image number take the next cell. The separator takes none, so command 101
  // gets cell 1; the hidden button still uses cell 2. An explicit number moves the count: after
  // image 7, command 104 gets cell 8.
  EXPECT_EQ(bar.items[0].image, 0);
  EXPECT_EQ(bar.items[2].image, 1);
  EXPECT_TRUE(bar.items[2].dropDown);
  EXPECT_FALSE(bar.items[2].hidden);
  EXPECT_EQ(bar.items[3].image, 2);
  EXPECT_TRUE(bar.items[3].hidden);
  EXPECT_EQ(bar.items[4].image, 7);
  EXPECT_EQ(bar.items[5].image, 8);
  // Writing "false" gives the same as leaving the attribute out.
  EXPECT_FALSE(bar.items[5].dropDown);
  // Hidden buttons are included, since they only start out of sight in the list; the separator has
  // no command and is left out.
  EXPECT_EQ(bar.GetCommands(), (std::vector<int>{100, 101, 102, 103, 104}));
}

TEST_F(ResourceFormat, DamagedToolBarsAreRefused) {
  // In order: no bitmap, no width, a width of zero, a button without command, a flag other than
  // true or false, a negative image cell, and an element that belongs to menus.
  const QByteArray cases[] = {
      R"(<toolbar width="16" height="15"><button command="1"/></toolbar>)",
      R"(<toolbar bitmap="IDB_X" height="15"><button command="1"/></toolbar>)",
      R"(<toolbar bitmap="IDB_X" width="0" height="15"/>)",
      R"(<toolbar bitmap="IDB_X" width="16" height="15"><button/></toolbar>)",
      R"(<toolbar bitmap="IDB_X" width="16" height="15"><button command="1" hidden="yes"/></toolbar>)",
      R"(<toolbar bitmap="IDB_X" width="16" height="15"><button command="1" image="-1"/></toolbar>)",
      R"(<toolbar bitmap="IDB_X" width="16" height="15"><item command="1"/></toolbar>)",
  };
  for (const QByteArray& body : cases) {
    writeFile(Path("menus/IDR_BAD.xml"), resources(body));
    EXPECT_EQ(errorKey([&] { Library().LoadToolBar("IDR_BAD"); }), "ERR_BAD_RESOURCE") << body.constData();
  }
}

TEST_F(ResourceFormat, OneKeyCanBeMenuAcceleratorsAndToolBar) {
  writeFile(Path("menus/1050.xml"), resources(R"(
  <menu><item command="1" text="MNU_EDIT_COPY"/></menu>
  <accelerators><accel key="F1" command="2"/></accelerators>
  <toolbar bitmap="IDB_X" width="16" height="15"><button command="3"/></toolbar>)"));
  // A second file with a menu only. It must show up among the menus below but not among the
  // accelerators or tool bars.
  writeFile(Path("menus/IDR_ONLY_MENU.xml"), resources(R"(<menu/>)"));
  EXPECT_EQ(Library().LoadMenu("1050").GetCommands(), std::vector<int>{1});
  EXPECT_EQ(Library().LoadAccelerators("1050").accelerators.at(0).command, 2);
  EXPECT_EQ(Library().LoadToolBar("1050").GetCommands(), std::vector<int>{3});
  // GetKeys looks at the sections inside each file, not just at the file names, as the three kinds
  // share one folder.
  EXPECT_EQ(Library().GetKeys(Res::TResourceKind::Menu), (QStringList{"1050", "IDR_ONLY_MENU"}));
  EXPECT_EQ(Library().GetKeys(Res::TResourceKind::Accelerators), QStringList{"1050"});
  EXPECT_EQ(Library().GetKeys(Res::TResourceKind::ToolBar), QStringList{"1050"});
}

TEST_F(ResourceFormat, DialogTemplatesByKey) {
  const QByteArray ui = "<?xml version=\"1.0\"?><ui version=\"4.0\"><class>IDD_TEST</class></ui>";
  writeFile(Path("dialogs/IDD_TEST.ui"), ui);
  writeFile(Path("dialogs/IDD_OTHER.ui"), ui);
  // A file with another extension in the same folder, which must not turn up among the keys.
  writeFile(Path("dialogs/notes.txt"), "not a template");
  EXPECT_TRUE(Library().DialogTemplateExists("IDD_TEST"));
  EXPECT_EQ(Library().GetDialogTemplatePath("IDD_TEST"), Path("dialogs/IDD_TEST.ui"));
  // The template is handed over byte for byte, as it was written.
  EXPECT_EQ(Library().GetDialogTemplate("IDD_TEST"), ui);
  // The keys come sorted: IDD_OTHER is first although it was written second.
  EXPECT_EQ(Library().GetKeys(Res::TResourceKind::Dialog), (QStringList{"IDD_OTHER", "IDD_TEST"}));
  // Keys never reach outside the library's folder.
  for (const char* key : {"IDD_MISSING", "", "../dialogs/IDD_TEST", "IDD_TEST.ui"}) {
    // The last two keys would lead to a file that does exist if they were simply put into a path,
    // one by way of the parent folder and one by carrying the extension itself. They are refused
    // all the same.
    EXPECT_FALSE(Library().DialogTemplateExists(key)) << key;
    EXPECT_EQ(errorKey([&] { Library().GetDialogTemplate(key); }), "ERR_NO_DIALOG_RESOURCE") << key;
  }
}

TEST_F(ResourceFormat, BitmapsFromPngAndSvg) {
  writePng(Path("bitmaps/IDB_PNG.png"), QSize(48, 15), Qt::red);
  writeFile(
      Path("bitmaps/IDB_SVG.svg"),
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="16"><rect width="16" height="16" fill="#00ff00"/></svg>)");
  // The key carries no extension; the library finds out whether a PNG or an SVG belongs to it.
  const QImage png = Library().LoadBitmap("IDB_PNG");
  EXPECT_EQ(png.size(), QSize(48, 15));
  EXPECT_EQ(png.pixelColor(3, 3), QColor(Qt::red));
  const QImage svg = Library().LoadBitmap("IDB_SVG");
  EXPECT_EQ(svg.size(), QSize(32, 16));
  // The rectangle fills the left 16 of 32 pixels, so (8, 8) is green. The point (24, 8) lies in
  // the unpainted half, which has to stay transparent and not become white or black.
  EXPECT_EQ(svg.pixelColor(8, 8), QColor(0, 255, 0));
  EXPECT_EQ(svg.pixelColor(24, 8).alpha(), 0);
  EXPECT_EQ(Library().GetKeys(Res::TResourceKind::Bitmap), (QStringList{"IDB_PNG", "IDB_SVG"}));
}

TEST_F(ResourceFormat, MissingOrDamagedImagesAreErrors) {
  // Begins with the correct signature of a PNG, so the damage shows only when the image itself is
  // decoded.
  writeFile(Path("bitmaps/IDB_DAMAGED.png"), "\x89PNG\r\n\x1a\n but then nothing");
  writeFile(Path("bitmaps/IDB_DAMAGED_SVG.svg"), "<svg");
  // One key with both a PNG and an SVG. Each file is valid alone, but which is meant cannot be
  // told, so it is an error and not a silent choice.
  writePng(Path("bitmaps/IDB_TWICE.png"), QSize(4, 4), Qt::red);
  writeFile(Path("bitmaps/IDB_TWICE.svg"), R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)");
  EXPECT_FALSE(Library().BitmapExists("IDB_MISSING"));
  EXPECT_EQ(errorKey([&] { Library().LoadBitmap("IDB_MISSING"); }), "ERR_NO_IMAGE_RESOURCE");
  // This test's folder holds neither icons nor cursors, so these two show that the other image
  // kinds report a missing file with the same key.
  EXPECT_EQ(errorKey([&] { Library().LoadIcon("IDB_PNG"); }), "ERR_NO_IMAGE_RESOURCE");
  EXPECT_EQ(errorKey([&] { Library().LoadCursor("PM_NONE"); }), "ERR_NO_IMAGE_RESOURCE");
  EXPECT_EQ(errorKey([&] { Library().LoadBitmap("IDB_DAMAGED"); }), "ERR_BAD_RESOURCE");
  EXPECT_EQ(errorKey([&] { Library().LoadBitmap("IDB_DAMAGED_SVG"); }), "ERR_BAD_RESOURCE");
  EXPECT_EQ(errorKey([&] { Library().LoadBitmap("IDB_TWICE"); }), "ERR_BAD_RESOURCE");
  // The text of the error names the key.
  try {
    // That this call throws was checked above, so the block needs no failure for the case that it
    // does not.
    Library().LoadBitmap("IDB_MISSING");
  } catch (const Qel::CError& e) {
    EXPECT_TRUE(e.GetMessageText().Q().contains("IDB_MISSING")) << e.GetMessageText().Q().toStdString();
  }
}

TEST_F(ResourceFormat, IconsCollectEverySize) {
  writePng(Path("icons/IDI_APP.png"), QSize(32, 32), Qt::blue);
  // A size after a hyphen marks another size of the same icon, while IDI_APP_OTHER below only
  // shares the beginning of the name and is an icon of its own.
  writePng(Path("icons/IDI_APP-16.png"), QSize(16, 16), Qt::blue);
  writePng(Path("icons/IDI_APP-48.png"), QSize(48, 48), Qt::blue);
  writePng(Path("icons/IDI_APP_OTHER.png"), QSize(16, 16), Qt::green);
  const QIcon icon = Library().LoadIcon("IDI_APP");
  QList<QSize> sizes = icon.availableSizes();
  // The order of availableSizes is not tested, so the sizes are sorted before they are compared.
  std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
  EXPECT_EQ(sizes, (QList<QSize>{QSize(16, 16), QSize(32, 32), QSize(48, 48)}));
  // Blue shows that the 16-pixel image comes from IDI_APP-16; the one of IDI_APP_OTHER has the
  // same size but is green.
  EXPECT_EQ(icon.pixmap(16, 16).toImage().pixelColor(5, 5), QColor(Qt::blue));
  // The sizes of an icon are gathered under one key and not listed one by one.
  EXPECT_EQ(Library().GetKeys(Res::TResourceKind::Icon), (QStringList{"IDI_APP", "IDI_APP_OTHER"}));
  // One damaged size makes the whole icon an error, though the other three could still be read.
  writeFile(Path("icons/IDI_APP-24.png"), "damaged");
  EXPECT_EQ(errorKey([&] { Library().LoadIcon("IDI_APP"); }), "ERR_BAD_RESOURCE");
}

TEST_F(ResourceFormat, CursorsKeepTheirHotSpot) {
  writePng(Path("cursors/PM_CROSS.png"), QSize(32, 32), Qt::black, {{"HotspotX", "15"}, {"HotspotY", "7"}});
  writePng(Path("cursors/PM_PLAIN.png"), QSize(16, 16), Qt::black);
  // In an image 16 pixels wide the columns run from 0 to 15, so a hot spot at 16 is the first one
  // outside.
  writePng(Path("cursors/PM_OUTSIDE.png"), QSize(16, 16), Qt::black, {{"HotspotX", "16"}, {"HotspotY", "0"}});
  const QCursor cross = Library().LoadCursor("PM_CROSS");
  EXPECT_EQ(cross.hotSpot(), QPoint(15, 7));
  EXPECT_EQ(cross.pixmap().size(), QSize(32, 32));
  // Without the text entries the hot spot is the top left corner. QCursor by itself would put it
  // in the middle, at (8, 8) here.
  EXPECT_EQ(Library().LoadCursor("PM_PLAIN").hotSpot(), QPoint(0, 0));
  EXPECT_EQ(errorKey([&] { Library().LoadCursor("PM_OUTSIDE"); }), "ERR_BAD_RESOURCE");
}

TEST_F(ResourceFormat, AnEmptyFolderHasNoKeys) {
  // Not even the subfolders exist here, so a missing folder has to count as one without resources
  // and must not raise an error.
  for (Res::TResourceKind kind :
       {Res::TResourceKind::Dialog, Res::TResourceKind::Menu, Res::TResourceKind::Accelerators,
        Res::TResourceKind::ToolBar, Res::TResourceKind::Bitmap, Res::TResourceKind::Icon, Res::TResourceKind::Cursor})
    EXPECT_TRUE(Library().GetKeys(kind).isEmpty());
}

}  // namespace QV_FILE_NS
