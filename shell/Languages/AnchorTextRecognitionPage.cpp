#include "Languages/AnchorTextRecognitionPage.h"

#include "Dialogs/MultipleSelectionExchange.h"
#include "Dialogs/TextRecognitionPage.h"
#include "EngineBlockSettings.h"
#include "EngineDefinitionEdits.h"
#include "EngineUserLanguages.h"
#include "Languages/SelectLanguageDialog.h"

#include "QelError.h"
#include "QelMessage.h"
#include "WexApp.h"

#include <QAbstractButton>
#include <QComboBox>

using namespace FormsController;
using namespace Wex;

namespace {

constexpr const char* AnchorTextPageName = "Pellomar.Shell.AnchorTextBlockRecognitionPage";

Qel::CPtr<IFreeBlockSettings> AnchorTextSettingsOf(ITemplateBlock* block) {
  Qel::CPtr<IFreeBlockSettings> settings = GetFreeBlockSettings(block);
  if (!settings) Qel::GenerateInternalError();
  return settings;
}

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

using CTextPage = CTemplateTextBlockRecognitionPage;

struct CAnchorTextEntry {
  int data;
  const char* key;
};

// The printed types and the cases, in the order the lists offer them (as on a text field's page).
const CAnchorTextEntry AnchorTextRegularTypes[] = {
    {TT_Normal, "MSG_SH_TEXT_TYPE_NORMAL"},      {TT_Typewriter, "MSG_SH_TEXT_TYPE_TYPEWRITER"},
    {TT_Matrix, "MSG_SH_TEXT_TYPE_MATRIX"},      {TT_Index, "MSG_SH_TEXT_TYPE_INDEX"},
    {TT_OcrA, "MSG_SH_TEXT_TYPE_OCR_A"},         {TT_OcrB, "MSG_SH_TEXT_TYPE_OCR_B"},
    {TT_MicrE13B, "MSG_SH_TEXT_TYPE_MICR_E13B"}, {TT_MicrCmc7, "MSG_SH_TEXT_TYPE_MICR_CMC7"},
};
const CAnchorTextEntry AnchorTextCases[] = {
    {RC_Auto, "MSG_SH_AUTO_CASE"},
    {RC_Small, "MSG_SH_SMALL_CASE"},
    {RC_Capital, "MSG_SH_CAPITAL_CASE"},
};

template <size_t N>
void FillAnchorTextCombo(const CWindow& page, UINT id, const CAnchorTextEntry (&entries)[N]) {
  auto* combo = qobject_cast<QComboBox*>(page.GetDlgItem(id));
  if (!combo) Qel::GenerateInternalError();
  combo->clear();
  for (const CAnchorTextEntry& entry : entries) combo->addItem(Qel::GetMessageText(entry.key).Q(), entry.data);
}

bool IsAnchorTextButtonChecked(const CWindow& page, UINT id) {
  auto* button = qobject_cast<QAbstractButton*>(page.GetDlgItem(id));
  return button && button->isChecked();
}

// The set a block holds now: its own while it reads several types, none otherwise.
uint32_t CurrentTextTypeSet(ITextRecognitionParams* params) {
  return params->GetTextType() == TT_Several ? params->GetTextTypeSet() : 0;
}

}  // namespace

void RegisterAnchorTextRecognitionPage() {
  if (!Qel::IsRegisteredClassName(AnchorTextPageName))
    Qel::RegisterCreateObjectFunction(AnchorTextPageName, [] {
      return static_cast<Qel::IObject*>(new CTemplateAnchorTextBlockRecognitionPage);
    });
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
  if (!block || block->GetField() || block->GetType() != TBT_StaticText || !GetFreeBlockSettings(block)) return {};
  return Qel::CPtr<Qel::IObject>(block);
}

Qel::CPtr<Qel::IObject> CTemplateAnchorTextBlockRecognitionPage::GetNotifySource(ITemplateBlock* block) {
  Qel::CPtr<ITemplateBlocks> container = block->GetContainer();
  if (!container) Qel::GenerateInternalError();
  return Qel::CPtr<Qel::IObject>(container.Get());
}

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
  FillAnchorTextCombo(*this, IDC_REGULAR_TYPE, AnchorTextRegularTypes);
  FillAnchorTextCombo(*this, IDC_CASE, AnchorTextCases);
  m_preprocessing.Init(*this);
  return CSettingsItemPage<ITemplateBlock>::OnInitDialog();
}

