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
// Stores the text as given, unchecked: the damaged-list test plants broken JSON through it and
// expects to read exactly the same text back.
void WriteDefinitionSettingsText(IDocumentTemplate* definition, const QString& text);
}  // namespace FormsController

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// The fieldLanguage flag must be false, since a stored list holding a field's own language is
// refused. The default alphabet is not empty: with an empty one the recognised characters would
// come from the locale's recognition data instead of from the language.
CFieldLanguage Simple(const QString& name, uint16_t id, const QString& alphabet = QStringLiteral("abc")) {
  CFieldLanguage l;
  l.name = name;
  l.fieldLanguage = false;
  l.languageId = id;
  l.alphabet = alphabet;
  return l;
}

// The members are whole values, not references. When the same values are also added as languages
// of their own, the list ties the two together: after A is renamed to A2, the compound made with A
// shows A2 too.
CFieldLanguage Compound(const QString& name, std::vector<CFieldLanguage> members) {
  CFieldLanguage l;
  l.name = name;
  l.fieldLanguage = false;
  l.group = true;
  l.members = std::move(members);
  return l;
}

// Gives the names in the list's own order, which is the order of making. Sorting is left to the
// windows, so a test that compares with this must not expect an alphabetical list.
QStringList Names(IUserLanguages* languages) {
  QStringList names;
  for (int i = 0; i < languages->GetCount(); ++i) names << languages->GetAt(i)->GetName().Q();
  return names;
}

// Each test works on its own project in a new temporary folder, with one document definition in
// it. The tests change languages through the definition and check the result either at once or
// after Reopen, which shows what really reached the project file.
class UserLanguages : public ::testing::Test {
protected:
  void SetUp() override {
    // Comes before CreateObject, which asks for the project class by its registered name.
    RegisterEngineClasses();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "Forms", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Order");
  }
  // The definition belongs to the project, so it is let go before the project closes. The test for
  // null covers a SetUp that failed before a project existed, because TearDown runs in that case
  // too.
  void TearDown() override {
    definition = nullptr;
    if (project) project->CloseProject();
  }
  // The path is read while the project is still open, and the definition is dropped before
  // closing. Other interfaces a test holds, such as its language list, still belong to the closed
  // project: a test that goes on using them must call OpenUserLanguages again. Index 0 is enough,
  // as SetUp adds just one definition.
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
  // Drops the step left by making the definition. Only then does CanUndo returning false after two
  // undos prove that adding and committing took exactly one step each.
  undo->Clear();
  Qel::CPtr<ILanguage> parts = languages->AddLanguage(Simple(" Parts ", german, "zyx"));
  EXPECT_EQ(parts->GetName().Q(), "Parts") << "trimmed";
  CFieldLanguage copy = languages->GetEditableCopy(parts.Get());
  copy.expression = QStringLiteral("[a-z]{1-}");
  copy.words = {QStringLiteral("Zahnrad"), QStringLiteral("Nabe")};
  copy.userDictionary = true;
  // Set 7 is written before set 3 and the sets between them stay empty. After reopening, each must
  // still be found under its own number, so storing only the filled ones in the order of writing
  // would not do.
  SetCharSet(copy, 7, QStringLiteral("#"));
  SetCharSet(copy, 3, QStringLiteral("-"));
  // The copy is a detached value: the five edits above touch neither the definition nor the undo
  // stack until this call, which writes them as one change.
  languages->CommitCopy(parts.Get(), copy);
  // The same object shows the committed value.
  EXPECT_EQ(LanguageValueOf(parts.Get()).words.size(), 2u);
  // One step per change: the commit undoes alone, then the making.
  ASSERT_TRUE(undo->CanUndo());
  undo->Undo();
  // The language itself must still be there without its words; at(0) throws if the undo removed
  // the language as well.
  EXPECT_TRUE(GetDefinitionUserLanguages(definition.Get()).at(0).words.empty());
  undo->Undo();
  EXPECT_TRUE(GetDefinitionUserLanguages(definition.Get()).empty());
  EXPECT_FALSE(undo->CanUndo());
  // Two redos bring back the language and then its edits, so that the project closed below
  // contains the committed value.
  undo->Redo();
  undo->Redo();
  // The stack belongs to the definition and is let go before Reopen closes the project.
  undo = nullptr;

  Reopen();
  languages = OpenUserLanguages(definition.Get());
  ASSERT_EQ(Names(languages.Get()), QStringList{"Parts"});
  // The alphabet is set 0, so GetCharSet(kept, 0) reads the letters given to Simple. They come
  // back as "zyx": the engine keeps the order it was given and does not sort.
  const CFieldLanguage kept = LanguageValueOf(languages->GetAt(0).Get());
  EXPECT_EQ(kept.languageId, german);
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
  // The languages are stored in the same settings text as the note, under the key userLanguages.
  // Writing the settings must therefore carry the languages along; a writer that put down only its
  // own fields would lose them.
  settings.note = QStringLiteral("checked");
  SetDefinitionSettings(definition.Get(), settings);
  EXPECT_EQ(GetDefinitionUserLanguages(definition.Get()).size(), 1u);
}

TEST_F(UserLanguages, ANameAnyLanguageHasIsRefusedWithoutRegardToCase) {
  Qel::CPtr<IDefinitionUserLanguages> languages = OpenUserLanguages(definition.Get());
  Qel::CPtr<ILanguage> mine = languages->AddLanguage(Simple("Mine", 0x0409));
  languages->AddLanguage(Simple("Other", 0x0409));
  // The predefined languages count as taken names too, not only the ones users made in this
  // definition.
  const QString predefined = ProjectLanguages().front().name;
  for (const QString& taken : {QStringLiteral("mine"), QStringLiteral("OTHER"), predefined.toUpper()}) {
    SCOPED_TRACE(taken.toStdString());
    EXPECT_THROW(languages->AddLanguage(Simple(taken, 0x0409)), Qel::CError);
  }
  // A commit compares the new name with the other languages and leaves out the one being changed.
  // So "other" clashes with "Other", while "MINE" is accepted for the language called "Mine". The
  // refused commit leaves the copy usable, and the same copy is committed with its next name.
  CFieldLanguage renamed = languages->GetEditableCopy(mine.Get());
  renamed.name = QStringLiteral("other");
  EXPECT_THROW(languages->CommitCopy(mine.Get(), renamed), Qel::CError);
  renamed.name = QStringLiteral("MINE");
  languages->CommitCopy(mine.Get(), renamed);
  EXPECT_EQ(Names(languages.Get()), (QStringList{"MINE", "Other"})) << "its own name in another case is no clash";
}

TEST_F(UserLanguages, CompoundLanguagesFollowTheirPartsAndLoseThemWhenTheyAreDeleted) {
  Qel::CPtr<IDefinitionUserLanguages> languages = OpenUserLanguages(definition.Get());
  const CFieldLanguage a = Simple("A", 0x0409), b = Simple("B", 0x0407);
  Qel::CPtr<ILanguage> first = languages->AddLanguage(a);
  Qel::CPtr<ILanguage> second = languages->AddLanguage(b);
  Qel::CPtr<ILanguage> both = languages->AddLanguage(Compound("AB", {a, b}));
  Qel::CPtr<ILanguage> onlyA = languages->AddLanguage(Compound("OnlyA", {a}));

  CFieldLanguage renamed = languages->GetEditableCopy(first.Get());
  renamed.name = QStringLiteral("A2");
  languages->CommitCopy(first.Get(), renamed);
  // A plain pointer into the object that "both" keeps alive. It is used again after the deletion
  // below, which works because the compound object survives and only its parts change.
  auto* group = dynamic_cast<IGroupLanguage*>(both.Get());
  ASSERT_TRUE(group);
  EXPECT_EQ(group->GetAt(0)->GetName().Q(), "A2") << "a rename reaches the compound languages";

  // Receives the compound languages that go along with the deleted one, so that a caller showing
  // them can take them away too. The argument is optional, as the last call of this test shows.
  Qel::CArray<Qel::CPtr<ILanguage>> alsoDeleted;
  // The list stands at A2, B, AB, OnlyA. Taking A2 out leaves AB with B alone, so AB stays; OnlyA
  // has no part left and is deleted, which leaves B and AB.
  languages->DeleteLanguage(first.Get(), &alsoDeleted);
  // One of two parts: the compound keeps the other; the only part: the compound goes too.
  EXPECT_EQ(Names(languages.Get()), (QStringList{"B", "AB"}));
  ASSERT_EQ(alsoDeleted.GetSize(), 1);
  EXPECT_EQ(alsoDeleted[0].Get(), onlyA.Get());
  ASSERT_EQ(group->GetCount(), 1);
  EXPECT_EQ(group->GetAt(0)->GetName().Q(), "B");
  EXPECT_EQ(languages->GetAt(1).Get(), both.Get()) << "objects keep their identity";
  // The object is still held here but is no longer in the list. Passing it again is a caller's
  // mistake, hence the internal error rather than the CError that a user's taken name gives.
  EXPECT_THROW(languages->DeleteLanguage(first.Get()), Qel::CInternalError);
}

