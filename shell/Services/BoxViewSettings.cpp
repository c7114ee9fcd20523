/*
 * Builds the settings groups for block colours and for the two box views, and makes the caption
 * fonts the views draw with. Each constructor adds its value members to the base group, while the
 * fonts wait until a label is first asked for.
 */
#include "Services/BoxViewSettings.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStyle>

namespace {

// The null name ends the table; the value cannot, because SM_Normal is 0 as well.
const Qel::CSetupEnumItem scaleModeItems[] = {
    {SM_Normal, "Normal"}, {SM_Width, "Width"}, {SM_Height, "Height"}, {SM_Whole, "Whole"}, {0, nullptr},
};

int CaptionHeight() { return QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight); }

}  // namespace

const Qel::CSetupEnumItem* GetScaleModeItems() { return scaleModeItems; }

CBlockColorSettings::CBlockColorSettings(const Qel::CUnicodeString& section) : CShellSettingsGroup(section) {
  // A colour member added to the class has to be listed here too, or the group is never given it.
  for (IShellSettingValue* value :
       {&TextBlockColor, &ImageBlockColor, &GroupBlockColor, &ExclusionBlockColor, &TableBlockColor,
        &StaticTextBlockColor, &SeparatorBlockColor, &AnchorBlockColor, &BarcodeBlockColor, &CheckmarkBlockColor,
        &SingleCheckmarkBlockColor, &CheckmarkGroupBlockColor, &InteriorFillingColor, &HighlightBlockColor,
        &HighlightColor, &HighlightBorderColor}) {
    Add(*value);
  }
}

// The default font height is taken from the application style: a title bar of 25 pixels gives 2 *
// 25 / 3 = 16.
CBoxViewSettings::CBoxViewSettings(const Qel::CUnicodeString& section, const Qel::rational& defaultRatio)
    : CShellSettingsGroup(section),
      ScaleMode("ScaleMode", SM_Normal, scaleModeItems),
      ScaleRatio("ScaleRatio", defaultRatio),
      BWImageMode("BWImageMode", true),
      FontHeight("FontHeight", DefaultFontHeight(CaptionHeight())) {
  Add(ScaleMode);
  Add(ScaleRatio);
  Add(BWImageMode);
  Add(FontHeight);
}

void CBoxViewSettings::MakeLabelFonts() {
  // Fonts are made once, so a later change of FontHeight does not reach them and references
  // already handed out stay valid.
  if (m_labelFont) return;
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  // Qt takes only pixel sizes above zero, so a stored height of 0 or less becomes 1.
  font.setPixelSize(std::max(1, FontHeight.Get()));
  font.setWeight(QFont::Medium);
  m_labelFont = std::make_unique<QFont>(font);
  font.setWeight(QFont::Bold);
  m_boldLabelFont = std::make_unique<QFont>(font);
}

const QFont& CBoxViewSettings::GetLabelFont() {
  MakeLabelFonts();
  return *m_labelFont;
}

const QFont& CBoxViewSettings::GetBoldLabelFont() {
  MakeLabelFonts();
  return *m_boldLabelFont;
}

int CBoxViewSettings::GetLabelHeight() { return GetLabelFont().pixelSize() + 2; }

std::unique_ptr<CBlockColorSettings> LoadBlockColorSettings(const Qel::CUnicodeString& section) {
  return std::make_unique<CBlockColorSettings>(section);
}

std::unique_ptr<CDocumentBoxViewSettings> LoadDocumentBoxViewScaleSettings(const Qel::CUnicodeString& section) {
  return std::make_unique<CDocumentBoxViewSettings>(section);
}

std::unique_ptr<CTemplateBoxViewSettings> LoadTemplateBoxViewScaleSettings(const Qel::CUnicodeString& section) {
  return std::make_unique<CTemplateBoxViewSettings>(section);
}
