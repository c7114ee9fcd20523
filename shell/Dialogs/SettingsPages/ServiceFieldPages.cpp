/*
 * Lets the user choose where service fields take their value from, and edits several such fields
 * together. The Sources table drives the page: its rows fill the combo box, and their extras
 * decide whether a name, a date kind or a number kind can be chosen. LoadFromObjects compares the
 * fields and keeps a "defined" flag for source, name and kind; a flag is false where the fields
 * differ and becomes true when the user makes a choice. Apply writes only the defined properties,
 * so differing values survive an edit of something else.
 */
#include "Dialogs/SettingsPages/ServiceFieldPages.h"

#include "Dialogs/Settings/RecognitionPageTemplates.h"
#include "EngineFieldSettings.h"
#include "EngineObjects.h"
#include "EngineServiceFields.h"
#include "FieldDataTypes.h"

#include "QelError.h"
#include "QelMessage.h"
#include "WexApp.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

using namespace FormsController;
using namespace Wex;

namespace {

inline constexpr const char* ServiceSourcePageName = "Pellomar.Shell.SeviceFieldSourcePageName";

// GetEditedObject admits only fields that have a source, so a missing one here breaks that rule
// and is raised as an internal error rather than returned as null.
Qel::CPtr<IServiceFieldSource> SourceOf(ITemplateNode* field) {
  Qel::CPtr<IServiceFieldSource> source = GetServiceFieldSource(field);
  if (!source) Qel::GenerateInternalError();
  return source;
}

// The kind of value a field keeps: 0 text, 1 date and time, 2 number; another kind (currency) is none of them.
int KindOf(ITemplateNode* field) {
  // The chosen-text type is tested before the node type, so it counts as text even on a number or
  // date node. A number node with the currency type gives -1, which LoadFromObjects treats as an
  // undefined kind.
  const int type = field->GetDataType();
  if (type == ChosenTextDataType) return FVT_Text;
  switch (field->GetNodeType()) {
  case TNT_Number:
    return type == FVT_Currency ? -1 : FVT_Number;
  case TNT_Date:
    return FVT_Date;
  default:
    return type == FVT_Date || type == FVT_Number ? type : type == FVT_Currency ? -1 : FVT_Text;
  }
}

bool IsChecked(const CWindow& page, UINT id) {
  auto* button = qobject_cast<QAbstractButton*>(page.GetDlgItem(id));
  return button && button->isChecked();
}

}  // namespace

// The order of the rows is the order in the combo box. The size is written out, so a new row needs
// it raised; a size larger than the list would add zero-filled rows to the combo box. A row with
// extras 0 offers text only and takes no name.
const CServiceFieldSourcePage::CSourceRow CServiceFieldSourcePage::Sources[15] = {
    {SS_BatchName, "MSH_SH_SOURCE_BATCH_NAME", 0},
    {SS_BatchProperty, "MSH_SH_SOURCE_BATCH_PROPERTY", EXTRA_NAME},
    {SS_BatchPageCount, "MSH_SH_SOURCE_BATCH_PAGES_COUNT", EXTRA_NUMBER},
    {SS_BatchDocumentCount, "MSH_SH_SOURCE_BATCH_DOCS_COUNT", EXTRA_NUMBER},
    {SS_ImageSource, "MSH_SH_SOURCE_IMAGE_SOURCE", 0},
    {SS_DocumentCreateTime, "MSH_SH_SOURCE_DOC_CREATE_TIME", EXTRA_DATE},
    {SS_DocumentRecognitionTime, "MSH_SH_SOURCE_DOC_REC_TIME", EXTRA_DATE},
    {SS_DocumentEditTime, "MSH_SH_SOURCE_DOC_EDIT_TIME", EXTRA_DATE},
    {SS_DocumentEditor, "MSH_SH_SOURCE_DOC_EDITOR_INFO", 0},
    {SS_DocumentExportTime, "MSH_SH_SOURCE_DOC_EXPORT_TIME", EXTRA_DATE},
    {SS_DefinitionName, "MSH_SH_SOURCE_DOC_DEF_NAME", 0},
    {SS_UncertainCount, "MSH_SH_SOURCE_DOC_UNCERTAIN_COUNT", EXTRA_NUMBER},
    {SS_RecognizedCount, "MSH_SH_SOURCE_DOC_RECOGNIZED_COUNT", EXTRA_NUMBER},
    {SS_DocumentNumber, "MSH_SH_SOURCE_DOC_NUMBER", EXTRA_NUMBER},
    {SS_DocumentProperty, "MSH_SH_SOURCE_DOC_PROPERTY", EXTRA_NAME},
};

