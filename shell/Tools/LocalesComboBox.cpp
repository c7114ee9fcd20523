/*
 * Provides a combo box that lists recognition languages with a flag and a handprint marker, along
 * with dialog exchange for it and helpers for plain language lists. FillLanguages builds the
 * sorted records and FillItems turns them into items whose data is an index into those records;
 * selection and drawing go back through that index. The two steps therefore belong together: new
 * records need new items before an item is read. The exchange functions move a selection between
 * dialog variables and the combo, while the remaining functions fill ordinary controls and test
 * which locales a language includes.
 */
#include "LocalesComboBox.h"

#include "LanguageTools.h"
#include "LumoEngineWrapper.h"
#include "ResourceLibrary.h"
#include "QelMessage.h"
#include "WexApp.h"
#include "WexGdi.h"

#include <QComboBox>
#include <QListWidget>
#include <algorithm>

namespace {

// Record indices start at 0, so -1 cannot collide with one.
constexpr std::intptr_t kMultipleSelectionData = -1;
constexpr int kFlagSize = 16;

// One language takes its name from the program's messages instead of the display names; its
// identifier is looked up once and kept.
Qel::CUnicodeString LanguageName(Linvo::TLanguageId id) {
  static const Linvo::TLanguageId english = Linvo::Languages::GetId("EnglishUnitedStates");
  return id == english ? Qel::CUnicodeString(Qel::CMessage("MSG_SH_LANUAGE_ENGLISH"))
                       : Linvo::Languages::GetDisplayName(id);
}

}  // namespace

bool IsEastAsianOrThaiLanguage(Linvo::TLanguageId id) {
  // The low ten bits hold the primary language, so regional variants are treated alike: 0x0404 and
  // 0x0804 both give 4.
  const int primary = id & 0x3FF;
  return primary == 4 || primary == 17 || primary == 18 || primary == 30;
}

// Adds to the set without clearing it. Group languages, languages excluded from lists and those
// without an identifier are left out, and duplicates collapse.
void CollectRecognitionLanguageIds(const Qel::CPtr<FormsController::IRecognitionLanguages>& languages,
                                   QSet<Linvo::TLanguageId>& ids) {
  QEL_ASSERT(languages);
  for (int i = 0; i < languages->GetCount(); ++i) {
    const Qel::CPtr<FormsController::ILanguage> language = languages->GetAt(i);
    if (!language || !language->IsSimple() || language->IsExcludedFromLists()) continue;
    const auto simple = Qel::QueryInterface<FormsController::ISimpleLanguage>(language);
    if (simple && simple->HasLanguageId()) ids.insert(simple->GetLanguageId());
  }
}

WEX_MESSAGE_MAP(CLocalesComboBox, Wex::CComboBox,
                {Wex::MapMessage(Wex::WM_CHARTOITEM, &CLocalesComboBox::OnCharToItem)})

CLocalesComboBox::CLocalesComboBox() {
  const Res::CResourceLibrary library = Res::GetResourceLibrary();
  const Wex::CBitmap colour(library.LoadBitmap("IDB_PM_LOCALES_32"), true);
  const Wex::CBitmap mask(library.LoadBitmap("IDB_PM_LOCALES_MASK"));
  const Wex::CBitmap grey(library.LoadBitmap("IDB_PM_LOCALES_GREY32"));
  // Both lists use the same mask and image order, so DrawItem can switch between them with one
  // index.
  m_images.Create(kFlagSize, kFlagSize, Wex::ILC_COLOR32 | Wex::ILC_MASK, 0, 1);
  m_images.Add(&colour, &mask);
  m_greyImages.Create(kFlagSize, kFlagSize, Wex::ILC_COLOR32 | Wex::ILC_MASK, 0, 1);
  m_greyImages.Add(&grey, &mask);
}
CLocalesComboBox::~CLocalesComboBox() = default;

bool CLocalesComboBox::SubclassDlgItem(Wex::UINT id, Wex::CWindow* parent) {
  if (!Wex::CComboBox::SubclassDlgItem(id, parent)) return false;
  QEL_ASSERT((GetStyle() & Wex::CBS_DROPDOWNLIST) == Wex::CBS_DROPDOWNLIST);
  ModifyStyle(0, Wex::CBS_OWNERDRAWFIXED);
  // The marker is measured once, with the font the control has now, so the font has to be set
  // before this call.
  const QFontMetrics metrics(GetSafeHwnd()->font());
  m_markerSize = Qel::CSize(metrics.size(Qt::TextSingleLine, Qel::CMessage("MSG_SH_ICR_TEXT")));
  return true;
}

