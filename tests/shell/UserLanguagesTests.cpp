// The recognition languages users make, kept with their document definition in a real project file: made, renamed,
// changed through an editable copy and deleted, each one change of the definition; kept after reopening; a compound
// language follows the simple ones it is made of; the definition's settings keep them; a damaged list is refused.

#include "EngineDefinitionSettings.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineUndo.h"
#include "EngineUserLanguages.h"
#include "Linvo.h"
#include "TestSupport.h"

#include "QelError.h"

#include <gtest/gtest.h>

namespace FormsController {
// The definition's stored settings text, written as another writer would (Definitions.cpp).
QString ReadDefinitionSettingsText(IDocumentTemplate* definition);
// Both functions are declared by hand, so name, parameters and namespace have to match their
// definitions or the tests no longer link.
void WriteDefinitionSettingsText(IDocumentTemplate* definition, const QString& text);
}  // namespace FormsController

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// A language with a single locale id that belongs to the definition and not to one field. The
// alphabet is the same text that GetCharSet returns for set 0.
CFieldLanguage Simple(const QString& name, uint16_t id, const QString& alphabet = QStringLiteral("abc")) {
  CFieldLanguage l;
  l.name = name;
  l.fieldLanguage = false;
  l.languageId = id;
  l.alphabet = alphabet;
  return l;
}

// The members are copies of the simple languages' values, not links to their objects. No language
// id is set here: LanguageIds gathers the ids from the members.
CFieldLanguage Compound(const QString& name, std::vector<CFieldLanguage> members) {
  CFieldLanguage l;
  l.name = name;
  l.fieldLanguage = false;
  l.group = true;
  l.members = std::move(members);
  return l;
}

// Names in the order of the engine's own list, which is the order of adding and not the sorted
// order of the windows.
QStringList Names(IUserLanguages* languages) {
  QStringList names;
  for (int i = 0; i < languages->GetCount(); ++i) names << languages->GetAt(i)->GetName().Q();
  return names;
}

// Gives each test a project on disk with one definition, "Order". The definition is released
// before its project is closed, both at the end and when reopening.
class UserLanguages : public ::testing::Test {
protected:
  void SetUp() override {
    // The engine's classes have to be registered before CreateObject can make one from its name.
    RegisterEngineClasses();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "Forms", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Order");
  }
  void TearDown() override {
    definition = nullptr;
    // TearDown runs even when SetUp has failed, so there may be no project to close.
    if (project) project->CloseProject();
  }
  // Closes the project and opens it from disk with a new object, so that what is read afterwards
  // was really stored. The path has to be fetched while the project is still open. Languages
  // opened earlier belong to the old definition; a test that goes on with the list calls
  // OpenUserLanguages again.
  void Reopen() {
    const Qel::CUnicodeString path = project->GetPath();
    definition = nullptr;
    project->CloseProject();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->OpenProject(path);
    definition = project->GetDocumentDefinitions()->GetAt(0);
  }
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
};

}  // namespace

