// The block readers on their own: per-character confidence, languages, check boxes off their place, and the
// symbologies a barcode block accepts.

#include "BarcodeReader.h"
#include "BlockRereading.h"
#include "CheckmarkReader.h"
#include "EngineBarcodeSettings.h"
#include "EngineBlockSettings.h"
#include "EngineDetection.h"
#include "EngineTextRecognition.h"
#include "TemplateAnalysis.h"
#include "QelError.h"
#include "QelMessage.h"
#include "RecognitionTestForms.h"
#include "Languages.h"
#include "TestSupport.h"
#include "TextRecognizer.h"
#include "PageRecognition.h"
#include "RecognitionTestProject.h"

#include <QFile>

#include <QPainter>
#include <functional>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Recognition;

namespace {

constexpr uint16_t kEnglish = 0x0409, kGerman = 0x0407;

// A white strip at 300 dpi with `text` in 14-point type; the rectangle of each character comes back through
// `boxes`.
QImage TextStrip(const QString& text, std::vector<QRect>* boxes = nullptr) {
  QImage image(900, 120, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setDotsPerMeterX(11811);
  image.setDotsPerMeterY(11811);
  QPainter p(&image);
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(58);
  p.setFont(font);
  p.setPen(Qt::black);
  const QPoint origin(40, 85);
  p.drawText(origin, text);
  if (boxes) {
    const QFontMetrics metrics(font);
    for (int i = 0; i < text.size(); ++i)
      boxes->push_back(QRect(origin.x() + metrics.horizontalAdvance(text.left(i)), origin.y() - metrics.ascent(),
                             metrics.horizontalAdvance(text[i]), metrics.ascent()));
  }
  return image;
}

TEST(TextRecognizer, SmudgedCharacterIsUncertainAndTheOthersAreNot) {
  std::vector<QRect> boxes;
  QImage image = TextStrip(QStringLiteral("58213"), &boxes);
  {
    // A smear of ink across the "2", as a wet thumb leaves it.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = boxes[2];
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 70, 70));
    p.drawEllipse(QRectF(r.left() - 2, r.top() + r.height() * 0.3, r.width() + 6, r.height() * 0.45));
  }
  CTextRecognizer recognizer;
  const CTextResult result = recognizer.Recognize(image, image.rect(), ETextLayout::SingleWord, {kEnglish}, 80);
  ASSERT_FALSE(result.characters.empty());
  bool smudgeUncertain = false;
  for (const CCharacter& c : result.characters) {
    const bool onSmudge = c.rect.intersects(boxes[2].adjusted(4, 0, -4, 0));
    if (onSmudge)
      smudgeUncertain |= c.uncertain;
    else
      EXPECT_FALSE(c.uncertain) << c.text.toStdString() << " at " << c.position << ": " << c.confidence;
  }
  EXPECT_TRUE(smudgeUncertain) << result.text.toStdString();

  const CTextResult clean = recognizer.Recognize(TextStrip(QStringLiteral("58213")), QRect(0, 0, 900, 120),
                                                 ETextLayout::SingleWord, {kEnglish}, 80);
  EXPECT_EQ(clean.text, QStringLiteral("58213"));
  EXPECT_FALSE(clean.HasUncertainCharacters());
}

