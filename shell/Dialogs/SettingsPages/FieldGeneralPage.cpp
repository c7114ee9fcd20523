/*
 * Lets the user edit the general properties of one or several definition fields together. The
 * selection is first mapped to fields; the load then takes the first field as the reference and
 * compares the others with it, so that each value carries a flag telling whether the fields agree.
 * The same pass decides which options suit the whole selection. Saving moves the controls into the
 * members, and Apply writes back just the values whose flags are set. The load therefore has to
 * run before the controls are updated or anything is applied.
 */
#include "Dialogs/SettingsPages/FieldGeneralPage.h"

#include "Dialogs/Settings/RecognitionPageTemplates.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "EngineDataTypes.h"
#include "EngineDefinitionEdits.h"
#include "EngineDefinitionInstances.h"
#include "EngineFieldSettings.h"

#include "QelError.h"
#include "QelMessage.h"
#include "ResourceLibrary.h"
#include "WexApp.h"

#include <QLabel>
#include <QWidget>
#include <climits>

using namespace FormsController;
using namespace Wex;

namespace {

inline constexpr const char* FieldGeneralPageName = "Pellomar.Shell.TemplateFieldGeneralPage";

// Decides in LoadFromObjects whether the text option and the single-value option make sense for a
// field.
bool IsTextNodeType(int type) {
  return type == TNT_Text || type == TNT_Number || type == TNT_Date || type == TNT_Barcode;
}

// A field inside a table or a repeating field gives one value per row or instance, never a single one.
bool LiesInRepeatingPart(ITemplateNode* field) {
  // The climb starts at the field itself, so a table counts as well as its cells. A cell takes two
  // steps or more: its own type does not match, then that of the table above it does. It ends at
  // the section or where no parent is left.
  for (Qel::CPtr<ITemplateNode> node(field); node && node->GetType() != TNT_Section; node = node->GetParent()) {
    if (node->GetType() == TNT_Table) return true;
    if (auto* links = dynamic_cast<ITemplateNodeLinks*>(node.Get()))
      if (!links->GetBlockCollection().IsEmpty()) return true;
  }
  return false;
}

// A field of a section laid out by a flexible description is named by that description.
Qel::CPtr<ITemplateNodeSettings> GeneralPageSettingsOf(ITemplateNode* field) {
  // Callers use the result without a null check, so a field without settings has to end here as an
  // internal error.
  Qel::CPtr<ITemplateNodeSettings> settings = GetTemplateNodeSettings(field);
  if (!settings) Qel::GenerateInternalError();
  return settings;
}

}  // namespace

// A second call finds the name registered and does nothing.
void RegisterFieldGeneralPage() {
  if (!Qel::IsRegisteredClassName(FieldGeneralPageName))
    Qel::RegisterCreateObjectFunction(FieldGeneralPageName,
                                      [] { return static_cast<Qel::IObject*>(new CTemplateFieldGeneralPage); });
}

// Sum/Total fails at the slash, while Sum Total passes. Blanks alone would pass too, which is why
// DoDataExchange trims the typed name before it asks.
bool IsValidFieldName(const Qel::CUnicodeString& name) {
  const QString text = name.Q();
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (QStringLiteral("\\|/?\"[]:;*").contains(c)) return false;
  return true;
}

CTemplateFieldGeneralPage::CTemplateFieldGeneralPage()
    : CSettingsItemPage<ITemplateNode>("IDD_SH_PROP_TEMPLATE_NODE_GENERAL") {}

