#pragma once
// The General pages of the blocks of a page layout that belong to no field: separators, anchors, anchor texts and
// anchor barcodes. A page is shown only when every selected object is a block of its one kind; it edits the
// block's options and kind's values for all selected blocks at once. The anchor-text and anchor-barcode pages read
// the block's text from the page layout's image on request (written only on Apply).

#include "Dialogs/Settings/SettingsPage.h"
#include "EngineDefinitions.h"

#include <QIcon>

// Registers the four pages under their catalogue names.
void RegisterBlockGeneralPages();

class CFreeBlockGeneralPage : public CSettingsItemPage<FormsController::ITemplateBlock> {
public:
  enum : Wex::UINT {
    IDC_ICON = 1772,
    IDC_NUMBER = 1263,
    IDC_FIRST_OPTION = 1271,
    IDC_BARCODE_FIRST_OPTION = 1822,
    IDC_TEXT_CHECK = 1242,
    IDC_ANCHOR_TYPE = 1314,
    IDC_TEXT = 1315,
    IDC_LEVEL = 2059,
    IDC_BARCODE_OPTION = 1942,
    IDC_READ = 1851,
  };

  CFreeBlockGeneralPage(const char* dialogName, int blockType, const char* iconKey);

  int GetBlockType() const { return m_blockType; }

  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override;
  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::ITemplateBlock* block) override;
  bool OnInitDialog() override;
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  bool Apply() override;
  // Reads the first block's text (or barcode value) from the page image into the text edit; a read that fails or
  // finds nothing is reported and leaves the edit as it was.
  void OnReadText();

  WEX_DECLARE_MESSAGE_MAP()

private:
  bool HasText() const;
  Wex::UINT FirstOptionId() const;

  const int m_blockType;
  const char* const m_iconKey;
  QIcon m_icon;
  Qel::CUnicodeString m_number;
  bool m_numberDefined = true;
  bool m_firstOption = false, m_firstOptionDefined = true;
  bool m_textCheck = false, m_textCheckDefined = true;
  std::intptr_t m_anchorType = 0;
  bool m_anchorTypeDefined = true;
  Qel::CUnicodeString m_text;
  bool m_textDefined = true;
  int m_level = 0;
  bool m_levelDefined = true;
  bool m_barcodeOption = false, m_barcodeOptionDefined = true;
};
