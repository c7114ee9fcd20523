// The dialogs behind the Data Type page's three buttons, opened through the page over a real project file as a
// person opens them: number and date ranges checked field by field, the text constraints with their expression and
// allowed values (typed, edited, imported, from a file or an SQLite column), the text processing's replacement
// rules, the content settings' languages, and the word file reader that imports lists.

#include "AllowedValuesSource.h"
#include "DataTypes/DataTypeSettings.h"
#include "DataTypes/UserDictionaryTextFile.h"
#include "Dialogs/DataTypePage/AllowedValuesSourceDialog.h"
#include "Dialogs/DataTypePage/ContentSettingsDialog.h"
#include "Dialogs/DataTypePage/DateTimeConstraintsDialog.h"
#include "Dialogs/DataTypePage/NumberConstraintsDialog.h"
#include "Dialogs/DataTypePage/TextConstraintsDialog.h"
#include "Dialogs/DataTypePage/TextProcessingDialog.h"
#include "Dialogs/DataTypePage/UserDictionaryDialog.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/DataTypePage/TextFieldDataTypePage.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineFieldLanguages.h"
#include "EngineUserLanguages.h"
#include "Languages/CustomContentLanguageList.h"
#include "Languages/LanguageCreationWizard.h"
#include "WexListCtrl.h"
#include "EngineDataTypes.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "FieldText.h"
#include "Linvo.h"
#include "ModalAnswer.h"
#include "Shared/StorageSettings.h"
#include "TestSupport.h"
#include "Tools/RegularExpressionCheck.h"

#include "QelMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace DataTypes;
using Page = CTextFieldDataTypePage;

namespace {

template <class T>
T* Control(QWidget* window, int id) {
  for (T* w : window->findChildren<T*>())
    if (w->property("ctrlId").toInt() == id) return w;
  ADD_FAILURE() << "no control " << id;
  return nullptr;
}

void Click(QWidget* window, int id) {
  if (auto* button = Control<QAbstractButton>(window, id)) button->click();
}

// The row of the allowed-values list that shows the text, or -1.
int RowOf(QListView* list, const QString& text) {
  const QModelIndexList found =
      list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
  return found.isEmpty() ? -1 : found.front().row();
}

// The texts of the selected rows of the list, top to bottom.
QStringList SelectedTexts(QListView* list) {
  QModelIndexList indexes = list->selectionModel()->selectedIndexes();
  std::sort(indexes.begin(), indexes.end());
  QStringList texts;
  for (const QModelIndex& index : indexes) texts << index.data().toString();
  return texts;
}

void Choose(QComboBox* combo, const QVariant& data) {
  const int index = combo->findData(data);
  ASSERT_GE(index, 0);
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

QString WriteFile(const QString& folder, const QString& name, const QByteArray& bytes) {
  const QString path = QDir(folder).filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

QString Text(const char* key) { return Qel::GetMessageText(key).Q(); }

class DataTypeDialogsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    RegisterSettingsPages();
    folder = QvTest::NewTempDir();
    OpenNew();
  }
  void OpenNew() {
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(folder, "Forms", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Order");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    if (sections->GetCount() == 0) sections->CreateNode(TNT_Section, "Main");
    auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get());
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString file = QDir(folder).filePath("page.png");
    ASSERT_TRUE(image.save(file));
    Qel::CPtr<ITemplateBlocks> blocks = section->GetPageTemplates()->AddNew(file)->GetBlocks();
    for (const char* name : {"A", "B", "C"}) {
      const int top = 20 + 40 * int(fields.size());
      fields.push_back(blocks->CreateField(TNT_Text, {Qel::CRect(20, top, 200, top + 20)}, name)->GetField());
    }
    for (const auto& f : fields) f->GetDataTypeParams()->SetLanguageId(Linvo::Languages::GetId("EnglishUnitedStates"));
    definition->GetUndoStack()->Clear();
  }
  void TearDown() override {
    sheet.reset();
    fields.clear();
    definition = nullptr;
    if (project) project->CloseProject();
    ForgetAllowedValuesSources();
  }
  void Reopen() {
    sheet.reset();
    fields.clear();
    definition = nullptr;
    const QString path = project->GetPath().Q();
    project->CloseProject();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->OpenProject(path);
    definition = project->GetDocumentDefinitions()->GetAt(0);
    for (const char* name : {"A", "B", "C"}) fields.push_back(definition->GetTemplateNodes()->FindByName(name));
  }
  Page* Open(std::initializer_list<int> indexes) {
    CSettingsObjects list;
    for (int i : indexes) list.Add(Qel::CPtr<Qel::IObject>(fields[size_t(i)].Get()));
    sheet = std::make_unique<CSettingsDialog>(list, false, definition->GetUndoStack().Get());
    EXPECT_TRUE(sheet->Create(&host));
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      if (auto* page = dynamic_cast<Page*>(sheet->GetSettingsPage(i))) {
        EXPECT_TRUE(sheet->SetActivePage(i));
        return page;
      }
    return nullptr;
  }
  static void ChooseKind(Page* page, int kind) {
    auto* list = qobject_cast<QListWidget*>(page->GetDlgItem(Page::IDC_CONTENT_KIND));
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->data(Qt::UserRole).toLongLong() == kind) {
        list->setCurrentRow(i);
        return;
      }
    ADD_FAILURE() << "no kind " << kind;
  }
  static QPushButton* Button(Page* page, Wex::UINT id) { return qobject_cast<QPushButton*>(page->GetDlgItem(id)); }
  // The messages shown since the last call, texts only.
  QStringList Shown() {
    QStringList texts;
    for (size_t i = seen; i < messages.Records().size(); ++i) texts << messages.Records()[i].text.Q();
    seen = messages.Records().size();
    return texts;
  }

  QvTest::CScriptedMessages messages;
  size_t seen = 0;
  QWidget host;
  QString folder;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
  std::vector<Qel::CPtr<ITemplateNode>> fields;
  std::unique_ptr<CSettingsDialog> sheet;
};

}  // namespace

// ---------------------------------------------------------------------------------------------- word files

