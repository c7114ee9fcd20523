// The script source editor in a real window over a real engine text with its undo stack: text in and out, the key
// table, selections by word and line, colouring across edits, member completion from the engine's script
// environment, find, replace and go to line, and characters an input method commits.

#include "EngineObjects.h"
#include "QelError.h"
#include "QelMessage.h"
#include "Scripts/MemberCompletion.h"
#include "Scripts/SourceEditor.h"
#include "Scripts/SourceEditorFind.h"
#include "TestSupport.h"
#include "WexDataTransfer.h"
#include "WexWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

constexpr QChar kSourceTestBreak(0x2028);

// A shown window holding one source editor over a fresh engine text with its own undo stack.
struct CSourceEditorSetup {
  explicit CSourceEditorSetup(const QString& script, const QString& language = QStringLiteral("JScript"),
                              int context = SC_Rule) {
    RegisterEngineClasses();
    parent = std::make_unique<QWidget>();
    parent->resize(640, 400);
    parent->show();
    editor = std::make_unique<CSourceEditor>();
    EXPECT_TRUE(editor->Create(parent.get(), Qel::CRect(0, 0, 640, 400)));
    editor->SetLanguage(language);
    editor->SetScriptContext(context);
    text = CSourceEditor::MakeEngineText(script);
    undo = Qel::CreateObject<IUndoStack>("Quorvant9Controller.UndoStack");
    text->SetUndoStack(undo.Get());
    editor->SetText(text.Get());
    editor->SetFocus();
  }
  ~CSourceEditorSetup() {
    editor.reset();
    parent.reset();
  }
  QString Chars() const { return text->GetChars().Q(); }
  QString Selected() const {
    int start = 0, end = 0;
    editor->GetSelection().GetOrdered(start, end);
    return editor->GetSelection().IsEmpty() ? QString() : Chars().mid(start, end - start);
  }
  void Type(const QString& s) {
    for (QChar c : s) editor->TypeCharacter(c);
  }

  std::unique_ptr<QWidget> parent;
  std::unique_ptr<CSourceEditor> editor;
  Qel::CPtr<IText> text;
  Qel::CPtr<IUndoStack> undo;
};

QString SourceTestKinds(const std::vector<CSourceToken>& tokens, QStringView line) {
  static const char* names[] = {"plain", "keyword", "model", "string", "comment"};
  QStringList parts;
  for (const CSourceToken& t : tokens)
    if (t.kind != STK_Plain) parts << QStringLiteral("%1:%2").arg(names[t.kind], line.mid(t.start, t.end - t.start));
  return parts.join(u' ');
}

}  // namespace

TEST(SourceEditor, LineBreaksComeInAsOneSeparatorEachAndGoOutAsCrLf) {
  struct CCase {
    QString in;
    QString stored;
  };
  RegisterEngineClasses();
  const QString sep(kSourceTestBreak);
  const std::vector<CCase> cases = {
      {"a\r\nb", "a" + sep + "b"}, {"a\n\rb", "a" + sep + "b"},         {"a\n\nb", "a" + sep + "b"},
      {"a\r\rb", "a" + sep + "b"}, {"a\n\n\nb", "a" + sep + sep + "b"}, {"a\r\n\r\nb", "a" + sep + sep + "b"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.in.toStdString());
    EXPECT_EQ(CSourceEditor::MakeEngineText(c.in)->GetChars().Q(), c.stored);
  }
  CSourceEditorSetup s("var a;\r\nvar b;\r\n");
  EXPECT_EQ(s.Chars(), "var a;" + sep + "var b;" + sep);
  EXPECT_EQ(s.editor->GetText().Q(), "var a;\r\nvar b;\r\n");
  EXPECT_EQ(int(s.editor->GetLayout()->GetRows().size()), 3);
}

