// The pages of barcode fields and check marks in the settings sheet over a real project file: which barcode types
// several fields show and what Apply writes of them (each field keeping the types it alone has), the types dialog's
// refusals naming the field, the length box of the barcode data type, and the value texts of check marks, checked
// trimmed and kept after reopening the project.

#include "Dialogs/SettingsPages/BarcodePages.h"
#include "Dialogs/SettingsPages/CheckmarkPages.h"
#include "Dialogs/SettingsPages/MemberPages.h"
#include "Dialogs/SettingsPages/ServiceFieldPages.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineBarcodeSettings.h"
#include "EngineCheckmarkValues.h"
#include "EngineDataTypes.h"
#include "EngineDefinitionEdits.h"
#include "EngineDefinitions.h"
#include "EngineFieldSettings.h"
#include "EngineObjects.h"
#include "EngineServiceFields.h"
#include "TestSupport.h"

#include "QelMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <climits>
#include <functional>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using Reading = CBarcodeTemplateFieldRecognitionPage;
using Length = CBarcodeFieldDataTypePage;
using Marks = CCheckmarkTemplateFieldDataTypePage;
using Group = CCheckmarkGroupTemplateFieldDataTypePage;
using MarkReading = CCheckmarkTemplateFieldRecognitionPage;
using Source = CServiceFieldSourcePage;
using Columns = CTableTemplateFieldColumnsPage;
using Members = CGroupTemplateFieldFieldsPage;

namespace {

// Builds a small project with barcode, text, check mark, group, table and service fields, and
// opens the settings sheet over chosen ones. Tests look fields up by name, change a page's
// controls, apply through the sheet and read the result from the engine objects. The undo stack
// starts empty, so CanUndo tells whether an Apply wrote anything.
class BarcodePagesTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    RegisterSettingsPages();
    folder = QvTest::NewTempDir();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(folder, "Parcels", 0);
    Build();
  }
  // Serves a new project and a reopened one: it creates the definition and its fields if they are
  // missing, and otherwise only fetches the handles again.
  void Build() {
    definition = project->GetDocumentDefinitions()->GetCount() ? project->GetDocumentDefinitions()->GetAt(0)
                                                               : project->GetDocumentDefinitions()->AddNew("Parcel");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    if (sections->GetCount() == 0) {
      sections->CreateNode(TNT_Section, "Main");
      auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get());
      // The page template is made from an image file. At 400 by 300 pixels it has room for the
      // rectangles of the blocks created here and in the tests.
      QImage image(400, 300, QImage::Format_RGB32);
      image.fill(Qt::white);
      const QString file = QDir(folder).filePath("page.png");
      // A failed save returns from Build alone, leaving the blocks and the undo stack unset.
      ASSERT_TRUE(image.save(file));
      blocks = section->GetPageTemplates()->AddNew(file)->GetBlocks();
      blocks->CreateField(TNT_Barcode, {Qel::CRect(20, 20, 200, 40)}, "A");
      blocks->CreateField(TNT_Barcode, {Qel::CRect(20, 60, 200, 80)}, "B");
      blocks->CreateField(TNT_Text, {Qel::CRect(20, 100, 200, 120)}, "Name");
      blocks->CreateField(TNT_Checkmark, {Qel::CRect(250, 20, 270, 40)}, "Paid");
      blocks->CreateField(TNT_Checkmark, {Qel::CRect(250, 60, 270, 80)}, "Sent");
      Qel::CPtr<ITemplateBlock> group =
          blocks->CreateField(TNT_CheckmarkGroup, {Qel::CRect(250, 100, 390, 200)}, "Size");
      // The order of creation is the order of the group's rows, which the test about moving marks
      // counts on: Small, Medium, Large.
      group->GetChildBlocks()->CreateField(TNT_Checkmark, {Qel::CRect(260, 110, 280, 130)}, "Small");
      group->GetChildBlocks()->CreateField(TNT_Checkmark, {Qel::CRect(260, 140, 280, 160)}, "Medium");
      group->GetChildBlocks()->CreateField(TNT_Checkmark, {Qel::CRect(260, 170, 280, 190)}, "Large");
      const Qel::CPtr<ITemplateNodes> fields = sections->GetAt(0)->GetChildren();
      const Qel::CPtr<ITemplateNode> lines = fields->CreateNode(TNT_Table, "Lines");
      for (const char* name : {"Qty", "Price", "Item"}) lines->GetChildren()->CreateNode(TNT_Text, name);
      const Qel::CPtr<ITemplateNode> address = fields->CreateNode(TNT_Group, "Address");
      for (const char* name : {"Street", "Town"}) address->GetChildren()->CreateNode(TNT_Text, name);
      const Qel::CPtr<ITemplateNode> origin = fields->CreateNode(TNT_Text, "Origin");
      // Being a service field is what gives this one a source page; the plain text field "Name"
      // has none.
      GetTemplateNodeSettings(origin.Get())->SetUsageCode(FUC_Service);
      GetServiceFieldSource(origin.Get())->SetServiceSource(SS_BatchName);
    }
    // Still null when the sections were already there, as after reopening; the blocks then come
    // from the first page of the first section.
    if (!blocks) {
      auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get());
      blocks = section->GetPageTemplates()->GetAt(0)->GetBlocks();
    }
    undo = definition->GetUndoStack();
    // Drops the steps made while building, so a test sees just its own.
    undo->Clear();
  }
  // Saves nothing explicitly: it lets go of the sheet and the handles, closes the project, opens
  // it from its path and builds the handles anew. Page pointers from an earlier Open are dead
  // afterwards, and fields must be looked up again.
  void Reopen() {
    sheet.reset();
    blocks = nullptr;
    definition = nullptr;
    undo = nullptr;
    const QString path = project->GetPath();
    project->CloseProject();
    project->OpenProject(path);
    Build();
  }
  void TearDown() override {
    sheet.reset();
    blocks = nullptr;
    definition = nullptr;
    undo = nullptr;
    project->CloseProject();
  }
  // Searches the definition's tree depth first and returns the first node of that name, or null.
  // Members of groups and tables are found too, such as "Small" inside "Size", so names used in
  // the tests have to be unique.
  Qel::CPtr<ITemplateNode> Field(const char* name) {
    // A std::function, because the lambda has to call itself for the children.
    std::function<Qel::CPtr<ITemplateNode>(ITemplateNodes*)> find = [&](ITemplateNodes* nodes) {
      for (int i = 0; nodes && i < nodes->GetCount(); ++i) {
        Qel::CPtr<ITemplateNode> node = nodes->GetAt(i);
        if (node->GetName().Q() == name) return node;
        if (Qel::CPtr<ITemplateNode> inner = find(node->GetChildren().Get())) return inner;
      }
      return Qel::CPtr<ITemplateNode>();
    };
    return find(definition->GetTemplateNodes().Get());
  }
  // Looks the field up on each call, so the result is right after a reopening as well.
  Qel::CPtr<IBarcodeRecognitionParams> Barcode(const char* name) {
    return GetBarcodeRecognitionParams(Field(name).Get());
  }
  Qel::CPtr<ICheckmarkDataType> Mark(const char* name) { return GetCheckmarkDataType(Field(name).Get()); }
  // Makes a selection of objects that have no field name to look up, such as anchor blocks.
  static CSettingsObjects Objects(std::initializer_list<Qel::IObject*> objects) {
    CSettingsObjects out;
    for (Qel::IObject* o : objects) out.Add(Qel::CPtr<Qel::IObject>(o));
    return out;
  }
  // Opens a new sheet over the objects and returns its first page of type P, made active and with
  // its controls updated, or null if the sheet has no such page. The previous sheet is destroyed,
  // and page pointers taken from it with it, even when the result is null.
  template <class P>
  P* Open(const CSettingsObjects& objects) {
    sheet = std::make_unique<CSettingsDialog>(objects, false, undo.Get());
    EXPECT_TRUE(sheet->Create(&host));
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      if (auto* page = dynamic_cast<P*>(sheet->GetSettingsPage(i))) {
        EXPECT_TRUE(sheet->SetActivePage(i));
        page->DoUpdateUI();
        return page;
      }
    return nullptr;
  }
  // The order of the names is the order of the objects, and it decides which field a refusal
  // names.
  template <class P>
  P* Open(std::initializer_list<const char*> names) {
    CSettingsObjects objects;
    for (const char* name : names) objects.Add(Qel::CPtr<Qel::IObject>(Field(name).Get()));
    return Open<P>(objects);
  }
  // The check is not fatal, because a fatal assertion needs a function returning void; a missing
  // control is therefore reported and then returned as null.
  template <class W>
  static W* Control(Wex::CWindow* page, Wex::UINT id) {
    auto* w = qobject_cast<W*>(page->GetDlgItem(id));
    EXPECT_TRUE(w) << id;
    return w;
  }
  static bool Enabled(Wex::CWindow* page, Wex::UINT id) { return page->GetDlgItem(id)->isEnabled(); }
  // Picks a row by its data, not by its position. Qt sends "activated" for a user's choice and not
  // for setCurrentIndex, hence the signal emitted by hand.
  static void Choose(Wex::CWindow* page, Wex::UINT id, std::intptr_t data) {
    QComboBox* combo = Control<QComboBox>(page, id);
    const int index = combo->findData(qlonglong(data));
    ASSERT_GE(index, 0) << data;
    // As the user picks it: the list's own notification reaches the page.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  // Gives a null string when nothing was said, so a comparison with an expected message fails
  // instead of reading an empty list.
  QString LastMessage() const { return messages.Records().empty() ? QString() : messages.Records().back().text.Q(); }

  QvTest::CScriptedMessages messages;
  QWidget host;
  QString folder;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ITemplateBlocks> blocks;
  Qel::CPtr<IUndoStack> undo;
  // Declared after the host window that is its parent, so it would be destroyed first even without
  // the reset in TearDown.
  std::unique_ptr<CSettingsDialog> sheet;
};

}  // namespace

