// The text editing engine driven by keys as its window passes them on (virtual keys with the modifiers held),
// typed characters, clicks and the clipboard, over a real engine text with its undo stack; auto-completion from
// the variants recognition stored for a field of a real project.

#include "EngineObjects.h"
#include "EngineResults.h"
#include "FormattedTextTestHost.h"
#include "QelError.h"
#include "TestSupport.h"
#include "WexWindow.h"

#include <QImage>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Holds the modifiers (and buttons) down while it lives, as the key-state seam reports them.
class CTextEditorKeysHeld {
public:
  // The provider captures this and looks into m_keys whenever a key is queried, so the object has
  // to stay where it was built. What was installed before is kept in m_previous; nested holders
  // must therefore end innermost first.
  explicit CTextEditorKeysHeld(std::initializer_list<int> keys) : m_keys(keys) {
    m_previous = Wex::SetKeyStateProvider(
        [this](int key) { return std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end(); });
  }
  ~CTextEditorKeysHeld() { Wex::SetKeyStateProvider(m_previous); }

private:
  std::vector<int> m_keys;
  Wex::TKeyStateProvider m_previous;
};

// Anchor and end are printed as they were set, not sorted, so a selection made leftwards reads (3,
// 2). No selection reads (-1, -1), while an empty one that still has its anchor reads (3, 3).
QString TextEditorSelection(const CTextEditor& editor) {
  return QStringLiteral("(%1, %2) caret %3")
      .arg(editor.GetSelection().GetAnchor())
      .arg(editor.GetSelection().GetEnd())
      .arg(editor.GetCaret());
}

// The first node of that name, through children and instances.
Qel::CPtr<IDocumentNode> TextEditorFindNode(IDocumentNode* node, const QString& name) {
  // The node itself is tested before its descendants, then the search goes depth first, children
  // before instances. A null list is passed over, and null comes back when no node bears the name.
  if (node->GetName().Q() == name) return Qel::CPtr<IDocumentNode>(node);
  for (const Qel::CPtr<IDocumentNodes>& list : {node->GetChildren(), node->GetInstances()})
    if (list)
      for (int i = 0; i < list->GetCount(); ++i)
        if (Qel::CPtr<IDocumentNode> found = TextEditorFindNode(list->GetAt(i).Get(), name)) return found;
  return nullptr;
}

}  // namespace

TEST(TextEditor, CaretMovesAndSelectionsByKey) {
  // The letters stand at 0 to 5, the space at 6 and "gh" at 7 and 8, so the end of the text is 9.
  CFormattedTextTestSetup s("abcdef gh");
  CTextEditor& e = *s.editor;
  e.SetCaret(3, 0);
  {
    CTextEditorKeysHeld shift({Wex::VK_SHIFT});
    EXPECT_TRUE(e.HandleKey(Wex::VK_LEFT));
    EXPECT_EQ(TextEditorSelection(e), "(3, 2) caret 2");
    EXPECT_TRUE(e.HandleKey(Wex::VK_RIGHT));
    EXPECT_EQ(TextEditorSelection(e), "(3, 3) caret 3");
  }
  // The empty selection (3, 3) left by the block above does not count as one to collapse: the
  // caret really moves, from 3 to 2.
  EXPECT_TRUE(e.HandleKey(Wex::VK_LEFT));
  EXPECT_EQ(TextEditorSelection(e), "(-1, -1) caret 2") << "one stop left of the caret";
  // Left with a selection and no modifier collapses to its start and goes no further.
  e.SetCaret(5, 0);
  e.SetCaret(2, TEF_Shift);
  // Shift keeps the anchor at 5 through both calls, which leaves (5, 4). Its start is 4, where the
  // caret already stands, so a further step would show as 3.
  e.SetCaret(4, TEF_Shift);
  EXPECT_TRUE(e.HandleKey(Wex::VK_LEFT));
  EXPECT_EQ(TextEditorSelection(e), "(-1, -1) caret 4");
  // Ctrl+Right from inside a word goes to the next word's start and clears the selection.
  e.SetCaret(1, 0);
  e.SetCaret(2, TEF_Shift);
  {
    CTextEditorKeysHeld ctrl({Wex::VK_CONTROL});
    // From 2, inside "abcdef", the next word starts at 7, past the space.
    EXPECT_TRUE(e.HandleKey(Wex::VK_RIGHT));
  }
  EXPECT_EQ(TextEditorSelection(e), "(-1, -1) caret 7");
  // Shift+Ctrl selects whole words.
  {
    CTextEditorKeysHeld both({Wex::VK_CONTROL, Wex::VK_SHIFT});
    EXPECT_TRUE(e.HandleKey(Wex::VK_LEFT));
  }
  EXPECT_EQ(TextEditorSelection(e), "(7, 0) caret 0") << "the caret goes by words, the selection from the caret";
  // At the ends, without a selection, the keys go on to the owner.
  e.SetCaret(0, 0);
  EXPECT_FALSE(e.HandleKey(Wex::VK_LEFT));
  EXPECT_FALSE(e.HandleKey(Wex::VK_UP));
  e.SetCaret(9, 0);
  EXPECT_FALSE(e.HandleKey(Wex::VK_RIGHT));
  EXPECT_FALSE(e.HandleKey(Wex::VK_DOWN)) << "Down in the last row";
  e.SetCaret(4, TEF_Shift);
  EXPECT_TRUE(e.HandleKey(Wex::VK_DOWN)) << "with a selection it is taken and nothing changes";
  EXPECT_EQ(TextEditorSelection(e), "(9, 4) caret 4");
  e.SelectAll();
  EXPECT_EQ(TextEditorSelection(e), "(0, 9) caret 9");
  EXPECT_GT(s.host.redraws, 0);
}

