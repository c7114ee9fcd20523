/*
 * Builds the property pages for barcode fields and anchor barcode blocks, the dialog for a custom
 * set of barcode types, and the page for a barcode field's maximum length and error treatment. A
 * page can edit several objects at once: loading takes the first object's values and clears a
 * flag, or a mask bit, where a later object differs, and writing leaves such mixed values as each
 * object has them. Control values reach the members in DoDataExchange and the objects only in
 * Apply, after validation and saving have succeeded. The two recognition pages share their
 * handling of types, orientation and preprocessing through CBarcodeReadingValues, whose custom
 * type set the dialog edits directly.
 */
#include "Dialogs/SettingsPages/BarcodePages.h"

#include "EngineDataTypes.h"

#include "QelError.h"
#include "QelMessage.h"
#include "WexApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

using namespace FormsController;
using namespace Wex;

namespace {

inline constexpr const char* BarcodeRecognitionPageName = "Pellomar.Shell.BarcodeTemplateFieldRecognitionPage";
inline constexpr const char* BarcodeDataTypePageName = "Pellomar.Shell.BarcodeTemplateFieldDataTypePage";
inline constexpr const char* AnchorBarcodePageName = "Pellomar.Shell.AnchorBarcodeTemplateBlockRecognitionPage";

struct CBarcodeOrientationEntry {
  int value;
  const char* key;
};

// The order here is the order of the orientation list on the page; the value, not the position, is
// what gets stored.
const CBarcodeOrientationEntry Orientations[] = {
    {BO_Auto, "MSG_SH_AUTODETECT"},       {BO_LeftToRight, "MSG_SH_LEFT_TO_RIGHT"},
    {BO_DownToTop, "MSG_SH_DOWN_TO_TOP"}, {BO_RightToLeft, "MSG_SH_RIGHT_TO_LEFT"},
    {BO_TopToDown, "MSG_SH_TOP_TO_DOWN"},
};

// For controls the page cannot work without: a missing control, or one that is not a combo box,
// raises an internal error.
QComboBox* PageCombo(const CWindow& page, UINT id) {
  auto* combo = qobject_cast<QComboBox*>(page.GetDlgItem(id));
  if (!combo) Qel::GenerateInternalError();
  return combo;
}

// A row's types as the custom entry starts from them: a field on one row's set starts from the automatic types.
uint32_t CustomStart(uint32_t types) {
  return FindBarcodeTypeIndex(types) == kCustomBarcodeTypeIndex ? types : GetAutodetectBarcodeTypes();
}

// A control that the dialog does not have is skipped without an error.
void Enable(CWindow& page, UINT id, bool on) {
  if (QWidget* control = page.GetDlgItem(id)) control->setEnabled(on);
}

Qel::CPtr<IFieldDataTypeParams> BarcodeDataTypeOf(ITemplateNode* field) {
  Qel::CPtr<IFieldDataTypeParams> type = field->GetDataTypeParams();
  if (!type) Qel::GenerateInternalError();
  return type;
}

// The result 0 means that the field's length is not limited.
int MaxLengthOf(ITemplateNode* field) {
  const Qel::CPtr<ITextValueDef> text = BarcodeDataTypeOf(field)->GetTextValueDef();
  if (!text) Qel::GenerateInternalError();
  return text->GetMaxLength();
}

}  // namespace

void RegisterBarcodePages() {
  // A name that is already registered is skipped, so calling this again does not register a page
  // twice.
  if (!Qel::IsRegisteredClassName(BarcodeRecognitionPageName))
    Qel::RegisterCreateObjectFunction(BarcodeRecognitionPageName, [] {
      return static_cast<Qel::IObject*>(new CBarcodeTemplateFieldRecognitionPage);
    });
  if (!Qel::IsRegisteredClassName(BarcodeDataTypePageName))
    Qel::RegisterCreateObjectFunction(BarcodeDataTypePageName,
                                      [] { return static_cast<Qel::IObject*>(new CBarcodeFieldDataTypePage); });
  if (!Qel::IsRegisteredClassName(AnchorBarcodePageName))
    Qel::RegisterCreateObjectFunction(AnchorBarcodePageName, [] {
      return static_cast<Qel::IObject*>(new CAnchorBarcodeTemplateBlockRecognitionPage);
    });
}

