#pragma once
// Settings of the page box views: the block colours of both views, and the zoom and display settings of
// the document box view and of the definition box view.

#include "Services/SettingsBase.h"

#include <QFont>
#include <memory>

enum TScaleMode {
  SM_Normal = 0,
  SM_Width = 1,
  SM_Height = 2,
  SM_Whole = 3,
};

const Qel::CSetupEnumItem* GetScaleModeItems();

class CBlockColorSettings : public CShellSettingsGroup, public CSettingsSingleton<CBlockColorSettings> {
public:
  explicit CBlockColorSettings(const Qel::CUnicodeString& section);

  CShellSettingValue<uint32_t> TextBlockColor{"TextBlockColor", 0x008000};
  CShellSettingValue<uint32_t> ImageBlockColor{"ImageBlockColor", 0x0000FF};
  CShellSettingValue<uint32_t> GroupBlockColor{"GroupBlockColor", 0x9CA061};
  CShellSettingValue<uint32_t> ExclusionBlockColor{"ExclusionBlockColor", 0x7F7F7F};
  CShellSettingValue<uint32_t> TableBlockColor{"TableBlockColor", 0xFF0000};
  CShellSettingValue<uint32_t> StaticTextBlockColor{"StaticTextBlockColor", 0x800080};
  CShellSettingValue<uint32_t> SeparatorBlockColor{"SeparatorBlockColor", 0xFF0000};
  CShellSettingValue<uint32_t> AnchorBlockColor{"AnchorBlockColor", 0x8000FF};
  CShellSettingValue<uint32_t> BarcodeBlockColor{"BarcodeBlockColor", 0x00FF00};
  CShellSettingValue<uint32_t> CheckmarkBlockColor{"CheckmarkBlockColor", 0x808000};
  CShellSettingValue<uint32_t> SingleCheckmarkBlockColor{"SingleCheckmarkBlockColor", 0xFF8000};
  CShellSettingValue<uint32_t> CheckmarkGroupBlockColor{"CheckmarkGroupBlockColor", 0xFF00FF};
  CShellSettingValue<uint32_t> InteriorFillingColor{"InteriorFillingColor", 0xE0E0E0};
  CShellSettingValue<uint32_t> HighlightBlockColor{"HighlightBlockColor", 0xE1E1E1};
  CShellSettingValue<uint32_t> HighlightColor{"HighlightColor", 0x00FFFF};
  CShellSettingValue<uint32_t> HighlightBorderColor{"HighlightBorderColor", 0xE22B8A};
};

class CBoxViewSettings : public CShellSettingsGroup {
public:
  CBoxViewSettings(const Qel::CUnicodeString& section, const Qel::rational& defaultRatio);

  CShellSettingEnumValue<TScaleMode> ScaleMode;
  CShellSettingValue<Qel::rational> ScaleRatio;
  CShellSettingValue<bool> BWImageMode;
  CShellSettingValue<int> FontHeight;

  TScaleMode GetScaleMode() const { return ScaleMode; }
  void SetScaleMode(TScaleMode mode) { ScaleMode = mode; }
  const Qel::rational& GetScaleRatio() const { return ScaleRatio; }
  void SetScaleRatio(const Qel::rational& ratio) { ScaleRatio = ratio; }
  bool GetBWImageMode() const { return BWImageMode; }
  void SetBWImageMode(bool on) { BWImageMode = on; }

  // The caption font of boxes (normal weight), made with the font height of its first use.
  const QFont& GetLabelFont();
  // The bold caption font, made together with the normal one.
  const QFont& GetBoldLabelFont();
  int GetLabelHeight();

  // Two thirds of a caption bar's height, the default label font height.
  static int DefaultFontHeight(int captionHeight) { return 2 * captionHeight / 3; }

private:
  void MakeLabelFonts();
  std::unique_ptr<QFont> m_labelFont;
  std::unique_ptr<QFont> m_boldLabelFont;
};

class CDocumentBoxViewSettings : public CBoxViewSettings, public CSettingsSingleton<CDocumentBoxViewSettings> {
public:
  explicit CDocumentBoxViewSettings(const Qel::CUnicodeString& section)
      : CBoxViewSettings(section, Qel::rational(2, 1)) {}
};

class CTemplateBoxViewSettings : public CBoxViewSettings, public CSettingsSingleton<CTemplateBoxViewSettings> {
public:
  explicit CTemplateBoxViewSettings(const Qel::CUnicodeString& section)
      : CBoxViewSettings(section, Qel::rational(1, 2)) {}
};

// Builders of the three singletons; building one a second time is an internal error.
std::unique_ptr<CBlockColorSettings> LoadBlockColorSettings(const Qel::CUnicodeString& section);
std::unique_ptr<CDocumentBoxViewSettings> LoadDocumentBoxViewScaleSettings(const Qel::CUnicodeString& section);
std::unique_ptr<CTemplateBoxViewSettings> LoadTemplateBoxViewScaleSettings(const Qel::CUnicodeString& section);