TEST_F(UserLanguages, AStoredListTheEngineDoesNotWriteMakesTheDefinitionDamaged) {
  Qel::CPtr<IDefinitionUserLanguages> languages = OpenUserLanguages(definition.Get());
  languages->AddLanguage(Simple("Kept", 0x0409));
  // Makes sure that the engine really stores its list under the key the cases below use. Under
  // another key their damage might go unnoticed for the wrong reason.
  const QString sound = ReadDefinitionSettingsText(definition.Get());
  ASSERT_TRUE(sound.contains("userLanguages"));
  struct CCase {
    const char* what;
    QString settings;
  };
  // Each row breaks a single rule. The two of one name differ only in case, so the comparison on
  // reading ignores case just as it does when a language is added. The last row is not JSON at
  // all: its string never closes.
  const CCase cases[] = {
      {"not a list", R"({"userLanguages":{"name":"X"}})"},
      {"an unknown key", R"({"userLanguages":[{"name":"X","preset":true,"id":1033,"colour":1}]})"},
      {"no name", R"({"userLanguages":[{"preset":true,"id":1033}]})"},
      {"a field's own language", R"({"userLanguages":[{"name":"X","id":1033}]})"},
      {"two of one name", R"({"userLanguages":[{"name":"X","preset":true,"id":1},{"name":"x","preset":true,"id":2}]})"},
      {"six character sets", R"({"userLanguages":[{"name":"X","preset":true,"id":1,"sets":["","","","","",""]}]})"},
      {"no object at all", R"({"note":"cut short)"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteDefinitionSettingsText(definition.Get(), c.settings);
    // The definition is loaded again from the file, so the damage is met the way a user opening
    // the project would meet it, and nothing remembered from the sound list can hide it.
    Reopen();
    // Reading the values, opening the list and writing a new list must all refuse. The write
    // matters most: had it started from an empty list instead, the damaged text, which may still
    // hold a user's work, would be overwritten.
    EXPECT_THROW(GetDefinitionUserLanguages(definition.Get()), Qel::CError);
    EXPECT_THROW(OpenUserLanguages(definition.Get()), Qel::CError);
    // Nothing is written over what is there.
    EXPECT_THROW(SetDefinitionUserLanguages(definition.Get(), {Simple("New", 0x0409)}), Qel::CError);
    EXPECT_EQ(ReadDefinitionSettingsText(definition.Get()), c.settings);
  }
}

}  // namespace QV_FILE_NS

// ---------------------------------------------------------------------------------------------- the windows

#include "Languages/BuiltinDictionary.h"
#include "Languages/CompoundLanguageSources.h"
#include "Languages/LanguageCreationWizard.h"
#include "Languages/LanguagePropertiesDialog.h"
#include "Languages/LanguagesListControl.h"
#include "Languages/SelectLanguageDialog.h"
#include "Dialogs/Common/SelectRegionDialog.h"
#include "Views/TreeTipWnd.h"

#include "WexWindow.h"
#include "ModalAnswer.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include "Dialogs/DataTypePage/UserDictionaryDialog.h"
#include "MenuTestSupport.h"
#include "Tools/ExpressionsButton.h"

#include <QAbstractButton>
#include <QTest>
#include <QTemporaryDir>
#include <QTextEdit>