TEST_F(UserLanguages, MadeChangedAndRenamedLanguagesAreKeptAfterReopeningAndEachChangeIsOneUndoStep) {
  const uint16_t german = Linvo::Languages::GetId("GermanStandard");
  Qel::CPtr<IDefinitionUserLanguages> languages = OpenUserLanguages(definition.Get());
  EXPECT_EQ(languages->GetCount(), 0);
  Qel::CPtr<IUndoStack> undo = definition->GetUndoStack();
  // Drops the steps recorded while the definition was made, so that the two changes below are the
  // whole history and CanUndo must be false after two undos.
  undo->Clear();
  Qel::CPtr<ILanguage> parts = languages->AddLanguage(Simple(" Parts ", german, "zyx"));
  EXPECT_EQ(parts->GetName().Q(), "Parts") << "trimmed";
  // The copy is a plain value: changing it touches neither the language nor the stored settings
  // until CommitCopy writes everything as one change.
  CFieldLanguage copy = languages->GetEditableCopy(parts.Get());
  copy.expression = QStringLiteral("[a-z]{1-}");
  copy.words = {QStringLiteral("Zahnrad"), QStringLiteral("Nabe")};
  copy.userDictionary = true;
  // Sets 7 and 3 are filled out of order and with gaps between them, so that after reopening each
  // must be found under its own number.
  SetCharSet(copy, 7, QStringLiteral("#"));
  SetCharSet(copy, 3, QStringLiteral("-"));
  languages->CommitCopy(parts.Get(), copy);
  // The same object shows the committed value.
  EXPECT_EQ(LanguageValueOf(parts.Get()).words.size(), 2u);
  // One step per change: the commit undoes alone, then the making.
  ASSERT_TRUE(undo->CanUndo());
  undo->Undo();
  // The first undo takes back the words but leaves the language itself; the second removes the
  // language.
  EXPECT_TRUE(GetDefinitionUserLanguages(definition.Get()).at(0).words.empty());
  undo->Undo();
  EXPECT_TRUE(GetDefinitionUserLanguages(definition.Get()).empty());
  EXPECT_FALSE(undo->CanUndo());
  // Two redos bring back the making and then the commit, so that the reopened project has the full
  // language to show.
  undo->Redo();
  undo->Redo();
  // Lets go of the undo stack before Reopen closes the project it came from.
  undo = nullptr;

  Reopen();
  languages = OpenUserLanguages(definition.Get());
  ASSERT_EQ(Names(languages.Get()), QStringList{"Parts"});
  const CFieldLanguage kept = LanguageValueOf(languages->GetAt(0).Get());
  EXPECT_EQ(kept.languageId, german);
  // Set 0 is the alphabet, kept in the order given: sorting is done by the windows, not by the
  // engine.
  EXPECT_EQ(GetCharSet(kept, 0), "zyx");
  EXPECT_EQ(GetCharSet(kept, 7), "#");
  EXPECT_EQ(GetCharSet(kept, 3), "-");
  EXPECT_EQ(kept.expression, "[a-z]{1-}");
  EXPECT_EQ(kept.words, (std::vector<QString>{"Zahnrad", "Nabe"}));
  EXPECT_FALSE(IsPredefinedLanguage(languages->GetAt(0).Get()));
  // So do the definition's presets that the data-type settings search.
  ASSERT_EQ(GetDefinitionUserLanguages(definition.Get()).size(), 1u);
  EXPECT_FALSE(GetDefinitionUserLanguages(definition.Get())[0].fieldLanguage);

  // The definition's own settings, written afterwards, keep the languages.
  CDefinitionSettings settings = GetDefinitionSettings(definition.Get());
  settings.note = QStringLiteral("checked");
  // The languages lie in the same stored text as these settings, so writing the settings must
  // carry the list along and not replace it.
  SetDefinitionSettings(definition.Get(), settings);
  EXPECT_EQ(GetDefinitionUserLanguages(definition.Get()).size(), 1u);
}

TEST_F(UserLanguages, ANameAnyLanguageHasIsRefusedWithoutRegardToCase) {
  Qel::CPtr<IDefinitionUserLanguages> languages = OpenUserLanguages(definition.Get());
  Qel::CPtr<ILanguage> mine = languages->AddLanguage(Simple("Mine", 0x0409));
  languages->AddLanguage(Simple("Other", 0x0409));
  // A predefined name is taken in upper case, so that the clash with the built-in languages is
  // also tested without regard to case.
  const QString predefined = ProjectLanguages().front().name;
  for (const QString& taken : {QStringLiteral("mine"), QStringLiteral("OTHER"), predefined.toUpper()}) {
    SCOPED_TRACE(taken.toStdString());
    EXPECT_THROW(languages->AddLanguage(Simple(taken, 0x0409)), Qel::CError);
  }
  CFieldLanguage renamed = languages->GetEditableCopy(mine.Get());
  // A commit is held to the same rule as adding: "other" meets the existing "Other" and the
  // language keeps its old name.
  renamed.name = QStringLiteral("other");
  EXPECT_THROW(languages->CommitCopy(mine.Get(), renamed), Qel::CError);
  renamed.name = QStringLiteral("MINE");
  languages->CommitCopy(mine.Get(), renamed);
  EXPECT_EQ(Names(languages.Get()), (QStringList{"MINE", "Other"})) << "its own name in another case is no clash";
}

