// The Data Type page of text fields over a real project file, and the settings behind it: the number and date
// languages it builds, read by the engine's own regular-expression compiler; the presets it picks; its descriptions;
// the kinds a user switches between and back; what an unchanged Apply leaves alone; when a field's language is built
// again; what stays after reopening; and a field set to a number on the page read by recognition as a number.

#include "BatchExport.h"
#include "DataTypes/DataTypeSettings.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/DataTypePage/TextFieldDataTypePage.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineDataTypes.h"
#include "EngineDefinitions.h"
#include "EngineDocumentTree.h"
#include "EngineFieldLanguages.h"
#include "EngineFieldSettings.h"
#include "EngineObjects.h"
#include "EngineRegExp.h"
#include "EngineResults.h"
#include "EngineTextRecognition.h"
#include "FieldDataTypes.h"
#include "FieldText.h"
#include "Linvo.h"
#include "ModalAnswer.h"
#include "TestSupport.h"

#include "QelMessage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace DataTypes;
using Page = CTextFieldDataTypePage;

namespace {

// Compiles the expression with the engine's own compiler and tests the value against the object
// built from it. The tests below use it because a language is only right if the engine reads it
// so; comparing pattern text alone would not show that.
bool Matches(const QString& expression, const QString& value) {
  Qel::CPtr<IRegExpCompiler> compiler = Qel::CreateObject<IRegExpCompiler>("RegExpCompiler");
  Qel::CUnicodeSet literals, members, excluded;
  // The three sets start empty, go through Compile and then into ParseCompiledText together with
  // the compiled text. Both calls must be given the same three objects in the same order.
  // RXO_WHOLE_VALUE is why "12a" is refused although its first two characters are a number.
  const Qel::CUnicodeString compiled =
      compiler->Compile(expression, RXO_WHOLE_VALUE, nullptr, literals, members, excluded, 0);
  Qel::CPtr<IRegExpParsed> parsed = compiler->ParseCompiledText(compiled, literals, members, excluded, 0);
  return compiler->BuildExpressionObject(parsed.Get())->Matches(value);
}

uint16_t IdOf(const char* name) { return Linvo::Languages::GetId(name); }

// Gives each test its own project in a new temporary folder, with one definition, four text fields
// and a check mark. A test opens a settings sheet over some of them through Open or OpenFields,
// works the page's controls, applies through the sheet and then looks at what the fields hold.
class DataTypePageTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    RegisterSettingsPages();
    folder = QvTest::NewTempDir();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(folder, "Forms", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Order");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // A new definition may or may not come with a section. One is made only when there is none,
    // because the next step takes the node at index 0.
    if (sections->GetCount() == 0) sections->CreateNode(TNT_Section, "Main");
    auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get());
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString file = QDir(folder).filePath("page.png");
    // A fatal failure here ends SetUp and skips the test body, but TearDown still runs, with the
    // block and field members not yet filled.
    ASSERT_TRUE(image.save(file));
    blocks = section->GetPageTemplates()->AddNew(file)->GetBlocks();
    for (const char* name : {"A", "B", "C", "D"}) {
      // The count of fields made so far gives the row: A starts at 20, B at 60, C at 100 and D at
      // 140. Each is 20 high with a gap of 20, so none overlap and all lie on the 400 by 400
      // image.
      const int top = 20 + 40 * int(fields.size());
      fields.push_back(blocks->CreateField(TNT_Text, {Qel::CRect(20, top, 200, top + 20)}, name)->GetField());
    }
    // Each field gets a known language, since the tests check the English label, the United States
    // language id and the dollar's currency group on these fields.
    for (const Qel::CPtr<ITemplateNode>& f : fields) f->GetDataTypeParams()->SetLanguageId(IdOf("EnglishUnitedStates"));
    paid = blocks->CreateField(TNT_Checkmark, {Qel::CRect(300, 20, 320, 40)}, "Paid")->GetField();
    undo = definition->GetUndoStack();
    // Building the definition may have left undo steps. Clearing them lets a test that calls Undo
    // meet only the steps of its own edits.
    undo->Clear();
    // Date samples are made from this fixed day instead of the current one. In 3 January the day
    // and the month differ, so the order shows: 03/01/26 is day first and 01/03/26 is month first.
    // The setting is static and outlives the fixture, so TearDown has to take it back.
    CDateTimeDataTypeSettings::SetSampleDate(QDateTime(QDate(2026, 1, 3), QTime(14, 5)));
  }
  // The sheet goes first, because it was built over the fields and was given the undo stack as a
  // plain pointer. The references to fields, blocks and definition follow, and only then is the
  // project closed. The project is tested for null because SetUp can fail before creating it.
  void TearDown() override {
    CDateTimeDataTypeSettings::SetSampleDate(std::nullopt);
    sheet.reset();
    fields.clear();
    paid = nullptr;
    blocks = nullptr;
    definition = nullptr;
    if (project) project->CloseProject();
  }
  ITemplateNode* Field(int i) { return fields[size_t(i)].Get(); }
  // Opens a sheet over the given objects and returns the text field page, or null when the sheet
  // has no such page; tests use the null to show that the page is not offered. The sheet owns the
  // page, so the pointer is good only until the sheet is reset or replaced. The checks are EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  Page* Open(std::initializer_list<Qel::IObject*> objects) {
    CSettingsObjects list;
    for (Qel::IObject* o : objects) list.Add(Qel::CPtr<Qel::IObject>(o));
    sheet = std::make_unique<CSettingsDialog>(list, false, undo.Get());
    EXPECT_TRUE(sheet->Create(&host));
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      if (auto* page = dynamic_cast<Page*>(sheet->GetSettingsPage(i))) {
        EXPECT_TRUE(sheet->SetActivePage(i));
        return page;
      }
    return nullptr;
  }
  // Does the same as Open for fields named by index, 0 to 3 for A to D. It reads the list of
  // fields at the time of the call, so a test that reopens the project must fill that list again
  // first.
  Page* OpenFields(std::initializer_list<int> indexes) {
    CSettingsObjects list;
    for (int i : indexes) list.Add(Qel::CPtr<Qel::IObject>(Field(i)));
    sheet = std::make_unique<CSettingsDialog>(list, false, undo.Get());
    EXPECT_TRUE(sheet->Create(&host));
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      if (auto* page = dynamic_cast<Page*>(sheet->GetSettingsPage(i))) {
        EXPECT_TRUE(sheet->SetActivePage(i));
        return page;
      }
    return nullptr;
  }
  static QListWidget* Kinds(Page* page) { return qobject_cast<QListWidget*>(page->GetDlgItem(Page::IDC_CONTENT_KIND)); }
  // Finds the row by the kind stored in the item's user data, not by position or caption, so the
  // order of the list may change without breaking the tests. Setting the current row makes the
  // list announce the change as it does for a user. A kind that is not listed fails the test and
  // leaves the selection as it was.
  static void ChooseKind(Page* page, int kind) {
    QListWidget* list = Kinds(page);
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->data(Qt::UserRole).toLongLong() == kind) {
        list->setCurrentRow(i);
        return;
      }
    ADD_FAILURE() << "no kind " << kind;
  }
  static QCheckBox* Box(Page* page) { return qobject_cast<QCheckBox*>(page->GetDlgItem(Page::IDC_PROCESS_AS_TEXT)); }
  static QString Label(Page* page, Wex::UINT id) { return qobject_cast<QLabel*>(page->GetDlgItem(id))->text(); }

  QvTest::CScriptedMessages messages;
  // Parent window of the sheets. It is declared before the sheet, so it is also destroyed after
  // it.
  QWidget host;
  QString folder;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ITemplateBlocks> blocks;
  std::vector<Qel::CPtr<ITemplateNode>> fields;
  Qel::CPtr<ITemplateNode> paid;
  Qel::CPtr<IUndoStack> undo;
  std::unique_ptr<CSettingsDialog> sheet;
};

}  // namespace

