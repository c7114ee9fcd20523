#pragma once
// Plain text between the program's text editors and the clipboard: the data source the editors put there, and the
// engine text made from what a data object offers. Only the characters travel; pasted characters get fresh
// parameters, marked as typed.

#include "EngineDocumentTree.h"
#include "WexDataTransfer.h"

class CTextOleDataSource : public Wex::COleDataSource {
public:
  // The characters of an engine text, each line separator written as CR LF.
  explicit CTextOleDataSource(FormsController::IText* text);
  explicit CTextOleDataSource(const Qel::CUnicodeString& text);
  ~CTextOleDataSource() override;

  const Qel::CUnicodeString& GetText() const { return m_text; }

protected:
  bool OnRenderData(Wex::CLIPFORMAT format, QByteArray& data) override;

private:
  Qel::CUnicodeString m_text;
};

// A new engine text from the data object's Unicode text, else from its 8-bit text; empty when it has neither.
// CR LF is one line break, every other CR or LF one of its own.
Qel::CPtr<FormsController::IText> CreateEngineTextFromDataObject(const Wex::COleDataObject* data);