TEST(SourceEditor, KeysMoveSelectDeleteAndOverwriteAsTheKeyTableSays) {
  CSourceEditorSetup s("alpha beta\r\ngamma");
  CSourceEditor& e = *s.editor;
  const auto key = [&](int vk, uint32_t flags = 0) { EXPECT_TRUE(e.HandleKeyDown(vk, flags)); };
  // End and Home on the row, and with Ctrl on the text.
  key(Wex::VK_END);
  EXPECT_EQ(e.GetCaret(), 10);
  key(Wex::VK_END, TEF_Ctrl);
  EXPECT_EQ(e.GetCaret(), 16);
  key(Wex::VK_HOME);
  EXPECT_EQ(e.GetCaret(), 11);
  EXPECT_EQ(e.GetCaretLine(), 2);
  key(Wex::VK_HOME, TEF_Ctrl);
  EXPECT_EQ(e.GetCaret(), 0);
  // Shift+Right extends; Left without modifiers collapses to the start, Right to the end.
  key(Wex::VK_RIGHT, TEF_Shift), key(Wex::VK_RIGHT, TEF_Shift);
  EXPECT_EQ(s.Selected(), "al");
  key(Wex::VK_LEFT);
  EXPECT_TRUE(e.GetSelection().IsEmpty());
  EXPECT_EQ(e.GetCaret(), 0);
  key(Wex::VK_RIGHT, TEF_Shift | TEF_Ctrl);
  EXPECT_EQ(s.Selected(), "alpha ");
  key(Wex::VK_RIGHT);
  EXPECT_EQ(e.GetCaret(), 6);
  // Shift+End and Shift+Home select to the ends of the line.
  key(Wex::VK_END, TEF_Shift);
  EXPECT_EQ(s.Selected(), "beta");
  key(Wex::VK_HOME, TEF_Shift);
  EXPECT_EQ(s.Selected(), "alpha ");
  // Down keeps the column; Up comes back.
  key(Wex::VK_LEFT), key(Wex::VK_RIGHT), key(Wex::VK_RIGHT);
  EXPECT_EQ(e.GetCaret(), 2);
  key(Wex::VK_DOWN);
  EXPECT_EQ(e.GetCaret(), 13);
  key(Wex::VK_UP);
  EXPECT_EQ(e.GetCaret(), 2);
  // Delete takes one character; Shift+Delete and Ctrl+Delete cut the selection to the clipboard.
  key(Wex::VK_DELETE);
  EXPECT_EQ(s.Chars().left(5), "alha ");
  for (uint32_t cutFlags : {uint32_t(TEF_Shift), uint32_t(TEF_Ctrl)}) {
    e.MoveCaret(0, 0), e.MoveCaret(2, TEF_Shift);
    const QString before = s.Chars();
    key(Wex::VK_DELETE, cutFlags);
    EXPECT_EQ(s.Chars(), before.mid(2));
    EXPECT_EQ(QApplication::clipboard()->text(), before.left(2));
  }
  // Tab is four blanks; Enter a line break; Backspace after a break joins the lines.
  e.MoveCaret(0, 0);
  key(Wex::VK_TAB);
  EXPECT_TRUE(s.Chars().startsWith("    "));
  key(Wex::VK_RETURN);
  EXPECT_EQ(s.Chars().at(4), kSourceTestBreak);
  EXPECT_EQ(e.GetCaretLine(), 2);
  key(Wex::VK_BACK);
  EXPECT_EQ(e.GetCaretLine(), 1);
  EXPECT_EQ(e.GetCaret(), 4);
  // Overwrite: one character replaced whatever the length typed; at the end of the text it inserts.
  const QString before = s.Chars();
  e.SendMessage(Wex::WM_COMMAND, ID_SOURCE_OVERWRITE);
  ASSERT_TRUE(e.IsOverwriteMode());
  e.MoveCaret(0, 0);
  s.Type("xy");
  EXPECT_EQ(s.Chars(), "xy" + before.mid(2));
  key(Wex::VK_END, TEF_Ctrl);
  s.Type("!");
  EXPECT_TRUE(s.Chars().endsWith("!"));
  EXPECT_EQ(s.Chars().size(), before.size() + 1);
  // Keys that are not the editor's go on.
  EXPECT_FALSE(e.HandleKeyDown(Wex::VK_F1, 0));
}