TEST_F(BarcodePagesTest, FieldsOnDifferentTypesShowSeveralAndAnUnchangedApplyWritesNoTypes) {
  // The cast takes a row number of the type list and gives the flag of that type: 9 equals
  // BCT_EAN13 and 13 equals BCT_PDF417, as the checks after Apply show.
  Barcode("A")->SetBarcodeTypes(BarcodeTypeFlags(9));   // EAN-13
  Barcode("B")->SetBarcodeTypes(BarcodeTypeFlags(13));  // PDF417
  Barcode("B")->SetBarcodeOrientation(BO_DownToTop);
  undo->Clear();
  EXPECT_FALSE(Open<Reading>({"Name"})) << "a text field has no barcode page";
  // One object of another kind is enough for the page to be missing: it has to suit the whole
  // selection.
  EXPECT_FALSE(Open<Reading>({"A", "Name"}));
  Reading* page = Open<Reading>({"A", "B"});
  ASSERT_TRUE(page);
  // The fields disagree on type and orientation, so both lists stand on the placeholder's data,
  // and Apply must treat that as no decision.
  EXPECT_EQ(page->SelectedTypeIndex(), MultipleSelectionItemData);
  EXPECT_EQ(Control<QComboBox>(page, Reading::IDC_ORIENTATION)->currentData().toLongLong(), MultipleSelectionItemData);
  // The button for a set of types belongs to the custom entry, which is not the one selected.
  EXPECT_FALSE(Enabled(page, Reading::IDC_CUSTOM));
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_FALSE(undo->CanUndo()) << "nothing decided, nothing written";
  EXPECT_EQ(Barcode("A")->GetBarcodeTypes(), BCT_EAN13);
  EXPECT_EQ(Barcode("B")->GetBarcodeTypes(), BCT_PDF417);

  // A row chosen reaches both fields in one step.
  Choose(page, Reading::IDC_TYPE, 7);
  // A second setting chosen before the same Apply, so the single undo step below has to cover two
  // fields with two settings each.
  Choose(page, Reading::IDC_ORIENTATION, BO_RightToLeft);
  ASSERT_TRUE(sheet->ApplyChanges());
  for (const char* name : {"A", "B"}) {
    EXPECT_EQ(Barcode(name)->GetBarcodeTypes(), BCT_Code128) << name;
    EXPECT_EQ(Barcode(name)->GetBarcodeOrientation(), int(BO_RightToLeft)) << name;
  }
  undo->Undo();
  EXPECT_FALSE(undo->CanUndo()) << "the whole Apply is one step";
  EXPECT_TRUE(messages.Records().empty());
}

