/*
 * Merges the settings of several edited objects into one value and one defined flag per control,
 * passes them through the page's controls and writes back what is defined. A page fills the list
 * with Init, calls Load and then Exchange to show the values, and lets UpdateUI follow the check
 * boxes as they stand. After a saving Exchange the writing step puts the values on each object. A
 * value left undecided keeps what each object had, so one page can edit objects that differ.
 */
#include "Dialogs/Settings/RecognitionOptionGroups.h"

#include <algorithm>

#include "Dialogs/Settings/MultipleSelectionExchange.h"
#include "Dialogs/Settings/SettingsPage.h"

#include "QelError.h"
#include "QelMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QWidget>

using namespace FormsController;
using namespace Wex;

namespace {

struct COrientationEntry {
  int item;
  const char* key;
};
// The list's entries in their order; the item data is the list's own, the engine's codes differ (below).
const COrientationEntry OrientationEntries[] = {
    {0, "MSG_SH_NORMAL_ORIENTATION"},
    {1, "MSG_SH_UPDOWN_ORIENTATION"},
    {2, "MSG_SH_DOWNUP_ORIENTATION"},
};

// Used for control states: a missing control counts as unchecked, and so does a partly checked
// box, since only Qt::Checked passes.
bool IsGroupBoxChecked(const CWindow& page, UINT id) {
  auto* box = qobject_cast<QCheckBox*>(page.GetDlgItem(id));
  return box && box->checkState() == Qt::Checked;
}

// The overload for an exchange insists on the control, because the answer decides which values are
// read from the page.
bool IsGroupBoxChecked(CDataExchange& dx, UINT id) {
  auto* box = qobject_cast<QCheckBox*>(dx.PrepareCtrl(id));
  if (!box) Qel::GenerateInternalError();
  return box->checkState() == Qt::Checked;
}

void EnableGroupControl(CWindow& page, UINT id, bool on) {
  if (QWidget* control = page.GetDlgItem(id)) control->setEnabled(on);
}

}  // namespace

// ---------------------------------------------------------------------------------------------- preprocessing

int CImagePreprocessingGroup::OrientationItemOf(int engineCode) {
  // Two engine codes share entry 0, so settings with TO_Normal and TO_UpsideDown count as agreeing
  // when Load compares entries instead of codes.
  switch (engineCode) {
  case FormLayout::TO_Normal:
  case FormLayout::TO_UpsideDown:
    return 0;
  case FormLayout::TO_UpDown:
    return 1;
  case FormLayout::TO_DownUp:
    return 2;
  default:
    return 0;
  }
}

int CImagePreprocessingGroup::EngineCodeOf(std::intptr_t item) {
  switch (item) {
  case 1:
    return FormLayout::TO_UpDown;
  case 2:
    return FormLayout::TO_DownUp;
  default:
    return FormLayout::TO_Normal;
  }
}

// Has to run before the first loading Exchange, which finds the entry to select by its item data.
// Clearing first keeps a second call from doubling the entries.
void CImagePreprocessingGroup::Init(CWindow& page) const {
  if (!m_withOrientation) return;
  auto* combo = qobject_cast<QComboBox*>(page.GetDlgItem(IDC_ORIENTATION));
  if (!combo) Qel::GenerateInternalError();
  combo->clear();
  for (const COrientationEntry& entry : OrientationEntries)
    combo->addItem(Qel::GetMessageText(entry.key).Q(), entry.item);
}

// Takes the first object as the reference and clears a flag as soon as a later object differs from
// it. Amounts 0, 12 and -1 leave enabled and given undefined, while amount becomes 12 and stays
// defined, because only positive amounts are compared with each other.
void CImagePreprocessingGroup::Load(const Qel::CArray<Qel::CPtr<FormLayout::IImageProcessingParams>>& params) {
  if (params.IsEmpty()) Qel::GenerateInternalError();
  const FormLayout::IImageProcessingParams& first = *params[0];
  const int a = first.GetPreprocessAmount();
  enabled = a != 0;
  given = a > 0;
  enabledDefined = givenDefined = amountDefined = option1Defined = option2Defined = orientationDefined = true;
  // Stays at the minimum when no object has a given amount, so that the field shows a value in
  // range once the user asks for a given amount.
  amount = MinAmount;
  bool amountSeen = false;
  if (a > 0) {
    amount = a;
    amountSeen = true;
  }
  option1 = first.GetPreprocessOption1();
  option2 = first.GetPreprocessOption2();
  orientation = OrientationItemOf(first.GetTextOrientation());
  for (int i = 1; i < params.GetSize(); ++i) {
    const FormLayout::IImageProcessingParams& p = *params[i];
    const int other = p.GetPreprocessAmount();
    if ((other != 0) != enabled) enabledDefined = false;
    if ((other > 0) != given) givenDefined = false;
    if (other > 0) {
      // The first positive amount found becomes the reference, whichever object it comes from;
      // with 12 and then 15, amount stays 12 and turns undefined.
      if (!amountSeen) {
        amount = other;
        amountSeen = true;
      } else if (other != amount) {
        amountDefined = false;
      }
    }
    if (p.GetPreprocessOption1() != option1) option1Defined = false;
    if (p.GetPreprocessOption2() != option2) option2Defined = false;
    if (OrientationItemOf(p.GetTextOrientation()) != orientation) orientationDefined = false;
  }
}