TEST(TextRecognizer, ReadingOfASmudgedFieldKeepsItsPlacesFlagsAndVariantsInTheDocumentsTree) {
  using namespace FormsController;
  RegisterEngineClasses();
  std::vector<QRect> boxes;
  QImage image = TextStrip(QStringLiteral("58213"), &boxes);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = boxes[2];
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 70, 70));
    p.drawEllipse(QRectF(r.left() - 2, r.top() + r.height() * 0.3, r.width() + 6, r.height() * 0.45));
  }
  const QString folder = QvTest::NewTempDir();
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(folder, "Smudges", 0);
  Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Slip");
  Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  Qel::CPtr<ITemplateNode> section = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
  const int64_t field = section->GetChildNodes()->CreateNode(TNT_Text, "Code")->GetId();
  Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Slips");
  Qel::CArray<Qel::CPtr<IPage>> pages;
  batch->AddImageFiles({QvTest::SavePng(folder, "slip.png", image)}, &pages, nullptr, nullptr, 0);
  Qel::CPtr<IDocument> document = pages[0]->GetDocument();
  document->SetTemplate(definition.Get(), 0, 0);

  CBlockRequest request;
  request.rect = QRectF(image.rect());
  request.layout = ETextLayout::SingleWord;
  request.confidenceThreshold = 80;
  CTextRecognizer recognizer;
  const std::vector<CBlockResult> results = RecognizeBlocks(image, QTransform(), {request}, recognizer);
  ASSERT_EQ(results.size(), 1u);
  const CFieldReading reading = FieldReadingOf(field, results[0]);
  StorePageReading(pages[0].Get(), {reading}, 80);

  Qel::CPtr<IDocumentNode> node = document->GetRootNode()->GetChildren()->GetAt(0)->GetChildren()->GetAt(0);
  Qel::CPtr<IText> text = node->GetValue()->GetTextObject();
  ASSERT_EQ(text->GetChars().Q(), reading.text);
  ASSERT_TRUE(node->GetValue()->IsUncertain()) << reading.text.toStdString();
  Qel::CPtr<ICharParams> params = Qel::CreateObject<ICharParams>("Pellomar7Controller.CharParams");
  int uncertainAt = -1;
  for (int i = 0; i < text->GetLength(); ++i) {
    text->GetCharParams(i, params.Get());
    EXPECT_EQ(params->GetPageNumber(), 0);
    EXPECT_FALSE(params->GetImageRect().Q().isEmpty()) << "character " << i;
    EXPECT_EQ(params->GetConfidence(), node->GetValue()->GetCharConfidence(i));
    if ((params->GetFlags() & CF_Uncertain) && uncertainAt < 0) uncertainAt = i;
  }
  ASSERT_GE(uncertainAt, 0);
  // Tesseract's other choices for the smudged symbol are the value's variants.
  ASSERT_TRUE(node->HasVariants());
  Qel::CPtr<IVariant> choice;
  for (const auto& variant : node->GetVariants())
    if (variant->GetStart() == uncertainAt && variant->GetEnd() == uncertainAt + 1) choice = variant;
  ASSERT_TRUE(choice) << "no variant of the uncertain symbol";
  node->ApplyVariant(choice.Get());
  EXPECT_EQ(text->GetChars().Q(), choice->GetText().Q());
  EXPECT_EQ(text->GetCharFlags(uncertainAt), uint32_t(CF_FromVariant));
  workspace->CloseProject();
}

// A field of English and German where German has no recognition data is read in English, every character in doubt;
// only a field of none but missing languages cannot be read, and says which.
TEST(TextRecognizer, AMissingLanguageIsReadWithoutAndFlaggedAndOnlyNoneInstalledIsAUserErrorNamingIt) {
  // A data folder of our own: English only, whatever else the machine has.
  const QString folder = QvTest::NewTempDir();
  ASSERT_TRUE(QFile::copy(FormsController::FindTessdataFolder().Q() + "/eng.traineddata", folder + "/eng.traineddata"));
  CTextRecognizer recognizer({folder});
  const QImage image = TextStrip(QStringLiteral("Quorvant"));
  const CTextResult mixed = recognizer.Recognize(image, image.rect(), ETextLayout::SingleLine, {kEnglish, kGerman}, 60);
  EXPECT_EQ(mixed.text, QStringLiteral("Quorvant"));
  ASSERT_FALSE(mixed.characters.empty());
  for (const CCharacter& c : mixed.characters) EXPECT_TRUE(c.uncertain) << c.text.toStdString();
  for (const std::vector<uint16_t>& languages : {std::vector<uint16_t>{kGerman}}) {
    try {
      recognizer.Recognize(image, image.rect(), ETextLayout::SingleLine, languages, 60);
      ADD_FAILURE() << "German read without its data";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key().Q(), QStringLiteral("ERR_RCG_LANGUAGE_NOT_INSTALLED"));
      ASSERT_EQ(e.Params().size(), 1u);
      EXPECT_TRUE(e.Params()[0].Q().contains(QStringLiteral("German"))) << e.Params()[0].Q().toStdString();
      EXPECT_TRUE(e.GetMessageText().Q().contains(QStringLiteral("German")));
    }
  }
  // The recogniser is still usable afterwards, and English alone is certain again.
  const CTextResult english = recognizer.Recognize(image, image.rect(), ETextLayout::SingleLine, {kEnglish}, 60);
  EXPECT_EQ(english.text, QStringLiteral("Quorvant"));
  EXPECT_FALSE(english.HasUncertainCharacters());
}

