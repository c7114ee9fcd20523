// The Recognition page of text fields in the settings sheet over a real project file: which selections it takes,
// what several fields show where they disagree and what an unchanged Apply leaves alone, the text-type chooser
// opened from the page with its summary, sets of types that keep each field's own bits, an empty set refused, the
// marking that decides the cells and the first option, the cell range, and one undo step for the whole Apply.

#include "Dialogs/Common/SelectTextTypesDialog.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/SettingsPages/TextRecognitionPage.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineDefinitionEdits.h"
#include "EngineDefinitions.h"
#include "EngineDetection.h"
#include "EngineObjects.h"
#include "EngineFieldSettings.h"
#include "EngineTextRecognition.h"
#include "TestSupport.h"

#include "QelMessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using Page = CTemplateTextBlockRecognitionPage;

namespace {

// Works the settings sheet's text recognition page through its controls and compares the outcome
// with what the engine stores for the fields. The fixture builds a project with three text fields
// and one check mark; a test may first write starting values through Reading, then opens a sheet
// over some of the fields, sets controls by id and applies. Results are read through Reading
// again, past the page's own state. The helpers share one sheet and one undo stack, so a test that
// opens a second sheet drops the earlier one first.
class TextRecognitionPageTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The engine's classes are registered before CreateObject asks for one of them by name.
    RegisterEngineClasses();
    RegisterSettingsPages();
    const QString folder = QvTest::NewTempDir();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(folder, "Forms", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Order");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // The tests work in the first section, so one is created when the new definition comes without
    // any.
    if (sections->GetCount() == 0) sections->CreateNode(TNT_Section, "Main");
    auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get());
    // A page template is made from an image file, so a blank one is saved first. Its 400 by 300
    // pixels hold the regions below, which reach no further than 320 across and 120 down.
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString file = QDir(folder).filePath("page.png");
    ASSERT_TRUE(image.save(file));
    blocks = section->GetPageTemplates()->AddNew(file)->GetBlocks();
    for (const char* name : {"A", "B", "C"}) {
      // The number of fields so far gives the row: A lies from 20 to 40, B from 60 to 80, C from
      // 100 to 120. Tests name the fields by their index here, 0 for A.
      const int top = 20 + 40 * int(fields.size());
      fields.push_back(blocks->CreateField(TNT_Text, {Qel::CRect(20, top, 200, top + 20)}, name)->GetField());
    }
    paid = blocks->CreateField(TNT_Checkmark, {Qel::CRect(300, 20, 320, 40)}, "Paid")->GetField();
    undo = definition->GetUndoStack();
    // Steps left by the setup are dropped, so that an undo in a test meets the test's own changes.
    undo->Clear();
  }
  // Lets go from the outside in: the sheet over the fields, then the pointers into the definition,
  // and the project is closed last.
  void TearDown() override {
    sheet.reset();
    fields.clear();
    paid = nullptr;
    blocks = nullptr;
    definition = nullptr;
    project->CloseProject();
  }
  // Asks the engine anew on each call, so a check after Apply or Undo does not look at an object
  // fetched before it.
  Qel::CPtr<ITextRecognitionParams> Reading(int index) { return GetTextRecognitionParams(fields[size_t(index)].Get()); }
  // Blocks and fields are both engine objects, so one selection can mix them.
  static CSettingsObjects Objects(std::initializer_list<Qel::IObject*> objects) {
    CSettingsObjects out;
    for (Qel::IObject* o : objects) out.Add(Qel::CPtr<Qel::IObject>(o));
    return out;
  }
  // The page of a sheet over the objects, shown; null when the sheet has no such page.
  Page* Open(const CSettingsObjects& objects) {
    // The sheet gets the fixture's undo stack, which is how a test can take an Apply back through
    // it. Assigning destroys a former sheet only after the new one is constructed.
    sheet = std::make_unique<CSettingsDialog>(objects, false, undo.Get());
    EXPECT_TRUE(sheet->Create(&host));
    // The page is looked for by its type, so the tests do not depend on its position among the
    // sheet's pages.
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      if (auto* page = dynamic_cast<Page*>(sheet->GetSettingsPage(i))) {
        EXPECT_TRUE(sheet->SetActivePage(i));
        // Tests read enabled states right after opening, so the page is brought up to date here.
        page->DoUpdateUI();
        return page;
      }
    return nullptr;
  }
  Page* OpenFields(std::initializer_list<int> indexes) {
    CSettingsObjects objects;
    for (int i : indexes) objects.Add(Qel::CPtr<Qel::IObject>(fields[size_t(i)].Get()));
    return Open(objects);
  }
  template <class W>
  static W* Control(Page* page, Wex::UINT id) {
    // The cast gives null for an id with no control and also for a control of another class;
    // either way the failure names the id.
    auto* w = qobject_cast<W*>(page->GetDlgItem(id));
    EXPECT_TRUE(w) << id;
    return w;
  }
  // Widened to pointer size so that the result can be compared with an enumeration value as well
  // as with MultipleSelectionItemData.
  static std::intptr_t ComboData(Page* page, Wex::UINT id) {
    return std::intptr_t(Control<QComboBox>(page, id)->currentData().toLongLong());
  }
  // Looks the entry up by its data, not by its row. Qt emits activated for a user's choice but not
  // for setCurrentIndex, so the signal is sent by hand to make the page see a choice.
  static void Choose(Page* page, Wex::UINT id, int data) {
    QComboBox* combo = Control<QComboBox>(page, id);
    const int index = combo->findData(data);
    ASSERT_GE(index, 0) << data;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  // Goes through the common button class, so it serves radio buttons, check boxes and push buttons
  // alike. On a disabled button click() does nothing.
  static void Click(Page* page, Wex::UINT id) { Control<QAbstractButton>(page, id)->click(); }
  static bool Enabled(Page* page, Wex::UINT id) { return page->GetDlgItem(id)->isEnabled(); }

  // Tests read from its records how many messages came up and what they said.
  QvTest::CScriptedMessages messages;
  QWidget host;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ITemplateBlocks> blocks;
  std::vector<Qel::CPtr<ITemplateNode>> fields;
  Qel::CPtr<ITemplateNode> paid;
  Qel::CPtr<IUndoStack> undo;
  // Declared after the host it is created on, and members are destroyed in reverse order, so the
  // sheet goes first even when TearDown has not reset it.
  std::unique_ptr<CSettingsDialog> sheet;
};

}  // namespace

