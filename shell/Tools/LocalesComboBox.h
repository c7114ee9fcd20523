#pragma once
// A drop-down list of recognition languages: each entry marks whether the installed recognition reads it and
// whether it reads hand-printed letters, and one special entry stands for a multiple selection.

#include "Languages.h"
#include "Linvo.h"
#include "WexControls.h"

struct CLocaleRecord {
  Linvo::TLanguageId id = 0;
  Qel::CUnicodeString name;
  bool handprint = false;
  bool supported = false;
};

class CLocalesComboBox : public Wex::CComboBox {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CLocalesComboBox();
  ~CLocalesComboBox() override;

  // The control must be a drop-down list drawn by its owner.
  bool SubclassDlgItem(Wex::UINT id, Wex::CWindow* parent);

  void FillLanguages(const Qel::CPtr<FormsController::IRecognitionLanguages>& languages);
  // Shows the records; without all, only supported languages and the East Asian and Thai ones.
  void FillItems(bool all);
  const Qel::CArray<CLocaleRecord>& GetRecords() const { return m_records; }

  bool HasSelection() const { return GetCurSel() >= 0; }
  Linvo::TLanguageId GetSelectedLanguageId() const;
  void SelectLanguage(Linvo::TLanguageId id);
  void SetSelection(Linvo::TLanguageId id, bool single);
  void GetSelection(Linvo::TLanguageId& id, bool& single) const;

  // The next item after current whose text begins with the character, wrapping to the first; -1 for none.
  int FindItemByChar(char16_t character, int current) const;
  void DrawItem(Wex::DRAWITEMSTRUCT* item) override;

protected:
  Wex::LRESULT OnCharToItem(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled);

private:
  const CLocaleRecord& RecordOfItem(int index) const;

  Qel::CArray<CLocaleRecord> m_records;
  Qel::CSize m_markerSize;
};

// Whether a language is Chinese, Japanese, Korean or Thai (primary languages 4, 17, 18, 30).
bool IsAsianLanguage(Linvo::TLanguageId id);
// The identifiers of the listed simple languages of the collection.
void CollectRecognitionLanguageIds(const Qel::CPtr<FormsController::IRecognitionLanguages>& languages,
                                   QSet<Linvo::TLanguageId>& ids);
