#pragma once
// A host for a formatted text and its editor as a text window is one: a real engine text with its own undo stack,
// the site's font (Liberation Sans, which has neither Hebrew nor Arabic, so those go to a fallback face), and a
// record of what the text tells its site.

#include "DocumentEditor/FormattedText.h"
#include "DocumentEditor/TextEditor.h"
#include "EngineObjects.h"
#include "WexGdi.h"

#include <QFont>
#include <QStringList>
#include <memory>

class CFormattedTextTestHost : public IFormattedTextSite, public ITextEditorOwner {
public:
  static QFont SiteFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(16);
    return font;
  }
  CFormattedTextTestHost() : font(SiteFont()) {}

  // ---- site
  void GetCharColors(int position, Wex::COLORREF& text, Wex::COLORREF& background, int& mode) override {
    const bool selected = editor && editor->HasSelection() && editor->GetSelection().Contains(position);
    text = selected ? Wex::RGB(255, 255, 255) : Wex::RGB(0, 0, 0);
    background = selected ? Wex::RGB(0, 0, 200) : Wex::RGB(255, 255, 255);
    mode = selected ? Wex::R2_COPYPEN : Wex::R2_MASKPEN;
  }
  void OnTextChanged(int position, int end, bool caretToEnd) override {
    calls << QStringLiteral("changed %1 %2 %3").arg(position).arg(end).arg(caretToEnd ? 1 : 0);
    if (editor) editor->SetCaret(caretToEnd ? end : position, 0);
  }
  void InvalidateBand(int top, int bottom) override { calls << QStringLiteral("band %1 %2").arg(top).arg(bottom); }
  Wex::CFont* GetFont() override { return &font; }
  std::vector<std::unique_ptr<Wex::CFont>>* GetFallbackFonts() override { return &fallbackFonts; }
  Qel::CUnicodeSet* GetMissingCharacters(bool create) override {
    if (!missing && create) missing = std::make_unique<Qel::CUnicodeSet>();
    return missing.get();
  }
  bool IsCharUnderlined(int position) override { return position >= underlineFrom && position < underlineTo; }

  // ---- editor's owner
  void OnCaretMoved() override { ++caretMoves; }
  bool IsReadOnly() const override { return readOnly; }
  bool IsOverwriteMode() const override { return overwrite; }
  void RedrawClientArea() override { ++redraws; }
  FormsController::IDocumentNode* GetField() const override { return field; }

  Wex::CFont font;
  std::vector<std::unique_ptr<Wex::CFont>> fallbackFonts;
  std::unique_ptr<Qel::CUnicodeSet> missing;
  QStringList calls;
  CTextEditor* editor = nullptr;
  bool readOnly = false;
  bool overwrite = false;
  FormsController::IDocumentNode* field = nullptr;
  int caretMoves = 0;
  int redraws = 0;
  int underlineFrom = -1;
  int underlineTo = -1;
};

// An engine text with the given characters, laid out for the host, with an editor over it.
struct CFormattedTextTestSetup {
  explicit CFormattedTextTestSetup(const QString& chars, bool singleLine = false,
                                   int width = CFormattedText::UnlimitedWidth) {
    FormsController::RegisterEngineClasses();
    text = Qel::CreateObject<FormsController::IText>("Pellomar7Controller.Text");
    undo = Qel::CreateObject<FormsController::IUndoStack>("Quorvant9Controller.UndoStack");
    text->SetUndoStack(undo.Get());
    if (!chars.isEmpty()) text->SetText(chars, 0, 0);
    undo->Clear();
    formatted = std::make_unique<CFormattedText>(text.Get(), &host, singleLine);
    if (width != CFormattedText::UnlimitedWidth) formatted->SetWidth(width);
    editor = std::make_unique<CTextEditor>(formatted.get(), &host);
    host.editor = editor.get();
  }
  ~CFormattedTextTestSetup() { host.editor = nullptr; }
  QString Chars() const { return text->GetChars().Q(); }
  const std::vector<std::unique_ptr<CFormatRow>>& Rows() {
    formatted->UpdateLayout();
    return formatted->GetRows();
  }

  CFormattedTextTestHost host;
  Qel::CPtr<FormsController::IText> text;
  Qel::CPtr<FormsController::IUndoStack> undo;
  std::unique_ptr<CFormattedText> formatted;
  std::unique_ptr<CTextEditor> editor;
};
