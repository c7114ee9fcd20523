// The scan dialog: its lists and rules as tables, the settings kept per scanner, and the dialog on SANE's test device
// through Batch -> Scan of a batch explorer (ScanDialogDevice.*, each in a process of its own).

#include "BatchExplorerTestHost.h"
#include "EngineObjects.h"
#include "EngineResults.h"
#include "ScanningProfiles.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "QelArchive.h"
#include "QelFile.h"
#include "QelSetup.h"
#include "ScanDialogTestSupport.h"
#include "ScanManager.h"
#include "Scanning/PaperSizes.h"
#include "Scanning/ScanControls.h"
#include "Scanning/ScanDialog.h"
#include "Scanning/ScanPreview.h"
#include "Scanning/ScanSources.h"
#include "Scanning/ScanWrapper.h"
#include "Scanning/ScanningDialogCallback.h"
#include "Services/ShellSettings.h"
#include "TestSupport.h"
#include "BatchProcessing.h"
#include "RecognitionTestProject.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <QToolTip>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace ScanDialogTest;
using ScanManager::PaperSizeCustom;
using ScanManager::PaperSizeWholeArea;

Qel::CArray<int> Ints(std::initializer_list<int> values) {
  Qel::CArray<int> array;
  for (int v : values) array.Add(v);
  return array;
}
std::vector<int> Vec(const Qel::CArray<int>& array) { return std::vector<int>(array.begin(), array.end()); }

// ---- the lists and numbers, as tables

TEST(ScanDialog, ResolutionListAndNearestValues) {
  struct Case {
    std::vector<int> supported;
    std::vector<int> listed;
  };
  // 200 looks from 140 to 260, 300 from 210 to 390, 600 from 420 to 780; each value once.
  for (const Case& c : {Case{{100, 240, 1200}, {240}}, Case{{300, 600}, {300, 600}}, Case{{}, {}},
                        Case{{50, 75, 100, 150, 200, 240, 300, 400, 600, 1200}, {200, 300, 600}}}) {
    Qel::CArray<int> supported;
    for (int v : c.supported) supported.Add(v);
    EXPECT_EQ(Vec(BuildResolutionList(supported)), c.listed);
  }
  struct Nearest {
    std::vector<int> values;
    int target;
    double tolerance;
    int expected;
  };
  for (const Nearest& n :
       {Nearest{{50, 100, 150}, 75, 0.5, 50}, Nearest{{150, 300}, 75, 0.5, -1}, Nearest{{140, 260}, 200, 0.3, 140},
        Nearest{{}, 75, 0.5, -1}, Nearest{{38, 112}, 75, 0.5, 38}, Nearest{{37, 113}, 75, 0.5, -1}}) {
    Qel::CArray<int> values;
    for (int v : n.values) values.Add(v);
    EXPECT_EQ(FindNearestValue(values, n.target, n.tolerance), n.expected) << n.target;
  }
  EXPECT_ANY_THROW(FindNearestValue(Ints({300, 150}), 75, 0.5)) << "values that are not ascending";
  EXPECT_ANY_THROW(FindNearestValue(Ints({150}), 75, 1.5));
  EXPECT_ANY_THROW(FindNearestValue(Ints({150}), 0, 0.5));
}

TEST(ScanDialog, PaperSizesMatchWithinTheirTolerance) {
  struct Case {
    QString width, height;
    int unit;
    int id;
  };
  for (const Case& c : {Case{"210", "297", MU_Millimetres, 16}, Case{"211", "297", MU_Millimetres, PaperSizeCustom},
                        Case{"8.5", "11", MU_Inches, 6}, Case{"8.5", "13", MU_Inches, 5},
                        Case{"11", "14.88", MU_Inches, 3}, Case{"4.13", "9.5", MU_Inches, 39}}) {
    int w = 0, h = 0;
    ASSERT_TRUE(ParsePaperLength(c.width, c.unit, w));
    ASSERT_TRUE(ParsePaperLength(c.height, c.unit, h));
    EXPECT_EQ(MatchPaperSize({w, h}), c.id) << c.width.toStdString() << " x " << c.height.toStdString();
  }
  int w = 0;
  ASSERT_TRUE(ParsePaperLength("210", MU_Millimetres, w));
  EXPECT_EQ(w, 8267);
  ASSERT_TRUE(ParsePaperLength("211", MU_Millimetres, w));
  EXPECT_EQ(w, 8307);
  EXPECT_FALSE(ParsePaperLength("12a", MU_Millimetres, w));
  ASSERT_TRUE(ParsePaperLength("", MU_Millimetres, w));
  EXPECT_EQ(w, 0);
  // Fanfold and envelopes are never offered as standard sizes.
  EXPECT_EQ(Vec(FilterStandardPaperSizes(Ints({3, 16, 39, 6, 12}))), std::vector<int>({12, 16, 6}));
}

TEST(ScanDialog, CustomLengthsShowInTheUnitAndNeverPassTheMaximum) {
  struct Case {
    int thousandths, unit, maximum;
    QChar point;
    QString shown;
  };
  for (const Case& c : {Case{3937, MU_Inches, 99999, '.', "3.94"}, Case{3937, MU_Millimetres, 99999, '.', "100.0"},
                        Case{8270, MU_Millimetres, 8270, '.', "210.0"}, Case{8270, MU_Millimetres, 99999, ',', "210,1"},
                        Case{8268, MU_Inches, 99999, ',', "8,27"}})
    EXPECT_EQ(FormatPaperLength(c.thousandths, c.unit, c.maximum, c.point), c.shown) << c.thousandths;
  int back = 0;
  ASSERT_TRUE(ParsePaperLength("210,1", MU_Millimetres, back, QLatin1Char(',')));
  EXPECT_EQ(back, 8271);
  EXPECT_FALSE(ParsePaperLength("210.1", MU_Millimetres, back, QLatin1Char(','))) << "not this locale's point";
}

