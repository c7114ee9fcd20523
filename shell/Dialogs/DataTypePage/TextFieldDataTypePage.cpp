/*
 * Lets the user choose what the selected text fields hold and edits one data-type settings object
 * on behalf of them all. Loading derives a kind and a process-as-text flag from the fields, and
 * the two together decide which settings class is built. A switch of kind or flag moves the
 * current object into a cache keyed by both, so going back finds the earlier edits; the text
 * processing settings travel along with each switch. The dialogs change the settings object, and
 * the fields themselves are written in Apply, after a preparing pass over all of them. Mixed
 * selections are tracked by separate "defined" flags, which must be checked before the kind or the
 * flag is trusted.
 */
#include "Dialogs/DataTypePage/TextFieldDataTypePage.h"

#include "Dialogs/DataTypePage/ContentSettingsDialog.h"
#include "Dialogs/DataTypePage/DateTimeConstraintsDialog.h"
#include "Dialogs/DataTypePage/NumberConstraintsDialog.h"
#include "Dialogs/DataTypePage/TextConstraintsDialog.h"
#include "Dialogs/DataTypePage/TextProcessingDialog.h"

#include "AllowedValuesSource.h"
#include "EngineDefinitionInstances.h"
#include "Shared/ConnectionString.h"
#include "Shared/Keyring.h"
#include "EngineFieldSettings.h"
#include "EngineFieldLanguages.h"
#include "EngineTextRecognition.h"
#include "Linvo.h"

#include "QelError.h"
#include "QelMessage.h"
#include "WexApp.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QListWidget>

using namespace FormsController;
using namespace DataTypes;
using namespace Wex;

namespace {

inline constexpr const char* DataTypePageName = "Pellomar.Shell.TextTemplateFieldDataTypePage";

// One table serves both the list and GetContentKindName. TCK_Mixed has no row here, so it is never
// offered as a choice, and asking for its name is an internal error.
struct CKindEntry {
  int kind;
  const char* key;
};
// The order the list offers the kinds in.
const CKindEntry DataTypePageKinds[] = {
    {CTextFieldDataTypePage::TCK_Text, "MSG_SH_TEXT_FIELD_TEXT_CONTENT"},
    {CTextFieldDataTypePage::TCK_Number, "MSG_SH_TEXT_FIELD_NUMBER_CONTENT"},
    {CTextFieldDataTypePage::TCK_Date, "MSG_SH_TEXT_FIELD_DATE_CONTENT"},
    {CTextFieldDataTypePage::TCK_Currency, "MSG_SH_TEXT_FIELD_CURRENCY_CONTENT"},
    {CTextFieldDataTypePage::TCK_Address, "MSG_SH_TEXT_FIELD_ADDRESS_CONTENT"},
    {CTextFieldDataTypePage::TCK_Name, "MSG_SH_TEXT_FIELD_NAME_CONTENT"},
    {CTextFieldDataTypePage::TCK_Special, "MSG_SH_TEXT_FIELD_SPECIAL_CONTENT"},
};

// The kinds that have a data type of their own besides text. For these the process-as-text box is
// enabled and starts unchecked; for the others it is disabled and counts as checked.
bool IsTypedKind(int kind) {
  return kind == CTextFieldDataTypePage::TCK_Number || kind == CTextFieldDataTypePage::TCK_Date ||
         kind == CTextFieldDataTypePage::TCK_Currency;
}

// An id the language library does not know is shown as its number instead of being dropped, so the
// text still accounts for the whole set. An empty set gives an empty string.
QString FormatLocaleNames(const DataTypes::CLocaleSet& locales) {
  QStringList names;
  for (uint16_t id : locales.Ids())
    names << (Linvo::Languages::IsValidId(id) ? Linvo::Languages::GetDisplayName(id).Q() : QString::number(id));
  return names.join(QStringLiteral(", "));
}

}  // namespace