// A reader without data for a marked letter reads the plain one and is sure of it ("Zürich" as "Zurich"): the mark
// above or below the letter read without it makes that letter uncertain. The same words printed without marks, and
// the dots of i and j, leave every character certain.
TEST(TextRecognizer, ALetterReadWithoutTheMarkPrintedOnItIsUncertain) {
  CTextRecognizer recognizer;
  struct {
    const char* printed;
    const char* plain;
  } const cases[] = {{"Zürich", "Zurich"}, {"Nîmes", "Nimes"},   {"Kraków", "Krakow"},
                     {"Ängel", "Angel"},   {"Wójcik", "Wojcik"}, {"Sophie Lindqvist", "Sophie Lindqvist"}};
  for (const auto& c : cases) {
    const QString printed = QString::fromUtf8(c.printed), plain = QString::fromUtf8(c.plain);
    const CTextResult marked =
        recognizer.Recognize(TextStrip(printed), QRect(0, 0, 900, 120), ETextLayout::SingleLine, {kEnglish}, 60);
    // Where the reader read a letter without its mark, the value is in doubt (the reader's boxes of neighbouring
    // letters overlap, so the doubt may sit on the letter beside it).
    if (marked.text != printed) {
      EXPECT_EQ(marked.text, plain) << c.printed;
      EXPECT_TRUE(marked.HasUncertainCharacters()) << c.printed << " read as " << marked.text.toStdString();
    }
    const CTextResult unmarked =
        recognizer.Recognize(TextStrip(plain), QRect(0, 0, 900, 120), ETextLayout::SingleLine, {kEnglish}, 60);
    EXPECT_EQ(unmarked.text, plain);
    for (const CCharacter& ch : unmarked.characters)
      EXPECT_FALSE(ch.uncertain) << c.plain << ": " << ch.text.toStdString() << " at " << ch.position;
  }
}

TEST(TextRecognizer, EmptyBlockReadsEmpty) {
  QImage image(300, 80, QImage::Format_Grayscale8);
  image.fill(255);
  CTextRecognizer recognizer;
  const CTextResult result = recognizer.Recognize(image, image.rect(), ETextLayout::SingleLine, {kEnglish}, 60);
  EXPECT_TRUE(result.text.isEmpty());
  EXPECT_TRUE(result.characters.empty());
}

TEST(TextRecognizer, ScannerSpecksAroundAFieldAreNotRead) {
  const QString value = QStringLiteral("QV-58213 / S4");
  std::vector<QRect> boxes;
  const QImage clean = TextStrip(value, &boxes);
  QRect ink;
  for (const QRect& box : boxes) ink |= box;
  // Specks of one to three pixels (below a dot of 0.3 mm, 3.5 pixels at 300 dpi) in the paper around the text and
  // between its characters, as a dusty scanner leaves them; none touches the print.
  QImage speckled = clean.copy();
  {
    QPainter p(&speckled);
    uint32_t seed = 7;
    std::vector<QRect> specks;
    while (specks.size() < 60) {
      seed = seed * 1103515245u + 12345u;
      const int x = int(seed >> 8) % (speckled.width() - 4), y = int(seed >> 20) % (speckled.height() - 4);
      const int size = 1 + int(seed >> 28) % 3;
      const QRect speck(x, y, size, size);
      // Apart from the print and from each other: two specks that touch make a mark.
      bool near = false;
      for (const QRect& other : boxes) near |= other.adjusted(-3, -3, 3, 3).intersects(speck);
      for (const QRect& other : specks) near |= other.adjusted(-3, -3, 3, 3).intersects(speck);
      if (near) continue;
      p.fillRect(speck, Qt::black);
      specks.push_back(speck);
    }
  }
  CTextRecognizer recognizer;
  const CTextResult read = recognizer.Recognize(speckled, speckled.rect(), ETextLayout::SingleLine, {kEnglish}, 60);
  const CTextResult alone = recognizer.Recognize(clean, clean.rect(), ETextLayout::SingleLine, {kEnglish}, 60);
  EXPECT_EQ(alone.text, value);
  EXPECT_EQ(read.text, alone.text);
  ASSERT_EQ(read.characters.size(), alone.characters.size());
  for (size_t i = 0; i < read.characters.size(); ++i) {
    EXPECT_EQ(read.characters[i].rect, alone.characters[i].rect) << i;
    EXPECT_FLOAT_EQ(read.characters[i].confidence, alone.characters[i].confidence) << i;
  }

  // Specks that touch make a clump too big for dust, which the reader takes for a sign it doubts: standing alone after
  // the value, or before it, it is left out.
  const QString amount = QStringLiteral("4924.68");
  std::vector<QRect> amountBoxes;
  const QImage plain = TextStrip(amount, &amountBoxes);
  // A clump on the line after a space reads as a full stop the reader is sure of, and one up close before the value as
  // a quote joined to it; those stay, as print would.
  const std::pair<bool, int> clumps[] = {{true, -30}, {true, -50}, {false, -6}, {false, -30}};
  for (const auto& [after, dy] : clumps) {
    {
      SCOPED_TRACE(testing::Message() << (after ? "after" : "before") << " the value, " << dy << " px");
      QImage clumped = plain.copy();
      {
        QPainter p(&clumped);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const QPointF at(after ? amountBoxes.back().right() + 40 : amountBoxes.front().left() - 30,
                         amountBoxes.back().bottom() + dy);
        p.drawEllipse(at, 2.5, 2.0);
        p.drawEllipse(at + QPointF(2.5, 1.5), 2.0, 2.0);
      }
      const CTextResult read = recognizer.Recognize(clumped, clumped.rect(), ETextLayout::SingleLine, {kEnglish}, 60);
      EXPECT_EQ(read.text, amount);
      EXPECT_EQ(read.characters.size(), size_t(amount.size()));
    }
  }

  // A full stop is a dot, not a speck: it stays.
  const CTextResult stop = recognizer.Recognize(TextStrip(QStringLiteral("1.284.50")), QRect(0, 0, 900, 120),
                                                ETextLayout::SingleWord, {kEnglish}, 60);
  EXPECT_EQ(stop.text, QStringLiteral("1.284.50"));
}