TEST(ScanDialog, MarginsAreasAndPreviewNames) {
  const CDoubleRect m = MarginsFromArea(Qel::CRect(0, 0, 8500, 11000), Qel::CSize(8500, 14000));
  EXPECT_DOUBLE_EQ(m.left, 0);
  EXPECT_DOUBLE_EQ(m.top, 0);
  EXPECT_DOUBLE_EQ(m.right, 0);
  EXPECT_DOUBLE_EQ(m.bottom, 3000.0 / 14000.0);
  EXPECT_EQ(MarginsFromArea(Qel::CRect(10, 10, 20, 20), Qel::CSize(0, 100)), CDoubleRect());
  // Stored areas are outside data: margins never go negative or beyond the page.
  const CDoubleRect wild = MarginsFromArea(Qel::CRect(-500, 99999, 99999, -5), Qel::CSize(8500, 11000));
  EXPECT_GE(wild.left, 0);
  EXPECT_LE(wild.top, 1);
  EXPECT_GE(wild.right, 0);
  EXPECT_LE(wild.bottom, 1);
  const Qel::CRect area = AreaFromMargins(m, Qel::CSize(8500, 14000));
  EXPECT_EQ(area.right, 8500);
  EXPECT_EQ(area.bottom, 11000);

  CSelectionPositionHelper helper;
  helper.SetMargins({0.1, 0.2, 0.3, 0.4}, QRect(20, 20, 200, 100));
  CSelectionPositionHelper back;
  back.SetFromRect(helper.PixelRect(), QRect(20, 20, 200, 100));
  EXPECT_NEAR(back.Margins().left, 0.1, 1e-9);
  EXPECT_NEAR(back.Margins().bottom, 0.4, 1e-9);
  EXPECT_ANY_THROW(helper.SetMargins({-0.1, 0, 0, 0}, QRect(0, 0, 10, 10)));

  EXPECT_EQ(MakeSafeFileName("HP 5 (TWAIN)"), "HP%32;5%32;%40;TWAIN%41;");
  const QString path = PreviewFilePath("net:host/../../x", ScanManager::SST_Sane);
  EXPECT_FALSE(QFileInfo(path).fileName().contains('/'));
  EXPECT_TRUE(path.endsWith("net%58;host%47;%46;%46;%47;%46;%46;%47;x%32;%40;SANE%41;.bmp")) << path.toStdString();
}

// The page the preview draws: each shown pixel the mean of the pixels it covers, in every source format the preview
// meets (grey from a scan, colour, an indexed file read back), its memory used again for the next page.
TEST(ScanDialog, TheShownPageAveragesThePixelsEachShownPixelCovers) {
  QImage grey(4, 3, QImage::Format_Grayscale8);
  const uchar values[3][4] = {{0, 100, 200, 255}, {10, 110, 210, 255}, {20, 120, 220, 255}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) grey.scanLine(y)[x] = values[y][x];
  struct TCase {
    QImage::Format format;
    QSize size;
    QList<int> expected;  // grey values row by row
  };
  const TCase cases[] = {
      {QImage::Format_Grayscale8, {2, 1}, {60, 233}},  // 360/6, 1395/6 = 232.5 rounded up
      {QImage::Format_Grayscale8, {4, 3}, {0, 100, 200, 255, 10, 110, 210, 255, 20, 120, 220, 255}},
      {QImage::Format_Grayscale8, {3, 2}, {0, 100, 228, 15, 115, 235}},
      {QImage::Format_RGB32, {2, 1}, {60, 233}},
      {QImage::Format_Indexed8, {2, 1}, {60, 233}},
      {QImage::Format_Mono, {1, 1}, {-1}},
  };
  for (const TCase& c : cases) {
    QList<QRgb> greys;
    for (int v = 0; v < 256; ++v) greys << qRgb(v, v, v);
    const QImage source =
        c.format == QImage::Format_Indexed8 ? grey.convertToFormat(c.format, greys) : grey.convertToFormat(c.format);
    QImage shown;
    MakeShownImage(source, c.size, shown);
    ASSERT_EQ(shown.size(), c.size) << int(c.format);
    EXPECT_EQ(shown.format(), QImage::Format_RGB32);
    if (c.expected.front() < 0) continue;  // line art: only the size and format matter
    QList<int> got;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) {
        const QRgb pixel = shown.pixel(x, y);
        EXPECT_TRUE(qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel));
        got << qRed(pixel);
      }
    EXPECT_EQ(got, c.expected) << int(c.format) << " " << c.size.width() << "x" << c.size.height();
  }
  // A page drawn at more than half its size, as previews are, against the mean worked out pixel by pixel: each shown
  // pixel covers one or two source pixels each way.
  QImage page(393, 297, QImage::Format_Grayscale8);
  quint32 seed = 12345;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) page.scanLine(y)[x] = uchar((seed = seed * 1103515245u + 12345u) >> 24);
  for (const QSize size : {QSize(346, 262), QSize(393, 149), QSize(197, 297), QSize(392, 296)}) {
    QImage shown;
    MakeShownImage(page, size, shown);
    ASSERT_EQ(shown.size(), size);
    int wrong = 0;
    for (int y = 0; y < size.height(); ++y) {
      const int top = y * page.height() / size.height(), bottom = (y + 1) * page.height() / size.height();
      for (int x = 0; x < size.width(); ++x) {
        const int left = x * page.width() / size.width(), right = (x + 1) * page.width() / size.width();
        int total = 0;
        for (int sy = top; sy < bottom; ++sy)
          for (int sx = left; sx < right; ++sx) total += page.constScanLine(sy)[sx];
        const int n = (bottom - top) * (right - left);
        const QRgb pixel = shown.pixel(x, y);
        const bool exact =
            qRed(pixel) == (2 * total + n) / (2 * n) && qGreen(pixel) == qRed(pixel) && qBlue(pixel) == qRed(pixel);
        wrong += exact ? 0 : 1;
      }
    }
    EXPECT_EQ(wrong, 0) << size.width() << "x" << size.height();
  }
  // A larger size is Qt's smooth scaling; nothing to show gives nothing.
  QImage shown;
  MakeShownImage(grey, QSize(8, 6), shown);
  EXPECT_EQ(shown.size(), QSize(8, 6));
  MakeShownImage(QImage(), QSize(8, 6), shown);
  EXPECT_TRUE(shown.isNull());
  MakeShownImage(grey, QSize(), shown);
  EXPECT_TRUE(shown.isNull());
  // The next page of the same size is written where the last one was.
  MakeShownImage(grey, QSize(2, 1), shown);
  const uchar* memory = shown.constBits();
  QImage other = grey;
  other.fill(255);
  MakeShownImage(other, QSize(2, 1), shown);
  EXPECT_EQ(shown.constBits(), memory);
  EXPECT_EQ(qRed(shown.pixel(0, 0)), 255);
}

// Names that the settings store would otherwise read as groups, separators or escapes.
TEST(ScanDialog, SettingsAreKeptPerSourceAndKindAndHostileValuesCountAsNone) {
  QvTest::CScriptedMessages messages;
  const QStringList names = {"test:0", "net:host/dev/ice", "a\\b", "x=y", "50%", "Sc\xC3\xA4nner"};
  for (const QString& name : names) {
    const auto settings = ScanManager::CreateScanSourceSettings();
    settings->SetResolution(int(300 + name.size()));
    ASSERT_TRUE(SaveScanSourceSettings(name, ScanManager::SST_Sane, settings)) << name.toStdString();
  }
  // Another kind under the same name keeps a value of its own.
  const auto twain = ScanManager::CreateScanSourceSettings();
  twain->SetResolution(150);
  ASSERT_TRUE(SaveScanSourceSettings("test:0", ScanManager::SST_Twain, twain));
  for (const QString& name : names) {
    const auto read = ScanManager::CreateScanSourceSettings();
    ASSERT_TRUE(LoadScanSourceSettings(name, ScanManager::SST_Sane, *read)) << name.toStdString();
    EXPECT_EQ(read->GetResolution(), 300 + name.size()) << name.toStdString();
  }
  const auto read = ScanManager::CreateScanSourceSettings();
  ASSERT_TRUE(LoadScanSourceSettings("test:0", ScanManager::SST_Twain, *read));
  EXPECT_EQ(read->GetResolution(), 150);
  EXPECT_FALSE(LoadScanSourceSettings("never scanned", ScanManager::SST_Sane, *read));

  // A damaged or oversized value is none: the settings stay as they were.
  Qel::CRegistryKey key;
  ASSERT_TRUE(key.Open(Qel::STT_User, ScanSourceSettingsKey(ScanManager::SST_Sane), true));
  for (const QByteArray& bad :
       {QByteArray("\x01\x02garbage", 9), QByteArray(MaxStoredScanSettingsBytes + 1, '\7'), QByteArray(4, '\0')}) {
    key.SetBinaryValue(ScanSourceSettingsValueName("broken"), bad);
    const auto kept = ScanManager::CreateScanSourceSettings();
    kept->SetResolution(222);
    EXPECT_FALSE(LoadScanSourceSettings("broken", ScanManager::SST_Sane, *kept));
    EXPECT_EQ(kept->GetResolution(), 222);
  }
  EXPECT_TRUE(messages.Records().empty());
}