namespace QV_FILE_NS {

namespace {

constexpr Wex::UINT kListId = 1352;

// Adds to the project of the base fixture a host window with the language list in it. The list
// stays uninitialised, because Initialize takes the kind of list and the locale, and each test
// that needs it chooses those itself, usually after adding its languages.
class LanguageWindows : public UserLanguages {
protected:
  void SetUp() override {
    // The base comes first: OpenUserLanguages needs the definition that it makes.
    UserLanguages::SetUp();
    languages = OpenUserLanguages(definition.Get());
    host.Create(nullptr, Qel::CRect(0, 0, 300, 400));
    // Qt's parent relation gives the host ownership of this widget, so the fixture never deletes
    // it.
    auto* standIn = new QWidget(host.GetSafeHwnd());
    standIn->setProperty("ctrlId", kListId);
    standIn->setGeometry(0, 0, 300, 400);
    list.Attach(kListId, &host);
    host.GetSafeHwnd()->show();
  }
  // Runs against the order of SetUp: the windows go while the languages they show still exist, and
  // the languages are let go before the base closes the project.
  void TearDown() override {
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
    // As in the Windows list view, row -1 stands for all rows, so this clears any earlier
    // selection. Without it a multiple selection could build up.
    list.SetItemState(-1, 0, Wex::LVIS_SELECTED);
    const int row = int(Rows().indexOf(name));
    // A failed ASSERT leaves only this helper; the calling test goes on and will probably report
    // follow-up failures.
    ASSERT_NE(row, -1) << name.toStdString();
    list.SetItemState(row, Wex::LVIS_SELECTED | Wex::LVIS_FOCUSED, Wex::LVIS_SELECTED | Wex::LVIS_FOCUSED);
  }
  // F2, the new text, Enter: as the user renames in place.
  void RenameInPlace(const QString& name, const QString& text) {
    Select(name);
    // The key must arrive at the list itself, not at the host, to open the label edit.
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
  // Stands in for message boxes. Answers are pushed before the step that asks for them, and
  // Records keeps what was shown, so a count that grows or stays the same tells whether a message
  // came.
  QvTest::CScriptedMessages messages;
  Qel::CPtr<IDefinitionUserLanguages> languages;
  Wex::CWindow host;
  // Declared after the host, so it is destroyed before its parent window object.
  CLanguagesListControl list;
};

}  // namespace

// Two filters are at work. "German words" falls out by its locale and "Codes" by its content type,
// which leaves "zeta" and "Alpha", sorted without regard to case although "zeta" was added first.
TEST_F(LanguageWindows, ANaturalLanguageListShowsTheUsersLanguagesOfItsLocaleSortedWithThePlaceholderFirst) {
  const uint16_t english = 0x0409;
  languages->AddLanguage(Simple("zeta", english));
  languages->AddLanguage(Simple("Alpha", english));
  languages->AddLanguage(Simple("German words", 0x0407));
  CFieldLanguage codes = Simple("Codes", english);
  // This alone moves the language from the natural list to the code list initialised further down.
  codes.contentType = LCT_Special;
  languages->AddLanguage(codes);
  list.Initialize(LLK_Natural, english, GetPredefinedLanguages().Get(), languages.Get());
  // No predefined language: the one standing for the locale is what a field reads without any.
  EXPECT_EQ(Rows(), (QStringList{"Alpha", "zeta"}));
  // Selecting no language puts the placeholder for a multiple selection into the list as its first
  // row, ahead of the sorted names.
  list.SelectLanguage(nullptr, false);
  EXPECT_EQ(Rows().front(), Qel::GetMessageText("MSG_SH_MULTIPLE_SELECTION").Q());
  EXPECT_TRUE(list.IsPlaceholderRow(0));
  // Starts as true so that the false expected below must have been written by the call. With the
  // flag a caller can tell that the null came from a row that stands for no language.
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
  // The first language is "zeta", a natural one, which has no place in a list of codes.
  EXPECT_THROW(list.AddLanguage(languages->GetAt(0).Get()), Qel::CInternalError);
}

TEST_F(LanguageWindows, AClippedNameIsShownWholeInATipWhileTheMouseRestsOnIt) {
  // Long enough to be cut off in a list 300 pixels wide. It also sorts before "Short", which makes
  // it row 0 in the rest of the test.
  const QString longName = "Invoices of the northern warehouses " + QString(40, QChar('w'));
  languages->AddLanguage(Simple(longName, 0x0409));
  languages->AddLanguage(Simple("Short", 0x0409));
  list.Initialize(LLK_Natural, 0x0409, GetPredefinedLanguages().Get(), languages.Get());
  EXPECT_TRUE(list.GetStyle() & Wex::LVS_OWNERDRAWFIXED);
  ASSERT_EQ(Rows(), (QStringList{longName, "Short"}));
  // Grabbing renders the widget into a picture and so runs the owner-drawing code without a
  // visible screen.
  EXPECT_FALSE(list.GetSafeHwnd()->grab().isNull()) << "the rows draw themselves";
  // In Qt a widget holds the keyboard focus only within the active window, so the host is
  // activated before the list asks for the focus.
  QApplication::setActiveWindow(host.GetSafeHwnd());
  list.SetFocus();
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  // Builds the lParam of a mouse message: x in the low word and y in the high word. The point lies
  // 60 pixels into the row, on its name, and halfway down its height.
  const auto nameAt = [&](int row) {
    Qel::CRect bounds;
    list.GetItemRect(row, &bounds, Wex::LVIR_BOUNDS);
    return Wex::MAKELPARAM(unsigned(bounds.left + 60), unsigned((bounds.top + bounds.bottom) / 2));
  };
  CTreeTipWnd* tip = list.GetTipWindow();
  ASSERT_TRUE(tip);
  list.SendMessage(Wex::WM_MOUSEMOVE, 0, nameAt(1));
  EXPECT_FALSE(tip->IsWindowVisible()) << "a name that fits needs no tip";
  list.SendMessage(Wex::WM_MOUSEMOVE, 0, nameAt(0));
  ASSERT_TRUE(tip->IsWindowVisible());
  EXPECT_EQ(tip->GetText().Q(), longName);
  // The key says which row the tip belongs to: 0 is the row of the long name.
  EXPECT_EQ(tip->GetKey(), 0);
  {
    // Pretends that Shift is down. The earlier provider is put back at the end of the block;
    // otherwise the moves that follow would find Shift held too and no tip would appear.
    const Wex::TKeyStateProvider previous = Wex::SetKeyStateProvider([](int vk) { return vk == Wex::VK_SHIFT; });
    list.SendMessage(Wex::WM_MOUSEMOVE, 0, nameAt(0));
    EXPECT_FALSE(tip->IsWindowVisible()) << "Shift held";
    Wex::SetKeyStateProvider(previous);
  }
  list.SendMessage(Wex::WM_MOUSEMOVE, 0, nameAt(0));
  ASSERT_TRUE(tip->IsWindowVisible());
  // A row selected by other means hides the tip until the mouse moves again.
  Select("Short");
  EXPECT_FALSE(tip->IsWindowVisible());
  // A key press is no mouse movement and must not bring the hidden tip back; the move after it
  // does.
  list.SendMessage(Wex::WM_KEYDOWN, Wex::VK_SHIFT, 0);
  EXPECT_FALSE(tip->IsWindowVisible());
  list.SendMessage(Wex::WM_MOUSEMOVE, 0, nameAt(0));
  EXPECT_TRUE(tip->IsWindowVisible());
  list.SendMessage(Wex::WM_CANCELMODE, 0, 0);
  EXPECT_FALSE(tip->IsWindowVisible());
}

TEST_F(LanguageWindows, ARenameInPlaceIsTrimmedRefusesTakenNamesAndReachesTheEngineAtOnce) {
  languages->AddLanguage(Simple("First", 0x0409));
  languages->AddLanguage(Simple("Second", 0x0409));
  list.Initialize(LLK_Natural, 0x0409, GetPredefinedLanguages().Get(), languages.Get());

  // Read back from the definition and not just from the list: renaming in place has no OK button,
  // so the name must be stored as soon as Enter is pressed.
  RenameInPlace("First", "  Renamed  ");
  EXPECT_EQ(Rows(), (QStringList{"Renamed", "Second"}));
  EXPECT_EQ(GetDefinitionUserLanguages(definition.Get())[0].name, "Renamed");

  // "second" differs from "Second" only in case and is refused. The row falls back to "Renamed"
  // and one message is recorded, the count on which the last check of the test relies.
  RenameInPlace("Renamed", "second");
  EXPECT_EQ(Rows(), (QStringList{"Renamed", "Second"}));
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
  ASSERT_EQ(Rows(), (QStringList{"A", "B", "Both", "Just A"}));
  Select("A");
  // Answers are pushed before the call, because the question is asked inside it. No comes first
  // and must leave all four rows; the same call answered with Yes then deletes.
  messages.Handler().PushAnswer(Qel::IDNO);
  EXPECT_FALSE(list.DeleteSelectedLanguage(true));
  EXPECT_EQ(Rows().size(), 4);
  messages.Handler().PushAnswer(Qel::IDYES);
  EXPECT_TRUE(list.DeleteSelectedLanguage(true));
  // "A" was the only part of "Just A", so both leave the list, while "Both" lives on with "B"
  // alone.
  EXPECT_EQ(Rows(), (QStringList{"B", "Both"}));
  // The list window and the fixture's languages still hold objects of the closed project, so the
  // check opens the stored list anew instead of asking them.
  Reopen();
  EXPECT_EQ(Names(OpenUserLanguages(definition.Get()).Get()), (QStringList{"B", "Both"}));
}

TEST_F(LanguageWindows, ThePropertiesSheetCommitsOnOkOnlyAndShowsAPredefinedLanguageReadOnly) {
  Qel::CPtr<ILanguage> mine = languages->AddLanguage(Simple("Mine", 0x0409, "cba"));
  {
    CLanguagePropertiesDialog sheet(host.GetSafeHwnd(), GetPredefinedLanguages().Get(), languages.Get(), mine.Get(),
                                    false);
    ASSERT_TRUE(sheet.Create());
    // A simple language gets three pages. A compound one gets two, with its sources in place of
    // the pages for letters and words.
    ASSERT_EQ(sheet.GetPageCount(), 3);
    ASSERT_TRUE(sheet.SetActivePage(1));
    auto* letters = qobject_cast<QTextEdit*>(sheet.GetActivePage()->GetDlgItem(1363));
    ASSERT_TRUE(letters);
    EXPECT_EQ(letters->toPlainText(), "abc") << "shown sorted";
    // Typed c, b, a and a again: leaving the editor keeps each once, in order.
    letters->setPlainText("xcbaa");
    // Changing the page takes the letters over: "xcbaa" becomes a, b, c and x, which the stored
    // alphabet shows further down.
    ASSERT_TRUE(sheet.SetActivePage(2));
    auto* page = sheet.GetActivePage();
    page->CheckDlgButton(1319, 1);
    // Words are told apart by case, so "Zug" and "zug" both stay and the second "Zug" is dropped.
    // The line break at the end adds no empty word.
    qobject_cast<QPlainTextEdit*>(page->GetDlgItem(1353))->setPlainText("Zug\nzug\nZug\n");
    page->CheckDlgButton(1386, 1);
    // The bracket is never closed, so the expression cannot be read and OK has to refuse.
    page->SetDlgItemText(1387, "[a-z");
    // One bad field holds back the whole commit. The letters and words, which are fine, are not
    // stored either until the expression is mended.
    sheet.OnOK();
    EXPECT_TRUE(sheet.IsWindow()) << "a broken expression keeps the sheet open";
    EXPECT_EQ(GetDefinitionUserLanguages(definition.Get())[0].alphabet, "cba") << "nothing written yet";
    page->SetDlgItemText(1387, "[a-z]{1-}");
    sheet.OnOK();
    EXPECT_FALSE(sheet.IsWindow());
  }
  // The alphabet is put together from the typed a, b, c, x and the letters Z, u, g, z of the two
  // words. Sorted by character code, which puts capitals first, this gives "Zabcguxz". The range
  // in the expression adds nothing here, or the whole of a to z would be present.
  const CFieldLanguage stored = GetDefinitionUserLanguages(definition.Get())[0];
  // The user words' letters join the alphabet, each once.
  EXPECT_EQ(stored.alphabet, "Zabcguxz");
  EXPECT_EQ(stored.words, (std::vector<QString>{"Zug", "zug"}));
  EXPECT_EQ(stored.expression, "[a-z]{1-}");
  {
    CLanguagePropertiesDialog sheet(host.GetSafeHwnd(), GetPredefinedLanguages().Get(), languages.Get(), mine.Get(),
                                    false);
    ASSERT_TRUE(sheet.Create());
    sheet.GetActivePage()->SetDlgItemText(1358, "Changed");
    sheet.OnCancel();
  }
  EXPECT_EQ(GetDefinitionUserLanguages(definition.Get())[0].name, "Mine") << "Cancel writes nothing";

  // For a predefined language the sheet only shows: OK is hidden and Cancel reads as Close.
  // Calling OnOK all the same is a programming error, hence the internal error.
  Qel::CPtr<ILanguage> predefined = GetPredefinedLanguages()->GetAt(0);
  CLanguagePropertiesDialog sheet(host.GetSafeHwnd(), GetPredefinedLanguages().Get(), languages.Get(), predefined.Get(),
                                  false);
  ASSERT_TRUE(sheet.Create());
  EXPECT_TRUE(sheet.IsReadOnly());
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
    // The dialog works directly on the caller's value and remembers the sets it read. Even opening
    // it changes the value, so Cancel has to restore the sets exactly, down to the doubled and
    // unsorted "#!#".
    CSimpleLanguageAdvancedPropDlg dialog(host.GetSafeHwnd(), copy, false);
    ASSERT_TRUE(dialog.Create());
    // Opening stores the sets sorted and each character once.
    EXPECT_EQ(GetCharSet(copy, 7), "!#");
    // The separators' edit is third; leaving it writes the set at once.
    dialog.Edit(2).SetUnicodeText("; ,");
    // Sent by hand, since no other control takes the focus here. It is the message on which an
    // edit writes its set back: "; ," is stored as space, comma, semicolon.
    dialog.Edit(2).SendMessage(Wex::WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(GetCharSet(copy, 4), " ,;");
    dialog.OnCancel();
  }
  EXPECT_EQ(GetCharSet(copy, 7), "#!#") << "as it was read";
  EXPECT_EQ(GetCharSet(copy, 4), "-/");
  {
    CSimpleLanguageAdvancedPropDlg dialog(host.GetSafeHwnd(), copy, false);
    ASSERT_TRUE(dialog.Create());
    // The edits do not follow the numbers of the sets: Edit(2) holds set 4 and Edit(3) holds set
    // 1. No focus message is sent this time, so OnOK must collect the edits by itself.
    dialog.Edit(3).SetUnicodeText("cab");
    dialog.OnOK();
  }
  EXPECT_EQ(GetCharSet(copy, 1), "abc");
  // Read-only: nothing is written, not even the sorted sets.
  SetCharSet(copy, 2, "zy");
  // With the last argument true the value must stay untouched throughout. "zy" would turn into
  // "yz" if opening the dialog or leaving an edit wrote anything.
  CSimpleLanguageAdvancedPropDlg shown(host.GetSafeHwnd(), copy, true);
  ASSERT_TRUE(shown.Create());
  EXPECT_FALSE(shown.GetDlgItem(Qel::IDOK)->isEnabled());
  shown.Edit(4).SendMessage(Wex::WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(GetCharSet(copy, 2), "zy");
  shown.OnCancel();
  EXPECT_EQ(GetCharSet(copy, 2), "zy");
}

namespace {

// The search goes through all descendants, and a dialog opened on top can be one of them with the
// same ids in it. Comparing window() keeps to the controls of the given window. When nothing fits,
// the test is marked as failed and null is returned, which callers may check.
QWidget* ControlOf(QWidget* window, int id) {
  for (QWidget* w : window->findChildren<QWidget*>())
    if (w->property("ctrlId").toInt() == id && w->window() == window) return w;
  ADD_FAILURE() << "no control " << id;
  return nullptr;
}

// What the recognised-characters dialog that opens next shows: its characters and their number; closed by Close.
struct CShownCharacters {
  QString characters;
  QString count;
};

// Must be called before the dialog opens, and the returned object must live until it has closed.
// The answer writes into the caller's variable through a reference, so that has to live as long.
// Answered tells whether the dialog really came.
std::unique_ptr<QvTest::CModalAnswer> ReadCharactersDialog(CShownCharacters& shown) {
  return std::make_unique<QvTest::CModalAnswer>("IDD_SH_LANGUAGE_SET", [&shown](QWidget* dialog) {
    if (auto* edit = qobject_cast<QTextEdit*>(ControlOf(dialog, CLanguageSetDialog::IDC_CHARACTERS)))
      shown.characters = edit->toPlainText();
    if (auto* count = qobject_cast<QLabel*>(ControlOf(dialog, CLanguageSetDialog::IDC_COUNT)))
      shown.count = count->text();
    if (auto* close = qobject_cast<QPushButton*>(ControlOf(dialog, Qel::IDCANCEL))) close->click();
  });
}

}  // namespace

TEST(LanguageSet, OnlyAReplacementCharacterAtTheEndIsLeftOutAndEachCharacterIsShownOnce) {
  // Characters are ordered by code point, not by UTF-16 unit. In the last row U+1D49C is stored as
  // two surrogates, whose units are smaller than U+FFFD; sorted by unit, U+FFFD would land at the
  // end and be cut off. By code point it stands before U+1D49C and stays.
  const struct {
    QString engine, shown;
  } cases[] = {{"", ""},
               {"cbab", "abc"},
               {QString("ab") + QChar(0xFFFD), "ab"},
               // A character past U+FFFD keeps it inside the text.
               {QString(QChar(0xFFFD)) + QString::fromUcs4(U"\U0001D49C") + "a",
                "a" + QString(QChar(0xFFFD)) + QString::fromUcs4(U"\U0001D49C")}};
  for (const auto& c : cases) EXPECT_EQ(ShownParticipatingCharacters(c.engine), c.shown) << c.engine.toStdString();
}

TEST(LanguageSet, TheCharactersALanguageRecognisesComeFromItsSetsOrFromItsLocalesData) {
  // The result is everything in sets 0 to 6 less what set 7 prohibits. Here b leaves the alphabet
  // and the comma leaves the separators, so space, #, %, -, a, c, x and y remain, in the order of
  // their codes.
  CFieldLanguage sets = Simple("Sets", 0x0409, "cba");
  SetCharSet(sets, 1, "#");   // prefixes
  SetCharSet(sets, 2, "%");   // suffixes
  SetCharSet(sets, 3, "-");   // ignorable
  SetCharSet(sets, 4, " ,");  // separators
  SetCharSet(sets, 5, "x");
  SetCharSet(sets, 6, "y");
  SetCharSet(sets, 7, "b,");  // prohibited: out, wherever else they stand
  EXPECT_EQ(GetParticipatingCharacters(sets), " #%-acxy");
  // A compound language reads what its parts read; one part's prohibited characters do not bind another part.
  EXPECT_EQ(GetParticipatingCharacters(Compound("Both", {sets, Simple("Other", 0x0409, "b,")})), " #%,-abcxy");
  // No letters of its own: the characters the locale's installed recognition data reads.
  CFieldLanguage english = Simple("Plain", 0x0409, "");
  // With an empty alphabet the characters come from the recognition data of locale 0x0409. The
  // prohibited set still applies to them, as the check on Z shows.
  const QString read = GetParticipatingCharacters(english);
  for (const char* c : {"a", "Z", "0", "?"}) EXPECT_TRUE(read.contains(QLatin1String(c))) << c;
  SetCharSet(english, 7, "Z");
  EXPECT_FALSE(GetParticipatingCharacters(english).contains('Z'));
  // A locale whose data is not installed cannot say what it reads.
  QTemporaryDir onlyEnglish;
  // A folder with nothing but the English data makes Russian missing for certain, even on a
  // machine that has it installed. The data is linked, not copied.
  ASSERT_TRUE(QFile::link(QDir(FindTessdataFolder().Q()).filePath("eng.traineddata"),
                          QDir(onlyEnglish.path()).filePath("eng.traineddata")));
  // A null value means that the variable was not set, which is different from being set to
  // nothing. The end of the test therefore unsets it in that case instead of writing an empty
  // value that later tests would see.
  const QByteArray before = qgetenv("TESSDATA_PREFIX");
  qputenv("TESSDATA_PREFIX", onlyEnglish.path().toUtf8());
  EXPECT_THROW(GetParticipatingCharacters(Simple("Russian words", 0x0419, "")), Qel::CError);
  // A language with letters of its own never asks for the locale's data, so the same missing
  // locale is no obstacle here.
  EXPECT_EQ(GetParticipatingCharacters(Simple("Russian letters", 0x0419, "\u0431\u0430")), "\u0430\u0431");
  if (before.isNull())
    qunsetenv("TESSDATA_PREFIX");
  else
    qputenv("TESSDATA_PREFIX", before);
}

// Two dialogs open inside each other: the alphabet page opens the further sets, and these open the
// recognised characters. Both answers have to be in place before the one click that sets this off.
TEST_F(LanguageWindows, TheRecognisedCharactersFollowTheSetsAsTheyStandAndStayAfterReopening) {
  CFieldLanguage value = Simple("Sets", 0x0409, "cba");
  SetCharSet(value, 7, "b");
  Qel::CPtr<ILanguage> mine = languages->AddLanguage(value);
  CShownCharacters shown;
  {
    CLanguagePropertiesDialog sheet(host.GetSafeHwnd(), GetPredefinedLanguages().Get(), languages.Get(), mine.Get(),
                                    false);
    ASSERT_TRUE(sheet.Create());
    ASSERT_TRUE(sheet.SetActivePage(1));
    const auto characters = ReadCharactersDialog(shown);
    QvTest::CModalAnswer further("IDD_SH_LANG_SIMPLE_ADVANCED", [&](QWidget* dialog) {
      // Separators typed, then straight to the button: what it shows already counts them.
      auto* separators = qobject_cast<QTextEdit*>(ControlOf(dialog, CSimpleLanguageAdvancedPropDlg::IDC_SEPARATORS));
      ASSERT_TRUE(separators);
      separators->setFocus();
      separators->setPlainText("; ,");
      auto* button = qobject_cast<QPushButton*>(ControlOf(dialog, CSimpleLanguageAdvancedPropDlg::IDC_PARTICIPATING));
      // A click made by the program does not move the focus in Qt. Moving it first makes the
      // separators' edit lose it and write its text, so that the characters dialog already counts
      // them.
      button->setFocus();
      button->click();
      qobject_cast<QPushButton*>(ControlOf(dialog, Qel::IDOK))->click();
    });
    qobject_cast<QPushButton*>(sheet.GetActivePage()->GetDlgItem(CLanguagePropertiesAlphabetPage::IDC_ADVANCED))
        ->click();
    // The click above returned only after both dialogs had closed, so each answer must have been
    // used exactly once.
    EXPECT_EQ(further.Answered(), 1);
    EXPECT_EQ(characters->Answered(), 1);
    sheet.OnOK();
    EXPECT_FALSE(sheet.IsWindow());
  }
  // From the alphabet a and c remain, since b is prohibited; the separators add space, comma and
  // semicolon. That makes five characters.
  EXPECT_EQ(shown.characters, " ,;ac");
  EXPECT_EQ(shown.count, "5");
  Reopen();
  languages = OpenUserLanguages(definition.Get());
  const CFieldLanguage kept = GetDefinitionUserLanguages(definition.Get())[0];
  EXPECT_EQ(GetCharSet(kept, 4), " ,;");
  EXPECT_EQ(GetParticipatingCharacters(kept), " ,;ac");

  // A predefined language is shown read-only, its characters too.
  Qel::CPtr<ILanguage> number;
  for (int i = 0; i < GetPredefinedLanguages()->GetCount(); ++i)
    if (GetPredefinedLanguages()->GetAt(i)->GetName().Q() == "Number") number = GetPredefinedLanguages()->GetAt(i);
  ASSERT_TRUE(number);
  // A value taken out of the predefined language, so the dialog has nothing of the language itself
  // to change.
  CFieldLanguage numbers = LanguageValueOf(number.Get());
  CSimpleLanguageAdvancedPropDlg further(host.GetSafeHwnd(), numbers, true);
  ASSERT_TRUE(further.Create());
  EXPECT_TRUE(further.GetDlgItem(CSimpleLanguageAdvancedPropDlg::IDC_PARTICIPATING)->isEnabled());
  const auto characters = ReadCharactersDialog(shown);
  further.ShowParticipatingCharacters();
  // Eight signs, the space among them, and ten digits: 18 characters.
  EXPECT_EQ(shown.characters, " %'+,-.0123456789=");
  EXPECT_EQ(shown.count, "18");
  further.OnCancel();

  // Characters that cannot be worked out: said so, in place of the characters, and the dialog still opens.
  const size_t before = messages.Records().size();
  // With no letters of its own the language depends on the data of its locale, and 0x7777 has
  // none. Create must succeed even so: the text says that the characters cannot be shown, and the
  // count stays empty instead of claiming 0.
  CLanguageSetDialog failing(host.GetSafeHwnd(), Simple("Klingon", 0x7777, ""));
  ASSERT_TRUE(failing.Create());
  EXPECT_EQ(qobject_cast<QTextEdit*>(failing.GetDlgItem(CLanguageSetDialog::IDC_CHARACTERS))->toPlainText(),
            Qel::GetMessageText("MSG_SH_ERROR_WHILE_LOADING_PARICIPATING_CHARACTERS").Q());
  EXPECT_EQ(qobject_cast<QLabel*>(failing.GetDlgItem(CLanguageSetDialog::IDC_COUNT))->text(), "");
  EXPECT_EQ(messages.Records().size(), before + 1) << "the engine's error is reported";
}

// The Dictionaries page: the user words go through the dictionary editor behind their button, the expression gets
// pieces from the expressions button beside it, and both are kept once the sheet's OK committed them.
TEST_F(LanguageWindows, TheDictionariesPageEditsTheUserWordsAndTheExpressionWithItsButtonsAndKeepsThem) {
  Qel::CPtr<ILanguage> mine = languages->AddLanguage(Simple("Words", 0x0409, "abcdefghijklmnopqrstuvwxyz"));
  QTemporaryDir folder;
  const QString file = folder.filePath("words.txt");
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The file ends with a line break, yet only two words are expected after the import.
    out.write("alpha\nbeta\n");
  }
  {
    CLanguagePropertiesDialog sheet(host.GetSafeHwnd(), GetPredefinedLanguages().Get(), languages.Get(), mine.Get(),
                                    false);
    ASSERT_TRUE(sheet.Create());
    ASSERT_TRUE(sheet.SetActivePage(2));
    auto* page = dynamic_cast<CLanguagePropertiesDictionariesPage*>(sheet.GetActivePage());
    ASSERT_TRUE(page);
    QWidget* editWords = page->GetDlgItem(CLanguagePropertiesDictionariesPage::IDC_EDIT_WORDS);
    QWidget* pieces = page->GetDlgItem(CLanguagePropertiesDictionariesPage::IDC_EXPRESSIONS);
    ASSERT_TRUE(editWords && pieces);
    // Each button follows its check box: with no words and no expression in use there is nothing
    // for it to edit.
    EXPECT_FALSE(editWords->isEnabled()) << "no user words yet";
    EXPECT_FALSE(pieces->isEnabled()) << "no expression yet";
    qobject_cast<QAbstractButton*>(page->GetDlgItem(CLanguagePropertiesDictionariesPage::IDC_USE_WORDS))->click();
    qobject_cast<QAbstractButton*>(page->GetDlgItem(CLanguagePropertiesDictionariesPage::IDC_USE_EXPRESSION))->click();
    EXPECT_TRUE(editWords->isEnabled());
    EXPECT_TRUE(pieces->isEnabled());
    // The answer receives the bare widget. FromHandlePermanent finds the dialog object that
    // belongs to it, whose import can then be called with a path, without a file dialog coming up.
    QvTest::CModalAnswer editor("IDD_SH_USER_DICTIONARY", [&](QWidget* dialog) {
      auto* words = dynamic_cast<CUserDictionaryDialog*>(Wex::CWindow::FromHandlePermanent(dialog));
      ASSERT_TRUE(words);
      EXPECT_TRUE(words->ImportFile(file));
      qobject_cast<QPushButton*>(ControlOf(dialog, Qel::IDOK))->click();
    });
    qobject_cast<QAbstractButton*>(editWords)->click();
    EXPECT_EQ(editor.Answered(), 1);
    EXPECT_EQ(
        qobject_cast<QPlainTextEdit*>(page->GetDlgItem(CLanguagePropertiesDictionariesPage::IDC_WORDS))->toPlainText(),
        "alpha\nbeta");
    // A piece of the button's menu lands in the expression edit: the language's lower-case letters.
    auto* expression = qobject_cast<QLineEdit*>(page->GetDlgItem(CLanguagePropertiesDictionariesPage::IDC_EXPRESSION));
    expression->setFocus();
    MenuTest::ChooseFromButtonMenu(qobject_cast<QAbstractButton*>(pieces), CExpressionsButton::ID_LOWERCASE);
    EXPECT_EQ(expression->text(), "[a-z]");
    sheet.OnOK();
    EXPECT_FALSE(sheet.IsWindow());
  }
  Reopen();
  languages = OpenUserLanguages(definition.Get());
  const CFieldLanguage kept = GetDefinitionUserLanguages(definition.Get())[0];
  EXPECT_EQ(kept.words, (std::vector<QString>{"alpha", "beta"}));
  EXPECT_EQ(kept.expression, "[a-z]");
}

TEST_F(LanguageWindows, ACompoundLanguagesSourcesArePickedFromTheTreeAndCommittedWithTheSheet) {
  const CFieldLanguage a = Simple("A", 0x0409), b = Simple("B", 0x0409);
  Qel::CPtr<ILanguage> first = languages->AddLanguage(a);
  Qel::CPtr<ILanguage> second = languages->AddLanguage(b);
  Qel::CPtr<ILanguage> both = languages->AddLanguage(Compound("Both", {a}));
  // The selection dialog gets this array by pointer and brings it up to date on OK: it goes in
  // holding A and comes out holding A and B.
  CLanguageSources sources{first};
  {
    CGroupLanguagesSelectDlg dialog(host.GetSafeHwnd(), GetPredefinedLanguages().Get(), languages.Get(), &sources);
    ASSERT_TRUE(dialog.Create());
    // Nobody chose a region: the tree starts with the locales of the sources it was given, and A
    // is of 0x0409.
    EXPECT_EQ(dialog.Tree().GetLanguageIds(), CLanguageIdSet{0x0409}) << "the regions of the sources";
    EXPECT_FALSE(dialog.CanChoose(first.Get())) << "a source already";
    EXPECT_FALSE(dialog.CanChoose(both.Get())) << "compound languages are no sources";
    EXPECT_TRUE(dialog.CanChoose(second.Get()));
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
    // The stored compound still has only A. SetSources replaces what the page shows rather than
    // adding to it, so the list ends with two rows and not three.
    EXPECT_EQ(sheet.GetSourcesPage()->List().GetItemCount(), 1);
    sheet.GetSourcesPage()->SetSources(sources);
    EXPECT_EQ(sheet.GetSourcesPage()->List().GetItemCount(), 2);
    sheet.OnOK();
    EXPECT_FALSE(sheet.IsWindow());
  }
  Reopen();
  const std::vector<CFieldLanguage> stored = GetDefinitionUserLanguages(definition.Get());
  ASSERT_EQ(stored.size(), 3u);
  // Languages are stored in the order of making, so the compound is the third, after A and B. Its
  // two parts share one locale, which LanguageIds lists only once.
  ASSERT_EQ(stored[2].members.size(), 2u);
  EXPECT_EQ(stored[2].members[1].name, "B");
  EXPECT_EQ(stored[2].LanguageIds(), std::vector<uint16_t>{0x0409});
}

TEST_F(LanguageWindows, TheSelectionDialogStartsAtTheLanguagesRegionAndWantsALanguage) {
  Qel::CPtr<ILanguage> mine = languages->AddLanguage(Simple("Mine", 0x0407));
  CSelectLanguageDialog dialog(host.GetSafeHwnd(), mine.Get(), GetPredefinedLanguages().Get(), languages.Get());
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(dialog.GetRegions(), CLanguageIdSet{0x0407});
  EXPECT_EQ(dialog.Tree().GetSelectedLanguage(), mine.Get());
  dialog.Tree().ClearSelection();
  // Without a selection OK neither closes the dialog nor gives a result; it shows a message and
  // waits.
  dialog.OnOK();
  EXPECT_TRUE(dialog.IsWindow());
  ASSERT_FALSE(messages.Records().empty());
  EXPECT_EQ(messages.Records().back().text, Qel::GetMessageText("MSG_SH_NO_SELECTED_LANGUAGE"));
  // New regions filter the tree again. The German language has no row under 0x0409, so selecting
  // it does nothing until its region is put back below.
  dialog.SetRegions({0x0409});
  EXPECT_EQ(qobject_cast<QLabel*>(dialog.GetDlgItem(CSelectLanguageDialog::IDC_REGIONS))->text(),
            FormatLocaleNames({0x0409}).Q());
  dialog.Tree().SelectLanguage(mine.Get());
  EXPECT_EQ(dialog.Tree().GetSelectedLanguage(), nullptr) << "filtered out";
  dialog.SetRegions({0x0407});
  dialog.Tree().SelectLanguage(mine.Get());
  dialog.OnOK();
  EXPECT_EQ(dialog.GetLanguage(), mine.Get());
}

// ---------------------------------------------------------------------------------------------- the creation wizard

namespace {

// Drives the wizard as a user would, through its buttons and pages. The language being made is
// already in the project once Locales has been left, so each test ends its wizard with Finish or
// Cancel, and Stored shows what is left.
class LanguageWizard : public LanguageWindows {
protected:
  std::unique_ptr<CLanguageCreationWizard> OpenWizard(int type = LC_Natural) {
    auto wizard = std::make_unique<CLanguageCreationWizard>(host.GetSafeHwnd(), GetPredefinedLanguages().Get(),
                                                            languages.Get(), type);
    EXPECT_TRUE(wizard->Create());
    return wizard;
  }
  // Tells the pages apart by the end of their template name: "IDD_SH_LANGUAGE_WIZARD_TITLE" gives
  // "TITLE". An active page of another class gives an empty string.
  static QString Current(CLanguageCreationWizard& wizard) {
    auto* page = dynamic_cast<CLanguagePropertyPage*>(wizard.GetActivePage());
    return page ? page->TemplateKey().mid(int(strlen("IDD_SH_LANGUAGE_WIZARD_"))) : QString();
  }
  template <class T = QAbstractButton>
  static T* Control(CLanguageCreationWizard& wizard, int id) {
    // Looks through all descendants of the wizard, hidden ones included, and returns the first
    // with this id. The type asked for also takes part in the choice.
    for (T* w : wizard.GetSafeHwnd()->findChildren<T*>())
      if (w->property("ctrlId").toInt() == id) return w;
    ADD_FAILURE() << "no control " << id;
    return nullptr;
  }
  // A click on a page's control, then the page's controls brought up to date as the idle pass does.
  static void Click(CLanguageCreationWizard& wizard, int id) {
    if (QAbstractButton* b = Control(wizard, id)) b->click();
    wizard.GetActivePage()->UpdateControls();
  }
  // Clicks only the boxes whose state differs. It goes through real clicks because setting a check
  // by program sends no clicked signal in Qt, and the page's handler might not run.
  static void SetChecks(CLanguageCreationWizard& wizard, bool dictionaries, bool expression, bool alphabet) {
    const std::pair<int, bool> boxes[] = {{CLanguageCreationLocalesPage::IDC_DICTIONARIES, dictionaries},
                                          {CLanguageCreationLocalesPage::IDC_EXPRESSION, expression},
                                          {CLanguageCreationLocalesPage::IDC_ALPHABET, alphabet}};
    for (const auto& [id, on] : boxes)
      if (Control(wizard, id)->isChecked() != on) Click(wizard, id);
  }
  // Returns true only when another page is showing afterwards. False means that the button was
  // missing, hidden or disabled, or that the page refused to be left; in the last case the message
  // that kept it goes to the error output. The controls are updated first because no idle pass
  // runs between two steps of a test.
  bool Next(CLanguageCreationWizard& wizard) {
    wizard.GetActivePage()->UpdateControls();
    QPushButton* next = wizard.Button(ID_WIZNEXT);
    if (!next || !next->isEnabled() || !next->isVisible()) return false;
    const QString before = Current(wizard);
    const size_t shown = messages.Records().size();
    next->click();
    if (Current(wizard) == before && messages.Records().size() > shown)
      std::cerr << "kept by: " << messages.Records().back().text.Q().toStdString() << '\n';
    return Current(wizard) != before;
  }
  static void Back(CLanguageCreationWizard& wizard) { wizard.Button(ID_WIZBACK)->click(); }
  std::vector<CFieldLanguage> Stored() const { return GetDefinitionUserLanguages(definition.Get()); }
};

}  // namespace

TEST_F(LanguageWizard, ShowsItsPictureAndTheFurtherSetsShowTheCharactersOfTheLettersTypedSoFar) {
  const auto wizard = OpenWizard();
  auto* picture = wizard->GetSafeHwnd()->findChild<QLabel*>("headerImage");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->pixmap().size(), QSize(49, 49));
  // With the alphabet as the only aspect, one Next leads from Locales straight to the letters.
  SetChecks(*wizard, false, false, true);
  ASSERT_TRUE(Next(*wizard));
  ASSERT_EQ(Current(*wizard), "ALPHABET");
  wizard->GetActivePage()->SetDlgItemText(CLanguageCreationAlphabetPage::IDC_LETTERS, "zyx");
  CShownCharacters shown;
  const auto characters = ReadCharactersDialog(shown);
  QvTest::CModalAnswer further("IDD_SH_LANG_SIMPLE_ADVANCED", [&](QWidget* dialog) {
    qobject_cast<QTextEdit*>(ControlOf(dialog, CSimpleLanguageAdvancedPropDlg::IDC_PREFIXES))->setPlainText("(");
    qobject_cast<QPushButton*>(ControlOf(dialog, CSimpleLanguageAdvancedPropDlg::IDC_PARTICIPATING))->click();
    qobject_cast<QPushButton*>(ControlOf(dialog, Qel::IDCANCEL))->click();
  });
  Click(*wizard, CLanguageCreationAlphabetPage::IDC_ADVANCED);
  ASSERT_EQ(characters->Answered(), 1);
  // The three letters were typed on the page, which has not been left, and already count. With the
  // prefix "(" from the open dialog that makes four characters. Cancel comes after the reading, so
  // the prefix appears here but not in the wizard's copy.
  EXPECT_EQ(shown.characters, "(xyz");
  EXPECT_EQ(shown.count, "4");
  EXPECT_EQ(GetCharSet(wizard->Copy(), 1), "") << "Cancel put the prefixes back";
  wizard->PressButton(Wex::PSBTN_CANCEL);
}

TEST_F(LanguageWizard, EachLocaleIsListedOnceUnderANamePeopleTellApart) {
  const auto wizard = OpenWizard();
  auto* combo = Control<QComboBox>(*wizard, CLanguageCreationLocalesPage::IDC_LOCALE);
  ASSERT_TRUE(combo);
  QStringList names;
  for (int i = 0; i < combo->count(); ++i) names << combo->itemText(i);
  // Labels naming only the language would fail here: the locales of the United States and the
  // United Kingdom would both read "English" and be counted twice.
  for (const QString& name : names) EXPECT_EQ(names.count(name), 1) << name.toStdString();
  const int english = combo->findData(QVariant::fromValue<qlonglong>(0x0409));
  ASSERT_GE(english, 0);
  EXPECT_EQ(combo->itemText(english), "English (United States)");
  EXPECT_TRUE(names.contains("English (United Kingdom)"));
  wizard->PressButton(Wex::PSBTN_CANCEL);
}

TEST_F(LanguageWizard, TheLanguageIsMadeOnLeavingLocalesRemadeOnDecidingAgainGoneOnSourcesAndOnCancel) {
  // Takes the first default name, so the wizard has to go on to number 2.
  languages->AddLanguage(Simple("User language 1", 0x0409));
  auto wizard = OpenWizard();
  EXPECT_EQ(wizard->Name(), "User language 2") << "the first free default name";
  EXPECT_EQ(Current(*wizard), "LOCALES");
  EXPECT_FALSE(wizard->Button(ID_WIZBACK)->isEnabled());

  // The defaults: a new language for no locale, defined by dictionaries.
  ASSERT_TRUE(Next(*wizard));
  EXPECT_EQ(Current(*wizard), "DICTIONARIES");
  // The language is stored as soon as Locales is left, long before Finish. It belongs to all
  // locales and still carries the id of English (United States).
  ASSERT_EQ(Stored().size(), 2u);
  EXPECT_EQ(Stored()[1].name, "User language 2");
  EXPECT_TRUE(Stored()[1].allLanguages);
  EXPECT_EQ(Stored()[1].languageId, Linvo::Languages::GetId("EnglishUnitedStates"));
  EXPECT_EQ(Stored()[1].contentType, int(LC_Natural));

  // Deciding again makes it afresh: German now, and what the later pages set is gone with the old one.
  wizard->Copy().words = {"Wort"};
  Back(*wizard);
  EXPECT_EQ(Current(*wizard), "LOCALES");
  wizard->LocalesPage()->SelectLocale(Linvo::Languages::GetId("GermanStandard"));
  ASSERT_TRUE(Next(*wizard));
  // Still two languages: the new one replaces the one made before and does not join it.
  ASSERT_EQ(Stored().size(), 2u);
  EXPECT_EQ(Stored()[1].languageId, Linvo::Languages::GetId("GermanStandard"));
  EXPECT_FALSE(Stored()[1].allLanguages);
  EXPECT_TRUE(wizard->Copy().words.empty());

  // Made from existing languages: nothing is made on leaving Locales, and entering Sources deletes what was made.
  Back(*wizard);
  Click(*wizard, CLanguageCreationLocalesPage::IDC_FROM_EXISTING);
  EXPECT_FALSE(Control(*wizard, CLanguageCreationLocalesPage::IDC_DICTIONARIES)->isEnabled());
  EXPECT_TRUE(Control(*wizard, CLanguageCreationLocalesPage::IDC_CHOOSE_REGIONS)->isEnabled());
  ASSERT_TRUE(Next(*wizard));
  EXPECT_EQ(Current(*wizard), "SOURCES");
  // Only the language added at the start is left. The German one was deleted on entering Sources,
  // because it is not yet known what will be made there.
  EXPECT_EQ(Stored().size(), 1u);
  EXPECT_FALSE(wizard->Button(ID_WIZNEXT)->isEnabled()) << "no source chosen";

  // Cancel after a language was made leaves none, in the project file too.
  Back(*wizard);
  Click(*wizard, CLanguageCreationLocalesPage::IDC_NEW);
  ASSERT_TRUE(Next(*wizard));
  EXPECT_EQ(Stored().size(), 2u);
  wizard->PressButton(Wex::PSBTN_CANCEL);
  EXPECT_FALSE(wizard->IsWindow());
  EXPECT_EQ(Stored().size(), 1u);
  // The wizard holds interfaces of the project and has to go before Reopen closes it.
  wizard.reset();
  Reopen();
  EXPECT_EQ(Stored().size(), 1u);
}

TEST_F(LanguageWizard, EachChoiceOfAspectsLeadsThroughItsPagesToTheTitle) {
  struct CRow {
    bool dictionaries, expression, alphabet;
    QStringList pages;  // after Locales; empty: Next stays disabled
  };
  // The pages keep a fixed order, whichever boxes were ticked first: dictionaries, expression,
  // alphabet, title. With no aspect chosen there is no way to define the language, so Locales
  // cannot be left.
  const CRow rows[] = {
      {true, false, false, {"DICTIONARIES", "TITLE"}},
      {false, true, false, {"REGEXPR", "TITLE"}},
      {false, false, true, {"ALPHABET", "TITLE"}},
      {true, false, true, {"DICTIONARIES", "ALPHABET", "TITLE"}},
      {true, true, true, {"DICTIONARIES", "REGEXPR", "ALPHABET", "TITLE"}},
      {false, false, false, {}},
  };
  for (const CRow& row : rows) {
    SCOPED_TRACE(row.pages.join(',').toStdString());
    auto wizard = OpenWizard();
    SetChecks(*wizard, row.dictionaries, row.expression, row.alphabet);
    QStringList seen;
    // Five rounds cover the longest way: four steps from Locales to the title, and a fifth in
    // which Next is hidden and ends the loop.
    for (int step = 0; step < 5; ++step) {
      if (Current(*wizard) == "REGEXPR") {
        Control<QLineEdit>(*wizard, CLanguageCreationRegExprPage::IDC_EXPRESSION)->setText("[abc]{1-3}");
        // The expression's letters are new: with the Alphabet page to come the user is asked.
        if (row.alphabet) messages.Handler().PushAnswer(Qel::IDOK);
      }
      // The page starts empty when no expression came before it. In the row with all three aspects
      // the letters a, b and c were merged from the expression, so nothing is typed there.
      if (Current(*wizard) == "ALPHABET" && Control<QTextEdit>(*wizard, 1363)->toPlainText().isEmpty()) {
        wizard->UpdateControls();
        EXPECT_FALSE(wizard->Button(ID_WIZNEXT)->isEnabled()) << "no letters yet";
        wizard->AlphabetPage()->Letters().SetUnicodeText("cab");
        // The idle pass reaches the sheet, which brings the shown page and Next up to date.
        wizard->UpdateControls();
        EXPECT_TRUE(wizard->Button(ID_WIZNEXT)->isEnabled());
      }
      if (!Next(*wizard)) break;
      seen << Current(*wizard);
    }
    EXPECT_EQ(seen, row.pages);
    if (!row.pages.isEmpty()) {
      EXPECT_TRUE(wizard->Button(ID_WIZFINISH)->isVisible());
      EXPECT_FALSE(wizard->Button(ID_WIZNEXT)->isVisible());
    }
    wizard->PressButton(Wex::PSBTN_CANCEL);
    // Each Cancel takes away the language that its wizard had made, so the next row starts with an
    // empty list.
    EXPECT_TRUE(Stored().empty());
  }
}

TEST_F(LanguageWizard, FinishCommitsTheNameDescriptionAndAnEmptyAlphabetFromThePredefinedLanguage) {
  auto wizard = OpenWizard();
  ASSERT_TRUE(Next(*wizard));  // Dictionaries
  ASSERT_TRUE(Next(*wizard));  // Title
  EXPECT_EQ(Current(*wizard), "TITLE");
  EXPECT_EQ(Control<QLineEdit>(*wizard, CLanguageCreationGeneralPage::IDC_NAME)->text(), "User language 1");
  // Taken names are refused, blanks around them too; the language's own name is its own.
  const QString predefined = GetPredefinedLanguages()->GetAt(0)->GetName().Q();
  languages->AddLanguage(Simple("Other", 0x0409));
  // "Other" was added while the wizard was already open, so Finish must look at the names as they
  // stand now and not as they stood when the wizard started.
  for (const QString& taken : {predefined, QString("  Other "), QString("other")}) {
    Control<QLineEdit>(*wizard, CLanguageCreationGeneralPage::IDC_NAME)->setText(taken);
    EXPECT_FALSE(wizard->Finish()) << taken.toStdString();
    ASSERT_FALSE(messages.Records().empty());
    EXPECT_EQ(messages.Records().back().text, Qel::GetMessageText("MSG_SH_EXISTING_LANGUAGE_NAME"));
  }
  // The language has carried this name in the list since Locales was left. Finding it there is no
  // clash, because it is the one being finished.
  Control<QLineEdit>(*wizard, CLanguageCreationGeneralPage::IDC_NAME)->setText("User language 1");
  Control<QLineEdit>(*wizard, CLanguageCreationGeneralPage::IDC_DESCRIPTION)->setText(" Words of the shop ");
  ASSERT_TRUE(wizard->Finish());
  EXPECT_FALSE(wizard->IsWindow());
  // The created language can still be asked for after the window has closed, for as long as the
  // wizard object lives.
  ASSERT_TRUE(wizard->GetCreatedLanguage());
  wizard.reset();
  Reopen();
  const std::vector<CFieldLanguage> stored = Stored();
  ASSERT_EQ(stored.size(), 2u);
  // Found by name, so the check does not depend on which of the two stands first in the file.
  const CFieldLanguage& made = stored[0].name == "Other" ? stored[1] : stored[0];
  EXPECT_EQ(made.name, "User language 1");
  EXPECT_EQ(made.description, "Words of the shop");
  const CFieldLanguage* english = FindProjectLanguageById(0x0409);
  ASSERT_TRUE(english);
  // A language for no locale reads the letters of English (United States).
  EXPECT_TRUE(made.alphabet.contains('a') && made.alphabet.contains('Z')) << made.alphabet.toStdString();
  // The predefined language may itself have no letters, and then there is nothing to compare; the
  // two letters checked above hold in both cases.
  if (!english->alphabet.isEmpty()) {
    EXPECT_EQ(made.alphabet, english->alphabet);
  }
  // The built-in dictionary is switched on only where one exists for the locale.
  EXPECT_EQ(made.builtinDictionary, HasBuiltinDictionary(0x0409));
}

TEST_F(LanguageWizard, UserWordLettersAndExpressionLettersJoinTheLanguagesSets) {
  // User words: their letters join the alphabet, each once and in order.
  {
    auto wizard = OpenWizard();
    SetChecks(*wizard, true, true, false);
    ASSERT_TRUE(Next(*wizard));
    Click(*wizard, CLanguageCreationDictionariesPage::IDC_USE_USER);
    // Set directly in the copy instead of going through the dictionary editor. Leaving the page
    // merges the letters z, e, b, r and a with the x that is already there into "aberxz".
    wizard->Copy().words = {"zebra", "abba"};
    SetCharSet(wizard->Copy(), 0, "x");
    ASSERT_TRUE(Next(*wizard));
    EXPECT_EQ(Current(*wizard), "REGEXPR");
    EXPECT_TRUE(wizard->Copy().userDictionary);
    EXPECT_EQ(GetCharSet(wizard->Copy(), 0), "aberxz");
    // Without the Alphabet page the expression's letters are added without a question.
    Control<QLineEdit>(*wizard, CLanguageCreationRegExprPage::IDC_EXPRESSION)->setText("q{1-3}");
    const size_t before = messages.Records().size();
    ASSERT_TRUE(Next(*wizard));
    EXPECT_EQ(messages.Records().size(), before);
    EXPECT_TRUE(GetCharSet(wizard->Copy(), 0).contains('q'));
    EXPECT_EQ(wizard->Copy().expression, "q{1-3}");
    wizard->PressButton(Wex::PSBTN_CANCEL);
  }
  // With the Alphabet page to come the user is asked; Cancel keeps the sets, OK merges.
  for (const int answer : {Qel::IDCANCEL, Qel::IDOK}) {
    auto wizard = OpenWizard();
    SetChecks(*wizard, false, true, true);
    ASSERT_TRUE(Next(*wizard));
    SetCharSet(wizard->Copy(), 0, "ab");
    // Letters written as themselves belong to the alphabet: those already there ask nothing.
    Control<QLineEdit>(*wizard, CLanguageCreationRegExprPage::IDC_EXPRESSION)->setText("ab{1-3}");
    // The expression uses a and b, which the alphabet has; the digits in the braces are a repeat
    // count and no letters. So Next passes without a message.
    size_t before = messages.Records().size();
    ASSERT_TRUE(Next(*wizard));
    EXPECT_EQ(messages.Records().size(), before);
    Back(*wizard);
    // Now k is new, and the question comes. Either answer leads on to the next page; it decides
    // only whether k joins the alphabet.
    Control<QLineEdit>(*wizard, CLanguageCreationRegExprPage::IDC_EXPRESSION)->setText("abk{1-3}");
    messages.Handler().PushAnswer(answer);
    before = messages.Records().size();
    ASSERT_TRUE(Next(*wizard));
    ASSERT_EQ(messages.Records().size(), before + 1);
    EXPECT_EQ(messages.Records().back().text, Qel::GetMessageText("MSG_SH_REGEXP_USED_LETTERS"));
    EXPECT_EQ(GetCharSet(wizard->Copy(), 0), answer == Qel::IDOK ? "abk" : "ab");
    EXPECT_EQ(Control<QTextEdit>(*wizard, 1363)->toPlainText(), GetCharSet(wizard->Copy(), 0));
    wizard->PressButton(Wex::PSBTN_CANCEL);
  }
  // A broken expression keeps the page with the caret at the fault; returning to a language made afresh shows none.
  auto wizard = OpenWizard();
  SetChecks(*wizard, false, true, false);
  ASSERT_TRUE(Next(*wizard));
  auto* edit = Control<QLineEdit>(*wizard, CLanguageCreationRegExprPage::IDC_EXPRESSION);
  edit->setText("[ab");
  EXPECT_FALSE(Next(*wizard));
  EXPECT_EQ(Current(*wizard), "REGEXPR");
  EXPECT_FALSE(messages.Records().empty());
  edit->setText("[ab]{1-2}");
  // Going back to Locales and forward again makes the language afresh. The page's edit is the same
  // widget, so it has to be emptied or it would show an expression the new language does not have.
  Back(*wizard);
  ASSERT_TRUE(Next(*wizard));
  EXPECT_TRUE(edit->text().isEmpty());
  wizard->PressButton(Wex::PSBTN_CANCEL);
}

TEST_F(LanguageWizard, SourcesComeFromTheTreeACompoundAddsItsPartsAndNarrowedRegionsKeepNeutralSources) {
  const CFieldLanguage one = Simple("One", 0x0409), two = Simple("Two", 0x0409);
  CFieldLanguage anywhere = Simple("Anywhere", 0x0409);
  // Carries an English id but belongs to every locale. This is what lets it outlast the change of
  // regions further down.
  anywhere.allLanguages = true;
  languages->AddLanguage(one);
  languages->AddLanguage(two);
  languages->AddLanguage(anywhere);
  const Qel::CPtr<ILanguage> pair = languages->AddLanguage(Compound("Pair", {one, two}));
  auto wizard = OpenWizard();
  Click(*wizard, CLanguageCreationLocalesPage::IDC_FROM_EXISTING);
  // Set directly, in place of the dialog behind the regions button.
  wizard->Regions() = {0x0409};
  ASSERT_TRUE(Next(*wizard));
  CLanguageCreationSourcesPage& page = *wizard->SourcesPage();
  page.Tree().SelectLanguage(pair.Get());
  // A compound may be picked in the tree but is never a source itself: its parts "One" and "Two"
  // are added in its place. Once both are chosen, the same selection has nothing more to offer.
  EXPECT_TRUE(page.HasAddableSelection());
  Click(*wizard, CLanguageCreationSourcesPage::IDC_ADD);
  EXPECT_EQ(page.List().GetItemCount(), 2) << "the compound's parts";
  EXPECT_FALSE(page.HasAddableSelection()) << "all its parts are chosen";
  page.Tree().SelectLanguage(languages->FindLanguage("Anywhere").Get());
  Click(*wizard, CLanguageCreationSourcesPage::IDC_ADD);
  EXPECT_EQ(wizard->Sources().size(), 3u);
  EXPECT_TRUE(wizard->Button(ID_WIZNEXT)->isEnabled());

  // Other regions drop the sources of English, never the one for every locale.
  Back(*wizard);
  // The sources are filtered again on entering the page: "One" and "Two" are English and go,
  // "Anywhere" stays.
  wizard->Regions() = {0x0407};
  ASSERT_TRUE(Next(*wizard));
  ASSERT_EQ(wizard->Sources().size(), 1u);
  EXPECT_EQ(wizard->Sources()[0]->GetName().Q(), "Anywhere");
  EXPECT_EQ(page.List().GetItemCount(), 1);

  // One source: a copy of it.
  ASSERT_TRUE(Next(*wizard));
  EXPECT_EQ(Current(*wizard), "TITLE");
  ASSERT_TRUE(wizard->Finish());
  std::vector<CFieldLanguage> stored = Stored();
  // Four languages were there before. A single source makes a plain copy, with its letters and its
  // validity for all locales, and not a compound with one part.
  ASSERT_EQ(stored.size(), 5u);
  EXPECT_FALSE(stored[4].group);
  EXPECT_TRUE(stored[4].allLanguages);
  EXPECT_EQ(stored[4].alphabet, anywhere.alphabet);

  // Two sources: a compound language of them.
  wizard = OpenWizard();
  Click(*wizard, CLanguageCreationLocalesPage::IDC_FROM_EXISTING);
  wizard->Regions() = {0x0409};
  ASSERT_TRUE(Next(*wizard));
  wizard->SourcesPage()->Tree().SelectLanguage(pair.Get());
  Click(*wizard, CLanguageCreationSourcesPage::IDC_ADD);
  ASSERT_TRUE(Next(*wizard));
  ASSERT_TRUE(wizard->Finish());
  stored = Stored();
  ASSERT_EQ(stored.size(), 6u);
  EXPECT_TRUE(stored[5].group);
  ASSERT_EQ(stored[5].members.size(), 2u);
  EXPECT_EQ(stored[5].members[0].name, "One");
  // The copy made in the first half kept the default name "User language 1", so this one gets the
  // next free number.
  EXPECT_EQ(stored[5].name, "User language 2");
}

TEST_F(LanguageWizard, TheListsCreateRunsTheWizardAndShowsTheNewLanguageOfItsLocale) {
  list.Initialize(LLK_Natural, 0x0409, GetPredefinedLanguages().Get(), languages.Get());
  // The cancelled run comes first and must leave nothing behind: if its language had stayed, the
  // second run would be offered "User language 2".
  for (const bool finish : {false, true}) {
    QvTest::CModalAnswer answer("IDD_SH_LANGUAGE_WIZARD_LOCALES", [&](QWidget* window) {
      // The null is cast because both returns of the lambda must have the same type. Hidden
      // buttons are passed over, since Next gives way to Finish on the last page.
      const auto button = [&](int id) {
        for (auto* b : window->findChildren<QPushButton*>())
          if (b->property("ctrlId").toInt() == id && b->isVisible()) return b;
        return static_cast<QPushButton*>(nullptr);
      };
      // With the default choices two steps lead from Locales over the dictionaries to the title,
      // where Finish is available.
      button(ID_WIZNEXT)->click();
      button(ID_WIZNEXT)->click();
      if (finish)
        button(ID_WIZFINISH)->click();
      else
        button(Qel::IDCANCEL)->click();
    });
    EXPECT_EQ(list.CreateLanguage(), finish);
    EXPECT_EQ(answer.Answered(), 1);
  }
  EXPECT_EQ(Rows(), QStringList{"User language 1"});
  ASSERT_TRUE(list.HasSelectedLanguage());
  EXPECT_EQ(list.GetSelectedLanguage()->GetName().Q(), "User language 1");
  EXPECT_TRUE(list.IsSelectedLanguageEditable());
  EXPECT_EQ(Stored().size(), 1u);
}

TEST(BuiltinDictionary, WordsAreReadWithoutTheirFlagsInTheAffixFilesEncodingAndOtherFilesAreRefused) {
  const QDir folder(QvTest::NewTempDir());
  const auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  };
  // In this dictionary format the .aff file names the encoding after SET. The .dic file starts
  // with a line holding the number of words and then has one word to a line, with flags after a
  // slash.
  write("de_DE.aff", "# German\nSET ISO8859-1\nTRY e\n");
  // The literal is split after \xdf because a hex escape takes in every hex digit that follows:
  // the "e" of the word would otherwise become part of it.
  write("de_DE.dic",
        "3\nStra\xdf"
        "e/N\n\xc4pfel\nAbend/STN po:noun\n");
  write("fr.aff", "SET UTF-8\n");
  write("fr.dic", "no count here\nmot\n");
  // A folder whose name would be the right one for English; it must not be taken for a dictionary.
  QDir(folder).mkdir("en_US.dic");
  const QString previous = SetBuiltinDictionaryFolder(folder.path());
  // Serves only to put the old folder back when the test is left, also through a failed ASSERT.
  // The string is on the heap because the deleter of a unique_ptr runs only for a pointer that is
  // not null.
  const std::unique_ptr<void, void (*)(void*)> restore(new QString(previous), [](void* p) {
    SetBuiltinDictionaryFolder(*static_cast<QString*>(p));
    delete static_cast<QString*>(p);
  });
  QStringList words;
  QString reason;
  const QString german = FindBuiltinDictionaryFile(Linvo::Languages::GetId("GermanStandard"));
  ASSERT_EQ(german, folder.filePath("de_DE.dic"));
  ASSERT_TRUE(ReadBuiltinDictionaryWords(german, words, reason)) << reason.toStdString();
  // "/N" and "/STN po:noun" are cut off, and the bytes DF and C4 are read as ß and Ä according to
  // the .aff file.
  EXPECT_EQ(words, (QStringList{QString::fromUtf8("Straße"), QString::fromUtf8("Äpfel"), "Abend"}));
  // French of France falls back to the language's own file, which is no dictionary.
  const QString french = FindBuiltinDictionaryFile(Linvo::Languages::GetId("French"));
  ASSERT_EQ(french, folder.filePath("fr.dic"));
  // The list still holds the three German words at this point. A refused file has to clear it, or
  // they would pass for French ones.
  EXPECT_FALSE(ReadBuiltinDictionaryWords(french, words, reason));
  EXPECT_TRUE(words.isEmpty());
  // A folder named like a dictionary is none.
  EXPECT_TRUE(FindBuiltinDictionaryFile(0x0409).isEmpty());
  EXPECT_FALSE(ReadBuiltinDictionaryWords(folder.filePath("en_US.dic"), words, reason));
  EXPECT_EQ(reason, "not a regular file");