// ---------------------------------------------------------------------------------------------- patterns

TEST(DataTypePatterns, NumberPatternsReadByTheEnginesCompilerTakeNumbersAndRefuseTheRest) {
  RegisterEngineClasses();
  // Each row gives the kind of pattern, a value and the expected answer. The pair to watch is
  // "1,234" and "1,234.56": an integer may have its thousands separated, but a fraction after them
  // makes the integer pattern refuse the value. The percent sign and the minus are taken by both
  // kinds.
  struct {
    bool integerOnly;
    const char* value;
    bool matches;
  } const cases[] = {
      {false, "1,234.56", true}, {false, "-12", true},  {false, "5 %", true},      {false, "12a", false},
      {false, "1 234,5", true},  {true, "1,234", true}, {true, "1,234.56", false}, {true, "-12", true},
      {true, "5 %", true},       {true, "12a", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.value) + (c.integerOnly ? " integer" : " fraction"));
    EXPECT_EQ(Matches(BuildNumberPattern(c.integerOnly), c.value), c.matches);
  }
  // After the C++ escapes the text looked for is [.,\s\-=]. These two checks tie down the spelling
  // of the pattern and not just what it matches, so rewriting the fraction part in an equivalent
  // form would break them.
  EXPECT_FALSE(BuildNumberPattern(true).contains("[.,\\s\\-=]")) << "the fraction part marks a fractional language";
  EXPECT_TRUE(BuildNumberPattern(false).contains("[.,\\s\\-=]"));
}

TEST(DataTypePatterns, MonthNamesBecomeTheirCommonPrefixWithTheRestOptionalInBothCases) {
  // The full name and the abbreviation share "Jan". The head is therefore j in either case
  // followed by "an", and the remaining "uary" is optional; the second alternative repeats this in
  // capitals. "January", "jan" and "JAN" are all covered by one expression.
  EXPECT_EQ(BuildMonthNamePattern("January", "January", "Jan"), "([jJ]\"an\"(\"uary\"{-1}))|(\"JAN\"(\"UARY\"{-1}))");
  // Here the name and its abbreviation are the same word, so nothing remains after the prefix and
  // no optional part is written.
  EXPECT_EQ(BuildMonthNamePattern("May", "May", "May"), "([mM]\"ay\")|(\"MAY\")");
  EXPECT_EQ(BuildMonthNamePattern("Mars", "Mars", "Xy"), "((\"xy\"|\"mars\"))|((\"XY\"|\"MARS\"))")
      << "no prefix with the abbreviation: no head, the forms are alternatives";
  TDateTimeFormat time = MakeDateFormat(0, false, false, true);
  time.timeSeparator = u'\\';
  // The C++ literal stands for a quote, two backslashes and a quote. The separator itself is one
  // backslash; the second is the escape.
  EXPECT_TRUE(BuildTimePart(time, "A-Za-z").contains("\"\\\\\"")) << "a backslash is doubled inside the quotes";
}

TEST(DataTypePatterns, TheEnglishDatePatternWithNamesTakesEnglishMonthsAndRefusesGermanOnes) {
  RegisterEngineClasses();
  const uint16_t us = IdOf("EnglishUnitedStates");
  const QString alphabet = GetLocaleAlphabet(us);
  // The first argument, 0, puts the day first and the second asks for month names. The values
  // below show that such a pattern still takes plain numbers, both lengths of year, and dots,
  // slashes or spaces between the parts.
  const QString named = BuildDateTimePattern(MakeDateFormat(0, true, false, false), us, alphabet);
  EXPECT_TRUE(Matches(named, "3 January 2026"));
  EXPECT_TRUE(Matches(named, "03.JAN.26"));
  EXPECT_TRUE(Matches(named, "3/1/2026"));
  // "Januar" begins with the shared "Jan", but what follows must be the whole of "uary" or
  // nothing. With the whole value required, the leftover "uar" makes the match fail, and this is
  // what keeps a German month out of an English field.
  EXPECT_FALSE(Matches(named, "3 Januar 2026"));
  EXPECT_FALSE(Matches(named, "3 Janvier 2026"));
  // The last argument adds the time, and without month names a written month is refused.
  const QString numeric = BuildDateTimePattern(MakeDateFormat(0, false, false, true), us, alphabet);
  EXPECT_TRUE(Matches(numeric, "03-01-2026 14:05"));
  EXPECT_FALSE(Matches(numeric, "3 January 2026"));
  EXPECT_TRUE(numeric.startsWith("(([\\\\])(|[\\u20])([\\\\]))|")) << "the separator alternatives come first";
}

TEST(DataTypePatterns, SamplesOfOrderZeroWithNamesAndWeekdaysAreTwelveFromPlainToLong) {
  const std::vector<TDateTimeFormat> samples = BuildSampleFormats(0, true, true, false);
  ASSERT_EQ(samples.size(), 12u);
  EXPECT_EQ(GetDatePicture(samples.front()), "dd/MM/yy");
  EXPECT_EQ(GetDatePicture(samples.back()), "dddd dd/MMM/yyyy");
  // Without names and weekdays there are two date-only samples, with a two-digit and a four-digit
  // year. Each also appears with three times, which gives 2 + 2 * 3 = 8.
  EXPECT_EQ(BuildSampleFormats(1, false, false, true).size(), 8u) << "each date-only sample with three times";
}