// The custom size in the locale's unit: opened first without a stored unit, typed, switched, refused.
TEST(ScanDialog, CustomSizeDialogWorksInTheLocalesUnit) {
  QvTest::CScriptedMessages messages;
  struct Case {
    const char* locale;
    int unit;
    QString width;
  };
  const QLocale before;
  for (const Case& c : {Case{"de_DE", MU_Millimetres, "210,0"}, Case{"en_US", MU_Inches, "8.27"}}) {
    SCOPED_TRACE(c.locale);
    QLocale::setDefault(QLocale(c.locale));
    Qel::CSetup<int>("ScanDialog", "MeasureUnits", 0).Set(0);
    QString shown;
    CDialogAnswer<CCustomPaperSizeDialog> answer([&](CCustomPaperSizeDialog& d) {
      auto* width = qobject_cast<QLineEdit*>(d.GetDlgItem(CCustomPaperSizeDialog::IDC_WIDTH));
      shown = width->text();
      // A letter never gets in; the edit says what it takes.
      width->setFocus();
      QTest::keyClicks(width, "x");
      EXPECT_EQ(width->text(), shown);
      auto* special = dynamic_cast<CSpecialEdit*>(width);
      ASSERT_TRUE(special);
      ASSERT_TRUE(special->IsBalloonShown());
      EXPECT_TRUE(special->Balloon()->findChild<QLabel*>("text")->text().contains(
          Qel::GetMessageText("MSG_SH_SCAN_DIALOG_ONLY_NUMBER").Q()));
      // Beyond the whole area: refused on its field, the dialog stays.
      width->setText(c.unit == MU_Millimetres ? "400" : "16");
      Click(d, Qel::IDOK);
      EXPECT_EQ(messages.Records().size(), 1u);
      EXPECT_TRUE(d.GetSafeHwnd()->isVisible());
      width->setText(c.unit == MU_Millimetres ? "100" : "3,94");
      if (c.unit == MU_Inches) width->setText("3.94");
      QTest::keyClick(width, Qt::Key_End);
      emit width->textEdited(width->text());
      // Switching the unit shows the typed size in the other unit; back again without typing, as it was.
      const Wex::UINT other =
          c.unit == MU_Millimetres ? CCustomPaperSizeDialog::IDC_INCHES : CCustomPaperSizeDialog::IDC_MILLIMETRES;
      const Wex::UINT same =
          c.unit == MU_Millimetres ? CCustomPaperSizeDialog::IDC_MILLIMETRES : CCustomPaperSizeDialog::IDC_INCHES;
      Click(d, other);
      EXPECT_EQ(width->text(), c.unit == MU_Millimetres ? "3,94" : "100.1");
      Click(d, same);
      EXPECT_EQ(width->text(), c.unit == MU_Millimetres ? "100,0" : "3.94");
      Click(d, Qel::IDOK);
    });
    CCustomPaperSizeDialog dialog(8268, 11693, 11811, 11811);
    EXPECT_EQ(dialog.DoModal(nullptr), Qel::IDOK);
    EXPECT_EQ(shown, c.width);
    EXPECT_EQ(dialog.GetUnit(), c.unit);
    EXPECT_EQ(Qel::CSetup<int>("ScanDialog", "MeasureUnits", 0).Get(), c.unit) << "the unit is kept";
    EXPECT_EQ(dialog.GetWidth(), c.unit == MU_Millimetres ? 3937 : 3940);
    EXPECT_EQ(dialog.GetHeight(), c.unit == MU_Millimetres ? 11692 : 11690);
    messages.Handler().Clear();
  }
  QLocale::setDefault(before);
}

// The edit that takes only its characters, as a user types and pastes into it.
TEST(ScanDialog, AnEditTakesOnlyItsCharactersAndSaysSoInABalloon) {
  QWidget window;
  window.setGeometry(100, 100, 300, 120);
  auto* edit = new CSpecialEdit(&window);
  edit->setGeometry(10, 10, 120, 24);
  auto* other = new QLineEdit(&window);
  other->setGeometry(10, 50, 120, 24);
  edit->SetAllowedChars("0123456789", "Digits only.", "Not here", CBallonEdit::TI_Error);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  edit->setFocus();
  edit->setText("12");
  edit->setCursorPosition(1);
  QTest::keyClick(edit, Qt::Key_X);
  EXPECT_EQ(edit->text(), "12");
  EXPECT_EQ(edit->cursorPosition(), 1) << "the caret stays where it was";
  ASSERT_TRUE(edit->IsBalloonShown());
  EXPECT_EQ(edit->Balloon()->pos(), edit->mapToGlobal(edit->rect().bottomLeft()));
  EXPECT_EQ(edit->Balloon()->findChild<QLabel*>("text")->text(), "<b>Not here</b><br>Digits only.");
  // A digit is taken, and the balloon goes with the text it was shown for.
  QTest::keyClick(edit, Qt::Key_5);
  EXPECT_EQ(edit->text(), "152");
  EXPECT_TRUE(QvTest::WaitUntil([&] { return !edit->IsBalloonShown(); }, 5000));
  // Moving the window takes it away too.
  QTest::keyClick(edit, Qt::Key_Y);
  ASSERT_TRUE(edit->IsBalloonShown());
  window.move(window.pos() + QPoint(30, 20));
  EXPECT_TRUE(QvTest::WaitUntil([&] { return !edit->IsBalloonShown(); }, 5000));
  // A paste of two digits and a letter over a selection leaves text and selection as they were.
  QApplication::clipboard()->setText("34a");
  edit->setSelection(1, 2);
  QTest::keySequence(edit, QKeySequence::Paste);
  EXPECT_EQ(edit->text(), "152");
  EXPECT_EQ(edit->selectionStart(), 1);
  EXPECT_EQ(edit->selectedText(), "52");
  EXPECT_TRUE(edit->IsBalloonShown());
  // Leaving the edit hides it.
  other->setFocus();
  EXPECT_FALSE(edit->IsBalloonShown());
  // Digits pasted go in; with no set every character does.
  QApplication::clipboard()->setText("34");
  edit->setFocus();
  edit->setCursorPosition(3);
  QTest::keySequence(edit, QKeySequence::Paste);
  EXPECT_EQ(edit->text(), "15234");
  edit->SetAllowedChars("", "", "");
  QTest::keyClick(edit, Qt::Key_Z);
  EXPECT_EQ(edit->text(), "15234z");
}