TEST(SourceEditor, BackspaceNeverLeavesHalfASurrogatePairAndReadOnlyRefusesEdits) {
  const QString emoji = QString::fromUcs4(U"\U0001F600");
  CSourceEditorSetup s("a" + emoji + "e\u0301");
  CSourceEditor& e = *s.editor;
  e.MoveCaret(s.text->GetLength(), 0);
  // The accent goes alone, then the letter; then the whole pair.
  e.HandleKeyDown(Wex::VK_BACK, 0);
  EXPECT_EQ(s.Chars(), "a" + emoji + "e");
  e.HandleKeyDown(Wex::VK_BACK, 0);
  EXPECT_EQ(s.Chars(), "a" + emoji);
  e.HandleKeyDown(Wex::VK_BACK, 0);
  EXPECT_EQ(s.Chars(), "a");
  for (QChar c : s.Chars()) EXPECT_FALSE(c.isSurrogate());

  e.SetReadOnly(true);
  e.MoveCaret(0, 0);
  s.Type("zz");
  e.HandleKeyDown(Wex::VK_DELETE, 0);
  e.HandleKeyDown(Wex::VK_TAB, 0);
  e.InsertCompletion("Document", 0);
  EXPECT_EQ(s.Chars(), "a");
  e.SendMessage(Wex::WM_COMMAND, Wex::ID_EDIT_SELECT_ALL);
  EXPECT_EQ(s.Selected(), "a");
  // Painted on the button face.
  QImage image(64, 32, QImage::Format_RGB32);
  QPainter painter(&image);
  e.PaintTo(painter, QRect(0, 0, 64, 32));
  painter.end();
  EXPECT_EQ(image.pixel(60, 30), Wex::ToQColor(Wex::GetSysColor(Wex::COLOR_BTNFACE)).rgb());
}

TEST(SourceEditor, DoubleClickSelectsAWordAndCtrlDragExtendsByWords) {
  CSourceEditorSetup s("var total = Document.Field(\"Sum\");");
  CSourceEditor& e = *s.editor;
  // A word runs to the next word's start, as the layout's word stops have it.
  e.MoveCaret(6, TEF_LeftButton | TEF_Ctrl);
  EXPECT_EQ(s.Selected(), "total ");
  e.MoveCaret(23, TEF_LeftButton | TEF_Ctrl | TEF_Shift);
  EXPECT_EQ(s.Selected(), "total = Document.Field");
  // A double click in the window does the same at the pointer.
  const QRect word = e.GetCaretRect(13, false);
  e.SendMessage(Wex::WM_LBUTTONDBLCLK, 0, Wex::MAKELPARAM(unsigned(word.x() + 2), unsigned(word.y() + 2)));
  EXPECT_EQ(s.Selected(), "Document");
}

TEST(SourceEditor, ColoursCommentsStringsKeywordsAndTheObjectModelByLanguageAndContext) {
  struct CCase {
    QString language;
    int context;
    QString line;
    QString kinds;
  };
  const std::vector<CCase> cases = {
      {"JScript", SC_Rule, "if (If) return;", "keyword:if keyword:return"},
      {"JScript", SC_Rule, "var s = \"a // b\"; // c", "keyword:var string:\"a // b\" comment:// c"},
      {"JScript", SC_Rule, "x = 'it\\'s' + \"open", "string:'it\\'s' string:\"open"},
      {"JScript", SC_Rule, "Document.Field(\"A\").Text", "model:Document model:Field string:\"A\" model:Text"},
      {"JScript", SC_Autocorrection, "Document.Field", ""},
      {"JScript", SC_Rule, "a /* b */ c /* d", "comment:/* b */ comment:/* d"},
      {"JScript", SC_Rule, "x.if = this", "keyword:this"},
      {"VBScript", SC_Rule, "If x Then ' comment \"s\"", ""},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.line.toStdString());
    CSourceEditorSetup s(c.line, c.language, c.context);
    std::vector<CSourceToken> tokens;
    s.editor->GetColoring().Tokenize(c.line, false, &tokens);
    EXPECT_EQ(SourceTestKinds(tokens, c.line), c.kinds);
    // Tokens cover the line end to end; a run of blanks is one plain token.
    int at = 0;
    for (const CSourceToken& t : tokens) {
      EXPECT_EQ(t.start, at);
      at = t.end;
    }
    EXPECT_EQ(at, c.line.size());
  }
  // The editor's colours of characters follow the tokens, and a selection takes the highlight while focused.
  CSourceEditorSetup s("return \"x\"; // y");
  Wex::COLORREF text = 0, background = 0;
  int mode = 0;
  s.editor->GetCharColors(0, text, background, mode);
  EXPECT_EQ(text, Wex::RGB(0, 0, 255));
  s.editor->GetCharColors(8, text, background, mode);
  EXPECT_EQ(text, Wex::RGB(112, 112, 112));
  s.editor->GetCharColors(14, text, background, mode);
  EXPECT_EQ(text, Wex::RGB(0, 112, 0));
  s.editor->GetCharColors(6, text, background, mode);
  EXPECT_EQ(text, Wex::GetSysColor(Wex::COLOR_WINDOWTEXT));
}