TEST(WordFileReader, SplitsLinesIntoWordsAsTheTableSays) {
  struct CCase {
    const char16_t* line;
    std::vector<QString> words;
  };
  const CCase cases[] = {
      {u"alpha, beta;gamma", {"alpha", "beta", "gamma"}},
      {u"  ( x )  ", {"x"}},
      {u"well-known it's", {"well-known", "it's"}},
      {u"a.b", {"a", "b"}},
      {u"one\u2014two\u2013three", {"one", "two", "three"}},
      {u"\u201Equote\u201C \u00ABangle\u00BB", {"quote", "angle"}},
      {u"R&D #1 snake_case 42", {"R&D", "#1", "snake_case", "42"}},
      {u"", {}},
  };
  for (const CCase& c : cases)
    EXPECT_EQ(CUserDictionaryTextFile::SplitLine(QString::fromUtf16(c.line)), c.words)
        << QString::fromUtf16(c.line).toStdString();
}

TEST(WordFileReader, KeepsWordsUpTo999CharactersAndReadsCodePagesAsTheirUtf16Copy) {
  QvTest::CScriptedMessages messages;
  const QString folder = QvTest::NewTempDir();
  // 999 characters are a word, 1000 are not; a repeat and a word already in the set go in once; case is kept.
  {
    CWordSet words;
    words.Add("Known");
    const QByteArray text =
        QByteArray(999, 'a') + "\n" + QByteArray(1000, 'b') + "\nKnown known Known\nrepeat repeat\n";
    CUserDictionaryTextFile(WriteFile(folder, "long.txt", text), &words, 1252).ReadWords();
    EXPECT_EQ(words.Words(), (std::vector<QString>{"Known", QString(999, u'a'), "known", "repeat"}));
  }
  // The same Cyrillic words as an 8-bit file in code page 1251 and as UTF-16 with its mark.
  {
    const QString words = QString::fromUtf8("Привет, мир; ёлка\nжурнал\n");
    QStringEncoder toUtf16(QStringEncoder::Utf16LE);
    const QByteArray utf16 = QByteArray("\xFF\xFE", 2) + QByteArray(toUtf16(words));
    QByteArray cp1251;
    for (QChar c : words) {
      const ushort u = c.unicode();
      if (u < 0x80)
        cp1251 += char(u);
      else if (u == 0x0451)
        cp1251 += char(0xB8);  // ё
      else
        cp1251 += char(u - 0x0410 + 0xC0);
    }
    CWordSet fromCodePage, fromUtf16;
    CUserDictionaryTextFile(WriteFile(folder, "cp1251.txt", cp1251), &fromCodePage, 1251).ReadWords();
    CUserDictionaryTextFile(WriteFile(folder, "utf16.txt", utf16), &fromUtf16, 1251).ReadWords();
    EXPECT_EQ(fromCodePage.Words(), fromUtf16.Words());
    EXPECT_EQ(fromUtf16.Words(), (std::vector<QString>{QString::fromUtf8("Привет"), QString::fromUtf8("мир"),
                                                       QString::fromUtf8("ёлка"), QString::fromUtf8("журнал")}));
    // No copy of the 8-bit file is left anywhere in its folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
  }
  // An empty file adds nothing and succeeds.
  {
    CWordSet words;
    EXPECT_TRUE(CUserDictionaryTextFile(WriteFile(folder, "empty.txt", {}), &words, 1252).ReadWords());
    EXPECT_EQ(words.Count(), 0);
  }
}

TEST(WordFileReader, DistinctWordsComeSortedByCodeUnitsEachAtItsFirstPlace) {
  QvTest::CScriptedMessages messages;
  const QString folder = QvTest::NewTempDir();
  // Case, repeats, words that begin others, characters on both sides of U+00FF (a unit's high byte is dealt apart
  // from its low one), long shared beginnings, and enough words that runs are dealt rather than inserted.
  QString text =
      QString::fromUtf8("b B a A ab a\u00FF a\u00FE a\u0100 a\u0101 \u0100 \u00FF \u0410\u0411 \u4E00 ab aba\n");
  // The sort reads four units at a time: words that end on either side of four and eight units, that differ in
  // each of the four, units at and above U+8000 (the top bit of a key), surrogates and the highest unit.
  text += QString::fromUtf8(
      "abc abcd abcde abcc abcd\u0100 abcdefg abcdefgh abcdefghi abcdefgh wxyz0123 wxyz0124 "
      "wxyz0133 wxyz0223 wxyz1123 a\u7FFF a\u8000 a\uFFFD \uE000 \U0001F600 \U0001F600a "
      "\uFFFF \uFFFF\uFFFF abcd\n");
  // More than a few words that differ only in a unit above U+00FF, in both of its bytes, four units in.
  for (int i = 0; i < 40; ++i)
    text += QStringLiteral("four") + QChar(char16_t(0x0101 + (i * 0x0B07) % 0xD000)) + QStringLiteral("x ");
  text += QStringLiteral("\n");
  quint32 seed = 7;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 1103515245u + 12345u;
    text += QStringLiteral("shared-beginning-") + QString::number(seed % 500) + QChar(u"x\u00E9\u0416Z"[seed % 4]) +
            (i % 7 == 0 ? QStringLiteral("\n") : QStringLiteral(" "));
  }
  const QString path = WriteFile(folder, "words.txt", text.toUtf8());
  CDistinctWords read = CUserDictionaryTextFile(path, 1252).ReadDistinctWords();
  // What is expected: each word once where it first stands, then sorted as strings are compared.
  std::vector<QString> all;
  for (const QString& line : text.split(u'\n'))
    for (const QString& word : CUserDictionaryTextFile::SplitLine(line)) all.push_back(word);
  std::vector<std::pair<QString, quint32>> expected;
  QSet<QString> seen;
  for (size_t i = 0; i < all.size(); ++i)
    if (!seen.contains(all[i])) {
      seen.insert(all[i]);
      expected.emplace_back(all[i], quint32(i));
    }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(read.wordCount, all.size());
  ASSERT_EQ(read.sorted.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(read.Word(read.sorted[i]).toString(), expected[i].first) << i;
    EXPECT_EQ(read.sorted[i].ordinal, expected[i].second) << i;
  }
  // More words than the reader makes distinct at a time: a word first met in the second block, and words of the
  // first block met again in the second, each keep their first place.
  {
    const size_t count = CUserDictionaryTextFile::DistinctBlock + 1000;
    const size_t late = CUserDictionaryTextFile::DistinctBlock + 10;
    QByteArray many;
    many.reserve(qsizetype(count) * 5);
    for (size_t i = 0; i < count; ++i)
      many += (i == late || i + 1 == count ? QByteArray("late") : "w" + QByteArray::number(int(i % 1000))) + '\n';
    const CDistinctWords blocks =
        CUserDictionaryTextFile(WriteFile(folder, "many.txt", many), 1252).ReadDistinctWords();
    EXPECT_EQ(blocks.wordCount, count);
    ASSERT_EQ(blocks.sorted.size(), 1001u);
    std::vector<std::pair<QString, quint32>> firsts{{QStringLiteral("late"), quint32(late)}};
    for (quint32 i = 0; i < 1000; ++i) firsts.emplace_back("w" + QString::number(i), i);
    std::sort(firsts.begin(), firsts.end());
    for (size_t i = 0; i < firsts.size(); ++i) {
      EXPECT_EQ(blocks.Word(blocks.sorted[i]).toString(), firsts[i].first) << i;
      EXPECT_EQ(blocks.sorted[i].ordinal, firsts[i].second) << i;
    }
  }
  // The reader's own limits hold here too.
  const QString tooLong = WriteFile(folder, "line.txt", QByteArray(CUserDictionaryTextFile::MaxLineLength + 1, 'a'));
  EXPECT_THROW(CUserDictionaryTextFile(tooLong, 1252).ReadDistinctWords(), Qel::CException);
}