TEST(ScanDialog, ListsAnswerForTheirTextWithTheSelectedItem) {
  CComboBoxExt combo("kept");
  combo.addItems({"Letter", "legal", "A4"});
  EXPECT_EQ(combo.GetText(), "kept");
  struct Case {
    const char* text;
    int row;
  };
  for (const Case& c : {Case{"LE", 0}, Case{"leg", 1}, Case{"a", 2}, Case{"zz", -1}, Case{"Letter", 0}}) {
    combo.SetWindowText(c.text);
    EXPECT_EQ(combo.currentIndex(), c.row) << c.text;
  }
  QString text;
  EXPECT_EQ(combo.GetWindowText(text, 4), 3);
  EXPECT_EQ(text, "Let");
  EXPECT_EQ(combo.GetWindowText(text, 100), 6);
  EXPECT_EQ(combo.GetWindowTextLength(), 6);
  combo.SetWindowText("none such");
  EXPECT_EQ(combo.GetWindowText(text, 4), 0);
  EXPECT_EQ(combo.GetWindowTextLength(), 0);

  // The list opens as wide as its widest item, never wider than two fifths of the screen.
  const int screen = combo.screen()->geometry().width();
  CComboBoxExt wide;
  wide.addItem("short");
  EXPECT_EQ(GetComboDroppedWidth(&wide), QFontMetrics(wide.font()).horizontalAdvance("short") + 5);
  wide.addItem(QString(2000, QLatin1Char('W')));
  EXPECT_EQ(GetComboDroppedWidth(&wide), screen * 2 / 5);
  EXPECT_THROW(GetComboDroppedWidth(nullptr), Qel::CInternalError);

  // Rows measured by ink: the paper list's 0x1F makes room for capitals and descenders that 0 does not.
  QFont font;
  font.setPixelSize(20);
  const int x = CCustomComboBoxExt::GetInkHeight(font, "x");
  EXPECT_GT(x, 0);
  EXPECT_GT(CCustomComboBoxExt::GetInkHeight(font, "Ll"), x);
  EXPECT_EQ(CCustomComboBoxExt::GetItemTextHeight(font, 0), x);
  EXPECT_EQ(CCustomComboBoxExt::GetItemTextHeight(font, 0x10), x + 2);
  EXPECT_EQ(CCustomComboBoxExt::GetItemTextHeight(font, 0x1F),
            QFontMetrics(font).ascent() + QFontMetrics(font).descent() + 2);
  EXPECT_EQ(CCustomComboBoxExt::GetItemTextOffset(font, 0x1F), 1);
  EXPECT_EQ(CCustomComboBoxExt::GetItemTextOffset(font, 0), x - QFontMetrics(font).ascent());
  EXPECT_THROW(CCustomComboBoxExt("", 0x2), Qel::CInternalError);
  EXPECT_THROW(CCustomComboBoxExt("", 0x8), Qel::CInternalError);
  // With 0x100 the closed field shows a text of its own, which is its window text.
  CCustomComboBoxExt custom("", 0x1F | 0x100);
  custom.addItems({"A4", "A5"});
  custom.setCurrentIndex(1);
  custom.SetWindowText("Custom 10 x 20");
  EXPECT_EQ(custom.GetWindowText(), "Custom 10 x 20");
  EXPECT_EQ(custom.currentIndex(), 1);
  CCustomComboBoxExt plain("", 0x1F);
  plain.addItems({"A4", "A5"});
  plain.SetWindowText("a5");
  EXPECT_EQ(plain.GetWindowText(), "A5");
}

// ---- on the test device

// SANE takes the configuration folder's path from the environment once per process: every device of these tests is
// set up in the same folder.
QString SaneConfigFolder() { return QvTest::NewTempDir(QStringLiteral("sane-scandialog")); }

// SANE's test backend through a configuration of the test's own: two devices with flatbed and feeder, a whole area
// of 300 x 300 mm (so that A4 fits), resolutions from a range, and optionally a read delay.
bool UseTestDevice(bool slow = false) {
  const QString folder = SaneConfigFolder();
  QFile dll(folder + "/dll.conf");
  if (!dll.open(QIODevice::WriteOnly) || dll.write("test\n") != 5) return false;
  dll.close();
  QFile conf(folder + "/test.conf");
  if (!conf.open(QIODevice::WriteOnly)) return false;
  QByteArray text =
      "number_of_devices 2\nmode Gray\ndepth 8\nresolution_min 1.0\nresolution_max 1200.0\n"
      "resolution_quant 1.0\nresolution 50.0\ntest-picture \"Solid white\"\ngeometry_min 0.0\n"
      "geometry_max 300.0\ngeometry_quant 1.0\ntl_x 0.0\ntl_y 0.0\nbr_x 300.0\nbr_y 300.0\n";
  if (slow) text += "read-limit true\nread-limit-size 1024\nread-delay true\nread-delay-duration 20000\n";
  conf.write(text);
  conf.close();
  qputenv("SANE_CONFIG_DIR", QFile::encodeName(folder));
  return true;
}

// A device with nothing but a feeder: the tests' own SANE backend, which SANE's dll backend loads from the folder
// beside the test binary (it looks for backends in the folders of LD_LIBRARY_PATH). The path is put back when the
// object goes.
class CFeederOnlyDevice {
public:
  CFeederOnlyDevice() : m_libraryPath(qgetenv("LD_LIBRARY_PATH")) {}
  ~CFeederOnlyDevice() {
    if (m_libraryPath.isNull())
      qunsetenv("LD_LIBRARY_PATH");
    else
      qputenv("LD_LIBRARY_PATH", m_libraryPath);
  }
  CFeederOnlyDevice(const CFeederOnlyDevice&) = delete;
  CFeederOnlyDevice& operator=(const CFeederOnlyDevice&) = delete;

  bool Use() const {
    const QString backends = QCoreApplication::applicationDirPath() + "/sane-backends";
    if (!QFileInfo(backends + "/libsane-qvfeeder.so.1").isFile()) return false;
    const QString folder = SaneConfigFolder();
    QFile dll(folder + "/dll.conf");
    if (!dll.open(QIODevice::WriteOnly) || dll.write("qvfeeder\n") != 9) return false;
    dll.close();
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(folder));
    QByteArray path = QFile::encodeName(backends);
    if (!m_libraryPath.isEmpty()) path += ':' + m_libraryPath;
    qputenv("LD_LIBRARY_PATH", path);
    return true;
  }