// Returns the text of the refusal, or an empty string when the set can be stored. The empty set is
// refused first; otherwise one pair of types that cannot be told apart is enough to refuse. The
// flag only picks the wording for a field or a block.
Qel::CUnicodeString CheckCustomBarcodeTypes(uint32_t types, bool forField, const Qel::CUnicodeString& identification) {
  if (types == 0)
    return Qel::CMessage(
        forField ? "MSG_SH_NO_BARCODE_TYPES_SELECTED_FOR_FIELD" : "MSG_SH_NO_BARCODE_TYPES_SELECTED_FOR_BLOCK",
        identification);
  if (const std::optional<CBarcodeTypePair> pair = FindIndistinguishableBarcodeTypes(types))
    return Qel::CMessage(forField ? "MSG_SH_NO_BARCODE_TYPES_INDISTINGUISHABLE_FOR_FIELD"
                                  : "MSG_SH_NO_BARCODE_TYPES_INDISTINGUISHABLE_FOR_BLOCK",
                         Qel::GetMessageText(BarcodeTypeMessageKey(pair->second)),
                         Qel::GetMessageText(BarcodeTypeMessageKey(pair->first)), identification);
  return {};
}

// ---------------------------------------------------------------------------------------------- the types dialog

const CSelectBarcodeTypesDialog::CBox CSelectBarcodeTypesDialog::Boxes[22] = {
    {1193, BCT_Code39},  {1194, BCT_CheckCode39}, {1195, BCT_Interleaved25}, {1196, BCT_CheckInterleaved25},
    {1197, BCT_EAN13},   {1198, BCT_EAN8},        {1199, BCT_Code128},       {1200, BCT_PDF417},
    {1201, BCT_IATA25},  {1202, BCT_Codabar},     {1212, BCT_CheckCodabar},  {1203, BCT_UPCA},
    {1204, BCT_UPCE},    {1205, BCT_UCC128},      {1206, BCT_Code93},        {1207, BCT_Industrial25},
    {1208, BCT_Postnet}, {1209, BCT_Matrix25},    {1210, BCT_Patch},         {1211, BCT_Code39NoAsterisk},
    {2126, BCT_Aztec},   {2261, BCT_DataMatrix},
};

WEX_MESSAGE_MAP(CSelectBarcodeTypesDialog, CDialog,
                {MapControl(BN_CLICKED, CSelectBarcodeTypesDialog::IDC_CLEAR, &CSelectBarcodeTypesDialog::OnClear)})

CSelectBarcodeTypesDialog::CSelectBarcodeTypesDialog(CBarcodeTypeSet* set, bool forField,
                                                     const Qel::CUnicodeString& identification)
    : CDialog("IDD_SH_BARCODE_TYPES"), m_set(set), m_forField(forField), m_identification(identification) {
  // The dialog works on the caller's set through this pointer, so the set must stay alive as long
  // as the dialog does.
  if (!set) Qel::GenerateInternalError();
}

void CSelectBarcodeTypesDialog::DoDataExchange(CDataExchange& dx) {
  for (const CBox& box : Boxes) ExchangeMultiFlagCheck(dx, box.id, m_set->types, box.bit, m_set->mask);
  if (!dx.IsValidating()) return;
  // The set the boxes make, checked the way it would be stored; the caller's set changes only on OK.
  const CBarcodeTypeSet kept = *m_set;
  // Saving into the set itself runs the very conversion that OK will run, mixed boxes included.
  // The result is copied out and the kept set put back before the check, so neither a refusal nor
  // a later cancel leaves a trace in the caller's set.
  CDataExchange store(this, CDataExchange::Save);
  for (const CBox& box : Boxes) ExchangeMultiFlagCheck(store, box.id, m_set->types, box.bit, m_set->mask);
  const uint32_t types = m_set->types;
  *m_set = kept;
  const Qel::CUnicodeString refusal = CheckCustomBarcodeTypes(types, m_forField, m_identification);
  if (!refusal.IsEmpty()) dx.Fail(Boxes[0].id, refusal, false);
}

