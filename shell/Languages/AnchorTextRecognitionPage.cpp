/*
 * Edits the reading settings of one or several static text blocks at once. Loading folds the
 * blocks' values into one value and one "defined" flag per setting, the data exchange moves these
 * between members and controls, and Apply writes back only settings whose flag is set. The
 * language takes a path of its own: it comes from a dialog started by a button, and is written
 * only after a choice was made there. Reading settings are fetched from the blocks again whenever
 * they are needed, in the order of the edited blocks, so one index serves for both arrays.
 */
#include "Languages/AnchorTextRecognitionPage.h"

#include "Dialogs/Settings/MultipleSelectionExchange.h"
#include "Dialogs/SettingsPages/TextRecognitionPage.h"
#include "EngineBlockSettings.h"
#include "EngineDefinitionEdits.h"
#include "EngineUserLanguages.h"
#include "Languages/SelectLanguageDialog.h"

#include "QelError.h"
#include "QelMessage.h"
#include "WexApp.h"

using namespace FormsController;
using namespace Wex;

namespace {

constexpr const char* AnchorTextPageName = "Pellomar.Shell.AnchorTextBlockRecognitionPage";

// Missing settings are an internal error here, because GetEditedObject lets a block onto the page
// only if it has them.
Qel::CPtr<IFreeBlockSettings> AnchorTextSettingsOf(ITemplateBlock* block) {
  Qel::CPtr<IFreeBlockSettings> settings = GetFreeBlockSettings(block);
  if (!settings) Qel::GenerateInternalError();
  return settings;
}

// Climbs from the block over its page and section to the definition. A null at any step carries
// through to the last test, so a block cut off anywhere on the way ends in the same error.
Qel::CPtr<IDocumentTemplate> DefinitionOfBlock(ITemplateBlock* block) {
  const Qel::CPtr<IPageTemplate> page = block->GetPageTemplate();
  const Qel::CPtr<ISectionTemplate> section = page ? page->GetSection() : nullptr;
  const Qel::CPtr<IDocumentTemplate> definition = section ? section->GetDocumentTemplate() : nullptr;
  if (!definition) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  return definition;
}

// The dialog's object for a stored language: the predefined one of its name, else the definition's own language
// of that name; none when neither has it any more (the tree then starts without a selection).
Qel::CPtr<ILanguage> LanguageObjectOf(const CFieldLanguage& stored, IRecognitionLanguages* predefined,
                                      IDefinitionUserLanguages* user) {
  if (stored.name.isEmpty()) return {};
  for (int i = 0; i < predefined->GetCount(); ++i) {
    Qel::CPtr<ILanguage> language = predefined->GetAt(i);
    if (language && LanguageValueOf(language.Get()).name == stored.name) return language;
  }
  return user->FindLanguage(stored.name);
}

}  // namespace

void RegisterAnchorTextRecognitionPage() {
  // A second call finds the name taken and registers nothing.
  if (!Qel::IsRegisteredClassName(AnchorTextPageName))
    Qel::RegisterCreateObjectFunction(
        AnchorTextPageName, [] { return static_cast<Qel::IObject*>(new CTemplateAnchorTextBlockRecognitionPage); });
}

using CAnchorPage = CTemplateAnchorTextBlockRecognitionPage;

WEX_MESSAGE_MAP(CTemplateAnchorTextBlockRecognitionPage, CSettingsItemPage<ITemplateBlock>,
                {MapControl(BN_CLICKED, CAnchorPage::IDC_LANGUAGE, &CAnchorPage::OnLanguage),
                 MapControl(BN_CLICKED, CAnchorPage::IDC_TEXT_TYPES, &CAnchorPage::OnTextTypes),
                 // The sheet gives its pages no idle pass: the controls follow the radios and boxes at once.
                 MapControl(BN_CLICKED, CAnchorPage::IDC_REGULAR, &CAnchorPage::DoUpdateUI),
                 MapControl(BN_CLICKED, CAnchorPage::IDC_HANDPRINT, &CAnchorPage::DoUpdateUI),
                 MapControl(BN_CLICKED, CAnchorPage::IDC_SEVERAL_TYPES, &CAnchorPage::DoUpdateUI),
                 MapControl(BN_CLICKED, CImagePreprocessingGroup::IDC_ENABLED, &CAnchorPage::DoUpdateUI),
                 MapControl(BN_CLICKED, CImagePreprocessingGroup::IDC_GIVEN, &CAnchorPage::DoUpdateUI)})

CTemplateAnchorTextBlockRecognitionPage::CTemplateAnchorTextBlockRecognitionPage()
    : CSettingsItemPage<ITemplateBlock>("IDD_SH_PROP_TEMPLATE_ANCHOR_TEXT_BLOCK_RECOGNITION") {}