TEST(WordFileReader, RefusesWhatIsNoWordFileNamingItAndAddsNothing) {
  QvTest::CScriptedMessages messages;
  const QString folder = QvTest::NewTempDir();
  const QString fifo = QDir(folder).filePath("pipe.txt");
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  // Past the size allowed and all zeros beyond its first line (sparse): refused by its size, before it is read whole
  // and found to be no text.
  const QString large = WriteFile(folder, "large.txt", "first\n");
  ASSERT_TRUE(QFile::resize(large, CUserDictionaryTextFile::MaxFileSize + 1));
  struct CCase {
    QString path;
    const char* reason;
  };
  const CCase cases[] = {
      {folder, "MSG_SH_WORD_FILE_NOT_REGULAR"},
      {fifo, "MSG_SH_WORD_FILE_NOT_REGULAR"},
      {QDir(folder).filePath("missing.txt"), "MSG_SH_WORD_FILE_CANNOT_OPEN"},
      {large, "MSG_SH_WORD_FILE_TOO_LARGE"},
      {WriteFile(folder, "binary.txt", QByteArray("ok\n\0\x01\x02", 6)), "MSG_SH_WORD_FILE_NOT_TEXT"},
      // UTF-16 with a lone surrogate, or a pair turned round, is no text: it would become a word no one typed.
      {WriteFile(folder, "lone.txt",
                 QByteArray("\xff\xfe"
                            "a\0\x3d\xd8\n\0",
                            8)),
       "MSG_SH_WORD_FILE_NOT_TEXT"},
      {WriteFile(folder, "turned.txt", QByteArray("\xff\xfe\x00\xde\x3d\xd8", 6)), "MSG_SH_WORD_FILE_NOT_TEXT"},
      {WriteFile(folder, "longline.txt", "first\n" + QByteArray(CUserDictionaryTextFile::MaxLineLength + 1, 'x')),
       "MSG_SH_WORD_FILE_LINE_TOO_LONG"},
  };
  for (const CCase& c : cases) {
    CWordSet words;
    try {
      CUserDictionaryTextFile(c.path, &words, 1252).ReadWords();
      ADD_FAILURE() << "read " << c.path.toStdString();
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key(), "ERR_SH_WORD_FILE_UNREADABLE");
      ASSERT_EQ(e.Params().size(), 2u);
      EXPECT_EQ(e.Params()[0].Q(), QDir::toNativeSeparators(c.path));
      EXPECT_EQ(e.Params()[1].Q(), Text(c.reason)) << c.path.toStdString();
    }
    EXPECT_EQ(words.Count(), 0) << c.path.toStdString();
  }
}

// ---------------------------------------------------------------------------------------------- ranges

TEST_F(DataTypeDialogsTest, ANumberRangeOfFiveToFiveIsRefusedNamingTheFieldAndFiveToSixIsKept) {
  Page* page = Open({0});
  ASSERT_TRUE(page);
  ChooseKind(page, Page::TCK_Number);
  ASSERT_TRUE(Button(page, Page::IDC_CONSTRAINTS)->isEnabled());
  QvTest::CModalAnswer answer("IDD_SH_NUMBER_CONSTRAINTS", [&](QWidget* window) {
    Control<QCheckBox>(window, 1730)->click();
    EXPECT_TRUE(Control<QLineEdit>(window, 1725)->isEnabled());
    Control<QLineEdit>(window, 1725)->setText("5");
    Control<QLineEdit>(window, 1726)->setText("5");
    Click(window, 1);
    EXPECT_TRUE(window->isVisible()) << "5..5 is no range";
    EXPECT_EQ(
        Shown(),
        QStringList{Qel::CMessage("MSG_SH_MINIUM_VALUE_IS_LESS_OR_EQUAL_THAN_MAXIMUM", Qel::CUnicodeString("A")).Q()});
    Control<QLineEdit>(window, 1726)->setText("6");
    Click(window, 1);
  });
  Click(page->GetSafeHwnd(), Page::IDC_CONSTRAINTS);
  EXPECT_EQ(answer.Answered(), 1);
  auto* number = dynamic_cast<CNumberDataTypeSettings*>(page->GetSettings());
  ASSERT_TRUE(number);
  EXPECT_TRUE(number->Range().hasRange);
  EXPECT_EQ(number->Range().minimum, 5.0);
  EXPECT_EQ(number->Range().maximum, 6.0);
  ASSERT_TRUE(sheet->ApplyChanges());
  const Qel::CPtr<INumericValueDef> def = fields[0]->GetDataTypeParams()->GetNumericValueDef();
  EXPECT_EQ(def->GetMin(), 5.0);
  EXPECT_EQ(def->GetMax(), 6.0);
}