// Changes the boxes only; the set follows when the dialog is saved. The third state is switched
// off first, so a box that was mixed becomes plainly off for all objects and further clicks just
// toggle it between on and off.
void CSelectBarcodeTypesDialog::OnClear() {
  for (const CBox& box : Boxes) {
    if (auto* check = qobject_cast<QCheckBox*>(GetDlgItem(box.id))) check->setTristate(false);
    CheckDlgButton(box.id, BST_UNCHECKED);
  }
}

// ---------------------------------------------------------------------------------------------- reading values

void CBarcodeReadingValues::Init(CWindow& page) const {
  // Each entry carries its row number or orientation value as item data, stored as qlonglong and
  // read back with toLongLong, so the exchange does not depend on list positions. Clearing first
  // keeps a repeated call from doubling the entries.
  QComboBox* types = PageCombo(page, IDC_TYPE);
  types->clear();
  for (int i = 0; i < kBarcodeTypeRowCount; ++i)
    types->addItem(Qel::GetMessageText(BarcodeTypeMessageKey(i)).Q(), qlonglong(i));
  QComboBox* orientations = PageCombo(page, IDC_ORIENTATION);
  orientations->clear();
  for (const CBarcodeOrientationEntry& entry : Orientations)
    orientations->addItem(Qel::GetMessageText(entry.key).Q(), qlonglong(entry.value));
  preprocessing.Init(page);
}

// Without parameters the values stay as they were. Otherwise the first object supplies every value
// and the others can only clear flags and mask bits, so the result for a mixed selection depends
// on which object comes first.
void CBarcodeReadingValues::Load(const CParams& params) {
  if (params.IsEmpty()) return;
  const uint32_t first = params[0]->GetBarcodeTypes();
  typeIndex = FindBarcodeTypeIndex(first);
  typeIndexDefined = true;
  custom.types = CustomStart(first);
  custom.mask = 0xFFFFFFFF;
  orientation = params[0]->GetBarcodeOrientation();
  orientationDefined = true;
  for (int i = 1; i < params.GetSize(); ++i) {
    const uint32_t types = params[i]->GetBarcodeTypes();
    // Two different custom sets still count as the same row here; their differences show only in
    // the mask.
    if (FindBarcodeTypeIndex(types) != typeIndex) typeIndexDefined = false;
    // A mask bit stays set only while every object agrees on that type. With custom sets 011 and
    // 110 the difference is 101, so only the middle of these three bits stays set and the other
    // two types show as mixed. An object on one row's set is compared by the automatic types, not
    // by its own.
    custom.mask &= ~(custom.types ^ CustomStart(types));
    if (params[i]->GetBarcodeOrientation() != orientation) orientationDefined = false;
  }
  preprocessing.LoadFrom(params);
}

// Reads the list as it stands on the page, because typeIndex follows only when the data is saved.
// No selection, as with objects on different rows, gives the value for a multiple selection.
std::intptr_t CBarcodeReadingValues::SelectedTypeIndex(const CWindow& page) {
  const QComboBox* combo = qobject_cast<QComboBox*>(page.GetDlgItem(IDC_TYPE));
  if (!combo || combo->currentIndex() < 0) return MultipleSelectionItemData;
  return std::intptr_t(combo->currentData().toLongLong());
}

void CBarcodeReadingValues::Exchange(CDataExchange& dx) {
  ExchangeMultiListData(dx, IDC_TYPE, typeIndex, typeIndexDefined);
  ExchangeMultiListData(dx, IDC_ORIENTATION, orientation, orientationDefined);
  preprocessing.Exchange(dx);
}

// The row comes from the list, but the set comes from the member, which the types dialog has
// already updated. That dialog refuses an empty set, so this catches one that came in another way,
// for instance loaded from the first object.
void CBarcodeReadingValues::Validate(CDataExchange& dx, const CWindow& page) const {
  if (dx.IsValidating() && SelectedTypeIndex(page) == kCustomBarcodeTypeIndex && custom.types == 0)
    dx.Fail(IDC_TYPE, Qel::GetMessageText("MSG_SH_NO_BARCODE_TYPES_SELECTED"));
}

void CBarcodeReadingValues::UpdateUI(CWindow& page, bool own) const {
  Enable(page, IDC_TYPE, own);
  Enable(page, IDC_ORIENTATION, own);
  // The button follows the selected row, so the custom set can be edited only while the custom row
  // is the one chosen.
  Enable(page, IDC_CUSTOM, own && SelectedTypeIndex(page) == kCustomBarcodeTypeIndex);
  preprocessing.UpdateUI(page, own);
}