TEST(TextRecognizer, CharactersAgainstTheFieldsDataTypeAreUncertain) {
  CTextRecognizer recognizer;
  const QImage image = TextStrip(QStringLiteral("12A4.50"));
  const CTextResult read = recognizer.Recognize(image, image.rect(), ETextLayout::SingleWord, {kEnglish}, 60);
  ASSERT_EQ(read.text, QStringLiteral("12A4.50"));
  const struct {
    ETextContent content;
    QString uncertain;  // one flag per character
  } cases[] = {
      {ETextContent::Any, "0000000"},
      {ETextContent::Number, "0010000"},
      {ETextContent::Date, "0000000"},
      {ETextContent::Digits, "0010100"},
  };
  for (const auto& c : cases) {
    CTextResult marked = read;
    MarkAgainstContent(marked, c.content, 60);
    QString flags;
    for (const CCharacter& ch : marked.characters) flags += ch.uncertain ? u'1' : u'0';
    EXPECT_EQ(flags, c.uncertain) << int(c.content);
  }
  // A date may hold a month's name but no other sign.
  CTextResult date = recognizer.Recognize(TextStrip(QStringLiteral("14 March 2026")), QRect(0, 0, 900, 120),
                                          ETextLayout::SingleLine, {kEnglish}, 60);
  ASSERT_EQ(date.text, QStringLiteral("14 March 2026"));
  MarkAgainstContent(date, ETextContent::Date, 60);
  EXPECT_FALSE(date.HasUncertainCharacters());
}

// Characters that print alike (O/0, l/1, S/5, B/8), read clean and at high confidence: where the field's data type
// admits either reading and the word does not tell which, they are uncertain; where the type or the word decides, they
// are not. Each case is printed, read by Tesseract and put through the field's type as the batch does.
TEST(TextRecognizer, LookAlikesAreUncertainWhereTheFieldsTypeAdmitsBothReadings) {
  using namespace FormsController;
  const auto text = [](const QString& expression = {}) {
    CFieldDataType t = CFieldDataType::Defaults(FVT_Text);
    t.text.expression = expression;
    return t;
  };
  CFieldDataType number = CFieldDataType::Defaults(FVT_Number);
  number.number.integer = true;
  const struct {
    QString printed;
    CFieldDataType type;
    QString value;
    QString uncertain;  // per character of the value
  } cases[] = {
      // Tesseract reads this 0 standing alone as an O: free text admits either, a room number only the digit.
      {"Room 0", text(), "Room O", "000001"},
      {"Room 0", text("Room [0-9]"), "Room 0", "000001"},
      // Each could be the other's kind.
      {"5S", text(), "5S", "11"},
      {"5S", text("[0-9][A-Z]"), "5S", "00"},
      {"B8", text(), "B8", "11"},
      {"B8", text("[A-Z][0-9]"), "B8", "00"},
      {"Cell 1", text(), "Cell 1", "000001"},
      {"Cell 1", text("Cell [0-9]"), "Cell 1", "000000"},
      // Digits among digits, letters among letters.
      {"10580", text(), "10580", "00000"},
      {"10580", number, "10580", "00000"},
      {"BOSTON", text(), "BOSTON", "000000"},
  };
  CTextRecognizer recognizer;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printed.toStdString() + " as " + c.type.text.expression.toStdString());
    const QImage image = TextStrip(c.printed);
    CBlockResult block;
    block.text = recognizer.Recognize(image, image.rect(), ETextLayout::SingleLine, {kEnglish}, 60);
    // Tesseract is sure of every one of them.
    for (const CCharacter& ch : block.text.characters)
      EXPECT_GE(ch.confidence, 60) << ch.text.toStdString() << " at " << ch.position;
    CFieldReading reading = FieldReadingOf(1, block);
    ApplyDataTypeToReading(reading, c.type, QLocale(QLocale::English, QLocale::UnitedKingdom), 60);
    EXPECT_TRUE(reading.valid);
    EXPECT_EQ(reading.text, c.value);
    QString uncertain;
    for (uint32_t flags : reading.flags) uncertain += flags & CF_Uncertain ? u'1' : u'0';
    EXPECT_EQ(uncertain, c.uncertain);
  }
}