TEST_F(BarcodePagesTest, AChosenSetKeepsTheTypesEachFieldHasAloneAndIsKeptAfterReopening) {
  // Two types in one field match no single row of the list, so each field stands on the custom
  // entry, and they agree on that although their sets differ.
  Barcode("A")->SetBarcodeTypes(BCT_Code39 | BCT_Code128);
  Barcode("B")->SetBarcodeTypes(BCT_Code39 | BCT_EAN8);
  Reading* page = Open<Reading>({"A", "B"});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->SelectedTypeIndex(), kCustomBarcodeTypeIndex) << "both have a set of their own";
  EXPECT_TRUE(Enabled(page, Reading::IDC_CUSTOM));

  // The dialog works on the page's own set through the pointer. Its OK changes that set, and the
  // fields get it when the sheet is applied. With true the refusals speak of fields, with false of
  // blocks.
  CSelectBarcodeTypesDialog dialog(&page->GetCustomSet(), true, page->Identification());
  ASSERT_TRUE(dialog.Create(page->GetSafeHwnd()));
  EXPECT_EQ(Control<QCheckBox>(&dialog, 1193)->checkState(), Qt::Checked) << "Code 39: both";
  EXPECT_EQ(Control<QCheckBox>(&dialog, 1199)->checkState(), Qt::PartiallyChecked) << "Code 128: one";
  EXPECT_EQ(Control<QCheckBox>(&dialog, 1198)->checkState(), Qt::PartiallyChecked) << "EAN-8: the other";
  EXPECT_EQ(Control<QCheckBox>(&dialog, 1197)->checkState(), Qt::Unchecked);
  Control<QCheckBox>(&dialog, 1206)->setCheckState(Qt::Checked);  // Code 93 for both
  // The partly checked boxes are left as they are, which means that each field keeps its own state
  // for those types.
  dialog.OnOK();
  EXPECT_TRUE(messages.Records().empty()) << LastMessage().toStdString();
  ASSERT_TRUE(sheet->ApplyChanges());
  // A had Code 39 and Code 128 and gains Code 93; it does not get EAN-8, which belongs to B alone.
  // B in turn does not get Code 128.
  EXPECT_EQ(Barcode("A")->GetBarcodeTypes(), BCT_Code39 | BCT_Code128 | BCT_Code93);
  EXPECT_EQ(Barcode("B")->GetBarcodeTypes(), BCT_Code39 | BCT_EAN8 | BCT_Code93);

  Reopen();
  EXPECT_EQ(Barcode("A")->GetBarcodeTypes(), BCT_Code39 | BCT_Code128 | BCT_Code93);
  // The earlier page went with its sheet in Reopen, so the pointer has to be filled again.
  page = Open<Reading>({"B"});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->SelectedTypeIndex(), kCustomBarcodeTypeIndex);
  // Opened alone, B shows its complete set, with no type left undecided.
  EXPECT_EQ(page->GetCustomSet().types, BCT_Code39 | BCT_EAN8 | BCT_Code93);
}

TEST_F(BarcodePagesTest, TheTypesDialogRefusesNoTypeAndTypesItCannotTellApartNamingTheFirstField) {
  Barcode("A")->SetBarcodeTypes(BarcodeTypeFlags(9));
  Barcode("B")->SetBarcodeTypes(BarcodeTypeFlags(9));
  Reading* page = Open<Reading>({"A", "B"});
  ASSERT_TRUE(page);
  EXPECT_FALSE(Enabled(page, Reading::IDC_CUSTOM));
  // Both fields are on a single type, so the button is disabled until the custom entry is chosen.
  Choose(page, Reading::IDC_TYPE, kCustomBarcodeTypeIndex);
  EXPECT_TRUE(Enabled(page, Reading::IDC_CUSTOM));
  EXPECT_EQ(page->GetCustomSet().types, GetAutodetectBarcodeTypes()) << "the set starts from the automatic types";

  CSelectBarcodeTypesDialog dialog(&page->GetCustomSet(), true, page->Identification());
  ASSERT_TRUE(dialog.Create(page->GetSafeHwnd()));
  int checked = 0;
  // Adds one for each fully checked box; partly checked ones would not count.
  for (const CSelectBarcodeTypesDialog::CBox& box : CSelectBarcodeTypesDialog::Boxes)
    checked += Control<QCheckBox>(&dialog, box.id)->checkState() == Qt::Checked;
  EXPECT_EQ(checked, 17);
  Control<QPushButton>(&dialog, CSelectBarcodeTypesDialog::IDC_CLEAR)->click();
  for (const CSelectBarcodeTypesDialog::CBox& box : CSelectBarcodeTypesDialog::Boxes)
    EXPECT_EQ(Control<QCheckBox>(&dialog, box.id)->checkState(), Qt::Unchecked) << box.id;
  EXPECT_FALSE(dialog.ValidateData());
  // Neither field has a type now, and the message names A, the first in the selection.
  EXPECT_EQ(LastMessage(), Qel::CMessage("MSG_SH_NO_BARCODE_TYPES_SELECTED_FOR_FIELD", Qel::CUnicodeString("A")).Q());
  Control<QCheckBox>(&dialog, 1193)->setCheckState(Qt::Checked);
  // Boxes 1193 and 1194 are Code 39 and its variant with a check digit by their messages. The
  // dialog refuses the two together because a reader could not tell which one it has.
  Control<QCheckBox>(&dialog, 1194)->setCheckState(Qt::Checked);
  EXPECT_FALSE(dialog.ValidateData());
  EXPECT_EQ(LastMessage(), Qel::CMessage("MSG_SH_NO_BARCODE_TYPES_INDISTINGUISHABLE_FOR_FIELD",
                                         Qel::GetMessageText("MSG_SH_CHECK_CODE39"),
                                         Qel::GetMessageText("MSG_SH_CODE39"), Qel::CUnicodeString("A"))
                               .Q());
  // ValidateData only checks. The page's set is written by SaveData, so after two refusals it
  // still holds the automatic types.
  EXPECT_EQ(page->GetCustomSet().types, GetAutodetectBarcodeTypes()) << "a refused dialog changes nothing";
  Control<QCheckBox>(&dialog, 1194)->setCheckState(Qt::Unchecked);
  EXPECT_TRUE(dialog.ValidateData());
  ASSERT_TRUE(dialog.SaveData());
  EXPECT_EQ(page->GetCustomSet().types, BCT_Code39);
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(Barcode("A")->GetBarcodeTypes(), BCT_Code39);
  EXPECT_EQ(Barcode("B")->GetBarcodeTypes(), BCT_Code39);

  // A stored set of no type on the custom entry is refused on the page.
  page->GetCustomSet().types = 0;
  // Counted first, so that the check below proves one new message and not a leftover from the
  // dialog. This refusal comes from the page and names no field.
  const size_t before = messages.Records().size();
  EXPECT_FALSE(sheet->ApplyChanges());
  ASSERT_EQ(messages.Records().size(), before + 1);
  EXPECT_EQ(LastMessage(), Qel::GetMessageText("MSG_SH_NO_BARCODE_TYPES_SELECTED").Q());
}