TEST_F(TextRecognitionPageTest, TextFieldsAndTheirBlocksGetThePageOtherFieldsAndMixedSelectionsDoNot) {
  // Three objects stand for two fields here: block 0 belongs to A, which is also selected itself.
  Page* page = Open(Objects({blocks->GetAt(0).Get(), fields[0].Get(), fields[1].Get()}));
  ASSERT_TRUE(page) << "a field's block stands for its field";
  CSettingsObjects edited;
  page->GetObjects(edited);
  ASSERT_EQ(edited.GetSize(), 2) << "the field once, with its block";
  EXPECT_EQ(edited[0].Get(), static_cast<Qel::IObject*>(fields[0].Get()));
  sheet.reset();
  EXPECT_FALSE(Open(Objects({paid.Get()}))) << "a check mark is not read as text";
  sheet.reset();
  // One field of another kind is enough to withhold the page, even beside a text field.
  EXPECT_FALSE(Open(Objects({fields[0].Get(), paid.Get()})));
}

TEST_F(TextRecognitionPageTest, WhatFieldsDisagreeOnShowsUndecidedAndAnUnchangedApplyWritesNothing) {
  // With handprint and OCR B no radio is checked, yet the list shows OCR B, the one printed type
  // among the two fields. With handprint twice there is no printed type to show, and the list
  // falls back to TT_Normal.
  struct {
    const char* what;
    int first, second;
    int radio;                // the radio checked, 0 for none
    std::intptr_t comboData;  // the printed type the list shows
  } const cases[] = {
      {"two printed types", TT_Normal, TT_OcrA, Page::IDC_REGULAR, MultipleSelectionItemData},
      {"handprint and a printed type", TT_Handprint, TT_OcrB, 0, TT_OcrB},
      {"handprint twice", TT_Handprint, TT_Handprint, Page::IDC_HANDPRINT, TT_Normal},
      {"the same printed type", TT_Matrix, TT_Matrix, Page::IDC_REGULAR, TT_Matrix},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reading(0)->SetTextType(c.first);
    Reading(1)->SetTextType(c.second);
    // The cases differ in every row, so there is an undecided list for Apply to leave alone even
    // where the text types agree.
    Reading(0)->SetCharacterCase(RC_Capital);
    Reading(1)->SetCharacterCase(RC_Small);
    undo->Clear();
    Page* page = OpenFields({0, 1});
    ASSERT_TRUE(page);
    // All three buttons are compared, so a row with 0 demands that none of them is checked.
    for (Wex::UINT radio : {Page::IDC_REGULAR, Page::IDC_HANDPRINT, Page::IDC_SEVERAL_TYPES})
      EXPECT_EQ(Control<QRadioButton>(page, radio)->isChecked(), radio == Wex::UINT(c.radio)) << radio;
    EXPECT_EQ(ComboData(page, Page::IDC_REGULAR_TYPE), c.comboData);
    EXPECT_EQ(ComboData(page, Page::IDC_CASE), MultipleSelectionItemData);
    EXPECT_EQ(ComboData(page, Page::IDC_MARKING), MT_SimpleText) << "the markings agree";
    // An undecided control is no error. Nor may Apply take the list at its word: in the handprint
    // row it shows TT_Normal, and writing that would turn both fields into normal print.
    ASSERT_TRUE(sheet->ApplyChanges());
    EXPECT_EQ(Reading(0)->GetTextType(), c.first);
    EXPECT_EQ(Reading(1)->GetTextType(), c.second);
    EXPECT_EQ(Reading(0)->GetCharacterCase(), RC_Capital);
    EXPECT_EQ(Reading(1)->GetCharacterCase(), RC_Small);
    // The next row writes to the same fields, so this sheet is closed before it.
    sheet.reset();
  }
  EXPECT_TRUE(messages.Records().empty());
}