TEST(SourceEditor, AnEditRecoloursTheRestOfItsLineAndABlockCommentTheRestOfTheText) {
  CSourceEditorSetup s("a = b;\r\nvar c = 1;\r\nreturn c;");
  CSourceEditor& e = *s.editor;
  EXPECT_EQ(e.GetTokenKindAt(0), STK_Plain);
  EXPECT_EQ(e.GetTokenKindAt(4), STK_Plain);
  // A quote typed at the start of the first line makes the rest of that line a string, and only that line.
  e.MoveCaret(0, 0);
  e.TakeInvalidatedBand();
  s.Type("\"");
  EXPECT_EQ(e.GetTokenKindAt(4), STK_String);
  EXPECT_EQ(e.GetTokenKindAt(9), STK_Keyword);  // var on the next line
  const int rowHeight = e.GetCaretRowHeight();
  QRect band = e.TakeInvalidatedBand();
  EXPECT_EQ(band.top(), 0);
  EXPECT_LE(band.bottom(), rowHeight);
  e.HandleKeyDown(Wex::VK_BACK, 0);
  EXPECT_EQ(e.GetTokenKindAt(4), STK_Plain);
  // Opening a block comment at the top recolours every line after it, and the band runs to the bottom.
  e.TakeInvalidatedBand();
  s.Type("/*");
  EXPECT_EQ(e.GetTokenKindAt(10), STK_Comment);
  EXPECT_EQ(e.GetTokenKindAt(s.text->GetLength() - 2), STK_Comment);
  band = e.TakeInvalidatedBand();
  EXPECT_GT(band.bottom(), 3 * rowHeight);
  // Closing it at the end of the second line gives the third its colours back.
  e.MoveCaret(s.Chars().lastIndexOf(kSourceTestBreak), 0);
  s.Type("*/");
  EXPECT_EQ(e.GetTokenKindAt(s.Chars().lastIndexOf("return")), STK_Keyword);
  EXPECT_EQ(e.GetTokenKindAt(s.Chars().indexOf("var")), STK_Comment);
  // Undo brings every colour back.
  while (s.undo->CanUndo()) s.undo->Undo();
  EXPECT_EQ(e.GetTokenKindAt(s.Chars().indexOf("var")), STK_Keyword);
}