Qel::CPtr<Qel::IObject> CTemplateAnchorTextBlockRecognitionPage::GetEditedObject(Qel::IObject* selected) {
  // A field's text block reads as its field says (the field's pages); only a block standing alone is an anchor.
  auto* block = dynamic_cast<ITemplateBlock*>(selected);
  // An empty result means the object is none this page edits. The test for block settings belongs
  // here because AnchorTextSettingsOf relies on it later.
  if (!block || block->GetField() || block->GetType() != TBT_StaticText || !GetFreeBlockSettings(block)) return {};
  return Qel::CPtr<Qel::IObject>(block);
}

// Changes are watched on the collection that holds the block, not on the block itself, so a block
// outside any collection cannot be edited here.
Qel::CPtr<Qel::IObject> CTemplateAnchorTextBlockRecognitionPage::GetNotifySource(ITemplateBlock* block) {
  Qel::CPtr<ITemplateBlocks> container = block->GetContainer();
  if (!container) Qel::GenerateInternalError();
  return Qel::CPtr<Qel::IObject>(container.Get());
}

// No block is skipped: one without reading settings raises an internal error. Entry i therefore
// belongs to edited block i, which Apply needs when it sets the language through the block and the
// rest through the params.
Qel::CArray<Qel::CPtr<ITextRecognitionParams>> CTemplateAnchorTextBlockRecognitionPage::Params() const {
  Qel::CArray<Qel::CPtr<ITextRecognitionParams>> params;
  for (const Qel::CPtr<ITemplateBlock>& block : GetEditedObjects()) {
    Qel::CPtr<ITextRecognitionParams> p = GetBlockTextRecognitionParams(block.Get());
    if (!p) Qel::GenerateInternalError();
    params.Add(p);
  }
  return params;
}

bool CTemplateAnchorTextBlockRecognitionPage::OnInitDialog() {
  // The lists are filled before the base initialisation runs, so they are ready for any loading of
  // the controls that it starts.
  CTextTypeChoice::FillLists(*this, IDC_REGULAR_TYPE, IDC_CASE);
  m_preprocessing.Init(*this);
  return CSettingsItemPage<ITemplateBlock>::OnInitDialog();
}

void CTemplateAnchorTextBlockRecognitionPage::LoadFromObjects() {
  const Qel::CArray<Qel::CPtr<ITemplateBlock>>& blocks = GetEditedObjects();
  // The first block supplies the starting values below, so there must be one.
  if (blocks.IsEmpty()) return;
  const Qel::CArray<Qel::CPtr<ITextRecognitionParams>> params = Params();
  ITextRecognitionParams& first = *params[0];

  m_textType.Load(params);

  m_option1 = first.GetTextOption1();
  m_option2 = first.GetTextOption2();
  m_case = first.GetCharacterCase();
  // The first block's value is held and one differing block clears the flag. With option values
  // true, true, false the member stays true but its flag becomes false, and Apply then leaves all
  // three blocks alone unless the user sets the box.
  m_option1Defined = m_option2Defined = m_caseDefined = true;
  for (int i = 1; i < params.GetSize(); ++i) {
    ITextRecognitionParams& p = *params[i];
    if (p.GetTextOption1() != m_option1) m_option1Defined = false;
    if (p.GetTextOption2() != m_option2) m_option2Defined = false;
    if (p.GetCharacterCase() != m_case) m_caseDefined = false;
  }

  m_language = AnchorTextSettingsOf(blocks[0].Get())->GetLanguage();
  m_languageDefined = true;
  // A loaded language is not a choice; without this reset Apply would write it back to the blocks.
  m_languageChosen = false;
  // Blocks without a language of their own agree with each other, since two empty optionals
  // compare equal.
  for (const Qel::CPtr<ITemplateBlock>& block : blocks)
    if (AnchorTextSettingsOf(block.Get())->GetLanguage() != m_language) m_languageDefined = false;

  m_preprocessing.LoadFrom(params);
}

void CTemplateAnchorTextBlockRecognitionPage::ShowLanguageName() {
  // Disagreement is tested first, because m_language then still holds the first block's language
  // and would be shown as if it were common to all.
  if (!m_languageDefined)
    SetDlgItemText(IDC_LANGUAGE_NAME, Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION));
  else if (m_language)
    SetDlgItemText(IDC_LANGUAGE_NAME, Qel::CUnicodeString(m_language->name));
  else
    SetDlgItemText(IDC_LANGUAGE_NAME, Qel::GetMessageText("MSG_SH_ANCHOR_TEXT_DEFINITION_LANGUAGES"));
}