// Stores only what is defined; an undefined type row or orientation leaves each object's own value
// alone. A row below the custom one writes its fixed flags, the custom row is merged object by
// object, and an index outside these raises an internal error.
void CBarcodeReadingValues::Write(const CParams& params) const {
  if (typeIndexDefined)
    for (const Qel::CPtr<IBarcodeRecognitionParams>& p : params) {
      if (typeIndex >= 0 && typeIndex < kCustomBarcodeTypeIndex) {
        p->SetBarcodeTypes(BarcodeTypeFlags(int(typeIndex)));
        continue;
      }
      if (typeIndex != kCustomBarcodeTypeIndex) Qel::GenerateInternalError();
      // The bits the objects agreed on take the page's value; the others stay each object's own.
      const uint32_t current = CustomStart(p->GetBarcodeTypes());
      // Take sets 011 and 110, where only the middle bit is agreed. If the user clears that type,
      // the first object gets 001 and the second 100, provided both bits are among the single
      // types: each keeps its own mixed bits and loses the shared one.
      const uint32_t types = ((current & ~custom.mask) | (custom.types & custom.mask)) & kSingleBarcodeTypes;
      // The merge can be empty for one object though the page's set is not. With sets 011 and 010,
      // clearing the shared middle type leaves the second object nothing, and it then keeps its
      // types unchanged.
      if (types) p->SetBarcodeTypes(types);
    }
  if (orientationDefined)
    for (const Qel::CPtr<IBarcodeRecognitionParams>& p : params) {
      if (!IsBarcodeOrientation(int(orientation))) Qel::GenerateInternalError();
      p->SetBarcodeOrientation(int(orientation));
    }
  preprocessing.Write(params);
}

// ---------------------------------------------------------------------------------------------- field page

WEX_MESSAGE_MAP(
    CBarcodeTemplateFieldRecognitionPage, CTemplateFieldRecognitionPage<IBarcodeRecognitionParams>,
    {MapControl(BN_CLICKED, CBarcodeTemplateFieldRecognitionPage::IDC_CUSTOM,
                &CBarcodeTemplateFieldRecognitionPage::OnCustomTypes),
     MapControl(CBN_SELCHANGE, CBarcodeTemplateFieldRecognitionPage::IDC_TYPE,
                &CBarcodeTemplateFieldRecognitionPage::OnTypeChanged),
     MapControl(BN_CLICKED, CUsageBox::IDC_USAGE, &CBarcodeTemplateFieldRecognitionPage::DoUpdateUI),
     MapControl(BN_CLICKED, CImagePreprocessingGroup::IDC_ENABLED, &CBarcodeTemplateFieldRecognitionPage::DoUpdateUI),
     MapControl(BN_CLICKED, CImagePreprocessingGroup::IDC_GIVEN, &CBarcodeTemplateFieldRecognitionPage::DoUpdateUI)})

CBarcodeTemplateFieldRecognitionPage::CBarcodeTemplateFieldRecognitionPage()
    : CTemplateFieldRecognitionPage<IBarcodeRecognitionParams>("IDD_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_BARCODE") {}

bool CBarcodeTemplateFieldRecognitionPage::OnInitDialog() {
  // The lists must have their entries before the base class goes on, since a value can be selected
  // only if its entry exists.
  m_values.Init(*this);
  return CTemplateFieldRecognitionPage<IBarcodeRecognitionParams>::OnInitDialog();
}

void CBarcodeTemplateFieldRecognitionPage::LoadFromObjects() {
  if (GetEditedObjects().IsEmpty()) return;
  m_usage.Load(GetEditedObjects());
  m_values.Load(GetRecognitionParamsList());
}

void CBarcodeTemplateFieldRecognitionPage::DoDataExchange(CDataExchange& dx) {
  m_usage.Exchange(dx);
  // Fields left unread keep the rest as loaded.
  if (dx.IsLoading() || CUsageBox::IsOwn(*this)) m_values.Exchange(dx);
  // Checked also while the fields are left unread: a set of no type is never stored.
  m_values.Validate(dx, *this);
}