TEST(DataTypePatterns, EveryCurrencyLanguageNamedByLanguageIdIsAProjectPreset) {
  // Goes through every language id the library knows. A currency name that has no preset in the
  // project would leave a field of that language without a currency language, so the first one
  // missing ends the test.
  for (uint16_t id : Linvo::Languages::GetValidIds()) {
    const QString name = GetCurrencyLanguageName(id);
    ASSERT_TRUE(FindProjectLanguageByName(name)) << name.toStdString();
  }
  ASSERT_TRUE(FindProjectLanguageByName("English_UK_Currency_ByDigits"));
  const CFieldLanguage uk = CreateCurrencyLanguage(IdOf("EnglishUnitedKingdom"));
  EXPECT_TRUE(uk.group) << "the pound shares the dollar's group";
  EXPECT_EQ(uk.members.size(), 2u);
  // A currency language made for an id must count as fitting that same id; otherwise each Apply
  // would replace a language that is already right. French against German shows the opposite case,
  // where a new one is needed.
  EXPECT_FALSE(
      NeedsNewCurrencyLanguage(CreateCurrencyLanguage(IdOf("EnglishUnitedStates")), IdOf("EnglishUnitedStates")));
  EXPECT_TRUE(NeedsNewCurrencyLanguage(CreateCurrencyLanguage(IdOf("French")), IdOf("GermanStandard")));
  EXPECT_FALSE(NeedsNewCurrencyLanguage(CreateCurrencyLanguage(IdOf("Japanese")), IdOf("Korean")))
      << "two languages without their own currency language share the international one";
}

TEST(DataTypePatterns, PresetsAreSearchedInOrderWithTheSelectableTestWhereAsked) {
  const uint16_t fr = IdOf("French");
  // The list is built so that each entry can win one search. This one covers French and stands
  // first, but it is not selectable, so it wins only when the caller does not ask for selectable
  // languages.
  CFieldLanguage hidden;
  hidden.name = "Hidden numbers";
  hidden.contentType = LCT_Number;
  hidden.languageId = fr;
  hidden.selectable = false;
  // French sits two levels down in this group, behind an empty first member. The search finds it
  // only if it goes past members that do not fit and also looks into groups inside groups.
  CFieldLanguage nested;
  nested.name = "Nested";
  nested.contentType = LCT_Number;
  nested.group = true;
  CFieldLanguage inner;
  inner.group = true;
  CFieldLanguage french;
  french.languageId = fr;
  inner.members = {french};
  nested.members = {CFieldLanguage{}, inner};
  CFieldLanguage every;
  every.name = "Every";
  every.contentType = LCT_Number;
  every.allLanguages = true;
  const CLanguageList list = {hidden, nested, every};
  EXPECT_EQ(FindPresetLanguage(list, LCT_Number, fr, false)->name, "Hidden numbers") << "the lower index wins";
  EXPECT_EQ(FindPresetLanguage(list, LCT_Number, fr, true)->name, "Nested") << "a nested member covers the id";
  // Russian is covered neither by the first entry nor by anything inside the group, so the search
  // reaches the entry that stands for all languages.
  EXPECT_EQ(FindPresetLanguage(list, LCT_Number, IdOf("Russian"), true)->name, "Every");
  // No entry has date content, and the result is then a null pointer. Callers have to test it
  // before using it.
  EXPECT_EQ(FindPresetLanguage(list, LCT_Date, fr, false), nullptr);

  // Definition presets first, then the project's: the number settings skip a hidden one, the text settings do not.
  CLocaleSet locales;
  locales.Add(fr);
  const auto definitionLanguages = std::make_shared<const CLanguageList>(CLanguageList{hidden});
  CNumberDataTypeSettings number(definitionLanguages, locales, true);
  // Turning general content off is what makes the settings look for a preset, so the custom
  // language can be read only after this call. The hidden French language is the only one of the
  // definition; the number settings pass over it and go on to the project's list.
  number.SetGeneralContent(false);
  ASSERT_TRUE(number.GetCustomLanguage());
  EXPECT_EQ(number.GetCustomLanguage()->name, "Number") << "the project's number language";
  CTextDataTypeSettings text(definitionLanguages, locales, true, LCT_Number, true);
  text.SetGeneralContent(false);
  ASSERT_TRUE(text.GetCustomLanguage());
  EXPECT_EQ(text.GetCustomLanguage()->name, "Hidden numbers");
  // A copy, not a pointer into the settings, so that the comparison after the second call is with
  // the earlier value and not with the object itself.
  const CFieldLanguage kept = *text.GetCustomLanguage();
  text.SetGeneralContent(false);
  EXPECT_EQ(*text.GetCustomLanguage(), kept) << "a language held is kept";
}

TEST(DataTypePatterns, TheCustomNoteNamesTheProjectsLanguageOfALocaleAsPeopleReadIt) {
  // Builds text settings whose definition offers just this one language, makes it the custom
  // language and returns the description the page would show. The locale is the language's own, so
  // the language always fits the settings it is tried in.
  const auto note = [](const CFieldLanguage& language) {
    CLocaleSet locales;
    locales.Add(language.languageId);
    CTextDataTypeSettings text(std::make_shared<const CLanguageList>(CLanguageList{language}), locales, true, LCT_Text,
                               true);
    text.SetGeneralContent(false);
    text.SetCustomLanguage(language);
    return text.GetGeneralDescription();
  };
  // The expected text is made from the same message the settings use, so a change of its wording
  // does not break the test. The replacement works on a copy because QString changes the string it
  // is called on.
  const QString shownAs = Qel::GetMessageText("MSG_SH_CUSTOM_PRESET_NAME").Q();
  const auto named = [&](const QString& name) { return QString(shownAs).replace("%1", name); };
  // Until a language of the user's is chosen the field holds the project's language of its locale.
  for (const char* internal : {"EnglishUnitedStates", "GermanStandard", "SpanishTraditional"}) {
    const CFieldLanguage* project = FindProjectLanguageById(IdOf(internal));
    ASSERT_TRUE(project) << internal;
    EXPECT_EQ(note(*project), named(Linvo::Languages::GetDisplayName(project->languageId).Q())) << internal;
  }
  // This language is marked as not being a field language and has a name of its own. The note must
  // then show that name as it stands, with the description on a line below, and not the display
  // name of its language id.
  CFieldLanguage mine;
  mine.name = "Invoice words";
  mine.description = "Invoices";
  mine.fieldLanguage = false;
  mine.languageId = IdOf("EnglishUnitedStates");
  mine.alphabet = "abc";
  EXPECT_EQ(note(mine), named("Invoice words") + "\r\nInvoices") << "a user's language keeps its own name";
}