// A 5 mm check box at 300 dpi drawn with its frame `offset` pixels away from where the block expects it.
QImage CheckboxPage(QvTest::ECheckDrawing drawing, QPoint offset, QRect* expected) {
  QImage page(400, 300, QImage::Format_RGB32);
  page.fill(Qt::white);
  page.setDotsPerMeterX(11811);
  page.setDotsPerMeterY(11811);
  const double scale = 300 / 25.4;
  *expected = QRectF(QPointF(10, 8) * scale, QSizeF(QvTest::kCheckboxMm, QvTest::kCheckboxMm) * scale).toAlignedRect();
  QvTest::CFilling filling{{}, {drawing}, {}};
  QvTest::CForm form{{}, {}, {{QString(), QPointF(10 + offset.x() / scale, 8 + offset.y() / scale)}}, {}};
  QPainter p(&page);
  p.drawImage(0, 0, QvTest::DrawPage(form, &filling, {300, {}, 0}).copy(page.rect()));
  return page;
}

TEST(CheckmarkReader, ReadsEachMarkingAlsoWhenTheBoxIsOffItsPlace) {
  using D = QvTest::ECheckDrawing;
  const struct {
    D drawing;
    ECheckmarkState state;
  } cases[] = {{D::Empty, ECheckmarkState::Empty},
               {D::Filled, ECheckmarkState::Checked},
               {D::Crossed, ECheckmarkState::Checked},
               {D::LightTick, ECheckmarkState::Uncertain}};
  for (const QPoint offset : {QPoint(0, 0), QPoint(18, -14), QPoint(-20, 16)})
    for (const auto& c : cases) {
      QRect expected;
      const QImage page = CheckboxPage(c.drawing, offset, &expected);
      const CCheckmarkResult result = ReadCheckmark(page, expected, {});
      EXPECT_EQ(int(result.state), int(c.state)) << "drawing " << int(c.drawing) << " offset " << offset.x() << ","
                                                 << offset.y() << " fill " << result.fillRatio;
      EXPECT_TRUE(result.frameFound);
      EXPECT_LE((result.frame.center() - expected.translated(offset).center()).manhattanLength(), 4);
    }
}

TEST(BarcodeReader, ReadsOnlyTheSymbologiesTheBlockAccepts) {
  QImage page(700, 400, QImage::Format_RGB32);
  page.fill(Qt::white);
  const QRect code128(50, 50, 500, 110), qr(50, 200, 160, 160);
  {
    QPainter p(&page);
    QvTest::DrawBarcode(p, BT_Code128, QStringLiteral("QV-0042-XY"), code128);
    QvTest::DrawBarcode(p, BT_QRCode, QStringLiteral("Quorvant 9"), qr);
  }
  const CBarcodeResult linear = ReadBarcode(page, code128, BT_Code128 | BT_Code39);
  EXPECT_TRUE(linear.found);
  EXPECT_EQ(linear.value, QStringLiteral("QV-0042-XY"));
  EXPECT_EQ(linear.type, uint32_t(BT_Code128));
  EXPECT_EQ(BarcodeTypeName(linear.type), QStringLiteral("Code128"));
  EXPECT_FALSE(ReadBarcode(page, code128, BT_QRCode | BT_EAN13).found);
  const CBarcodeResult matrix = ReadBarcode(page, qr, BT_QRCode);
  EXPECT_TRUE(matrix.found);
  EXPECT_EQ(matrix.value, QStringLiteral("Quorvant 9"));
  EXPECT_FALSE(ReadBarcode(page, qr, BT_None).found);
}

// A field's user words reach Tesseract: the blocks that carry them are read with a word list of just those
// words, blanks and control characters gone, and a block without words is read without any.
TEST(TextRecognizer, AFieldsUserWordsAreTheWordListTesseractReadsItWith) {
  const QImage image = TextStrip(QStringLiteral("Quorvex"));
  CTextRecognizer recognizer;
  CBlockRequest block;
  block.rect = QRectF(0, 0, 900, 120);
  block.languages = {kEnglish};
  block.userWords = {QStringLiteral("Quorvex"), QStringLiteral("Vel\nmora"), QStringLiteral("Quorvex"),
                     QStringLiteral(" ")};
  const std::vector<CBlockResult> read = RecognizeBlocks(image, QTransform(), {block}, recognizer);
  ASSERT_EQ(read.size(), 1u);
  const QString file = recognizer.LoadedUserWordsFile();
  ASSERT_FALSE(file.isEmpty()) << "Tesseract names no word list";
  QFile words(file);
  ASSERT_TRUE(words.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(words.readAll()), QStringLiteral("Quorvex\nVelmora\n"));
  EXPECT_EQ(read[0].text.text, QStringLiteral("Quorvex"));

  block.userWords.clear();
  RecognizeBlocks(image, QTransform(), {block}, recognizer);
  EXPECT_TRUE(recognizer.LoadedUserWordsFile().isEmpty());
}