// Items already in the control keep indices into the old records, so FillItems must follow before
// they are used.
void CLocalesComboBox::FillLanguages(const Qel::CPtr<FormsController::IRecognitionLanguages>& languages) {
  Wex::CWaitCursor wait(Qel::CMessage("MSG_SH_INITIALIZING_LOCALES_LIST"));
  QSet<Linvo::TLanguageId> ids;
  CollectRecognitionLanguageIds(languages, ids);
  const Linvo::TLanguageId user = Linvo::Languages::GetId("User");
  m_records.clear();
  // Only identifiers known on both sides survive: valid in Linvo and present in the engine's
  // collection.
  for (Linvo::TLanguageId id : Linvo::Languages::GetValidIds()) {
    if (id == user || !ids.contains(id)) continue;
    m_records.push_back({id, LanguageName(id), languages->SupportsHandprint(id), languages->IsSupported(id, 0)});
  }
  // Records with equal names keep the order of GetValidIds.
  std::stable_sort(m_records.begin(), m_records.end(), [](const CLocaleRecord& a, const CLocaleRecord& b) {
    const CNamedLanguageEntry ea{a.id, a.name}, eb{b.id, b.name};
    return CompareNamedLanguageEntries(&ea, &eb) < 0;
  });
}

void CLocalesComboBox::FillItems(bool all) {
  // Going backwards keeps the positions still to be visited valid after a deletion. The
  // multiple-selection entry survives the refill.
  for (int i = GetCount() - 1; i >= 0; --i)
    if (GetItemData(i) != kMultipleSelectionData) DeleteString(i);
  QEL_ASSERT(GetCount() <= 1);
  for (size_t i = 0; i < m_records.size(); ++i) {
    const CLocaleRecord& record = m_records[i];
    // East Asian and Thai languages are listed even when unsupported; the flag image then shows
    // the difference.
    if (!all && !IsEastAsianOrThaiLanguage(record.id) && !record.supported) continue;
    // The data is the record's index, not the item's position. If record 1 of three is skipped and
    // there is no multiple-selection entry, items 0 and 1 carry 0 and 2.
    SetItemData(AddString(record.name), std::intptr_t(i));
  }
}

// Must not be called for the multiple-selection entry, whose data of -1 trips the assertion.
const CLocaleRecord& CLocalesComboBox::RecordOfItem(int index) const {
  const std::intptr_t data = GetItemData(index);
  QEL_ASSERT(data >= 0 && size_t(data) < m_records.size());
  return m_records[size_t(data)];
}

Linvo::TLanguageId CLocalesComboBox::GetSelectedLanguageId() const {
  const int selected = GetCurSel();
  QEL_ASSERT(selected >= 0);
  return RecordOfItem(selected).id;
}

// An identifier that is not listed leaves the current selection as it was.
void CLocalesComboBox::SelectLanguage(Linvo::TLanguageId id) {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItemData(i) != kMultipleSelectionData && RecordOfItem(i).id == id) {
      SetCurSel(i);
      return;
    }
}

// With single false the identifier is ignored and the multiple-selection entry is chosen, being
// created at the top on first need. The insertion shifts item positions but not the record indices
// they carry.
void CLocalesComboBox::SetSelection(Linvo::TLanguageId id, bool single) {
  if (single) return SelectLanguage(id);
  int special = FindItemData(kMultipleSelectionData);
  if (special < 0) {
    special = InsertString(0, Qel::CMessage("MSG_SH_MULTIPLE_SELECTION"));
    SetItemData(special, kMultipleSelectionData);
  }
  SetCurSel(special);
}

void CLocalesComboBox::GetSelection(Linvo::TLanguageId& id, bool& single) const {
  const int selected = GetCurSel();
  QEL_ASSERT(selected >= 0);
  single = GetItemData(selected) != kMultipleSelectionData;
  // For a multiple selection the caller's identifier stays untouched.
  if (single) id = RecordOfItem(selected).id;
}

// The search starts after the current item and wraps round, ending with the current item itself,
// so pressing a key repeatedly cycles through the matches. With 5 items and current 3 it visits 4,
// 0, 1, 2, 3; with current -1 it starts at 0. An empty list never reaches the division.
int CLocalesComboBox::FindItemByChar(char16_t character, int current) const {
  const int count = GetCount();
  const QString wanted = QString(QChar(character)).toCaseFolded();
  for (int step = 1; step <= count; ++step) {
    const int index = ((current < 0 ? -1 : current) + step) % count;
    if (GetLBText(index).Q().toCaseFolded().startsWith(wanted)) return index;
  }
  return -1;
}

Wex::LRESULT CLocalesComboBox::OnCharToItem(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM, bool&) {
  // The cast to short keeps a high word of 0xFFFF as -1; otherwise it would arrive as 65535.
  return FindItemByChar(char16_t(Wex::LOWORD(wParam)), int(short(Wex::HIWORD(wParam))));
}