Qel::CPtr<ITemplateNode> CTemplateFieldGeneralPage::MapToField(Qel::IObject* selected) {
  auto* node = dynamic_cast<ITemplateNode*>(selected);
  auto* block = dynamic_cast<ITemplateBlock*>(selected);
  // The steps below treat a block and a node differently, so an object that claims to be both has
  // no clear mapping.
  if (node && block) Qel::GenerateInternalError();
  if (block) {
    if (!block->GetField()) return {};
    // These kinds are refused even when the block has a field; blocks of other kinds go on to be
    // resolved to their field.
    switch (block->GetType()) {
    case TBT_Separator:
    case TBT_Anchor:
    case TBT_StaticText:
    case TBT_PageTemplate:
    case TBT_AnchorBarcode:
    case TBT_Exclusion:
    case INT_MAX:
      return {};
    default:
      break;
    }
  }
  Qel::CPtr<ITemplateNode> field = FieldOfSelectedObject(selected);
  if (!field) return {};
  const int type = field->GetType();
  if (type == TNT_Section || type == TNT_Document) return {};
  // A check mark in a group gives way to the group, so selecting different marks of one group
  // leads to the same field. A check mark standing alone is edited itself.
  if (type == TNT_Checkmark)
    if (Qel::CPtr<ITemplateNode> parent = field->GetParent(); parent && parent->GetType() == TNT_CheckmarkGroup)
      return parent;
  return field;
}

// The recognition parameters linked to the field decide first. The node type is the fallback for a
// field without links or without such parameters.
int CTemplateFieldGeneralPage::BlockKindOf(ITemplateNode* field) {
  if (auto* links = dynamic_cast<ITemplateNodeLinks*>(field))
    if (Qel::CPtr<IRecognitionParams> params = links->GetBlockKind()) return params->GetRecognitionBlockType();
  return BlockTypeOfNodeType(field->GetType());
}

// A kind not listed here is an internal error, so a new block kind needs its icon here before a
// field of that kind can be loaded.
const char* CTemplateFieldGeneralPage::IconKeyOf(int blockKind) {
  switch (blockKind) {
  case TBT_Text:
    return "IC_PROPERTY_PAGE_TEXT_32";
  case TBT_Barcode:
    return "IC_PROPERTY_PAGE_BARCODE_32";
  case TBT_Checkmark:
    return "IC_PROPERTY_PAGE_CHECKMARK_32";
  case TBT_CheckmarkGroup:
    return "IC_PROPERTY_PAGE_CHECKMARK_GROUP_32";
  case TBT_Picture:
    return "IC_PROPERTY_PAGE_PICTURE_32";
  case TBT_Table:
    return "IC_PROPERTY_PAGE_TABLE_32";
  case TBT_Group:
    return "IC_PROPERTY_PAGE_GROUP_32";
  default:
    Qel::GenerateInternalError();
  }
}

Qel::CPtr<Qel::IObject> CTemplateFieldGeneralPage::GetEditedObject(Qel::IObject* selected) {
  return Qel::CPtr<Qel::IObject>(MapToField(selected).Get());
}

Qel::CPtr<Qel::IObject> CTemplateFieldGeneralPage::GetNotifySource(ITemplateNode* field) {
  return FieldNotifySource(field);
}