TEST(TextEditor, HomeEndUpAndDownWorkOnParagraphsAndRows) {
  CFormattedTextTestSetup s(QString("top\n") + "alpha beta gamma delta epsilon zeta eta theta" + QChar(0x2028) + "end",
                            false, 90);
  CTextEditor& e = *s.editor;
  const auto& rows = s.Rows();
  ASSERT_GE(rows.size(), 5u);
  const CFormatRow& third = *rows[3];
  // Confirms that the row at index 3 still belongs to the wrapped paragraph, which starts at 4
  // after "top" and its newline, so the row's start and the paragraph's start differ for Home.
  ASSERT_EQ(third.paraStart, 4);
  const int inThird = third.runs.front().clusters.front().GetPosition() + 1;
  e.SetCaret(inThird, 0);
  EXPECT_TRUE(e.HandleKey(Wex::VK_HOME));
  EXPECT_EQ(e.GetCaret(), 4) << "the paragraph's start, not the row's";
  EXPECT_TRUE(e.HandleKey(Wex::VK_END));
  // The paragraph starts at 4 and has 45 characters, which puts U+2028 at 49. The three letters of
  // "end" follow it, so the whole text ends at 53.
  EXPECT_EQ(e.GetCaret(), 49) << "the separator that ends the paragraph";
  {
    CTextEditorKeysHeld ctrl({Wex::VK_CONTROL});
    EXPECT_TRUE(e.HandleKey(Wex::VK_END));
    EXPECT_EQ(e.GetCaret(), 53);
    EXPECT_TRUE(e.HandleKey(Wex::VK_HOME));
    EXPECT_EQ(e.GetCaret(), 0);
  }
  // Up and Down keep the caret's x; from the first row of the wrapped paragraph Down goes to its second row.
  e.SetCaret(5, 0);
  const int x = rows[1]->GetPositionX(5);
  EXPECT_TRUE(e.HandleKey(Wex::VK_DOWN));
  EXPECT_EQ(s.formatted->GetRowAtPosition(e.GetCaret()), rows[2].get());
  // Cluster edges of two rows seldom fall on the same x, so the caret lands near the old one and
  // the check allows 12 either way.
  EXPECT_NEAR(rows[2]->GetPositionX(e.GetCaret()), x, 12);
  EXPECT_TRUE(e.HandleKey(Wex::VK_UP));
  EXPECT_EQ(s.formatted->GetRowAtPosition(e.GetCaret()), rows[1].get());
  EXPECT_NEAR(rows[1]->GetPositionX(e.GetCaret()), x, 12);
  EXPECT_TRUE(e.HandleKey(Wex::VK_UP));
  EXPECT_EQ(s.formatted->GetRowAtPosition(e.GetCaret()), rows[0].get());
  // A click right of a wrapped row stops on its last cluster; right of a paragraph's last row, on its separator.
  EXPECT_EQ(e.HitTest(1000, rows[1]->top + 1), rows[2]->paraStart + rows[2]->runs.front().itemStart - 1);
  EXPECT_EQ(e.HitTest(1000, rows[0]->top + 1), 3);
}