TEST(SourceEditor, CompletionOffersTheEnginesMembersAndAcceptsOnAnOpeningParenthesis) {
  CSourceEditorSetup s("");
  CSourceEditor& e = *s.editor;
  CMemberCompletion& completion = *e.GetMemberCompletion();
  const QStringList documentMembers = [] {
    QStringList names = Qel::CreateObject<IRulesSupport>("Pellomar7Controller.RulesSupport")->ListMembers("Document");
    names.sort(Qt::CaseInsensitive);
    return names;
  }();
  ASSERT_FALSE(documentMembers.isEmpty());
  struct CCase {
    QString line;
    QStringList names;
    QString prefix;
  };
  const std::vector<CCase> cases = {
      {"", {"Document", "Rule"}, ""},
      {"  Docu", {"Document", "Rule"}, "Docu"},
      {"x = Document.Fi", documentMembers, "Fi"},
      {"Document.Field(\"A\").Te", {"Count", "Instances", "IsEmpty", "Name", "Text", "Valid", "Value"}, "Te"},
      {"// Document.", {}, ""},
      {"s = \"Document.", {}, "Document."},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.line.toStdString());
    const CMemberOffer offer = completion.Resolve(c.line, int(c.line.size()));
    EXPECT_EQ(offer.names, c.names);
    EXPECT_EQ(offer.prefix, c.prefix);
  }
  // A custom action is given its field instead of the rule.
  e.SetScriptContext(SC_CustomAction);
  EXPECT_EQ(completion.Resolve(u"", 0).names, QStringList({"Document", "Field"}));
  e.SetScriptContext(SC_Rule);

  // Typing a dot opens the list; letters narrow it; "(" accepts and follows the name.
  s.Type("Document.");
  ASSERT_TRUE(completion.IsListVisible());
  EXPECT_EQ(completion.ListedNames(), documentMembers);
  s.Type("f");
  const auto beginningWith = [](const QStringList& names, const QString& prefix) {
    QStringList kept;
    for (const QString& name : names)
      if (name.startsWith(prefix, Qt::CaseInsensitive)) kept << name;
    return kept;
  };
  // Each letter narrows the list to the names that begin with what is typed, and selects the first.
  ASSERT_LT(beginningWith(documentMembers, "f").size(), documentMembers.size());
  EXPECT_EQ(completion.ListedNames(), beginningWith(documentMembers, "f"));
  s.Type("i");
  EXPECT_EQ(completion.ListedNames(), beginningWith(documentMembers, "fi"));
  EXPECT_EQ(completion.SelectedName(), "Field");
  // Backspace widens it again.
  e.HandleKeyDown(Wex::VK_BACK, 0);
  EXPECT_EQ(completion.ListedNames(), beginningWith(documentMembers, "f"));
  s.Type("i");
  EXPECT_EQ(completion.ListedNames(), beginningWith(documentMembers, "fi"));
  s.Type("(");
  EXPECT_FALSE(completion.IsListVisible());
  EXPECT_EQ(s.Chars(), "Document.Field(");
  // Inside Field(" the field names, with backslashes doubled as a string literal holds them.
  completion.SetFieldNames({"Total", "Path\\Name"});
  s.Type("\"");
  ASSERT_TRUE(completion.IsListVisible());
  EXPECT_EQ(completion.ListedNames(), QStringList({"Path\\\\Name", "Total"}));
  e.HandleKeyDown(Wex::VK_DOWN, 0);
  e.HandleKeyDown(Wex::VK_DOWN, 0);
  EXPECT_EQ(completion.SelectedName(), "Total");
  e.HandleKeyDown(Wex::VK_RETURN, 0);
  EXPECT_EQ(s.Chars(), "Document.Field(\"Total");
  // Escape closes without a change; a dot in a comment offers nothing.
  s.Type("\").");
  ASSERT_TRUE(completion.IsListVisible());
  e.HandleKeyDown(Wex::VK_ESCAPE, 0);
  EXPECT_FALSE(completion.IsListVisible());
  e.HandleKeyDown(Wex::VK_RETURN, 0);
  s.Type("// a.");
  EXPECT_FALSE(completion.IsListVisible());
  // Backspace past what was typed closes the list.
  e.HandleKeyDown(Wex::VK_RETURN, 0);
  s.Type("Rule.F");
  ASSERT_TRUE(completion.IsListVisible());
  EXPECT_EQ(completion.SelectedName(), "Fail");
  const QStringList narrowed = completion.ListedNames();
  e.HandleKeyDown(Wex::VK_BACK, 0);
  EXPECT_TRUE(completion.IsListVisible());
  EXPECT_GT(completion.ListedNames().size(), narrowed.size());
  e.HandleKeyDown(Wex::VK_BACK, 0);
  EXPECT_FALSE(completion.IsListVisible());
  // A letter no name goes on with closes the list.
  e.HandleKeyDown(Wex::VK_RETURN, 0);
  s.Type("Rule.Fq");
  EXPECT_FALSE(completion.IsListVisible());
  // VBScript sources are kept and shown, but nothing is offered in them.
  e.SetLanguage("VBScript");
  EXPECT_TRUE(completion.Resolve(u"Document.", 9).names.isEmpty());
}