TEST_F(BarcodePagesTest, AnchorBarcodesKeepTheirOwnTypesAndARefusalNamesTheFirstBlock) {
  const Qel::CPtr<ITemplateBlock> first =
      BlockCreation(blocks.Get())->CreateBlock(TBT_AnchorBarcode, {Qel::CRect(20, 240, 120, 260)});
  const Qel::CPtr<ITemplateBlock> second =
      BlockCreation(blocks.Get())->CreateBlock(TBT_AnchorBarcode, {Qel::CRect(130, 240, 230, 260)});
  // The blocks share Code 39 and each has one type of its own, the same arrangement as in the test
  // with fields A and B.
  GetBlockBarcodeRecognitionParams(first.Get())->SetBarcodeTypes(BCT_Code39 | BCT_Code128);
  GetBlockBarcodeRecognitionParams(second.Get())->SetBarcodeTypes(BCT_Code39 | BCT_EAN8);
  EXPECT_FALSE(GetBlockBarcodeRecognitionParams(blocks->GetAt(0).Get())) << "a field's block has none";
  using Anchor = CAnchorBarcodeTemplateBlockRecognitionPage;
  Anchor* page = Open<Anchor>(Objects({first.Get(), second.Get()}));
  ASSERT_TRUE(page);
  EXPECT_FALSE(Open<Reading>(Objects({first.Get()}))) << "no field page for a block without field";
  // Opened again because the attempt just above replaced the sheet, and the first page pointer
  // died with it.
  page = Open<Anchor>(Objects({first.Get(), second.Get()}));
  EXPECT_EQ(page->SelectedTypeIndex(), kCustomBarcodeTypeIndex);
  EXPECT_FALSE(Enabled(page, CUsageBox::IDC_USAGE));
  CSelectBarcodeTypesDialog dialog(&page->GetCustomSet(), false, page->Identification());
  ASSERT_TRUE(dialog.Create(page->GetSafeHwnd()));
  // Code 39 is already checked for both blocks, so its variant brings the refusal on. The message
  // gives the block's id, since the block has no field to take a name from.
  Control<QCheckBox>(&dialog, 1194)->setCheckState(Qt::Checked);
  EXPECT_FALSE(dialog.ValidateData());
  EXPECT_EQ(
      LastMessage(),
      Qel::CMessage("MSG_SH_NO_BARCODE_TYPES_INDISTINGUISHABLE_FOR_BLOCK", Qel::GetMessageText("MSG_SH_CHECK_CODE39"),
                    Qel::GetMessageText("MSG_SH_CODE39"), Qel::CUnicodeString(QString::number(first->GetId())))
          .Q());
  Control<QCheckBox>(&dialog, 1194)->setCheckState(Qt::Unchecked);
  Control<QCheckBox>(&dialog, 2261)->setCheckState(Qt::Checked);
  // Validation has to pass before saving; the shortcut evaluation keeps SaveData from running
  // after a refusal.
  ASSERT_TRUE(dialog.ValidateData() && dialog.SaveData());
  Choose(page, Anchor::IDC_ORIENTATION, BO_DownToTop);
  ASSERT_TRUE(sheet->ApplyChanges());
  // The first block keeps Code 128 and the second keeps EAN-8, while Data Matrix is added to both.
  EXPECT_EQ(GetBlockBarcodeRecognitionParams(first.Get())->GetBarcodeTypes(),
            BCT_Code39 | BCT_Code128 | BCT_DataMatrix);
  EXPECT_EQ(GetBlockBarcodeRecognitionParams(second.Get())->GetBarcodeTypes(), BCT_Code39 | BCT_EAN8 | BCT_DataMatrix);
  EXPECT_EQ(GetBlockBarcodeRecognitionParams(second.Get())->GetBarcodeOrientation(), int(BO_DownToTop));
  // The id is noted before reopening, because the blocks are then new objects and can be matched
  // by id alone.
  const int64_t id = first->GetId();
  Reopen();
  Qel::CPtr<ITemplateBlock> kept;
  for (int i = 0; i < blocks->GetCount(); ++i)
    if (blocks->GetAt(i)->GetId() == id) kept = blocks->GetAt(i);
  // Fatal, as the next line would otherwise use a null block.
  ASSERT_TRUE(kept);
  EXPECT_EQ(GetBlockBarcodeRecognitionParams(kept.Get())->GetBarcodeTypes(), BCT_Code39 | BCT_Code128 | BCT_DataMatrix);
}

