// The resource library as it is built: its texts, its resources and whether the program's sources find every key
// they name.

#include "ResourceLibrary.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace QV_FILE_NS {

namespace {

// QStringLiteral needs a string literal, so the build must define QV_SOURCE_DIR as a quoted path.
// The tests that scan texts, help pages or sources read that tree at run time, so it has to be
// there when they run.
const QString kSourceDir = QStringLiteral(QV_SOURCE_DIR);

Res::CResourceLibrary Library() { return Res::GetResourceLibrary(); }

// Tests that ask the loaded library for something use this fixture. The plain Texts tests need
// only the source tree and run without it.
class BuiltLibrary : public testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a library that is not loaded
    // gives this one message per test and not a long list of missing keys.
    if (!QFileInfo::exists(Qel::GetResourceRoot().Q())) GTEST_FAIL() << "the resource library is not loaded";
  }
};

// One <message> element. The file is the bare name without its folder, and a text stays empty when
// its element is absent, which the tests then report.
struct CTsMessage {
  QString file;
  QString id;
  QString source;
  QString translation;
};

// Every message of res/texts/*.ts.
std::vector<CTsMessage> readTsFiles() {
  std::vector<CTsMessage> messages;
  const QDir dir(kSourceDir + QStringLiteral("/res/texts"));
  // Sorting by name keeps the order of the messages stable, and with it which file a duplicate key
  // is said to be in first.
  for (const QString& name : dir.entryList({QStringLiteral("*.ts")}, QDir::Files, QDir::Name)) {
    QFile file(dir.filePath(name));
    // An unreadable file fails the calling test but does not stop it, so the remaining files are
    // still checked.
    if (!file.open(QIODevice::ReadOnly)) {
      ADD_FAILURE() << "cannot read " << name.toStdString();
      continue;
    }
    QXmlStreamReader xml(&file);
    CTsMessage current;
    while (!xml.atEnd()) {
      xml.readNext();
      if (xml.isStartElement() && xml.name() == QLatin1String("message")) {
        // Starting afresh here keeps the texts of the previous message from leaking into one that
        // has no source or translation of its own.
        current = CTsMessage{name, xml.attributes().value(QLatin1String("id")).toString(), {}, {}};
      } else if (xml.isStartElement() && xml.name() == QLatin1String("source")) {
        // This reads up to the closing tag, so the loop goes on behind the element. A child
        // element inside the text is an error to the reader and comes out in the hasError check
        // below.
        current.source = xml.readElementText();
      } else if (xml.isStartElement() && xml.name() == QLatin1String("translation")) {
        current.translation = xml.readElementText();
      } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
        // Only the end tag completes a message, as its source and translation are read after the
        // start tag.
        messages.push_back(current);
      }
    }
    // An XML error also makes atEnd() true, so the loop ends at the first one. The messages read
    // before it are kept and still checked.
    if (xml.hasError()) ADD_FAILURE() << name.toStdString() << ": " << xml.errorString().toStdString();
  }
  return messages;
}

// The result is a set, so neither order nor repetition counts: "%1 of %2" and "%2 of %1, %2" give
// the same placeholders. The optional second digit is taken when present, so "%12" is one
// placeholder and not "%1" followed by a 2.
QSet<QString> placeholders(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("%[1-9][0-9]?"));
  QSet<QString> found;
  for (auto it = pattern.globalMatch(text); it.hasNext();) found.insert(it.next().captured());
  return found;
}

}  // namespace

