/*
 * Gives the document window one set of accessors over settings kept twice, once for data mode and
 * once for image mode. Each accessor looks at FormMode at the moment of the call, true meaning
 * data mode, and reads or writes that mode's member only. Changing FormMode therefore switches all
 * these values together without copying any of them.
 */
#include "Services/DocumentEditorSettings.h"

namespace {

const Qel::CSetupEnumItem formatErrorShowModeItems[] = {
    {FESM_Balloon, "Balloon"},
    {FESM_ErrorViewTop, "ErrorViewTop"},
    {FESM_FormViewBottom, "FormViewBottom"},
    {0, nullptr},
};

}  // namespace

const Qel::CSetupEnumItem* GetFormatErrorShowModeItems() { return formatErrorShowModeItems; }

CDocumentEditorSettings::CDocumentEditorSettings(const Qel::CUnicodeString& section)
    : CShellSettingsGroup(section),
      FormatErrorShowModeInDataMode("FormatErrorShowModeInDataMode", FESM_Balloon, formatErrorShowModeItems),
      FormatErrorShowModeInImageMode("FormatErrorShowModeInImageMode", FESM_Balloon, formatErrorShowModeItems) {
  // The element type is spelled out because the members are of different value classes, from which
  // no common pointer type could be deduced. The Pair2 and Pair3 flags are plain bools and cannot
  // be added.
  for (IShellSettingValue* value : std::initializer_list<IShellSettingValue*>{
           &FormMode, &ShowLayoutToolBarInDataMode, &ShowLayoutToolBarInImageMode, &ListFormatErrorsInDataMode,
           &ListFormatErrorsInImageMode, &FormatErrorShowModeInDataMode, &FormatErrorShowModeInImageMode,
           &GotoUnverifiedFieldOnConfirm, &TempImageMode, &IsMaximized, &DocumentFrameLayoutInDataModeStr,
           &DocumentFrameLayoutInImageModeStr}) {
    Add(*value);
  }
}

bool CDocumentEditorSettings::GetShowLayoutToolBar() const {
  return IsFormMode() ? ShowLayoutToolBarInDataMode : ShowLayoutToolBarInImageMode;
}

// The conditional yields the chosen member itself, not a copy, so the assignment changes that
// setting and leaves the other mode's value alone.
void CDocumentEditorSettings::SetShowLayoutToolBar(bool show) {
  (IsFormMode() ? ShowLayoutToolBarInDataMode : ShowLayoutToolBarInImageMode) = show;
}

bool CDocumentEditorSettings::GetListFormatErrors() const {
  return IsFormMode() ? ListFormatErrorsInDataMode : ListFormatErrorsInImageMode;
}

void CDocumentEditorSettings::SetListFormatErrors(bool on) {
  (IsFormMode() ? ListFormatErrorsInDataMode : ListFormatErrorsInImageMode) = on;
}

// Works on plain members, so a new settings object starts with true again in both modes.
bool CDocumentEditorSettings::GetListFormatErrorsPair2() const {
  return IsFormMode() ? ListFormatErrorsPair2InDataMode : ListFormatErrorsPair2InImageMode;
}

void CDocumentEditorSettings::SetListFormatErrorsPair2(bool on) {
  (IsFormMode() ? ListFormatErrorsPair2InDataMode : ListFormatErrorsPair2InImageMode) = on;
}

bool CDocumentEditorSettings::GetListFormatErrorsPair3() const {
  return IsFormMode() ? ListFormatErrorsPair3InDataMode : ListFormatErrorsPair3InImageMode;
}

void CDocumentEditorSettings::SetListFormatErrorsPair3(bool on) {
  (IsFormMode() ? ListFormatErrorsPair3InDataMode : ListFormatErrorsPair3InImageMode) = on;
}

TFormatErrorShowMode CDocumentEditorSettings::GetFormatErrorShowMode() const {
  return IsFormMode() ? FormatErrorShowModeInDataMode.Get() : FormatErrorShowModeInImageMode.Get();
}

void CDocumentEditorSettings::SetFormatErrorShowMode(TFormatErrorShowMode mode) {
  (IsFormMode() ? FormatErrorShowModeInDataMode : FormatErrorShowModeInImageMode) = mode;
}

Qel::CUnicodeString CDocumentEditorSettings::GetDocumentFrameLayout() const {
  return IsFormMode() ? DocumentFrameLayoutInDataModeStr.Get() : DocumentFrameLayoutInImageModeStr.Get();
}

// The layout goes to the mode current at the call. When switching modes, save the old layout
// before FormMode changes, or it overwrites the one kept for the new mode.
void CDocumentEditorSettings::SetDocumentFrameLayout(const Qel::CUnicodeString& layout) {
  (IsFormMode() ? DocumentFrameLayoutInDataModeStr : DocumentFrameLayoutInImageModeStr) = layout;
}

std::unique_ptr<CDocumentEditorSettings> LoadDocumentEditorSettings(const Qel::CUnicodeString& section) {
  return std::make_unique<CDocumentEditorSettings>(section);
}