TEST(TextEditor, DoubleClicksSelectWordsAndDragsExtendTheSelection) {
  CFormattedTextTestSetup s("one two three");
  CTextEditor& e = *s.editor;
  const CFormatRow& row = *s.Rows()[0];
  const CFormatCluster& w = *row.GetClusterAt(5, false);
  {
    // DragTo looks at the state of the left button, so it is held for the whole block; the drag
    // after the block does nothing.
    CTextEditorKeysHeld button({Wex::VK_LBUTTON});
    e.DoubleClickAt(false, w.x + 1, 2);
    // The word is taken with the space after it, hence 8 and not 7.
    EXPECT_EQ(TextEditorSelection(e), "(4, 8) caret 8");
    e.DoubleClickAt(false, 1000, 2);
    EXPECT_EQ(TextEditorSelection(e), "(8, 13) caret 13") << "right of the line: its last word";
    // A point just right of a cluster's left edge hits the position before that cluster, here 1.
    // The click drops the word selection and sets the anchor from which the drag extends.
    e.ClickAt(false, row.GetClusterAt(1, false)->x + 1, 2);
    e.DragTo(row.GetClusterAt(6, false)->x + 1, 2);
    EXPECT_EQ(TextEditorSelection(e), "(1, 6) caret 6");
  }
  e.DragTo(0, 2);
  EXPECT_EQ(e.GetCaret(), 6) << "no drag without the button";
  e.ClickAt(true, 0, 2);
  EXPECT_EQ(e.GetCaret(), 6) << "the right button keeps the caret";
}