TEST(Texts, EveryKeyHasItsEnglishTextOnce) {
  const std::vector<CTsMessage> messages = readTsFiles();
  // Without any message the loop below would find no fault and the test would pass without having
  // checked anything.
  ASSERT_FALSE(messages.empty());
  std::map<QString, QString> firstFile;
  // Faults are collected and reported together at the end, so one run shows them all.
  QStringList faults;
  for (const CTsMessage& m : messages) {
    if (m.id.isEmpty()) faults << m.file + QStringLiteral(": a message without id");
    // A text of blanks only counts as missing too.
    if (m.translation.trimmed().isEmpty())
      faults << m.file + QStringLiteral(": ") + m.id + QStringLiteral(" has no English text");
    // The English text is both the translation and what translators see as the source.
    if (m.source != m.translation)
      faults << m.file + QStringLiteral(": ") + m.id + QStringLiteral(" has a source that differs from its text");
    // Equal texts have equal placeholders, so this fault comes on top of the one above and marks
    // the differences that would also upset the parameters.
    if (placeholders(m.source) != placeholders(m.translation))
      faults << m.file + QStringLiteral(": ") + m.id + QStringLiteral(" changes its placeholders");
    // emplace leaves an existing entry alone, so the map keeps the first file of each key. A key
    // found three times gives two faults, both naming that first file; a key doubled within one
    // file names the same file twice.
    const auto [it, inserted] = firstFile.emplace(m.id, m.file);
    if (!inserted) faults << m.id + QStringLiteral(" is in both ") + it->second + QStringLiteral(" and ") + m.file;
  }
  EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
}

// The program speaks US English, as most of it always did: its texts, dialog templates, help pages, menu entry,
// manual pages and README carry none of the British spellings below (a mnemonic's '&' aside).
TEST(Texts, SpeakOneEnglishTheAmericanOne) {
  // Whole words are compared, so each inflected form needs an entry of its own. Entries must be in
  // lower case, since the words found are lowered before the lookup.
  static const char* const british[] = {
      "colour",      "colours",    "coloured",     "grey",           "greyed",     "greyscale",    "analyse",
      "analysed",    "analysing",  "licence",      "licences",       "recognise",  "recognised",   "recognises",
      "recognising", "centre",     "centred",      "cancelled",      "cancelling", "minimise",     "maximise",
      "neighbour",   "neighbours", "neighbouring", "capitalisation", "authorised", "unauthorised", "optimised",
      "binarise",    "binarises",  "normalise",    "normalised",     "initialise", "organise",     "behaviour",
      "catalogue",   "labelled",   "labelling",    "favour",         "honour",     "customise",    "synchronise",
      "dialogue",    "whilst",     "artefact",     "relabelled",     "millimetre", "millimetres",  "unrecognised",
      "capitalised"};
  QSet<QString> words;
  for (const char* word : british) words.insert(QString::fromLatin1(word));
  QStringList files;
  // Each pattern is searched in its folder and all folders below it.
  for (const auto& [folder, pattern] : std::vector<std::pair<QString, QString>>{{"res/texts", "*.ts"},
                                                                                {"res/dialogs", "*.ui"},
                                                                                {"help", "*.html"},
                                                                                {"dist", "*.desktop"},
                                                                                {"dist", "*.xml.in"},
                                                                                {"dist/man", "*.1"}}) {
    QDirIterator it(kSourceDir + '/' + folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
  }
  files << kSourceDir + "/README.md";
  // QDirIterator yields nothing for a folder that does not exist. This lower bound turns a wrong
  // path or a moved folder into a failure, where the test would otherwise pass on too few files.
  ASSERT_GT(files.size(), 60);
  QStringList found;
  // A word starts with a letter and may hold a mnemonic's '&' further on, so "Gr&ey" stays in one
  // piece. Digits and underscores end a word, which splits a key such as IDB_X_GREY into IDB, X
  // and GREY.
  static const QRegularExpression word(QStringLiteral("[A-Za-z][A-Za-z&]*"));
  for (const QString& path : files) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    // XML and HTML write '&' as an entity. Left as it is, "Gr&amp;ey" would fall apart into
    // "Gr&amp" and "ey", and the British spelling would go unnoticed.
    const QString text = QString::fromUtf8(file.readAll()).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    // Keys name resources (IDB_…_GREY, MSG_SH_…_CANCELLED) and stay as the program names them.
    for (auto it = word.globalMatch(text); it.hasNext();) {
      const QString w = it.next().captured();
      // This is what lets the parts of keys pass: GREY is skipped, while Grey and grey go on to
      // the lookup. Any other word written wholly in capitals is skipped as well.
      if (w.toUpper() == w && w.size() > 1) continue;
      // The lookup uses a copy, because remove() changes its string in place and the report should
      // show the word as it is written.
      if (words.contains(QString(w).remove('&').toLower())) found << QDir(kSourceDir).relativeFilePath(path) + ": " + w;
    }
  }
  // A word is listed once per file and spelling, so "Grey" and "grey" in the same file remain two
  // lines.
  found.removeDuplicates();
  EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
}

