// The advanced page-analysis options of definitions: the record's equality, reading and writing the definitions
// of a real project file (mixed values, undefined options left alone, one undo step, the stored parameters read
// again after reopening), and the dialog as a person uses it (the range 0 to 99, the entry of several, Defaults
// that count only on OK, the page marked changed only by a changed OK).

#include "AppTestSupport.h"
#include "Dialogs/SettingsPages/AdvancedRecognitionOptions.h"
#include "EngineObjects.h"
#include "EnginePageAnalysis.h"
#include "ModalAnswer.h"
#include "QelMessage.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using FormLayout::IPageAnalysisParams;

namespace {

// Opens a project with two definitions, D1 and D2, for each test and catches message boxes in a
// handler of its own. Tests set the definitions' parameters directly and then go through the
// options record or its dialog.
class AdvancedRecognitionOptions : public ::testing::Test {
protected:
  void SetUp() override {
    AppTest::UseFreshSettings();
    RegisterEngineClasses();
    folder = QvTest::NewTempDir();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(folder, "Options", 0);
    for (const char* name : {"D1", "D2"}) definitions.push_back(project->GetDocumentDefinitions()->AddNew(name));
  }
  // The definitions are released before their project is closed. The open check covers a test that
  // stopped between closing its project and opening it again.
  void TearDown() override {
    definitions.clear();
    if (project->IsOpen()) project->CloseProject();
    Qel::SetUserSettingsFile({});
  }
  CAdvancedRecognitionOptions::CDefinitions List() const {
    CAdvancedRecognitionOptions::CDefinitions list;
    for (const auto& d : definitions) list.push_back(d.Get());
    return list;
  }
  // Writes the parameters of one definition directly.
  void Write(int index, bool on, bool vertical, int value1) {
    // Reads the current parameters, changes three of them and sets the whole back, so value 2 and
    // the other switches keep what they had.
    const Qel::CPtr<IPageAnalysisParams> params = GetPageAnalysisParams(definitions[size_t(index)].Get());
    params->SetAnalysisSwitch(on);
    params->SetScanDirectionVertical(vertical);
    params->SetAnalysisValue1(value1);
    SetPageAnalysisParams(definitions[size_t(index)].Get(), params.Get());
  }
  // Finds a control by widget type and ctrlId, and returns null if none fits. The callers use the
  // result unchecked, so a wrong id crashes the test.
  template <class W>
  static W* Control(QWidget* dialog, int id) {
    for (W* widget : dialog->findChildren<W*>())
      if (widget->property("ctrlId").toInt() == id) return widget;
    return nullptr;
  }

  QString folder;
  Qel::CPtr<IProject> project;
  std::vector<Qel::CPtr<IDocumentTemplate>> definitions;
  Qel::CScriptedMessageHandler boxes;
  // Declared after the handler it installs, so it is destroyed first and the handler is never left
  // in use after its end.
  Qel::CMessageHandlerSwitcher use{&boxes};
};

}  // namespace

TEST_F(AdvancedRecognitionOptions, EqualityComparesEveryFieldAlsoTheValuesOfUndefinedOptions) {
  CAdvancedRecognitionOptions a, b;
  EXPECT_TRUE(a == b);
  b.m_analysisSwitchDefined = true;
  EXPECT_FALSE(a == b);
  b = a;
  // Only the number differs here, 11 against the default 10, while the option stays undefined on
  // both sides.
  b.m_value1 = 11;
  EXPECT_FALSE(b.m_value1Defined);
  EXPECT_FALSE(a == b) << "an undefined value still counts";
  EXPECT_EQ(a.m_value1, 10);
  EXPECT_EQ(a.m_scanDirection, 0);
}