TEST_F(BarcodePagesTest, TheLengthBoxGoesFromUndecidedToNoLengthToFifty) {
  // A maximum of 0 means no length. With 0 in A and 20 in B the box is partly checked and the edit
  // shows the placeholder.
  Field("A")->GetDataTypeParams()->GetTextValueDef()->SetMaxLength(0);
  Field("B")->GetDataTypeParams()->GetTextValueDef()->SetMaxLength(20);
  undo->Clear();
  Length* page = Open<Length>({"A", "B"});
  ASSERT_TRUE(page);
  QCheckBox* box = Control<QCheckBox>(page, Length::IDC_HAS_LENGTH);
  EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(Control<QLineEdit>(page, Length::IDC_LENGTH)->text(), Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION).Q());
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_FALSE(undo->CanUndo()) << "the lengths stay as they were";

  // The click must leave the undecided state for good: the box loses its third state, so the user
  // cannot return to it by clicking on.
  box->click();
  EXPECT_EQ(box->checkState(), Qt::Unchecked) << "the first click decides: no length";
  EXPECT_FALSE(box->isTristate());
  EXPECT_EQ(Control<QLineEdit>(page, Length::IDC_LENGTH)->text(), "0");
  EXPECT_FALSE(Enabled(page, Length::IDC_LENGTH));
  box->click();
  EXPECT_EQ(box->checkState(), Qt::Checked);
  // Checking the box again puts in 50 as the starting length, in place of the 0 shown while it was
  // off.
  EXPECT_EQ(Control<QLineEdit>(page, Length::IDC_LENGTH)->text(), "50");
  EXPECT_TRUE(Enabled(page, Length::IDC_LENGTH));

  // One above the upper limit, with the box checked, so the length is validated and the whole
  // Apply is refused.
  Control<QLineEdit>(page, Length::IDC_LENGTH)->setText("1001");
  EXPECT_FALSE(sheet->ApplyChanges()) << "outside 1 to 1000";
  box->click();  // unchecked: the length is not looked at
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(Field("A")->GetDataTypeParams()->GetTextValueDef()->GetMaxLength(), 0);
  EXPECT_EQ(Field("B")->GetDataTypeParams()->GetTextValueDef()->GetMaxLength(), 0);
  // Checked again to show that an accepted number does reach the fields: 12 is written where 0
  // stood.
  box->click();
  Control<QLineEdit>(page, Length::IDC_LENGTH)->setText("12");
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(Field("B")->GetDataTypeParams()->GetTextValueDef()->GetMaxLength(), 12);

  // The page reads its fields again when one changes under it.
  Field("A")->GetDataTypeParams()->GetTextValueDef()->SetMaxLength(30);
  // A now has 30 and B 12. The test calls nothing on the page in between, so the page itself must
  // follow changes made to its fields.
  EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
}

TEST_F(BarcodePagesTest, CheckmarkTextsAreCheckedTrimmedPerFieldAndKeptAfterReopening) {
  // The plain check mark page does not open for a mark inside a group; such a mark leads to the
  // group page instead.
  EXPECT_FALSE(Open<Marks>({"Small"})) << "a grouped check mark is its group's";
  // One mark says yes or no, the other has its own texts. The forms differ, so no radio button may
  // be checked, and the one pair of own texts is what the edits show.
  Mark("Paid")->SetValueForm(CVF_YesNo);
  Mark("Sent")->SetValueForm(CVF_OwnTexts);
  Mark("Sent")->SetCheckedText("Gone");
  Mark("Sent")->SetUncheckedText("Here");
  undo->Clear();
  Marks* page = Open<Marks>({"Paid", "Sent"});
  ASSERT_TRUE(page);
  for (Wex::UINT id : {Marks::IDC_DIGITS, Marks::IDC_YES_NO, Marks::IDC_TRUE_FALSE, Marks::IDC_OWN_TEXTS})
    EXPECT_FALSE(Control<QRadioButton>(page, id)->isChecked()) << id;
  EXPECT_EQ(Control<QLineEdit>(page, Marks::IDC_CHECKED_TEXT)->text(), "Gone") << "the texts of the own-text mark";
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_FALSE(undo->CanUndo()) << "forms differ: nothing written";

  Control<QRadioButton>(page, Marks::IDC_OWN_TEXTS)->click();
  EXPECT_TRUE(Enabled(page, Marks::IDC_CHECKED_TEXT));
  // The first pair is blank after trimming and the second becomes "Done" twice, so the comparison
  // has to be made on the trimmed texts.
  const struct {
    const char *checked, *unchecked, *message;
  } refused[] = {{"   ", "No", "MSG_SH_CHECKMARK_TEXT_IS_EMPTY"},
                 {" Done", "Done  ", "MSG_SH_CHECKMARK_TEXT_IS_THE_SAME"}};
  for (const auto& r : refused) {
    Control<QLineEdit>(page, Marks::IDC_CHECKED_TEXT)->setText(r.checked);
    Control<QLineEdit>(page, Marks::IDC_UNCHECKED_TEXT)->setText(r.unchecked);
    EXPECT_FALSE(sheet->ApplyChanges()) << r.checked;
    // Both fields would get the refused texts; the message names Paid because it was opened first.
    EXPECT_EQ(LastMessage(), Qel::CMessage(r.message, Qel::CUnicodeString("Paid")).Q()) << "the first field";
  }
  // Both refusals must come before any writing: not even the new form may have been set.
  EXPECT_FALSE(undo->CanUndo());
  Control<QLineEdit>(page, Marks::IDC_CHECKED_TEXT)->setText("  Done ");
  Control<QLineEdit>(page, Marks::IDC_UNCHECKED_TEXT)->setText("Open");
  ASSERT_TRUE(sheet->ApplyChanges());

  Reopen();
  for (const char* name : {"Paid", "Sent"}) {
    EXPECT_EQ(Mark(name)->GetValueForm(), int(CVF_OwnTexts)) << name;
    // Typed as "  Done ", stored without the blanks, and the same for both marks after being read
    // from the file.
    EXPECT_EQ(CheckmarkValueText(Field(name).Get(), true), "Done") << name;
    EXPECT_EQ(CheckmarkValueText(Field(name).Get(), false), "Open") << name;
  }
}