void CTemplateFieldGeneralPage::LoadFromObjects() {
  const Qel::CArray<Qel::CPtr<ITemplateNode>>& fields = GetEditedObjects();
  if (fields.IsEmpty()) Qel::GenerateInternalError();
  ITemplateNode* first = fields[0].Get();
  const Qel::CPtr<ITemplateNodeSettings> firstSettings = GeneralPageSettingsOf(first);

  // The icon stands for the whole selection: with a text field and a barcode m_sameKind turns
  // false, the icon is hidden and IconKeyOf is not asked.
  m_commonKind = BlockKindOf(first);
  m_sameKind = true;
  for (const Qel::CPtr<ITemplateNode>& field : fields)
    if (BlockKindOf(field.Get()) != m_commonKind) m_sameKind = false;
  if (m_sameKind) m_icon = Res::GetResourceLibrary().LoadIcon(IconKeyOf(m_commonKind));
  if (auto* icon = qobject_cast<QLabel*>(GetDlgItem(IDC_ICON))) {
    icon->setVisible(m_sameKind);
    if (m_sameKind) icon->setPixmap(m_icon.pixmap(32, 32));
  }

  const bool one = fields.GetSize() == 1;
  m_name = first->GetName();
  // Names belong to single fields, so with two or more selected the name is neither defined nor
  // editable. Code that tests m_nameEditable may thus rely on there being exactly one field.
  m_nameDefined = one;
  m_nameEditable = one && !HasFlexibleLayout(first);
  if (auto* sheet = dynamic_cast<CSettingsDialog*>(GetParentSheet()))
    sheet->SetTitle(one ? m_name : Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION));
  if (QWidget* name = GetDlgItem(IDC_NAME)) name->setEnabled(m_nameEditable && !IsReadOnly());

  m_caption = first->GetTitle();
  m_note = firstSettings->GetNote();
  m_inDataForm = first->IsShownOnForm();
  m_generalOption = firstSettings->GetGeneralOption();
  m_singleValue = firstSettings->GetSingleValueTextOption();
  m_dataOption = first->IsGreyed();
  // The flags start as true and the loop can only clear them. Two fields captioned Net and Gross
  // clear m_captionDefined, while a note they share stays defined.
  m_captionDefined = m_noteDefined = m_inDataFormDefined = m_generalOptionDefined = m_singleValueDefined =
      m_dataOptionDefined = true;
  // One unsuitable field is enough to switch an option off for the selection, because Apply would
  // write it to every field.
  m_textOptionEnabled = m_singleValueEnabled = m_dataOptionEnabled = true;
  for (const Qel::CPtr<ITemplateNode>& field : fields) {
    const Qel::CPtr<ITemplateNodeSettings> settings = GeneralPageSettingsOf(field.Get());
    if (field->GetTitle() != m_caption) m_captionDefined = false;
    if (settings->GetNote() != m_note) m_noteDefined = false;
    if (field->IsShownOnForm() != m_inDataForm) m_inDataFormDefined = false;
    if (settings->GetGeneralOption() != m_generalOption) m_generalOptionDefined = false;
    if (settings->GetSingleValueTextOption() != m_singleValue) m_singleValueDefined = false;
    if (field->IsGreyed() != m_dataOption) m_dataOptionDefined = false;
    const bool text = IsTextNodeType(field->GetType());
    const bool hasDataType = field->GetDataTypeParams() != nullptr;
    if (!text) m_textOptionEnabled = false;
    // A single value needs a text-like field with a data type that lies outside tables and
    // repeating parts.
    if (!text || !hasDataType || LiesInRepeatingPart(field.Get())) m_singleValueEnabled = false;
    if (!hasDataType || field->GetType() == TNT_Picture) m_dataOptionEnabled = false;
  }
  // This option is read in a second pass, once the loop has shown that each field is text-like.
  // Otherwise it stays undefined and Apply leaves it alone.
  m_textOption = false;
  m_textOptionDefined = false;
  if (m_textOptionEnabled) {
    m_textOption = first->GetDataTypeParams()->GetTextOption();
    m_textOptionDefined = true;
    for (const Qel::CPtr<ITemplateNode>& field : fields)
      if (field->GetDataTypeParams()->GetTextOption() != m_textOption) m_textOptionDefined = false;
  }
}

void CTemplateFieldGeneralPage::DoDataExchange(CDataExchange& dx) {
  ExchangeMultiTextLimited(dx, IDC_NAME, m_name, m_nameDefined, 1, MaxNameLength);
  // A name that cannot be edited is not written either, so it needs no check. Index 0 is the only
  // field here, since an editable name means one selected field.
  if (dx.IsValidating() && m_nameEditable) {
    const Qel::CUnicodeString name = GetDlgItemText(IDC_NAME).Trim();
    ITemplateNode* field = GetEditedObjects()[0].Get();
    if (Qel::CPtr<ITemplateNode> parent = field->GetParent()) {
      // Names are unique among the children of one parent. A field that keeps its name Total finds
      // itself and passes because its own name equals the typed one; renaming Net to Total finds
      // the sibling and fails.
      const Qel::CPtr<ITemplateNode> found = parent->GetChildNodes()->FindByName(name);
      if (found && field->GetName() != name)
        dx.Fail(IDC_NAME, Qel::GetMessageText("MSG_SH_TEMPLATE_BLOCK_NAME_ALREADY_EXISTS"));
    }
    if (!IsValidFieldName(name)) dx.Fail(IDC_NAME, Qel::GetMessageText("MSG_SH_INVALID_FIELD_NAME"));
  }
  ExchangeMultiText(dx, IDC_CAPTION, m_caption, m_captionDefined);
  ExchangeMultiText(dx, IDC_NOTE, m_note, m_noteDefined);
  ExchangeMultiCheck(dx, IDC_SINGLE_VALUE, m_singleValue, m_singleValueDefined);
  ExchangeMultiCheck(dx, IDC_IN_DATA_FORM, m_inDataForm, m_inDataFormDefined);
  ExchangeMultiCheck(dx, IDC_GENERAL_OPTION, m_generalOption, m_generalOptionDefined);
  ExchangeMultiCheck(dx, IDC_TEXT_OPTION, m_textOption, m_textOptionDefined);
  ExchangeMultiCheck(dx, IDC_DATA_OPTION, m_dataOption, m_dataOptionDefined);
}