void CTemplateAnchorTextBlockRecognitionPage::LoadFromObjects() {
  const Qel::CArray<Qel::CPtr<ITemplateBlock>>& blocks = GetEditedObjects();
  if (blocks.IsEmpty()) return;
  const Qel::CArray<Qel::CPtr<ITextRecognitionParams>> params = Params();
  ITextRecognitionParams& first = *params[0];

  m_kind = CTextPage::KindOf(first.GetTextType());
  m_kindDefined = true;
  bool regularSeen = false;
  m_regularType = TT_Normal;
  m_regularTypeDefined = true;
  for (const Qel::CPtr<ITextRecognitionParams>& p : params) {
    const int type = p->GetTextType();
    if (CTextPage::KindOf(type) != m_kind) m_kindDefined = false;
    if (!CTextPage::IsRegularTextType(type)) continue;
    if (!regularSeen) {
      m_regularType = type;
      regularSeen = true;
    } else if (type != m_regularType) {
      m_regularTypeDefined = false;
    }
  }

  // The set: bits on which the blocks differ leave the mask; the pattern file as the blocks agree on it.
  CTextTypeSetting& s = m_textTypes;
  s.textTypes = CurrentTextTypeSet(&first);
  s.definedMask = 0xFFFFFFFF;
  s.userPatternFile = first.GetUserPatternFile();
  s.useUserPattern = !s.userPatternFile.IsEmpty();
  s.useUserPatternDefined = true;
  s.userPatternFileDefined = true;
  for (int i = 1; i < params.GetSize(); ++i) {
    ITextRecognitionParams& p = *params[i];
    s.definedMask &= ~(s.textTypes ^ CurrentTextTypeSet(&p));
    const Qel::CUnicodeString path = p.GetUserPatternFile();
    if (!path.IsEmpty() != s.useUserPattern) s.useUserPatternDefined = false;
    if (path.IsEmpty()) continue;
    if (s.userPatternFile.IsEmpty())
      s.userPatternFile = path;
    else if (path != s.userPatternFile)
      s.userPatternFileDefined = false;
  }
  if (s.textTypes == 0 && s.definedMask == 0xFFFFFFFF) s.textTypes = 1u << TT_Normal;

  m_option1 = first.GetTextOption1();
  m_option2 = first.GetTextOption2();
  m_case = first.GetCharacterCase();
  m_option1Defined = m_option2Defined = m_caseDefined = true;
  for (int i = 1; i < params.GetSize(); ++i) {
    ITextRecognitionParams& p = *params[i];
    if (p.GetTextOption1() != m_option1) m_option1Defined = false;
    if (p.GetTextOption2() != m_option2) m_option2Defined = false;
    if (p.GetCharacterCase() != m_case) m_caseDefined = false;
  }

  m_language = AnchorTextSettingsOf(blocks[0].Get())->GetLanguage();
  m_languageDefined = true;
  m_languageChosen = false;
  for (const Qel::CPtr<ITemplateBlock>& block : blocks)
    if (AnchorTextSettingsOf(block.Get())->GetLanguage() != m_language) m_languageDefined = false;

  m_preprocessing.LoadFrom(params);
}

void CTemplateAnchorTextBlockRecognitionPage::ShowLanguageName() {
  if (!m_languageDefined)
    SetDlgItemText(IDC_LANGUAGE_NAME, Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION));
  else if (m_language)
    SetDlgItemText(IDC_LANGUAGE_NAME, Qel::CUnicodeString(m_language->name));
  else
    SetDlgItemText(IDC_LANGUAGE_NAME, Qel::GetMessageText("MSG_SH_ANCHOR_TEXT_DEFINITION_LANGUAGES"));
}

void CTemplateAnchorTextBlockRecognitionPage::DoDataExchange(CDataExchange& dx) {
  ExchangeMultiRadio(dx,
                     {{IDC_HANDPRINT, CTextPage::KIND_HANDPRINT},
                      {IDC_REGULAR, CTextPage::KIND_REGULAR},
                      {IDC_SEVERAL_TYPES, CTextPage::KIND_SEVERAL}},
                     m_kind, m_kindDefined);
  ExchangeMultiListData(dx, IDC_REGULAR_TYPE, m_regularType, m_regularTypeDefined);
  ExchangeMultiCheck(dx, IDC_OPTION1, m_option1, m_option1Defined);
  ExchangeMultiCheck(dx, IDC_OPTION2, m_option2, m_option2Defined);
  ExchangeMultiListData(dx, IDC_CASE, m_case, m_caseDefined);
  m_preprocessing.Exchange(dx);
  if (dx.IsLoading()) SetDlgItemText(IDC_TEXT_TYPES_DESCRIPTION, m_textTypes.FormatTextTypesDescription());
  if (dx.IsValidating() && IsAnchorTextButtonChecked(*this, IDC_SEVERAL_TYPES) && IsGroupTextTypeEmpty())
    dx.Fail(IDC_TEXT_TYPES_DESCRIPTION, Qel::GetMessageText("MSG_SH_GROUP_TEXT_TYPE_EMPTY"));
  // The language is set by its button, not by a control; the name only shows it.
  if (dx.IsLoading()) ShowLanguageName();
}

bool CTemplateAnchorTextBlockRecognitionPage::IsGroupTextTypeEmpty() const {
  if (m_textTypes.textTypes & m_textTypes.definedMask) return false;
  // A type some block keeps beside the common ones still leaves it a type to read.
  for (const Qel::CPtr<ITextRecognitionParams>& p : Params())
    if (CurrentTextTypeSet(p.Get()) & ~m_textTypes.definedMask) return false;
  return true;
}

