// The settings framework and the view settings: defaults of an empty store, what a second start reads back,
// list texts, singletons, and the groups built for the views.

#include "Services/ShellSettings.h"
#include "QelError.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

// A "program start" is this test binary run again with one test selected and the user settings file given:
// cached settings live for one process, as they do for one run of the program.
const char* const startFileVariable = "QV_SHELL_SETTINGS_START_FILE";

// Empty when the variable is not set. The start tests use that to tell a plain run of the binary
// from one begun by RunStart.
QString StartFile() { return qEnvironmentVariable(startFileVariable); }

// Runs one start test in a child process and waits up to a minute for it. The settings file
// travels in the environment, since the command line carries only the test filter. The ASSERT
// leaves this helper alone, so the calling test goes on after a timeout with the failure recorded.
void RunStart(const QString& test, const QString& settingsFile) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(startFileVariable, settingsFile);
  child.setProcessEnvironment(env);
  // Error output is merged in so that a failing child's whole report appears in this test's
  // message.
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ShellSettingsStart." + test});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString output = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  // The exit code is also 0 when the filter matches nothing or the test skips itself, so the
  // summary line is needed to prove that one test really ran and passed.
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// The three bands use different pairs of flags, and one has a negative number, so swapped flags or
// a lost sign would show after reading back.
const CReBarBandPositions storedBands = {{59392, 320, true, false}, {59393, 0, false, true}, {41120, -1, true, true}};

}  // namespace

// ---- the starts, run only inside RunStart
TEST(ShellSettingsStart, EmptyStoreGivesDefaults) {
  if (StartFile().isEmpty()) GTEST_SKIP() << "runs as a program start of another test";
  // Set before CShellSettings is made and loaded, so that its values come from the file the parent
  // test chose. The other start tests keep the same order.
  Qel::SetUserSettingsFile(StartFile());
  CShellSettings settings;
  settings.Load();
  const CProjectExplorerFrameSettings& frame = settings.m_projectExplorerFrame;
  EXPECT_TRUE(frame.ShowTreeView && frame.ShowListView && frame.ShowListViewInAssemblingQueue &&
              frame.ShowBatchesTree && frame.ShowScanReadToolbar && frame.ShowProjectSetupToolBar &&
              frame.ShowTasksToolBar && frame.ShowStatusBar);
  EXPECT_FALSE(frame.ShowThumbnailView);
  EXPECT_TRUE(frame.ToolbarPositions.empty());
  EXPECT_TRUE(IsDefaultWindowRect(frame.MainFrameRect));
  EXPECT_EQ(frame.MainFrameCmdShow, SHOW_Maximized);
  EXPECT_EQ(settings.m_recognitionMode, RM_ReRecognizeMinimal);
  EXPECT_TRUE(settings.m_analyzeMinimal && settings.m_recognizeAfterAdding && settings.m_skipErroneousDocumentsExport);
  EXPECT_FALSE(settings.m_runRecognitionInBackground);
  EXPECT_EQ(settings.m_thumbnailSize, 128);
  EXPECT_EQ(settings.m_groupPagesCountOnScan, 1);
  EXPECT_TRUE(settings.m_dialogFlags.ShowStartupDialog && settings.m_dialogFlags.PromptSaveChanges);
  EXPECT_TRUE(settings.m_leaveOnErrors && settings.m_leaveOnWarnings);
  EXPECT_FALSE(settings.m_leaveOnInfo);
  EXPECT_EQ(settings.m_mainFrameRect, Qel::CRect(0, 0, 0, 0));
  EXPECT_EQ(settings.m_documentTemplateFrame.MainFrameCmdShow, SHOW_Maximized);
  EXPECT_FALSE(settings.m_documentTemplateFrame.AllowImportMorlaneFromTextFormat);
  // The groups the view settings made.
  EXPECT_EQ(settings.m_documentScaleSettings->GetScaleRatio(), Qel::rational(2, 1));
  EXPECT_EQ(settings.m_templateScaleSettings->GetScaleRatio(), Qel::rational(1, 2));
  EXPECT_EQ(settings.m_documentScaleSettings->GetScaleMode(), SM_Normal);
  EXPECT_TRUE(settings.m_documentScaleSettings->GetBWImageMode());
  // The view settings are reached through their static Get(), which works because the
  // CShellSettings above has made them. The number is 0x1646EF, which in the 0x00BBGGRR form is
  // red 239, green 70 and blue 22.
  EXPECT_EQ(CMarkColorSettings::Get().UncertainColor.Get(), 1459951u);
  EXPECT_EQ(CBlockColorSettings::Get().HighlightBorderColor.Get(), 0xE22B8Au);
  EXPECT_TRUE(CDocumentEditorSettings::Get().FormMode.Get());
  // Verification: context view in field but not in group verification, bars on, Arial 16/12/10.
  const CVerificationShellSettings& verification = settings.m_verificationSettings;
  EXPECT_TRUE(verification.ShowContextViewField);
  EXPECT_FALSE(verification.ShowContextViewGroup);
  EXPECT_TRUE(verification.ShowActionToolBar && verification.ShowStatusBar && verification.ShowInfoBar);
  EXPECT_EQ(verification.SymbolsFontName, Qel::CUnicodeString("Arial"));
  EXPECT_EQ(verification.SymbolsFontSize, 16);
  EXPECT_EQ(verification.RecognizedFontSize, 12);
  EXPECT_EQ(verification.ErrorFontSize, 10);
  EXPECT_EQ(settings.m_verificationColorScheme.InitialObjectColor, 0xEDEDEDu);
}