TEST_F(AdvancedRecognitionOptions, DefinitionsThatDisagreeLeaveTheirOptionsUndefinedAndUntouched) {
  // The two definitions agree on the switch and on value 2, which is not written here, and differ
  // in scan direction and value 1.
  Write(0, true, false, 20);
  Write(1, true, true, 30);
  CAdvancedRecognitionOptions options;
  options.LoadFromDefinitions(List());
  EXPECT_TRUE(options.m_analysisSwitchDefined);
  EXPECT_TRUE(options.m_analysisSwitch);
  EXPECT_FALSE(options.m_scanDirectionDefined);
  // A direction that is not vertical loads as 1, and vertical is 0. The value is filled in
  // although the option is undefined, so code must look at the defined flag first.
  EXPECT_EQ(options.m_scanDirection, 1) << "the first definition's value";
  EXPECT_FALSE(options.m_value1Defined);
  EXPECT_TRUE(options.m_value2Defined);

  // Nothing defined: nothing is written, not even an undo step.
  for (const auto& d : definitions) d->GetUndoStack()->Clear();
  CAdvancedRecognitionOptions none;
  none.ApplyToDefinitions(List());
  for (const auto& d : definitions) EXPECT_FALSE(d->GetUndoStack()->CanUndo());

  // Value 2 for both; the scan directions and the first values stay each definition's own.
  options.m_value2 = 42;
  // The record now carries the agreed switch and value 2 as defined. Direction and value 1 are
  // still undefined and must be skipped, which the reads below confirm for each definition.
  options.ApplyToDefinitions(List());
  const Qel::CPtr<IPageAnalysisParams> first = GetPageAnalysisParams(definitions[0].Get());
  const Qel::CPtr<IPageAnalysisParams> second = GetPageAnalysisParams(definitions[1].Get());
  EXPECT_EQ(first->GetAnalysisValue2(), 42);
  EXPECT_EQ(second->GetAnalysisValue2(), 42);
  EXPECT_FALSE(first->IsScanDirectionVertical());
  EXPECT_TRUE(second->IsScanDirectionVertical());
  EXPECT_EQ(first->GetAnalysisValue1(), 20);
  EXPECT_EQ(second->GetAnalysisValue1(), 30);
  EXPECT_TRUE(first->GetAnalysisSwitch2() && first->GetAnalysisSwitch3());
  // Each definition has its own undo stack: this takes 42 back to 10 in the first one, while the
  // second keeps 42 for the checks that follow.
  definitions[0]->GetUndoStack()->Undo();
  EXPECT_EQ(GetPageAnalysisParams(definitions[0].Get())->GetAnalysisValue2(), 10);

  // With the switch off the values are not written.
  options.m_analysisSwitch = false;
  options.m_value2 = 50;
  // The switch itself is written as off, but 50 is not, so the second definition still holds 42.
  options.ApplyToDefinitions(List());
  EXPECT_EQ(GetPageAnalysisParams(definitions[1].Get())->GetAnalysisValue2(), 42);
  EXPECT_FALSE(GetPageAnalysisParams(definitions[1].Get())->GetAnalysisSwitch());

  // The project file keeps them.
  const Qel::CUnicodeString path = project->GetPath();
  // The path is taken before closing, and a new project object opens it, so the values read below
  // come from the file and not from objects left in memory.
  project->CloseProject();
  definitions.clear();
  project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  project->OpenProject(path);
  // Index 1 is D2, the definition whose change was not undone: value 2 is 42 and value 1 its own
  // 30.
  const Qel::CPtr<IDocumentTemplate> reread = project->GetDocumentDefinitions()->GetAt(1);
  EXPECT_EQ(GetPageAnalysisParams(reread.Get())->GetAnalysisValue2(), 42);
  EXPECT_EQ(GetPageAnalysisParams(reread.Get())->GetAnalysisValue1(), 30);
}