TEST_F(UserLanguages, CompoundLanguagesFollowTheirPartsAndLoseThemWhenTheyAreDeleted) {
  Qel::CPtr<IDefinitionUserLanguages> languages = OpenUserLanguages(definition.Get());
  // These values are used twice, for the simple languages and as members of the compounds. The
  // engine has to recognise the member as the same language when the simple one is renamed or
  // deleted.
  const CFieldLanguage a = Simple("A", 0x0409), b = Simple("B", 0x0407);
  Qel::CPtr<ILanguage> first = languages->AddLanguage(a);
  Qel::CPtr<ILanguage> second = languages->AddLanguage(b);
  Qel::CPtr<ILanguage> both = languages->AddLanguage(Compound("AB", {a, b}));
  Qel::CPtr<ILanguage> onlyA = languages->AddLanguage(Compound("OnlyA", {a}));

  CFieldLanguage renamed = languages->GetEditableCopy(first.Get());
  renamed.name = QStringLiteral("A2");
  languages->CommitCopy(first.Get(), renamed);
  // Only a compound language offers IGroupLanguage. The raw pointer stays valid because "both"
  // holds the object.
  auto* group = dynamic_cast<IGroupLanguage*>(both.Get());
  ASSERT_TRUE(group);
  EXPECT_EQ(group->GetAt(0)->GetName().Q(), "A2") << "a rename reaches the compound languages";

  Qel::CArray<Qel::CPtr<ILanguage>> alsoDeleted;
  // The second argument receives the compounds that went along with the deleted language. Here
  // "AB" loses A2 and keeps B, while "OnlyA" would be left with no part and is removed, so the
  // array gets one entry.
  languages->DeleteLanguage(first.Get(), &alsoDeleted);
  // One of two parts: the compound keeps the other; the only part: the compound goes too.
  EXPECT_EQ(Names(languages.Get()), (QStringList{"B", "AB"}));
  ASSERT_EQ(alsoDeleted.GetSize(), 1);
  EXPECT_EQ(alsoDeleted[0].Get(), onlyA.Get());
  ASSERT_EQ(group->GetCount(), 1);
  EXPECT_EQ(group->GetAt(0)->GetName().Q(), "B");
  EXPECT_EQ(languages->GetAt(1).Get(), both.Get()) << "objects keep their identity";
  // The pointer still keeps the object alive, but it is no longer in the list, and deleting it
  // again counts as misuse.
  EXPECT_THROW(languages->DeleteLanguage(first.Get()), Qel::CInternalError);
}

TEST_F(UserLanguages, AStoredListTheEngineDoesNotWriteMakesTheDefinitionDamaged) {
  Qel::CPtr<IDefinitionUserLanguages> languages = OpenUserLanguages(definition.Get());
  languages->AddLanguage(Simple("Kept", 0x0409));
  // A sound list is stored first to prove that the key is spelled "userLanguages". Were it
  // another, the damaged texts below could be passed over as unrelated settings.
  const QString sound = ReadDefinitionSettingsText(definition.Get());
  ASSERT_TRUE(sound.contains("userLanguages"));
  struct CCase {
    const char* what;
    QString settings;
  };
  // Each text is valid JSON, so the refusal has to come from checking the list and not from
  // parsing. The entries carry "preset" except where its absence is the damage, and "X" beside "x"
  // breaks the rule that names differ by more than case.
  const CCase cases[] = {
      {"not a list", R"({"userLanguages":{"name":"X"}})"},
      {"an unknown key", R"({"userLanguages":[{"name":"X","preset":true,"id":1033,"colour":1}]})"},
      {"no name", R"({"userLanguages":[{"preset":true,"id":1033}]})"},
      {"a field's own language", R"({"userLanguages":[{"name":"X","id":1033}]})"},
      {"two of one name", R"({"userLanguages":[{"name":"X","preset":true,"id":1},{"name":"x","preset":true,"id":2}]})"},
      {"six character sets", R"({"userLanguages":[{"name":"X","preset":true,"id":1,"sets":["","","","","",""]}]})"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The damaged text replaces the whole settings, and reopening makes the engine read it from
    // disk. The project and its definition must still open; the exception is expected only when
    // the languages are asked for.
    WriteDefinitionSettingsText(definition.Get(), c.settings);
    Reopen();
    EXPECT_THROW(GetDefinitionUserLanguages(definition.Get()), Qel::CError);
    EXPECT_THROW(OpenUserLanguages(definition.Get()), Qel::CError);
  }
}

}  // namespace QV_FILE_NS

