// Plain text on the clipboard: what the editors put there (line separators as CR LF), what a pasted data object
// becomes (CR LF one break, every other CR or LF a break of its own; Unicode text before 8-bit text), and the
// editor's copy, cut and paste through the application's real clipboard.

#include "DocumentEditor/TextOleDataSource.h"
#include "FieldText.h"
#include "FormattedTextTestHost.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

QString TextClipboardPasted(const QMimeData& mime) {
  const Wex::COleDataObject data(&mime);
  return CreateEngineTextFromDataObject(&data)->GetChars().Q();
}

}  // namespace

TEST(TextClipboard, PastedLineBreaksAndFormatsBecomeEngineText) {
  RegisterEngineClasses();
  const QChar sep(0x2028);
  struct CCase {
    QByteArray bytes;
    QString text;
  };
  const std::vector<CCase> cases = {
      {"a\r\nb", QString("a") + sep + "b"},
      {"a\n\nb", QString("a") + sep + sep + "b"},
      {"a\r\n\r\nb", QString("a") + sep + sep + "b"},
      {"a\r\rb", QString("a") + sep + sep + "b"},
      {"a\n\rb", QString("a") + sep + sep + "b"},
      {"a\n", QString("a") + sep},
      {"a\r", QString("a") + sep},
      {"a\tb\x01", "a\tb\x01"},
      {QByteArray("ab\0cd", 5), "ab"},
      {"gr\xc3\xbc\xc3\x9f", QString::fromUtf8("gr\u00FC\u00DF")},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.bytes.toStdString());
    QMimeData mime;
    mime.setData("text/plain", c.bytes);
    EXPECT_EQ(TextClipboardPasted(mime), c.text);
  }
  // Every pasted character is marked as typed, with fresh parameters.
  QMimeData mime;
  mime.setText("xy");
  const Wex::COleDataObject data(&mime);
  Qel::CPtr<IText> text = CreateEngineTextFromDataObject(&data);
  Qel::CPtr<ICharParams> params = Qel::CreateObject<ICharParams>("Pellomar7Controller.CharParams");
  for (int i = 0; i < 2; ++i) {
    text->GetCharParams(i, params.Get());
    EXPECT_EQ(params->GetFlags(), uint32_t(CF_Typed));
    EXPECT_EQ(params->GetPageNumber(), -1);
  }
  // Only 8-bit text: read with its charset. Both: the Unicode text.
  QMimeData latin;
  latin.setData("text/plain;charset=ISO-8859-1", "caf\xe9");
  EXPECT_EQ(TextClipboardPasted(latin), QString::fromUtf8("caf\u00E9"));
  latin.setData("text/plain;charset=utf-8", "unicode");
  EXPECT_EQ(TextClipboardPasted(latin), "unicode");
  // Neither, or more than a value may hold: nothing.
  QMimeData image;
  image.setData("image/png", "\x89PNG");
  EXPECT_EQ(TextClipboardPasted(image), "");
  QMimeData huge;
  huge.setData("text/plain", QByteArray(MaxStoredTextLength + 1, 'a'));
  EXPECT_EQ(TextClipboardPasted(huge), "");
  EXPECT_EQ(CreateEngineTextFromDataObject(nullptr)->GetLength(), 0);
}

TEST(TextClipboard, CopyWritesLineSeparatorsAsCrLfAndPasteBringsThemBackAsOneBreak) {
  const QChar sep(0x2028);
  CFormattedTextTestSetup source(QString("a") + sep + "b\tc");
  // The data source renders when asked, and only plain text.
  const std::unique_ptr<CTextOleDataSource> fromString = std::make_unique<CTextOleDataSource>("as it is\n");
  std::unique_ptr<QMimeData> rendered(fromString->CreateMimeData());
  EXPECT_EQ(rendered->formats(), QStringList({"text/plain"}));
  EXPECT_EQ(rendered->data("text/plain"), "as it is\n");

  source.editor->SelectAll();
  source.editor->Copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "a\r\nb\tc");
  source.editor->SetCaret(1, 0);
  EXPECT_THROW(source.editor->Copy(), Qel::CInternalError) << "nothing selected";

  CFormattedTextTestSetup target("[]");
  target.editor->SetCaret(1, 0);
  target.editor->Paste();
  EXPECT_EQ(target.Chars(), QString("[a") + sep + "b\tc]");
  EXPECT_EQ(target.editor->GetCaret(), 6);
  EXPECT_EQ(target.Rows().size(), 2u);
  // Pasting over a selection replaces it in one step.
  target.editor->SetCaret(0, 0);
  target.editor->SetCaret(6, TEF_Shift);
  target.editor->Paste();
  EXPECT_EQ(target.Chars(), QString("a") + sep + "b\tc]");
  target.undo->Undo();
  EXPECT_EQ(target.Chars(), QString("[a") + sep + "b\tc]");
  // Cut puts the selection on the clipboard and takes it out of the text; an empty clipboard pastes nothing.
  target.editor->SetCaret(1, 0);
  target.editor->SetCaret(4, TEF_Shift);
  target.editor->Cut();
  EXPECT_EQ(target.Chars(), "[\tc]");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "a\r\nb");
  QGuiApplication::clipboard()->clear();
  target.editor->Paste();
  EXPECT_EQ(target.Chars(), "[\tc]");
}

}  // namespace QV_FILE_NS