TEST(ShellSettingsStart, FirstStartStores) {
  if (StartFile().isEmpty()) GTEST_SKIP() << "runs as a program start of another test";
  Qel::SetUserSettingsFile(StartFile());
  CShellSettings settings;
  settings.Load();
  settings.m_projectExplorerFrame.MainFrameRect = Qel::CRect(40, 30, 1240, 930);
  settings.m_projectExplorerFrame.MainFrameCmdShow = SHOW_Normal;
  settings.m_projectExplorerFrame.ToolbarPositions = storedBands;
  settings.m_projectExplorerFrame.ShowThumbnailView = true;
  settings.m_mainFrameRect = Qel::CRect(0, 0, 1920, 1080);
  // A comma, a blank and a backslash all have a meaning in settings files or in lists, so this
  // path tests that they are escaped on writing and restored on reading.
  settings.m_lastOpenDirectory = "/srv/scans, incoming\\new";
  settings.m_recognitionMode = RM_ReApplyTemplates;
  settings.m_documentTemplateFrame.LayoutToolbarPositions = {{7, 8, false, false}};
  settings.m_documentScaleSettings->SetScaleMode(SM_Whole);
  settings.m_documentScaleSettings->SetScaleRatio(Qel::rational(3, 4));
  CMarkColorSettings::Get().ErrorMarkColor = 0x123456u;
  // Turned off before the setters below because they write to the current mode's own value. With
  // FormMode off that is image mode, so data mode keeps its default error display, Balloon, which
  // the parent test finds in the file.
  CDocumentEditorSettings::Get().FormMode = false;
  CDocumentEditorSettings::Get().SetFormatErrorShowMode(FESM_FormViewBottom);
  CDocumentEditorSettings::Get().SetListFormatErrorsPair2(false);
  settings.m_verificationSettings.ContextScaleRatio = Qel::rational(5, 3);
  settings.m_verificationSettings.ExcludedSymbols = "a,b\\c";
  // Columns 0 and 1 are both changed below, so the table must have at least two.
  ASSERT_GT(settings.m_batchColumns->GetColumnCount(), 1);
  settings.m_batchColumns->GetColumn(0)->width = 123;
  settings.m_batchColumns->GetColumn(1)->visible = false;
  settings.Save();
}