private:
  QByteArray m_libraryPath;
};

class ScanDialogDevice : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(UseTestDevice(Slow()));
    RegisterEngineClasses();
    ScanManager::RegisterScanClasses();
    Recognition::CProcessingOptions options;
    options.taskWorkers = 1;
    Recognition::InstallBatchProcessor(options);
    settings = std::make_unique<CShellSettings>();
    settings->m_batchColumns->Load();
    settings->m_batchExplorerLayout.Empty();
    Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(false);
    settings->m_leaveOnErrors = settings->m_leaveOnWarnings = settings->m_leaveOnInfo = false;
    settings->m_runRecognitionInBackground = false;
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(folder, "Scans", 0);
    batch = workspace->GetBatches()->AddNew("Monday");
    host.Open(batch.Get());
  }
  void TearDown() override {
    host.Close();
    batch = nullptr;
    if (workspace->IsOpen()) workspace->CloseProject();
    SetBatchProcessor(nullptr);
  }
  virtual bool Slow() const { return false; }
  int Pages() const { return batch->GetPageCount(); }
  static QComboBox* Combo(CScanDialog& d, Wex::UINT id) { return qobject_cast<QComboBox*>(d.GetDlgItem(id)); }
  static bool Enabled(CScanDialog& d, Wex::UINT id) { return d.GetDlgItem(id)->isEnabled(); }
  static QStringList Texts(QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    return texts;
  }

  QString folder = QvTest::NewTempDir();
  std::unique_ptr<CShellSettings> settings;
  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IBatch> batch;
  BatchExplorerTest::CHost host;
  QvTest::CScriptedMessages messages;
};

TEST_F(ScanDialogDevice, BatchScanShowsTheDialogAndKeepsWhatWasChosenPerDevice) {
  const auto stored = [](const char* name) {
    const auto s = ScanManager::CreateScanSourceSettings();
    return LoadScanSourceSettings(name, ScanManager::SST_Sane, *s) ? s->GetResolution() : -1;
  };
  // A value of another kind under the same name is left as it is.
  const auto twain = ScanManager::CreateScanSourceSettings();
  twain->SetResolution(75);
  ASSERT_TRUE(SaveScanSourceSettings("test:0", ScanManager::SST_Twain, twain));

  {
    // Close: nothing scanned, nothing stored.
    CDialogAnswer<CScanDialog> answer([&](CScanDialog& d) {
      // Resolutions come from the device's range: the usual steps, with their remarks.
      EXPECT_EQ(Texts(Combo(d, CScanDialog::IDC_RESOLUTION)),
                QStringList({"200 dpi", "300 dpi (for normal text)", "600 dpi (for small text)"}));
      // The enabling table on a device with flatbed and feeder, no duplex.
      EXPECT_TRUE(Enabled(d, CScanDialog::IDC_FEEDER));
      EXPECT_FALSE(Enabled(d, CScanDialog::IDC_DUPLEX));
      EXPECT_TRUE(Enabled(d, CScanDialog::IDC_PAUSE_CHECK));
      EXPECT_FALSE(Enabled(d, CScanDialog::IDC_PAUSE)) << "the pause value waits for its check box";
      EXPECT_TRUE(Enabled(d, CScanDialog::IDC_PREVIEW));
      Click(d, CScanDialog::IDC_PAUSE_CHECK);
      d.UpdateControls();
      EXPECT_TRUE(Enabled(d, CScanDialog::IDC_PAUSE));
      Click(d, CScanDialog::IDC_FEEDER);
      d.UpdateControls();
      EXPECT_FALSE(Enabled(d, CScanDialog::IDC_PAUSE_CHECK)) << "a feeder does not pause";
      EXPECT_FALSE(Enabled(d, CScanDialog::IDC_PAUSE));
      EXPECT_FALSE(Enabled(d, CScanDialog::IDC_DUPLEX)) << "the device has no duplex";
      Click(d, CScanDialog::IDC_CLOSE);
    });
    host.frame->RunAcquireImagesCommand("test:0");
    EXPECT_EQ(answer.Count(), 1);
  }
  EXPECT_EQ(Pages(), 0);
  EXPECT_EQ(stored("test:0"), -1);

  {
    // Scan: the page comes, and what was chosen is kept for that device only.
    CDialogAnswer<CScanDialog> answer([&](CScanDialog& d) {
      QComboBox* resolution = Combo(d, CScanDialog::IDC_RESOLUTION);
      resolution->setCurrentIndex(resolution->findData(300));
      Click(d, CScanDialog::IDC_SCAN);
    });
    host.frame->RunAcquireImagesCommand("test:0");
    EXPECT_EQ(answer.Count(), 1);
  }
  EXPECT_EQ(Pages(), 1);
  EXPECT_EQ(stored("test:0"), 300);
  EXPECT_EQ(stored("test:1"), -1);
  const auto keptTwain = ScanManager::CreateScanSourceSettings();
  ASSERT_TRUE(LoadScanSourceSettings("test:0", ScanManager::SST_Twain, *keptTwain));
  EXPECT_EQ(keptTwain->GetResolution(), 75);

  {
    // The next scan starts from what was kept.
    int shown = 0;
    CDialogAnswer<CScanDialog> answer([&](CScanDialog& d) {
      shown = Combo(d, CScanDialog::IDC_RESOLUTION)->currentData().toInt();
      Click(d, CScanDialog::IDC_CLOSE);
    });
    host.frame->RunAcquireImagesCommand("test:0");
    EXPECT_EQ(shown, 300);
  }
  EXPECT_TRUE(messages.Records().empty());
}

TEST_F(ScanDialogDevice, TheDeviceListRemembersTheLastChoice) {
  Qel::CSetup<Qel::CUnicodeString>("Shell\\Import", "RecentScanner", {}).Set("gone away (SANE)");
  QStringList offered;
  int pick = 1;
  CDialogAnswer<CSelectScannerDialog> choose([&](CSelectScannerDialog& d) {
    auto* combo = qobject_cast<QComboBox*>(d.GetDlgItem(CSelectScannerDialog::IDC_SOURCES));
    offered << combo->currentText();
    if (pick >= 0) combo->setCurrentIndex(pick);
    Click(d, Qel::IDOK);
  });
  CDialogAnswer<CScanDialog> close([&](CScanDialog& d) {
    offered << d.GetScanWrapper().GetSourceName().Q();
    Click(d, CScanDialog::IDC_CLOSE);
  });
  host.frame->RunAcquireImagesCommand();
  pick = -1;
  host.frame->RunAcquireImagesCommand();
  // A remembered scanner that is gone offers the first; then the one chosen last, which is scanned with.
  EXPECT_EQ(offered, QStringList({"test:0 (SANE)", "test:1", "test:1 (SANE)", "test:1"}));
  EXPECT_EQ(Pages(), 0);
}

