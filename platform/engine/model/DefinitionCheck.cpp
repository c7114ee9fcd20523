/*
 * Checks a form definition and collects what it finds as errors and warnings, without changing the
 * definition itself. One checker walks the sections and, depth first, the nodes under them,
 * looking at page templates, containers, blocks, languages, barcode types and rules on the way;
 * the definition's own rules come last. Findings go into one shared result, whose passed flag is
 * set at the end of the walk and depends on errors alone. The entry point then adds the
 * definition's repairs as further warnings.
 */
#include "EngineDefinitionCheck.h"

#include "EngineBarcodeSettings.h"
#include "EngineFieldLanguages.h"
#include "Languages.h"
#include "Linvo.h"

#include "EngineRules.h"
#include "EngineSync.h"
#include "QelError.h"
#include "QelMessage.h"

namespace FormsController {

namespace {

// Groups, tables and checkmark groups fall to the default: they hold other nodes, and
// CheckChildren tests them for being empty instead of for missing blocks.
bool IsDataFieldType(int type) {
  switch (type) {
  case TNT_Text:
  case TNT_Number:
  case TNT_Date:
  case TNT_Picture:
  case TNT_Checkmark:
  case TNT_Barcode:
    return true;
  default:
    return false;
  }
}

// Serves one run over one definition. It keeps a raw pointer and a reference, so both the
// definition and the result must outlive it.
class CDefinitionChecker {
public:
  CDefinitionChecker(IDocumentTemplate* definition, CDefinitionCheckResult& result)
      : m_definition(definition), m_result(result) {}

  void Run() {
    Qel::CPtr<ITemplateNodes> sections = m_definition->GetTemplateNodes();
    if (!sections || sections->GetCount() == 0)
      m_result.errors.Add(Qel::CMessage("ERR_EN_DEFINITION_WITHOUT_SECTIONS"));
    // The null test sits in the loop condition, so a definition without a section list reports its
    // error and still gets its own rules checked.
    for (int i = 0; sections && i < sections->GetCount(); ++i) {
      Qel::CPtr<ITemplateNode> node = sections->GetAt(i);
      CheckSection(node.Get());
      CheckRules(node->GetRuleDefs().Get());
      CheckChildren(node.Get());
    }
    CheckRules(m_definition->GetRuleDefs().Get());
    m_result.passed = m_result.errors.IsEmpty();
  }

private:
  void CheckSection(ITemplateNode* node) {
    auto* section = dynamic_cast<ISectionTemplate*>(node);
    if (!section) return;
    Qel::CPtr<IPageTemplates> pages = section->GetPageTemplates();
    // With no pages there are no images to look for, so this error ends the section's check.
    if (!pages || pages->GetCount() == 0) {
      m_result.errors.Add(Qel::CMessage("ERR_EN_SECTION_WITHOUT_PAGES", node->GetName()));
      return;
    }
    for (int i = 0; i < pages->GetCount(); ++i)
      if (pages->GetAt(i)->GetImageFormat().IsEmpty()) {
        // The page is named by its place counted from 1: index 0 is reported as page 1.
        m_result.warnings.Add(
            Qel::CMessage("MSG_EN_PAGE_TEMPLATE_WITHOUT_IMAGE", node->GetName(), QString::number(i + 1)));
      }
  }