TEST(DataTypePatterns, FreshObjectsDescribeThemselves) {
  CLocaleSet locales;
  locales.Add(IdOf("EnglishUnitedStates"));
  // An empty list of definition languages, so the descriptions below come from the objects' own
  // defaults.
  const auto none = std::make_shared<const CLanguageList>();
  CTextDataTypeSettings text(none, locales, true, LCT_Text, true);
  EXPECT_EQ(text.GetConstraintsDescription(), "warnings; length 50");
  EXPECT_EQ(text.TextProcessing().GetDescription(), "replacements once");
  EXPECT_TRUE(text.GetGeneralDescription().startsWith(Qel::GetMessageText("MSG_SH_GENERAL_TEXT_DESCRIPTION").Q()));
  CNumberDataTypeSettings number(none, locales, true);
  EXPECT_EQ(number.GetConstraintsDescription(), "") << "no range";
  EXPECT_EQ(number.GetGeneralDescription(), Qel::GetMessageText("MSG_SH_GENERAL_INTEGER_NUMBER_DESCRIPTION").Q());
  // The limits are described only once this flag is set; the same object gave an empty text just
  // before. With 1 and 10 the parts appear in a fixed order: warnings, lower limit, upper limit.
  number.Range().hasRange = true;
  number.Range().minimum = 1;
  number.Range().maximum = 10;
  number.Range().warnings = true;
  EXPECT_EQ(number.GetConstraintsDescription(), "warnings; at least 1; at most 10");
  CDateTimeDataTypeSettings::SetSampleDate(QDateTime(QDate(2026, 1, 3), QTime(14, 5)));
  CDateTimeDataTypeSettings date(none, locales, true);
  const QStringList lines = date.GetGeneralDescription().split("\r\n", Qt::SkipEmptyParts);
  // The sample date is taken back before the next ASSERT. That check can leave the test early, and
  // the static date would then stay set for the tests that run later in the same process.
  CDateTimeDataTypeSettings::SetSampleDate(std::nullopt);
  ASSERT_EQ(lines.size(), 3);
  // A new date's order is the interface's: English of the United States writes the month first.
  const bool systemSpeaksEnglish = QLocale::system().language() == QLocale::English;
  if (!systemSpeaksEnglish || DateOrderOf(QLocale::system()) == 1) {
    EXPECT_EQ(lines[1], "01/03/26");
    EXPECT_EQ(lines[2], "01/03/2026");
  }
  CWordsIterator words;
  CWordsIterator::CEntry entry;
  // An empty list has no entry to give. The word added twice below is kept twice, so Next succeeds
  // twice and fails the third time; Reset then starts again from the first entry.
  EXPECT_FALSE(words.Next(entry));
  words.Add("alpha", 100);
  words.Add("alpha", 100);
  EXPECT_TRUE(words.Next(entry) && words.Next(entry));
  EXPECT_FALSE(words.Next(entry));
  words.Reset();
  EXPECT_TRUE(words.Next(entry));
  EXPECT_EQ(entry.word, "alpha");
}

// The order of day, month and year a locale writes its short dates in, and the interface's locale: the system's where
// it speaks the interface's language, else that language's own (English: of the United States).
TEST(DataTypePatterns, TheDateOrderIsTheLocalesAndTheInterfaceLocaleSpeaksTheInterfacesLanguage) {
  // The number is the place of the parts: 0 for day, month, year, 1 for month, day, year, and 2
  // for year, month, day. English appears twice because the country, not the language, makes the
  // difference.
  const struct {
    QLocale locale;
    uint32_t order;
  } cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), 1}, {QLocale(QLocale::English, QLocale::UnitedKingdom), 0},
      {QLocale(QLocale::German, QLocale::Germany), 0},       {QLocale(QLocale::French, QLocale::France), 0},
      {QLocale(QLocale::Japanese, QLocale::Japan), 2},       {QLocale(QLocale::Chinese, QLocale::China), 2},
      {QLocale(QLocale::Hungarian, QLocale::Hungary), 2}};
  for (const auto& c : cases) EXPECT_EQ(DateOrderOf(c.locale), c.order) << c.locale.name().toStdString();
  // What follows holds only while the interface itself is English, so the test stops here if it is
  // not.
  ASSERT_EQ(Qel::GetCurrentLanguageCode().Q(), "en");
  const QLocale ui = InterfaceLocale();
  EXPECT_EQ(ui.language(), QLocale::English);
  if (QLocale::system().language() == QLocale::English) {
    EXPECT_EQ(ui, QLocale::system()) << "the system's country decides";
  } else {
    EXPECT_EQ(ui.territory(), QLocale::UnitedStates) << "English without a country of the system's";
  }
}

// ---------------------------------------------------------------------------------------------- the page

TEST_F(DataTypePageTest, TextFieldsAndTheirBlocksGetThePageCheckMarksAndMixedSelectionsDoNot) {
  // The selection mixes a block with a field. Both stand for a text field and both count as edited
  // objects.
  Page* page = Open({blocks->GetAt(0).Get(), Field(1)});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->GetEditedObjects().GetSize(), 2);
  // The sheet is reset before each new selection. Assigning a new one would build it while the old
  // one still exists, and two sheets would be open over the same fields for a moment.
  sheet.reset();
  EXPECT_FALSE(Open({paid.Get()}));
  sheet.reset();
  EXPECT_FALSE(Open({Field(0), paid.Get()}));
  sheet.reset();
  Qel::CPtr<IDocumentTemplate> other = project->GetDocumentDefinitions()->AddNew("Other");
  Qel::CPtr<ITemplateNodes> sections = other->GetTemplateNodes();
  Qel::CPtr<ITemplateNode> section = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
  Qel::CPtr<ITemplateNode> stranger = section->GetChildNodes()->CreateNode(TNT_Text, "Stranger");
  // Opened alone first, to show that this field is fit for the page. The refusal just below is
  // then due to the two definitions and not to the field itself.
  EXPECT_TRUE(Open({stranger.Get()}));
  sheet.reset();
  EXPECT_FALSE(Open({Field(0), stranger.Get()})) << "fields of two definitions";
  sheet.reset();
  // The check mark was refused by its type, whereas this is an ordinary text field that loses the
  // page through its usage code alone.
  GetTemplateNodeSettings(Field(3))->SetUsageCode(FUC_Service);
  EXPECT_FALSE(Open({Field(3)})) << "a service field";
  sheet.reset();
  page = OpenFields({0});
  ASSERT_TRUE(page);
  EXPECT_EQ(Kinds(page)->count(), 7);
  EXPECT_EQ(page->GetKind(), Page::TCK_Text);
  // The three dialogs can be opened only because the selection has a single kind; the box beside
  // them is off, since for plain text there is nothing to choose.
  for (Wex::UINT id : {Page::IDC_CONTENT_SETTINGS, Page::IDC_CONSTRAINTS, Page::IDC_PROCESSING})
    EXPECT_TRUE(page->GetDlgItem(id)->isEnabled()) << id << ": a text field of one kind opens all three dialogs";
  EXPECT_FALSE(Box(page)->isEnabled()) << "text is always processed as text";
  EXPECT_EQ(Label(page, Page::IDC_CONSTRAINTS_DESCRIPTION), "");
  EXPECT_TRUE(Label(page, Page::IDC_LANGUAGES).contains("English (United States)"));
}