TEST_F(ScanDialogDevice, DraggingTheAreaInThePreviewKeepsA4OrMakesItCustom) {
  CDialogAnswer<CScanDialog> answer([&](CScanDialog& d) {
    // The memory the page is shown from was made ready while the dialog was laid out, at the size it is drawn at.
    const uchar* readied = SpareShownImage().constBits();
    ASSERT_NE(readied, nullptr);
    d.OnPreviewButton();
    CPreview* preview = d.GetPreview();
    ASSERT_TRUE(preview->HasImage()) << d.GetScanWrapper().LastError().Q().toStdString();
    EXPECT_EQ(preview->GetShownImage().constBits(), readied);
    WaitForPreviewFiles();
    EXPECT_TRUE(QFileInfo(preview->GetFileName()).isFile());
    // The next dialog shows it from the file.
    CPreview again;
    again.resize(preview->size());
    again.SetFile(preview->GetFileName());
    EXPECT_TRUE(again.HasImage());
    // The page the reader thread made ready for showing is the one the preview makes itself from the file.
    ASSERT_EQ(again.GetImageRect(), preview->GetImageRect());
    const QRect inner = preview->GetImageRect().adjusted(CPreview::Handle + 2, CPreview::Handle + 2,
                                                         -CPreview::Handle - 2, -CPreview::Handle - 2);
    ASSERT_FALSE(inner.isEmpty());
    const auto drawn = [&inner](QWidget& widget) {
      return widget.grab().toImage().copy(inner).convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_EQ(drawn(*preview), drawn(again));
    CPaperSizeComboBox* paper = d.GetPaperSizeList();
    const int a4 = paper->findText("A4");
    ASSERT_GE(a4, 0);
    paper->Choose(a4);
    const auto settings = d.GetScanSettings();
    EXPECT_EQ(settings->GetPaperSize(), 16);
    // Drag the whole selection right and down.
    const QRect before = preview->GetSelectionRect();
    const QPoint grab = before.center();
    QTest::mousePress(preview, Qt::LeftButton, {}, grab);
    QTest::mouseMove(preview, grab + QPoint(15, 10));
    QTest::mouseRelease(preview, Qt::LeftButton, {}, grab + QPoint(15, 10));
    d.UpdateControls();
    EXPECT_EQ(settings->GetPaperSize(), PaperSizeCustom);
    EXPECT_GT(settings->GetScanArea().left, 0);
    EXPECT_EQ(settings->GetScanArea().Size(), Qel::CSize(8268, 11693)) << "moved, A4 keeps its size";
    EXPECT_EQ(paper->GetSelectedPaperSize(), 16) << "the list still says A4";
    // Resize by the bottom-left corner.
    const QRect moved = preview->GetSelectionRect();
    const QPoint corner(moved.left() + 1, moved.top() + moved.height() - 2);
    ASSERT_EQ(preview->HitTest(corner), CPreview::H_BottomLeft);
    QTest::mousePress(preview, Qt::LeftButton, {}, corner);
    QTest::mouseMove(preview, corner + QPoint(10, -20));
    QTest::mouseRelease(preview, Qt::LeftButton, {}, corner + QPoint(10, -20));
    d.UpdateControls();
    EXPECT_EQ(paper->GetSelectedPaperSize(), PaperSizeCustom) << "resized becomes custom";
    EXPECT_LT(settings->GetScanArea().Width(), 8268);
    EXPECT_NE(Combo(d, CScanDialog::IDC_RESOLUTION)->currentIndex(), -1);
    Click(d, CScanDialog::IDC_SCAN);
  });
  host.frame->RunAcquireImagesCommand("test:0");
  EXPECT_EQ(answer.Count(), 1);
  EXPECT_EQ(Pages(), 1);
  const auto kept = ScanManager::CreateScanSourceSettings();
  ASSERT_TRUE(LoadScanSourceSettings("test:0", ScanManager::SST_Sane, *kept));
  EXPECT_EQ(kept->GetPaperSize(), PaperSizeCustom);
}

// Every size of the list is taken from its popup, by a click or by the arrow keys and Enter: the list shows it, the
// pixel line gives its pixels and the preview's frame takes its shape. The sizes after the list's separator line
// came out blank.
TEST_F(ScanDialogDevice, EachPaperSizeOfThePopupIsTakenByMouseAndByKeyboard) {
  int tried = 0;
  CDialogAnswer<CScanDialog> answer([&](CScanDialog& d) {
    CPaperSizeComboBox* paper = d.GetPaperSizeList();
    auto* size = qobject_cast<QLabel*>(d.GetDlgItem(CScanDialog::IDC_SIZE_TEXT));
    ASSERT_TRUE(size);
    QStringList sizes;
    for (int row = 0; row < paper->count(); ++row)
      if (paper->itemText(row) != Qel::GetMessageText("MSG_SH_SCAN_DIALOG_CUSTOM").Q()) sizes << paper->itemText(row);
    ASSERT_TRUE(sizes.contains("C6") && sizes.contains("B6 (ISO)")) << sizes.join(", ").toStdString();
    for (const bool mouse : {true, false}) {
      for (const QString& name : sizes) {
        SCOPED_TRACE((name + (mouse ? " by mouse" : " by keyboard")).toStdString());
        // From another size, so that the choice changes something.
        const int other = paper->findText(name == "C6" ? "B6 (ISO)" : "C6");
        paper->Choose(other);
        d.UpdateControls();
        const CDoubleRect before = d.GetPreview()->GetMargins();
        paper->showPopup();
        QAbstractItemView* view = paper->view();
        int row = -1;
        for (int r = 0; r < paper->count(); ++r)
          if (paper->itemText(r) == name) row = r;
        ASSERT_GE(row, 0);
        if (mouse) {
          view->scrollTo(view->model()->index(row, 0));
          QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                            view->visualRect(view->model()->index(row, 0)).center());
        } else {
          view->setCurrentIndex(view->model()->index(row, 0));
          QTest::keyClick(view, Qt::Key_Return);
        }
        QCoreApplication::processEvents();
        d.UpdateControls();
        EXPECT_EQ(paper->currentText(), name);
        EXPECT_FALSE(size->text().isEmpty()) << "the pixel line";
        ASSERT_TRUE(paper->IsPaperSizeSelected());
        const int id = paper->GetSelectedPaperSize();
        // The custom entry keeps the area as it stands; every other size is the area's size.
        if (id != PaperSizeCustom) {
          EXPECT_EQ(d.GetScanSettings()->GetPaperSize(), id);
          const Qel::CSize whole = d.GetScanWrapper().Capabilities().GetMaxPaperSize();
          EXPECT_EQ(d.GetScanSettings()->GetScanArea().Size(),
                    id == PaperSizeWholeArea ? whole : GetPaperSizeDimensions(id));
          EXPECT_FALSE(d.GetPreview()->GetMargins() == before) << "the preview's frame follows";
        }
        ++tried;
      }
    }
    Click(d, CScanDialog::IDC_CLOSE);
  });
  host.frame->RunAcquireImagesCommand("test:0");
  EXPECT_EQ(answer.Count(), 1);
  EXPECT_GT(tried, 2);
}