// Answers null for a code that is not in the table. Callers use this both to recognize an unknown
// source and to treat "no single source" as having no extras.
const CServiceFieldSourcePage::CSourceRow* CServiceFieldSourcePage::FindSource(std::intptr_t code) {
  for (const CSourceRow& row : Sources)
    if (row.code == code) return &row;
  return nullptr;
}

void RegisterServiceFieldPages() {
  if (!Qel::IsRegisteredClassName(ServiceSourcePageName))
    Qel::RegisterCreateObjectFunction(ServiceSourcePageName,
                                      [] { return static_cast<Qel::IObject*>(new CServiceFieldSourcePage); });
}

WEX_MESSAGE_MAP(CServiceFieldSourcePage, CSettingsItemPage<ITemplateNode>,
                {MapControl(CBN_SELCHANGE, CServiceFieldSourcePage::IDC_SOURCE,
                            &CServiceFieldSourcePage::OnSourceChanged),
                 MapControl(EN_CHANGE, CServiceFieldSourcePage::IDC_NAME, &CServiceFieldSourcePage::OnNameChanged),
                 MapControl(BN_CLICKED, CServiceFieldSourcePage::IDC_TEXT, &CServiceFieldSourcePage::OnKindClicked),
                 MapControl(BN_CLICKED, CServiceFieldSourcePage::IDC_DATE, &CServiceFieldSourcePage::OnKindClicked),
                 MapControl(BN_CLICKED, CServiceFieldSourcePage::IDC_NUMBER, &CServiceFieldSourcePage::OnKindClicked)})

CServiceFieldSourcePage::CServiceFieldSourcePage()
    : CSettingsItemPage<ITemplateNode>("IDD_SH_PROP_TEMPLATE_NODE_SEVICE") {}

Qel::CPtr<Qel::IObject> CServiceFieldSourcePage::GetEditedObject(Qel::IObject* selected) {
  const Qel::CPtr<ITemplateNode> field = FieldOfSelectedObject(selected);
  if (!field) return {};
  const int type = field->GetType();
  if (type != TNT_Text && type != TNT_Number && type != TNT_Date && type != TNT_Barcode) return {};
  // Only a field that is not read: a service field.
  const Qel::CPtr<ITemplateNodeSettings> settings = GetTemplateNodeSettings(field.Get());
  // All three conditions are needed: the later methods call SourceOf on each edited field, and
  // that does not accept a field without a source.
  if (!settings || settings->GetUsageCode() != FUC_Service || !GetServiceFieldSource(field.Get())) return {};
  return Qel::CPtr<Qel::IObject>(field.Get());
}

Qel::CPtr<Qel::IObject> CServiceFieldSourcePage::GetNotifySource(ITemplateNode* field) {
  return FieldNotifySource(field);
}

bool CServiceFieldSourcePage::OnInitDialog() {
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_SOURCE));
  if (!combo) Qel::GenerateInternalError();
  combo->clear();
  for (const CSourceRow& row : Sources) combo->addItem(Qel::GetMessageText(row.key).Q(), qlonglong(row.code));
  return CSettingsItemPage<ITemplateNode>::OnInitDialog();
}

void CServiceFieldSourcePage::LoadFromObjects() {
  const Qel::CArray<Qel::CPtr<ITemplateNode>>& fields = GetEditedObjects();
  if (fields.IsEmpty()) Qel::GenerateInternalError();
  const Qel::CPtr<IServiceFieldSource> first = SourceOf(fields[0].Get());
  m_source = first->GetServiceSource();
  m_name = first->GetServiceSourceName();
  m_kind = KindOf(fields[0].Get());
  // A source that the table does not know starts as undefined, so Apply leaves it in place unless
  // the user picks another.
  m_sourceDefined = FindSource(m_source) != nullptr;
  m_nameDefined = true;
  // For two currency fields the kinds are equal, -1 and -1, yet the kind stays undefined because
  // the first is below 0. The value is then set to text only as a valid starting point, and Apply
  // does not write it while the flag is false.
  m_kindDefined = m_kind >= 0;
  for (const Qel::CPtr<ITemplateNode>& field : fields) {
    const Qel::CPtr<IServiceFieldSource> source = SourceOf(field.Get());
    if (source->GetServiceSource() != m_source) m_sourceDefined = false;
    if (source->GetServiceSourceName() != m_name) m_nameDefined = false;
    if (KindOf(field.Get()) != m_kind) m_kindDefined = false;
  }
  if (!m_kindDefined) m_kind = FVT_Text;
}

std::intptr_t CServiceFieldSourcePage::SelectedSource() const {
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_SOURCE));
  // Without a current entry the multiple-selection marker is returned instead of a source code.
  if (!combo || combo->currentIndex() < 0) return MultipleSelectionItemData;
  return std::intptr_t(combo->currentData().toLongLong());
}