// A count is never followed by a plural its count of one would not take ("1 check boxes", "none of the 1 documents"):
// a text whose count may be one says it another way ("Documents recognized: %1 of %2"), or the program has a text of
// its own for one beside it. Only bounds the program sets itself, never one, keep "at most %1 characters".
TEST(Texts, NoCountOfOneMeetsAPlural) {
  // Up to two of the listed qualifiers may stand between the count and the plural, so "%1 more
  // text fields" is caught as well as "%1 pages". In "%1 of %2 pages" the match is "%2 pages". The
  // closing \b asks for the whole word, and the match is case-sensitive.
  static const QRegularExpression count(QStringLiteral(
      "%[1-9]\\s+(?:(?:attachment|text|check|export|more|other)\\s+){0,2}"
      "(pages|documents|fields|files|characters|boxes|batches|tasks|errors|images|rows|records|items|words|times|"
      "digits|seconds|minutes|hours|days|stations|users|definitions|sections|profiles|values|lines|columns|"
      "tables|cores|folders|entries|languages|rules|queues|blocks|instances|copies|scanners|marks|warnings|"
      "groups|templates|steps|parts|letters|numbers|messages)\\b"));
  // The program's own bounds: none of them is one.
  static const QSet<QString> bounds{"ERR_EN_TOO_MANY_EXPORT_PROFILES",
                                    "ERR_EN_TOO_MANY_DECIMALS",
                                    "ERR_EN_SETTING_TOO_LONG",
                                    "ERR_EN_PDF_TOO_MANY_PAGES",
                                    "ERR_EN_TITLE_TOO_LONG",
                                    "ERR_EN_BLOCK_TEXT_TOO_LONG",
                                    "ERR_EN_CHECKMARK_TEXT_TOO_LONG",
                                    "ERR_EN_SERVICE_SOURCE_NAME_TOO_LONG",
                                    "ERR_EN_NOTE_TOO_LONG",
                                    "ERR_EN_FONT_FACE_TOO_LONG",
                                    "ERR_EN_PICTURE_NAME_TOO_LONG",
                                    "MSG_EN_FLEXIBLE_DESCRIPTION_LINE_TOO_LONG",
                                    "MSG_EN_FLEXIBLE_DESCRIPTION_TOO_MANY",
                                    "MSG_SH_BATCH_TYPE_NAME_OUT_OF_RANGE",
                                    "MSG_SH_LOGIN_STRING_EXCEED",
                                    "MSG_SH_PASSWORD_STRING_EXCEED",
                                    "MSG_EN_NAME_LENGTH_OUT_OF_RANGE",
                                    "ERR_EN_SERVER_TEXT_TOO_LONG"};
  // Texts the program takes only for more than one (a range, or a count beside the text of its own for one).
  static const std::map<QString, QString> forOne{
      {"MSG_SH_PAGE_COUNT", "MSG_SH_ONE_PAGE"},
      {"MSG_SH_DOCUMENT_COUNT", "MSG_SH_ONE_DOCUMENT"},
      {"MSG_SH_THUMBNAIL_LEFT_ATTACHMENTS_MISSING", "MSG_SH_THUMBNAIL_LEFT_ATTACHMENT_MISSING"},
      {"MSG_SH_THUMBNAIL_RIGHT_ATTACHMENTS_MISSING", "MSG_SH_THUMBNAIL_RIGHT_ATTACHMENT_MISSING"},
      {"MSG_SH_THUMBNAIL_LEFT_TEMPLATES_MISSING", "MSG_SH_THUMBNAIL_LEFT_TEMPLATE_MISSING"},
      {"MSG_SH_THUMBNAIL_RIGHT_TEMPLATES_MISSING", "MSG_SH_THUMBNAIL_RIGHT_TEMPLATE_MISSING"},
      {"MSG_SH_THUMBNAIL_ANNEX_PAGES", "MSG_SH_THUMBNAIL_ANNEX_PAGE"},
      {"MSG_SH_THUMBNAIL_PAGES", ""}};
  const std::vector<CTsMessage> messages = readTsFiles();
  // The keys are gathered before the check, because the text for one may come later in the files
  // than the plural it belongs to.
  QSet<QString> ids;
  for (const CTsMessage& m : messages) ids.insert(m.id);
  QStringList faults;
  for (const CTsMessage& m : messages) {
    // The source is searched in place of the translation; EveryKeyHasItsEnglishTextOnce requires
    // the two to be equal. Only the first match in a text is looked at.
    const QRegularExpressionMatch match = count.match(m.source);
    if (!match.hasMatch() || bounds.contains(m.id)) continue;
    // An excused plural must still have its partner in the files: MSG_SH_PAGE_COUNT passes only
    // while MSG_SH_ONE_PAGE exists. An empty partner, as for MSG_SH_THUMBNAIL_PAGES, asks for
    // none.
    if (const auto one = forOne.find(m.id); one != forOne.end()) {
      if (!one->second.isEmpty() && !ids.contains(one->second)) faults << m.id + ": no " + one->second + " beside it";
      continue;
    }
    faults << m.id + ": \"" + match.captured() + "\"";
  }
  // A key that was renamed or removed has to leave the list of bounds too, or its stale entry
  // would fail here.
  for (const QString& id : bounds) EXPECT_TRUE(ids.contains(id)) << id.toStdString();
  EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
}

