/*
 * Runs the General page for four kinds of block from one class, CFreeBlockGeneralPage; small
 * subclasses supply the dialog, block type and icon, and the base branches on that type.
 * LoadFromObjects gathers the values of the selected blocks into members, each paired with a
 * Defined flag that is false when the blocks differ. DoDataExchange moves those members to and
 * from the controls, and Apply writes back just the values whose flag is true. The text check box
 * governs the controls of the two kinds that carry text, and OnReadText fills the text edit
 * without touching the block.
 */
#include "Dialogs/SettingsPages/BlockGeneralPages.h"

#include "Dialogs/Settings/MultipleSelectionExchange.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "EngineBlockSettings.h"
#include "EngineDefinitionEdits.h"
#include "EngineDetection.h"

#include "QelError.h"
#include "QelMessage.h"
#include "ResourceLibrary.h"
#include "WexApp.h"

#include <QComboBox>
#include <QLabel>
#include <QWidget>

using namespace FormsController;
using namespace Wex;

namespace {

// GetEditedObject turns down blocks without these settings, so a null here means the page holds an
// object it never accepted, and that is an internal error rather than a user message.
Qel::CPtr<IFreeBlockSettings> SettingsOf(ITemplateBlock* block) {
  Qel::CPtr<IFreeBlockSettings> settings = GetFreeBlockSettings(block);
  if (!settings) Qel::GenerateInternalError();
  return settings;
}

// Pairs an anchor type with the message key of its caption; the type becomes the item data of the
// combo box, so the order of the table sets the display order and nothing else.
struct CAnchorTypeEntry {
  int type;
  const char* key;
};
// The kinds offered; the triangles (6 to 9) are not.
const CAnchorTypeEntry AnchorTypes[] = {
    {AT_BlackSquare, "MSG_SH_ANCHOR_TYPE_BLACKSQUARE"},
    {AT_Cross, "MSG_SH_ANCHOR_TYPE_CROSS"},
    {AT_LeftTopCorner, "MSG_SH_ANCHOR_TYPE_LEFTTOPCORNER"},
    {AT_LeftBottomCorner, "MSG_SH_ANCHOR_TYPE_LEFTBOTTOMCORNER"},
    {AT_RightTopCorner, "MSG_SH_ANCHOR_TYPE_RIGHTTOPCORNER"},
    {AT_RightBottomCorner, "MSG_SH_ANCHOR_TYPE_RIGHTBOTTOMCORNER"},
    {AT_TimingMarks, "MSG_SH_ANCHOR_TYPE_TIMINGMARKS"},
};

// This class and the three after it differ in their constructor arguments alone. Behaviour that
// depends on the kind is chosen in the base from m_blockType, so a new kind also needs its cases
// there.
class CSeparatorTemplateFieldGeneralPage : public CFreeBlockGeneralPage {
public:
  CSeparatorTemplateFieldGeneralPage()
      : CFreeBlockGeneralPage("IDD_SH_PROP_SEPARATOR_TEMPLATE_GENERAL", TBT_Separator,
                              "IC_PROPERTY_PAGE_SEPARATOR_32") {}
};
class CAnchorTemplateFieldGeneralPage : public CFreeBlockGeneralPage {
public:
  CAnchorTemplateFieldGeneralPage()
      : CFreeBlockGeneralPage("IDD_SH_PROP_ANCHOR_TEMPLATE_GENERAL", TBT_Anchor, "IC_PROPERTY_PAGE_ANCHOR_32") {}
};
class CAnchorTextTemplateFieldGeneralPage : public CFreeBlockGeneralPage {
public:
  CAnchorTextTemplateFieldGeneralPage()
      : CFreeBlockGeneralPage("IDD_SH_PROP_ANCHOR_TEXT_TEMPLATE_GENERAL", TBT_StaticText,
                              "IC_PROPERTY_PAGE_STATIC_32") {}
};
class CAnchorBarcodeTemplateFieldGeneralPage : public CFreeBlockGeneralPage {
public:
  CAnchorBarcodeTemplateFieldGeneralPage()
      : CFreeBlockGeneralPage("IDD_SH_PROP_ANCHOR_BARCODE_TEMPLATE_GENERAL", TBT_AnchorBarcode,
                              "IC_PROPERTY_PAGE_BARCODE_32") {}
};

// The name is tested first, so calling the registration again leaves the existing entry in place.
// The creator hands out a raw pointer from new, and nothing here deletes the page.
template <class TPage>
void RegisterPage(const char* name) {
  if (!Qel::IsRegisteredClassName(name))
    Qel::RegisterCreateObjectFunction(name, [] { return static_cast<Qel::IObject*>(new TPage); });
}

}  // namespace

