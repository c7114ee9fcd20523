// The section pickers over a real project's definitions, and the text-type chooser with its summary.

#include "Dialogs/Common/SelectSectionDialogs.h"
#include "Dialogs/Common/SelectTextTypesDialog.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "QelMessage.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Tests the dialogs that choose a section from a tree of definitions, and the dialog that edits
// text types and a pattern file. The section tests fill a temporary project with named
// definitions, compare the tree as indented lines, then move the current item and read the chosen
// section back. The text-type tests pass a setting that records both values and whether the edited
// blocks agree on them. They check its one-line summary, then run it through several dialogs in a
// row, each starting from what the one before saved.
struct CSectionPickerProject {
  CSectionPickerProject() {
    RegisterEngineClasses();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "Sections", 0);
  }
  ~CSectionPickerProject() { project->CloseProject(); }
  // A definition whose sections have the names given, in that order.
  Qel::CPtr<IDocumentTemplate> Add(const QString& name, const QStringList& sections) {
    const Qel::CPtr<IDocumentTemplate> definition =
        project->GetDocumentDefinitions()->AddNew(Qel::CUnicodeString(name));
    const Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    for (int i = 0; i < sections.size(); i++) {
      // A new definition may already have sections. Those are renamed first and only the rest are
      // created, so with one present and two names given, the first is renamed and the second
      // added.
      if (i < nodes->GetCount())
        nodes->GetAt(i)->SetName(Qel::CUnicodeString(sections[i]));
      else
        nodes->CreateNode(TNT_Section, Qel::CUnicodeString(sections[i]));
    }
    return definition;
  }
  Qel::CPtr<IProject> project;
};

// Reads two levels only, definitions and their sections; two leading spaces mark a section.
QStringList SectionPickerTree(QTreeWidget* tree) {
  QStringList lines;
  for (int i = 0; i < tree->topLevelItemCount(); i++) {
    QTreeWidgetItem* top = tree->topLevelItem(i);
    lines << top->text(0);
    for (int c = 0; c < top->childCount(); c++) lines << "  " + top->child(c)->text(0);
  }
  return lines;
}

QString MultipleText() { return Qel::CMessage("MSG_SH_MULTIPLE_SELECTION").Q(); }

}  // namespace

TEST(SectionPickers, TheImportTreeLeavesOutTheEditedDefinitionAndSortsDefinitionsOnly) {
  CSectionPickerProject p;
  const Qel::CPtr<IDocumentTemplate> edited = p.Add("Invoice", {"Main"});
  p.Add("Order", {"Zeta", "Alpha"});
  const Qel::CPtr<IDocumentTemplate> claim = p.Add("Claim", {"Front", "Back"});
  // The second argument is the id of the definition being edited, which must not be offered as a
  // source.
  CImportSectionDlg dialog(p.project->GetDocumentDefinitions().Get(), edited->GetId(), nullptr);
  // Order was added before Claim but is listed after it, while Zeta stays before Alpha:
  // definitions are sorted by name, sections keep their own order.
  EXPECT_EQ(SectionPickerTree(dialog.GetTree()),
            (QStringList{"Claim", "  Front", "  Back", "Order", "  Zeta", "  Alpha"}));
  // The first section of the first definition is current from the start, which is why OK is
  // enabled at once.
  EXPECT_EQ(dialog.GetTree()->currentItem()->text(0), "Front");
  EXPECT_TRUE(dialog.GetOkButton()->isEnabled());
  // A definition is no choice.
  dialog.GetTree()->setCurrentItem(dialog.GetTree()->topLevelItem(1));
  EXPECT_FALSE(dialog.GetOkButton()->isEnabled());
  // The signal is emitted by hand in place of a mouse double click, and the dialog's result is
  // checked straight after it.
  emit dialog.GetTree()->itemDoubleClicked(dialog.GetTree()->topLevelItem(1), 0);
  EXPECT_EQ(dialog.result(), 0) << "a double click on a definition does not choose";
  // A double click on a section chooses it.
  QTreeWidgetItem* back = dialog.GetTree()->topLevelItem(0)->child(1);
  // Emitting the signal does not move the current item as a real double click would, so it is set
  // first.
  dialog.GetTree()->setCurrentItem(back);
  emit dialog.GetTree()->itemDoubleClicked(back, 0);
  EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
  ASSERT_TRUE(dialog.GetSection());
  EXPECT_EQ(dialog.GetSection()->GetName().Q(), "Back");
  // Section names need not be unique across definitions, so the owner is checked by its id as
  // well.
  EXPECT_EQ(dialog.GetSection()->GetDefinition()->GetId(), claim->GetId());
  EXPECT_EQ(dialog.GetSectionName().Q(), "Back");

  // Only the edited definition: nothing to choose.
  CSectionPickerProject alone;
  const Qel::CPtr<IDocumentTemplate> only = alone.Add("Invoice", {"Main"});
  // With its only definition left out the tree is empty, and the dialog must cope with having no
  // current item.
  CImportSectionDlg empty(alone.project->GetDocumentDefinitions().Get(), only->GetId(), nullptr);
  EXPECT_EQ(empty.GetTree()->topLevelItemCount(), 0);
  EXPECT_FALSE(empty.GetOkButton()->isEnabled());
}