  CBuiltinDictionaryDialog dialog(nullptr, "German", {"Abend", "Apfel", "Straße"});
  EXPECT_EQ(dialog.ShownCount(), 3);
  // The filter looks anywhere in a word and ignores case: "a" is found in "Abend", "Apfel" and
  // "Straße" alike, "pf" only in "Apfel".
  dialog.Filter()->setText("a");
  EXPECT_EQ(dialog.ShownCount(), 3);
  dialog.Filter()->setText("pf");
  EXPECT_EQ(dialog.ShownCount(), 1);
}

// A .dic not in the encoding its .aff names is refused with the reason, rather than shown as garbled words: an 8-bit
// encoding named over a UTF-8 file, UTF-8 named over an 8-bit file, and an encoding nobody knows.
TEST(BuiltinDictionary, ADictionaryNotInTheEncodingItsAffixFileNamesIsRefusedSayingSo) {
  const QDir folder(QvTest::NewTempDir());
  // The two mix-ups differ in kind. As UTF-8, byte DF must be followed by a continuation byte, and
  // "e" is none, so decoding fails. The other way round, C3 and 9F are both valid Latin-1 codes,
  // so decoding succeeds and the mistake has to be noticed by other means.
  const struct {
    const char* name;
    QByteArray aff;
    QByteArray dic;
    const char* reason;  // null: read
  } cases[] = {
      {"Latin-1 named, UTF-8 written", "SET ISO8859-1\n",
       "2\nStra\xc3\x9f"
       "e/N\nAbend\n",
       "not in the encoding"},
      {"UTF-8 named, Latin-1 written", "SET UTF-8\n",
       "2\nStra\xdf"
       "e/N\nAbend\n",
       "not in the encoding"},
      {"an unknown encoding", "SET NO-SUCH-CODE\n", "1\nAbend\n", "unknown encoding"},
      {"Latin-1 named and written", "SET ISO8859-1\n",
       "2\nStra\xdf"
       "e/N\nAbend\n",
       nullptr},
      {"UTF-8 named and written", "SET UTF-8\n",
       "2\nStra\xc3\x9f"
       "e/N\nAbend\n",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The distance from the start of the array is the row's number, so each case writes its own
    // pair of files. This works only because c is a reference into the array and not a copy.
    const QString base = folder.filePath(QString("case%1").arg(&c - cases));
    for (const auto& [extension, bytes] : {std::pair{".aff", c.aff}, std::pair{".dic", c.dic}}) {
      QFile file(base + extension);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(bytes);
    }
    QStringList words;
    QString reason;
    // Only the .dic path is passed; the .aff file is found beside it under the same base name.
    const bool read = ReadBuiltinDictionaryWords(base + ".dic", words, reason);
    if (!c.reason) {
      ASSERT_TRUE(read) << reason.toStdString();
      EXPECT_EQ(words, (QStringList{QString::fromUtf8("Straße"), "Abend"}));
    } else {
      EXPECT_FALSE(read);
      EXPECT_TRUE(reason.contains(c.reason)) << reason.toStdString();
      EXPECT_TRUE(words.isEmpty());
    }
  }
}

}  // namespace QV_FILE_NS