TEST(TextEditor, TypingDeletingAndOverwritingAreUndoneStepByStep) {
  const QChar separator(0x2028);
  struct CCase {
    // More than a label: the loop reads it to tell the cases whose undo is checked, those that
    // start with "typing" and "Enter".
    const char* what;
    QString start;
    int caret;
    // When set, it is placed first and the caret then goes to its own place with Shift, so anchor
    // 1 and caret 3 select "bc" in "abcd".
    int anchor;  // -1: no selection
    std::function<void(CTextEditor&)> act;
    QString result;
    int caretAfter;
  };
  // Positions count UTF-16 units. In the case with the combining mark, e is 1 and the mark 2, so
  // Backspace from 3 removes the mark and Delete from 1 removes both. The emoji is a surrogate
  // pair at 1 and 2, so Backspace from 3 has to take two units, or half a pair would stay.
  const std::vector<CCase> cases = {
      {"typing", "ab", 1, -1, [](CTextEditor& e) { e.TypeCharacter('x'); }, "axb", 2},
      {"typing over a selection", "abcd", 3, 1, [](CTextEditor& e) { e.TypeCharacter('x'); }, "axd", 2},
      {"Enter", "ab", 1, -1, [](CTextEditor& e) { e.HandleKey(Wex::VK_RETURN); }, QString("a") + separator + "b", 2},
      {"DEL is ignored", "ab", 1, -1, [](CTextEditor& e) { e.TypeCharacter(0x7F); }, "ab", 1},
      {"C1 control is ignored", "ab", 1, -1, [](CTextEditor& e) { e.TypeCharacter(0x85); }, "ab", 1},
      {"Tab is ignored", "ab", 1, -1, [](CTextEditor& e) { e.TypeCharacter('\t'); }, "ab", 1},
      {"Backspace", "abc", 2, -1, [](CTextEditor& e) { e.HandleKey(Wex::VK_BACK); }, "ac", 1},
      {"Backspace takes the mark only", "xe\u0301y", 3, -1, [](CTextEditor& e) { e.HandleKey(Wex::VK_BACK); }, "xey",
       2},
      {"Delete takes the whole cluster", "xe\u0301y", 1, -1, [](CTextEditor& e) { e.HandleKey(Wex::VK_DELETE); }, "xy",
       1},
      {"Backspace takes an emoji whole", QString::fromUcs4(U"a\U0001F600b"), 3, -1,
       [](CTextEditor& e) { e.HandleKey(Wex::VK_BACK); }, "ab", 1},
      {"Delete of a selection", "abcdef", 1, 4, [](CTextEditor& e) { e.HandleKey(Wex::VK_DELETE); }, "aef", 1},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new setup for each case starts with an empty undo stack, which the check for ignored
    // characters relies on.
    CFormattedTextTestSetup s(c.start);
    if (c.anchor >= 0) s.editor->SetCaret(c.anchor, 0);
    s.editor->SetCaret(c.caret, c.anchor >= 0 ? uint32_t(TEF_Shift) : 0u);
    c.act(*s.editor);
    EXPECT_EQ(s.Chars(), c.result);
    EXPECT_EQ(s.editor->GetCaret(), c.caretAfter);
    if (c.result != c.start) {
      // Typed characters are one step each, with the selection they replaced.
      const bool typed = QString(c.what).startsWith("typing") || QString(c.what) == "Enter";
      if (typed) {
        ASSERT_TRUE(s.undo->CanUndo());
        // One Undo must bring back the whole start: for "axd" it takes out the x and returns "bc"
        // together.
        s.undo->Undo();
        EXPECT_EQ(s.Chars(), c.start);
      }
    } else {
      EXPECT_FALSE(s.undo->CanUndo());
    }
  }
  // A read-only owner takes no typing, deleting or pasting.
  CFormattedTextTestSetup ro("ab");
  ro.host.readOnly = true;
  ro.editor->SetCaret(1, 0);
  ro.editor->TypeCharacter('x');
  ro.editor->HandleKey(Wex::VK_BACK);
  ro.editor->HandleKey(Wex::VK_DELETE);
  ro.editor->Paste();
  EXPECT_EQ(ro.Chars(), "ab");
}

TEST(TextEditor, OverwritingKeepsThePlaceOfTheCharacterAndDropsItsUncertainMark) {
  CFormattedTextTestSetup s("");
  Qel::CPtr<ICharParams> read = Qel::CreateObject<ICharParams>("Pellomar7Controller.CharParams");
  read->SetFlags(CF_Uncertain | CF_Suspicious);
  read->SetImageRect(Qel::CRect(QRect(10, 20, 8, 12)));
  read->SetPageNumber(2);
  for (QChar c : QString("B0lt")) s.text->InsertChar(c, s.text->GetLength(), read.Get());
  s.host.overwrite = true;
  s.editor->SetCaret(1, 0);
  s.editor->TypeCharacter('o');
  EXPECT_EQ(s.Chars(), "Bolt");
  EXPECT_EQ(s.editor->GetCaret(), 2);
  Qel::CPtr<ICharParams> params = Qel::CreateObject<ICharParams>("Pellomar7Controller.CharParams");
  s.text->GetCharParams(1, params.Get());
  // The flags are compared whole: the typed flag replaces both marks from the reading instead of
  // joining them.
  EXPECT_EQ(params->GetFlags(), uint32_t(CF_Typed));
  EXPECT_EQ(params->GetImageRect().Q(), QRect(10, 20, 8, 12));
  EXPECT_EQ(params->GetPageNumber(), 2);
  Qel::CRect rect;
  int page = 0;
  // The result is one past the character whose rectangle was asked for: 1 yields 2. Further down,
  // 5 at the end of the text uses character 4 and yields 5, and an empty text yields 0.
  EXPECT_EQ(s.formatted->GetCharImageRect(1, rect, page), 2);
  EXPECT_EQ(page, 2);
  EXPECT_EQ(s.formatted->FindNextUncertain(1), 2);
  EXPECT_EQ(s.formatted->FindPrevUncertain(1), 0);
  // At the end of the text overwrite mode inserts.
  s.editor->SetCaret(4, 0);
  s.editor->TypeCharacter('s');
  EXPECT_EQ(s.Chars(), "Bolts");
  s.text->GetCharParams(4, params.Get());
  EXPECT_EQ(params->GetFlags(), uint32_t(CF_Typed));
  // Nothing was replaced, so there is no place on the page to take over, and the page reported for
  // this character below is -1.
  EXPECT_TRUE(params->GetImageRect().Q().isNull());
  // The image rectangle at the end of the text is the last character's; an empty text has none.
  EXPECT_EQ(s.formatted->GetCharImageRect(5, rect, page), 5);
  EXPECT_EQ(page, -1);
  CFormattedTextTestSetup empty("");
  EXPECT_EQ(empty.formatted->GetCharImageRect(0, rect, page), 0);
  EXPECT_EQ(page, -1);
  EXPECT_TRUE(rect.Q().isNull());
}