TEST(SectionPickers, ASectionRemovedAfterTheTreeWasFilledIsNoChoiceAndTheGeneralPickerSkipsDisabledOnes) {
  CSectionPickerProject p;
  p.Add("Order", {"Zeta", "Alpha"});
  const Qel::CPtr<IDocumentTemplate> claim = p.Add("Claim", {"Front", "Back"});
  const Qel::CPtr<IDocumentTemplate> old = p.Add("Old", {"Only"});
  old->SetDisabled(true);
  // The preselected definition is the first one added, Order, although the sorted tree shows it
  // second. The disabled definition must not appear at all.
  CSelectTemplateDlg dialog(p.project->GetDocumentDefinitions().Get(),
                            p.project->GetDocumentDefinitions()->GetAt(0)->GetId(), false, nullptr);
  EXPECT_EQ(SectionPickerTree(dialog.GetTree()),
            (QStringList{"Claim", "  Front", "  Back", "Order", "  Zeta", "  Alpha"}));
  EXPECT_EQ(dialog.GetTree()->currentItem()->text(0), "Zeta") << "the first section of the preselected definition";
  QTreeWidgetItem* back = dialog.GetTree()->topLevelItem(0)->child(1);
  dialog.GetTree()->setCurrentItem(back);
  const Qel::CPtr<ITemplateNodes> sections = claim->GetTemplateNodes();
  // The section is deleted behind the open dialog, whose tree still shows its item as the current
  // one.
  sections->DeleteNodes({sections->FindByName("Back")});
  dialog.accept();
  // The section is looked up again on accepting, so a stale item gives null and not a deleted
  // section.
  EXPECT_FALSE(dialog.GetSection());
  // Here the third argument is true, which limits the tree to published definitions, and -1 takes
  // the place of a definition id.
  CSelectTemplateDlg published(p.project->GetDocumentDefinitions().Get(), -1, true, nullptr);
  EXPECT_EQ(published.GetTree()->topLevelItemCount(), 0) << "nothing is published in a new project";
}

TEST(TextTypes, TheSummaryNamesTypesInTheirOrderOrSaysTheyDiffer) {
  const QString printed = Qel::CMessage("MSG_SH_TEXT_TYPE_NORMAL").Q();
  const QString hand = Qel::CMessage("MSG_SH_TEXT_TYPE_HANDPRINT").Q();
  const auto typesLine = [](const QString& types) {
    return Qel::CMessage("MSG_SH_TEXT_TYPES_DESCRIPTION", Qel::CUnicodeString(types)).Q();
  };
  const auto patternLine = [](const QString& path) {
    return Qel::CMessage("MSG_SH_USER_PATTERN_FILE", Qel::CUnicodeString(path)).Q();
  };
  // The setting's values are, in order: pattern path, whether the path is agreed, whether a
  // pattern is used, whether that use is agreed, the type bits, and a mask of the agreed bits. For
  // example, 16 | 1 names printed text before handprint, and the mask 0xFFFFFFFE leaves bit 1
  // undecided, so the types read as differing. Use of a pattern without a path adds nothing to the
  // line, and no types at all give an empty one.
  const struct {
    const char* what;
    CTextTypeSetting setting;
    QString summary;
  } cases[] = {
      {"handprint only", {{}, true, false, true, 16, 0xFFFFFFFF}, typesLine(hand)},
      {"printed first", {{}, true, false, true, 16 | 1, 0xFFFFFFFF}, typesLine(printed + ", " + hand)},
      {"types differ", {{}, true, false, true, 1, 0xFFFFFFFE}, typesLine(MultipleText())},
      {"pattern", {"/p/a.ptn", true, true, true, 1, 0xFFFFFFFF}, typesLine(printed) + "; " + patternLine("/p/a.ptn")},
      {"pattern path differs",
       {{}, false, true, true, 1, 0xFFFFFFFF},
       typesLine(printed) + "; " + patternLine(MultipleText())},
      {"pattern use differs", {{}, true, false, false, 1, 0xFFFFFFFF}, typesLine(printed) + "; " + MultipleText()},
      {"pattern without a path", {{}, true, true, true, 1, 0xFFFFFFFF}, typesLine(printed)},
      {"no types", {{}, true, false, true, 0, 0xFFFFFFFF}, QString()},
  };
  for (const auto& c : cases) EXPECT_EQ(c.setting.FormatTextTypesDescription().Q(), c.summary) << c.what;
}