// ---------------------------------------------------------------------------------------------- the windows

#include "Languages/CompoundLanguageSources.h"
#include "Languages/LanguagePropertiesDialog.h"
#include "Languages/LanguagesListControl.h"
#include "Languages/SelectLanguageDialog.h"
#include "Dialogs/SelectRegionDialog.h"

#include "WexWindow.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace QV_FILE_NS {

namespace {

constexpr Wex::UINT kListId = 1352;

// Adds to the project a host window with the language list in it, and takes message boxes over so
// that no test waits for a user. The list works on the same languages object as the tests, so a
// change made in the window can be checked in the engine right away.
class LanguageWindows : public UserLanguages {
protected:
  void SetUp() override {
    UserLanguages::SetUp();
    languages = OpenUserLanguages(definition.Get());
    host.Create(nullptr, Qel::CRect(0, 0, 300, 400));
    // A plain widget takes the place a dialog would provide for the list. It is a child of the
    // host, which owns it in the usual Qt way.
    auto* standIn = new QWidget(host.GetSafeHwnd());
    standIn->setProperty("ctrlId", kListId);
    standIn->setGeometry(0, 0, 300, 400);
    list.Attach(kListId, &host);
    // The host has to be shown: Qt calls a child visible only when its parents are, and
    // RenameInPlace finds the open editor by its visibility.
    host.GetSafeHwnd()->show();
  }
  void TearDown() override {
    // The windows go first, since the list works with the languages; these are released next, and
    // the base class then closes the project.
    list.DestroyWindow();
    host.DestroyWindow();
    languages = nullptr;
    UserLanguages::TearDown();
  }
  QStringList Rows() {
    QStringList rows;
    for (int r = 0; r < list.GetItemCount(); ++r) rows << list.GetItemText(r, 0).Q();
    return rows;
  }
  void Select(const QString& name) {
    // Row -1 stands for all rows, as in the Windows list view. A state of 0 under the selection
    // mask clears any earlier selection, so that exactly one row is selected afterwards.
    list.SetItemState(-1, 0, Wex::LVIS_SELECTED);
    const int row = int(Rows().indexOf(name));
    // A name that is not listed ends this helper only; the test goes on with nothing selected.
    ASSERT_NE(row, -1) << name.toStdString();
    list.SetItemState(row, Wex::LVIS_SELECTED | Wex::LVIS_FOCUSED, Wex::LVIS_SELECTED | Wex::LVIS_FOCUSED);
  }
  // F2, the new text, Enter: as the user renames in place.
  void RenameInPlace(const QString& name, const QString& text) {
    Select(name);
    list.GetSafeHwnd()->setFocus();
    QTest::keyClick(list.GetSafeHwnd(), Qt::Key_F2);
    // The editors of earlier renames are hidden until they are deleted: the open one is the visible one.
    QLineEdit* edit = nullptr;
    for (QLineEdit* e : list.GetSafeHwnd()->findChildren<QLineEdit*>())
      if (e->isVisible()) edit = e;
    ASSERT_TRUE(edit) << "no label edit";
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
  }
  // Records the messages shown and gives the answers queued for them. An answer has to be pushed
  // before the call that asks the question.
  QvTest::CScriptedMessages messages;
  Qel::CPtr<IDefinitionUserLanguages> languages;
  Wex::CWindow host;
  CLanguagesListControl list;
};

}  // namespace