void CTemplateAnchorTextBlockRecognitionPage::DoDataExchange(CDataExchange& dx) {
  m_textType.ExchangeKind(dx, IDC_HANDPRINT, IDC_REGULAR, IDC_SEVERAL_TYPES, IDC_REGULAR_TYPE);
  ExchangeMultiCheck(dx, IDC_OPTION1, m_option1, m_option1Defined);
  ExchangeMultiCheck(dx, IDC_OPTION2, m_option2, m_option2Defined);
  ExchangeMultiListData(dx, IDC_CASE, m_case, m_caseDefined);
  m_preprocessing.Exchange(dx);
  // The params are passed as a callable, so they are fetched only if the exchange asks for them.
  m_textType.ExchangeTypes(dx, *this, IDC_TEXT_TYPES_DESCRIPTION, IDC_SEVERAL_TYPES, [this] { return Params(); });
  // The language is set by its button, not by a control; the name only shows it.
  if (dx.IsLoading()) ShowLanguageName();
}

bool CTemplateAnchorTextBlockRecognitionPage::IsGroupTextTypeEmpty() const { return m_textType.IsGroupEmpty(Params()); }

void CTemplateAnchorTextBlockRecognitionPage::DoUpdateUI() {
  CSettingsItemPage<ITemplateBlock>::DoUpdateUI();
  // On a read-only page nothing below may enable a control again.
  if (IsReadOnly()) return;
  // The type list and the types button each belong to one radio button and are usable only while
  // that one is checked. The state is read from the controls, as a click has not reached the
  // members yet.
  if (QWidget* control = GetDlgItem(IDC_REGULAR_TYPE))
    control->setEnabled(CTextTypeChoice::IsButtonChecked(*this, IDC_REGULAR));
  if (QWidget* control = GetDlgItem(IDC_TEXT_TYPES))
    control->setEnabled(CTextTypeChoice::IsButtonChecked(*this, IDC_SEVERAL_TYPES));
  m_preprocessing.UpdateUI(*this, true);
}

void CTemplateAnchorTextBlockRecognitionPage::OnTextTypes() {
  if (m_textType.EditTypes(*this, IDC_TEXT_TYPES_DESCRIPTION)) SetModified(true);
}

void CTemplateAnchorTextBlockRecognitionPage::OnLanguage() {
  const Qel::CArray<Qel::CPtr<ITemplateBlock>>& blocks = GetEditedObjects();
  if (blocks.IsEmpty()) return;
  try {
    // The first block's definition supplies the user languages offered for all edited blocks.
    const Qel::CPtr<IDocumentTemplate> definition = DefinitionOfBlock(blocks[0].Get());
    const Qel::CPtr<IRecognitionLanguages> predefined = GetPredefinedLanguages();
    const Qel::CPtr<IDefinitionUserLanguages> user = OpenUserLanguages(definition.Get());
    if (!predefined || !user) Qel::GenerateInternalError();
    const Qel::CPtr<ILanguage> initial =
        m_languageDefined && m_language ? LanguageObjectOf(*m_language, predefined.Get(), user.Get()) : nullptr;
    CSelectLanguageDialog dialog(GetSafeHwnd(), initial.Get(), predefined.Get(), user.Get());
    if (dialog.DoModal() != Qel::IDOK || !dialog.GetLanguage()) return;
    m_language = LanguageValueOf(dialog.GetLanguage());
    // The choice replaces a mixed state: two blocks reading in different languages both get the
    // chosen one on Apply. Both flags are needed, since Apply writes a language only when it is
    // defined and chosen.
    m_languageDefined = true;
    m_languageChosen = true;
    ShowLanguageName();
    SetModified(true);
  } catch (const Qel::CInternalError&) {
    // Internal errors go on to the caller; the other Qel exceptions end as a warning and leave the
    // page open.
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
}

bool CTemplateAnchorTextBlockRecognitionPage::Apply() {
  const Qel::CArray<Qel::CPtr<ITemplateBlock>>& blocks = GetEditedObjects();
  if (blocks.IsEmpty()) return true;
  // The controls must pass validation and be moved into the members first, because everything
  // below writes from the members.
  if (!ValidateData() || !SaveData()) return false;
  const CWaitCursor wait(Qel::GetMessageText("MSG_SH_TEMPLATE_BLOCK_SAVE"));
  const Qel::CArray<Qel::CPtr<ITextRecognitionParams>> params = Params();
  try {
    m_textType.Write(params);
    // A language that was merely loaded is not written, even if all blocks agree on it.
    const bool language = m_languageChosen && m_languageDefined;
    if (m_option1Defined || m_option2Defined || m_caseDefined || language)
      for (int i = 0; i < params.GetSize(); ++i) {
        if (m_option1Defined) params[i]->SetTextOption1(m_option1);
        if (m_option2Defined) params[i]->SetTextOption2(m_option2);
        // The case is held in the wide type of list item data and goes back to int for the setter.
        if (m_caseDefined) params[i]->SetCharacterCase(int(m_case));
        if (language) AnchorTextSettingsOf(blocks[i].Get())->SetLanguage(m_language);
      }
    m_preprocessing.Write(params);
    // Cleared only after every write went through. If one throws, the choice stays marked and the
    // next Apply writes the language again.
    m_languageChosen = false;
    return true;
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
}