  // Covers the nodes below the parent, not the parent itself. An empty container gives one error,
  // and the recursion into it then finds nothing.
  void CheckChildren(ITemplateNode* parent) {
    Qel::CPtr<ITemplateNodes> children = parent->GetChildren();
    for (int i = 0; children && i < children->GetCount(); ++i) {
      Qel::CPtr<ITemplateNode> node = children->GetAt(i);
      const int type = node->GetType();
      if (type == TNT_Group || type == TNT_Table || type == TNT_CheckmarkGroup) {
        Qel::CPtr<ITemplateNodes> inner = node->GetChildren();
        if (!inner || inner->GetCount() == 0)
          m_result.errors.Add(Qel::CMessage("ERR_EN_CONTAINER_WITHOUT_FIELDS", node->GetName()));
      } else if (IsDataFieldType(type) && node->GetBlocks().IsEmpty() && !node->GetLinkedNode()) {
        // A field that is linked to another node may lack a block of its own without a warning.
        m_result.warnings.Add(Qel::CMessage("MSG_EN_FIELD_WITHOUT_BLOCK", node->GetName()));
      }
      if (type == TNT_Text || type == TNT_Number || type == TNT_Date) CheckLanguagesInstalled(node.Get());
      if (type == TNT_Barcode)
        if (const Qel::CPtr<IBarcodeRecognitionParams> barcode = GetBarcodeRecognitionParams(node.Get())) {
          const uint32_t types = barcode->GetBarcodeTypes();
          // Warns when no chosen bit lies outside the unreadable set. Were that set binary 0110,
          // types 0100 would warn and 0101 would not, since its lowest bit can be read.
          if (types != kAutodetectBarcodeTypes && (types & ~kUnreadableBarcodeTypes) == 0)
            m_result.warnings.Add(Qel::CMessage("MSG_EN_BARCODE_TYPES_UNREADABLE", node->GetName()));
        }
      CheckRules(node->GetRuleDefs().Get());
      CheckChildren(node.Get());
    }
  }

  // A language without recognition data here is read without: the field's other languages read it, in doubt.
  // The languages are those recognition reads the field in: its own recognition language's, else its recognition
  // languages, else its definition's.
  void CheckLanguagesInstalled(ITemplateNode* field) {
    Qel::CArray<uint16_t> languages;
    if (const std::optional<CFieldLanguage> own = GetFieldLanguage(field))
      for (uint16_t id : own->LanguageIds())
        if (id != 0) languages.Add(id);
    if (languages.IsEmpty()) languages = field->GetRecognitionLanguages();
    if (languages.IsEmpty()) languages = m_definition->GetRecognitionLanguages();
    if (languages.IsEmpty()) return;
    // Created at the first field that needs it and kept for the rest of the run.
    if (!m_installed) m_installed = CreateRecognitionLanguages({});
    for (uint16_t id : languages)
      if (!m_installed->IsSupported(id, 0))
        m_result.warnings.Add(Qel::CMessage(
            "MSG_EN_FIELD_LANGUAGE_NOT_INSTALLED", field->GetName(),
            Linvo::Languages::IsValidId(id) ? Linvo::Languages::GetDisplayName(id) : Qel::CUnicodeString::FromInt(id)));
  }

  void CheckRules(IRuleDefs* rules) {
    Qel::CPtr<ITemplateNodes> all = m_definition->GetTemplateNodes();
    for (int i = 0; rules && i < rules->GetCount(); ++i) {
      Qel::CPtr<IRuleDef> rule = rules->GetAt(i);
      // A disabled rule may have damaged settings or name missing fields without being reported.
      if (!rule->IsEnabled()) continue;
      bool damaged = false;
      const CRuleSettings settings = CRuleSettings::FromJson(rule->GetSettingsText(), &damaged);
      // Damage is reported only for a text that is not empty. The continue matters: field names
      // taken from a damaged text would give misleading errors about missing fields.
      if (damaged && !rule->GetSettingsText().isEmpty()) {
        m_result.errors.Add(Qel::CMessage("ERR_EN_RULE_SETTINGS_DAMAGED", rule->GetName()));
        continue;
      }
      for (const QString& name : settings.fields)
        if (!all || !all->FindByName(Qel::CUnicodeString(name)))
          m_result.errors.Add(Qel::CMessage("ERR_EN_RULE_FIELD_MISSING", rule->GetName(), name));
    }
  }

  IDocumentTemplate* m_definition;
  Qel::CPtr<IRecognitionLanguages> m_installed;
  CDefinitionCheckResult& m_result;
};

}  // namespace

CDefinitionCheckResult CheckDocumentTemplate(IDocumentTemplate* definition) {
  if (!definition) Qel::GenerateInternalError();
  CDefinitionCheckResult result;
  // Named, so that it lives until the return and spans both the walk and the repairs.
  CSyncReader reader(definition);
  CDefinitionChecker(definition, result).Run();
  // Added after Run has set passed, so a repair never makes the check fail.
  for (const Qel::CUnicodeString& repair : GetDefinitionRepairs(definition)) result.warnings.Add(repair);
  return result;
}

}  // namespace FormsController
