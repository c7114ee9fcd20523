// The splash picture and icon by station, the select-mode dialog, and the trace log that writes nothing.

#include "Frame/SelectModeDialog.h"
#include "Frame/SplashWnd.h"
#include "Services/StationState.h"
#include "QelSystem.h"
#include "TestSupport.h"
#include "Unsup/TraceLog.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace QV_FILE_NS {

// Checks what a person meets at start-up: the icon and splash picture of each station, the splash
// window's lifetime, the dialog that asks for the station, and a trace log that leaves no file.
// The dialog tests find buttons by the number in their ctrlId property, operate them through
// dialog calls or simulated input, and read the outcome from the dialog's members. Current folder
// and settings files belong to the whole process, so tests that change them reset them afterwards.
TEST(SplashWnd, PictureAndIconByStation) {
  // Both tables are indexed by station number: station 2 has icon 2211 and the VERIF picture,
  // while station 1 has its own icon but shares the main picture.
  const int icons[] = {1050, 1172, 2211, 2210, 2209, 1050};
  const char* bitmaps[] = {"IDB_PM_SPLASH_MAIN",    "IDB_PM_SPLASH_MAIN",  "IDB_PM_SPLASH_VERIF",
                           "IDB_PM_SPLASH_DATAVER", "IDB_PM_SPLASH_SETUP", "IDB_PM_SPLASH_MAIN"};
  for (int station = 0; station <= 5; station++) {
    EXPECT_EQ(GetApplicationIconId(station), icons[station]) << station;
    EXPECT_EQ(GetSplashBitmapName(station), Qel::CUnicodeString(bitmaps[station])) << station;
  }
}

TEST(SplashWnd, ShowsItsPictureCentredUntilDestroyed) {
  // A QPointer turns null when its widget is deleted, so it can still be read after the splash has
  // gone.
  QPointer<QWidget> widget;
  {
    CSplashWnd splash;
    splash.Create(ST_Validator);
    widget = splash.GetSafeHwnd();
    ASSERT_TRUE(widget);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(widget->size(), splash.GetBitmap().size());
    EXPECT_EQ(widget->windowTitle(), Qel::GetMessageText("MSG_SH_PELLOMAR").Q());
    // What it shows is the picture.
    const QImage shown = widget->grab().toImage();
    EXPECT_EQ(shown.pixelColor(5, 5), splash.GetBitmap().toImage().pixelColor(5, 5));
    // A splash that already has its window refuses a second Create.
    EXPECT_THROW(splash.Create(ST_Validator), Qel::CInternalError);
  }
  // Either outcome will do: the widget is deleted, or it still exists but is hidden.
  EXPECT_TRUE(!widget || !widget->isVisible());
}

TEST(TraceLog, DropsEverythingWithoutAFile) {
  const QString folder = QvTest::NewTempDir();
  const QString before = QDir::currentPath();
  // The new folder starts empty, so a log written under a relative name would show up in the
  // listing below.
  QDir::setCurrent(folder);
  WriteTraceLog("CommandLine=%s %d %%n ");
  WriteTraceLog("PROJECT:: %1", Qel::CUnicodeString("/p"));
  WriteTraceLog("\r\n");
  EXPECT_FALSE(GetTraceLog().IsOpen());
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
  // The checks above are EXPECTs, which do not leave the test, so the old folder comes back even
  // after a failure.
  QDir::setCurrent(before);
}