// May be called again: the resolver is simply set anew, and the page class is registered only if
// its name is not taken yet.
void RegisterTextFieldDataTypePage() {
  // A field's allowed values may come from a database whose password the station keeps in its keyring.
  FormsController::SetAllowedValuesPasswordResolver([](const QString& text) -> std::optional<QString> {
    // The text is read as a connection string and the keyring fills in its password. A string that
    // cannot be parsed or resolved ends like one without a password: the caller gets nullopt, not
    // an exception.
    try {
      CConnectionString connection{Qel::CUnicodeString(text)};
      CKeyring::ResolvePassword(connection, {});
      if (connection.HasPassword()) return connection.GetPassword().Q();
    } catch (const Qel::CException&) {}
    return std::nullopt;
  });
  if (!Qel::IsRegisteredClassName(DataTypePageName))
    Qel::RegisterCreateObjectFunction(DataTypePageName,
                                      [] { return static_cast<Qel::IObject*>(new CTextFieldDataTypePage); });
}

WEX_MESSAGE_MAP(
    CTextFieldDataTypePage, CSettingsItemPage<ITemplateNode>,
    {MapControl(LBN_SELCHANGE, CTextFieldDataTypePage::IDC_CONTENT_KIND, &CTextFieldDataTypePage::OnContentKindChanged),
     MapControl(BN_CLICKED, CTextFieldDataTypePage::IDC_PROCESS_AS_TEXT,
                &CTextFieldDataTypePage::OnProcessAsTextClicked),
     MapControl(BN_CLICKED, CTextFieldDataTypePage::IDC_CONTENT_SETTINGS, &CTextFieldDataTypePage::OnContentSettings),
     MapControl(BN_CLICKED, CTextFieldDataTypePage::IDC_CONSTRAINTS, &CTextFieldDataTypePage::OnConstraints),
     MapControl(BN_CLICKED, CTextFieldDataTypePage::IDC_PROCESSING, &CTextFieldDataTypePage::OnTextProcessing)})

CTextFieldDataTypePage::CTextFieldDataTypePage()
    : CSettingsItemPage<ITemplateNode>("IDD_SH_PROP_TEXT_TEMPLATE_DATA_TYPE_PAGE") {}

CTextFieldDataTypePage::~CTextFieldDataTypePage() {
  m_cache.clear();
  m_settings.reset();
}

// ---------------------------------------------------------------------------------------------- conversions

int CTextFieldDataTypePage::KindOfDataType(int dataType) {
  // Covers the data types other than text. FVT_Text ends in the internal error, because a text
  // field's kind depends on its language; GetTextContentKind handles that case before it calls
  // here.
  switch (dataType) {
  case FVT_Date:
    return TCK_Date;
  case FVT_Number:
    return TCK_Number;
  case FVT_Currency:
    return TCK_Currency;
  default:
    Qel::GenerateInternalError();
  }
}

// TCK_Text and TCK_Mixed have no answer here and raise an internal error. GetEffectiveDataType
// therefore calls this only with the kind defined and the process-as-text flag off, a state
// TCK_Text does not reach: both loading and switching to it set the flag.
int CTextFieldDataTypePage::DataTypeOfKind(int kind) {
  switch (kind) {
  case TCK_Date:
    return FVT_Date;
  case TCK_Number:
    return FVT_Number;
  case TCK_Currency:
    return FVT_Currency;
  case TCK_Name:
  case TCK_Address:
  case TCK_Special:
    return FVT_Text;
  default:
    Qel::GenerateInternalError();
  }
}

int CTextFieldDataTypePage::KindOfLanguageType(int languageType) {
  // Indexed by language content type, whose order differs from that of the kinds: index 3 gives
  // TCK_Currency, which is itself 6. A new content type needs an entry here and a wider range
  // check below.
  static const int kinds[] = {TCK_Text, TCK_Number, TCK_Date, TCK_Currency, TCK_Name, TCK_Address, TCK_Special};
  if (languageType < 0 || languageType > 6) Qel::GenerateInternalError();
  return kinds[languageType];
}