TEST_F(BarcodePagesTest, AMovedMarkTakesTheExportNameOfItsRowAndTheSpecialRowsNeverMove) {
  // Gives the marks the export names S, M and L, so that it can be seen whether a name travels
  // with its mark or stays with its row.
  for (const char* name : {"Small", "Medium", "Large"})
    Mark(name)->SetExportName(Qel::CUnicodeString(QString(name).left(1)));
  Field("Medium")->SetTitle("Middle");
  undo->Clear();
  EXPECT_EQ(Open<Group>({"Paid"}), nullptr) << "a stand-alone mark has no group page";
  Group* page = Open<Group>({"Medium"});
  ASSERT_TRUE(page) << "a grouped mark shows its group";
  // Three marks and two special rows after them; index 3 is the row for an empty selection.
  ASSERT_EQ(page->GetRows().size(), 5u);
  EXPECT_EQ(page->GetRows()[1].name.Q(), "Middle") << "the caption shows";
  QTableWidget* list = page->Marks();
  EXPECT_EQ(list->item(3, 0)->text(), "<" + Qel::GetMessageText("MSG_SH_EMPTY_SELECTION_CHOICE").Q() + ">");
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_FALSE(undo->CanUndo()) << "an unchanged Apply writes nothing";

  page->SelectRow(0);
  page->DoUpdateUI();
  EXPECT_FALSE(Enabled(page, Group::IDC_UP));
  EXPECT_TRUE(Enabled(page, Group::IDC_DOWN));
  // Swaps Small and Medium, and the selection goes along with the moved row to index 1.
  page->OnDown();
  EXPECT_EQ(page->SelectedRow(), 1);
  // Row 2 is the last mark. Moving down is disabled there because row 3 is already a special one,
  // just as moving up is disabled on row 3 itself.
  page->SelectRow(2);
  page->DoUpdateUI();
  EXPECT_FALSE(Enabled(page, Group::IDC_DOWN)) << "nothing moves past the special rows";
  page->SelectRow(3);
  page->DoUpdateUI();
  EXPECT_FALSE(Enabled(page, Group::IDC_UP));
  EXPECT_TRUE(Enabled(page, Group::IDC_NAMES));
  // Renamed in place: trimmed, and an empty name gives the mark's own back.
  list->item(0, 0)->setText("  Mid  ");
  EXPECT_EQ(page->GetRows()[0].name.Q(), "Mid");
  // Row 1 holds Small since the move, so a blank caption turns back into "Small".
  list->item(1, 0)->setText("   ");
  EXPECT_EQ(page->GetRows()[1].name.Q(), "Small");
  Control<QCheckBox>(page, Group::IDC_SEVERAL_ALLOWED)->setCheckState(Qt::Checked);
  ASSERT_TRUE(sheet->ApplyChanges());

  const Qel::CPtr<ITemplateNode> size = Field("Size");
  EXPECT_EQ(size->GetChildren()->GetAt(0)->GetName().Q(), "Medium");
  EXPECT_EQ(size->GetChildren()->GetAt(1)->GetName().Q(), "Small");
  // Export names belong to the positions: row 0 had S and row 1 had M. After the swap Medium
  // stands in row 0 and gets S, and Small gets M.
  EXPECT_EQ(Mark("Medium")->GetExportName().Q(), "S") << "the moved mark exports its row's name";
  EXPECT_EQ(Mark("Small")->GetExportName().Q(), "M");
  EXPECT_EQ(Field("Medium")->GetTitle().Q(), "Mid");
  EXPECT_EQ(Field("Small")->GetTitle().Q(), "") << "its own name needs no caption";
  // The flags follow the children's present order, so the first one is Medium, which now exports
  // as S.
  EXPECT_EQ(CheckmarkGroupValueText(size.Get(), {true, false, false}), "S");
  // Allowing several marks is stored as a maximum count without a practical limit.
  EXPECT_EQ(GetCheckmarkGroupDataType(size.Get())->GetMaxCount(), INT_MAX);
  // Order, captions, export names and the option are taken back together by this one call.
  undo->Undo();
  EXPECT_FALSE(undo->CanUndo()) << "the whole Apply is one step";
  EXPECT_EQ(Field("Size")->GetChildren()->GetAt(0)->GetName().Q(), "Small");

  // Two groups: one row says so and only the options are written.
  const Qel::CPtr<ITemplateBlock> colour =
      blocks->CreateField(TNT_CheckmarkGroup, {Qel::CRect(20, 200, 200, 290)}, "Colour");
  colour->GetChildBlocks()->CreateField(TNT_Checkmark, {Qel::CRect(30, 210, 50, 230)}, "Red");
  const Qel::CPtr<ITemplateNode> other = colour->GetField();
  // Rows of two groups cannot be merged, so the list shows one placeholder row and its names
  // button stays disabled.
  page = Open<Group>({"Size", "Colour"});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->Marks()->rowCount(), 1);
  EXPECT_EQ(page->Marks()->item(0, 0)->text(), Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION).Q());
  page->SelectRow(0);
  page->DoUpdateUI();
  EXPECT_FALSE(Enabled(page, Group::IDC_NAMES));
  Control<QCheckBox>(page, Group::IDC_WARNINGS)->setCheckState(Qt::Checked);
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_TRUE(GetCheckmarkGroupDataType(other.Get())->GetTreatErrorsAsWarnings());
  // The undo above restored the order Small, Medium, Large, and writing the option for both groups
  // must not disturb it.
  EXPECT_EQ(Field("Size")->GetChildren()->GetAt(0)->GetName().Q(), "Small") << "no marks written";
}