TEST_F(DataTypePageTest, NumberToAddressAndBackRestoresTheEditedNumberObject) {
  Page* page = OpenFields({0});
  ASSERT_TRUE(page);
  ChooseKind(page, Page::TCK_Number);
  EXPECT_TRUE(Box(page)->isEnabled());
  EXPECT_FALSE(Box(page)->isChecked()) << "a number is typed unless told";
  // The plain pointer is kept through the switches below so that identity can be checked and not
  // just equal values. The page keeps the settings object of each kind it has shown, and so the
  // edits made here survive a visit to another kind.
  auto* number = dynamic_cast<CNumberDataTypeSettings*>(page->GetSettings());
  ASSERT_TRUE(number);
  number->SetInteger(false);
  number->Range().hasRange = true;
  number->Range().maximum = 99;
  ChooseKind(page, Page::TCK_Address);
  // An address has no typed value of its own. It is held by text settings with its own content,
  // which is why the box comes up ticked.
  EXPECT_EQ(page->GetSettings()->GetKind(), DT_Text);
  EXPECT_TRUE(Box(page)->isChecked());
  ChooseKind(page, Page::TCK_Number);
  EXPECT_EQ(page->GetSettings(), number) << "the very object edited before";
  EXPECT_FALSE(number->IsInteger());
  EXPECT_FALSE(Box(page)->isChecked()) << "the box as it was for number";
  Box(page)->click();
  EXPECT_EQ(page->GetSettings()->GetKind(), DT_Text) << "a number processed as text";
  // The key is made from the kind and from the state of the box. Were the box left out, the typed
  // and the text settings of one kind would share an entry, and unticking the box could not bring
  // back the edited number.
  EXPECT_NE(Page::MakeSettingsCacheKey(6, true), Page::MakeSettingsCacheKey(6, false));
  Box(page)->click();
  EXPECT_EQ(page->GetSettings(), number) << "the typed number object again";
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(Field(0)->GetDataTypeParams()->GetDataType(), FVT_Number);
  EXPECT_FALSE(Field(0)->GetDataTypeParams()->GetNumericValueDef()->GetIsInteger());
  EXPECT_EQ(Field(0)->GetDataTypeParams()->GetNumericValueDef()->GetMax(), 99);
  // Apply writes two things that must agree: the field's data type with its limits, and the
  // language that recognition reads with. The expression must be the fractional one because the
  // number was set to be no integer.
  const std::optional<CFieldLanguage> language = GetFieldLanguage(Field(0));
  ASSERT_TRUE(language);
  EXPECT_EQ(language->contentType, LCT_Number);
  EXPECT_EQ(language->expression, BuildNumberPattern(false));
}

TEST_F(DataTypePageTest, MixedKindsShowNoKindAndAFieldOfTwoLanguagesSwitchedToNumberApplies) {
  // A text field read in English and French: its language is a group of both.
  CLocaleSet two;
  two.Add(IdOf("EnglishUnitedStates"));
  two.Add(IdOf("French"));
  CTextDataTypeSettings text(std::make_shared<const CLanguageList>(), two, true, LCT_Text, true);
  text.WriteToNode(Field(0), true);
  ASSERT_TRUE(GetFieldLanguage(Field(0)) && GetFieldLanguage(Field(0))->group);
  // The other field stays text, so the selection now has two kinds. The box is half ticked for the
  // same reason: a text field counts as processed as text and a number does not.
  Field(1)->SetDataType(FVT_Number);

  Page* page = OpenFields({0, 1});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->GetKind(), Page::TCK_Mixed);
  EXPECT_TRUE(Kinds(page)->selectedItems().isEmpty());
  EXPECT_EQ(Box(page)->checkState(), Qt::PartiallyChecked);
  sheet.reset();

  page = OpenFields({0});
  ASSERT_TRUE(page);
  EXPECT_TRUE(Label(page, Page::IDC_LANGUAGES).contains("French"));
  EXPECT_EQ(page->GetSettings()->GetLocales().Count(), 2);
  ChooseKind(page, Page::TCK_Number);
  // English was put into the set before French, and it is the one that remains. The language
  // written by Apply is therefore a single English one and no longer a group.
  EXPECT_EQ(page->GetSettings()->GetLocales().Count(), 1) << "a number keeps the first language only";
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(Field(0)->GetDataTypeParams()->GetDataType(), FVT_Number);
  const std::optional<CFieldLanguage> language = GetFieldLanguage(Field(0));
  ASSERT_TRUE(language && !language->group);
  EXPECT_EQ(language->languageId, IdOf("EnglishUnitedStates"));
}