TEST_F(TextRecognitionPageTest, TheChooserOpensFromThePageAndItsSummaryIsShownAndWritten) {
  Page* page = OpenFields({0, 1});
  ASSERT_TRUE(page);
  EXPECT_FALSE(Enabled(page, Page::IDC_TEXT_TYPES)) << "only for a set of types";
  EXPECT_EQ(Control<QLabel>(page, Page::IDC_TEXT_TYPES_DESCRIPTION)->text(),
            Qel::CMessage("MSG_SH_TEXT_TYPES_DESCRIPTION", Qel::GetMessageText("MSG_SH_TEXT_TYPE_NORMAL")).Q())
      << "fields without sets start from normal print";
  // Choosing a set of types swaps the controls in use: the chooser's button comes on and the list
  // of single printed types goes off.
  Click(page, Page::IDC_SEVERAL_TYPES);
  EXPECT_TRUE(Enabled(page, Page::IDC_TEXT_TYPES));
  EXPECT_FALSE(Enabled(page, Page::IDC_REGULAR_TYPE));

  bool answered = false;
  // The chooser is modal, so the click that opens it does not return until it is closed. The timer
  // is therefore queued beforehand and fires inside the dialog's own event loop, where it finds
  // the dialog as the active modal widget.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<CSelectTextTypesDlg*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    // Boxes are found by their bit, 1 shifted left by the text type, the same form the set itself
    // has. Normal being ticked shows that the page handed over its starting set.
    EXPECT_EQ(dialog->TypeBox(1u << TT_Normal)->checkState(), Qt::Checked);
    dialog->TypeBox(1u << TT_OcrA)->setCheckState(Qt::Checked);
    // A failed ASSERT leaves the lambda but not the test, so this flag tells the test that the
    // dialog was there and was answered.
    answered = true;
    dialog->accept();
  });
  // Clears any mark left by the radio button, so the check after the dialog speaks for the dialog
  // alone.
  page->SetModified(false);
  Control<QPushButton>(page, Page::IDC_TEXT_TYPES)->click();
  ASSERT_TRUE(answered);
  EXPECT_TRUE(page->IsModified());
  const QString both =
      Qel::GetMessageText("MSG_SH_TEXT_TYPE_NORMAL").Q() + ", " + Qel::GetMessageText("MSG_SH_TEXT_TYPE_OCR_A").Q();
  EXPECT_EQ(Control<QLabel>(page, Page::IDC_TEXT_TYPES_DESCRIPTION)->text(),
            Qel::CMessage("MSG_SH_TEXT_TYPES_DESCRIPTION", Qel::CUnicodeString(both)).Q());

  // Cancel leaves the page's set and summary as they were.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<CSelectTextTypesDlg*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    // A further type is ticked before cancelling; without it a set taken over by mistake would
    // look the same as the kept one.
    dialog->TypeBox(1u << TT_OcrB)->setCheckState(Qt::Checked);
    dialog->reject();
  });
  Control<QPushButton>(page, Page::IDC_TEXT_TYPES)->click();
  EXPECT_EQ(page->GetTextTypeSetting().textTypes, (1u << TT_Normal) | (1u << TT_OcrA));

  ASSERT_TRUE(sheet->ApplyChanges());
  for (int i : {0, 1}) {
    EXPECT_EQ(Reading(i)->GetTextType(), TT_Several);
    EXPECT_EQ(Reading(i)->GetTextTypeSet(), (1u << TT_Normal) | (1u << TT_OcrA));
  }
  EXPECT_EQ(Reading(2)->GetTextType(), TT_Normal) << "not selected";
}