TEST_F(BarcodePagesTest, TheNamesDialogRefusesAnEmptyExportNameOfAMarkButNotOfASpecialRow) {
  // A row holds its name, its export name and the mark's node. The node is what sets a mark apart
  // from a special row, which has none.
  CCheckmarkRow mark{"Small", "S", Field("Small")};
  CCheckmarkNamesDialog dialog(&mark);
  ASSERT_TRUE(dialog.Create(&host));
  dialog.SetDlgItemText(CCheckmarkNamesDialog::IDC_EXPORT_NAME, "   ");
  EXPECT_FALSE(dialog.ValidateData());
  // The blanks are trimmed first, so three of them count as length 0, below the minimum of 1.
  EXPECT_EQ(LastMessage(),
            Qel::CMessage("MSG_SH_INCORRECT_LENGTH_TEXT", Qel::CUnicodeString("1"), Qel::CUnicodeString("256")).Q());
  // One character more than the longest name accepted, 256.
  dialog.SetDlgItemText(CCheckmarkNamesDialog::IDC_EXPORT_NAME, Qel::CUnicodeString(QString(257, 'x')));
  EXPECT_FALSE(dialog.ValidateData());
  dialog.SetDlgItemText(CCheckmarkNamesDialog::IDC_NAME, "");
  dialog.SetDlgItemText(CCheckmarkNamesDialog::IDC_EXPORT_NAME, " SM ");
  ASSERT_TRUE(dialog.ValidateData() && dialog.SaveData());
  EXPECT_EQ(mark.name.Q(), "Small") << "an empty name is the mark's own";
  EXPECT_EQ(mark.exportName.Q(), "SM");

  CCheckmarkRow special{"<none>", "x", {}};
  CCheckmarkNamesDialog second(&special);
  ASSERT_TRUE(second.Create(&host));
  // The name of a special row is fixed, so its edit is disabled and only the export name can be
  // changed, even to nothing.
  EXPECT_FALSE(second.GetDlgItem(CCheckmarkNamesDialog::IDC_NAME)->isEnabled());
  second.SetDlgItemText(CCheckmarkNamesDialog::IDC_EXPORT_NAME, "");
  ASSERT_TRUE(second.ValidateData() && second.SaveData());
  EXPECT_EQ(special.exportName.Q(), "");
  EXPECT_EQ(special.name.Q(), "<none>");
}

TEST_F(BarcodePagesTest, TheAutomaticKindIsRefusedOnAFlexiblePageAndNeverKeepsTheOption) {
  // The mark inside the group stands for its group here, so what is applied goes to Paid and to
  // Size, as the checks read it.
  MarkReading* page = Open<MarkReading>({"Paid", "Small"});
  ASSERT_TRUE(page) << "a mark and a group";
  Choose(page, MarkReading::IDC_TYPE, CMT_Square);
  Control<QCheckBox>(page, MarkReading::IDC_TYPE_OPTION)->setCheckState(Qt::Checked);
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_TRUE(GetCheckmarkReading(Field("Paid").Get())->GetTypeOption());
  EXPECT_EQ(GetCheckmarkReading(Field("Size").Get())->GetCheckmarkType(), int(CMT_Square)) << "the group";
  // The option is still checked when the kind changes. Apply has to clear it in the field and not
  // merely disable the box.
  Choose(page, MarkReading::IDC_TYPE, CMT_Auto);
  EXPECT_FALSE(Enabled(page, MarkReading::IDC_TYPE_OPTION));
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(GetCheckmarkReading(Field("Paid").Get())->GetCheckmarkType(), int(CMT_Auto));
  EXPECT_FALSE(GetCheckmarkReading(Field("Paid").Get())->GetTypeOption()) << "forced off for the automatic kind";

  auto* section = dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->GetAt(0).Get());
  // Once the description is applied the page counts as flexible, which is the condition for the
  // refusal below; before it the automatic kind was accepted.
  section->LoadFlexibleDescriptionText("flexible-layout 1\nfield text Amount\n");
  section->ApplyFlexibleDescription();
  ASSERT_TRUE(section->HasFlexibleDescription());
  page = Open<MarkReading>({"Paid"});
  ASSERT_TRUE(page);
  // Applied first so that the field holds a kind other than the automatic one, which it had from
  // before. A refused Apply can then be seen to leave it alone.
  Choose(page, MarkReading::IDC_TYPE, CMT_Empty);
  ASSERT_TRUE(sheet->ApplyChanges());
  Choose(page, MarkReading::IDC_TYPE, CMT_Auto);
  EXPECT_FALSE(sheet->ApplyChanges());
  EXPECT_EQ(LastMessage(), Qel::GetMessageText("MSG_SH_MORLANE_PAGE_UNABLE_AUTO_CHECKMARK").Q());
  EXPECT_EQ(GetCheckmarkReading(Field("Paid").Get())->GetCheckmarkType(), int(CMT_Empty));
}

TEST_F(BarcodePagesTest, AServiceFieldsSourceNeedsANameOnlyForParametersAndANumberFallsBackToText) {
  EXPECT_FALSE(Open<Source>({"Name"})) << "a read field has no source";
  Source* page = Open<Source>({"Origin"});
  ASSERT_TRUE(page);
  // The source was set to the batch name while the project was built. It is text and needs no
  // name, so both controls are off.
  EXPECT_EQ(page->SelectedSource(), SS_BatchName);
  EXPECT_FALSE(Enabled(page, Source::IDC_NUMBER));
  EXPECT_FALSE(Enabled(page, Source::IDC_NAME));
  // A page count can be kept as a number, so the choice becomes available; the next source is
  // numeric too and keeps it.
  Choose(page, Source::IDC_SOURCE, SS_BatchPageCount);
  EXPECT_TRUE(Enabled(page, Source::IDC_NUMBER));
  Control<QRadioButton>(page, Source::IDC_NUMBER)->click();
  Choose(page, Source::IDC_SOURCE, SS_DocumentNumber);
  EXPECT_TRUE(Control<QRadioButton>(page, Source::IDC_NUMBER)->isChecked()) << "a count keeps the number";
  // A document property offers no number, so the page itself moves the choice to text, and that is
  // the data type found after reopening.
  Choose(page, Source::IDC_SOURCE, SS_DocumentProperty);
  EXPECT_TRUE(Control<QRadioButton>(page, Source::IDC_TEXT)->isChecked()) << "falls back to text";
  Control<QLineEdit>(page, Source::IDC_NAME)->setText("   ");
  EXPECT_FALSE(sheet->ApplyChanges()) << "blanks alone name no parameter";
  EXPECT_EQ(LastMessage(), Qel::GetMessageText("MSG_SH_REGISTRATION_PARAMETER_NAME_IS_EMPTY").Q());
  // The name is trimmed before it is stored: " Customer " is read back as "Customer".
  Control<QLineEdit>(page, Source::IDC_NAME)->setText(" Customer ");
  ASSERT_TRUE(sheet->ApplyChanges());
  Reopen();
  const Qel::CPtr<IServiceFieldSource> source = GetServiceFieldSource(Field("Origin").Get());
  EXPECT_EQ(source->GetServiceSource(), int(SS_DocumentProperty));
  EXPECT_EQ(source->GetServiceSourceName().Q(), "Customer");
  EXPECT_EQ(Field("Origin")->GetDataType(), int(FVT_Text));
}