TEST_F(DataTypePageTest, ThreeDateFormatsSurviveAnUnchangedApplyAndASecondApplyAddsNoUndoStep) {
  Field(2)->SetDataType(FVT_Date);
  const Qel::CPtr<IDateTimeValueDef> dates = Field(2)->GetDataTypeParams()->GetDateTimeValueDef();
  // The three formats share the order and differ in one aspect each: b has a dot as separator and
  // c has a year of four digits. Merging them would lose something, so their number shows whether
  // Apply left them alone.
  TDateTimeFormat a = MakeDateFormat(0, false, false, false), b = a, c = a;
  b.dateSeparator = u'.';
  c.flags |= DTF_FourDigitYear;
  dates->SetFormats({a, b, c});
  // Setting the type and the formats above may be undoable as well. They are cleared so that the
  // single Undo below can take back nothing but the first Apply.
  undo->Clear();
  Page* page = OpenFields({2});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->GetKind(), Page::TCK_Date);
  // The field's own order, day first, gives 03/01/26. With the interface's order the United States
  // sample would be 01/03/26.
  EXPECT_TRUE(Label(page, Page::IDC_LANGUAGES).contains("03/01/26")) << "samples of the field's own locale";
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(dates->GetFormats().size(), 3u) << "an unchanged Apply keeps the formats";
  ASSERT_TRUE(GetFieldLanguage(Field(2))) << "the date language is built the first time";
  // The language is copied, since it is compared after a second Apply, and again after Undo and
  // Redo have removed and restored the one on the field.
  const CFieldLanguage built = *GetFieldLanguage(Field(2));
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(*GetFieldLanguage(Field(2)), built);
  // The second Apply left no step of its own: one Undo takes back the first.
  ASSERT_TRUE(undo->CanUndo());
  // Had the second Apply left a step, this Undo would take back only that one and the language
  // would still be there. Its absence proves that the second Apply added nothing.
  undo->Undo();
  EXPECT_FALSE(GetFieldLanguage(Field(2))) << "the first Apply's language taken back";
  EXPECT_EQ(dates->GetFormats().size(), 3u);
  undo->Redo();
  EXPECT_EQ(*GetFieldLanguage(Field(2)), built);

  auto* settings = dynamic_cast<CDateTimeDataTypeSettings*>(page->GetSettings());
  ASSERT_TRUE(settings);
  // Once an aspect is changed, the settings can no longer keep the three formats apart. They write
  // their summary as one format, so the dot and the long year stop being separate choices.
  settings->SetShowsMonthName(true);
  ASSERT_TRUE(sheet->ApplyChanges());
  ASSERT_EQ(dates->GetFormats().size(), 1u) << "a changed aspect writes one merged format";
  EXPECT_TRUE(dates->GetFormats()[0].flags & DTF_MonthName);
  EXPECT_TRUE(Matches(GetFieldLanguage(Field(2))->expression, "3 January 2026"));
}

// A text field made a date on its Data Type page starts with the interface's order of day, month and year (in the
// test run's English of the United States, the month first), as its samples show and Apply writes it.
TEST_F(DataTypePageTest, ANewDateStartsWithTheInterfacesOrderOfDayMonthAndYear) {
  // Taken from the function the page depends on, so the test also runs on a system whose English
  // is not that of the United States.
  const uint32_t order = DateOrderOf(InterfaceLocale());
  if (QLocale::system().language() != QLocale::English) {
    ASSERT_EQ(order, 1u) << "English of the United States";
  }
  Page* page = OpenFields({1});
  ASSERT_TRUE(page);
  ChooseKind(page, Page::TCK_Date);
  auto* settings = dynamic_cast<CDateTimeDataTypeSettings*>(page->GetSettings());
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->Summary().order, order);
  const QString sample = order == 1 ? "01/03/26" : order == 2 ? "26/01/03" : "03/01/26";
  EXPECT_TRUE(settings->GetGeneralDescription().contains(sample)) << settings->GetGeneralDescription().toStdString();
  ASSERT_TRUE(sheet->ApplyChanges());
  const Qel::CArray<TDateTimeFormat> formats = Field(1)->GetDataTypeParams()->GetDateTimeValueDef()->GetFormats();
  ASSERT_FALSE(formats.empty());
  for (const TDateTimeFormat& f : formats) EXPECT_EQ(f.order, order);
  // A pattern with the month first takes 12/17/26, and 17 cannot be a month, so one with the day
  // first would refuse it. The other value, 17/12/26, serves both remaining orders: the 17th of
  // December 2026 or the 26th of December 2017.
  EXPECT_TRUE(Matches(GetFieldLanguage(Field(1))->expression, order == 1 ? "12/17/26" : "17/12/26"));
}

// When a text field's language is built again, tested in order; each row is a field language and what it differs in.
TEST_F(DataTypePageTest, ATextFieldsLanguageIsBuiltAgainExactlyWhenItNoLongerMatches) {
  const uint16_t us = IdOf("EnglishUnitedStates");
  CLocaleSet locales;
  locales.Add(us);
  const auto none = std::make_shared<const CLanguageList>();
  CTextDataTypeSettings settings(none, locales, true, LCT_Name, true);
  settings.WriteToNode(Field(3), true);
  // The language as the settings build it from nothing. The rows below each spoil a copy of it in
  // one way, and writing the settings must bring back exactly this value.
  const CFieldLanguage made = *GetFieldLanguage(Field(3));
  EXPECT_TRUE(made.derived && made.fieldLanguage && made.contentType == LCT_Name);
  struct {
    const char* what;
    // The change gets the optional itself by reference, so that a row can remove the language
    // altogether as well as alter it.
    std::function<void(std::optional<CFieldLanguage>&)> change;
    bool rebuilt;
  } const cases[] = {
      {"as built", [](auto&) {}, false},
      {"no language", [](auto& l) { l.reset(); }, true},
      {"another content", [](auto& l) { l->contentType = LCT_Address; }, true},
      {"a group",
       [&](auto& l) {
         l->group = true;
         l->members = {made};
       },
       true},
      {"another language id", [&](auto& l) { l->languageId = IdOf("French"); }, true},
      {"not derived", [](auto& l) { l->derived = false; }, true},
      {"words of its own",
       [](auto& l) {
         l->userDictionary = true;
         l->words = {"Zebra"};
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<CFieldLanguage> language = made;
    c.change(language);
    SetFieldLanguage(Field(3), language);
    // The decision is asked for before WriteToNode, because writing replaces a language that does
    // not fit and would hide the answer. Afterwards the result is the same in all rows: the
    // fitting language was left alone and the others were built anew.
    EXPECT_EQ(settings.NeedsNewTextLanguage(Field(3)), c.rebuilt);
    settings.WriteToNode(Field(3), true);
    EXPECT_EQ(*GetFieldLanguage(Field(3)), made);
  }
  CTextDataTypeSettings plain(none, locales, true, LCT_Text, true);
  SetFieldLanguage(Field(3), std::nullopt);
  EXPECT_TRUE(plain.UsesBuiltinDictionary()) << "English has a dictionary";
  EXPECT_TRUE(plain.NeedsNewTextLanguage(Field(3))) << "a field without a language, to use the dictionary";
  // These settings are read from the field and so describe what it already holds. The ones above
  // were made from locales and ask for the dictionary, a difference that alone is enough for a new
  // language.
  const CTextDataTypeSettings read({Qel::CPtr<ITemplateNode>(Field(3))});
  EXPECT_FALSE(read.NeedsNewTextLanguage(Field(3))) << "plain text as the field reads it already";
  // The fitting language is put back first, so that the dictionary choice changed next is the only
  // thing left that differs.
  SetFieldLanguage(Field(3), made);
  Field(3)->GetDataTypeParams()->GetTextValueDef()->SetUseBuiltinDictionary(true);
  EXPECT_TRUE(settings.NeedsNewTextLanguage(Field(3))) << "the field's own dictionary choice differs";
  CTextDataTypeSettings currency(none, locales, true, LCT_Currency, true);
  SetFieldLanguage(Field(3), CreateCurrencyLanguage(us));
  EXPECT_FALSE(currency.NeedsNewTextLanguage(Field(3))) << "the dollar's group is the currency language";
}

TEST_F(DataTypePageTest, WhatThePageAppliedIsKeptAfterReopeningTheProject) {
  Page* page = OpenFields({0, 1});
  ASSERT_TRUE(page);
  ChooseKind(page, Page::TCK_Currency);
  ASSERT_TRUE(sheet->ApplyChanges());
  sheet.reset();
  // References into the project are dropped before it is closed, since each belongs to the
  // workspace that is about to go. They are fetched again from the reopened one; the path has to
  // be read while the old project is still open.
  fields.clear();
  blocks = nullptr;
  paid = nullptr;
  definition = nullptr;
  undo = nullptr;
  const Qel::CUnicodeString path = project->GetPath();
  project->CloseProject();
  project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  project->OpenProject(path);
  // The project has a single definition, so index 0 is the one made in SetUp.
  definition = project->GetDocumentDefinitions()->GetAt(0);
  undo = definition->GetUndoStack();
  for (const char* name : {"A", "B"}) {
    SCOPED_TRACE(name);
    Qel::CPtr<ITemplateNode> field = definition->GetTemplateNodes()->FindByName(name);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->GetDataTypeParams()->GetDataType(), FVT_Currency);
    const std::optional<CFieldLanguage> language = GetFieldLanguage(field.Get());
    ASSERT_TRUE(language);
    EXPECT_EQ(language->contentType, LCT_Currency);
    EXPECT_TRUE(language->group) << "the dollar's group";
    // Puts the reopened fields back at indexes 0 and 1, where OpenFields looks for them.
    fields.push_back(field);
  }
  page = OpenFields({0, 1});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->GetKind(), Page::TCK_Currency);
  EXPECT_FALSE(Box(page)->isChecked());
}