void RegisterBlockGeneralPages() {
  RegisterPage<CSeparatorTemplateFieldGeneralPage>("Pellomar.Shell.SeparatorTemplateFieldGeneralPage");
  RegisterPage<CAnchorTemplateFieldGeneralPage>("Pellomar.Shell.AnchorTemplateFieldGeneralPage");
  RegisterPage<CAnchorTextTemplateFieldGeneralPage>("Pellomar.Shell.AnchorTextTemplateFieldGeneralPage");
  RegisterPage<CAnchorBarcodeTemplateFieldGeneralPage>("Pellomar.Shell.AnchorBarcodeTemplateFieldGeneralPage");
}

// Both entries are button clicks. The check box goes straight to DoUpdateUI, which reads the state
// from the control and not from m_textCheck, as the member is still the old one at that moment.
WEX_MESSAGE_MAP(CFreeBlockGeneralPage, CSettingsItemPage<ITemplateBlock>,
                {MapControl(BN_CLICKED, CFreeBlockGeneralPage::IDC_READ, &CFreeBlockGeneralPage::OnReadText),
                 // The sheet gives its pages no idle pass: the text controls follow the check box at once.
                 MapControl(BN_CLICKED, CFreeBlockGeneralPage::IDC_TEXT_CHECK, &CFreeBlockGeneralPage::DoUpdateUI)})

CFreeBlockGeneralPage::CFreeBlockGeneralPage(const char* dialogName, int blockType, const char* iconKey)
    : CSettingsItemPage<ITemplateBlock>(dialogName), m_blockType(blockType), m_iconKey(iconKey) {}

bool CFreeBlockGeneralPage::HasText() const {
  return m_blockType == TBT_StaticText || m_blockType == TBT_AnchorBarcode;
}

// The same option sits under a different control id in the barcode dialog, so code that exchanges
// it must ask here instead of using IDC_FIRST_OPTION directly.
UINT CFreeBlockGeneralPage::FirstOptionId() const {
  return m_blockType == TBT_AnchorBarcode ? IDC_BARCODE_FIRST_OPTION : IDC_FIRST_OPTION;
}

// Accepts an object only if it is a block of this page's type and has free block settings; the
// other methods rely on both. An empty result turns the object down.
Qel::CPtr<Qel::IObject> CFreeBlockGeneralPage::GetEditedObject(Qel::IObject* selected) {
  auto* block = dynamic_cast<ITemplateBlock*>(selected);
  if (!block || block->GetType() != m_blockType || !GetFreeBlockSettings(block)) return {};
  return Qel::CPtr<Qel::IObject>(block);
}

// Changes are listened for on the collection that holds the block, not on the block itself. A
// block without a container cannot be watched and counts as an internal error.
Qel::CPtr<Qel::IObject> CFreeBlockGeneralPage::GetNotifySource(ITemplateBlock* block) {
  Qel::CPtr<ITemplateBlocks> container = block->GetContainer();
  if (!container) Qel::GenerateInternalError();
  return Qel::CPtr<Qel::IObject>(container.Get());
}

bool CFreeBlockGeneralPage::OnInitDialog() {
  if (m_blockType == TBT_Anchor)
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_ANCHOR_TYPE))) {
      // Cleared first so that the list holds exactly the entries of AnchorTypes, with no item left
      // from before. The list is complete before the base class's OnInitDialog runs.
      combo->clear();
      for (const CAnchorTypeEntry& entry : AnchorTypes) combo->addItem(Qel::GetMessageText(entry.key).Q(), entry.type);
    }
  return CSettingsItemPage<ITemplateBlock>::OnInitDialog();
}