TEST_F(BarcodePagesTest, AMemberRenamedInPlaceIsOneUndoStepAtOnceAndRefusalsKeepItsName) {
  Columns* page = Open<Columns>({"Lines"});
  ASSERT_TRUE(page);
  ASSERT_EQ(page->GetMembers().GetSize(), 3);
  EXPECT_FALSE(Open<Members>({"Lines"})) << "a table has no group page";
  // The failed attempt for the group page replaced the sheet, so the columns page is opened again
  // before its list is used.
  page = Open<Columns>({"Lines"});
  QTableWidget* list = page->Members();
  // Four reasons to refuse a name, in order: a sibling already has it, it holds a character that
  // is not allowed, it is empty after trimming, and it is one character over 256.
  const struct {
    QString typed;
    QString message;
  } refused[] = {
      {"Price", Qel::GetMessageText("MSG_SH_TEMPLATE_BLOCK_NAME_ALREADY_EXISTS").Q()},
      {"Qty;", Qel::GetMessageText("MSG_SH_INVALID_FIELD_NAME").Q()},
      {"   ", Qel::CMessage("MSG_SH_INCORRECT_LENGTH_TEXT", Qel::CUnicodeString("1"), Qel::CUnicodeString("256")).Q()},
      {QString(257, 'q'),
       Qel::CMessage("MSG_SH_INCORRECT_LENGTH_TEXT", Qel::CUnicodeString("1"), Qel::CUnicodeString("256")).Q()},
  };
  for (const auto& r : refused) {
    // Setting the item's text has the effect of an edit in place: the rename is tried at once, and
    // a refusal puts "Qty" back, so each case starts from the same state.
    list->item(0, 0)->setText(r.typed);
    EXPECT_EQ(LastMessage(), r.message) << r.typed.left(10).toStdString();
    EXPECT_EQ(list->item(0, 0)->text(), "Qty") << "the old name stays";
  }
  EXPECT_FALSE(undo->CanUndo());
  // Reads the button's present label on each call, to compare it before and after the rename.
  const auto cancelText = [this] {
    for (auto* button : sheet->GetSafeHwnd()->findChildren<QPushButton*>())
      if (Wex::GetDlgCtrlID(button) == Wex::UINT(Qel::IDCANCEL)) return button->text();
    return QString();
  };
  const QString cancel = cancelText();
  list->item(0, 0)->setText("  Buyer's qty ");
  // The same node is found under the new, trimmed name, so the member was renamed and not
  // replaced.
  EXPECT_EQ(Field("Buyer's qty").Get(), page->GetMembers()[0].Get()) << "written at once, apostrophe allowed";
  EXPECT_NE(cancelText(), cancel) << "Cancel no longer takes anything back: it reads Close";
  ASSERT_TRUE(undo->CanUndo());
  undo->Undo();
  EXPECT_FALSE(undo->CanUndo()) << "one step";
  EXPECT_TRUE(Field("Qty"));
  // The list shows the old name without any call to the page, so it follows changes in its
  // members.
  EXPECT_EQ(list->item(0, 0)->text(), "Qty") << "the list follows the undo";

  // Columns can be edited together, unlike a group's members, where selecting a second row drops
  // the first.
  list->selectAll();
  page->DoUpdateUI();
  EXPECT_TRUE(Enabled(page, Columns::IDC_PROPERTIES));
  // Returns the sheet without running it, so the test can create it and ask its first page for the
  // objects it edits.
  std::unique_ptr<CSettingsDialog> nested = page->MakeMemberSheet();
  ASSERT_TRUE(nested) << "three columns together";
  ASSERT_TRUE(nested->Create(&host));
  CSettingsObjects edited;
  nested->GetSettingsPage(0)->GetObjects(edited);
  EXPECT_EQ(edited.GetSize(), 3);

  Members* fields = Open<Members>({"Address"});
  ASSERT_TRUE(fields);
  fields->Members()->selectRow(0);
  fields->Members()->selectRow(1);
  EXPECT_EQ(fields->SelectedRows(), std::vector<int>{1}) << "one member at a time";
  EXPECT_TRUE(Enabled(fields, Members::IDC_PROPERTIES));
  // The same table given twice counts once: three members, not the single placeholder row of two
  // different tables.
  EXPECT_EQ(Open<Columns>({"Lines", "Lines"})->GetMembers().GetSize(), 3);
  Qel::CPtr<ITemplateNode> second = Field("Lines")->GetParent()->GetChildren()->CreateNode(TNT_Table, "More");
  Columns* two = Open<Columns>({"Lines", "More"});
  ASSERT_TRUE(two);
  EXPECT_EQ(two->Members()->rowCount(), 1);
  // The placeholder row stands for no member, so it must not be open to renaming.
  EXPECT_FALSE(two->Members()->item(0, 0)->flags() & Qt::ItemIsEditable);
  ASSERT_TRUE(sheet->ApplyChanges());
}

}  // namespace QV_FILE_NS