// Compares the built library with the .ts files of the source tree, so a library built from older
// texts fails even when every key exists. Texts are compared exactly, blanks included, and
// placeholders are expected back unfilled when no parameters are given.
TEST_F(BuiltLibrary, EveryTextOfTheSourcesIsLoaded) {
  QStringList missing;
  for (const CTsMessage& m : readTsFiles())
    if (!Qel::MessageExists(m.id) || Qel::GetMessageText(m.id).Q() != m.translation) missing << m.id;
  EXPECT_TRUE(missing.isEmpty()) << "not in the built library (or different): " << missing.join(", ").toStdString();
}

// The expected strings are whole English texts, so rewording one of them in the .ts files means
// changing it here as well. They also fix which parameter goes where: "3" fills the searched count
// and "4" the remaining one.
TEST_F(BuiltLibrary, ObjectLibraryTextsTakeTheirParameters) {
  EXPECT_EQ(Qel::CError("ERR_CANT_CREATE_OBJECT", {"Image.ImageServices"}).GetMessageText(),
            "The component \"Image.ImageServices\" could not be created. The installation may be incomplete.");
  EXPECT_EQ(Qel::CInternalError("Frame/MainFrame.cpp", 120).GetMessageText(),
            "Internal program error in Frame/MainFrame.cpp, line 120.");
  EXPECT_EQ(Qel::CFileException("a.txt", "Permission denied").GetMessageText(),
            "Cannot access the file \"a.txt\": Permission denied");
  EXPECT_EQ(Qel::CMessage("MSG_SH_BATCH_FIND_PROCESS", "3", "4"), "Searching documents: 3 searched, 4 remaining.");
}