TEST_F(TextRecognitionPageTest, SetsKeepEachFieldsOwnBitsAndAnEmptySetIsRefused) {
  const uint32_t normal = 1u << TT_Normal, ocrA = 1u << TT_OcrA, ocrB = 1u << TT_OcrB, typewriter = 1u << TT_Typewriter;
  // A and B share normal print and differ in their second type. C stays outside that sheet and
  // serves the refused case at the end.
  Reading(0)->SetTextType(TT_Several);
  Reading(0)->SetTextTypeSet(normal | ocrA);
  Reading(1)->SetTextType(TT_Several);
  Reading(1)->SetTextTypeSet(normal | ocrB);
  Reading(2)->SetTextType(TT_Handprint);
  {
    Page* page = OpenFields({0, 1});
    ASSERT_TRUE(page);
    EXPECT_TRUE(Control<QRadioButton>(page, Page::IDC_SEVERAL_TYPES)->isChecked());
    // A reference to the page's own setting, so assigning to it stands in for the chooser. It is
    // good only while the sheet lives, hence the inner block.
    CTextTypeSetting& setting = page->GetTextTypeSetting();
    // A bit is defined where the fields agree on it, set or clear. Normal is in both and
    // typewriter in neither, so both are defined; OCR A and OCR B are each in one field only.
    EXPECT_EQ(setting.definedMask, ~(ocrA | ocrB));
    // The common type goes and another comes; each field keeps its own.
    setting.textTypes = typewriter;
    ASSERT_TRUE(sheet->ApplyChanges());
    // Defined bits come from the setting, the others from the field. A had normal and OCR A:
    // normal is defined and no longer set, typewriter is added, OCR A stays.
    EXPECT_EQ(Reading(0)->GetTextTypeSet(), typewriter | ocrA);
    EXPECT_EQ(Reading(1)->GetTextTypeSet(), typewriter | ocrB);
    // Without any common type the fields still keep a type of their own.
    setting.textTypes = 0;
    // Accepted although the setting is 0, because the undefined bits leave A with OCR A and B with
    // OCR B.
    ASSERT_TRUE(sheet->ApplyChanges());
    EXPECT_EQ(Reading(0)->GetTextTypeSet(), ocrA);
    EXPECT_EQ(Reading(1)->GetTextTypeSet(), ocrB);
    sheet.reset();
  }
  EXPECT_TRUE(messages.Records().empty());

  Page* page = OpenFields({2});
  ASSERT_TRUE(page);
  Click(page, Page::IDC_SEVERAL_TYPES);
  page->GetTextTypeSetting().textTypes = 0;
  // A single field has nothing to disagree with, so no bits of its own fill the empty set and
  // Apply is refused.
  EXPECT_FALSE(sheet->ApplyChanges());
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text.Q(), Qel::GetMessageText("MSG_SH_GROUP_TEXT_TYPE_EMPTY").Q());
  EXPECT_EQ(Reading(2)->GetTextType(), TT_Handprint) << "nothing written";
}

