#pragma once
// The button beside a regular-expression edit: its menu inserts ready-made pieces of an expression at the
// caret. Letter classes come from the alphabet of the field's language.

#include "Tools/ImageButton.h"

#include "Linvo.h"

#include <functional>

class CExpressionsButton : public CImageButton {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    ID_ANY_REPEAT = 40004,
    ID_ONE_OF = 40005,
    ID_NONE_OF = 40006,
    ID_ALTERNATIVE = 40007,
    ID_REPEAT_COUNT = 40008,
    ID_LOWERCASE = 40009,
    ID_UPPERCASE = 40010,
    ID_DIGIT = 40011,
    ID_SPACE = 40012,
    ID_LETTER_OR_DIGIT = 40013,
  };

  // Asks for characters under the owner, with the caption; false when the user cancelled.
  using TSymbolsPicker =
      std::function<bool(Wex::HWND owner, const Qel::CUnicodeString& caption, Qel::CUnicodeString& picked)>;
  // Asks for a repetition and answers its quantifier text ("{2-5}"); false when the user cancelled.
  using TRepeatPicker = std::function<bool(Wex::HWND owner, Qel::CUnicodeString& quantifier)>;
  // The character picker and the repetition dialog belong to the definition tools, which install them for
  // the whole program; until they do, the menu offers their commands disabled. Each answers the previous one.
  static TSymbolsPicker SetSymbolsPicker(TSymbolsPicker picker);
  static TRepeatPicker SetRepeatPicker(TRepeatPicker picker);

  // editId: the expression edit beside the button in the same dialog.
  explicit CExpressionsButton(Wex::UINT editId);
  ~CExpressionsButton() override;

  // The language must be one the language library knows.
  void SetLanguageId(Linvo::TLanguageId languageId);
  Linvo::TLanguageId GetLanguageId() const { return m_languageId; }

  // The text a menu command inserts and how far the caret goes back from its end; false after a cancelled
  // picker (nothing is inserted then).
  bool MakePiece(Wex::UINT command, Qel::CUnicodeString& piece, int& caretBack);
  void OnMenuCommand(Wex::UINT command);

private:
  void OnClicked();
  Qel::CUnicodeString LetterClass(bool lower, bool upper, bool digits) const;
  void InsertIntoEdit(const Qel::CUnicodeString& piece, int caretBack);

  Wex::UINT m_editId;
  Linvo::TLanguageId m_languageId = 0;
};

Qel::CUnicodeString EncloseInSquareBrackets(const Qel::CUnicodeString& text);
// The body of a character class for the set: runs of neighbouring characters as "first-last", single ones
// as themselves, in ascending order.
Qel::CUnicodeString CharSetToRanges(const Qel::CUnicodeSet& set);