TEST(SourceEditor, FindAndReplaceWithCaseAndWholeWordsOverUnicodeText) {
  // U+0130 lower-cases to two code units with a full mapping; the search maps case per code unit.
  const QString text = QString::fromUtf8("İİ Field; fieldName = FIELD + \"Größe\"");
  CSourceEditorSetup s(text);
  CSourceEditor& e = *s.editor;
  struct CCase {
    QString what;
    bool matchCase, wholeWord;
    std::vector<int> found;
  };
  const std::vector<CCase> cases = {
      {"field", false, false, {3, 10, 22}},
      {"field", true, false, {10}},
      {"field", false, true, {3, 22}},
      {"FIELD", true, true, {22}},
      {QString::fromUtf8("größe"), false, false, {31}},
      {QString::fromUtf8("İ"), true, false, {0, 1}},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.what.toStdString());
    std::vector<int> found;
    e.MoveCaret(0, 0);
    while (e.FindText(c.what, c.matchCase, true, SSO_Caret, c.wholeWord)) {
      int start = 0, end = 0;
      e.GetSelection().GetOrdered(start, end);
      found.push_back(start);
      EXPECT_EQ(end - start, c.what.size());
      EXPECT_EQ(e.GetCaret(), end);
    }
    EXPECT_EQ(found, c.found);
    // Backward finds the same ones in the other order.
    std::vector<int> back;
    e.MoveCaret(s.text->GetLength(), 0);
    while (e.FindText(c.what, c.matchCase, false, SSO_Caret, c.wholeWord)) {
      int start = 0, end = 0;
      e.GetSelection().GetOrdered(start, end);
      back.insert(back.begin(), start);
      e.MoveCaret(start, 0);
    }
    EXPECT_EQ(back, c.found);
  }
  // Replace with a selection that is not the text only moves on; then each press replaces and finds the next.
  e.MoveCaret(0, 0), e.MoveCaret(2, TEF_Shift);
  EXPECT_TRUE(e.ReplaceAndFind("field", "Box", false, true, SSO_Caret, true));
  EXPECT_EQ(s.Chars(), text);
  EXPECT_TRUE(e.ReplaceAndFind("field", "Box", false, true, SSO_Caret, true));
  EXPECT_TRUE(s.Chars().startsWith(QString::fromUtf8("İİ Box; fieldName")));
  EXPECT_EQ(s.Selected(), "FIELD");
}

TEST(SourceEditor, ReplaceAllEndsAfterOnePassAndIsOneUndoStep) {
  CSourceEditorSetup s("a b a\r\nba");
  s.undo->Clear();
  EXPECT_TRUE(s.editor->ReplaceAll("a", "aa", true));
  EXPECT_EQ(s.Chars(), QString("aa b aa") + kSourceTestBreak + "baa");
  s.undo->Undo();
  EXPECT_EQ(s.Chars(), QString("a b a") + kSourceTestBreak + "ba");
  EXPECT_FALSE(s.undo->CanUndo());
  EXPECT_FALSE(s.editor->ReplaceAll("zz", "y", true));
  s.editor->SetReadOnly(true);
  EXPECT_FALSE(s.editor->ReplaceAll("a", "aa", true));
}