TEST(TextTypes, TheDialogKeepsUndecidedValuesAndRefusesNoTypeOrAMissingPatternFile) {
  Qel::CScriptedMessageHandler boxes;
  // Sends message boxes to the recorder above for as long as this object lives, so a refused save
  // can be checked without a user.
  Qel::CMessageHandlerSwitcher use(&boxes);
  // Two blocks that disagree on typewriter and on the pattern file.
  CTextTypeSetting setting{{}, false, true, true, 1 | 2, 0xFFFFFFFF & ~2u};
  {
    CSelectTextTypesDlg dialog(nullptr, &setting);
    // Bit 2 is set in the types but cleared in the mask, and the mask decides: the box is shown as
    // undecided, not as ticked.
    EXPECT_EQ(dialog.TypeBox(2)->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(dialog.PatternEdit()->text(), MultipleText());
    EXPECT_TRUE(dialog.BrowseButton()->isEnabled());
    dialog.TypeBox(1)->setCheckState(Qt::Unchecked);
    dialog.TypeBox(16)->setCheckState(Qt::Checked);
    EXPECT_TRUE(dialog.SaveData()) << "the undecided box counts as chosen and the mixed path passes";
  }
  // The undecided box was not touched, so its bit stays cleared in the mask after saving.
  EXPECT_EQ(setting.definedMask, 0xFFFFFFFF & ~2u);
  // Bit 2 is left out of the comparison because its value means nothing while undecided. Of the
  // others, 1 was unticked and 16 ticked, which leaves 16.
  EXPECT_EQ(setting.textTypes & ~2u, 16u);
  EXPECT_FALSE(setting.userPatternFileDefined);
  {
    CSelectTextTypesDlg dialog(nullptr, &setting);
    // Unticks the undecided box too; left as it was, it would count as a chosen type and the save
    // would pass.
    for (const auto& type : CSelectTextTypesDlg::TextTypes()) dialog.TypeBox(type.bit)->setCheckState(Qt::Unchecked);
    boxes.Clear();
    EXPECT_FALSE(dialog.SaveData());
    ASSERT_EQ(boxes.Records().size(), 1u);
    EXPECT_EQ(boxes.Records()[0].text.Q(), Qel::CMessage("MSG_SH_GROUP_TEXT_TYPE_EMPTY").Q());
    // With one type ticked, the pattern file is the only reason left for a refusal.
    dialog.TypeBox(1)->setCheckState(Qt::Checked);
    // Not a usable pattern file: missing, a folder.
    for (const QString& bad : {QvTest::NewTempDir() + "/none.ptn", QvTest::NewTempDir()}) {
      dialog.PatternEdit()->setText(bad);
      // Cleared before each attempt, so the count below belongs to this save alone.
      boxes.Clear();
      EXPECT_FALSE(dialog.SaveData()) << bad.toStdString();
      ASSERT_EQ(boxes.Records().size(), 1u);
      EXPECT_EQ(boxes.Records()[0].text.Q(), Qel::CMessage("MSG_SH_USER_PATTERN_FILE_NOT_EXISTS").Q());
    }
    const QString good = QvTest::NewTempDir() + "/digits.ptn";
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0123456789\n");
    // Closed before the dialog looks at it, so that the contents are written out.
    f.close();
    dialog.PatternEdit()->setText(good);
    EXPECT_TRUE(dialog.SaveData());
    // Comes after the save and is not saved itself, so it affects the Browse button but not the
    // setting checked below.
    dialog.UsePatternBox()->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(dialog.BrowseButton()->isEnabled());
  }
  // Saving a real path settles the earlier disagreement about the pattern file.
  EXPECT_TRUE(setting.userPatternFileDefined);
  EXPECT_EQ(setting.textTypes & 1u, 1u);
  // Cancel leaves the setting as it was.
  const CTextTypeSetting before = setting;
  {
    CSelectTextTypesDlg dialog(nullptr, &setting);
    dialog.TypeBox(64)->setCheckState(Qt::Checked);
    // The tick on 64 exists only in the dialog's controls until it is saved, so rejecting must
    // leave the type bits equal to the copy.
    dialog.reject();
  }
  EXPECT_EQ(setting.textTypes, before.textTypes);
}

}  // namespace QV_FILE_NS