// Loading fills every control, even those about to be disabled. Otherwise the amount is read only
// under two checked boxes, so text in a disabled field can't block the page and the loaded amount
// is kept.
void CImagePreprocessingGroup::Exchange(CDataExchange& dx) {
  CImagePreprocessingGroup& self = *this;
  if (m_withOrientation) ExchangeMultiListData(dx, IDC_ORIENTATION, self.orientation, self.orientationDefined);
  ExchangeMultiCheck(dx, IDC_ENABLED, self.enabled, self.enabledDefined);
  // Asks the control and not `enabled`, because ExchangeMultiCheck stores nothing while validating
  // and the member may still hold the loaded value.
  if (dx.IsLoading() || IsGroupBoxChecked(dx, IDC_ENABLED)) {
    ExchangeMultiCheck(dx, IDC_GIVEN, self.given, self.givenDefined);
    if (dx.IsLoading() || IsGroupBoxChecked(dx, IDC_GIVEN))
      DDX_MultipleSelectionInt(dx, IDC_AMOUNT, self.amount, self.amountDefined, MinAmount, MaxAmount);
  }
  ExchangeMultiCheck(dx, IDC_OPTION1, self.option1, self.option1Defined);
  ExchangeMultiCheck(dx, IDC_OPTION2, self.option2, self.option2Defined);
}

// An undecided enabling box disables the given box and the amount just as an unchecked one does,
// which matches what Exchange reads.
void CImagePreprocessingGroup::UpdateUI(CWindow& page, bool own) const {
  const bool on = own && IsGroupBoxChecked(page, IDC_ENABLED);
  EnableGroupControl(page, IDC_ENABLED, own);
  EnableGroupControl(page, IDC_GIVEN, on);
  EnableGroupControl(page, IDC_AMOUNT, on && IsGroupBoxChecked(page, IDC_GIVEN));
  EnableGroupControl(page, IDC_OPTION1, own);
  EnableGroupControl(page, IDC_OPTION2, own);
  if (m_withOrientation) EnableGroupControl(page, IDC_ORIENTATION, own);
}

// Load sets the orientation flag even for a group without the orientation list, so the flag counts
// only together with m_withOrientation.
bool CImagePreprocessingGroup::IsAnyDefined() const {
  return amountDefined || enabledDefined || givenDefined || option1Defined || option2Defined ||
         (m_withOrientation && orientationDefined);
}

// Settles the three values in turn, each undecided one falling back on what `current` says. With
// enabled undecided, given checked and amount 12, a current 0 stays 0 and a current -1 becomes 12.
// With the amount undecided as well, 20 stays 20 and -1 becomes 1.
int CImagePreprocessingGroup::NewAmount(int current) const {
  const bool on = enabledDefined ? enabled : current != 0;
  if (!on) return 0;
  const bool manual = givenDefined ? given : current > 0;
  if (!manual) return -1;
  // A setting switched to a given amount that had none takes the page's, which starts at the least.
  if (amountDefined) return amount;
  return current > 0 ? current : MinAmount;
}

// The amount is always set, since NewAmount already folds the undecided cases into the copy's own
// value; the other values are skipped when undecided.
void CImagePreprocessingGroup::WriteTo(FormLayout::IImageProcessingParams& copy) const {
  copy.SetPreprocessAmount(NewAmount(copy.GetPreprocessAmount()));
  if (option1Defined) copy.SetPreprocessOption1(option1);
  if (option2Defined) copy.SetPreprocessOption2(option2);
  if (m_withOrientation && orientationDefined) copy.SetTextOrientation(EngineCodeOf(orientation));
}

// ---------------------------------------------------------------------------------------------- usage box

void CUsageBox::Load(const Qel::CArray<Qel::CPtr<ITemplateNode>>& fields) {
  if (fields.IsEmpty()) Qel::GenerateInternalError();
  // A field without settings counts as read here, whereas Write treats it as an internal error.
  const auto unreadOf = [](ITemplateNode* field) {
    const Qel::CPtr<ITemplateNodeSettings> settings = GetTemplateNodeSettings(field);
    return settings && settings->GetUsageCode() == FUC_NotRecognized;
  };
  defined = true;
  // Service fields alone are never read: they show as left unread (their page is read-only). Beside other fields
  // one counts as read, and the box never changes its code.
  const auto service = [](const Qel::CPtr<ITemplateNode>& f) { return IsServiceField(f.Get()); };
  if (std::all_of(fields.begin(), fields.end(), service)) {
    unread = true;
    return;
  }
  // One read and one unread field give defined == false; `unread` then keeps the first field's
  // state, which LoadCheck ignores.
  unread = unreadOf(fields[0].Get());
  for (int i = 1; i < fields.GetSize(); ++i)
    if (unreadOf(fields[i].Get()) != unread) defined = false;
}

void CUsageBox::Exchange(CDataExchange& dx) { ExchangeMultiCheck(dx, IDC_USAGE, unread, defined); }

// Reads the box as it stands, because `unread` changes only when the page saves.
bool CUsageBox::IsOwn(const CWindow& page) {
  auto* box = qobject_cast<QCheckBox*>(page.GetDlgItem(IDC_USAGE));
  if (!box) Qel::GenerateInternalError();
  return box->checkState() == Qt::Unchecked;
}

void CUsageBox::Write(const Qel::CArray<Qel::CPtr<ITemplateNode>>& fields) const {
  // An undecided box leaves the usage code of every field alone.
  if (!defined) return;
  for (const Qel::CPtr<ITemplateNode>& field : fields) {
    const Qel::CPtr<ITemplateNodeSettings> settings = GetTemplateNodeSettings(field.Get());
    if (!settings) Qel::GenerateInternalError();
    // The box speaks of read or unread fields; a service field is neither and stays what it is.
    if (settings->GetUsageCode() == FUC_Service) continue;
    settings->SetUsageCode(unread ? FUC_NotRecognized : FUC_Recognized);
  }
}