TEST_F(LanguageWindows, ANaturalLanguageListShowsTheUsersLanguagesOfItsLocaleSortedWithThePlaceholderFirst) {
  const uint16_t english = 0x0409;
  languages->AddLanguage(Simple("zeta", english));
  languages->AddLanguage(Simple("Alpha", english));
  languages->AddLanguage(Simple("German words", 0x0407));
  CFieldLanguage codes = Simple("Codes", english);
  codes.contentType = LCT_Special;
  languages->AddLanguage(codes);
  // Of the four languages two are left: "German words" has another locale, and "Codes" is of
  // special content and belongs in a code list.
  list.Initialize(LLK_Natural, english, GetPredefinedLanguages().Get(), languages.Get());
  // No predefined language: the one standing for the locale is what a field reads without any.
  EXPECT_EQ(Rows(), (QStringList{"Alpha", "zeta"}));
  // Selecting no language puts a placeholder row at the front. It can be selected like a row but
  // stands for no language, so the selection is null and cannot be edited.
  list.SelectLanguage(nullptr, false);
  EXPECT_EQ(Rows().front(), Qel::GetMessageText("MSG_SH_MULTIPLE_SELECTION").Q());
  EXPECT_TRUE(list.IsPlaceholderRow(0));
  // Starts as true, so that the false below must have been written by the call.
  bool isLanguage = true;
  EXPECT_EQ(list.GetSelectedLanguage(&isLanguage), nullptr);
  EXPECT_FALSE(isLanguage);
  EXPECT_FALSE(list.IsSelectedLanguageEditable());

  // A code list shows the predefined codes that cover every locale beside the user's.
  list.Initialize(LLK_Code, english, GetPredefinedLanguages().Get(), languages.Get());
  EXPECT_TRUE(Rows().contains("Codes"));
  EXPECT_TRUE(Rows().contains("Digits"));
  Select("Digits");
  EXPECT_TRUE(list.HasSelectedLanguage());
  EXPECT_FALSE(list.IsSelectedLanguageEditable()) << "predefined";
  // The engine's first language is "zeta", which has no special content type and so has no place
  // in a code list.
  EXPECT_THROW(list.AddLanguage(languages->GetAt(0).Get()), Qel::CInternalError);
}

TEST_F(LanguageWindows, ARenameInPlaceIsTrimmedRefusesTakenNamesAndReachesTheEngineAtOnce) {
  languages->AddLanguage(Simple("First", 0x0409));
  languages->AddLanguage(Simple("Second", 0x0409));
  list.Initialize(LLK_Natural, 0x0409, GetPredefinedLanguages().Get(), languages.Get());

  // The name is trimmed before it is stored, and the engine has it without any further commit
  // step.
  RenameInPlace("First", "  Renamed  ");
  EXPECT_EQ(Rows(), (QStringList{"Renamed", "Second"}));
  EXPECT_EQ(GetDefinitionUserLanguages(definition.Get())[0].name, "Renamed");

  RenameInPlace("Renamed", "second");
  EXPECT_EQ(Rows(), (QStringList{"Renamed", "Second"}));
  // The refused name gives one message, and the row shows its old name again. The count is checked
  // once more at the end to show that neither the change of case nor the blank name added a
  // message.
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_EXISTING_LANGUAGE_NAME"));

  // Only the case changed: no clash with itself.
  RenameInPlace("Renamed", "RENAMED");
  EXPECT_EQ(GetDefinitionUserLanguages(definition.Get())[0].name, "RENAMED");
  RenameInPlace("RENAMED", "   ");
  EXPECT_EQ(GetDefinitionUserLanguages(definition.Get())[0].name, "RENAMED") << "blanks are refused silently";
  EXPECT_EQ(messages.Records().size(), 1u);
}

TEST_F(LanguageWindows, DeletingASimpleLanguageTakesTheCompoundsMadeOnlyOfItOutOfTheListToo) {
  const CFieldLanguage a = Simple("A", 0x0409), b = Simple("B", 0x0409);
  languages->AddLanguage(a);
  languages->AddLanguage(b);
  languages->AddLanguage(Compound("Both", {a, b}));
  languages->AddLanguage(Compound("Just A", {a}));
  list.Initialize(LLK_Natural, 0x0409, GetPredefinedLanguages().Get(), languages.Get());
  // "Both" has two parts and "Just A" one, so deleting A must treat them differently.
  ASSERT_EQ(Rows(), (QStringList{"A", "B", "Both", "Just A"}));
  Select("A");
  // Answering No must leave all four rows; Yes then removes "A" and with it "Just A", while "Both"
  // stays with B as its remaining part.
  messages.Handler().PushAnswer(Qel::IDNO);
  EXPECT_FALSE(list.DeleteSelectedLanguage(true));
  EXPECT_EQ(Rows().size(), 4);
  messages.Handler().PushAnswer(Qel::IDYES);
  EXPECT_TRUE(list.DeleteSelectedLanguage(true));
  EXPECT_EQ(Rows(), (QStringList{"B", "Both"}));
  // The list was changed in the window, so reopening proves that the deletion was stored and not
  // only taken off the screen.
  Reopen();
  EXPECT_EQ(Names(OpenUserLanguages(definition.Get()).Get()), (QStringList{"B", "Both"}));
}