TEST_F(DataTypeDialogsTest, DateRangesAreCheckedFieldByFieldAndARelativeRangeOfNothingIsRefused) {
  // Two date fields with their own earliest dates: 1 March and 1 June 2026.
  for (int i : {0, 1}) {
    fields[size_t(i)]->SetDataType(FVT_Date);
    const Qel::CPtr<IDateTimeValueDef> def = fields[size_t(i)]->GetDataTypeParams()->GetDateTimeValueDef();
    def->SetMinDate(Qel::CTime::FromQDateTime(QDateTime(QDate(2026, i == 0 ? 3 : 6, 1), QTime(0, 0))));
    def->SetMaxDate(Qel::CTime::FromQDateTime(QDateTime(QDate(2026, 12, 31), QTime(0, 0))));
  }
  Page* page = Open({0, 1});
  ASSERT_TRUE(page);
  QvTest::CModalAnswer answer("IDD_SH_DATETIME_CONSTRAINTS", [&](QWidget* window) {
    auto* min = Control<QDateEdit>(window, 1738);
    EXPECT_EQ(min->text(), Text(MSG_SH_MULTIPLE_SELECTION)) << "the fields' minima differ";
    // A latest date of 1 May suits A (from 1 March) but not B (from 1 June): B is named.
    Control<QDateEdit>(window, 1739)->setDate(QDate(2026, 5, 1));
    Click(window, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(
        Shown(),
        QStringList{Qel::CMessage("MSG_SH_MINIUM_VALUE_IS_LESS_OR_EQUAL_THAN_MAXIMUM", Qel::CUnicodeString("B")).Q()});
    // Around the day of checking, zero back and zero ahead is no range.
    Control<QRadioButton>(window, 1737)->click();
    Control<QLineEdit>(window, 1740)->setText("0");
    Control<QLineEdit>(window, 1741)->setText("0");
    Click(window, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Shown(), QStringList{Qel::CMessage("MSG_SH_RELATIVE_INTERVAL_IS_EMPTY", Qel::CUnicodeString("A")).Q()});
    Control<QLineEdit>(window, 1741)->setText("30");
    Choose(Control<QComboBox>(window, 1744), QVariant::fromValue<qlonglong>(2));
    Click(window, 1);
  });
  Click(page->GetSafeHwnd(), Page::IDC_CONSTRAINTS);
  EXPECT_EQ(answer.Answered(), 1);
  ASSERT_TRUE(sheet->ApplyChanges());
  for (int i : {0, 1}) {
    const Qel::CPtr<IDateTimeValueDef> def = fields[size_t(i)]->GetDataTypeParams()->GetDateTimeValueDef();
    EXPECT_EQ(def->GetRelativeMax().count, 30);
    EXPECT_EQ(def->GetRelativeMax().unit, 2);
  }
}

// ---------------------------------------------------------------------------------------------- text constraints

TEST_F(DataTypeDialogsTest, AnExpressionErrorIsSelectedAtItsPosition) {
  Page* page = Open({0});
  ASSERT_TRUE(page);
  QvTest::CModalAnswer answer("IDD_SH_TEXT_CONSTRAINTS", [&](QWidget* window) {
    Choose(Control<QComboBox>(window, 2100), QVariant::fromValue<qlonglong>(2));
    auto* edit = Control<QPlainTextEdit>(window, 1714);
    ASSERT_TRUE(edit->isVisible());
    edit->setPlainText("[0-9]{2}(abc");
    Click(window, 1);
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(Shown().size(), 1);
    CRegularExpressionChecker checker;
    ASSERT_FALSE(CheckRegularExpression(checker, Qel::CUnicodeString("[0-9]{2}(abc")));
    EXPECT_EQ(edit->textCursor().position(), checker.GetErrorPosition());
    edit->setPlainText("[0-9]{2}\"-\"[A-Z]{3}");
    Click(window, 1);
  });
  Click(page->GetSafeHwnd(), Page::IDC_CONSTRAINTS);
  EXPECT_EQ(answer.Answered(), 1);
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(fields[0]->GetDataTypeParams()->GetTextValueDef()->GetRegularExpression().Q(), "[0-9]{2}\"-\"[A-Z]{3}");
}

TEST_F(DataTypeDialogsTest, AllowedValuesRefuseDuplicatesAndUnchangedEditsAddAndContinueAndImport) {
  Page* page = Open({0});
  ASSERT_TRUE(page);
  const QString words = WriteFile(folder, "words.txt", "Berlin\n Paris\nRome\nParis\n");
  QvTest::CModalAnswer answer("IDD_SH_TEXT_CONSTRAINTS", [&](QWidget* window) {
    auto* list = Control<QListView>(window, 1874);
    // Add: a value, then the same value again is refused on its edit.
    {
      QvTest::CModalAnswer add("IDD_SH_NEW_ALLOWED_VALUE_TEXT", [&](QWidget* dialog) {
        Control<QLineEdit>(dialog, 1840)->setText("  Paris ");
        Click(dialog, 1);
      });
      Click(window, 1875);
      EXPECT_EQ(add.Answered(), 1);
    }
    {
      QvTest::CModalAnswer add("IDD_SH_NEW_ALLOWED_VALUE_TEXT", [&](QWidget* dialog) {
        Control<QLineEdit>(dialog, 1840)->setText("Paris");
        Click(dialog, 1);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(Shown(), QStringList{Text("MSG_SH_ALLOWED_VALUE_ALREADY_EXISTS")});
        // Add and continue: an empty value once, the second time a duplicate.
        Control<QLineEdit>(dialog, 1840)->setText("");
        Click(dialog, 2101);
        Click(dialog, 2101);
        EXPECT_EQ(Shown(), QStringList{Text("MSG_SH_ALLOWED_VALUE_ALREADY_EXISTS")});
        Control<QLineEdit>(dialog, 1840)->setText("Madrid");
        Click(dialog, 2101);
        EXPECT_EQ(Control<QLineEdit>(dialog, 1840)->text(), "");
        Click(dialog, 2);
      });
      Click(window, 1875);
      EXPECT_EQ(add.Answered(), 1);
    }
    // The values stand sorted, the empty one under its mark.
    ASSERT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), Text("MSG_SH_EMPTY_ALLOWED_VALUE"));
    EXPECT_EQ(RowOf(list, "Madrid"), 1);
    EXPECT_EQ(RowOf(list, "Paris"), 2);
    // The Delete key on the list asks first; No keeps every value.
    list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    list->selectionModel()->select(list->model()->index(2, 0), QItemSelectionModel::Select);
    EXPECT_TRUE(Control<QPushButton>(window, 1877)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(window, 1876)->isEnabled());
    messages.Handler().PushAnswer(Qel::IDNO);
    QApplication::setActiveWindow(window);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(Shown(), QStringList{Text("MSG_SH_TEXT_PROCESSING_ALLOWED_VALUES_DELETE_CONFIRM")});
    EXPECT_EQ(list->model()->rowCount(), 3);
    // Editing a value without changing it is refused as a duplicate.
    list->setCurrentIndex(list->model()->index(RowOf(list, "Madrid"), 0));
    EXPECT_EQ(SelectedTexts(list), QStringList{"Madrid"});
    {
      QvTest::CModalAnswer edit("IDD_SH_NEW_ALLOWED_VALUE_TEXT", [&](QWidget* dialog) {
        EXPECT_EQ(Control<QLineEdit>(dialog, 1840)->text(), "Madrid");
        EXPECT_FALSE(Control<QPushButton>(dialog, 2101)->isVisible());
        Click(dialog, 1);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(Shown(), QStringList{Text("MSG_SH_ALLOWED_VALUE_ALREADY_EXISTS")});
        Click(dialog, 2);
      });
      Click(window, 1876);
      EXPECT_EQ(edit.Answered(), 1);
    }
    Click(window, 1);
  });
  Click(page->GetSafeHwnd(), Page::IDC_CONSTRAINTS);
  EXPECT_EQ(answer.Answered(), 1);
  auto* text = dynamic_cast<CTextDataTypeSettings*>(page->GetSettings());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->Constraints().allowedValues, (std::vector<QString>{"Paris", "", "Madrid"}));

  // The import through the dialog itself (its file dialog stands aside), a value a line: Berlin and Rome are new,
  // Paris is not.
  CTextConstraintsSettings constraints = text->Constraints();
  CTextConstraintsDialog dialog(page->GetSafeHwnd(), &constraints, Linvo::Languages::GetId("EnglishUnitedStates"));
  ASSERT_TRUE(dialog.Create(&host));
  ASSERT_TRUE(dialog.AllowedValues()->ImportFile(words));
  EXPECT_EQ(dialog.AllowedValues()->GetWorkingValues(),
            (std::vector<QString>{"Paris", "", "Madrid", "Berlin", "Rome"}));
  EXPECT_EQ(dialog.GetAddedAllowedValues(), (std::vector<QString>{"Berlin", "Rome"}));
  // The last word added is selected.
  QWidget* pane = dialog.AllowedValues()->GetSafeHwnd();
  auto* list = Control<QListView>(pane, 1874);
  ASSERT_TRUE(list);
  EXPECT_EQ(SelectedTexts(list), QStringList{"Rome"});
  EXPECT_EQ(list->currentIndex().row(), 4);
  // A file that cannot be read adds nothing and names the file.
  EXPECT_FALSE(dialog.AllowedValues()->ImportFile(folder));
  EXPECT_EQ(dialog.AllowedValues()->GetWorkingValues().size(), 5u);
  const QStringList shown = Shown();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].contains(QDir::toNativeSeparators(folder)));
  // Two rows apart deleted at once: both go, from the working and the added values, and the row after the first
  // is selected.
  list->selectionModel()->select(list->model()->index(RowOf(list, "Berlin"), 0), QItemSelectionModel::ClearAndSelect);
  list->selectionModel()->select(list->model()->index(RowOf(list, "Paris"), 0), QItemSelectionModel::Select);
  messages.Handler().PushAnswer(Qel::IDYES);
  Click(pane, 1877);
  EXPECT_EQ(dialog.AllowedValues()->GetWorkingValues(), (std::vector<QString>{"", "Madrid", "Rome"}));
  EXPECT_EQ(dialog.GetAddedAllowedValues(), (std::vector<QString>{"Rome"}));
  EXPECT_EQ(list->model()->rowCount(), 3);
  EXPECT_EQ(SelectedTexts(list), QStringList{"Madrid"});
  // The rows after them still show their own values (the list names values by their places, which moved).
  EXPECT_EQ(list->model()->index(0, 0).data().toString(), Text("MSG_SH_EMPTY_ALLOWED_VALUE"));
  EXPECT_EQ(list->model()->index(1, 0).data().toString(), "Madrid");
  EXPECT_EQ(list->model()->index(2, 0).data().toString(), "Rome");
  Shown();
  dialog.DestroyWindow();
}