TEST_F(ScanDialogDevice, AFeederOnlyDeviceScansItsWholeStackWithTheFeederForced) {
  const CFeederOnlyDevice device;
  ASSERT_TRUE(device.Use()) << "the tests' SANE backend is built beside the test binary";
  // Settings kept from before say flatbed: the device has none, so the dialog takes the feeder all the same.
  const auto kept = ScanManager::CreateScanSourceSettings();
  kept->SetFeederMode(0);
  kept->SetResolution(200);
  ASSERT_TRUE(SaveScanSourceSettings("qvfeeder:0", ScanManager::SST_Sane, kept));

  CDialogAnswer<CScanDialog> answer([&](CScanDialog& d) {
    const auto& caps = d.GetScanWrapper().Capabilities();
    EXPECT_TRUE(caps.HasFeeder());
    EXPECT_FALSE(caps.HasFlatbed());
    EXPECT_FALSE(caps.HasDuplex());
    // The enabling table on a device with a feeder only: the feeder is checked and cannot be unchecked; a feeder
    // does not pause; there is no duplex.
    EXPECT_TRUE(d.GetDlgItem(CScanDialog::IDC_FEEDER)->property("checked").toBool());
    EXPECT_FALSE(Enabled(d, CScanDialog::IDC_FEEDER));
    EXPECT_FALSE(Enabled(d, CScanDialog::IDC_PAUSE_CHECK));
    EXPECT_FALSE(Enabled(d, CScanDialog::IDC_PAUSE));
    EXPECT_FALSE(Enabled(d, CScanDialog::IDC_DUPLEX));
    EXPECT_EQ(Combo(d, CScanDialog::IDC_RESOLUTION)->currentData().toInt(), 200) << "the rest of what was kept holds";
    Click(d, CScanDialog::IDC_SCAN);
  });
  host.frame->RunAcquireImagesCommand("qvfeeder:0");
  EXPECT_EQ(answer.Count(), 1);
  // Three sheets in the feeder, three pages; the empty feeder ends the run without a message.
  EXPECT_EQ(Pages(), 3);
  EXPECT_TRUE(messages.Records().empty());
  const auto stored = ScanManager::CreateScanSourceSettings();
  ASSERT_TRUE(LoadScanSourceSettings("qvfeeder:0", ScanManager::SST_Sane, *stored));
  EXPECT_EQ(stored->GetFeederMode(), 1);
}

// Counts the pages a scan gives.
class CCountPages : public ScanManager::IScanPageSink {
public:
  void AddPage(const Qel::CPtr<Image::IImage>&) override { ++pages; }
  bool ScanAnotherPage(int) override { return true; }
  int pages = 0;
};

TEST_F(ScanDialogDevice, APreviewWithTheFeederChosenLeavesTheStackInTheFeeder) {
  // What the dialog's preview asks of the scan manager, with the feeder chosen: one page, not the stack.
  const auto manager = Qel::CreateObject<ScanManager::IScanSupport>("Pellomar7Controller.ScanManager");
  const auto feeder = manager->CreateDefaultSettings("test:0", ScanManager::SST_Sane);
  feeder->SetFeederMode(1);
  const auto caps = manager->GetSourceCapabilities("test:0", ScanManager::SST_Sane);
  CCountPages preview;
  manager->Scan("test:0", ScanManager::SST_Sane, ScanManager::SP_Preview, *MakePreviewSettings(*feeder, *caps), preview,
                nullptr);
  EXPECT_EQ(preview.pages, 1);

  CDialogAnswer<CScanDialog> answer([&](CScanDialog& d) {
    Click(d, CScanDialog::IDC_FEEDER);
    d.OnPreviewButton();
    EXPECT_TRUE(d.GetPreview()->HasImage()) << d.GetScanWrapper().LastError().Q().toStdString();
    EXPECT_EQ(d.GetScanSettings()->GetFeederMode(), 1) << "the preview leaves the choice as it was";
    EXPECT_TRUE(d.GetDlgItem(CScanDialog::IDC_FEEDER)->property("checked").toBool());
    Click(d, CScanDialog::IDC_SCAN);
  });
  host.frame->RunAcquireImagesCommand("test:0");
  // The test device's feeder holds ten sheets: all of them come after the preview.
  EXPECT_EQ(Pages(), 10);
}

TEST_F(ScanDialogDevice, EveryFeederPageGivesAFileForADefinition) {
  Qel::CArray<ScanSourceRecord> sources;
  GetScanSourceList(sources);
  ASSERT_GE(sources.GetSize(), 2);
  CDialogAnswer<CSelectScannerDialog> choose([&](CSelectScannerDialog& d) {
    qobject_cast<QComboBox*>(d.GetDlgItem(CSelectScannerDialog::IDC_SOURCES))->setCurrentIndex(0);
    Click(d, Qel::IDOK);
  });
  bool close = true;
  CDialogAnswer<CScanDialog> scan([&](CScanDialog& d) {
    if (close) return Click(d, CScanDialog::IDC_CLOSE);
    Click(d, CScanDialog::IDC_FEEDER);
    Click(d, CScanDialog::IDC_SCAN);
  });
  const QString out = QvTest::NewTempDir("definition-scan");
  EXPECT_TRUE(ScanImagesForTemplate(nullptr, sources, out).isEmpty()) << "Close scans nothing";
  close = false;
  const QStringList files = ScanImagesForTemplate(nullptr, sources, out);
  // The test device's feeder holds ten sheets (each time the device is opened).
  EXPECT_EQ(files.size(), 10);
  for (const QString& file : files) EXPECT_TRUE(QFileInfo(file).isFile());
}

TEST_F(ScanDialogDevice, ASettingsOnlyDialogEditsAScanningProfile) {
  RegisterScanningProfileClasses();
  const auto store = Qel::CreateObject<IScanningProfiles>("Pellomar7Controller.ScanningProfiles");
  const auto profile = store->AddProfile(QStringLiteral("Desk %1").arg(QCoreApplication::applicationPid()), "test:1",
                                         ScanManager::SST_Sane);
  CDialogAnswer<CScanDialog> answer([&](CScanDialog& d) {
    EXPECT_TRUE(d.IsSettingsOnly());
    EXPECT_FALSE(d.GetDlgItem(CScanDialog::IDC_SCAN)->isVisible()) << "nothing is scanned from here";
    QComboBox* resolution = Combo(d, CScanDialog::IDC_RESOLUTION);
    resolution->setCurrentIndex(resolution->findData(600));
    // A pause that is no number is refused on its field.
    Click(d, CScanDialog::IDC_PAUSE_CHECK);
    qobject_cast<QLineEdit*>(d.GetDlgItem(CScanDialog::IDC_PAUSE))->setText("");
    Click(d, CScanDialog::IDC_CLOSE);
    EXPECT_TRUE(d.GetSafeHwnd()->isVisible());
    EXPECT_EQ(messages.Records().size(), 1u);
    qobject_cast<QLineEdit*>(d.GetDlgItem(CScanDialog::IDC_PAUSE))->setText("5");
    Click(d, CScanDialog::IDC_CLOSE);
  });
  EXPECT_TRUE(EditScanningProfileSettings(nullptr, *profile));
  EXPECT_EQ(answer.Count(), 1);
  const auto kept = profile->GetScanSourceSettings();
  EXPECT_EQ(kept->GetResolution(), 600);
  EXPECT_EQ(kept->GetPageSettings()->GetPause(), 5);
  EXPECT_EQ(kept->GetPageSettings()->GetPauseMode(), 1);
  EXPECT_EQ(Pages(), 0);
  store->DeleteProfile(profile);
}