int CTextFieldDataTypePage::LanguageTypeOfKind(int kind) {
  // Indexed by kind, so the entries must follow the TCK_ values: kind 3 (TCK_Name) gives LCT_Name
  // and kind 6 gives LCT_Currency. The eighth entry lets TCK_Mixed pass as plain text;
  // CreateSettingsForKind marks the content type undefined in that case.
  static const int types[] = {LCT_Text,    LCT_Number,  LCT_Date,     LCT_Name,
                              LCT_Address, LCT_Special, LCT_Currency, LCT_Text};
  if (kind < 0 || kind > TCK_Mixed) Qel::GenerateInternalError();
  return types[kind];
}

// A data type other than text settles the kind at once. For text the field's language decides, so
// a number processed as text still counts as TCK_Number and differs from a plain number only in
// the flag. A text field without a language is TCK_Text.
int CTextFieldDataTypePage::GetTextContentKind(ITemplateNode* field) {
  const Qel::CPtr<IFieldDataTypeParams> params = field->GetDataTypeParams();
  if (!params) Qel::GenerateInternalError();
  const int dataType = params->GetDataType();
  if (dataType != FVT_Text) return KindOfDataType(dataType);
  const std::optional<CFieldLanguage> language = GetFieldLanguage(field);
  return language ? KindOfLanguageType(language->contentType) : TCK_Text;
}

const char* CTextFieldDataTypePage::GetContentKindName(int kind) {
  for (const CKindEntry& entry : DataTypePageKinds)
    if (entry.kind == kind) return entry.key;
  Qel::GenerateInternalError();
}

// Kind and flag together name a settings object: a number processed as text is "1_1", a plain
// number "1_0". The two hold different settings classes, so the kind alone would not do as a key.
QString CTextFieldDataTypePage::MakeSettingsCacheKey(int kind, bool processAsText) {
  return QString::number(kind) + QStringLiteral("_") + (processAsText ? QStringLiteral("1") : QStringLiteral("0"));
}

// An undefined flag gives DT_Mixed whatever the kind. With the flag defined and set, the result is
// DT_Text even for several kinds; with it clear, several kinds give DT_Mixed, as for a number and
// a date selected together. The FVT_ value from DataTypeOfKind is used as a DT_ value by the
// callers, so the two enumerations must agree.
int CTextFieldDataTypePage::GetEffectiveDataType() const {
  if (!m_processAsTextDefined) return DT_Mixed;
  if (m_kindDefined) return m_processAsText ? int(DT_Text) : DataTypeOfKind(m_kind);
  return m_processAsText ? int(DT_Text) : int(DT_Mixed);
}

// ---------------------------------------------------------------------------------------------- selection

Qel::CPtr<Qel::IObject> CTextFieldDataTypePage::GetEditedObject(Qel::IObject* selected) {
  auto* node = dynamic_cast<ITemplateNode*>(selected);
  auto* block = dynamic_cast<ITemplateBlock*>(selected);
  // A selected object is either a node or a block that leads to its field. Being both would leave
  // it unclear which field is meant.
  if (node && block) Qel::GenerateInternalError();
  Qel::CPtr<ITemplateNode> field(node);
  if (block) field = block->GetField();
  if (!field) return {};
  // A linked field is replaced by its master, so the checks below and all later edits apply to the
  // master. Selecting the linked field or the master gives the same object.
  if (auto* links = dynamic_cast<ITemplateNodeLinks*>(field.Get()))
    if (Qel::CPtr<ITemplateNode> master = links->GetLinkedNode()) field = master;
  const int type = field->GetNodeType();
  if (type != TNT_Text && type != TNT_Number && type != TNT_Date && type != TNT_Barcode) return {};
  // Only fields read as text have the page; a service field's value comes from elsewhere.
  if (!GetTextRecognitionParams(field.Get()) || !field->GetDataTypeParams()) return {};
  if (const Qel::CPtr<ITemplateNodeSettings> settings = GetTemplateNodeSettings(field.Get()))
    if (settings->GetUsageCode() == FUC_Service) return {};
  return Qel::CPtr<Qel::IObject>(field.Get());
}