namespace {

// Searches all descendants for the first button whose ctrlId matches. A button without that
// property reads as 0, so 0 is no usable id.
bool IsChecked(QWidget* dialog, int id) {
  for (auto* button : dialog->findChildren<QAbstractButton*>()) {
    if (button->property("ctrlId").toInt() == id) return button->isChecked();
  }
  // ADD_FAILURE is used because ASSERT macros cannot leave a function that returns a value; the
  // false below is only a filler.
  ADD_FAILURE() << "no control " << id;
  return false;
}

// Same search as IsChecked. Qt also reports a button as disabled when a parent widget is.
bool IsEnabled(QWidget* dialog, int id) {
  for (auto* button : dialog->findChildren<QAbstractButton*>()) {
    if (button->property("ctrlId").toInt() == id) return button->isEnabled();
  }
  ADD_FAILURE() << "no control " << id;
  return false;
}

// Builds a station state from command line text: the Qel function splits the line, and the
// inherited ParseCommandLine applies the parts.
struct CStation : CStationState {
  explicit CStation(const char* line) {
    bool show = true;
    ParseCommandLine(Qel::ParseCommandLine(Qel::CUnicodeString(line)), show);
  }
};

}  // namespace

TEST(SelectModeDialog, PresetsTheStationAndReadsTheChoiceBack) {
  CStation state("/Station:Admin");
  CSelectModeDialog dialog(ST_Verificator, true);
  ASSERT_TRUE(dialog.Create(nullptr));
  QWidget* widget = dialog.GetSafeHwnd();
  // 2140 is the Verificator button: the station given to the constructor wins over the Admin on
  // the command line.
  EXPECT_TRUE(IsChecked(widget, 2140));
  EXPECT_TRUE(IsChecked(widget, 1922));
  EXPECT_TRUE(IsEnabled(widget, 2139));
  // The person picks Operator and clears the box.
  dialog.CheckRadioButton(1434, 2140, 1920);
  dialog.CheckDlgButton(1922, 0);
  // The changed controls reach the members only through SaveData; button 1920 then reads back as
  // ST_Operator.
  ASSERT_TRUE(dialog.SaveData());
  EXPECT_EQ(dialog.m_stationType, ST_Operator);
  EXPECT_FALSE(dialog.m_showAgain);
  dialog.DestroyWindow();
}

// The first thing a new user sees is as tall as its texts: no band of spare height between the introduction, the
// stations and the buttons, however a window's default size would have it.
TEST(SelectModeDialog, OpensAsTallAsItsTextsWithoutBandsBetweenThem) {
  CStation state("");
  CSelectModeDialog dialog(ST_Unknown, true);
  ASSERT_TRUE(dialog.Create(nullptr));
  QWidget* widget = dialog.GetSafeHwnd();
  // Pending layout events must run first, or the sizes read below would not be final.
  QCoreApplication::processEvents();
  ASSERT_TRUE(widget->layout());
  // Wrapped text needs a height that depends on the width, so the layout is asked for the actual
  // width; otherwise the size hint counts. One pixel of tolerance is allowed below.
  const int height = widget->layout()->hasHeightForWidth() ? widget->layout()->totalHeightForWidth(widget->width())
                                                           : widget->sizeHint().height();
  EXPECT_LE(widget->height(), height + 1);
  // Each label is measured too, since spare height could sit inside a stretched label.
  for (QLabel* label : widget->findChildren<QLabel*>()) {
    if (!label->isVisible()) continue;
    const int wanted = label->hasHeightForWidth() ? label->heightForWidth(label->width()) : label->sizeHint().height();
    EXPECT_LE(label->height(), wanted + 1) << label->objectName().toStdString();
  }
  dialog.DestroyWindow();
}

TEST(SelectModeDialog, AStartProjectTurnsDistributedStationsIntoSetUp) {
  // The state is not passed to the dialog, yet its project decides the result, so it has to be
  // built before the dialog.
  CStation state("/Project:/srv/Claims/Claims.qvproj");
  CSelectModeDialog dialog(ST_Verificator, false);
  ASSERT_TRUE(dialog.Create(nullptr));
  QWidget* widget = dialog.GetSafeHwnd();
  // The member already holds the replacement station, without a SaveData call.
  EXPECT_EQ(dialog.m_stationType, ST_Setup);
  EXPECT_TRUE(IsChecked(widget, 2138));
  // Validator and Verificator cannot be picked with a start project, while Admin (1434) still can.
  EXPECT_FALSE(IsEnabled(widget, 2139));
  EXPECT_FALSE(IsEnabled(widget, 2140));
  EXPECT_TRUE(IsEnabled(widget, 1434));
  dialog.DestroyWindow();
}