TEST_F(DataTypeDialogsTest, AnImportAddsTheNewWordsInTheFilesOrderAndListsThemSortedWithThoseBefore) {
  // Values held before (one of them empty, one only differing in case from a value of the file); values of the file,
  // one a line, repeated, and one already held. Two sizes: a few words, and enough that the new ones are ordered
  // through the table of places, with many repeats and with few.
  struct CCase {
    std::vector<QString> before;
    QByteArray file;
    std::vector<QString> added;
  };
  std::vector<CCase> cases = {
      {{"Paris", "", "madrid"},
       "Zurich\nMadrid\n Paris\nzurich\r\nMadrid \n\nAachen\n",
       {"Zurich", "Madrid", "zurich", "Aachen"}},
      {{}, "b\na\nb\na\nc\n", {"b", "a", "c"}},
      // A value is a line: the blanks inside it stay, those around it go.
      {{"Hansen AS"}, "Miller GmbH\n  Hansen AS \nOle  Hansen\n", {"Miller GmbH", "Ole  Hansen"}},
  };
  for (int repeats : {1, 6}) {
    CCase many{{"w17", "w3"}, {}, {}};
    for (int r = 0; r < repeats; ++r)
      for (int i = 0; i < 200; ++i) many.file += "w" + QByteArray::number((i * 37) % 200) + "\n";
    for (int i = 0; i < 200; ++i)
      if (const QString w = "w" + QString::number((i * 37) % 200); w != "w17" && w != "w3") many.added.push_back(w);
    cases.push_back(many);
  }
  for (const CCase& c : cases) {
    CTextConstraintsSettings constraints;
    constraints.allowedValues = c.before;
    CTextConstraintsDialog dialog(nullptr, &constraints, Linvo::Languages::GetId("EnglishUnitedStates"));
    ASSERT_TRUE(dialog.Create(&host));
    ASSERT_TRUE(dialog.AllowedValues()->ImportFile(WriteFile(folder, "import.txt", c.file)));
    std::vector<QString> working = c.before;
    working.insert(working.end(), c.added.begin(), c.added.end());
    EXPECT_EQ(dialog.AllowedValues()->GetWorkingValues(), working);
    EXPECT_EQ(dialog.GetAddedAllowedValues(), c.added);
    // The list shows all of them ascending, and the last word added is selected.
    auto* list = Control<QListView>(dialog.AllowedValues()->GetSafeHwnd(), 1874);
    ASSERT_TRUE(list);
    std::vector<QString> sorted = working;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(list->model()->rowCount(), int(sorted.size()));
    for (int row = 0; row < int(sorted.size()); ++row) {
      if (!sorted[size_t(row)].isEmpty()) {
        EXPECT_EQ(list->model()->index(row, 0).data().toString(), sorted[size_t(row)]);
      }
    }
    EXPECT_EQ(SelectedTexts(list), QStringList{c.added.back()});
    // The same file again adds nothing and keeps the selection.
    ASSERT_TRUE(dialog.AllowedValues()->ImportFile(WriteFile(folder, "import.txt", c.file)));
    EXPECT_EQ(dialog.AllowedValues()->GetWorkingValues(), working);
    EXPECT_EQ(list->model()->rowCount(), int(sorted.size()));
    dialog.DestroyWindow();
  }
}