// The base class check runs first, and the edited fields are read after it. Later code relies on
// the single definition: CreateSettingsForKind takes the definition's languages from the first
// field alone.
bool CTextFieldDataTypePage::AcceptsSelection(const CSettingsObjects& objects) {
  if (!CSettingsItemPage<ITemplateNode>::AcceptsSelection(objects)) return false;
  const Qel::CArray<Qel::CPtr<ITemplateNode>>& fields = GetEditedObjects();
  if (fields.IsEmpty()) return false;
  const Qel::CPtr<IDocumentTemplate> definition = fields[0]->GetDocumentTemplate();
  for (const Qel::CPtr<ITemplateNode>& field : fields)
    if (field->GetDocumentTemplate().Get() != definition.Get()) return false;
  return true;
}

// The source is the collection of the parent's child nodes, not the field itself. A field without
// a parent has none.
Qel::CPtr<Qel::IObject> CTextFieldDataTypePage::GetNotifySource(ITemplateNode* field) {
  const Qel::CPtr<ITemplateNode> parent = field->GetParent();
  if (!parent) return {};
  return Qel::CPtr<Qel::IObject>(parent->GetChildNodes().Get());
}

CNodes CTextFieldDataTypePage::Fields() const {
  CNodes nodes;
  for (const Qel::CPtr<ITemplateNode>& field : GetEditedObjects()) nodes.push_back(field);
  return nodes;
}

// ---------------------------------------------------------------------------------------------- loading

bool CTextFieldDataTypePage::OnInitDialog() {
  auto* list = qobject_cast<QListWidget*>(GetDlgItem(IDC_CONTENT_KIND));
  if (!list) Qel::GenerateInternalError();
  {
    // Filling the list must not look like a choice by the user, so its signals stay blocked until
    // the rows are in. This happens before the base class initialises the dialog, so the rows
    // exist by then.
    const QSignalBlocker quiet(list);
    list->clear();
    for (const CKindEntry& entry : DataTypePageKinds) {
      auto* item = new QListWidgetItem(Qel::GetMessageText(entry.key).Q());
      // The kind is stored with the item because row numbers do not match kinds: the fourth row,
      // index 3, is the amount with kind 6. SelectedKind reads it back from here.
      item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(entry.kind));
      list->addItem(item);
    }
  }
  return CSettingsItemPage<ITemplateNode>::OnInitDialog();
}

void CTextFieldDataTypePage::LoadFromObjects() {
  const CNodes fields = Fields();
  if (fields.empty()) return;
  // Cached objects and remembered flags belong to the fields loaded before; kept, they could bring
  // back another selection's settings on a switch of kind.
  m_cache.clear();
  m_rememberedFlags.clear();
  m_kind = GetTextContentKind(fields[0].Get());
  m_processAsText = fields[0]->GetDataTypeParams()->GetDataType() == FVT_Text;
  m_kindDefined = m_processAsTextDefined = true;
  const Qel::CPtr<IDocumentTemplate> definition = fields[0]->GetDocumentTemplate();
  // The first field sets the values and the rest can only make them undefined. Once m_kind is
  // TCK_Mixed it stays so, as no field reports that kind. An undefined flag keeps the first
  // field's value, which GetEffectiveDataType and StashSettings do not use while it is undefined.
  for (size_t i = 1; i < fields.size(); ++i) {
    if (GetTextContentKind(fields[i].Get()) != m_kind) {
      m_kindDefined = false;
      m_kind = TCK_Mixed;
    }
    if ((fields[i]->GetDataTypeParams()->GetDataType() == FVT_Text) != m_processAsText) m_processAsTextDefined = false;
  }
  // m_appliedKind is the kind m_settings was made for. It lets OnContentKindChanged recognise a
  // selection that changes nothing and StashSettings file the object under the right key.
  m_appliedKind = m_kind;
  m_settings = CreateDataTypeSettingsFromNodes(GetEffectiveDataType(), fields);
}