TEST_F(BuiltLibrary, MissingResourcesAreErrors) {
  // The call is stored and not made while the table is built, so that its exception is raised
  // inside the try block below.
  struct Case {
    std::function<void()> call;
    const char* key;
  };
  const Case cases[] = {
      {[] { Library().GetDialogTemplate("IDD_NO_SUCH_DIALOG"); }, "ERR_NO_DIALOG_RESOURCE"},
      {[] { Library().LoadMenu("IDR_NO_SUCH_MENU"); }, "ERR_NO_MENU_RESOURCE"},
      {[] { Library().LoadAccelerators("IDR_NO_SUCH_TABLE"); }, "ERR_NO_ACCELERATOR_RESOURCE"},
      {[] { Library().LoadToolBar("IDR_NO_SUCH_BAR"); }, "ERR_NO_TOOLBAR_RESOURCE"},
      {[] { Library().LoadBitmap("IDB_NO_SUCH_BITMAP"); }, "ERR_NO_IMAGE_RESOURCE"},
      {[] { Library().LoadIcon("IDI_NO_SUCH_ICON"); }, "ERR_NO_IMAGE_RESOURCE"},
      {[] { Library().LoadCursor("PM_NO_SUCH_CURSOR"); }, "ERR_NO_IMAGE_RESOURCE"},
      {[] { Res::GetCommandPrompt(9); }, "ERR_NO_STRING_RESOURCE"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // Reached only when the call returned normally. An exception of a type other than CError is
      // not caught here and fails the whole test.
      ADD_FAILURE() << c.key << " was not raised";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key(), c.key);
      // Its text is a real sentence of the library, not a missing-key marker.
      EXPECT_TRUE(Qel::MessageExists(e.Key()));
    }
  }
  // The query for the same command answers false where GetCommandPrompt raises an error, so
  // callers can ask first.
  EXPECT_FALSE(Res::CommandPromptExists(9));
}

TEST_F(BuiltLibrary, LogListMenuAndKeys) {
  const Res::CMenu menu = Library().LoadMenu("IDR_PM_LOG_LOCAL");
  // The submenu has seven items, while GetCommands gives five numbers, so not every item adds one.
  // The vectors are compared element by element, so the order of the commands matters too.
  EXPECT_EQ(menu.GetSubMenu(0).items.size(), 7u);
  EXPECT_EQ(menu.GetCommands(), (std::vector<int>{0xE122, 0xE12A, 0xE124, 40231, 40893}));
  const Res::CAcceleratorTable keys = Library().LoadAccelerators("IDR_PM_LOG_LIST");
  EXPECT_EQ(keys.FindCommand(QKeySequence(Qt::CTRL | Qt::Key_C)), 0xE122);
  EXPECT_EQ(keys.FindCommand(QKeySequence(Qt::CTRL | Qt::Key_A)), 0xE12A);
  EXPECT_EQ(keys.FindCommand(QKeySequence(Qt::Key_F3)), 40231);
  EXPECT_EQ(Res::GetCommandPrompt(40893), "Saves all messages to a text file.");
  // A prompt without a tool tip is allowed: the tip is then empty and no error is raised. Tool-bar
  // commands are held to more in EveryResourceLoadsAndIsComplete.
  EXPECT_TRUE(Res::GetCommandToolTip(40893).IsEmpty());
  // A tool-bar command's text: the prompt, a line break, the tip.
  EXPECT_EQ(Res::GetCommandPrompt(40016), "Opens a project file.");
  EXPECT_EQ(Res::GetCommandToolTip(40016), "Open Project");

  // The severity marks: 16 x 16 cells, error then warning, with a mask of the same size.
  const QImage flags = Library().LoadBitmap("IDB_PM_VERIFICATION_SMALL_ERROR_FLAGS");
  const QImage mask = Library().LoadBitmap("IDB_PM_VERIFICATION_SMALL_ERROR_FLAGS_MASK");
  EXPECT_EQ(flags.size(), QSize(32, 16));
  EXPECT_EQ(mask.size(), flags.size());
  // The samples lie inside the marks: x = 8 is the middle of the first cell and x = 24 = 16 + 8
  // that of the second. Lower bounds leave the artwork free to change its exact shade.
  EXPECT_GT(flags.pixelColor(8, 8).red(), 150);    // the error mark is red
  EXPECT_GT(flags.pixelColor(24, 11).red(), 150);  // the warning mark is yellow
  EXPECT_GT(flags.pixelColor(24, 11).green(), 150);
  EXPECT_EQ(mask.pixelColor(8, 8).lightness(), 0);    // drawn
  EXPECT_EQ(mask.pixelColor(0, 0).lightness(), 255);  // transparent corner
}