// The first block supplies the values and every block is then compared with it. With levels 2, 2
// and 5, m_level is 2 and m_levelDefined becomes false, so the 2 is not taken as common to all.
void CFreeBlockGeneralPage::LoadFromObjects() {
  const Qel::CArray<Qel::CPtr<ITemplateBlock>>& blocks = GetEditedObjects();
  if (blocks.IsEmpty()) Qel::GenerateInternalError();
  ITemplateBlock* first = blocks[0].Get();
  m_icon = Res::GetResourceLibrary().LoadIcon(m_iconKey);
  if (auto* icon = qobject_cast<QLabel*>(GetDlgItem(IDC_ICON))) icon->setPixmap(m_icon.pixmap(32, 32));

  // The id of a single block serves as both the number and the sheet's title; with several blocks
  // the number is marked undefined and the title says that the selection is multiple.
  const bool one = blocks.GetSize() == 1;
  m_number = Qel::CUnicodeString(QString::number(first->GetId()));
  m_numberDefined = one;
  if (auto* sheet = dynamic_cast<CSettingsDialog*>(GetParentSheet()))
    sheet->SetTitle(one ? m_number : Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION));
  if (QWidget* number = GetDlgItem(IDC_NUMBER)) number->setEnabled(false);

  const Qel::CPtr<IFreeBlockSettings> s = SettingsOf(first);
  m_firstOption = s->GetFirstOption();
  m_textCheck = s->GetTextCheck();
  m_anchorType = s->GetAnchorType();
  // m_text holds the barcode value on the barcode page and the plain text on the others. The
  // comparison below and Apply have to make the same choice.
  m_text = m_blockType == TBT_AnchorBarcode ? s->GetBarcodeValue() : s->GetText();
  m_level = s->GetLevel();
  m_barcodeOption = s->GetBarcodeOption();
  m_firstOptionDefined = m_textCheckDefined = m_anchorTypeDefined = m_textDefined = m_levelDefined =
      m_barcodeOptionDefined = true;
  // The first block is compared with itself too, which changes nothing and spares the loop a
  // special case.
  for (const Qel::CPtr<ITemplateBlock>& block : blocks) {
    const Qel::CPtr<IFreeBlockSettings> other = SettingsOf(block.Get());
    if (other->GetFirstOption() != m_firstOption) m_firstOptionDefined = false;
    if (other->GetTextCheck() != m_textCheck) m_textCheckDefined = false;
    if (other->GetAnchorType() != m_anchorType) m_anchorTypeDefined = false;
    if ((m_blockType == TBT_AnchorBarcode ? other->GetBarcodeValue() : other->GetText()) != m_text)
      m_textDefined = false;
    if (other->GetLevel() != m_level) m_levelDefined = false;
    if (other->GetBarcodeOption() != m_barcodeOption) m_barcodeOptionDefined = false;
  }
}

void CFreeBlockGeneralPage::DoDataExchange(CDataExchange& dx) {
  ExchangeMultiText(dx, IDC_NUMBER, m_number, m_numberDefined);
  ExchangeMultiCheck(dx, FirstOptionId(), m_firstOption, m_firstOptionDefined);
  ExchangeMultiCheck(dx, IDC_TEXT_CHECK, m_textCheck, m_textCheckDefined);
  switch (m_blockType) {
  case TBT_Anchor:
    ExchangeMultiListData(dx, IDC_ANCHOR_TYPE, m_anchorType, m_anchorTypeDefined);
    break;
  case TBT_StaticText:
    // While the check is off the text and level keep what was loaded.
    if (dx.IsLoading() || (m_textCheckDefined && m_textCheck)) {
      ExchangeMultiTextLimited(dx, IDC_TEXT, m_text, m_textDefined, INT32_MIN, MaxBlockText);
      DDX_MultipleSelectionInt(dx, IDC_LEVEL, m_level, m_levelDefined, 0, MaxBlockLevel);
    }
    break;
  case TBT_AnchorBarcode:
    ExchangeMultiTextLimited(dx, IDC_TEXT, m_text, m_textDefined, INT32_MIN, MaxBlockText);
    ExchangeMultiCheck(dx, IDC_BARCODE_OPTION, m_barcodeOption, m_barcodeOptionDefined);
    break;
  default:
    break;
  }
}