void CTextFieldDataTypePage::DoDataExchange(CDataExchange& dx) {
  const bool loading = dx.IsLoading();
  const bool wasLoading = m_loading;
  // While this is set, the two change handlers return at once, so values put into the controls do
  // not count as edits. The former value is restored afterwards, which keeps a nested exchange
  // from ending an outer load early.
  m_loading = loading;
  // The exchange works on local copies, so saving does not touch the members. m_kind and
  // m_processAsText follow the controls through the change handlers instead.
  bool processAsText = m_processAsText;
  bool processAsTextDefined = m_processAsTextDefined;
  ExchangeMultiCheck(dx, IDC_PROCESS_AS_TEXT, processAsText, processAsTextDefined);
  std::intptr_t kind = m_kind;
  bool kindDefined = m_kindDefined;
  if (loading && !m_kindDefined) {
    // Fields of several kinds select no kind at all.
    auto* list = qobject_cast<QListWidget*>(GetDlgItem(IDC_CONTENT_KIND));
    list->clearSelection();
    list->setCurrentRow(-1, QItemSelectionModel::Clear);
  } else if (loading) {
    ExchangeMultiListData(dx, IDC_CONTENT_KIND, kind, kindDefined);
  }
  m_loading = wasLoading;
  if (loading) {
    UpdateDescriptions();
    DoUpdateUI();
  }
}

void CTextFieldDataTypePage::UpdateDescriptions() {
  if (m_settings) {
    SetDlgItemText(IDC_PROCESSING_DESCRIPTION, m_settings->TextProcessing().GetDescription());
    SetDlgItemText(IDC_CONSTRAINTS_DESCRIPTION, m_settings->GetConstraintsDescription());
  }
  UpdateLanguagesText();
}

void CTextFieldDataTypePage::UpdateLanguagesText() {
  // Unlike the other descriptions, this one cannot be built without a settings object. When the
  // fields differ in their languages, the multiple-selection text stands in for the names.
  if (!m_settings) Qel::GenerateInternalError();
  const QString locales = m_settings->AreLocalesDefined() ? FormatLocaleNames(m_settings->GetLocales())
                                                          : Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION).Q();
  QString text = Qel::CMessage("MSG_SH_SELECTED_LOCALES", Qel::CUnicodeString(locales)).Q();
  text += QStringLiteral("\r\n") + m_settings->GetGeneralDescription();
  SetDlgItemText(IDC_LANGUAGES, text);
}

// Reads the list, not m_kind, so a change handler sees the new choice before the page has taken it
// over. No list, no selection and the multiple-selection entry all give TCK_Mixed.
int CTextFieldDataTypePage::SelectedKind() const {
  auto* list = qobject_cast<QListWidget*>(GetDlgItem(IDC_CONTENT_KIND));
  if (!list) return TCK_Mixed;
  const QList<QListWidgetItem*> selected = list->selectedItems();
  if (selected.isEmpty()) return TCK_Mixed;
  const int kind = int(selected.front()->data(Qt::UserRole).toLongLong());
  return kind == MultipleSelectionItemData ? int(TCK_Mixed) : kind;
}

bool CTextFieldDataTypePage::BoxChecked() const {
  auto* box = qobject_cast<QCheckBox*>(GetDlgItem(IDC_PROCESS_AS_TEXT));
  return box && box->checkState() == Qt::Checked;
}

// Ends the undefined state of the box once the user makes a choice for all fields. Turning off the
// third state does not alter a partly checked box, so it is unchecked first. Signals are blocked,
// so the handlers do not run again from inside one.
void CTextFieldDataTypePage::MakeBoxTwoState() {
  auto* box = qobject_cast<QCheckBox*>(GetDlgItem(IDC_PROCESS_AS_TEXT));
  if (!box) return;
  const QSignalBlocker quiet(box);
  if (box->checkState() == Qt::PartiallyChecked) box->setCheckState(Qt::Unchecked);
  box->setTristate(false);
  m_processAsTextDefined = true;
}

void CTextFieldDataTypePage::DoUpdateUI() {
  CSettingsItemPage<ITemplateNode>::DoUpdateUI();
  const int selected = SelectedKind();
  // On a read-only page the enabling below is skipped; it would otherwise switch editing controls
  // back on.
  if (IsReadOnly()) return;
  const auto enable = [this](UINT id, bool on) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(on);
  };
  enable(IDC_PROCESS_AS_TEXT, IsTypedKind(selected));
  // Content settings are made for one known kind and flag, and OnContentSettings raises an
  // internal error without them. Constraints need one data type, while text processing is common
  // to all and needs just a settings object.
  enable(IDC_CONTENT_SETTINGS, m_kindDefined && m_processAsTextDefined && m_settings);
  enable(IDC_CONSTRAINTS, m_settings && m_settings->GetKind() != DT_Mixed);
  enable(IDC_PROCESSING, m_settings != nullptr);
}