TEST_F(DataTypeDialogsTest, ARelativeSourcePathIsRefusedEvenWhenItExistsHere) {
  const QString previous = QDir::currentPath();
  QDir::setCurrent(folder);
  WriteFile(folder, "values.txt", "one\n");
  CStorageSettings settings{Qel::CUnicodeString()};
  settings.SetStorageType(CStorageSettings::ST_File);
  CAllowedValuesSourceDialog dialog(nullptr, settings);
  QvTest::CModalAnswer answer("IDD_SH_ALLOWED_VALUES_EXTERNAL_SOURCE", [&](QWidget* window) {
    Control<QLineEdit>(window, 2056)->setText("values.txt");
    Click(window, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(
        Shown(),
        QStringList{Qel::CMessage("MSG_SH_ALLOWED_VALUES_PATH_IS_RELATIVE", Qel::CUnicodeString("values.txt")).Q()});
    Control<QLineEdit>(window, 2056)->setText(QDir(folder).filePath("missing.txt"));
    Click(window, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Shown().size(), 1);
    Control<QLineEdit>(window, 2056)->setText(QDir(folder).filePath("values.txt"));
    Click(window, 1);
  });
  EXPECT_EQ(dialog.DoModal(), Qel::IDOK);
  QDir::setCurrent(previous);
  dialog.WriteTo(settings);
  EXPECT_EQ(settings.GetFile().Q(), QDir(folder).filePath("values.txt"));
}

// An SQLite file the test makes: its tables and columns are listed, the chosen column (whose name holds a quote)
// becomes the field's source, no password reaches the project, the engine reads the column, and after reopening a
// value outside the list is an error of the field while one in it is none.
TEST_F(DataTypeDialogsTest, AnSqliteColumnWhoseNameHoldsAQuoteIsListedKeptAndChecked) {
  const QString file = QDir(folder).filePath("cities.sqlite");
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "dtd-make");
    db.setDatabaseName(file);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("CREATE TABLE \"towns; list\" (id INTEGER, \"it's \"\"name\"\"\" TEXT)"));
    ASSERT_TRUE(q.exec("INSERT INTO \"towns; list\" VALUES (1, 'Lyon'), (2, 'Graz'), (3, NULL)"));
    db.close();
  }
  QSqlDatabase::removeDatabase("dtd-make");
  const QString column = "it's \"name\"";
  Page* page = Open({0});
  ASSERT_TRUE(page);
  QvTest::CModalAnswer answer("IDD_SH_TEXT_CONSTRAINTS", [&](QWidget* window) {
    Control<QCheckBox>(window, 2114)->click();
    QvTest::CModalAnswer source("IDD_SH_ALLOWED_VALUES_EXTERNAL_SOURCE", [&](QWidget* dialog) {
      Control<QRadioButton>(dialog, 2117)->click();
      QvTest::CModalAnswer connect("IDD_SH_SOURCE_CONNECTION", [&](QWidget* c) {
        Choose(Control<QComboBox>(c, 2130), QString("QSQLITE"));
        Control<QLineEdit>(c, 2133)->setText(file);
        Click(c, 1);
      });
      Click(dialog, 2119);
      EXPECT_EQ(connect.Answered(), 1);
      auto* tables = Control<QComboBox>(dialog, 2121);
      ASSERT_GE(tables->findData(QString("towns; list")), 0);
      Choose(tables, QString("towns; list"));
      auto* columns = Control<QComboBox>(dialog, 2122);
      EXPECT_EQ(columns->count(), 2);
      Choose(columns, column);
      EXPECT_TRUE(Control<QPushButton>(dialog, 1)->isEnabled());
      Click(dialog, 1);
    });
    Click(window, 2115);
    EXPECT_EQ(source.Answered(), 1);
    EXPECT_EQ(Control<QLabel>(window, 2056)->text(), Text("MSG_SH_ALLOWED_VALUES_SOURCE_IS_DATABASE"));
    Click(window, 1);
  });
  Click(page->GetSafeHwnd(), Page::IDC_CONSTRAINTS);
  EXPECT_EQ(answer.Answered(), 1);
  ASSERT_TRUE(sheet->ApplyChanges());
  sheet.reset();
  const QString stored = fields[0]->GetDataTypeParams()->GetTextValueDef()->GetAllowedValuesSource().Q();
  const CAllowedValuesSourceDescription source = ParseAllowedValuesSource(stored);
  EXPECT_EQ(source.storageType, 0);
  EXPECT_EQ(source.table, "towns; list");
  EXPECT_EQ(source.field, column);
  const CAllowedValuesRead read = ReadAllowedValuesSource(stored);
  ASSERT_TRUE(read.ok) << read.error.toStdString();
  EXPECT_EQ(read.values, (std::vector<QString>{"Lyon", "Graz"}));

  Reopen();
  CFieldDataType type = CFieldDataType::Defaults(FVT_Text);
  type.text.allowedSource = fields[0]->GetDataTypeParams()->GetTextValueDef()->GetAllowedValuesSource().Q();
  EXPECT_EQ(type.text.allowedSource, stored) << "kept in the project file";
  EXPECT_TRUE(ParseValue("Graz", type, QLocale::c()).errors.empty());
  const CParsedValue outside = ParseValue("Paris", type, QLocale::c());
  ASSERT_EQ(outside.errors.size(), 1u);
  EXPECT_TRUE(outside.errors[0].isError);
  // A source that cannot be read is a warning naming it, never a valid value.
  QFile::remove(file);
  ForgetAllowedValuesSources();
  const CParsedValue unread = ParseValue("Graz", type, QLocale::c());
  ASSERT_EQ(unread.errors.size(), 1u);
  EXPECT_FALSE(unread.errors[0].isError);
  EXPECT_TRUE(unread.errors[0].text.Q().contains("towns; list")) << unread.errors[0].text.Q().toStdString();
}