void CBarcodeTemplateFieldRecognitionPage::DoUpdateUI() {
  CTemplateFieldRecognitionPage<IBarcodeRecognitionParams>::DoUpdateUI();
  // A read-only page keeps the state the base class gave its controls; going on would enable some
  // of them again.
  if (IsReadOnly()) return;
  Enable(*this, CUsageBox::IDC_USAGE, !GetEditedObjects().IsEmpty());
  m_values.UpdateUI(*this, CUsageBox::IsOwn(*this));
}

// Names the first field only, also when several are edited; the text goes into the dialog's
// refusal messages.
Qel::CUnicodeString CBarcodeTemplateFieldRecognitionPage::Identification() const {
  const Qel::CArray<Qel::CPtr<ITemplateNode>>& fields = GetEditedObjects();
  return fields.IsEmpty() ? Qel::CUnicodeString() : fields[0]->GetName();
}

// The dialog changes the page's custom set in place on OK, but the fields get it only through
// Apply. Cancel leaves both the set and the modified state as they were.
void CBarcodeTemplateFieldRecognitionPage::OnCustomTypes() {
  CSelectBarcodeTypesDialog dialog(&m_values.custom, true, Identification());
  if (dialog.DoModal(GetSafeHwnd()) != Qel::IDOK) return;
  SetModified(true);
}

