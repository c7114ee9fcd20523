#include "TemplateEditor/Check/DefinitionCheck.h"

#include "EngineDefinitionCheck.h"
#include "EngineTextRecognition.h"
#include "FieldDataTypes.h"
#include "Languages.h"
#include "Linvo.h"
#include "PageAnalysis.h"
#include "QelError.h"
#include "QelMessage.h"
#include "TemplateEditor/Check/TemplateErrorView.h"
#include "WexApp.h"

#include <QApplication>
#include <QLocale>
#include <QPointer>
#include <QWidget>

using namespace FormsController;

void CommitFocusedEdit() {
  QPointer<QWidget> focus = QApplication::focusWidget();
  if (!focus || !focus->parentWidget()) return;
  focus->parentWidget()->setFocus();
  if (focus) focus->setFocus();
}

CDefinitionCheck::CDefinitionCheck(ITemplateCheckHost* host) : m_host(host) {
  if (!host) Qel::GenerateInternalError();
}

CTemplateErrorView* CDefinitionCheck::GetErrorView() const {
  Wex::HWND frame = m_host->GetCheckFrameWindow();
  if (!frame) return nullptr;
  for (QWidget* child : frame->findChildren<QWidget*>()) {
    auto* view = dynamic_cast<CTemplateErrorView*>(Wex::CWindow::FromHandlePermanent(child));
    if (view && view->GetDlgCtrlID() == kErrorViewId) return view;
  }
  return nullptr;
}

bool CDefinitionCheck::CheckDocumentTemplate() {
  IDocumentTemplate* definition = m_host->GetCheckedTemplate();
  if (!definition) Qel::GenerateInternalError();
  CommitFocusedEdit();
  Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_DOCUMENT_TEMPLATE_CHECKING"));
  CDefinitionCheckResult result = FormsController::CheckDocumentTemplate(definition);
  m_passed = result.passed;
  Qel::CArray<Qel::CUnicodeString> handprint;
  CheckHandprintedSupport(definition, nullptr, handprint);
  // What handprint cannot read is listed ahead of the engine's own warnings.
  for (int i = handprint.GetSize() - 1; i >= 0; --i) result.warnings.InsertAt(0, handprint[i]);
  ShowCheckResults(result.errors, result.warnings);
  return definition->IsDisabled() || m_passed;
}

void CDefinitionCheck::ShowCheckResults(const Qel::CArray<Qel::CUnicodeString>& errors,
                                        const Qel::CArray<Qel::CUnicodeString>& warnings) {
  m_errors = errors;
  m_warnings = warnings;
  CTemplateErrorView* view = GetErrorView();
  QWidget* maximized = m_host->GetMaximizedView();
  if (maximized && (!view || maximized != view->GetSafeHwnd())) m_host->RestoreViews();
  if (!view) {
    view = new CTemplateErrorView(&m_errors, &m_warnings);
    if (!view->Create(m_host->GetCheckFrameWindow(), kErrorViewId)) {
      delete view;
      Qel::GenerateInternalError();
    }
    view->SetCheckPassed(m_passed);
    view->SetDocumentTemplate(m_host->GetCheckedTemplate());
    m_host->UpdateViewLayout();
  }
  view->SetCheckPassed(m_passed);
  view->Rebuild();
  view->Invalidate();
}

// ---- what handprint recognition can read