// ---------------------------------------------------------------------------------------------- text processing

TEST_F(DataTypeDialogsTest, ReplacementsThatWouldFeedEachOtherAreRefused) {
  CTextProcessingSettings part;
  part.words = {{Qel::CUnicodeString("teh"), Qel::CUnicodeString("the"), 0}};
  CTextReplacementDialog words(nullptr, &part);
  QvTest::CModalAnswer answer("IDD_SH_TEXT_PROCESSING_WORD_REPLACEMENT", [&](QWidget* window) {
    auto* put = Control<QComboBox>(window, 1868);
    // Finding what another entry puts, and putting what another finds, are both refused.
    Control<QLineEdit>(window, 1869)->setText("the");
    put->setEditText("THE");
    Click(window, 1862);
    Control<QLineEdit>(window, 1869)->setText("adn");
    put->setEditText("teh");
    Click(window, 1862);
    EXPECT_EQ(Shown(), (QStringList{Text("MSG_SH_TEXT_USED_AS_OUTPUT"), Text("MSG_SH_TEXT_USED_AS_INPUT")}));
    // The same text to find replaces its entry.
    Control<QLineEdit>(window, 1869)->setText("teh");
    put->setEditText("the");
    Click(window, 1886);
    Click(window, 1862);
    Control<QLineEdit>(window, 1869)->setText("adn");
    put->setEditText("and");
    Click(window, 1);
  });
  EXPECT_EQ(words.DoModal(), Qel::IDOK);
  ASSERT_EQ(part.words.size(), 2u);
  EXPECT_EQ(part.words[0].find.Q(), "teh");
  EXPECT_EQ(part.words[0].option & 1, 1) << "now similar words too";
  EXPECT_EQ(part.words[1].put.Q(), "and") << "OK took the typed entry";

  part.symbols = {{Qel::CUnicodeString("0O"), Qel::CUnicodeString("0"), 3}};
  CTextSymbolSubstitutionDialog symbols(nullptr, &part);
  QvTest::CModalAnswer symbolAnswer("IDD_SH_TEXT_PROCESSING_SYMBOL_REPLACEMENT", [&](QWidget* window) {
    auto* input = Control<QLineEdit>(window, 1896);
    auto* output = Control<QComboBox>(window, 1895);
    // A symbol another entry replaces; a one-symbol output among its own inputs.
    input->setText("Ol");
    output->setEditText("1");
    Click(window, 1894);
    input->setText("l1");
    output->setEditText("1");
    Click(window, 1894);
    EXPECT_EQ(Shown(), (QStringList{Text("MSG_SH_INPUT_SYMBOLS_ALREADY_EXISTS"),
                                    Text("MSG_SH_OUTPUT_SYMBOL_IS_CONTAIN_IN_INPUT_SET")}));
    // Typed in reverse with a repeat, the set is the existing one: the button changes it, and OK applies the change.
    input->setText("OO0");
    EXPECT_EQ(Control<QPushButton>(window, 1894)->text(), Text("MSG_SH_SYMBOL_SUBSTITUTION_MODIFY"));
    output->setEditText("O");
    Click(window, 1);
    EXPECT_TRUE(window->isVisible()) << "an output among its own inputs keeps the dialog";
    EXPECT_EQ(Shown(), QStringList{Text("MSG_SH_OUTPUT_SYMBOL_IS_CONTAIN_IN_INPUT_SET")});
    input->setText("O0");
    output->setEditText("Q");
    Click(window, 1);
  });
  EXPECT_EQ(symbols.DoModal(), Qel::IDOK);
  ASSERT_EQ(part.symbols.size(), 1u);
  EXPECT_EQ(part.symbols[0].find.Q(), "0O");
  EXPECT_EQ(part.symbols[0].put.Q(), "Q");
}

// ---------------------------------------------------------------------------------------------- content settings