TEST_F(AdvancedRecognitionOptions, TheDialogTakesZeroToNinetyNineKeepsMixedEntriesAndDefaultsCountOnlyOnOk) {
  Write(0, true, true, 20);
  Write(1, true, false, 20);
  CAdvancedRecognitionOptions options;
  options.LoadFromDefinitions(List());
  // Kept to show at the end that the confirmed dialogs changed the record.
  const CAdvancedRecognitionOptions loaded = options;
  const QString several = Qel::GetMessageText("MSG_SH_MULTIPLE_SELECTION").Q();

  // 100 is refused and the dialog stays; 99 is taken; the mixed direction stays mixed.
  {
    CAdvancedRecognitionOptionsDialog dialog(nullptr, &options);
    // One callback makes both attempts, since a refused OK does not end the modal loop: 100 leaves
    // the window visible, then 99 closes it.
    QvTest::CModalAnswer answer("IDD_SH_OPTIONS_RECOGNITION_ADVANCED", [&](QWidget* window) {
      EXPECT_EQ(Control<QComboBox>(window, 1303)->currentText(), several);
      EXPECT_EQ(Control<QCheckBox>(window, 1298)->checkState(), Qt::Checked);
      EXPECT_TRUE(Control<QLineEdit>(window, 1299)->isEnabled());
      Control<QLineEdit>(window, 1300)->setText("100");
      Control<QPushButton>(window, 1)->click();
      EXPECT_TRUE(window->isVisible()) << "refused";
      Control<QLineEdit>(window, 1300)->setText("99");
      Control<QPushButton>(window, 1)->click();
    });
    EXPECT_EQ(dialog.DoModal(), Qel::IDOK);
    EXPECT_EQ(answer.Answered(), 1);
  }
  // Exactly one box: the attempt with 100 raised it and the one with 99 raised none.
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_EQ(boxes.Records()[0].text, Qel::CUnicodeString(Qel::CMessage(Wex::MSG_WEX_INT_RANGE, Qel::CUnicodeString("0"),
                                                                       Qel::CUnicodeString("99"))));
  EXPECT_EQ(options.m_value2, 99);
  // The combo still stood on the placeholder when OK was pressed, so the direction remains
  // undefined rather than taking the first definition's value.
  EXPECT_FALSE(options.m_scanDirectionDefined);
  EXPECT_EQ(options.m_value1, 20);

  // Defaults shown, then Cancel: the record is as it was; Defaults then OK takes them.
  const CAdvancedRecognitionOptions before = options;
  // Cancel goes first, while the record still equals the copy; the OK run then changes it for the
  // checks after the loop.
  for (const bool ok : {false, true}) {
    CAdvancedRecognitionOptionsDialog dialog(nullptr, &options);
    QvTest::CModalAnswer answer("IDD_SH_OPTIONS_RECOGNITION_ADVANCED", [&](QWidget* window) {
      Control<QPushButton>(window, 1304)->click();
      EXPECT_EQ(Control<QLineEdit>(window, 1300)->text(), "10");
      EXPECT_EQ(Control<QCheckBox>(window, 1298)->checkState(), Qt::Unchecked);
      EXPECT_FALSE(Control<QLineEdit>(window, 1300)->isEnabled()) << "the values go with the switch";
      Control<QPushButton>(window, ok ? 1 : 2)->click();
    });
    dialog.DoModal();
    EXPECT_EQ(answer.Answered(), 1);
    if (!ok) {
      EXPECT_TRUE(options == before) << "cancelled";
    }
  }
  EXPECT_TRUE(options.m_analysisSwitchDefined);
  EXPECT_FALSE(options.m_analysisSwitch);
  EXPECT_TRUE(options.m_scanDirectionDefined);
  EXPECT_EQ(options.m_scanDirection, 0);
  // The dialog showed the default 10 at OK, but the switch was off, so the 99 from the first
  // dialog stays. The direction does not depend on the switch and is taken as 0.
  EXPECT_EQ(options.m_value2, 99) << "the values of an unchecked switch are not taken";
  EXPECT_FALSE(loaded == options);
}

}  // namespace QV_FILE_NS