// A barcode field of a real definition reads with its own types and direction: the request the recognition builds
// from the field carries them to the reader.
TEST(BarcodeReader, AFieldReadsOnlyItsOwnTypesInItsOwnDirection) {
  using namespace FormsController;
  RegisterEngineClasses();
  const QString folder = QvTest::NewTempDir();
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(folder, "Codes", 0);
  Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Parcel");
  QImage blank(700, 700, QImage::Format_RGB32);
  blank.fill(Qt::white);
  ISectionTemplate* section = QvTest::FirstSection(definition.Get());
  Qel::CPtr<IPageTemplate> page = section->GetPageTemplates()->AddNew(QvTest::SavePng(folder, "page.png", blank));
  Qel::CPtr<ITemplateNode> field =
      page->GetBlocks()->CreateField(TNT_Barcode, {Qel::CRect(50, 50, 550, 160)}, "Code")->GetField();
  Qel::CPtr<IBarcodeRecognitionParams> params = GetBarcodeRecognitionParams(field.Get());
  ASSERT_TRUE(params);

  // The bars of a Code 128 upright, and turned a quarter to the left (read from the bottom up).
  QImage upright(700, 700, QImage::Format_RGB32);
  upright.fill(Qt::white);
  const QRect across(50, 50, 500, 110), down(300, 180, 110, 500);
  {
    QPainter p(&upright);
    QvTest::DrawBarcode(p, BT_Code128, QStringLiteral("QV-0042-XY"), across);
    QImage bars(500, 110, QImage::Format_RGB32);
    bars.fill(Qt::white);
    QPainter b(&bars);
    QvTest::DrawBarcode(b, BT_Code128, QStringLiteral("TURNED-7"), QRect(0, 0, 500, 110));
    b.end();
    p.drawImage(down.topLeft(), bars.transformed(QTransform().rotate(-90)));
  }
  const auto read = [&](const QRect& where) {
    CBlockRequest request;
    SetBarcodeRequest(field.Get(), request);
    return ReadBarcode(upright, where, request.barcodeTypes, request.barcodeDirection);
  };
  EXPECT_EQ(read(across).value, QStringLiteral("QV-0042-XY")) << "automatic detection";
  EXPECT_EQ(read(down).value, QStringLiteral("TURNED-7")) << "automatic direction";

  params->SetBarcodeTypes(BarcodeTypeFlags(9));  // EAN-13 alone
  EXPECT_FALSE(read(across).found);
  params->SetBarcodeTypes(BCT_EAN13 | BCT_Code128);
  EXPECT_TRUE(read(across).found);
  params->SetBarcodeTypes(BCT_UCC128);
  EXPECT_TRUE(read(across).found) << "UCC/EAN-128 is read as Code 128";

  params->SetBarcodeOrientation(BO_DownToTop);
  EXPECT_EQ(read(down).value, QStringLiteral("TURNED-7"));
  const CBarcodeResult turned = read(down);
  EXPECT_TRUE(down.adjusted(-20, -20, 20, 20).contains(turned.rect)) << "the place is given on the page";
  EXPECT_FALSE(read(across).found) << "bars running left to right are not looked for";
  params->SetBarcodeOrientation(BO_LeftToRight);
  EXPECT_TRUE(read(across).found);

  // Types this reader cannot read leave nothing to look for.
  EXPECT_EQ(ReaderBarcodeTypes(BCT_IATA25 | BCT_Postnet), uint32_t(BT_None));
  EXPECT_EQ(ReaderBarcodeTypes(kAutodetectBarcodeTypes), uint32_t(BT_All));
  workspace->CloseProject();
}