// The text processing dialog's own defaults, a word replacement and a symbol substitution added as they come, are
// kept by the engine: Apply goes through, the sheet's other pages with it, and recognition applies them.
TEST_F(DataTypePageTest, ReplacementsWithTheDialogsDefaultsAreAppliedKeptAndUsed) {
  Page* page = OpenFields({0});
  ASSERT_TRUE(page);
  // The page hands out its controls by id, but the dialogs reach this test as plain widgets. Their
  // controls are therefore found among all child widgets by the id stored in a property.
  const auto control = [](QWidget* window, int id) -> QWidget* {
    for (QWidget* w : window->findChildren<QWidget*>())
      if (w->property("ctrlId").toInt() == id) return w;
    ADD_FAILURE() << "no control " << id;
    return nullptr;
  };
  const auto click = [&](QWidget* window, int id) {
    if (auto* button = qobject_cast<QAbstractButton*>(control(window, id))) button->click();
  };
  // The answers are set up before the click that opens the dialog, because a modal dialog does not
  // return until it is closed. The two inner dialogs are opened from within this one, so their
  // answers are set up inside its callback, each just before its own click.
  QvTest::CModalAnswer processing("IDD_SH_TEXT_PROCESSING", [&](QWidget* window) {
    QvTest::CModalAnswer words("IDD_SH_TEXT_PROCESSING_WORD_REPLACEMENT", [&](QWidget* dialog) {
      qobject_cast<QLineEdit*>(control(dialog, 1869))->setText("acme ltd");
      qobject_cast<QComboBox*>(control(dialog, 1868))->setEditText("ACME Ltd");
      click(dialog, 1);
    });
    click(window, 1890);
    EXPECT_EQ(words.Answered(), 1);
    QvTest::CModalAnswer symbols("IDD_SH_TEXT_PROCESSING_SYMBOL_REPLACEMENT", [&](QWidget* dialog) {
      qobject_cast<QLineEdit*>(control(dialog, 1896))->setText("|");
      qobject_cast<QComboBox*>(control(dialog, 1895))->setEditText("1");
      click(dialog, 1);
    });
    click(window, 1892);
    EXPECT_EQ(symbols.Answered(), 1);
    click(window, 1);
  });
  qobject_cast<QAbstractButton*>(page->GetDlgItem(Page::IDC_PROCESSING))->click();
  ASSERT_EQ(processing.Answered(), 1);
  ASSERT_TRUE(sheet->ApplyChanges()) << "the engine takes the dialog's options";
  EXPECT_FALSE(page->IsModified());
  // The sheet and the references into the project go before it is closed, and the replacements are
  // then read from a freshly opened workspace. What is checked is thus what was stored and not
  // what stayed in memory.
  sheet.reset();
  const Qel::CUnicodeString path = project->GetPath();
  fields.clear();
  blocks = nullptr;
  paid = nullptr;
  definition = nullptr;
  undo = nullptr;
  project->CloseProject();
  project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  project->OpenProject(path);
  definition = project->GetDocumentDefinitions()->GetAt(0);
  undo = definition->GetUndoStack();
  Qel::CPtr<ITemplateNode> field = definition->GetTemplateNodes()->FindByName("A");
  ASSERT_TRUE(field);
  Qel::CPtr<ITextProcessing> kept = field->GetDataTypeParams()->GetTextValueDef()->GetTextProcessing();
  ASSERT_EQ(kept->GetWordReplacements().size(), 1u);
  // The replacement must cover the whole field and ignores case. "Acme LTD" below differs from the
  // stored "acme ltd" in case only, so it is found and becomes "ACME Ltd".
  EXPECT_EQ(kept->GetWordReplacements()[0].option, WR_WholeField | WR_IgnoreCase);
  ASSERT_EQ(kept->GetSymbolReplacements().size(), 1u);
  EXPECT_EQ(kept->GetSymbolReplacements()[0].option, int(SSM_Anywhere));
  CFieldReading reading;
  reading.text = "Acme LTD";
  // One confidence for each character: eight for "Acme LTD" and three for "|2|" further down.
  reading.confidence.assign(8, 95);
  ApplyDataTypeToReading(reading, FieldDataTypeOf(field.Get()), QLocale(QLocale::English, QLocale::UnitedStates), 60);
  EXPECT_EQ(reading.text, "ACME Ltd");
  reading = {};
  reading.text = "|2|";
  reading.confidence.assign(3, 95);
  ApplyDataTypeToReading(reading, FieldDataTypeOf(field.Get()), QLocale(QLocale::English, QLocale::UnitedStates), 60);
  // The substitution applies anywhere in the text, so both bars become 1 while the 2 between them
  // stays.
  EXPECT_EQ(reading.text, "121");
}