// ---------------------------------------------------------------------------------------------- switching kinds

void CTextFieldDataTypePage::StashSettings(bool remember) {
  if (!m_kindDefined || !m_processAsTextDefined || !m_settings) return;
  if (remember) m_rememberedFlags[m_appliedKind] = m_processAsText;
  m_cache[MakeSettingsCacheKey(m_appliedKind, m_processAsText)] = std::move(m_settings);
}

// Moves the object out and drops its entry, so a settings object has one owner, either the cache
// or the page.
std::unique_ptr<CDataTypeSettings> CTextFieldDataTypePage::TakeCached(const QString& key) {
  auto it = m_cache.find(key);
  if (it == m_cache.end()) return {};
  std::unique_ptr<CDataTypeSettings> settings = std::move(it->second);
  m_cache.erase(it);
  return settings;
}

std::unique_ptr<CDataTypeSettings> CTextFieldDataTypePage::CreateSettingsForKind(int dataType, int kind,
                                                                                 const CDataTypeSettings& old) const {
  // The new object reuses the language list of the old one. Only if that has none is it read from
  // the definition of the first field.
  CLanguageRef definitionLanguages = old.DefinitionLanguages();
  if (!definitionLanguages) {
    const CNodes fields = Fields();
    definitionLanguages = std::make_shared<const CLanguageList>(
        GetDefinitionUserLanguages(fields.empty() ? nullptr : fields[0]->GetDocumentTemplate().Get()));
  }
  DataTypes::CLocaleSet locales = old.GetLocales();
  // A number, date or amount is written in one language: the first of a text's several.
  if (dataType != DT_Text && dataType != DT_Mixed) locales.KeepFirstOnly();
  const bool localesDefined = old.AreLocalesDefined();
  switch (dataType) {
  case DT_Mixed:
    return std::make_unique<CDataTypeSettings>(definitionLanguages, locales, localesDefined);
  case DT_Text:
    // The last argument says whether the content type is defined. For TCK_Mixed it is false, and
    // the LCT_Text passed with it is a mere filler.
    return std::make_unique<CTextDataTypeSettings>(definitionLanguages, locales, localesDefined,
                                                   LanguageTypeOfKind(kind), kind != TCK_Mixed);
  case DT_DateTime:
    return std::make_unique<CDateTimeDataTypeSettings>(definitionLanguages, locales, localesDefined);
  case DT_Number:
    return std::make_unique<CNumberDataTypeSettings>(definitionLanguages, locales, localesDefined);
  case DT_Currency:
    return std::make_unique<CSimpleCurrencyDataTypeSettings>(definitionLanguages, locales, localesDefined);
  default:
    Qel::GenerateInternalError();
  }
}

void CTextFieldDataTypePage::OnContentKindChanged() {
  if (m_loading || IsApplying() || !m_settings) return;
  const int kind = SelectedKind();
  if (kind == m_appliedKind) return;
  // This plain pointer outlives the moves below: after the stash the object is owned either by the
  // cache or by "outside". The new key names another kind, so TakeCached cannot hand out or
  // release the old object here.
  CDataTypeSettings* old = m_settings.get();
  StashSettings(true);
  // The stash either took the object into the cache or left it with the page to copy from.
  std::unique_ptr<CDataTypeSettings> outside = std::move(m_settings);
  m_kindDefined = kind != TCK_Mixed;
  m_kind = kind;
  if (!m_processAsTextDefined) MakeBoxTwoState();
  auto* box = qobject_cast<QCheckBox*>(GetDlgItem(IDC_PROCESS_AS_TEXT));
  const auto remembered = m_rememberedFlags.find(kind);
  // A kind visited before gets back the flag it was left with; a new one starts unchecked if
  // typed, checked otherwise. Example: a number set to process as text, then changed to a date,
  // stores true for kind 1. Back at the number, the flag is true again and key "1_1" finds the
  // same object.
  const bool checked = remembered != m_rememberedFlags.end() ? remembered->second : !IsTypedKind(kind);
  if (box) {
    const QSignalBlocker quiet(box);
    box->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  }
  m_processAsText = checked;
  const int dataType = GetEffectiveDataType();
  const QString key = MakeSettingsCacheKey(kind, m_processAsText);
  std::unique_ptr<CDataTypeSettings> next;
  if (m_kindDefined && m_processAsTextDefined) next = TakeCached(key);
  if (!next) next = CreateSettingsForKind(dataType, kind, *old);
  // Text processing does not depend on the kind, so the current settings replace even those of a
  // cached object, which may be older.
  next->TextProcessing() = old->TextProcessing();
  m_settings = std::move(next);
  m_appliedKind = kind;
  m_kind = kind;
  UpdateDescriptions();
  DoUpdateUI();
  SetModified(true);
  outside.reset();
}