void CTemplateFieldGeneralPage::DoUpdateUI() {
  CSettingsItemPage<ITemplateNode>::DoUpdateUI();
  // On a read-only page the state set by the base class must stand, as the lines below would
  // enable controls again.
  if (IsReadOnly()) return;
  const auto enable = [this](UINT id, bool on) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(on);
  };
  // A box the load found no use for stays off: its value would go to fields it does not concern.
  enable(IDC_NAME, m_nameEditable);
  enable(IDC_TEXT_OPTION, m_textOptionEnabled);
  enable(IDC_SINGLE_VALUE, m_singleValueEnabled);
  enable(IDC_DATA_OPTION, m_dataOptionEnabled);
}

bool CTemplateFieldGeneralPage::Apply() {
  const Qel::CArray<Qel::CPtr<ITemplateNode>>& fields = GetEditedObjects();
  if (fields.IsEmpty()) return true;
  // Both steps come before the first write, so a refused value leaves the fields untouched.
  if (!ValidateData() || !SaveData()) return false;
  const CWaitCursor wait(Qel::GetMessageText("MSG_SH_TEMPLATE_BLOCK_SAVE"));
  try {
    // An unchanged name is not set again. After a rename the sheet's title has to follow, because
    // the load had put the old name there.
    if (m_nameDefined && m_nameEditable && fields[0]->GetName() != m_name) {
      fields[0]->SetName(m_name);
      if (auto* sheet = dynamic_cast<CSettingsDialog*>(GetParentSheet())) sheet->SetTitle(m_name);
    }
    for (const Qel::CPtr<ITemplateNode>& field : fields) {
      if (m_captionDefined) field->SetTitle(m_caption);
    }
    if (m_noteDefined)
      for (const Qel::CPtr<ITemplateNode>& field : fields) GeneralPageSettingsOf(field.Get())->SetNote(m_note);
    // The option must both suit the selection and have one common value; otherwise each field
    // keeps its own setting.
    if (m_singleValueEnabled && m_singleValueDefined)
      for (const Qel::CPtr<ITemplateNode>& field : fields)
        GeneralPageSettingsOf(field.Get())->SetSingleValueTextOption(m_singleValue);
    if (m_dataOptionEnabled && m_dataOptionDefined)
      for (const Qel::CPtr<ITemplateNode>& field : fields) field->SetGreyed(m_dataOption);
    for (const Qel::CPtr<ITemplateNode>& field : fields) {
      if (m_inDataFormDefined) field->SetShownOnForm(m_inDataForm);
      if (m_generalOptionDefined) GeneralPageSettingsOf(field.Get())->SetGeneralOption(m_generalOption);
      if (m_textOptionEnabled && m_textOptionDefined) {
        // The text option is kept in the data type parameters of each field, not in its settings,
        // so they are fetched field by field.
        const Qel::CPtr<IFieldDataTypeParams> type = field->GetDataTypeParams();
        if (!type) Qel::GenerateInternalError();
        type->SetTextOption(m_textOption);
      }
    }
    return true;
  } catch (const Qel::CInternalError&) {
    // Internal errors go on to the caller. Other engine exceptions become a warning and a failed
    // Apply, and nothing here takes back values written before the exception.
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
}