TEST_F(TextRecognitionPageTest, TheMarkingDecidesTheCellsAndTheFirstOptionAndCellsKeepTheirRange) {
  Page* page = OpenFields({0, 1});
  ASSERT_TRUE(page);
  EXPECT_FALSE(Enabled(page, Page::IDC_CELLS));
  EXPECT_TRUE(Enabled(page, Page::IDC_OPTION1));
  EXPECT_FALSE(Control<QCheckBox>(page, Page::IDC_OPTION1)->isChecked());
  EXPECT_EQ(Control<QLineEdit>(page, Page::IDC_CELLS)->text(), "0") << "the engine's 0 is shown as it is";

  // This marking fixes the first option: it is ticked and can't be changed by hand.
  Choose(page, Page::IDC_MARKING, MT_GreyBoxes);
  EXPECT_TRUE(Control<QCheckBox>(page, Page::IDC_OPTION1)->isChecked());
  EXPECT_FALSE(Enabled(page, Page::IDC_OPTION1));
  EXPECT_FALSE(Enabled(page, Page::IDC_CELLS)) << "grey boxes have no number of cells";

  Choose(page, Page::IDC_MARKING, MT_CharBoxSeries);
  EXPECT_TRUE(Enabled(page, Page::IDC_CELLS));
  EXPECT_FALSE(sheet->ApplyChanges()) << "0 cells with a cell marking";
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text.Q(),
            Qel::CMessage(Wex::MSG_WEX_INT_RANGE, Qel::CUnicodeString("1"), Qel::CUnicodeString("100")).Q());
  // 101 is the first number above the range, and the other two are not numbers at all.
  for (const char* bad : {"101", "", "ten"}) {
    Control<QLineEdit>(page, Page::IDC_CELLS)->setText(bad);
    EXPECT_FALSE(sheet->ApplyChanges()) << bad;
  }
  EXPECT_EQ(Reading(0)->GetMarkingType(), MT_SimpleText) << "nothing written";
  Control<QLineEdit>(page, Page::IDC_CELLS)->setText("14");
  Choose(page, Page::IDC_CASE, RC_Capital);
  ASSERT_TRUE(sheet->ApplyChanges());
  for (int i : {0, 1}) {
    EXPECT_EQ(Reading(i)->GetMarkingType(), MT_CharBoxSeries);
    EXPECT_EQ(Reading(i)->GetCellCount(), 14);
    // The test never clicks this option, so its value comes from the choice of marking.
    EXPECT_TRUE(Reading(i)->GetTextOption1());
    EXPECT_EQ(Reading(i)->GetCharacterCase(), RC_Capital);
  }

  // The whole Apply is one step back.
  ASSERT_TRUE(undo->CanUndo());
  // One undo has to restore four values in each of two fields. A step per field or per value would
  // leave some of them changed.
  undo->Undo();
  for (int i : {0, 1}) {
    EXPECT_EQ(Reading(i)->GetMarkingType(), MT_SimpleText);
    EXPECT_EQ(Reading(i)->GetCellCount(), 0);
    EXPECT_FALSE(Reading(i)->GetTextOption1());
    EXPECT_EQ(Reading(i)->GetCharacterCase(), RC_Auto);
  }
  undo->Redo();
  EXPECT_EQ(Reading(1)->GetCellCount(), 14);
}

TEST_F(TextRecognitionPageTest, CellsOfFieldsThatDifferStayEachFieldsOwnUntilANumberIsTyped) {
  Reading(0)->SetMarkingType(MT_SimpleComb);
  Reading(0)->SetCellCount(5);
  Reading(1)->SetMarkingType(MT_SimpleComb);
  Reading(1)->SetCellCount(7);
  Page* page = OpenFields({0, 1});
  ASSERT_TRUE(page);
  QLineEdit* cells = Control<QLineEdit>(page, Page::IDC_CELLS);
  EXPECT_EQ(cells->text(), Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION).Q());
  EXPECT_FALSE(Control<QCheckBox>(page, Page::IDC_OPTION1)->isChecked());
  // The text standing for several values is not a number, yet it must be neither refused by the
  // range check nor written.
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(Reading(0)->GetCellCount(), 5);
  EXPECT_EQ(Reading(1)->GetCellCount(), 7);
  // Typing a number is the decision: 6 replaces both the 5 and the 7.
  cells->setText("6");
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(Reading(0)->GetCellCount(), 6);
  EXPECT_EQ(Reading(1)->GetCellCount(), 6);
  EXPECT_TRUE(messages.Records().empty());
}

