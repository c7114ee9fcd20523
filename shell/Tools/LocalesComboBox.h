#pragma once
// A drop-down list of recognition languages: each entry marks whether the installed recognition reads it and
// whether it reads hand-printed letters, and one special entry stands for a multiple selection.

#include "Languages.h"
#include "Linvo.h"
#include "WexControls.h"
#include "WexDialog.h"
#include "WexGdi.h"

#include <QSet>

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
  // Index 0: the installed recognition does not read the language; 1: it does.
  Wex::CImageList m_images;
  Wex::CImageList m_greyImages;
  Qel::CSize m_markerSize;
};

// Whether a language is Chinese, Japanese, Korean or Thai (primary languages 4, 17, 18, 30).
bool IsEastAsianOrThaiLanguage(Linvo::TLanguageId id);
// The identifiers of the listed simple languages of the collection.
void CollectRecognitionLanguageIds(const Qel::CPtr<FormsController::IRecognitionLanguages>& languages,
                                   QSet<Linvo::TLanguageId>& ids);

// Dialog data exchange of a locales combo box: the selected language, and the selection that may stand for
// several languages. Validation refuses an empty selection on the control.
void ExchangeLanguageComboData(Wex::CDataExchange* dx, Wex::UINT controlId, Linvo::TLanguageId& languageId);
void ExchangeLanguageComboSelection(Wex::CDataExchange* dx, Wex::UINT controlId, Linvo::TLanguageId& languageId,
                                    bool& single);

// Fills a list box or combo box with the collection's listed languages, by display name; supportedOnly keeps
// those the installed recognition reads, checkWithEngine those the batch engine has. The fourth flag is
// taken from callers and changes nothing.
void FillLanguageListControl(Wex::CWindow* control, const Qel::CPtr<FormsController::IRecognitionLanguages>& languages,
                             bool supportedOnly, bool unused, bool checkWithEngine);
// Appends the language's name with its identifier as item data to a list box or combo box.
void AddLanguageToList(Wex::CWindow* control, Linvo::TLanguageId id);

// Whether a simple language is the identifier's (or covers every language), or a group has a part that is.
bool LanguageIncludesLocale(const Qel::CPtr<FormsController::ILanguage>& language, Linvo::TLanguageId id);
bool LanguageIncludesAnyLocale(const Qel::CPtr<FormsController::ILanguage>& language,
                               const QSet<Linvo::TLanguageId>& ids);