TEST_F(LanguageWindows, ThePropertiesSheetCommitsOnOkOnlyAndShowsAPredefinedLanguageReadOnly) {
  Qel::CPtr<ILanguage> mine = languages->AddLanguage(Simple("Mine", 0x0409, "cba"));
  {
    CLanguagePropertiesDialog sheet(host.GetSafeHwnd(), GetPredefinedLanguages().Get(), languages.Get(), mine.Get(),
                                    false);
    ASSERT_TRUE(sheet.Create());
    // A simple language has three pages; the compound language further down has two.
    ASSERT_EQ(sheet.GetPageCount(), 3);
    ASSERT_TRUE(sheet.SetActivePage(1));
    auto* letters = qobject_cast<QTextEdit*>(sheet.GetActivePage()->GetDlgItem(1363));
    ASSERT_TRUE(letters);
    EXPECT_EQ(letters->toPlainText(), "abc") << "shown sorted";
    // Typed c, b, a and a again: leaving the editor keeps each once, in order.
    letters->setPlainText("xcbaa");
    // Changing the page is what leaves the alphabet editor here, and so makes it tidy "xcbaa" to
    // "abcx".
    ASSERT_TRUE(sheet.SetActivePage(2));
    auto* page = sheet.GetActivePage();
    page->CheckDlgButton(1319, 1);
    // The words differ by case: "Zug" and "zug" are both kept, the second "Zug" is dropped, and
    // the empty line at the end gives no word.
    qobject_cast<QPlainTextEdit*>(page->GetDlgItem(1353))->setPlainText("Zug\nzug\nZug\n");
    page->CheckDlgButton(1386, 1);
    // The bracket is never closed, so OK has to refuse the expression. The alphabet in the engine
    // is then still "cba", which shows that the pages are checked before any of them is written.
    page->SetDlgItemText(1387, "[a-z");
    sheet.OnOK();
    EXPECT_TRUE(sheet.IsWindow()) << "a broken expression keeps the sheet open";
    EXPECT_EQ(GetDefinitionUserLanguages(definition.Get())[0].alphabet, "cba") << "nothing written yet";
    page->SetDlgItemText(1387, "[a-z]{1-}");
    sheet.OnOK();
    EXPECT_FALSE(sheet.IsWindow());
  }
  // The alphabet "abcx" from the editor and the letters Z, u, g and z of the two words give
  // "Zabcguxz": ordered by character code, the capital comes first.
  const CFieldLanguage stored = GetDefinitionUserLanguages(definition.Get())[0];
  // The user words' letters join the alphabet, each once.
  EXPECT_EQ(stored.alphabet, "Zabcguxz");
  EXPECT_EQ(stored.words, (std::vector<QString>{"Zug", "zug"}));
  EXPECT_EQ(stored.expression, "[a-z]{1-}");
  {
    CLanguagePropertiesDialog sheet(host.GetSafeHwnd(), GetPredefinedLanguages().Get(), languages.Get(), mine.Get(),
                                    false);
    ASSERT_TRUE(sheet.Create());
    // The name is changed in the sheet alone; Cancel must drop it without a commit.
    sheet.GetActivePage()->SetDlgItemText(1358, "Changed");
    sheet.OnCancel();
  }
  EXPECT_EQ(GetDefinitionUserLanguages(definition.Get())[0].name, "Mine") << "Cancel writes nothing";

  Qel::CPtr<ILanguage> predefined = GetPredefinedLanguages()->GetAt(0);
  CLanguagePropertiesDialog sheet(host.GetSafeHwnd(), GetPredefinedLanguages().Get(), languages.Get(),
                                  predefined.Get(), false);
  ASSERT_TRUE(sheet.Create());
  EXPECT_TRUE(sheet.IsReadOnly());
  // The OK button is hidden and Cancel reads as Close. Calling OnOK all the same is misuse by the
  // program, hence the internal error.
  EXPECT_FALSE(sheet.GetDlgItem(Qel::IDOK)->isVisible());
  EXPECT_EQ(qobject_cast<QPushButton*>(sheet.GetDlgItem(Qel::IDCANCEL))->text(),
            Qel::GetMessageText("MSG_SH_BTN_CLOSE").Q());
  EXPECT_FALSE(sheet.GetActivePage()->GetDlgItem(1358)->isEnabled());
  EXPECT_THROW(sheet.OnOK(), Qel::CInternalError);
}