void CTemplateAnchorTextBlockRecognitionPage::DoUpdateUI() {
  CSettingsItemPage<ITemplateBlock>::DoUpdateUI();
  if (IsReadOnly()) return;
  if (QWidget* control = GetDlgItem(IDC_REGULAR_TYPE))
    control->setEnabled(IsAnchorTextButtonChecked(*this, IDC_REGULAR));
  if (QWidget* control = GetDlgItem(IDC_TEXT_TYPES))
    control->setEnabled(IsAnchorTextButtonChecked(*this, IDC_SEVERAL_TYPES));
  m_preprocessing.UpdateUI(*this, true);
}

void CTemplateAnchorTextBlockRecognitionPage::OnTextTypes() {
  CSelectTextTypesDlg dialog(GetSafeHwnd(), &m_textTypes);
  if (dialog.exec() != QDialog::Accepted) return;
  SetDlgItemText(IDC_TEXT_TYPES_DESCRIPTION, m_textTypes.FormatTextTypesDescription());
  SetModified(true);
}

void CTemplateAnchorTextBlockRecognitionPage::OnLanguage() {
  const Qel::CArray<Qel::CPtr<ITemplateBlock>>& blocks = GetEditedObjects();
  if (blocks.IsEmpty()) return;
  try {
    const Qel::CPtr<IDocumentTemplate> definition = DefinitionOfBlock(blocks[0].Get());
    const Qel::CPtr<IRecognitionLanguages> predefined = GetPredefinedLanguages();
    const Qel::CPtr<IDefinitionUserLanguages> user = OpenUserLanguages(definition.Get());
    if (!predefined || !user) Qel::GenerateInternalError();
    const Qel::CPtr<ILanguage> initial =
        m_languageDefined && m_language ? LanguageObjectOf(*m_language, predefined.Get(), user.Get()) : nullptr;
    CSelectLanguageDialog dialog(GetSafeHwnd(), initial.Get(), predefined.Get(), user.Get());
    if (dialog.DoModal() != Qel::IDOK || !dialog.GetLanguage()) return;
    m_language = LanguageValueOf(dialog.GetLanguage());
    m_languageDefined = true;
    m_languageChosen = true;
    ShowLanguageName();
    SetModified(true);
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
}

bool CTemplateAnchorTextBlockRecognitionPage::Apply() {
  const Qel::CArray<Qel::CPtr<ITemplateBlock>>& blocks = GetEditedObjects();
  if (blocks.IsEmpty()) return true;
  if (!ValidateData() || !SaveData()) return false;
  const CWaitCursor wait(Qel::GetMessageText("MSG_SH_TEMPLATE_BLOCK_SAVE"));
  const Qel::CArray<Qel::CPtr<ITextRecognitionParams>> params = Params();
  try {
    WriteTextType(params);
    const bool language = m_languageChosen && m_languageDefined;
    if (m_option1Defined || m_option2Defined || m_caseDefined || language)
      for (int i = 0; i < params.GetSize(); ++i) {
        if (m_option1Defined) params[i]->SetTextOption1(m_option1);
        if (m_option2Defined) params[i]->SetTextOption2(m_option2);
        if (m_caseDefined) params[i]->SetCharacterCase(int(m_case));
        if (language) AnchorTextSettingsOf(blocks[i].Get())->SetLanguage(m_language);
      }
    m_preprocessing.Write(params);
    m_languageChosen = false;
    return true;
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
}

void CTemplateAnchorTextBlockRecognitionPage::WriteTextType(
    const Qel::CArray<Qel::CPtr<ITextRecognitionParams>>& params) const {
  if (!m_kindDefined || (m_kind == CTextPage::KIND_REGULAR && !m_regularTypeDefined) ||
      (m_kind == CTextPage::KIND_SEVERAL && m_textTypes.definedMask == 0))
    return;
  const CTextTypeSetting& s = m_textTypes;
  for (const Qel::CPtr<ITextRecognitionParams>& p : params) {
    const uint32_t current = CurrentTextTypeSet(p.Get());
    switch (m_kind) {
    case CTextPage::KIND_REGULAR:
      if (!CTextPage::IsRegularTextType(int(m_regularType))) Qel::GenerateInternalError();
      p->SetTextType(int(m_regularType));
      continue;
    case CTextPage::KIND_HANDPRINT:
      p->SetTextType(TT_Handprint);
      continue;
    case CTextPage::KIND_SEVERAL:
      p->SetTextType(TT_Several);
      break;
    default:
      Qel::GenerateInternalError();
    }
    // The bits the blocks agreed on take the page's value; the others stay each block's own.
    p->SetTextTypeSet(((current & ~s.definedMask) | (s.textTypes & s.definedMask)) & kTextTypeSetBits);
    if (s.useUserPatternDefined) {
      if (!s.useUserPattern) {
        p->SetUserPatternFile({});
      } else if (s.userPatternFileDefined) {
        if (s.userPatternFile.IsEmpty()) Qel::GenerateInternalError();
        p->SetUserPatternFile(s.userPatternFile);
      }
    } else if (s.userPatternFileDefined && !p->GetUserPatternFile().IsEmpty()) {
      p->SetUserPatternFile(s.userPatternFile);
    }
  }
}