TEST(ShellSettingsStart, SecondStartReads) {
  if (StartFile().isEmpty()) GTEST_SKIP() << "runs as a program start of another test";
  Qel::SetUserSettingsFile(StartFile());
  CShellSettings settings;
  settings.Load();
  EXPECT_EQ(settings.m_projectExplorerFrame.MainFrameRect, Qel::CRect(40, 30, 1240, 930));
  EXPECT_EQ(settings.m_projectExplorerFrame.MainFrameCmdShow, SHOW_Normal);
  EXPECT_EQ(settings.m_projectExplorerFrame.ToolbarPositions, storedBands);
  EXPECT_TRUE(settings.m_projectExplorerFrame.ShowThumbnailView);
  EXPECT_EQ(settings.m_mainFrameRect, Qel::CRect(0, 0, 1920, 1080));
  EXPECT_EQ(settings.m_lastOpenDirectory, Qel::CUnicodeString("/srv/scans, incoming\\new"));
  EXPECT_EQ(settings.m_recognitionMode, RM_ReApplyTemplates);
  EXPECT_EQ(settings.m_documentTemplateFrame.LayoutToolbarPositions, CReBarBandPositions({{7, 8, false, false}}));
  EXPECT_EQ(settings.m_documentScaleSettings->GetScaleMode(), SM_Whole);
  EXPECT_EQ(settings.m_documentScaleSettings->GetScaleRatio(), Qel::rational(3, 4));
  EXPECT_EQ(CMarkColorSettings::Get().ErrorMarkColor.Get(), 0x123456u);
  // FormMode was stored as false, so the getters below read image mode's values, the same ones
  // that the first start wrote.
  CDocumentEditorSettings& editor = CDocumentEditorSettings::Get();
  EXPECT_FALSE(editor.FormMode.Get());
  EXPECT_EQ(editor.GetFormatErrorShowMode(), FESM_FormViewBottom);
  // The second and third error-list options are never stored.
  EXPECT_TRUE(editor.GetListFormatErrorsPair2());
  // 5/3 has no finite decimal form, so equality here shows that the ratio is stored exactly and
  // not as a rounded number.
  EXPECT_EQ(settings.m_verificationSettings.ContextScaleRatio, Qel::rational(5, 3));
  EXPECT_EQ(settings.m_verificationSettings.ExcludedSymbols, Qel::CUnicodeString("a,b\\c"));
  // The batch table's columns are among the tables read at start.
  EXPECT_EQ(settings.m_batchColumns->GetColumn(0)->width, 123);
  EXPECT_FALSE(settings.m_batchColumns->GetColumn(1)->visible);
}

TEST(ShellSettingsStart, MalformedBandListReadsEmpty) {
  if (StartFile().isEmpty()) GTEST_SKIP() << "runs as a program start of another test";
  Qel::SetUserSettingsFile(StartFile());
  CShellSettings settings;
  settings.Load();
  // The list was "[1 2 1 0],[3 4 1]". The second band has three numbers instead of four, and the
  // good first one is dropped with it.
  EXPECT_TRUE(settings.m_projectExplorerFrame.ToolbarPositions.empty());
  // Blanks around the list are accepted, and a flag may be any non-zero number: the 5 in " [1 2 5
  // 0] " reads as true.
  EXPECT_EQ(settings.m_documentTemplateFrame.MainToolbarPositions, CReBarBandPositions({{1, 2, true, false}}));
}

// ---- the tests
TEST(ShellSettings, EmptyStoreGivesTheDefaults) {
  RunStart("EmptyStoreGivesDefaults", QvTest::NewTempDir() + "/settings.ini");
}

TEST(ShellSettings, SecondStartReadsWhatTheFirstStored) {
  const QString file = QvTest::NewTempDir() + "/settings.ini";
  // Both starts get the same file, and RunStart returns only after the child has finished, so
  // everything it saved can be read below.
  RunStart("FirstStartStores", file);
  QSettings stored(file, QSettings::IniFormat);
  // This fixes the stored form itself: each band in square brackets, numbers parted by blanks,
  // flags as 1 and 0, bands parted by commas. Comparing only what a second start reads would miss
  // a change that breaks existing files.
  EXPECT_EQ(stored.value("Shell/Frames/ProjectExplorerFrame/ToolbarPositions").toString(),
            QString("[59392 320 1 0],[59393 0 0 1],[41120 -1 1 1]"));
  EXPECT_EQ(stored.value("Shell/Frames/ProjectExplorerFrame/MainFrameRect").toString(), QString("40 30 1240 930"));
  EXPECT_EQ(stored.value("Shell/Frames/DocumentFrame/FormatErrorShowModeInDataMode").toString(), QString("Balloon"));
  EXPECT_FALSE(stored.contains("Shell/Frames/DocumentFrame/ListFormatErrorsPair2InImageMode"));
  RunStart("SecondStartReads", file);
}

TEST(ShellSettings, OneMalformedBandMakesTheWholeListEmpty) {
  const QString file = QvTest::NewTempDir() + "/settings.ini";
  {
    // The block closes this object before RunStart, which writes the two values to disk for the
    // child to read.
    QSettings stored(file, QSettings::IniFormat);
    stored.setValue("Shell/Frames/ProjectExplorerFrame/ToolbarPositions", "[1 2 1 0],[3 4 1]");
    stored.setValue("Shell/DocumentTemplateFrame/MainToolbarPositions", " [1 2 5 0] ");
  }
  RunStart("MalformedBandListReadsEmpty", file);
}