void CTextFieldDataTypePage::OnProcessAsTextClicked() {
  if (m_loading || IsApplying() || !m_settings) return;
  CDataTypeSettings* old = m_settings.get();
  // The flag is not remembered here, because the kind stays; it is recorded when the kind is left.
  // The object is still cached under the old flag, so a second click brings it back.
  StashSettings(false);
  std::unique_ptr<CDataTypeSettings> outside = std::move(m_settings);
  if (!m_processAsTextDefined) MakeBoxTwoState();
  m_processAsText = BoxChecked();
  const int dataType = GetEffectiveDataType();
  std::unique_ptr<CDataTypeSettings> next;
  if (m_kindDefined) next = TakeCached(MakeSettingsCacheKey(m_appliedKind, m_processAsText));
  if (!next) {
    next = CreateSettingsForKind(dataType, m_appliedKind, *old);
    // Custom content chosen by the user carries over to a newly created object, with its language
    // if that is defined. A cached object keeps its own choice and skips this.
    if (old->IsGeneralContentDefined() && !old->GetGeneralContent()) {
      next->SetGeneralContent(false);
      if (old->IsCustomLanguageDefined()) next->SetCustomLanguage(old->GetCustomLanguage());
    }
  }
  next->TextProcessing() = old->TextProcessing();
  m_settings = std::move(next);
  UpdateDescriptions();
  DoUpdateUI();
  SetModified(true);
  outside.reset();
}

// ---------------------------------------------------------------------------------------------- the dialogs

void CTextFieldDataTypePage::OnContentSettings() {
  if (!m_kindDefined || !m_processAsTextDefined || !m_settings) Qel::GenerateInternalError();
  // The dialog edits a clone and gets the address of its pointer, so it may even put another
  // object there. On cancel the clone is dropped and the page's settings are untouched; OK counts
  // as a change without a comparison.
  std::unique_ptr<CDataTypeSettings> clone = CloneDataTypeSettings(*m_settings);
  CContentSettingsDialog dialog(this, &clone, m_kind);
  GetSafeHwnd()->setFocus();
  if (dialog.DoModal() != Qel::IDOK) return;
  m_settings = std::move(clone);
  UpdateLanguagesText();
  SetModified(true);
}