bool CBarcodeTemplateFieldRecognitionPage::Apply() {
  if (GetEditedObjects().IsEmpty()) return true;
  if (!ValidateData() || !SaveData()) return false;
  const CWaitCursor wait(Qel::GetMessageText("MSG_SH_TEMPLATE_BLOCK_SAVE"));
  try {
    m_usage.Write(GetEditedObjects());
    // Runs whatever the usage is. When the fields do not use their own values, the controls were
    // not read and the members still hold the earlier values, which is why validation also checks
    // the custom set in that case.
    m_values.Write(GetRecognitionParamsList());
    return true;
  } catch (const Qel::CInternalError&) {
    // This handler has to stand before the general one: an internal error goes on to the caller,
    // while other errors are shown as a warning and make Apply return false.
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
}

// ---------------------------------------------------------------------------------------------- block page

WEX_MESSAGE_MAP(CAnchorBarcodeTemplateBlockRecognitionPage, CTemplateBlockRecognitionPage<IBarcodeRecognitionParams>,
                {MapControl(BN_CLICKED, CAnchorBarcodeTemplateBlockRecognitionPage::IDC_CUSTOM,
                            &CAnchorBarcodeTemplateBlockRecognitionPage::OnCustomTypes),
                 MapControl(CBN_SELCHANGE, CAnchorBarcodeTemplateBlockRecognitionPage::IDC_TYPE,
                            &CAnchorBarcodeTemplateBlockRecognitionPage::OnTypeChanged),
                 MapControl(BN_CLICKED, CImagePreprocessingGroup::IDC_ENABLED,
                            &CAnchorBarcodeTemplateBlockRecognitionPage::DoUpdateUI),
                 MapControl(BN_CLICKED, CImagePreprocessingGroup::IDC_GIVEN,
                            &CAnchorBarcodeTemplateBlockRecognitionPage::DoUpdateUI)})

CAnchorBarcodeTemplateBlockRecognitionPage::CAnchorBarcodeTemplateBlockRecognitionPage()
    : CTemplateBlockRecognitionPage<IBarcodeRecognitionParams>("IDD_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_BARCODE") {}

Qel::CPtr<IBarcodeRecognitionParams> CAnchorBarcodeTemplateBlockRecognitionPage::FindBlockRecognitionParams(
    ITemplateBlock* block) const {
  return GetBlockBarcodeRecognitionParams(block);
}

bool CAnchorBarcodeTemplateBlockRecognitionPage::OnInitDialog() {
  m_values.Init(*this);
  return CTemplateBlockRecognitionPage<IBarcodeRecognitionParams>::OnInitDialog();
}

// Needs no check for an empty selection, because loading from an empty list changes nothing.
void CAnchorBarcodeTemplateBlockRecognitionPage::LoadFromObjects() { m_values.Load(GetRecognitionParamsList()); }

void CAnchorBarcodeTemplateBlockRecognitionPage::DoDataExchange(CDataExchange& dx) {
  m_values.Exchange(dx);
  m_values.Validate(dx, *this);
}

void CAnchorBarcodeTemplateBlockRecognitionPage::DoUpdateUI() {
  CTemplateBlockRecognitionPage<IBarcodeRecognitionParams>::DoUpdateUI();
  if (IsReadOnly()) return;
  // A block has no usage of its own.
  Enable(*this, CUsageBox::IDC_USAGE, false);
  m_values.UpdateUI(*this, true);
}

Qel::CUnicodeString CAnchorBarcodeTemplateBlockRecognitionPage::Identification() const {
  const Qel::CArray<Qel::CPtr<ITemplateBlock>>& blocks = GetEditedObjects();
  if (blocks.IsEmpty()) return {};
  // Blocks have no number of their own: the block's id names it, as on its general page.
  return Qel::CUnicodeString(QString::number(blocks[0]->GetId()));
}

void CAnchorBarcodeTemplateBlockRecognitionPage::OnCustomTypes() {
  CSelectBarcodeTypesDialog dialog(&m_values.custom, false, Identification());
  if (dialog.DoModal(GetSafeHwnd()) != Qel::IDOK) return;
  SetModified(true);
}

// Works as on the field page, but without a usage to write first: a block's values are always read
// from the controls and stored.
bool CAnchorBarcodeTemplateBlockRecognitionPage::Apply() {
  if (GetEditedObjects().IsEmpty()) return true;
  if (!ValidateData() || !SaveData()) return false;
  const CWaitCursor wait(Qel::GetMessageText("MSG_SH_TEMPLATE_BLOCK_SAVE"));
  try {
    m_values.Write(GetRecognitionParamsList());
    return true;
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
}

// ---------------------------------------------------------------------------------------------- data-type page

WEX_MESSAGE_MAP(CBarcodeFieldDataTypePage, CSettingsItemPage<ITemplateNode>,
                {MapControl(BN_CLICKED, CBarcodeFieldDataTypePage::IDC_HAS_LENGTH,
                            &CBarcodeFieldDataTypePage::OnLengthBox)})

CBarcodeFieldDataTypePage::CBarcodeFieldDataTypePage()
    : CSettingsItemPage<ITemplateNode>("IDD_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_BARCODE") {}

// Accepts a selected object only if it leads to a barcode field that has both recognition and
// data-type parameters; otherwise the result is empty. The data-type check matters because loading
// raises an internal error for a field without them. The field is returned, not the object that
// was selected.
Qel::CPtr<Qel::IObject> CBarcodeFieldDataTypePage::GetEditedObject(Qel::IObject* selected) {
  const Qel::CPtr<ITemplateNode> field = FieldOfSelectedObject(selected);
  if (!field || field->GetType() != TNT_Barcode || !GetBarcodeRecognitionParams(field.Get()) ||
      !field->GetDataTypeParams())
    return {};
  return Qel::CPtr<Qel::IObject>(field.Get());
}

Qel::CPtr<Qel::IObject> CBarcodeFieldDataTypePage::GetNotifySource(ITemplateNode* field) {
  return FieldNotifySource(field);
}

// The fields are read again on every load, so that a change made elsewhere shows (also in the length box).
void CBarcodeFieldDataTypePage::LoadFromObjects() {
  const Qel::CArray<Qel::CPtr<ITemplateNode>>& fields = GetEditedObjects();
  if (fields.IsEmpty()) Qel::GenerateInternalError();
  // The first field's length and setting are the reference, and they stay in the members even if
  // another field differs; the uniform flags tell whether they may be shown and written for all.
  m_length = MaxLengthOf(fields[0].Get());
  m_warnings = BarcodeDataTypeOf(fields[0].Get())->GetTreatErrorsAsWarnings();
  m_lengthUniform = m_warningsUniform = true;
  for (const Qel::CPtr<ITemplateNode>& field : fields) {
    if (m_lengthUniform && MaxLengthOf(field.Get()) != m_length) m_lengthUniform = false;
    if (m_warningsUniform && BarcodeDataTypeOf(field.Get())->GetTreatErrorsAsWarnings() != m_warnings)
      m_warningsUniform = false;
  }
  SetUpLengthBox();
}

// Derives the box from the loaded lengths: 12 and 12 give a checked box, 0 and 0 an unchecked one,
// 12 and 0 the partial state. The third state is allowed only for such a mixture. A missing box is
// ignored here, whereas the click handler treats it as an internal error.
void CBarcodeFieldDataTypePage::SetUpLengthBox() {
  auto* box = qobject_cast<QCheckBox*>(GetDlgItem(IDC_HAS_LENGTH));
  if (!box) return;
  box->setTristate(!m_lengthUniform);
  box->setCheckState(!m_lengthUniform ? Qt::PartiallyChecked : m_length != 0 ? Qt::Checked : Qt::Unchecked);
}

void CBarcodeFieldDataTypePage::DoDataExchange(CDataExchange& dx) {
  // When validating or saving, the length is read only with the box checked, so leftover text
  // behind an unchecked or mixed box cannot block the page. The member then keeps its old value,
  // which Apply has to take into account.
  if (dx.IsLoading() || IsDlgButtonChecked(IDC_HAS_LENGTH) == BST_CHECKED) {
    // No constraint (0) shows as it is; a typed length must lie in the range.
    if (dx.IsLoading() && m_lengthUniform && m_length == 0)
      SetDlgItemText(IDC_LENGTH, "0");
    else
      DDX_MultipleSelectionInt(dx, IDC_LENGTH, m_length, m_lengthUniform, MinLength, MaxLength);
  }
  ExchangeMultiCheck(dx, IDC_WARNINGS, m_warnings, m_warningsUniform);
}

// With lengths 12 and 0 the first click gives an unchecked box and 0 for all fields, and the
// second checks the box and fills in the proposed length. The state is set explicitly because the
// click itself has already moved the box on.
void CBarcodeFieldDataTypePage::OnLengthBox() {
  auto* box = qobject_cast<QCheckBox*>(GetDlgItem(IDC_HAS_LENGTH));
  if (!box) Qel::GenerateInternalError();
  if (!m_lengthUniform) {
    // The first click decides for all fields: no constraint.
    m_lengthUniform = true;
    m_length = 0;
    box->setTristate(false);
    box->setCheckState(Qt::Unchecked);
    SetDlgItemText(IDC_LENGTH, "0");
  } else if (box->checkState() == Qt::Checked && GetDlgItemText(IDC_LENGTH).Q().trimmed() == "0") {
    SetDlgItemText(IDC_LENGTH, Qel::CUnicodeString(QString::number(ProposedLength)));
  }
  SetModified(true);
  DoUpdateUI();
}

void CBarcodeFieldDataTypePage::DoUpdateUI() {
  CSettingsItemPage<ITemplateNode>::DoUpdateUI();
  if (IsReadOnly()) return;
  const bool checked = IsDlgButtonChecked(IDC_HAS_LENGTH) == BST_CHECKED;
  Enable(*this, IDC_LENGTH, checked);
  // Disabling the warnings box does not take it out of the exchange: its state is still read and
  // written by Apply.
  Enable(*this, IDC_WARNINGS, checked);
}

bool CBarcodeFieldDataTypePage::Apply() {
  const Qel::CArray<Qel::CPtr<ITemplateNode>>& fields = GetEditedObjects();
  // An empty selection is an internal error here, while the recognition pages simply report
  // success.
  if (fields.IsEmpty()) Qel::GenerateInternalError();
  if (!ValidateData() || !SaveData()) return false;
  const CWaitCursor wait(Qel::GetMessageText("MSG_SH_TEMPLATE_BLOCK_SAVE"));
  try {
    // An unchecked box means no limit, but the exchange skipped the length. If all fields had 12
    // and the user unchecked the box, the member would still hold 12 and be written back without
    // this line.
    if (m_lengthUniform && IsDlgButtonChecked(IDC_HAS_LENGTH) != BST_CHECKED) m_length = 0;
    for (const Qel::CPtr<ITemplateNode>& field : fields) {
      const Qel::CPtr<IFieldDataTypeParams> type = BarcodeDataTypeOf(field.Get());
      // While the lengths are still mixed, each field keeps its own; the same holds for the
      // warnings setting below.
      if (m_lengthUniform) {
        const Qel::CPtr<ITextValueDef> text = type->GetTextValueDef();
        if (!text) Qel::GenerateInternalError();
        text->SetMaxLength(m_length);
      }
      if (m_warningsUniform) type->SetTreatErrorsAsWarnings(m_warnings);
    }
    return true;
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
}