TEST_F(BuiltLibrary, EveryResourceLoadsAndIsComplete) {
  QStringList faults;
  // Runs one check and turns a library exception into a fault with its text, so one broken
  // resource does not keep the others from being tried. The rest of that one check is lost,
  // though.
  auto guard = [&](const QString& what, const std::function<void()>& call) {
    try {
      call();
    } catch (const Qel::CException& e) {
      faults << what + QStringLiteral(": ") + e.GetMessageText().Q();
    }
  };
  for (const QString& key : Library().GetKeys(Res::TResourceKind::Dialog))
    guard(key, [&] {
      // Only the root element is looked at here. EveryTemplateTextIsAProgramText reads the
      // templates through to the end.
      QXmlStreamReader xml(Library().GetDialogTemplate(key));
      if (!xml.readNextStartElement() || xml.name() != QLatin1String("ui"))
        faults << key + QStringLiteral(": not a Designer file");
    });
  // Every command a menu or tool bar offers has its status-bar prompt.
  auto checkPrompts = [&](const QString& key, const std::vector<int>& commands) {
    for (int command : commands)
      if (!Res::CommandPromptExists(command))
        faults << key + QStringLiteral(": no prompt ") + Res::GetCommandPromptKey(command).Q();
  };
  for (const QString& key : Library().GetKeys(Res::TResourceKind::Menu))
    guard(key, [&] { checkPrompts(key, Library().LoadMenu(key).GetCommands()); });
  // For accelerators, bitmaps, icons and cursors, loading is the whole check: a fault arises only
  // when the load raises an exception.
  for (const QString& key : Library().GetKeys(Res::TResourceKind::Accelerators))
    guard(key, [&] { Library().LoadAccelerators(key); });
  for (const QString& key : Library().GetKeys(Res::TResourceKind::ToolBar))
    guard(key, [&] {
      const Res::CToolBar bar = Library().LoadToolBar(key);
      checkPrompts(key, bar.GetCommands());
      // A tool button's tip is the short name after the line break, never the whole prompt.
      for (int command : bar.GetCommands()) {
        // checkPrompts has already reported this command. Asking for its prompt anyway would raise
        // an error and end the check of the whole tool bar.
        if (!Res::CommandPromptExists(command)) continue;
        const QString tip = Res::GetCommandToolTip(command).Q();
        if (tip.isEmpty() || tip.contains(QLatin1Char('\n')) || tip == Res::GetCommandPrompt(command).Q())
          faults << key + QStringLiteral(": no short tool tip in ") + Res::GetCommandPromptKey(command).Q();
      }
      const QImage strip = Library().LoadBitmap(bar.bitmapKey);
      // Counts the cells the buttons need as the highest image index plus one, since buttons need
      // not use the images in order: images 0, 3 and 1 need four cells. Separators are left out.
      int cells = 0;
      for (const Res::CToolBarItem& item : bar.items)
        if (!item.separator) cells = std::max(cells, item.image + 1);
      // The strip must be one cell high and a whole number of cells wide, with spare cells
      // allowed. With cells 16 wide and 3 as the highest image, 64 and 80 pass, 48 is too narrow
      // and 72 leaves a remainder of 8.
      if (strip.height() != bar.cellSize.height() || strip.width() < cells * bar.cellSize.width() ||
          strip.width() % bar.cellSize.width() != 0)
        faults << key + QStringLiteral(": the image strip does not fit the cell size and buttons");
    });
  for (const QString& key : Library().GetKeys(Res::TResourceKind::Bitmap))
    guard(key, [&] { Library().LoadBitmap(key); });
  for (const QString& key : Library().GetKeys(Res::TResourceKind::Icon)) guard(key, [&] { Library().LoadIcon(key); });
  for (const QString& key : Library().GetKeys(Res::TResourceKind::Cursor))
    guard(key, [&] { Library().LoadCursor(key); });
  EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
}