TEST(ShellSettings, BandPositionText) {
  using Form = Qel::CSetupTextForm<CReBarBandPosition>;
  EXPECT_EQ(Form::ToText({12, -3, true, false}), Qel::CUnicodeString("[12 -3 1 0]"));
  CReBarBandPosition p;
  // The texts fail for different reasons: nothing at all, three numbers, no brackets, five
  // numbers, a letter in place of a number, and no closing bracket.
  for (const char* bad : {"", "[1 2 3]", "1 2 3 4", "[1 2 3 4 5]", "[a 2 3 4]", "[1 2 3 4"}) {
    EXPECT_FALSE(Form::FromText(bad, p)) << bad;
  }
  ASSERT_TRUE(Form::FromText("[7 8 2 0]", p));
  EXPECT_EQ(p, CReBarBandPosition({7, 8, true, false}));
}

TEST(ShellSettings, SingletonsAreSingle) {
  // A view settings object made twice is a broken invariant; the first stays usable.
  CShellSettings settings;
  // The constructor itself throws. It must also leave the first object registered, which the last
  // check of this test confirms.
  EXPECT_THROW(CShellSettings second, Qel::CInternalError);
  // The CShellSettings above has already made these view settings, so each loader throws,
  // whichever section name it is given.
  EXPECT_THROW(LoadMarkColorSettings("Shell\\FormView\\Colors"), Qel::CInternalError);
  EXPECT_THROW(LoadBlockColorSettings("x"), Qel::CInternalError);
  EXPECT_THROW(LoadDocumentEditorSettings("x"), Qel::CInternalError);
  EXPECT_EQ(&GetShellSettings(), &settings);
}

namespace {

// A settings object whose registration was taken away before its end, as a broken owner would leave it.
class CUnregisteredSettings : public CSettingsSingleton<CUnregisteredSettings> {
public:
  // A derived destructor runs before that of its base, so the base finds the registration already
  // gone when its own turn comes.
  ~CUnregisteredSettings() { s_instance = nullptr; }
};

}  // namespace

TEST(ShellSettings, DestroyingAnUnregisteredSingletonIsReportedAsAnInternalError) {
  // Declared outside the block because the error arises while the settings object is destroyed, at
  // the block's closing brace. It arrives as a recorded message and not as an exception.
  QvTest::CScriptedMessages messages;
  {
    CUnregisteredSettings settings;
    EXPECT_EQ(CUnregisteredSettings::Instance(), &settings);
  }
  ASSERT_EQ(messages.Records().size(), 1u) << "the broken registration went unreported";
  // Find gives -1 when the text is absent, so this demands that the report names the place of the
  // broken check.
  EXPECT_NE(messages.Records()[0].text.Find("Frame\\SettingsBase"), -1)
      << messages.Records()[0].text.ToUtf8().constData();
  EXPECT_EQ(CUnregisteredSettings::Instance(), nullptr);
}

TEST(ShellSettings, ValuesLoadSaveAndResetAgainstTheirSection) {
  const QString file = QvTest::NewTempDir() + "/settings.ini";
  Qel::SetUserSettingsFile(file);
  {
    QSettings stored(file, QSettings::IniFormat);
    // Backslashes in a section name become slashes in the file's keys, so the group "A\\B" below
    // finds its Number at "A/B/Number".
    stored.setValue("A/B/Number", "17");
    // Written in lower case on purpose: the name is read without regard to case, while Save writes
    // it in its listed form, as "Width" shows below.
    stored.setValue("A/B/Mode", "height");
    // Text that is no boolean leaves the value at its default, which is true here so that it
    // differs from a plain false.
    stored.setValue("A/B/Broken", "yes please");
  }
  CShellSettingValue<int> number("Number", 4);
  CShellSettingEnumValue<TScaleMode> mode("Mode", SM_Whole, GetScaleModeItems());
  CShellSettingValue<bool> broken("Broken", true);
  CShellSettingsGroup group("A\\B");
  // The group works on the objects themselves, as Load changes number directly. They are declared
  // before the group and so outlive it.
  group.Add(number);
  group.Add(mode);
  group.Add(broken);
  // Adding a value to the group does not read it. Until Load it holds the default.
  EXPECT_EQ(number.Get(), 4);
  group.Load();
  EXPECT_EQ(number.Get(), 17);
  EXPECT_EQ(mode.Get(), SM_Height);
  EXPECT_TRUE(broken.Get());
  number = 23;
  mode = SM_Width;
  group.Save();
  QSettings stored(file, QSettings::IniFormat);
  EXPECT_EQ(stored.value("A/B/Number").toString(), QString("23"));
  EXPECT_EQ(stored.value("A/B/Mode").toString(), QString("Width"));
  // Reset returns to the defaults given to the constructors, 4 and SM_Whole, not to the 17 and the
  // height that Load found.
  group.ResetToDefault();
  EXPECT_EQ(number.Get(), 4);
  EXPECT_EQ(mode.Get(), SM_Whole);
  Qel::SetUserSettingsFile(Qel::CUnicodeString());
}