TEST(TextEditor, TypingCompletesFromTheFieldsVariantsAndSelectsTheCompletedTail) {
  RegisterEngineClasses();
  const QString folder = QvTest::NewTempDir();
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(folder, "Completion", 0);
  auto definition = workspace->GetDocumentDefinitions()->AddNew("Parts");
  Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  Qel::CPtr<ITemplateNode> head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
  const int64_t fieldId = head->GetChildNodes()->CreateNode(TNT_Text, "Name")->GetId();
  Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Monday");
  Qel::CPtr<IDocument> document = batch->GetDocuments()->AddNew("First");
  document->SetTemplate(definition.Get(), 0, 0);
  QImage image(200, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QString file = folder + "/page.png";
  ASSERT_TRUE(image.save(file));
  Qel::CArray<Qel::CPtr<IPage>> added;
  batch->AddImageFiles({file}, &added, nullptr, document.Get(), 0);
  ASSERT_EQ(added.GetSize(), 1);
  CFieldReading reading;
  reading.fieldId = fieldId;
  reading.text = "Bolt";
  reading.confidence = {90, 90, 90, 90};
  // Boltzmann stands before Bolts here, so the Bolts expected first below does not follow from the
  // order of this list, and Nut cannot match a text that begins with B.
  reading.variants = {{0, 4, "Boltzmann", 30}, {0, 4, "Bolts", 40}, {0, 4, "Nut", 20}};
  StorePageReading(added[0].Get(), {reading}, 60);
  Qel::CPtr<IDocumentNode> field = TextEditorFindNode(document->GetRootNode().Get(), "Name");
  ASSERT_TRUE(field);
  ASSERT_TRUE(field->HasVariants());

  CFormattedTextTestSetup s("");
  s.host.field = field.Get();
  s.editor->TypeCharacter('B');
  EXPECT_EQ(s.Chars(), "Bolts") << "the ascending first of the candidates";
  // The completed tail is selected backwards, from the end to the caret, so the next typed letter
  // replaces it.
  EXPECT_EQ(TextEditorSelection(*s.editor), "(5, 1) caret 1");
  // Each letter overwrites the selected tail. With z the typed part is "Boltz", which Bolts no
  // longer fits, so Boltzmann is left.
  for (QChar c : QString("oltz")) s.editor->TypeCharacter(c.unicode());
  EXPECT_EQ(s.Chars(), "Boltzmann");
  EXPECT_EQ(TextEditorSelection(*s.editor), "(9, 5) caret 5");
  // Takes out "mann" and keeps the typed z, so a completion can be refused without losing the
  // letter.
  s.undo->Undo();
  EXPECT_EQ(s.Chars(), "Boltz") << "the completion is a step of its own";
  s.editor->SetCaret(2, 0);
  s.editor->TypeCharacter('x');
  EXPECT_EQ(s.Chars(), "Boxltz") << "no completion away from the end";
  workspace->CloseProject();
}

}  // namespace QV_FILE_NS