void CLocalesComboBox::DrawItem(Wex::DRAWITEMSTRUCT* item) {
  QEL_ASSERT(IsWindow() && item && item->hDC);
  Wex::CDC* dc = item->hDC;
  const bool selected = item->itemState & Wex::ODS_SELECTED;
  const bool focused = GetFocus() == GetSafeHwnd();
  // A selected item in a combo without focus gets the button-face background and ordinary text
  // colour.
  const Wex::COLORREF background = !selected ? Wex::GetSysColor(Wex::COLOR_WINDOW)
                                   : focused ? Wex::GetSysColor(Wex::COLOR_HIGHLIGHT)
                                             : Wex::GetSysColor(Wex::COLOR_BTNFACE);
  const Wex::COLORREF text =
      selected && focused ? Wex::GetSysColor(Wex::COLOR_HIGHLIGHTTEXT) : Wex::GetSysColor(Wex::COLOR_WINDOWTEXT);
  Qel::CRect rect = item->rcItem;
  dc->FillSolidRect(rect, background);
  // With no valid item only the background is painted. This return precedes the colour and mode
  // changes, so there is nothing to restore.
  if (int(item->itemID) < 0 || item->itemID >= Wex::UINT(GetCount())) return;
  const Wex::COLORREF oldText = dc->SetTextColor(text);
  const int oldMode = dc->SetBkMode(Wex::TRANSPARENT);
  const Wex::UINT format = Wex::DT_SINGLELINE | Wex::DT_VCENTER | Wex::DT_NOPREFIX;
  if (std::intptr_t(item->itemData) == kMultipleSelectionData) {
    dc->DrawText(Qel::CMessage("MSG_SH_MULTIPLE_SELECTION"), &rect, format);
  } else {
    const CLocaleRecord& record = RecordOfItem(int(item->itemID));
    const Wex::CImageList& images = IsWindowEnabled() ? m_images : m_greyImages;
    images.Draw(dc, record.supported ? 1 : 0, Qel::CPoint(rect.left, rect.top), Wex::ILD_TRANSPARENT);
    const int edge = Wex::GetSystemMetrics(Wex::SM_CXEDGE);
    // Room for the marker is reserved even when the record has none, so all names end at the same
    // column. For a width of 200, an edge of 1 and a marker of 30, the name spans 17 to 169 and
    // the marker 170 to 200.
    Qel::CRect name(rect.left + kFlagSize + edge, rect.top, rect.right - (m_markerSize.cx + edge), rect.bottom);
    dc->DrawText(record.name, &name, format | Wex::DT_END_ELLIPSIS);
    if (record.handprint) {
      dc->SetTextColor(Wex::GetSysColor(Wex::COLOR_GRAYTEXT));
      Qel::CRect marker(rect.right - m_markerSize.cx, rect.top, rect.right, rect.bottom);
      dc->DrawText(Qel::CMessage("MSG_SH_ICR_TEXT"), &marker, format);
    }
  }
  dc->SetTextColor(oldText);
  dc->SetBkMode(oldMode);
}

// ---------------------------------------------------------------------------------------------- data exchange

namespace {

CLocalesComboBox& LocalesCombo(Wex::CDataExchange* dx, Wex::UINT controlId) {
  QEL_ASSERT(dx);
  // The lookup finds only a control already attached to a CLocalesComboBox object, so subclassing
  // must come before the exchange.
  auto* combo = dynamic_cast<CLocalesComboBox*>(Wex::CWindow::FromHandlePermanent(dx->PrepareCtrl(controlId)));
  QEL_ASSERT(combo);
  return *combo;
}

void ValidateLanguageCombo(Wex::CDataExchange* dx, Wex::UINT controlId, const CLocalesComboBox& combo) {
  if (!combo.HasSelection()) dx->Fail(controlId, Qel::CMessage("MSG_SH_NO_LIST_SELECTION"));
}

}  // namespace

void ExchangeLanguageComboData(Wex::CDataExchange* dx, Wex::UINT controlId, Linvo::TLanguageId& languageId) {
  CLocalesComboBox& combo = LocalesCombo(dx, controlId);
  switch (dx->GetMode()) {
  case Wex::CDataExchange::Load:
    combo.SelectLanguage(languageId);
    break;
  case Wex::CDataExchange::Validate:
    ValidateLanguageCombo(dx, controlId, combo);
    break;
  case Wex::CDataExchange::Save:
    // Needs a selected language, which is why Validate has to succeed before Save.
    languageId = combo.GetSelectedLanguageId();
    break;
  default:
    Qel::GenerateInternalError();
  }
}