// The number is disabled again after the base call, so it stays display-only whatever the base
// does to the controls.
void CFreeBlockGeneralPage::DoUpdateUI() {
  CSettingsItemPage<ITemplateBlock>::DoUpdateUI();
  if (QWidget* number = GetDlgItem(IDC_NUMBER)) number->setEnabled(false);
  if (!HasText() || IsReadOnly()) return;
  // Only a full check counts: the undetermined state shown for blocks that differ leaves the text
  // controls disabled.
  const bool checked = IsDlgButtonChecked(IDC_TEXT_CHECK) == BST_CHECKED;
  // Ids that the page's dialog lacks are skipped, so one list of controls serves both kinds with
  // text.
  const auto enable = [this](UINT id, bool on) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(on);
  };
  // Reading works on the first block alone, hence the button needs a selection of exactly one.
  enable(IDC_READ, checked && GetEditedObjects().GetSize() == 1);
  enable(IDC_TEXT, checked);
  enable(IDC_LEVEL, checked);
  enable(IDC_BARCODE_OPTION, checked);
}

void CFreeBlockGeneralPage::OnReadText() {
  const Qel::CArray<Qel::CPtr<ITemplateBlock>>& blocks = GetEditedObjects();
  if (blocks.IsEmpty() || !HasText()) Qel::GenerateInternalError();
  ITemplateBlock* block = blocks[0].Get();
  try {
    Qel::CUnicodeString text;
    {
      // The inner scope ends the wait cursor before the edit is filled; if reading throws, it ends
      // before the warning appears.
      const CWaitCursor wait(Qel::GetMessageText("MSG_SH_RECOGNIZE_BLOCK_TEXT"));
      const Qel::CPtr<IPageTemplate> page = block->GetPageTemplate();
      if (!page) throw Qel::CError("ERR_EN_OBJECT_DELETED");
      text = PageTemplateAnalysis(page.Get())->ReadBlockText(block);
    }
    SetDlgItemText(IDC_TEXT, text);
    // Setting the edit from code is followed by an explicit mark of change, so that the read text
    // counts as an edit still to be applied.
    SetModified(true);
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
}

// The controls are validated and saved into the members first; a refusal there returns false with
// no block written. An empty selection counts as success.
bool CFreeBlockGeneralPage::Apply() {
  const Qel::CArray<Qel::CPtr<ITemplateBlock>>& blocks = GetEditedObjects();
  if (blocks.IsEmpty()) return true;
  if (!ValidateData() || !SaveData()) return false;
  const CWaitCursor wait(Qel::GetMessageText("MSG_SH_TEMPLATE_BLOCK_SAVE"));
  try {
    for (const Qel::CPtr<ITemplateBlock>& block : blocks) {
      const Qel::CPtr<IFreeBlockSettings> s = SettingsOf(block.Get());
      // A value that differs between the blocks keeps its flag false and is skipped, so each block
      // retains its own. The type tests keep a page from writing settings that its kind does not
      // show.
      if (m_blockType == TBT_Anchor && m_anchorTypeDefined) s->SetAnchorType(int(m_anchorType));
      if (m_blockType == TBT_StaticText && m_textDefined) s->SetText(m_text);
      if (m_blockType == TBT_AnchorBarcode && m_textDefined) s->SetBarcodeValue(m_text);
      if (m_firstOptionDefined) s->SetFirstOption(m_firstOption);
      if (m_blockType == TBT_AnchorBarcode && m_barcodeOptionDefined) s->SetBarcodeOption(m_barcodeOption);
      if (m_textCheckDefined) s->SetTextCheck(m_textCheck);
      if (m_blockType == TBT_StaticText && m_levelDefined) s->SetLevel(m_level);
    }
    // The internal error is caught ahead of the general exception so that it travels on to the
    // caller; other engine errors become a warning, and false tells the caller that applying did
    // not succeed.
    return true;
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
}