void CTextFieldDataTypePage::OnConstraints() {
  if (!m_settings) Qel::GenerateInternalError();
  bool changed = false;
  switch (m_settings->GetKind()) {
  case DT_Text: {
    auto* text = dynamic_cast<CTextDataTypeSettings*>(m_settings.get());
    if (!text) Qel::GenerateInternalError();
    // The text constraints dialog needs one valid language. The first of the settings' own is
    // tried, then that of the first field, and last US English.
    uint16_t language = text->GetLocales().First();
    if (!Linvo::Languages::IsValidId(language)) {
      const CNodes fields = Fields();
      language = fields.empty() ? uint16_t(0) : FieldLanguageId(fields[0].Get());
    }
    if (!Linvo::Languages::IsValidId(language)) language = Linvo::Languages::GetId("EnglishUnitedStates");
    // The dialog is given the settings' own constraints, so a copy is needed to tell whether OK
    // changed anything. The other cases below follow the same pattern.
    const CTextConstraintsSettings before = text->Constraints();
    CTextConstraintsDialog dialog(GetSafeHwnd(), &text->Constraints(), language);
    if (dialog.DoModal() != Qel::IDOK) return;
    changed = !text->Constraints().IsEqual(before);
    // New allowed values also become words of the user dictionary, provided the fields have one
    // and agree on it.
    if (changed && text->HasUserDictionary() && text->IsUserDictionaryDefined())
      for (const QString& value : dialog.GetAddedAllowedValues()) text->AddUserWord(value);
    break;
  }
  case DT_Number: {
    auto* number = dynamic_cast<CNumberDataTypeSettings*>(m_settings.get());
    if (!number) Qel::GenerateInternalError();
    const CDoubleRange before = number->Range();
    CNumberConstraintsDialog dialog(GetSafeHwnd(), &number->Range(), Fields());
    if (dialog.DoModal() != Qel::IDOK) return;
    changed = !number->Range().IsEqual(before);
    break;
  }
  case DT_DateTime: {
    auto* date = dynamic_cast<CDateTimeDataTypeSettings*>(m_settings.get());
    if (!date) Qel::GenerateInternalError();
    const CDateTimeConstraints before = date->Constraints();
    CDateTimeConstraintsDialog dialog(GetSafeHwnd(), &date->Constraints(), Fields());
    if (dialog.DoModal() != Qel::IDOK) return;
    changed = !date->Constraints().IsEqual(before);
    break;
  }
  case DT_Currency: {
    auto* amount = dynamic_cast<CSimpleCurrencyDataTypeSettings*>(m_settings.get());
    if (!amount) Qel::GenerateInternalError();
    const CCurrencyRange before = amount->Range();
    CCurrencyConstraintsDialog dialog(GetSafeHwnd(), &amount->Range(), Fields());
    if (dialog.DoModal() != Qel::IDOK) return;
    changed = !amount->Range().IsEqual(before);
    break;
  }
  default:
    Qel::GenerateInternalError();
  }
  if (!changed) return;
  SetDlgItemText(IDC_CONSTRAINTS_DESCRIPTION, m_settings->GetConstraintsDescription());
  SetModified(true);
}

void CTextFieldDataTypePage::OnTextProcessing() {
  if (!m_settings) Qel::GenerateInternalError();
  const CTextProcessingSettings before = m_settings->TextProcessing();
  CTextProcessingDialog dialog(GetSafeHwnd(), &m_settings->TextProcessing());
  if (dialog.DoModal() != Qel::IDOK) return;
  // An unchanged result ends here, before any collected words are added to the user dictionary and
  // before the page is marked modified.
  if (m_settings->TextProcessing().IsEqual(before)) return;
  if (auto* text = dynamic_cast<CTextDataTypeSettings*>(m_settings.get()))
    if (text->HasUserDictionary() && text->IsUserDictionaryDefined())
      for (const QString& word : dialog.GetCollectedWords()) text->AddUserWord(word);
  SetDlgItemText(IDC_PROCESSING_DESCRIPTION, m_settings->TextProcessing().GetDescription());
  SetModified(true);
}

// ---------------------------------------------------------------------------------------------- apply

bool CTextFieldDataTypePage::Apply() {
  if (GetEditedObjects().IsEmpty()) return true;
  // Validation comes before saving, and a refusal by either stops the apply before any field is
  // touched. An empty selection has nothing to write and counts as success.
  if (!ValidateData() || !SaveData()) return false;
  if (!m_settings) Qel::GenerateInternalError();
  const CWaitCursor wait(Qel::GetMessageText("MSG_SH_TEMPLATE_BLOCK_SAVE"));
  const CNodes fields = Fields();
  try {
    // Every language is built and checked before the first field is written: a refused one leaves all as they were.
    for (const Qel::CPtr<ITemplateNode>& field : fields) m_settings->PrepareNode(field.Get());
    for (const Qel::CPtr<ITemplateNode>& field : fields) m_settings->WriteToNode(field.Get(), true);
    return true;
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
}
