// Typing one character into the middle line of a script shown in the source editor. The layout lays out only the
// changed line, the colouring scans only that line (and knows where block comments stand from the lines before
// it), and the repaint is the band of that line, so a keystroke in a script of 10,000 lines should cost little
// more than one in a script of 100 lines.
//
// SourceTypingLayout: what the editor does for the keystroke (the incremental layout, the change report, the
// colouring and the painting of the band), the engine's insertion taken out of the time. SourceTypingKeystroke:
// the whole keystroke through the editor, the engine's insertion and its undo step included. Each iteration types
// into both scripts; the time is the larger script's and "ratio" is the median of the iterations' ratios of its time
// over the smaller one's.

#include "BenchReport.h"
#include "EngineObjects.h"
#include "QelObject.h"
#include "QelSetup.h"
#include "Scripts/SourceEditor.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <chrono>
#include <memory>

using namespace FormsController;

namespace {

// Lines as rule scripts have them: code, strings, line and block comments, blank lines.
const char* const kSourceTypingLines[] = {
    "function checkTotals(Document, Rule) {",
    "    var total = Document.Field(\"Total\").Value; // the sum of the items",
    "    if (total > 100 && Rule.Name != \"limits\") {",
    "        Rule.Fail(\"Too much: \" + total);",
    "    }",
    "    /* the tax is checked elsewhere */ return true;",
    "}",
    "",
};

struct CSourceTypingScript {
  explicit CSourceTypingScript(int lines) {
    QString script;
    for (int i = 0; i < lines; ++i)
      script += QString::fromLatin1(kSourceTypingLines[size_t(i) % std::size(kSourceTypingLines)]) + "\r\n";
    script.chop(2);
    parent = std::make_unique<QWidget>();
    parent->resize(800, 600);
    editor = std::make_unique<CSourceEditor>();
    editor->Create(parent.get(), Qel::CRect(0, 0, 800, 600));
    editor->SetLanguage("JScript");
    editor->SetScriptContext(SC_Rule);
    text = CSourceEditor::MakeEngineText(script);
    undo = Qel::CreateObject<IUndoStack>("Quorvant9Controller.UndoStack");
    text->SetUndoStack(undo.Get());
    editor->SetText(text.Get());
    // The middle line in view, the caret after "var total" on it.
    const auto& rows = editor->GetLayout()->GetRows();
    const int line = (lines / 2 / 8) * 8 + 1;
    middle = rows[size_t(line)]->paraStart + 13;
    editor->SetScrollOffset(Qel::CPoint(0, std::max(rows[size_t(line)]->top - 200, 0)));
    typed = CSourceEditor::MakeEngineText("x");
    image = QImage(800, 600, QImage::Format_RGB32);
    Paint(QRect(0, 0, 800, 600));  // every line before the middle one is read once for its block comments
  }
  void Paint(const QRect& band) {
    const Qel::CPoint scroll = editor->GetScrollPosition();
    const QRect update = band.translated(0, -scroll.y).intersected(QRect(0, 0, 800, 600));
    QPainter painter(&image);
    editor->PaintTo(painter, update);
  }
  double TimeLayout() {
    CFormattedText* layout = editor->GetLayout();
    layout->BeginUpdate();
    text->InsertText(middle, typed.Get());
    editor->TakeInvalidatedBand();
    const auto start = std::chrono::steady_clock::now();
    layout->EndUpdate();
    Paint(editor->TakeInvalidatedBand());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    text->DeleteRange(middle, middle + 1);
    Paint(editor->TakeInvalidatedBand());
    undo->Clear();
    return seconds;
  }
  double TimeKeystroke() {
    editor->MoveCaret(middle, 0);
    editor->TakeInvalidatedBand();
    const auto start = std::chrono::steady_clock::now();
    editor->TypeCharacter(u'x');
    Paint(editor->TakeInvalidatedBand());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    text->DeleteRange(middle, middle + 1);
    Paint(editor->TakeInvalidatedBand());
    undo->Clear();
    return seconds;
  }

  std::unique_ptr<QWidget> parent;
  std::unique_ptr<CSourceEditor> editor;
  Qel::CPtr<IText> text;
  Qel::CPtr<IUndoStack> undo;
  Qel::CPtr<IText> typed;
  QImage image;
  int middle = 0;
};

template <bool Whole>
void SourceTypingRun(benchmark::State& state) {
  CSourceTypingScript small(100), large(10000);
  const int smallLength = small.text->GetLength(), largeLength = large.text->GetLength();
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
  if (large.text->GetLength() != largeLength || small.text->GetLength() != smallLength)
    state.SkipWithError("scripts changed");
}

void SourceTypingLayout(benchmark::State& state) { SourceTypingRun<false>(state); }
void SourceTypingKeystroke(benchmark::State& state) { SourceTypingRun<true>(state); }

}  // namespace

BENCHMARK(SourceTypingLayout)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(SourceTypingKeystroke)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);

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
  reporter.PrintRatioCounters({{"SourceTyping", 2.0}});
  benchmark::Shutdown();
  return 0;
}