// A number or a date field the page has read as text keeps a value such as "12 ab" as text: after the project is
// reopened the page shows the box ticked, recognition leaves the letters, and the document's value is a valid text
// that exports as it stands. Fields stored before with no type of their own stay numbers and dates.
TEST_F(DataTypePageTest, ANumberOrDateFieldProcessedAsTextKeepsItsValueAsTextAfterReopening) {
  struct TCase {
    int nodeType;
    const char* name;
    int kind;
  };
  const TCase cases[] = {{TNT_Number, "Count", Page::TCK_Number}, {TNT_Date, "Due", Page::TCK_Date}};
  for (const TCase& c : cases) {
    // The row is found from the position in the table: Count starts at 200 and Due at 240. Both
    // lie below field D, which ends at 160, and above the field added at 300.
    const int top = 200 + 40 * int(&c - cases);
    const Qel::CPtr<ITemplateNode> field =
        blocks->CreateField(c.nodeType, {Qel::CRect(20, top, 200, top + 20)}, c.name)->GetField();
    field->GetDataTypeParams()->SetLanguageId(IdOf("EnglishUnitedStates"));
    // These fields have not been given a data type; it follows from the type of the node. Ticking
    // the box must therefore store the text type on the field itself, or the node's type would
    // come back after reopening.
    EXPECT_NE(field->GetDataTypeParams()->GetDataType(), FVT_Text) << c.name << ": typed as its node says";
    Page* page = Open({field.Get()});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetKind(), c.kind);
    ASSERT_TRUE(Box(page)->isEnabled());
    EXPECT_FALSE(Box(page)->isChecked());
    Box(page)->click();
    ASSERT_TRUE(sheet->ApplyChanges());
    sheet.reset();
  }
  // One of each left as it was stored: no type of its own.
  blocks->CreateField(TNT_Number, {Qel::CRect(20, 300, 200, 320)}, "Plain");
  sheet.reset();
  fields.clear();
  blocks = nullptr;
  paid = nullptr;
  definition = nullptr;
  undo = nullptr;
  const Qel::CUnicodeString path = project->GetPath();
  project->CloseProject();
  project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  project->OpenProject(path);
  definition = project->GetDocumentDefinitions()->GetAt(0);
  undo = definition->GetUndoStack();
  EXPECT_EQ(definition->GetTemplateNodes()->FindByName("Plain")->GetDataTypeParams()->GetDataType(), FVT_Number)
      << "a number field stored without a type of its own is still a number";

  Qel::CPtr<IBatch> batch = project->GetBatches()->AddNew("Monday");
  Qel::CPtr<IDocument> document = batch->GetDocuments()->AddNew("First");
  document->SetTemplate(definition.Get(), 0, 0);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Qel::CPtr<ITemplateNode> field = definition->GetTemplateNodes()->FindByName(c.name);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->GetDataTypeParams()->GetDataType(), FVT_Text);
    Page* page = Open({field.Get()});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetKind(), c.kind) << "the kind of text the field reads";
    EXPECT_TRUE(Box(page)->isChecked()) << "processed as text";
    sheet.reset();

    CFieldReading reading;
    // The middle character is the letter O. Reading it as a number would turn it into 105, so the
    // unchanged text proves that the field is treated as text.
    reading.text = "1O5";
    reading.confidence.assign(3, 95);
    ApplyDataTypeToReading(reading, FieldDataTypeOf(field.Get()), QLocale(QLocale::English, QLocale::UnitedStates), 60);
    EXPECT_EQ(reading.text, "1O5") << "recognition keeps the letters of a text";

    Qel::CPtr<IDocumentNode> node;
    // The first child of the root is the document's section, and the field nodes are its children.
    // They are looked up by name because their order is not what is tested here.
    Qel::CPtr<IDocumentNodes> children = document->GetRootNode()->GetChildren()->GetAt(0)->GetChildren();
    for (int i = 0; i < children->GetCount(); ++i)
      if (children->GetAt(i)->GetName().Q() == c.name) node = children->GetAt(i);
    ASSERT_TRUE(node);
    // "12 ab" would be wrong for a number and for a date. The value must be valid without format
    // errors and must leave the export unchanged, which holds only if the document node also took
    // over the text type.
    node->GetValue()->GetTextObject()->SetText("12 ab", CF_Typed, 0);
    EXPECT_EQ(node->GetValue()->GetValueType(), FVT_Text);
    EXPECT_TRUE(node->GetValue()->IsValid());
    EXPECT_EQ(node->GetValue()->GetFormatErrors().GetSize(), 0);
    EXPECT_EQ(Export::ExportedFieldText(*document, field->GetId()), "12 ab");
  }
  // The document is released before its batch, and both before TearDown closes the project.
  document = nullptr;
  batch = nullptr;
}

// Issue 72's seam: a field the page made a number is read by recognition as a number.
TEST_F(DataTypePageTest, AFieldSetToANumberOnThePageIsReadAsANumber) {
  // Runs one fixed reading, "1O5" with a letter O, through the field's current data type. Only the
  // field's type can change the result, so the call before the page is opened and the call after
  // Apply can be compared directly.
  const auto read = [&](ITemplateNode* field) {
    CFieldReading reading;
    reading.text = "1O5";
    reading.confidence = {95, 95, 95};
    ApplyDataTypeToReading(reading, FieldDataTypeOf(field), QLocale(QLocale::English, QLocale::UnitedStates), 60);
    return reading.text;
  };
  EXPECT_EQ(read(Field(0)), "1O5") << "text as it was read";
  Page* page = OpenFields({0});
  ASSERT_TRUE(page);
  ChooseKind(page, Page::TCK_Number);
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(read(Field(0)), "105") << "a number has no letters";
}

}  // namespace QV_FILE_NS
