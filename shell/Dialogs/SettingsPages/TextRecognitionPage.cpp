/*
 * Loads the recognition settings of one or several texts into page members, exchanges those with
 * the controls, and writes them back when the page is applied. Each setting is paired with a flag
 * that says whether the texts agree on it; a setting whose flag is still false when written leaves
 * each text its own value. CTextTypeChoice does this for the type, the set of types and the
 * pattern file, and the page does it for markings, cells, options and case. LoadFromObjects must
 * run before the exchange, and Apply validates and saves the controls into the members before it
 * writes to the texts. The usage box governs the rest: while it leaves the fields unread, the
 * other controls are disabled and not read back.
 */
#include "Dialogs/SettingsPages/TextRecognitionPage.h"

#include "EngineDefinitionInstances.h"
#include "EngineDetection.h"

#include "QelError.h"
#include "QelMessage.h"
#include "WexApp.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QWidget>
#include <algorithm>
#include <climits>

using namespace FormsController;
using namespace Wex;

// ---------------------------------------------------------------------------------------------- the page

namespace {

// The sheet creates the page by this string, so it must stay equal to the name the catalogue
// gives.
inline constexpr const char* TextPageName = "Pellomar.Shell.TextBlockRecognitionPage";

// One list row: data becomes the item data that is later stored as the setting, key names the
// caption's message. The bitmap is used by the marking list only and is null in the other tables.
struct CTextPageEntry {
  int data;
  const char* key;
  const char* bitmap;
};

// The printed types, in the order the list offers them.
const CTextPageEntry TextPageRegularTypes[] = {
    {TT_Normal, "MSG_SH_TEXT_TYPE_NORMAL", nullptr},      {TT_Typewriter, "MSG_SH_TEXT_TYPE_TYPEWRITER", nullptr},
    {TT_Matrix, "MSG_SH_TEXT_TYPE_MATRIX", nullptr},      {TT_Index, "MSG_SH_TEXT_TYPE_INDEX", nullptr},
    {TT_OcrA, "MSG_SH_TEXT_TYPE_OCR_A", nullptr},         {TT_OcrB, "MSG_SH_TEXT_TYPE_OCR_B", nullptr},
    {TT_MicrE13B, "MSG_SH_TEXT_TYPE_MICR_E13B", nullptr}, {TT_MicrCmc7, "MSG_SH_TEXT_TYPE_MICR_CMC7", nullptr},
};

const CTextPageEntry TextPageMarkings[] = {
    {MT_SimpleText, "MSG_SH_SIMPLE_TEXT", "IDB_PM_MARKING_SIMPLE_TEXT"},
    {MT_UnderlinedText, "MSG_SH_UNDERLINED_TEXT", "IDB_PM_MARKING_UNDERLINED_TEXT"},
    {MT_SimpleComb, "MSG_SH_SIMPLE_COMB", "IDB_PM_MARKING_SIMPLE_COMB"},
    {MT_TextInFrame, "MSG_SH_TEXT_IN_FRAME", "IDB_PM_MARKING_TEXT_IN_FRAME"},
    {MT_CombInFrame, "MSG_SH_COMB_IN_FRAME", "IDB_PM_MARKING_COMB_IN_FRAME"},
    {MT_PartitionedFrame, "MSG_SH_PARTITIONED_FRAME", "IDB_PM_MARKING_PARTITIONED_FRAME"},
    {MT_CharBoxSeries, "MSG_SH_CHAR_BOX_SERIES", "IDB_PM_MARKING_CHAR_BOX_SERIES"},
    {MT_GreyBoxes, "MSG_SH_GREY_BOXES", "IDB_PM_MARKING_GREY_BOXES"},
};

const CTextPageEntry TextPageCases[] = {
    {RC_Auto, "MSG_SH_AUTO_CASE", nullptr},
    {RC_Small, "MSG_SH_SMALL_CASE", nullptr},
    {RC_Capital, "MSG_SH_CAPITAL_CASE", nullptr},
};

// A control that is absent or not a combo box ends in an internal error, so the dialog's controls
// must exist before the lists are filled.
QComboBox* TextPageCombo(const CWindow& page, UINT id) {
  auto* combo = qobject_cast<QComboBox*>(page.GetDlgItem(id));
  if (!combo) Qel::GenerateInternalError();
  return combo;
}

template <size_t N>
void FillTextPageCombo(QComboBox* combo, const CTextPageEntry (&entries)[N]) {
  // Clearing first lets a list be filled again without doubled rows.
  combo->clear();
  for (const CTextPageEntry& entry : entries) combo->addItem(Qel::GetMessageText(entry.key).Q(), entry.data);
}

// The set a text holds now: its own while it reads several types, none otherwise.
uint32_t CurrentTextTypeSet(ITextRecognitionParams* params) {
  // A text of a single type counts as 0 even if it still stores a set, so an old set does not
  // enter the comparison of texts.
  return params->GetTextType() == TT_Several ? params->GetTextTypeSet() : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------- the text type

void CTextTypeChoice::FillLists(const CWindow& page, UINT regularTypeId, UINT caseId) {
  FillTextPageCombo(TextPageCombo(page, regularTypeId), TextPageRegularTypes);
  FillTextPageCombo(TextPageCombo(page, caseId), TextPageCases);
}

// A missing control, or one that is not a button, counts as unchecked.
bool CTextTypeChoice::IsButtonChecked(const CWindow& page, UINT id) {
  auto* button = qobject_cast<QAbstractButton*>(page.GetDlgItem(id));
  return button && button->isChecked();
}

// Needs at least one text, since params[0] is read at once. The first text supplies the values and
// the others can only clear the flags. The set itself comes from the first text alone; its bits
// count only where definedMask has them.
void CTextTypeChoice::Load(const TParams& params) {
  using CPage = CTemplateTextBlockRecognitionPage;
  ITextRecognitionParams& first = *params[0];
  kind = CPage::KindOf(first.GetTextType());
  kindDefined = true;
  // The printed type comes from the first text that has one, not from the first text. With
  // handprint, TT_Matrix and TT_Matrix selected, the kind is mixed but the list still has
  // TT_Matrix as a defined type.
  bool regularSeen = false;
  regularType = TT_Normal;
  regularTypeDefined = true;
  for (const Qel::CPtr<ITextRecognitionParams>& p : params) {
    const int type = p->GetTextType();
    if (CPage::KindOf(type) != kind) kindDefined = false;
    if (!CPage::IsRegularTextType(type)) continue;
    if (!regularSeen) {
      regularType = type;
      regularSeen = true;
    } else if (type != regularType) {
      regularTypeDefined = false;
    }
  }

  // The set: bits on which the texts differ leave the mask; the pattern file as the texts agree on it.
  CTextTypeSetting& s = textTypes;
  s.textTypes = CurrentTextTypeSet(&first);
  s.definedMask = 0xFFFFFFFF;
  s.userPatternFile = first.GetUserPatternFile();
  s.useUserPattern = !s.userPatternFile.IsEmpty();
  s.useUserPatternDefined = true;
  s.userPatternFileDefined = true;
  for (int i = 1; i < params.GetSize(); ++i) {
    ITextRecognitionParams& p = *params[i];
    // Sets 0110 and 0011 differ by 0101, so bits 0 and 2 leave the mask and bit 1 stays defined.
    // Comparing with the first text is enough: if two texts differ on a bit, one of them differs
    // from the first.
    s.definedMask &= ~(s.textTypes ^ CurrentTextTypeSet(&p));
    const Qel::CUnicodeString path = p.GetUserPatternFile();
    if (!path.IsEmpty() != s.useUserPattern) s.useUserPatternDefined = false;
    // A text without a file makes only the use of a file mixed, not the path. Paths "", "a", "a"
    // give a mixed use with the defined path "a"; "a", "b" give a defined use with a mixed path.
    if (path.IsEmpty()) continue;
    if (s.userPatternFile.IsEmpty())
      s.userPatternFile = path;
    else if (path != s.userPatternFile)
      s.userPatternFileDefined = false;
  }
  // When no text has a set, the page starts with the normal type, so choosing several types does
  // not begin with an empty group. A type's value is its bit number in the set.
  if (s.textTypes == 0 && s.definedMask == 0xFFFFFFFF) s.textTypes = 1u << TT_Normal;
}

void CTextTypeChoice::ExchangeKind(CDataExchange& dx, UINT handprintId, UINT regularId, UINT severalId,
                                   UINT regularTypeId) {
  using CPage = CTemplateTextBlockRecognitionPage;
  ExchangeMultiRadio(
      dx, {{handprintId, CPage::KIND_HANDPRINT}, {regularId, CPage::KIND_REGULAR}, {severalId, CPage::KIND_SEVERAL}},
      kind, kindDefined);
  ExchangeMultiListData(dx, regularTypeId, regularType, regularTypeDefined);
}

void CTextTypeChoice::ExchangeTypes(CDataExchange& dx, CDialog& page, UINT descriptionId, UINT severalId,
                                    const std::function<TParams()>& params) const {
  // The description is output only: the set is changed by the types dialog and not read from a
  // control.
  if (dx.IsLoading()) page.SetDlgItemText(descriptionId, textTypes.FormatTextTypesDescription());
  // The radio itself is asked rather than kind, so the check does not depend on kind having been
  // exchanged already. The texts are fetched through a function, which runs only if the radio is
  // checked.
  if (dx.IsValidating() && IsButtonChecked(page, severalId) && IsGroupEmpty(params()))
    dx.Fail(descriptionId, Qel::GetMessageText("MSG_SH_GROUP_TEXT_TYPE_EMPTY"));
}

bool CTextTypeChoice::IsGroupEmpty(const TParams& params) const {
  // A bit that is both set and defined goes to all the texts, so one such bit settles the answer
  // without looking at them.
  if (textTypes.textTypes & textTypes.definedMask) return false;
  // A type some text keeps beside the common ones still leaves it a type to read.
  for (const Qel::CPtr<ITextRecognitionParams>& p : params)
    if (CurrentTextTypeSet(p.Get()) & ~textTypes.definedMask) return false;
  return true;
}

bool CTextTypeChoice::EditTypes(CDialog& page, UINT descriptionId) {
  // The dialog works directly on textTypes; the texts themselves stay unchanged until Write. True
  // means the dialog was accepted, even if the set came out the same.
  CSelectTextTypesDlg dialog(page.GetSafeHwnd(), &textTypes);
  if (dialog.exec() != QDialog::Accepted) return false;
  page.SetDlgItemText(descriptionId, textTypes.FormatTextTypesDescription());
  return true;
}

// For several types each text's set is merged by the mask. A text with 0101, a mask lacking only
// bit 0 and a page value of 0010 gives 0001 | 0010 = 0011, as far as kTextTypeSetBits admits those
// bits.
void CTextTypeChoice::Write(const TParams& params) const {
  using CPage = CTemplateTextBlockRecognitionPage;
  // A choice that is still mixed writes nothing at all, not even the pattern file.
  if (!kindDefined || (kind == CPage::KIND_REGULAR && !regularTypeDefined) ||
      (kind == CPage::KIND_SEVERAL && textTypes.definedMask == 0))
    return;
  const CTextTypeSetting& s = textTypes;
  for (const Qel::CPtr<ITextRecognitionParams>& p : params) {
    // Must be read before SetTextType: once a text is TT_Several, CurrentTextTypeSet would return
    // the set it has stored, where a text of a single type has to count as 0.
    const uint32_t current = CurrentTextTypeSet(p.Get());
    switch (kind) {
    case CPage::KIND_REGULAR:
      // The value is a list's item data. The entry for several values (-1) is no printed type and
      // is stopped here before it can be stored.
      if (!CPage::IsRegularTextType(int(regularType))) Qel::GenerateInternalError();
      p->SetTextType(int(regularType));
      // Goes on to the next text, past the code after the switch: a single type leaves the stored
      // set and pattern file as they are.
      continue;
    case CPage::KIND_HANDPRINT:
      p->SetTextType(TT_Handprint);
      continue;
    case CPage::KIND_SEVERAL:
      p->SetTextType(TT_Several);
      break;
    default:
      Qel::GenerateInternalError();
    }
    // The bits the texts agreed on take the page's value; the others stay each text's own.
    p->SetTextTypeSet(((current & ~s.definedMask) | (s.textTypes & s.definedMask)) & kTextTypeSetBits);
    // With an agreed use, "no" clears the path in all the texts and "yes" writes a common path. If
    // the paths differ, each text keeps its own.
    if (s.useUserPatternDefined) {
      if (!s.useUserPattern) {
        p->SetUserPatternFile({});
      } else if (s.userPatternFileDefined) {
        if (s.userPatternFile.IsEmpty()) Qel::GenerateInternalError();
        p->SetUserPatternFile(s.userPatternFile);
      }
    } else if (s.userPatternFileDefined && !p->GetUserPatternFile().IsEmpty()) {
      // With a mixed use, a common path replaces only existing paths, so a text without a pattern
      // file does not gain one.
      p->SetUserPatternFile(s.userPatternFile);
    }
  }
}

// ---------------------------------------------------------------------------------------------- the page

void RegisterTextBlockRecognitionPage() {
  if (!Qel::IsRegisteredClassName(TextPageName))
    Qel::RegisterCreateObjectFunction(TextPageName,
                                      [] { return static_cast<Qel::IObject*>(new CTemplateTextBlockRecognitionPage); });
}

WEX_MESSAGE_MAP(
    CTemplateTextBlockRecognitionPage, CTemplateFieldRecognitionPage<ITextRecognitionParams>,
    {MapControl(BN_CLICKED, CTemplateTextBlockRecognitionPage::IDC_TEXT_TYPES,
                &CTemplateTextBlockRecognitionPage::OnTextTypes),
     MapControl(CBN_SELCHANGE, CTemplateTextBlockRecognitionPage::IDC_MARKING,
                &CTemplateTextBlockRecognitionPage::OnMarkingChanged),
     // The sheet gives its pages no idle pass: the kind's controls follow the radios at once.
     MapControl(BN_CLICKED, CTemplateTextBlockRecognitionPage::IDC_REGULAR,
                &CTemplateTextBlockRecognitionPage::DoUpdateUI),
     MapControl(BN_CLICKED, CTemplateTextBlockRecognitionPage::IDC_HANDPRINT,
                &CTemplateTextBlockRecognitionPage::DoUpdateUI),
     MapControl(BN_CLICKED, CTemplateTextBlockRecognitionPage::IDC_SEVERAL_TYPES,
                &CTemplateTextBlockRecognitionPage::DoUpdateUI),
     MapControl(BN_CLICKED, CUsageBox::IDC_USAGE, &CTemplateTextBlockRecognitionPage::DoUpdateUI),
     MapControl(BN_CLICKED, CImagePreprocessingGroup::IDC_ENABLED, &CTemplateTextBlockRecognitionPage::DoUpdateUI),
     MapControl(BN_CLICKED, CImagePreprocessingGroup::IDC_GIVEN, &CTemplateTextBlockRecognitionPage::DoUpdateUI)})

CTemplateTextBlockRecognitionPage::CTemplateTextBlockRecognitionPage()
    : CTemplateFieldRecognitionPage<ITextRecognitionParams>("IDD_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION") {}

// TT_Handprint lies within the number range of the printed types, and IsRegularTextType leaves it
// out. A value that fits none of the three kinds is an internal error.
int CTemplateTextBlockRecognitionPage::KindOf(int textType) {
  if (IsRegularTextType(textType)) return KIND_REGULAR;
  if (textType == TT_Handprint) return KIND_HANDPRINT;
  if (textType != TT_Several) Qel::GenerateInternalError();
  return KIND_SEVERAL;
}

bool CTemplateTextBlockRecognitionPage::AcceptsSelection(const CSettingsObjects& objects) {
  if (!CTemplateFieldRecognitionPage<ITextRecognitionParams>::AcceptsSelection(objects)) return false;
  const auto& fields = GetEditedObjects();
  // all_of is true for an empty range, hence the test for emptiness before it. One field that is
  // not a service field is enough to keep the page editable.
  if (!fields.IsEmpty() && std::all_of(fields.begin(), fields.end(),
                                       [](const Qel::CPtr<ITemplateNode>& f) { return IsServiceField(f.Get()); }))
    SetReadOnly(true);
  return true;
}

// The lists have their rows and the marking list is attached before the base class's OnInitDialog
// takes over, so whatever it starts finds them ready.
bool CTemplateTextBlockRecognitionPage::OnInitDialog() {
  CTextTypeChoice::FillLists(*this, IDC_REGULAR_TYPE, IDC_CASE);
  if (!m_markingList.Attach(IDC_MARKING, this)) Qel::GenerateInternalError();
  for (const CTextPageEntry& entry : TextPageMarkings)
    m_markingList.AddItem(Qel::GetMessageText(entry.key), entry.bitmap, DWORD(entry.data));
  m_markingList.AdjustDroppedWidth();
  m_preprocessing.Init(*this);
  return CTemplateFieldRecognitionPage<ITextRecognitionParams>::OnInitDialog();
}

void CTemplateTextBlockRecognitionPage::LoadFromObjects() {
  const Qel::CArray<Qel::CPtr<ITextRecognitionParams>> params = Params();
  if (params.IsEmpty()) return;
  m_usage.Load(GetEditedObjects());
  ITextRecognitionParams& first = *params[0];

  m_textType.Load(params);

  m_marking = first.GetMarkingType();
  // Kept for OnMarkingChanged, which falls back on the first text's marking when the entry for
  // several values is selected.
  m_firstMarkingSimple = m_marking == MT_SimpleText;
  m_cells = first.GetCellCount();
  m_option1 = first.GetTextOption1();
  m_option2 = first.GetTextOption2();
  m_case = first.GetCharacterCase();
  m_markingDefined = m_cellsDefined = m_option1Defined = m_option2Defined = m_caseDefined = true;
  for (int i = 1; i < params.GetSize(); ++i) {
    ITextRecognitionParams& p = *params[i];
    if (p.GetMarkingType() != m_marking) m_markingDefined = false;
    if (p.GetCellCount() != m_cells) m_cellsDefined = false;
    if (p.GetTextOption1() != m_option1) m_option1Defined = false;
    if (p.GetTextOption2() != m_option2) m_option2Defined = false;
    if (p.GetCharacterCase() != m_case) m_caseDefined = false;
  }
  // A common count below 0 or above kMaxCellCount is replaced by 1. Differing counts are not
  // touched, as m_cells is then only the first text's.
  if (m_cellsDefined && (m_cells < 0 || m_cells > kMaxCellCount)) m_cells = 1;
  m_preprocessing.LoadFrom(params);
}

// Without an attached list or a selected row the answer is the value for several markings, which
// is neither simple text nor a marking with cells.
std::intptr_t CTemplateTextBlockRecognitionPage::SelectedMarking() const {
  if (!m_markingList.IsWindow()) return MultipleSelectionItemData;
  const int selected = m_markingList.GetCurSel();
  return selected < 0 ? MultipleSelectionItemData : m_markingList.GetItemData(selected);
}

void CTemplateTextBlockRecognitionPage::DoDataExchange(CDataExchange& dx) {
  m_usage.Exchange(dx);
  // Fields left unread keep the rest as loaded.
  if (!dx.IsLoading() && !CUsageBox::IsOwn(*this)) return;
  m_textType.ExchangeKind(dx, IDC_HANDPRINT, IDC_REGULAR, IDC_SEVERAL_TYPES, IDC_REGULAR_TYPE);
  ExchangeMultiListData(dx, IDC_MARKING, m_marking, m_markingDefined);
  // The count is read back only for a marking with cells, so a number left in the disabled box
  // cannot fail the range check and block saving.
  if (dx.IsLoading() || IsCellMarking(SelectedMarking()))
    DDX_MultipleSelectionInt(dx, IDC_CELLS, m_cells, m_cellsDefined, 1, kMaxCellCount);
  ExchangeMultiCheck(dx, IDC_OPTION1, m_option1, m_option1Defined);
  ExchangeMultiCheck(dx, IDC_OPTION2, m_option2, m_option2Defined);
  ExchangeMultiListData(dx, IDC_CASE, m_case, m_caseDefined);
  m_preprocessing.Exchange(dx);
  m_textType.ExchangeTypes(dx, *this, IDC_TEXT_TYPES_DESCRIPTION, IDC_SEVERAL_TYPES, [this] { return Params(); });
}

bool CTemplateTextBlockRecognitionPage::IsGroupTextTypeEmpty() const { return m_textType.IsGroupEmpty(Params()); }

void CTemplateTextBlockRecognitionPage::DoUpdateUI() {
  CTemplateFieldRecognitionPage<ITextRecognitionParams>::DoUpdateUI();
  // A read-only page keeps the state the base class gave its controls; going on would enable some
  // of them again.
  if (IsReadOnly()) return;
  const auto enable = [this](UINT id, bool on) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(on);
  };
  const bool own = CUsageBox::IsOwn(*this);
  const std::intptr_t marking = SelectedMarking();
  enable(IDC_REGULAR_TYPE, own && CTextTypeChoice::IsButtonChecked(*this, IDC_REGULAR));
  enable(IDC_TEXT_TYPES, own && CTextTypeChoice::IsButtonChecked(*this, IDC_SEVERAL_TYPES));
  // A mixed marking disables both the cell count and the first option, since it matches neither
  // condition.
  enable(IDC_CELLS, own && IsCellMarking(marking));
  enable(IDC_OPTION1, own && marking == MT_SimpleText);
  for (UINT id : {UINT(IDC_HANDPRINT), UINT(IDC_REGULAR), UINT(IDC_SEVERAL_TYPES), UINT(IDC_MARKING), UINT(IDC_OPTION2),
                  UINT(IDC_CASE)})
    enable(id, own);
  m_preprocessing.UpdateUI(*this, own);
}

void CTemplateTextBlockRecognitionPage::OnTextTypes() {
  if (m_textType.EditTypes(*this, IDC_TEXT_TYPES_DESCRIPTION)) SetModified(true);
}

void CTemplateTextBlockRecognitionPage::OnMarkingChanged() {
  const std::intptr_t marking = SelectedMarking();
  // Characters in cells, boxes or frames stand apart by themselves.
  const bool apart = marking == MultipleSelectionItemData ? m_firstMarkingSimple : marking != MT_SimpleText;
  // Set before DoUpdateUI, which disables the box for these markings. Going back to simple text
  // enables it again but leaves it checked.
  if (apart) Wex::SendMessage(GetDlgItem(IDC_OPTION1), BM_SETCHECK, BST_CHECKED);
  DoUpdateUI();
}

bool CTemplateTextBlockRecognitionPage::Apply() {
  // Nothing to write counts as success, so the page does not hold up the sheet.
  if (GetEditedObjects().IsEmpty() || IsReadOnly()) return true;
  if (!ValidateData() || !SaveData()) return false;
  const CWaitCursor wait(Qel::GetMessageText("MSG_SH_TEMPLATE_BLOCK_SAVE"));
  const Qel::CArray<Qel::CPtr<ITextRecognitionParams>> params = Params();
  try {
    m_usage.Write(GetEditedObjects());
    m_textType.Write(params);
    WriteCharacterSettings(params);
    m_preprocessing.Write(params);
    return true;
  } catch (const Qel::CInternalError&) {
    // Caught ahead of the general handler so that an internal error goes on to the caller and does
    // not end as a mere warning.
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
}

void CTemplateTextBlockRecognitionPage::WriteCharacterSettings(
    const Qel::CArray<Qel::CPtr<ITextRecognitionParams>>& params) const {
  if (!m_markingDefined && !m_cellsDefined && !m_option1Defined && !m_option2Defined && !m_caseDefined) return;
  for (const Qel::CPtr<ITextRecognitionParams>& p : params) {
    if (m_markingDefined) p->SetMarkingType(int(m_marking));
    // The count needs a common marking above 10: a marking of 11 takes the page's count, one of 10
    // or less leaves the stored count alone.
    if (m_markingDefined && m_cellsDefined && IsCellMarking(m_marking)) p->SetCellCount(m_cells);
    if (m_option1Defined) p->SetTextOption1(m_option1);
    if (m_option2Defined) p->SetTextOption2(m_option2);
    if (m_caseDefined) p->SetCharacterCase(int(m_case));
  }
}