TEST(ShellSettings, DocumentEditorSettersFollowTheMode) {
  CDocumentEditorSettings editor("Shell\\Frames\\DocumentFrame");
  // FormMode on means data mode, so the three setters that follow fill data mode's values and
  // leave those of image mode alone.
  editor.FormMode = true;
  editor.SetShowLayoutToolBar(true);
  editor.SetFormatErrorShowMode(FESM_ErrorViewTop);
  editor.SetDocumentFrameLayout("data");
  editor.FormMode = false;
  EXPECT_TRUE(editor.GetShowLayoutToolBar());  // image mode's own default
  EXPECT_EQ(editor.GetFormatErrorShowMode(), FESM_Balloon);
  editor.SetShowLayoutToolBar(false);
  editor.SetDocumentFrameLayout("image");
  // Image mode was just given false while data mode keeps its true. One shared value could not
  // pass both checks.
  EXPECT_TRUE(editor.ShowLayoutToolBarInDataMode.Get());
  EXPECT_FALSE(editor.ShowLayoutToolBarInImageMode.Get());
  EXPECT_EQ(editor.DocumentFrameLayoutInDataModeStr.Get(), Qel::CUnicodeString("data"));
  EXPECT_EQ(editor.GetDocumentFrameLayout(), Qel::CUnicodeString("image"));
  // Switching back needs no reload: the getters look at FormMode at each call and find data mode's
  // value again.
  editor.FormMode = true;
  EXPECT_EQ(editor.GetFormatErrorShowMode(), FESM_ErrorViewTop);
}

TEST(ShellSettings, BoxViewLabelFontHeights) {
  EXPECT_EQ(CBoxViewSettings::DefaultFontHeight(22), 14);
  EXPECT_EQ(CBoxViewSettings::DefaultFontHeight(19), 12);
  CDocumentBoxViewSettings view("Shell\\OverView");
  // Has to be set before the first question about a label, since the fonts are made then and kept.
  // A height of 13 gives a label of 15.
  view.FontHeight = 13;
  EXPECT_EQ(view.GetLabelHeight(), 15);
  EXPECT_EQ(view.GetLabelFont().weight(), QFont::Medium);
  EXPECT_EQ(view.GetBoldLabelFont().weight(), QFont::Bold);
  view.FontHeight = 30;  // the fonts stay as first made
  EXPECT_EQ(view.GetLabelHeight(), 15);
}

TEST(ShellSettings, VerificationCellColours) {
  CVerificationColorScheme scheme;
  EXPECT_EQ(scheme.GetObjectColor(VS_Corrected, false), scheme.GetObjectColor(VS_Confirmed, false));
  EXPECT_EQ(scheme.GetObjectBorderColor(VS_Rejected), 0xCCCCCCu);  // white cell: (204, 204, 204)
  EXPECT_EQ(scheme.GetObjectColor(VS_Initial, false), 0xEDEDEDu);
  // A state outside the known ones is an internal error, not a default colour.
  EXPECT_THROW(scheme.GetObjectColor(7, false), Qel::CInternalError);
  // Lightening keeps a grey grey and moves it toward white by the factor of what is left.
  const uint32_t grey = 0x808080;
  // Grey 0x80 is 128, which leaves 127 up to white. A factor of 0.4 adds about 51 and gives some
  // 179, while 0.6 adds about 76 and gives some 204, so the larger factor is the lighter one.
  const uint32_t lighter = LightenColor(grey, 0.4);
  EXPECT_EQ(lighter & 0xFF, (lighter >> 8) & 0xFF);
  EXPECT_GT(lighter & 0xFF, 0x80u);
  EXPECT_GT(LightenColor(grey, 0.6) & 0xFF, lighter & 0xFF);
  // White has nothing left to move, so it must come back unchanged and no part may run over 255
  // into the next byte.
  EXPECT_EQ(LightenColor(0xFFFFFF, 0.6), 0xFFFFFFu);
}

}  // namespace QV_FILE_NS