TEST_F(TextRecognitionPageTest, AChangeMadeElsewhereWhileThePageIsShownIsLoadedAgain) {
  Page* page = OpenFields({0, 1});
  ASSERT_TRUE(page);
  EXPECT_EQ(ComboData(page, Page::IDC_CASE), RC_Auto);
  Reading(1)->SetCharacterCase(RC_Capital);
  // Nothing is applied or refreshed by the test in between, so the page has to follow the engine's
  // change by itself.
  EXPECT_EQ(ComboData(page, Page::IDC_CASE), MultipleSelectionItemData);
  undo->Undo();
  EXPECT_EQ(ComboData(page, Page::IDC_CASE), RC_Auto);
  Reading(2)->SetCharacterCase(RC_Small);
  EXPECT_EQ(ComboData(page, Page::IDC_CASE), RC_Auto) << "a field the page does not edit";
}

namespace {

using Group = CImagePreprocessingGroup;

// The amount is 0 for off, -1 for automatic and otherwise the given number. The changed parameters
// are handed back through the setter, which is what stores them in the field.
void SetAmount(ITextRecognitionParams* p, int amount) {
  Qel::CPtr<FormLayout::IImageProcessingParams> image = p->GetImageProcessingParams();
  image->SetPreprocessAmount(amount);
  p->SetImageProcessingParams(image.Get());
}
int AmountOf(ITextRecognitionParams* p) { return p->GetImageProcessingParams()->GetPreprocessAmount(); }

}  // namespace

TEST_F(TextRecognitionPageTest, PreprocessingAmountsShowAsTheyAgreeAndAreWrittenBackOrDecided) {
  const QString several = Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION).Q();
  // Off against given leaves the first box undecided, and automatic or off against given leaves
  // the second. The edit shows the amount when just one field has one, as with 5 and -1. Switching
  // on 0 and 4 gives -1 and 4: the field without an amount becomes automatic. Switching off writes
  // 0 to both, whatever the undecided second box shows.
  struct {
    const char* what;
    int first, second;
    Qt::CheckState enabled, given;
    QString amountShown;
    std::function<void(Page*)> edit;  // null: applied unchanged
    int firstAfter, secondAfter;
  } const cases[] = {
      {"given and automatic, unchanged", 5, -1, Qt::Checked, Qt::PartiallyChecked, "5", nullptr, 5, -1},
      {"two given amounts, unchanged", 5, 7, Qt::Checked, Qt::Checked, several, nullptr, 5, 7},
      {"two given amounts, one typed", 5, 7, Qt::Checked, Qt::Checked, several,
       [](Page* p) { Control<QLineEdit>(p, Group::IDC_AMOUNT)->setText("9"); }, 9, 9},
      {"off and given, unchanged", 0, 4, Qt::PartiallyChecked, Qt::PartiallyChecked, "4", nullptr, 0, 4},
      {"off and given, switched on", 0, 4, Qt::PartiallyChecked, Qt::PartiallyChecked, "4",
       [](Page* p) { Control<QCheckBox>(p, Group::IDC_ENABLED)->setCheckState(Qt::Checked); }, -1, 4},
      {"both switched off", 5, -1, Qt::Checked, Qt::PartiallyChecked, "5",
       [](Page* p) { Control<QCheckBox>(p, Group::IDC_ENABLED)->setCheckState(Qt::Unchecked); }, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetAmount(Reading(0).Get(), c.first);
    SetAmount(Reading(1).Get(), c.second);
    Page* page = OpenFields({0, 1});
    ASSERT_TRUE(page);
    EXPECT_EQ(Control<QCheckBox>(page, Group::IDC_ENABLED)->checkState(), c.enabled);
    EXPECT_EQ(Control<QCheckBox>(page, Group::IDC_GIVEN)->checkState(), c.given);
    EXPECT_EQ(Control<QLineEdit>(page, Group::IDC_AMOUNT)->text(), c.amountShown);
    if (c.edit) c.edit(page);
    // The edits go straight to the controls, so the page is brought up to date before it is
    // applied.
    page->DoUpdateUI();
    ASSERT_TRUE(sheet->ApplyChanges());
    EXPECT_EQ(AmountOf(Reading(0).Get()), c.firstAfter);
    EXPECT_EQ(AmountOf(Reading(1).Get()), c.secondAfter);
    sheet.reset();
  }
  EXPECT_TRUE(messages.Records().empty());
}