TEST_F(ScanDialogDevice, ImportWithAScanningProfileShowsTheDialogWhenTheProfileAsksForIt) {
  RegisterScanningProfileClasses();
  const auto store = Qel::CreateObject<IScanningProfiles>("Pellomar7Controller.ScanningProfiles");
  const auto profile = store->AddProfile(QStringLiteral("Counter %1").arg(QCoreApplication::applicationPid()), "test:0",
                                         ScanManager::SST_Sane);
  int shown = 0;
  CDialogAnswer<CScanDialog> answer([&](CScanDialog& d) {
    ++shown;
    QComboBox* resolution = Combo(d, CScanDialog::IDC_RESOLUTION);
    resolution->setCurrentIndex(resolution->findData(600));
    Click(d, CScanDialog::IDC_SCAN);
  });
  // Without the flag the profile scans at once with what it holds.
  profile->SetSettingsDialogFlag(false);
  host.frame->ImportWithProfile(profile.Get());
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(Pages(), 1);
  profile->SetSettingsDialogFlag(true);
  host.frame->ImportWithProfile(profile.Get());
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(Pages(), 2);
  EXPECT_EQ(profile->GetScanSourceSettings()->GetResolution(), 600) << "the profile keeps what was chosen";
  const auto none = ScanManager::CreateScanSourceSettings();
  EXPECT_FALSE(LoadScanSourceSettings("test:0", ScanManager::SST_Sane, *none))
      << "a profile's scan stores nothing per device";
  store->DeleteProfile(profile);
}

// The focus-change key (F6) takes the focus into the preview, where the arrow keys move the area, and back.
TEST_F(ScanDialogDevice, TheFocusKeyMovesIntoThePreviewAndBack) {
  bool checked = false;
  CDialogAnswer<CScanDialog> answer([&](CScanDialog& d) {
    QWidget* resolution = d.GetDlgItem(CScanDialog::IDC_RESOLUTION);
    d.GetSafeHwnd()->activateWindow();
    resolution->setFocus();
    ASSERT_TRUE(QvTest::WaitUntil([&] { return resolution->hasFocus(); }, 5000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_TRUE(d.GetPreview()->hasFocus());
    EXPECT_TRUE(d.GetPreview()->IsInFocusMode());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_TRUE(resolution->hasFocus()) << "back where it was";
    EXPECT_FALSE(d.GetPreview()->IsInFocusMode());
    // From the Close button and back to it.
    QWidget* close = d.GetDlgItem(CScanDialog::IDC_CLOSE);
    close->setFocus();
    QTest::keyClick(close, Qt::Key_F6);
    EXPECT_TRUE(d.GetPreview()->hasFocus());
    QTest::keyClick(d.GetPreview(), Qt::Key_F6);
    EXPECT_TRUE(close->hasFocus());
    checked = true;
    Click(d, CScanDialog::IDC_CLOSE);
  });
  host.frame->RunAcquireImagesCommand("test:0");
  EXPECT_EQ(answer.Count(), 1);
  EXPECT_TRUE(checked);
  EXPECT_EQ(Pages(), 0);
}

class ScanDialogSlowDevice : public ScanDialogDevice {
protected:
  bool Slow() const override { return true; }
};

TEST_F(ScanDialogSlowDevice, StopAndCloseDuringASlowPreview) {
  bool stoppedWhileOpen = false;
  CDialogAnswer<CScanDialog> answer([&](CScanDialog& d) {
    CScanWrapper& wrapper = d.GetScanWrapper();
    // Stop: the preview ends, the dialog stays and leaves the scanning state.
    QWidget* resolution = d.GetDlgItem(CScanDialog::IDC_RESOLUTION);
    d.GetSafeHwnd()->activateWindow();
    resolution->setFocus();
    ASSERT_TRUE(QvTest::WaitUntil([&] { return resolution->hasFocus(); }, 5000));
    EXPECT_TRUE(d.IsCloseOffered());
    QTimer::singleShot(0, [&] {
      // Stop comes while the device is sending the page.
      ASSERT_TRUE(QvTest::WaitUntil([&] { return wrapper.GetPreviewProgress() > 0; }, 20000));
      EXPECT_TRUE(wrapper.IsScanning());
      EXPECT_FALSE(Enabled(d, CScanDialog::IDC_PREVIEW));
      EXPECT_FALSE(Enabled(d, CScanDialog::IDC_RESOLUTION));
      // The window offers no Close while the device reads, to the window manager too.
      EXPECT_FALSE(d.IsCloseOffered());
      EXPECT_FALSE(d.GetSafeHwnd()->windowHandle()->flags().testFlag(Qt::WindowCloseButtonHint));
      EXPECT_TRUE(d.GetSafeHwnd()->isVisible());
      EXPECT_EQ(qobject_cast<QPushButton*>(d.GetDlgItem(CScanDialog::IDC_SCAN))->text(), "&Stop");
      Click(d, CScanDialog::IDC_SCAN);
    });
    d.OnPreviewButton();
    stoppedWhileOpen = d.GetSafeHwnd() && d.GetSafeHwnd()->isVisible();
    EXPECT_FALSE(wrapper.IsScanning());
    EXPECT_FALSE(wrapper.IsStopping());
    d.UpdateControls();
    EXPECT_TRUE(Enabled(d, CScanDialog::IDC_PREVIEW));
    EXPECT_EQ(qobject_cast<QPushButton*>(d.GetDlgItem(CScanDialog::IDC_SCAN))->text(), "&Scan");
    // Close is offered again, and the focus is back where it was when the preview began.
    EXPECT_TRUE(d.IsCloseOffered());
    EXPECT_TRUE(d.GetSafeHwnd()->windowHandle()->flags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(resolution->hasFocus());
    // Close: the scan is asked to stop and the dialog ends once it has returned.
    QTimer::singleShot(0, [&] {
      ASSERT_TRUE(QvTest::WaitUntil([&] { return wrapper.GetPreviewProgress() > 0; }, 20000));
      Click(d, CScanDialog::IDC_CLOSE);
      EXPECT_TRUE(d.GetSafeHwnd()->isVisible()) << "the dialog waits for the scan to return";
    });
    d.OnPreviewButton();
  });
  host.frame->RunAcquireImagesCommand("test:0");
  EXPECT_EQ(answer.Count(), 1);
  EXPECT_TRUE(stoppedWhileOpen);
  EXPECT_EQ(Pages(), 0) << "Close scans nothing";
}

}  // namespace QV_FILE_NS