namespace {

// The field's name followed by the names of the groups and tables it lies in, as the form shows it.
Qel::CUnicodeString HandprintFieldName(ITemplateNode* node) {
  Qel::CUnicodeString name = node->GetName();
  for (Qel::CPtr<ITemplateNode> parent = node->GetParent(); parent && parent->GetNodeType() != TNT_Section;
       parent = parent->GetParent())
    name += Qel::CUnicodeString(" - ") + parent->GetName();
  return name;
}

Qel::CUnicodeString HandprintLanguageName(uint16_t id) {
  static const Linvo::TLanguageId english = Linvo::Languages::GetId("EnglishUnitedStates");
  return id == english ? Qel::CUnicodeString(Qel::CMessage("MSG_SH_LANUAGE_ENGLISH"))
                       : Linvo::Languages::GetDisplayName(id);
}

bool IsReadAsHandprint(ITextRecognitionParams* params) {
  const int type = params->GetTextType();
  return type == TT_Handprint || (type == TT_Several && (params->GetTextTypeSet() & (1u << TT_Handprint)) != 0);
}

// The characters of a date or number field's formats that no handprint recogniser of the field's languages reads,
// and whether the formats depend on a locale handprint cannot read.
struct CHandprintFormatFindings {
  QString unsupported;
  bool localeProblem = false;
};

class CHandprintReader {
public:
  CHandprintReader(IRecognitionLanguages* languages, const Qel::CArray<uint16_t>& ids) : m_languages(languages) {
    for (uint16_t id : ids) m_characters += languages->GetHandprintCharacters(id);
  }
  bool Reads(QChar c) const { return m_characters.contains(c); }
  bool ReadsLocale(uint16_t locale) const { return m_languages->SupportsHandprint(locale); }
  // A separator that is there and is not read joins the findings once.
  void CheckSeparator(char16_t separator, CHandprintFormatFindings& findings) const {
    const QChar c(separator);
    if (separator != 0 && !Reads(c) && !findings.unsupported.contains(c)) findings.unsupported.append(c);
  }

private:
  IRecognitionLanguages* m_languages;
  QString m_characters;
};

// Format bits of a date that name its parts, its time parts, and those a locale spells (weekday and month names,
// the part of the day).
constexpr uint32_t kHandprintDateParts = DTF_Year | DTF_Month | DTF_Day | DTF_Weekday;
constexpr uint32_t kHandprintTimeParts = DTF_Hours | DTF_Minutes | DTF_Seconds | DTF_AmPm;
constexpr uint32_t kHandprintLocaleParts = DTF_Weekday | DTF_MonthName | DTF_AmPm;

CHandprintFormatFindings CheckHandprintedDates(const CFieldDataType& type, uint16_t locale,
                                               const CHandprintReader& reader) {
  CHandprintFormatFindings findings;
  // No format of its own: the locale's, which the locale spells.
  if (type.date.formats.empty()) findings.localeProblem = !reader.ReadsLocale(locale);
  for (const TDateTimeFormat& format : type.date.formats) {
    if (format.flags & kHandprintDateParts) reader.CheckSeparator(format.dateSeparator, findings);
    if (format.flags & kHandprintTimeParts) reader.CheckSeparator(format.timeSeparator, findings);
    if ((format.flags & kHandprintLocaleParts) && !findings.localeProblem)
      findings.localeProblem = !reader.ReadsLocale(locale);
  }
  return findings;
}

// A number is written with its locale's decimal sign and, when it groups digits, its group separator.
CHandprintFormatFindings CheckHandprintedNumbers(const CFieldDataType& type, uint16_t locale,
                                                 const CHandprintReader& reader) {
  CHandprintFormatFindings findings;
  const QLocale numbers =
      locale && Linvo::Languages::IsValidId(locale) ? Linvo::Languages::GetLocale(locale) : QLocale::c();
  if (!type.number.integer) reader.CheckSeparator(numbers.decimalPoint().front().unicode(), findings);
  if (!(numbers.numberOptions() & QLocale::OmitGroupSeparator))
    reader.CheckSeparator(numbers.groupSeparator().front().unicode(), findings);
  return findings;
}

void CheckHandprintedField(ITemplateNode* node, IDocumentTemplate* definition, IRecognitionLanguages* languages,
                           Qel::CArray<Qel::CUnicodeString>& warnings) {
  const Qel::CPtr<ITextRecognitionParams> params = GetTextRecognitionParams(node);
  if (!params) return;
  if (!IsReadAsHandprint(params.Get())) return;
  // The languages recognition reads the field in: its own, else its definition's, else those of the word pass.
  Qel::CArray<uint16_t> ids = node->GetRecognitionLanguages();
  if (ids.empty()) ids = definition->GetRecognitionLanguages();
  if (ids.empty())
    for (uint16_t id : Recognition::CAnalysisOptions().languages) ids.Add(id);
  const CFieldDataType type = FieldDataTypeOf(node);
  const int kind = DataTypeKindOf(node->GetNodeType(), type.kind);
  if (kind == FVT_Date || kind == FVT_Number) {
    // A date or a number is checked for what its formats are written with; its locale is the data type's, else
    // the field's first language.
    const uint16_t locale = type.languageId ? type.languageId : (ids.empty() ? uint16_t(0) : ids[0]);
    const CHandprintReader reader(languages, ids);
    const CHandprintFormatFindings findings =
        kind == FVT_Date ? CheckHandprintedDates(type, locale, reader) : CheckHandprintedNumbers(type, locale, reader);
    if (!findings.unsupported.isEmpty())
      warnings.Add(Qel::CMessage("MSG_SH_NO_HANDPRINTED_SUPPORT_FOR_FORMATS_IN_FIELD", findings.unsupported,
                                 HandprintFieldName(node)));
    if (findings.localeProblem)
      warnings.Add(Qel::CMessage("MSG_SH_NO_HANDPRINTED_SUPPORT_FOR_LOCALE_IN_FIELD", HandprintLanguageName(locale),
                                 HandprintFieldName(node)));
    return;
  }
  for (uint16_t id : ids)
    if (!languages->SupportsHandprint(id)) {
      warnings.Add(Qel::CMessage("MSG_SH_NO_HANDPRINTED_SUPPORT_FOR_LANGUAGE_IN_FIELD", HandprintLanguageName(id),
                                 HandprintFieldName(node)));
      return;
    }
}

void CheckHandprintedNodes(ITemplateNodes* nodes, IDocumentTemplate* definition, IRecognitionLanguages* languages,
                           Qel::CArray<Qel::CUnicodeString>& warnings) {
  if (!nodes) return;
  for (int i = 0; i < nodes->GetCount(); ++i) {
    const Qel::CPtr<ITemplateNode> node = nodes->GetAt(i);
    if (!node || node->IsDeleted()) continue;
    const int type = node->GetNodeType();
    if (type == TNT_Text || type == TNT_Number || type == TNT_Date || type == TNT_Barcode)
      CheckHandprintedField(node.Get(), definition, languages, warnings);
    CheckHandprintedNodes(node->GetChildNodes().Get(), definition, languages, warnings);
  }
}

}  // namespace

void CheckHandprintedSupport(IDocumentTemplate* definition, IRecognitionLanguages* languages,
                             Qel::CArray<Qel::CUnicodeString>& warnings) {
  if (!definition) Qel::GenerateInternalError();
  Qel::CPtr<IRecognitionLanguages> installed;
  if (!languages) {
    installed = CreateRecognitionLanguages({});
    languages = installed.Get();
  }
  CheckHandprintedNodes(definition->GetTemplateNodes().Get(), definition, languages, warnings);
}