// An anchor barcode's value is read (the Read button of its page) with the types and the bar direction stored with
// the block, through the process's real image analyser, as a barcode field is read on a document.
TEST(BarcodeReader, AnAnchorBarcodeIsReadWithItsOwnTypesAndDirection) {
  using namespace FormsController;
  RegisterEngineClasses();
  Recognition::InstallTemplateImageAnalyzer();
  const QString folder = QvTest::NewTempDir();
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(folder, "Anchors", 0);
  Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Parcel");
  QImage image(700, 700, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QRect across(50, 50, 500, 110);
  {
    QPainter p(&image);
    QvTest::DrawBarcode(p, BT_Code128, QStringLiteral("QV-0042-XY"), across);
  }
  ISectionTemplate* section = QvTest::FirstSection(definition.Get());
  Qel::CPtr<IPageTemplate> page = section->GetPageTemplates()->AddNew(QvTest::SavePng(folder, "page.png", image));
  Qel::CPtr<ITemplateBlock> anchor =
      BlockCreation(page->GetBlocks().Get())
          ->CreateBlock(TBT_AnchorBarcode, {Qel::CRect(across.adjusted(-20, -20, 20, 20))});
  Qel::CPtr<IBarcodeRecognitionParams> params = GetBlockBarcodeRecognitionParams(anchor.Get());
  ASSERT_TRUE(params);
  const auto read = [&]() -> QString {
    try {
      return PageTemplateAnalysis(page.Get())->ReadBlockText(anchor.Get()).Q();
    } catch (const Qel::CError& e) {
      return QStringLiteral("refused: ") + e.GetMessageText().Q();
    }
  };
  EXPECT_EQ(read(), QStringLiteral("QV-0042-XY")) << "automatic detection";
  const QString refused = QStringLiteral("refused: ") + Qel::GetMessageText("ERR_EN_BLOCK_TEXT_NOT_READ").Q();
  params->SetBarcodeTypes(BarcodeTypeFlags(9));  // EAN-13 alone
  EXPECT_EQ(read(), refused) << "a Code 128 is not an EAN-13";
  params->SetBarcodeTypes(BCT_IATA25 | BCT_Postnet);
  EXPECT_EQ(read(), refused) << "only types this reader cannot read";
  params->SetBarcodeTypes(BCT_EAN13 | BCT_Code128);
  EXPECT_EQ(read(), QStringLiteral("QV-0042-XY"));
  params->SetBarcodeOrientation(BO_DownToTop);
  EXPECT_EQ(read(), refused) << "bars running left to right are not looked for";
  params->SetBarcodeOrientation(BO_LeftToRight);
  EXPECT_EQ(read(), QStringLiteral("QV-0042-XY"));
  SetTemplateImageAnalyzer(nullptr);
  anchor = nullptr;
  params = nullptr;
  page = nullptr;
  definition = nullptr;
  workspace->CloseProject();
}

// An anchor text is read (the Read button of its page) with the reading settings stored with its block, through
// the process's real image analyser and Tesseract: each row draws a few words, reads them with the defaults and
// then with one setting, which must change what is read.
TEST(TextRecognizer, AnAnchorTextIsReadWithItsOwnReadingSettings) {
  using namespace FormsController;
  RegisterEngineClasses();
  Recognition::InstallTemplateImageAnalyzer();
  const QString folder = QvTest::NewTempDir();
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(folder, "Anchors", 0);
  Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Letter");
  ISectionTemplate* section = QvTest::FirstSection(definition.Get());

  struct CRow {
    const char* name;
    const char* text;
    // The words turn this many degrees (clockwise) about their centre.
    int degrees;
    // A frame drawn close around the words, and the block around the frame.
    bool framed;
    std::function<void(ITextRecognitionParams&, FormLayout::IImageProcessingParams&)> set;
    const char* before;
    const char* after;
  };
  const std::vector<CRow> rows = {
      {"printed bottom to top", "Invoice", -90, false,
       [](ITextRecognitionParams&, FormLayout::IImageProcessingParams& pre) {
         pre.SetTextOrientation(FormLayout::TO_DownUp);
       },
       nullptr, "Invoice"},
      {"printed top to bottom", "Invoice", 90, false,
       [](ITextRecognitionParams&, FormLayout::IImageProcessingParams& pre) {
         pre.SetTextOrientation(FormLayout::TO_UpDown);
       },
       nullptr, "Invoice"},
      {"index digits", "No 15", 0, false,
       [](ITextRecognitionParams& p, FormLayout::IImageProcessingParams&) { p.SetTextType(TT_Index); }, "No 15", "15"},
      {"digits among several types", "No 15", 0, false,
       [](ITextRecognitionParams& p, FormLayout::IImageProcessingParams&) {
         p.SetTextType(TT_Several);
         p.SetTextTypeSet((1u << TT_Index) | (1u << TT_MicrE13B));
       },
       "No 15", "15"},
      {"characters standing apart", "N        O        T        E        S", 0, false,
       [](ITextRecognitionParams& p, FormLayout::IImageProcessingParams&) { p.SetTextOption1(true); }, "N O T E S",
       "NOTES"},
      {"small letters", "Order Form", 0, false,
       [](ITextRecognitionParams& p, FormLayout::IImageProcessingParams&) { p.SetCharacterCase(RC_Small); },
       "Order Form", "order form"},
      {"capitals", "Order Form", 0, false,
       [](ITextRecognitionParams& p, FormLayout::IImageProcessingParams&) { p.SetCharacterCase(RC_Capital); },
       "Order Form", "ORDER FORM"},
      {"framed tightly, lines removed", "Summary", 0, true,
       [](ITextRecognitionParams&, FormLayout::IImageProcessingParams& pre) {
         pre.SetPreprocessAmount(-1);
         pre.SetPreprocessOption2(true);
       },
       nullptr, "Summary"},
      {"two lines", "Order\nForm", 0, false,
       [](ITextRecognitionParams& p, FormLayout::IImageProcessingParams&) { p.SetTextOption2(true); }, nullptr,
       "Order Form"},
  };
  for (const CRow& row : rows) {
    SCOPED_TRACE(row.name);
    QImage image(1400, 900, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    const QRect area(100, 300, 1200, 300);
    QRect block = area;
    {
      QPainter p(&image);
      QFont font(QStringLiteral("Liberation Sans"));
      font.setPixelSize(60);
      p.setFont(font);
      p.setPen(Qt::black);
      p.translate(area.center());
      p.rotate(row.degrees);
      const QRect words(-580, -140, 1160, 280);
      const QString text = QString::fromUtf8(row.text);
      p.drawText(words, Qt::AlignCenter, text);
      if (row.framed) {
        // A frame drawn close around the words; the block just around the frame.
        const QRect frame = p.boundingRect(words, Qt::AlignCenter, text).adjusted(-8, -8, 8, 8);
        p.setPen(QPen(Qt::black, 6));
        p.drawRect(frame);
        block = frame.adjusted(-10, -10, 10, 10).translated(area.center());
      }
    }
    if (row.degrees) block = QRect(area.center().x() - 110, area.center().y() - 300, 220, 600);
    Qel::CPtr<IPageTemplate> page =
        section->GetPageTemplates()->AddNew(QvTest::SavePng(folder, QString("%1.png").arg(row.name), image));
    Qel::CPtr<ITemplateBlock> anchor =
        BlockCreation(page->GetBlocks().Get())->CreateBlock(TBT_StaticText, {Qel::CRect(block)});
    const Qel::CPtr<ITextRecognitionParams> params = GetBlockTextRecognitionParams(anchor.Get());
    ASSERT_TRUE(params);
    const auto read = [&]() -> QString {
      try {
        return PageTemplateAnalysis(page.Get())->ReadBlockText(anchor.Get()).Q();
      } catch (const Qel::CError& e) {
        return QStringLiteral("refused: ") + e.GetMessageText().Q();
      }
    };
    const QString before = read();
    if (row.before)
      EXPECT_EQ(before, QString::fromUtf8(row.before));
    else
      EXPECT_NE(before, QString::fromUtf8(row.after));
    Qel::CPtr<FormLayout::IImageProcessingParams> pre = params->GetImageProcessingParams();
    row.set(*params, *pre);
    params->SetImageProcessingParams(pre.Get());
    EXPECT_EQ(read(), QString::fromUtf8(row.after));
  }
  SetTemplateImageAnalyzer(nullptr);
  definition = nullptr;
  workspace->CloseProject();
}

// The pure steps of an anchor text's reading: the characters a print allows, spaced-out letters joined.
TEST(TextRecognizer, AnAnchorTextsCharactersAndSpacedLetters) {
  using namespace FormsController;
  EXPECT_EQ(AnchorTextCharacters(TT_Normal, 0), "");
  EXPECT_EQ(AnchorTextCharacters(TT_Index, 0), "0123456789");
  EXPECT_EQ(AnchorTextCharacters(TT_MicrCmc7, 0), "0123456789");
  EXPECT_EQ(AnchorTextCharacters(TT_Several, (1u << TT_Index) | (1u << TT_MicrE13B)), "0123456789");
  EXPECT_EQ(AnchorTextCharacters(TT_Several, (1u << TT_Index) | (1u << TT_Normal)), "") << "letters may come too";
  EXPECT_EQ(AnchorTextCharacters(TT_Several, 0), "");
  const std::pair<const char*, const char*> joins[] = {
      {"I N V O I C E", "INVOICE"}, {"No. 1 2 3", "No. 123"}, {"A B  Total C", "AB Total C"}, {"", ""},
      {"Order Form", "Order Form"},
  };
  for (const auto& [in, out] : joins) EXPECT_EQ(JoinCharactersStandingApart(in), out) << in;
}

}  // namespace

}  // namespace QV_FILE_NS