// Every key the program's sources name in quotes must be in the library: a text for MSG_/ERR_ keys, a dialog
// template for IDD_, a bitmap for IDB_, an icon for IDI_, and a menu, accelerator table, tool bar or bitmap for IDR_.
TEST_F(BuiltLibrary, EveryKeyTheSourcesNameExists) {
  // The key must fill the whole literal and end in a letter or digit, so a beginning such as
  // "MSG_SH_" that code completes at run time is not taken for a key. Files are searched as plain
  // text, so a quoted key in a comment counts too.
  static const QRegularExpression quoted(QStringLiteral("\"((?:MSG|MSH|ERR|IDD|IDR|IDB|IDI)_[A-Z0-9_]*[A-Z0-9])\""));
  // Ordered containers give a stable report, and the set names a file once however often it uses
  // the key.
  std::map<QString, std::set<QString>> missing;  // key -> files
  const Res::CResourceLibrary library = Library();
  int files = 0;
  // The tests folder is not among these, so the made-up keys of MissingResourcesAreErrors are not
  // reported as missing.
  for (const char* folder : {"shell", "platform", "app"}) {
    QDirIterator it(kSourceDir + QLatin1Char('/') + QLatin1String(folder),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) continue;
      ++files;
      const QString text = QString::fromUtf8(file.readAll());
      for (auto m = quoted.globalMatch(text); m.hasNext();) {
        const QString key = m.next().captured(1);
        bool found = false;
        // The prefix decides which kind of resource is asked for. Only IDR_ is left for the last
        // branch, where a resource of any one of the four kinds is enough.
        if (key.startsWith("MSG_") || key.startsWith("MSH_") || key.startsWith("ERR_"))
          found = Qel::MessageExists(key);
        else if (key.startsWith("IDD_"))
          found = library.DialogTemplateExists(key);
        else if (key.startsWith("IDB_"))
          found = library.BitmapExists(key);
        else if (key.startsWith("IDI_"))
          found = library.IconExists(key);
        else
          found = library.MenuExists(key) || library.AcceleratorsExist(key) || library.ToolBarExists(key) ||
                  library.BitmapExists(key);
        if (!found) missing[key].insert(QDir(kSourceDir).relativeFilePath(path));
      }
    }
  }
  // Guards against a wrong source path, with which no file would be read and no key could be
  // missing.
  EXPECT_GT(files, 0);
  QStringList lines;
  for (const auto& [key, where] : missing)
    lines << key + QStringLiteral("  (") + QStringList(where.begin(), where.end()).join(", ") + ")";
  EXPECT_TRUE(lines.isEmpty()) << lines.size() << " keys missing from the resource library:\n"
                               << lines.join("\n").toStdString();
}