TEST_F(DataTypeDialogsTest, CustomContentWithThreeLocalesAsksAndKeepsOneAndASecondLocaleForcesGeneralContent) {
  Page* page = Open({0});
  ASSERT_TRUE(page);
  for (const bool ok : {false, true}) {
    std::unique_ptr<CDataTypeSettings> clone = CloneDataTypeSettings(*page->GetSettings());
    DataTypes::CLocaleSet three;
    for (const char* name : {"GermanStandard", "EnglishUnitedStates", "French"})
      three.Add(Linvo::Languages::GetId(name));
    clone->SetLocales(three);
    CContentSettingsDialog dialog(page, &clone, Page::TCK_Text);
    messages.Handler().PushAnswer(ok ? Qel::IDOK : Qel::IDCANCEL);
    QvTest::CModalAnswer answer("IDD_SH_PROP_TEXT_CONTENT_SETTINGS", [&](QWidget* window) {
      Choose(Control<QComboBox>(window, 2081), QVariant::fromValue<qlonglong>(1));
      EXPECT_EQ(Shown(), QStringList{Text("MSG_SH_LOCALES_SET_WILL_BE_CHANGED")});
      EXPECT_EQ(Control<QComboBox>(window, 2081)->currentData().toLongLong(), ok ? 1 : 0);
      Click(window, 2);
    });
    dialog.DoModal();
    EXPECT_EQ(clone->GetLocales().Count(), ok ? 1 : 3);
    EXPECT_EQ(clone->GetLocales().First(), Linvo::Languages::GetId("GermanStandard"));
    EXPECT_EQ(clone->GetGeneralContent(), !ok);
  }
  // Custom content with one locale: a second one turns it back to general content.
  std::unique_ptr<CDataTypeSettings> clone = CloneDataTypeSettings(*page->GetSettings());
  clone->SetGeneralContent(false);
  CContentSettingsDialog dialog(page, &clone, Page::TCK_Text);
  QvTest::CModalAnswer answer("IDD_SH_PROP_TEXT_CONTENT_SETTINGS", [&](QWidget* window) {
    EXPECT_EQ(Control<QComboBox>(window, 2081)->currentData().toLongLong(), 1);
    DataTypes::CLocaleSet two = clone->GetLocales();
    two.Add(Linvo::Languages::GetId("GermanStandard"));
    clone->SetLocales(two);
    dialog.OnLocalesChanged();
    EXPECT_EQ(Control<QComboBox>(window, 2081)->currentData().toLongLong(), 0);
    Click(window, 1);
  });
  EXPECT_EQ(dialog.DoModal(), Qel::IDOK);
  EXPECT_TRUE(clone->GetGeneralContent());
  EXPECT_EQ(clone->GetLocales().Count(), 2);
}

// ---------------------------------------------------------------------------------------------- custom content

namespace {

Wex::CListCtrl* LanguageList(QWidget* window) {
  for (QWidget* w : window->findChildren<QWidget*>())
    if (w->property("ctrlId").toInt() == 1168 && w->isVisible())
      if (auto* list = dynamic_cast<Wex::CListCtrl*>(Wex::CWindow::FromHandlePermanent(w))) return list;
  ADD_FAILURE() << "no language list";
  return nullptr;
}

QStringList ListRows(Wex::CListCtrl* list) {
  QStringList rows;
  for (int r = 0; list && r < list->GetItemCount(); ++r) rows << list->GetItemText(r, 0).Q();
  return rows;
}

}  // namespace

TEST_F(DataTypeDialogsTest, TheCustomPaneMakesALanguageInTheWizardAndRefusesDeletingOneAnotherFieldReads) {
  RegisterCustomContentLanguageList();
  // The other tests of the binary see the pane as it is without the language list.
  const std::unique_ptr<void, void (*)(void*)> unregister(this, [](void*) { SetCustomLanguageListMaker({}); });
  Page* page = Open({0});
  ASSERT_TRUE(page);
  // Content settings → custom → New: the wizard's defaults, then Finish.
  QvTest::CModalAnswer wizard("IDD_SH_LANGUAGE_WIZARD_LOCALES", [&](QWidget* window) {
    const auto button = [&](int id) {
      for (auto* b : window->findChildren<QPushButton*>())
        if (b->property("ctrlId").toInt() == id && b->isVisible()) return b;
      return static_cast<QPushButton*>(nullptr);
    };
    button(ID_WIZNEXT)->click();
    button(ID_WIZNEXT)->click();
    ASSERT_TRUE(button(ID_WIZFINISH));
    button(ID_WIZFINISH)->click();
  });
  std::unique_ptr<CDataTypeSettings> clone = CloneDataTypeSettings(*page->GetSettings());
  CContentSettingsDialog dialog(page, &clone, Page::TCK_Text);
  QvTest::CModalAnswer content("IDD_SH_PROP_TEXT_CONTENT_SETTINGS", [&](QWidget* window) {
    Choose(Control<QComboBox>(window, 2081), QVariant::fromValue<qlonglong>(1));
    ASSERT_TRUE(Control<QPushButton>(window, 40072)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(window, 1167)->isEnabled()) << "nothing editable selected";
    Click(window, 40072);
    EXPECT_EQ(wizard.Answered(), 1);
    Wex::CListCtrl* list = LanguageList(window);
    ASSERT_TRUE(ListRows(list).contains("User language 1"));
    ASSERT_EQ(list->GetSelectedCount(), 1u);
    EXPECT_EQ(list->GetItemText(list->GetNextItem(-1, Wex::LVNI_SELECTED), 0).Q(), "User language 1");
    ASSERT_TRUE(clone->GetCustomLanguage());
    EXPECT_EQ(clone->GetCustomLanguage()->name, "User language 1") << "the new language is the field's choice";
    // The definition keeps it at once, in the project file.
    ASSERT_EQ(GetDefinitionUserLanguages(definition.Get()).size(), 1u);

    // Field B reads it: it cannot be deleted from A's pane; the message names B.
    Qel::CPtr<IDefinitionUserLanguages> languages = OpenUserLanguages(definition.Get());
    SetFieldLanguage(fields[1].Get(), LanguageValueOf(languages->GetAt(0).Get()));
    dialog.Pane(CContentSettingsDialog::IDC_CONTENT_PANE)->UpdateControls();
    ASSERT_TRUE(Control<QPushButton>(window, 1167)->isEnabled());
    Shown();
    Click(window, 1167);
    EXPECT_EQ(Shown(), QStringList{Qel::CMessage("MSG_SH_DELETE_USED_LANGUAGE", Qel::CUnicodeString("User language 1"),
                                                 Qel::CUnicodeString("B"))
                                       .Q()});
    EXPECT_EQ(GetDefinitionUserLanguages(definition.Get()).size(), 1u);
    // Once B reads no language of its own, the language goes (after the list's own question).
    SetFieldLanguage(fields[1].Get(), std::nullopt);
    messages.Handler().PushAnswer(Qel::IDYES);
    Click(window, 1167);
    EXPECT_TRUE(GetDefinitionUserLanguages(definition.Get()).empty());
    EXPECT_FALSE(ListRows(list).contains("User language 1"));
    Click(window, 2);
  });
  dialog.DoModal();
  EXPECT_EQ(content.Answered(), 1);
}

}  // namespace QV_FILE_NS