TEST_F(TextRecognitionPageTest, TheAmountKeepsItsRangeAndTheOrientationAndOptionsFollowTheirControls) {
  SetAmount(Reading(0).Get(), 3);
  Qel::CPtr<FormLayout::IImageProcessingParams> image = Reading(0)->GetImageProcessingParams();
  image->SetTextOrientation(FormLayout::TO_UpsideDown);
  Reading(0)->SetImageProcessingParams(image.Get());
  Page* page = OpenFields({0});
  ASSERT_TRUE(page);
  EXPECT_TRUE(Enabled(page, Group::IDC_AMOUNT));
  EXPECT_EQ(ComboData(page, Group::IDC_ORIENTATION), 0) << "upside down reads as normal";
  // The values just outside the range of 1 to 30. 0 is refused here although the engine uses it
  // for off, since the box says an amount is given.
  for (const char* bad : {"31", "0"}) {
    Control<QLineEdit>(page, Group::IDC_AMOUNT)->setText(bad);
    EXPECT_FALSE(sheet->ApplyChanges()) << bad;
  }
  ASSERT_EQ(messages.Records().size(), 2u);
  EXPECT_EQ(messages.Records()[0].text, Qel::CMessage(Wex::MSG_WEX_INT_RANGE, "1", "30"));
  EXPECT_EQ(AmountOf(Reading(0).Get()), 3) << "nothing written";
  // Automatic: the amount is neither checked nor written.
  Click(page, Group::IDC_GIVEN);
  EXPECT_FALSE(Enabled(page, Group::IDC_AMOUNT));
  Choose(page, Group::IDC_ORIENTATION, 1);
  Click(page, Group::IDC_OPTION2);
  ASSERT_TRUE(sheet->ApplyChanges());
  image = Reading(0)->GetImageProcessingParams();
  EXPECT_EQ(image->GetPreprocessAmount(), -1);
  EXPECT_EQ(image->GetTextOrientation(), FormLayout::TO_UpDown);
  EXPECT_TRUE(image->GetPreprocessOption2());
  undo->Undo();
  EXPECT_EQ(Reading(0)->GetImageProcessingParams()->GetTextOrientation(), FormLayout::TO_UpsideDown) << "one undo step";
}

TEST_F(TextRecognitionPageTest, TheUsageBoxLeavesFieldsUnreadDisablesThePageAndNeverTouchesAServiceField) {
  GetTemplateNodeSettings(fields[2].Get())->SetUsageCode(FUC_Service);
  Reading(0)->SetCharacterCase(RC_Capital);
  Page* page = OpenFields({0, 1, 2});
  ASSERT_TRUE(page);
  EXPECT_EQ(Control<QCheckBox>(page, CUsageBox::IDC_USAGE)->checkState(), Qt::Unchecked)
      << "a service field counts as not left unread";
  EXPECT_TRUE(Enabled(page, Page::IDC_CASE));
  Click(page, CUsageBox::IDC_USAGE);
  // The ids come from different enumerations, so each is converted to give the list one element
  // type.
  for (Wex::UINT id : {Wex::UINT(Page::IDC_CASE), Wex::UINT(Page::IDC_MARKING), Wex::UINT(Page::IDC_REGULAR),
                       Wex::UINT(Group::IDC_ENABLED), Wex::UINT(Group::IDC_ORIENTATION)})
    EXPECT_FALSE(Enabled(page, id)) << id;
  // What the disabled controls show is not taken: the fields keep their values.
  Choose(page, Page::IDC_CASE, RC_Small);
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(GetTemplateNodeSettings(fields[0].Get())->GetUsageCode(), FUC_NotRecognized);
  EXPECT_EQ(GetTemplateNodeSettings(fields[1].Get())->GetUsageCode(), FUC_NotRecognized);
  EXPECT_EQ(GetTemplateNodeSettings(fields[2].Get())->GetUsageCode(), FUC_Service);
  EXPECT_EQ(Reading(0)->GetCharacterCase(), RC_Capital);
  EXPECT_EQ(Reading(1)->GetCharacterCase(), RC_Auto);

  // Clearing the box makes the two ordinary fields recognised again.
  Click(page, CUsageBox::IDC_USAGE);
  EXPECT_TRUE(Enabled(page, Page::IDC_CASE));
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(GetTemplateNodeSettings(fields[0].Get())->GetUsageCode(), FUC_Recognized);
  EXPECT_EQ(GetTemplateNodeSettings(fields[2].Get())->GetUsageCode(), FUC_Service) << "cleared, still a service field";
  EXPECT_TRUE(messages.Records().empty());
}

}  // namespace QV_FILE_NS
