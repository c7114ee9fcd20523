/*
 * Offers the engine's rule types for a definition and keeps the one picked. The constructor
 * obtains the engine's rule support and works out whether Russian types apply, OnInitDialog fills
 * the list, and DoDataExchange carries the selection to and from m_selected. OnOK and OnCancel
 * release the support object, and OnInitDialog raises an internal error without it, so a dialog
 * object serves one run.
 */
#include "Dialogs/Common/SelectRuleTypeDialog.h"

#include "Linvo.h"
#include "QelError.h"
#include "QelObject.h"
#include "WexControls.h"

using namespace FormsController;

WEX_MESSAGE_MAP(CSelectRuleTypeDialog, Wex::CDialog,
                {Wex::MapControl(Wex::LBN_DBLCLK, CSelectRuleTypeDialog::IDC_TYPES,
                                 &CSelectRuleTypeDialog::OnDoubleClick)})

namespace {

// A definition is read in Russian when Russian is its first recognition language.
bool IsRussianDefinition(IDocumentTemplate* definition) {
  static const Linvo::TLanguageId russian = Linvo::Languages::GetId("Russian");
  const Qel::CArray<uint16_t> languages = definition->GetRecognitionLanguages();
  return !languages.IsEmpty() && languages[0] == russian;
}

}  // namespace

CSelectRuleTypeDialog::CSelectRuleTypeDialog(Wex::HWND parent, IDocumentTemplate* definition)
    : Wex::CDialog("IDD_SH_RULEDEF_TYPE"), m_parent(parent) {
  if (!definition) Qel::GenerateInternalError();
  m_support = Qel::CreateObject<IRulesSupport>("Pellomar7Controller.RulesSupport");
  if (!m_support) Qel::GenerateInternalError();
  m_russian = IsRussianDefinition(definition);
}

CSelectRuleTypeDialog::~CSelectRuleTypeDialog() = default;

int& CSelectRuleTypeDialog::LastChosenIndex() {
  static int last = 0;
  return last;
}

// The hiding flags win over the language: a type with RTF_RussianOnly and RTF_Internal stays
// hidden even for a Russian definition.
bool CSelectRuleTypeDialog::IsListed(int flags, bool russian) {
  if (flags & (RTF_NotListed | RTF_Internal)) return false;
  return !(flags & RTF_RussianOnly) || russian;
}

bool CSelectRuleTypeDialog::OnInitDialog() {
  Wex::CListBox list;
  if (!m_support || !list.Attach(GetDlgItem(IDC_TYPES))) Qel::GenerateInternalError();
  list.ResetContent();
  for (int i = 0; i < m_support->GetRuleTypeCount(); ++i) {
    Qel::CPtr<IRuleType> type = m_support->GetRuleType(i);
    if (!type || !IsListed(type->GetFlags(), m_russian)) continue;
    // The engine's index goes along as item data, because skipped types make rows and indexes
    // differ: with type 1 hidden, type 2 no longer has row 2.
    list.SetItemData(list.AddString(type->GetTitle()), i);
  }
  const int last = LastChosenIndex();
  if (last >= 0 && last < list.GetCount()) m_selected = last;
  list.Detach();
  return Wex::CDialog::OnInitDialog();
}

void CSelectRuleTypeDialog::DoDataExchange(Wex::CDataExchange& dx) {
  std::intptr_t value = m_selected;
  dx.ListData(IDC_TYPES, value);
  // With no entry selected the index keeps what it was.
  if (value >= 0) m_selected = value;
}

void CSelectRuleTypeDialog::OnOK() {
  if (!ValidateData() || !SaveData()) return;
  LastChosenIndex() = int(m_selected);
  // The type must be fetched before m_support is released. Failed validation or saving returns
  // earlier and leaves the dialog open.
  m_chosen = m_support->GetRuleType(int(m_selected));
  m_support = nullptr;
  CloseDialog(Qel::IDOK);
}

void CSelectRuleTypeDialog::OnCancel() {
  Wex::CDialog::OnCancel();
  m_support = nullptr;
}

void CSelectRuleTypeDialog::OnDoubleClick() { OnOK(); }