namespace {

// Same search again, but it hands out the button itself, or null after recording a failure.
QAbstractButton* Button(QWidget* dialog, int id) {
  for (auto* button : dialog->findChildren<QAbstractButton*>()) {
    if (button->property("ctrlId").toInt() == id) return button;
  }
  ADD_FAILURE() << "no control " << id;
  return nullptr;
}

}  // namespace

TEST(SelectModeDialog, OkWaitsUntilAStationIsChosen) {
  CStation state("");
  CSelectModeDialog dialog(ST_Unknown, true);
  // This flag and okAfterChoice start with the value the test rejects, so the test fails if the
  // timer's code never runs.
  bool okAtStart = true;
  bool closedWithoutStation = false;
  bool okAfterChoice = false;
  // DoModal blocks, so the input is queued first and runs inside the dialog's own event loop.
  QTimer::singleShot(0, [&] {
    QWidget* widget = dialog.GetSafeHwnd();
    QAbstractButton* ok = Button(widget, Qel::IDOK);
    ASSERT_NE(ok, nullptr);
    okAtStart = ok->isEnabled();
    // Neither the button nor Enter ends the dialog without a station.
    QTest::mouseClick(ok, Qt::LeftButton);
    QTest::keyClick(widget, Qt::Key_Return);
    // IsWindow is asked first, so the widget is not touched once the dialog has closed.
    closedWithoutStation = !dialog.IsWindow() || !widget->isVisible();
    // The person picks Validator with the mouse; OK then ends the dialog.
    QTest::mouseClick(Button(widget, 2139), Qt::LeftButton, {}, QPoint(5, 5));
    okAfterChoice = ok->isEnabled();
    // This click ends the modal loop and lets DoModal return.
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  EXPECT_EQ(dialog.DoModal(), Qel::IDOK);
  EXPECT_FALSE(okAtStart);
  EXPECT_FALSE(closedWithoutStation);
  EXPECT_TRUE(okAfterChoice);
  // OK stores the choice by itself; the test makes no SaveData call.
  EXPECT_EQ(dialog.m_stationType, ST_Validator);
}

TEST(SelectModeDialog, EveryControlHasItsOwnMnemonic) {
  CStation state("");
  CSelectModeDialog dialog(ST_Admin, true);
  ASSERT_TRUE(dialog.Create(nullptr));
  QMap<QChar, QString> seen;
  for (auto* button : dialog.GetSafeHwnd()->findChildren<QAbstractButton*>()) {
    const QString text = button->text();
    // Finds the mnemonic marker: in "&Verify" it is at 0 and the key is "v". Lower case makes "&S"
    // and "&s" count as the same key.
    const qsizetype amp = text.indexOf(QRegularExpression("&[^&]"));
    if (amp < 0) continue;
    const QChar key = text[amp + 1].toLower();
    EXPECT_FALSE(seen.contains(key)) << "Alt+" << QString(key).toStdString() << ": " << seen.value(key).toStdString()
                                     << " and " << text.toStdString();
    seen.insert(key, text);
  }
  // Keeps the test from passing merely because no mnemonics were found.
  EXPECT_GE(seen.size(), 6);
  dialog.DestroyWindow();
}

// The chooser names the stations as the title bar and the README do, and the first start offers to ask no more.
TEST(SelectModeDialog, NamesTheStationsAsTheProgramAndTheReadmeDo) {
  CStation state("");
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // New settings files make this a first start; otherwise answers stored earlier could decide.
  Qel::SetUserSettingsFile(folder.filePath(QStringLiteral("user.ini")));
  Qel::SetMachineSettingsFile(folder.filePath(QStringLiteral("machine.ini")));
  bool shown = false;
  bool presetShow = true;
  // The last function plays the person: it opens the dialog, notes how the box is preset, then
  // answers Operator through the station reference.
  state.FixStationType(
      state.ReadStartupSettings(), [] { return false; },
      [&](int& station, bool& showAgain) {
        CSelectModeDialog dialog(station, showAgain);
        EXPECT_TRUE(dialog.Create(nullptr));
        shown = true;
        presetShow = IsChecked(dialog.GetSafeHwnd(), 1922);
        dialog.DestroyWindow();
        station = ST_Operator;
        return true;
      });
  // The settings must not keep pointing into the temporary folder, which is deleted at the end of
  // the test.
  Qel::SetUserSettingsFile({});
  Qel::SetMachineSettingsFile({});
  EXPECT_TRUE(shown);
  EXPECT_FALSE(presetShow) << "the first start ticks \"Ask at every start\"";

  QFile readme(QStringLiteral(QV_SOURCE_DIR "/README.md"));
  ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
  // Runs of white space become single blanks, so a name broken across two README lines is still
  // found.
  const QString readmeText = QString::fromUtf8(readme.readAll()).simplified();
  CSelectModeDialog dialog(ST_Admin, false);
  ASSERT_TRUE(dialog.Create(nullptr));
  const std::pair<int, TStationType> radios[] = {
      {1434, ST_Admin}, {1920, ST_Operator}, {2139, ST_Validator}, {2140, ST_Verificator}, {2138, ST_Setup}};
  for (const auto& [id, station] : radios) {
    const QString name = Qel::GetMessageText(GetStationDisplayNameKey(station)).Q();
    QAbstractButton* radio = Button(dialog.GetSafeHwnd(), id);
    ASSERT_NE(radio, nullptr);
    // Removes the mnemonic markers from a copy of the text: "&Setup" becomes "Setup", and "A && B"
    // becomes "A & B".
    EXPECT_EQ(radio->text().remove(QRegularExpression(QStringLiteral("&(?!&)"))), name);
    EXPECT_TRUE(readmeText.contains(name)) << name.toStdString() << " is not in the README";
  }
  dialog.DestroyWindow();
}

// A template's text is the program's text of its key, whatever the template has written beside it.
TEST(SelectModeDialog, TemplateTextsComeFromTheProgramTexts) {
  // Four cases: a title and a button whose written text differs from the program's, a label with
  // an unknown key, and a label without a key.
  const QByteArray ui = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>T</class><widget class="QDialog" name="T">
 <property name="windowTitle"><string id="DLG_SH_SELECT_WORKING_MODE_TITLE">Stale title</string></property>
 <layout class="QVBoxLayout" name="l">
  <item><widget class="QRadioButton" name="r"><property name="text"><string id="MSG_SH_VALIDATOR">Validator</string></property></widget></item>
  <item><widget class="QLabel" name="k"><property name="text"><string id="NO_SUCH_TEXT_KEY">Kept &amp; shown</string></property></widget></item>
  <item><widget class="QLabel" name="n"><property name="text"><string notr="true">100 %</string></property></widget></item>
 </layout></widget></ui>)";
  // Without a parent the caller owns the widget, and its children are deleted with it.
  std::unique_ptr<QWidget> widget(Wex::LoadDialogTemplate(ui, nullptr));
  ASSERT_TRUE(widget);
  EXPECT_EQ(widget->windowTitle(), Qel::GetMessageText("DLG_SH_SELECT_WORKING_MODE_TITLE").Q());
  // The template says "Validator", so this longer text can only come from the key.
  EXPECT_EQ(widget->findChild<QAbstractButton*>(QStringLiteral("r"))->text(), QStringLiteral("Validation Station"));
  // An unknown key leaves the template's own text, with the XML entity decoded.
  EXPECT_EQ(widget->findChild<QLabel*>(QStringLiteral("k"))->text(), QStringLiteral("Kept & shown"));
  EXPECT_EQ(widget->findChild<QLabel*>(QStringLiteral("n"))->text(), QStringLiteral("100 %"));
}

}  // namespace QV_FILE_NS