TEST_F(LanguageWindows, FurtherCharacterSetsAreStoredAtOnceAndPutBackOnCancel) {
  CFieldLanguage copy = Simple("Sets", 0x0409);
  SetCharSet(copy, 7, "#!#");
  SetCharSet(copy, 4, "-/");
  {
    // The dialog works on the caller's copy itself, not on one of its own, so the copy has to
    // outlive it and shows changes while the dialog is still open.
    CSimpleLanguageAdvancedPropDlg dialog(host.GetSafeHwnd(), copy, false);
    ASSERT_TRUE(dialog.Create());
    // Opening stores the sets sorted and each character once.
    EXPECT_EQ(GetCharSet(copy, 7), "!#");
    // The separators' edit is third; leaving it writes the set at once.
    dialog.Edit(2).SetUnicodeText("; ,");
    // The message is sent by hand because no real change of focus takes place. "; ," is stored as
    // " ,;", in the order of the character codes.
    dialog.Edit(2).SendMessage(Wex::WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(GetCharSet(copy, 4), " ,;");
    // Cancel brings back the sets as they were before the dialog opened, so even the sorting done
    // on opening is undone: "!#" becomes "#!#" again.
    dialog.OnCancel();
  }
  EXPECT_EQ(GetCharSet(copy, 7), "#!#") << "as it was read";
  EXPECT_EQ(GetCharSet(copy, 4), "-/");
  {
    CSimpleLanguageAdvancedPropDlg dialog(host.GetSafeHwnd(), copy, false);
    ASSERT_TRUE(dialog.Create());
    dialog.Edit(3).SetUnicodeText("cab");
    // The edit has not lost the focus at this point, so OK itself has to take in the text still
    // standing there, sorted from "cab" to "abc".
    dialog.OnOK();
  }
  EXPECT_EQ(GetCharSet(copy, 1), "abc");
  // Read-only: nothing is written, not even the sorted sets.
  SetCharSet(copy, 2, "zy");
  CSimpleLanguageAdvancedPropDlg shown(host.GetSafeHwnd(), copy, true);
  ASSERT_TRUE(shown.Create());
  EXPECT_FALSE(shown.GetDlgItem(Qel::IDOK)->isEnabled());
  // Leaving an edit would normally write its set. "zy" would become "yz" if the read-only dialog
  // stored anything.
  shown.Edit(4).SendMessage(Wex::WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(GetCharSet(copy, 2), "zy");
  shown.OnCancel();
  EXPECT_EQ(GetCharSet(copy, 2), "zy");
}

TEST_F(LanguageWindows, ACompoundLanguagesSourcesArePickedFromTheTreeAndCommittedWithTheSheet) {
  const CFieldLanguage a = Simple("A", 0x0409), b = Simple("B", 0x0409);
  Qel::CPtr<ILanguage> first = languages->AddLanguage(a);
  Qel::CPtr<ILanguage> second = languages->AddLanguage(b);
  Qel::CPtr<ILanguage> both = languages->AddLanguage(Compound("Both", {a}));
  // The sources are held in a local array that starts with A. The dialog edits this array through
  // the pointer, and the engine's "Both" is not touched by it.
  CLanguageSources sources{first};
  {
    CGroupLanguagesSelectDlg dialog(host.GetSafeHwnd(), GetPredefinedLanguages().Get(), languages.Get(), &sources);
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.Tree().GetLanguageIds(), CLanguageIdSet{0x0409}) << "the regions of the sources";
    EXPECT_FALSE(dialog.CanChoose(first.Get())) << "a source already";
    EXPECT_FALSE(dialog.CanChoose(both.Get())) << "compound languages are no sources";
    EXPECT_TRUE(dialog.CanChoose(second.Get()));
    // A language has to be selected in the tree before AddSelected can move it to the list of
    // sources.
    dialog.Tree().SelectLanguage(second.Get());
    dialog.AddSelected();
    EXPECT_EQ(dialog.List().GetItemCount(), 2);
    dialog.OnOK();
  }
  ASSERT_EQ(sources.GetSize(), 2);
  {
    CLanguagePropertiesDialog sheet(host.GetSafeHwnd(), GetPredefinedLanguages().Get(), languages.Get(), both.Get(),
                                    false);
    ASSERT_TRUE(sheet.Create());
    ASSERT_EQ(sheet.GetPageCount(), 2);
    ASSERT_TRUE(sheet.GetSourcesPage());
    ASSERT_TRUE(sheet.SetActivePage(1));
    // The sheet reads the sources from the engine, where "Both" still has only A; the array
    // changed by the first dialog comes in with SetSources.
    EXPECT_EQ(sheet.GetSourcesPage()->List().GetItemCount(), 1);
    sheet.GetSourcesPage()->SetSources(sources);
    EXPECT_EQ(sheet.GetSourcesPage()->List().GetItemCount(), 2);
    // Up to here the second source exists only in the sheet; OK commits it together with the other
    // pages.
    sheet.OnOK();
    EXPECT_FALSE(sheet.IsWindow());
  }
  Reopen();
  const std::vector<CFieldLanguage> stored = GetDefinitionUserLanguages(definition.Get());
  ASSERT_EQ(stored.size(), 3u);
  // "Both" was added third, so it is at index 2, and B follows A in the order of choosing.
  ASSERT_EQ(stored[2].members.size(), 2u);
  EXPECT_EQ(stored[2].members[1].name, "B");
  // Two members share one locale, and the id is reported once.
  EXPECT_EQ(stored[2].LanguageIds(), std::vector<uint16_t>{0x0409});
}

TEST_F(LanguageWindows, TheSelectionDialogStartsAtTheLanguagesRegionAndWantsALanguage) {
  Qel::CPtr<ILanguage> mine = languages->AddLanguage(Simple("Mine", 0x0407));
  CSelectLanguageDialog dialog(host.GetSafeHwnd(), mine.Get(), GetPredefinedLanguages().Get(), languages.Get());
  ASSERT_TRUE(dialog.Create());
  // The dialog takes its region from the language it is given, and selects that language in the
  // tree.
  EXPECT_EQ(dialog.GetRegions(), CLanguageIdSet{0x0407});
  EXPECT_EQ(dialog.Tree().GetSelectedLanguage(), mine.Get());
  // With nothing selected OK must show a message and stay open, not close without a result.
  dialog.Tree().ClearSelection();
  dialog.OnOK();
  EXPECT_TRUE(dialog.IsWindow());
  ASSERT_FALSE(messages.Records().empty());
  EXPECT_EQ(messages.Records().back().text, Qel::GetMessageText("MSG_SH_NO_SELECTED_LANGUAGE"));
  dialog.SetRegions({0x0409});
  EXPECT_EQ(qobject_cast<QLabel*>(dialog.GetDlgItem(CSelectLanguageDialog::IDC_REGIONS))->text(),
            FormatLocaleNames({0x0409}).Q());
  // The regions filter the tree: under 0x0409 the language of 0x0407 has no entry, so asking for
  // it selects nothing.
  dialog.Tree().SelectLanguage(mine.Get());
  EXPECT_EQ(dialog.Tree().GetSelectedLanguage(), nullptr) << "filtered out";
  // Once its region is back the language can be selected again. OK then accepts it, and the result
  // is read from the dialog afterwards.
  dialog.SetRegions({0x0407});
  dialog.Tree().SelectLanguage(mine.Get());
  dialog.OnOK();
  EXPECT_EQ(dialog.GetLanguage(), mine.Get());
}

}  // namespace QV_FILE_NS
