// Typing one character into the middle paragraph of a text laid out in rows. The incremental layout lays out
// only the changed paragraph, so a keystroke in a text of 10,000 characters should cost little more than one in
// a text of 100 characters of the same paragraphs.
//
// TextTypingLayout: what the formatted text does for the keystroke (the incremental layout, the repaint band and
// the change report), the engine's insertion itself taken out of the time. TextTypingKeystroke: the whole
// keystroke through the editor, the engine's insertion and its undo step included. Each iteration types into
// both texts; the time is the larger text's and "ratio" is the median of the iterations' ratios of its time over the
// smaller one's.

#include "BenchReport.h"
#include "DocumentEditor/FormattedText.h"
#include "DocumentEditor/TextEditor.h"
#include "EngineObjects.h"
#include "QelObject.h"
#include "QelSetup.h"
#include "WexGdi.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

using namespace FormsController;

namespace {

class CTypingSite : public IFormattedTextSite, public ITextEditorOwner {
public:
  CTypingSite()
      : font([] {
          QFont f(QStringLiteral("Liberation Sans"));
          f.setPixelSize(16);
          return f;
        }()) {}
  void GetCharColors(int, Wex::COLORREF& text, Wex::COLORREF& background, int& mode) override {
    text = 0, background = 0xFFFFFF, mode = Wex::R2_MASKPEN;
  }
  void OnTextChanged(int position, int end, bool caretToEnd) override {
    if (editor) editor->SetCaret(caretToEnd ? end : position, 0);
  }
  void InvalidateBand(int top, int bottom) override { bandTop = top, bandBottom = bottom; }
  Wex::CFont* GetFont() override { return &font; }
  std::vector<std::unique_ptr<Wex::CFont>>* GetFallbackFonts() override { return &fallback; }
  Qel::CUnicodeSet* GetMissingCharacters(bool create) override {
    if (!missing && create) missing = std::make_unique<Qel::CUnicodeSet>();
    return missing.get();
  }
  void OnCaretMoved() override {}
  bool IsReadOnly() const override { return false; }
  bool IsOverwriteMode() const override { return false; }
  void RedrawClientArea() override {}
  IDocumentNode* GetField() const override { return nullptr; }

  Wex::CFont font;
  std::vector<std::unique_ptr<Wex::CFont>> fallback;
  std::unique_ptr<Qel::CUnicodeSet> missing;
  CTextEditor* editor = nullptr;
  int bandTop = 0, bandBottom = 0;
};

// A text of `length` characters in paragraphs of 49 characters and a separator, wrapped at 200 pixels (two or
// three rows a paragraph), with an editor whose caret stands in the middle of the middle paragraph.
struct CTypingText {
  explicit CTypingText(int length) {
    QString chars;
    const QString words = QStringLiteral("lorem ipsum dolor sit amet consectetur adipiscing");
    while (chars.size() < length) chars += words.left(49) + QChar(0x2028);
    chars.truncate(length);
    text = Qel::CreateObject<IText>("Pellomar7Controller.Text");
    undo = Qel::CreateObject<IUndoStack>("Quorvant9Controller.UndoStack");
    text->SetUndoStack(undo.Get());
    text->SetText(chars, 0, 0);
    formatted = std::make_unique<CFormattedText>(text.Get(), &site, false);
    formatted->SetWidth(200);
    formatted->UpdateLayout();
    editor = std::make_unique<CTextEditor>(formatted.get(), &site);
    site.editor = editor.get();
    const int paragraphs = (length + 49) / 50;
    middle = (paragraphs / 2) * 50 + 20;
    typed = Qel::CreateObject<IText>("Pellomar7Controller.Text");
    typed->SetText("x", CF_Typed, 0);
  }
  // The layout's part of one keystroke, in seconds; the insertion is undone outside the time.
  double TimeLayout() {
    formatted->BeginUpdate();
    text->InsertText(middle, typed.Get());
    const auto start = std::chrono::steady_clock::now();
    formatted->EndUpdate();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    text->DeleteRange(middle, middle + 1);
    return seconds;
  }
  double TimeKeystroke() {
    editor->SetCaret(middle, 0);
    const auto start = std::chrono::steady_clock::now();
    editor->TypeCharacter('x');
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    text->DeleteRange(middle, middle + 1);
    undo->Clear();
    return seconds;
  }

  CTypingSite site;
  Qel::CPtr<IText> text;
  Qel::CPtr<IUndoStack> undo;
  Qel::CPtr<IText> typed;
  std::unique_ptr<CFormattedText> formatted;
  std::unique_ptr<CTextEditor> editor;
  int middle = 0;
};

template <bool Whole>
void TextTypingRun(benchmark::State& state) {
  CTypingText small(100), large(10000);
  // A round is twenty keystrokes into each, in turns: one keystroke is too short a time to compare alone.
  QvBench::CInterleavedRatio ratio;
  for (auto _ : state) {
    double smallSeconds = 0, largeSeconds = 0;
    for (int i = 0; i < 20; ++i) {
      smallSeconds += Whole ? small.TimeKeystroke() : small.TimeLayout();
      largeSeconds += Whole ? large.TimeKeystroke() : large.TimeLayout();
    }
    ratio.Add(smallSeconds, largeSeconds);
    state.SetIterationTime(largeSeconds / 20);
  }
  ratio.SetCounters(state);
  if (large.text->GetLength() != 10000 || small.text->GetLength() != 100) state.SkipWithError("texts changed");
}

void TextTypingLayout(benchmark::State& state) { TextTypingRun<false>(state); }
void TextTypingKeystroke(benchmark::State& state) { TextTypingRun<true>(state); }

}  // namespace

BENCHMARK(TextTypingLayout)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(TextTypingKeystroke)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir settingsFolder;
  Qel::SetUserSettingsFile(QDir(settingsFolder.path()).filePath("user.ini"));
  RegisterEngineClasses();
  benchmark::Initialize(&argc, argv);
  QvBench::AddBuildContext();
  QvBench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatioCounters({{"TextTyping", 2.0}});
  benchmark::Shutdown();
  return 0;
}