void ExchangeLanguageComboSelection(Wex::CDataExchange* dx, Wex::UINT controlId, Linvo::TLanguageId& languageId,
                                    bool& single) {
  CLocalesComboBox& combo = LocalesCombo(dx, controlId);
  switch (dx->GetMode()) {
  case Wex::CDataExchange::Load:
    combo.SetSelection(languageId, single);
    break;
  case Wex::CDataExchange::Validate:
    ValidateLanguageCombo(dx, controlId, combo);
    break;
  case Wex::CDataExchange::Save:
    // Unlike the exchange above, this one accepts the multiple-selection entry; languageId then
    // keeps its value and single becomes false.
    combo.GetSelection(languageId, single);
    break;
  default:
    Qel::GenerateInternalError();
  }
}

// ---------------------------------------------------------------------------------------------- language lists

void AddLanguageToList(Wex::CWindow* control, Linvo::TLanguageId id) {
  // The item data here is the identifier itself, whereas CLocalesComboBox stores a record index,
  // so the two ways of filling must not be mixed in one control.
  if (auto* list = dynamic_cast<Wex::CListBox*>(control)) {
    list->SetItemData(list->AddString(LanguageName(id)), std::intptr_t(id));
  } else if (auto* combo = dynamic_cast<Wex::CComboBox*>(control)) {
    combo->SetItemData(combo->AddString(LanguageName(id)), std::intptr_t(id));
  } else {
    Qel::GenerateInternalError();
  }
}

void FillLanguageListControl(Wex::CWindow* control, const Qel::CPtr<FormsController::IRecognitionLanguages>& languages,
                             bool supportedOnly, bool, bool checkWithEngine) {
  if (auto* list = dynamic_cast<Wex::CListBox*>(control))
    list->ResetContent();
  else if (auto* combo = dynamic_cast<Wex::CComboBox*>(control))
    combo->ResetContent();
  else
    Qel::GenerateInternalError();

  QSet<Linvo::TLanguageId> ids;
  CollectRecognitionLanguageIds(languages, ids);
  const Linvo::TLanguageId user = Linvo::Languages::GetId("User");
  Qel::CPtr<LumoEngineWrapper::ILumoBatchWrapper> engine;
  // The engine object is created only for this check; the loop uses it under the same flag.
  if (checkWithEngine)
    engine = Qel::CheckedCast<LumoEngineWrapper::ILumoBatchWrapper>(Qel::DoCreateObject("LumoEngineWrapper"));

  std::vector<Linvo::TLanguageId> kept;
  for (Linvo::TLanguageId id : Linvo::Languages::GetValidIds()) {
    if (id == user || !ids.contains(id)) continue;
    if (checkWithEngine) {
      // The engine is asked by language name, not by identifier, so the language object has to be
      // found first.
      const Qel::CPtr<FormsController::ILanguage> language = FindLanguageById(id, languages);
      if (!language) continue;
      const Qel::CUnicodeString name = language->GetName();
      if (!engine->IsLanguageAvailable(name == "EnglishUnitedStates" ? Qel::CUnicodeString("English") : name)) continue;
    }
    if (supportedOnly && !languages->IsSupported(id, 0)) continue;
    kept.push_back(id);
  }
  std::stable_sort(kept.begin(), kept.end(), [](Linvo::TLanguageId a, Linvo::TLanguageId b) {
    return CompareLanguageIdsByDisplayName(&a, &b) < 0;
  });
  for (Linvo::TLanguageId id : kept) AddLanguageToList(control, id);
}

// A group includes the locale as soon as one member does, and the recursion also covers groups
// within groups. An empty group gives false, and a simple language that covers all languages gives
// true for any identifier.
bool LanguageIncludesLocale(const Qel::CPtr<FormsController::ILanguage>& language, Linvo::TLanguageId id) {
  QEL_ASSERT(language);
  if (const auto simple = Qel::QueryInterface<FormsController::ISimpleLanguage>(language))
    return simple->CoversAllLanguages() || (simple->HasLanguageId() && simple->GetLanguageId() == id);
  const auto group = Qel::QueryInterface<FormsController::IGroupLanguage>(language);
  QEL_ASSERT(group);
  for (int i = 0; i < group->GetCount(); ++i)
    if (LanguageIncludesLocale(group->GetAt(i), id)) return true;
  return false;
}

// Follows the same recursion with a set: one shared identifier is enough. Even an empty set gives
// true for a language that covers all languages.
bool LanguageIncludesAnyLocale(const Qel::CPtr<FormsController::ILanguage>& language,
                               const QSet<Linvo::TLanguageId>& ids) {
  QEL_ASSERT(language);
  if (const auto simple = Qel::QueryInterface<FormsController::ISimpleLanguage>(language))
    return simple->CoversAllLanguages() || (simple->HasLanguageId() && ids.contains(simple->GetLanguageId()));
  const auto group = Qel::QueryInterface<FormsController::IGroupLanguage>(language);
  QEL_ASSERT(group);
  for (int i = 0; i < group->GetCount(); ++i)
    if (LanguageIncludesAnyLocale(group->GetAt(i), ids)) return true;
  return false;
}