TEST(SourceEditor, TheFindDialogWrapsOnAnswerAndSaysWhenNothingIsFound) {
  CSourceEditorSetup s("one two one");
  CSourceEditor& e = *s.editor;
  QvTest::CScriptedMessages messages;
  // Proposes the word at the caret; between delimiters nothing, and then its buttons stay disabled.
  e.MoveCaret(5, 0);
  e.OnFind();
  CSourceEditorFindDialog& find = *e.GetFindDialog();
  ASSERT_TRUE(find.IsShown());
  EXPECT_EQ(find.GetDlgItemText(CSourceEditorFindDialog::IDC_FIND_WHAT).Q(), "two");
  EXPECT_TRUE(find.GetDlgItem(CSourceEditorFindDialog::IDC_FIND_NEXT)->isEnabled());
  e.MoveCaret(0, 0), e.MoveCaret(3, TEF_Shift);
  e.OnFind();
  EXPECT_EQ(find.GetDlgItemText(CSourceEditorFindDialog::IDC_FIND_WHAT).Q(), "one");
  // Forward from after the last match asks to go on from the start; OK selects the first match.
  e.MoveCaret(s.text->GetLength(), 0);
  messages.Handler().PushAnswer(Qel::IDOK);
  find.OnFindNext();
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text.Q(), Qel::GetMessageText("MSG_SH_SEARCH_TEXT_AT_THE_BEGINNING").Q());
  EXPECT_EQ(e.GetCaret(), 3);
  EXPECT_EQ(s.Selected(), "one");
  // Nothing anywhere: the question, then "not found".
  find.SetDlgItemText(CSourceEditorFindDialog::IDC_FIND_WHAT, "three");
  messages.Handler().PushAnswer(Qel::IDOK);
  find.OnFindNext();
  ASSERT_EQ(messages.Records().size(), 3u);
  EXPECT_EQ(messages.Records()[2].text.Q(), Qel::GetMessageText("MSG_SH_TEXT_NOT_FOUND").Q());
  find.SetDlgItemText(CSourceEditorFindDialog::IDC_FIND_WHAT, "");
  find.DoUpdateUI();
  EXPECT_FALSE(find.GetDlgItem(CSourceEditorFindDialog::IDC_REPLACE_ALL)->isEnabled());
  e.HideFindDialog();
  EXPECT_FALSE(find.IsShown());
}

TEST(SourceEditor, GoToLineMovesToTheLineStartAndItsDialogRefusesLinesBelowOne) {
  CSourceEditorSetup s("a\r\nbb\r\nccc");
  CSourceEditor& e = *s.editor;
  e.GoToLine(2);
  EXPECT_EQ(e.GetCaret(), 2);
  EXPECT_EQ(e.GetCaretLine(), 2);
  e.GoToLine(99);
  EXPECT_EQ(e.GetCaret(), 5);
  EXPECT_EQ(e.GetCaretColumn(), 1);
  EXPECT_THROW(e.GoToLine(0), Qel::CInternalError);
  QvTest::CScriptedMessages messages;
  for (const char* entered : {"0", "x", "2147483648"}) {
    SCOPED_TRACE(entered);
    CScriptEditorGoToLineDlg dialog(1);
    ASSERT_TRUE(dialog.Create(s.parent.get()));
    dialog.SetDlgItemText(CScriptEditorGoToLineDlg::IDC_LINE_NUMBER, entered);
    EXPECT_FALSE(dialog.ValidateData());
    dialog.DestroyWindow();
  }
  CScriptEditorGoToLineDlg dialog(1);
  ASSERT_TRUE(dialog.Create(s.parent.get()));
  dialog.SetDlgItemText(CScriptEditorGoToLineDlg::IDC_LINE_NUMBER, "3");
  EXPECT_TRUE(dialog.ValidateData() && dialog.SaveData());
  EXPECT_EQ(dialog.GetLine(), 3);
  dialog.DestroyWindow();
}

TEST(SourceEditor, WhatAnInputMethodCommitsIsTypedOnceAndKeysArriveThroughTheWindow) {
  CSourceEditorSetup s("");
  QWidget* widget = s.editor->GetSafeHwnd();
  QInputMethodEvent compose;
  compose.setCommitString(QString::fromUtf8("é"));
  QApplication::sendEvent(widget, &compose);
  EXPECT_EQ(s.Chars(), QString::fromUtf8("é"));
  QInputMethodEvent preedit(QStringLiteral("´"), {});
  QApplication::sendEvent(widget, &preedit);
  EXPECT_EQ(s.Chars(), QString::fromUtf8("é"));
  QInputMethodQueryEvent query(Qt::ImEnabled);
  QApplication::sendEvent(widget, &query);
  EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
  // A key press goes through the window's messages: a letter is typed, Return breaks the line.
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(widget, &letter);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(widget, &enter);
  EXPECT_EQ(s.Chars(), QString::fromUtf8("éa") + kSourceTestBreak);
}

}  // namespace QV_FILE_NS