// Every text a dialog template shows names its key in the program's texts, and that text says what the control
// sets: no name Designer makes up, no numbered stand-in ("Value 1", "Stage 2", "Server option"), and no mnemonic
// on a label that has no control to jump to (it would show as a literal '&').
TEST_F(BuiltLibrary, EveryTemplateTextIsAProgramText) {
  // A text without any letter, such as "..." or "0", may stand in a template without a key.
  static const QRegularExpression letters(QStringLiteral("[A-Za-z]"));
  static const QRegularExpression placeholder(
      QStringLiteral("^(TextLabel|CheckBox|PushButton|RadioButton|GroupBox|Label|Form|Dialog|"
                     "(Value|Stage|Option|Switch|Item|Field|Column)( ?\\d+)?|"
                     "\\w+ (option|switch|value)|(Value|Stage|Option) ?\\d+.*|Value \\(.*)(:|\\.\\.\\.)?$"),
      QRegularExpression::CaseInsensitiveOption);
  // Removes a mnemonic's single '&' and keeps the doubled one that stands for a literal '&':
  // "&Name" becomes "Name", while "A && B" stays as it is.
  auto plain = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("(?<!&)&(?!&)"))).trimmed(); };
  QStringList faults;
  int texts = 0;
  for (const QString& key : Library().GetKeys(Res::TResourceKind::Dialog)) {
    struct CWidget {
      QString name, kind;
      // Both flags are gathered while the widget is open and judged at its end tag, so it does not
      // matter whether its text or its buddy comes first in the file.
      bool mnemonic = false, buddy = false;
    };
    std::vector<CWidget> widgets;  // the open <widget> elements, innermost last
    QString property;
    QXmlStreamReader xml(Library().GetDialogTemplate(key));
    while (!xml.atEnd()) {
      xml.readNext();
      if (xml.isEndElement() && xml.name() == QLatin1String("widget") && !widgets.empty()) {
        // This is a reference into the vector, so it must not be used after pop_back. Only labels
        // are judged, since they need a buddy to pass the focus on to.
        const CWidget& done = widgets.back();
        if (done.kind == QLatin1String("QLabel") && done.mnemonic && !done.buddy)
          faults << key + QLatin1Char(' ') + done.name + QStringLiteral(": a mnemonic with no buddy to jump to");
        widgets.pop_back();
      }
      if (!xml.isStartElement()) continue;
      const auto attributes = xml.attributes();
      if (xml.name() == QLatin1String("widget")) {
        widgets.push_back(
            {attributes.value(QLatin1String("name")).toString(), attributes.value(QLatin1String("class")).toString()});
      } else if (xml.name() == QLatin1String("property")) {
        property = attributes.value(QLatin1String("name")).toString();
        // The property goes to the innermost open widget. Only its presence counts; whether the
        // named buddy exists is not checked.
        if (property == QLatin1String("buddy") && !widgets.empty()) widgets.back().buddy = true;
      } else if (xml.name() == QLatin1String("string")) {
        // Designer marks strings that are not for translation with notr, so these need no key.
        if (attributes.value(QLatin1String("notr")) == QLatin1String("true")) continue;
        const QString id = attributes.value(QLatin1String("id")).toString();
        const QString written = xml.readElementText();
        const QString where =
            key + QLatin1Char(' ') + (widgets.empty() ? QString() : widgets.back().name) + QLatin1Char('.') + property;
        if (id.isEmpty()) {
          if (written.contains(letters))
            faults << where + QStringLiteral(": \"") + written + QStringLiteral("\" names no key");
          continue;
        }
        ++texts;
        if (!Qel::MessageExists(id)) {
          faults << where + QStringLiteral(": no text ") + id;
          continue;
        }
        const QString shown = Qel::GetMessageText(id).Q();
        // A template may give the key alone. If it also writes the text out, that copy must match
        // the library's text exactly.
        if (!written.isEmpty() && written != shown)
          faults << where + QStringLiteral(": the template says \"") + written + QStringLiteral("\", ") + id +
                        QStringLiteral(" \"") + shown + QLatin1Char('"');
        if (placeholder.match(plain(shown)).hasMatch())
          faults << where + QStringLiteral(": \"") + shown + QStringLiteral("\" is a stand-in, not what it sets");
        // The text holds a mnemonic if removing single '&' signs changes it: "&Name:" does, "A &&
        // B" does not. Both sides are trimmed, so blanks at the ends do not pass for one. Other
        // properties, such as tool tips, are left out.
        if (property == QLatin1String("text") && !widgets.empty() && plain(shown) != shown.trimmed())
          widgets.back().mnemonic = true;
      }
    }
  }
  // Keeps the test from passing on next to nothing, for example if the templates no longer gave
  // their keys in the id attribute.
  EXPECT_GT(texts, 300);
  EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
}

}  // namespace QV_FILE_NS