void CServiceFieldSourcePage::DoDataExchange(CDataExchange& dx) {
  // Filling the name box can raise EN_CHANGE. The flag makes OnNameChanged ignore it, or merely
  // loading the page would mark it as modified.
  m_loading = dx.IsLoading();
  ExchangeMultiListData(dx, IDC_SOURCE, m_source, m_sourceDefined);
  ExchangeMultiText(dx, IDC_NAME, m_name, m_nameDefined);
  ExchangeMultiRadio(dx, {{IDC_TEXT, FVT_Text}, {IDC_DATE, FVT_Date}, {IDC_NUMBER, FVT_Number}}, m_kind, m_kindDefined);
  m_loading = false;
  if (!dx.IsValidating()) return;
  // A registration parameter needs its name; blanks alone name none.
  const std::intptr_t source = SelectedSource();
  const QString multiple = Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION).Q();
  const QString name = GetDlgItemText(IDC_NAME).Q();
  // The multiple-selection text stands for differing names and is accepted. A name of three blanks
  // fails for SS_BatchProperty but passes for SS_BatchName, which uses no name.
  if ((source == SS_BatchProperty || source == SS_DocumentProperty) && name != multiple && name.trimmed().isEmpty())
    dx.Fail(IDC_NAME, Qel::GetMessageText("MSG_SH_REGISTRATION_PARAMETER_NAME_IS_EMPTY"));
}

void CServiceFieldSourcePage::DoUpdateUI() {
  CSettingsItemPage<ITemplateNode>::DoUpdateUI();
  if (IsReadOnly()) return;
  const CSourceRow* row = FindSource(SelectedSource());
  const int extras = row ? row->extras : 0;
  const auto enable = [this](UINT id, bool on) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(on);
  };
  // The text kind is never switched off, since every source can give text. An unlisted selection
  // has extras 0 and turns all three controls off.
  enable(IDC_DATE, extras & EXTRA_DATE);
  enable(IDC_NUMBER, extras & EXTRA_NUMBER);
  enable(IDC_NAME, extras & EXTRA_NAME);
}

void CServiceFieldSourcePage::OnSourceChanged() {
  m_sourceDefined = true;
  const CSourceRow* row = FindSource(SelectedSource());
  const int extras = row ? row->extras : 0;
  // A kind the new source cannot give falls back to text.
  if ((IsChecked(*this, IDC_DATE) && !(extras & EXTRA_DATE)) ||
      (IsChecked(*this, IDC_NUMBER) && !(extras & EXTRA_NUMBER))) {
    // Going from SS_DocumentCreateTime with the date kind to SS_BatchPageCount leaves EXTRA_NUMBER
    // only, so text is checked. The kind must also become defined, or Apply would skip it and the
    // fields would keep their date type.
    CheckRadioButton(IDC_TEXT, IDC_NUMBER, IDC_TEXT);
    m_kindDefined = true;
  }
  SetModified(true);
  DoUpdateUI();
}

void CServiceFieldSourcePage::OnNameChanged() {
  if (m_loading) return;
  // Text that still equals the multiple-selection message is no real name, so it must not become
  // defined and be written to every field.
  if (GetDlgItemText(IDC_NAME).Q() != Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION).Q()) m_nameDefined = true;
  SetModified(true);
}

void CServiceFieldSourcePage::OnKindClicked() {
  m_kindDefined = true;
  SetModified(true);
}

bool CServiceFieldSourcePage::Apply() {
  const Qel::CArray<Qel::CPtr<ITemplateNode>>& fields = GetEditedObjects();
  if (fields.IsEmpty()) Qel::GenerateInternalError();
  // SaveData has to succeed first, because it brings the controls' values into the members that
  // the loop writes.
  if (!ValidateData() || !SaveData()) return false;
  const CWaitCursor wait(Qel::GetMessageText("MSG_SH_TEMPLATE_BLOCK_SAVE"));
  try {
    for (const Qel::CPtr<ITemplateNode>& field : fields) {
      const Qel::CPtr<IServiceFieldSource> source = SourceOf(field.Get());
      if (m_sourceDefined) {
        if (!FindSource(m_source)) Qel::GenerateInternalError();
        source->SetServiceSource(int(m_source));
      }
      if (m_nameDefined) source->SetServiceSourceName(m_name);
      // A field already of the chosen kind keeps its exact data type: one with the chosen-text
      // type counts as text, so choosing text does not replace it. Otherwise text is turned into
      // the type that suits the node, while date and number are written as they are.
      if (m_kindDefined && KindOf(field.Get()) != m_kind)
        field->SetDataType(m_kind == FVT_Text ? TextDataTypeOf(field->GetNodeType()) : m_kind);
    }
    return true;
  } catch (const Qel::CInternalError&) {
    // This handler stands before the general one so that internal errors travel on to the caller.
    // Other engine errors are shown as a warning, and the page reports that it was not applied.
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
}
