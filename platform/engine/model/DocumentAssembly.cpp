// Assembly of analysed pages into documents (DocumentAssembly.h).

#include "DocumentAssembly.h"
#include "DocumentRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <optional>

namespace FormsController {

namespace {

// The item of a page in the rule: its section's item, the annex item for an attachment page; -1 when none.
int ItemOf(const CAssemblyRule& rule, const CAssemblyPage& page) {
  for (int i = 0; i < int(rule.items.size()); ++i) {
    const CAssemblyRule::CItem& item = rule.items[size_t(i)];
    if (page.attachment ? item.type == FMI_Annex : (item.type == FMI_Section && item.sectionId == page.sectionId))
      return i;
  }
  return -1;
}

// Where a document of one definition stands while its pages are walked.
class CRuleWalk {
public:
  explicit CRuleWalk(const CAssemblyRule& rule) : m_rule(rule), m_counts(rule.items.size()) {}

  // Whether the page of the item (-1: none) can come next.
  bool Accepts(int item) const {
    if (item < 0) return false;
    const int max = m_rule.items[size_t(item)].maxCount;
    if (m_counts[size_t(item)] >= max) return false;
    return m_rule.rootType == FMI_RootAny || item >= m_current;
  }
  // Takes the page of an accepted item; answers the items passed over on the way, from the first.
  std::vector<int> Take(int item) {
    std::vector<int> passed;
    if (m_rule.rootType != FMI_RootAny)
      for (; m_current < item; ++m_current) passed.push_back(m_current);
    ++m_counts[size_t(item)];
    return passed;
  }
  // How many pages the item lacks.
  int Lacking(int item) const { return std::max(0, m_rule.items[size_t(item)].minCount - m_counts[size_t(item)]); }
  // The items not yet passed in a sequence; every item in a set.
  std::vector<int> Remaining() const {
    std::vector<int> items;
    for (int i = m_rule.rootType == FMI_RootAny ? 0 : m_current; i < int(m_rule.items.size()); ++i) items.push_back(i);
    return items;
  }

private:
  const CAssemblyRule& m_rule;
  std::vector<int> m_counts;
  int m_current = 0;
};

}  // namespace

std::vector<CAssemblyGroup> GroupPages(const std::vector<CAssemblyPage>& pages,
                                       const std::map<int64_t, CAssemblyRule>& rules) {
  std::vector<CAssemblyGroup> groups;
  std::optional<CRuleWalk> walk;
  for (size_t i = 0; i < pages.size(); ++i) {
    const CAssemblyPage& page = pages[i];
    const auto rule = page.attachment ? rules.end() : rules.find(page.definitionId);
    if (rule == rules.end()) {
      // A page of no definition stays with the document before it.
      if (groups.empty()) groups.push_back({i, 0, 0});
      ++groups.back().count;
      continue;
    }
    const int item = ItemOf(rule->second, page);
    const bool continues =
        !groups.empty() && groups.back().definitionId == page.definitionId && walk && (item < 0 || walk->Accepts(item));
    if (!continues) {
      groups.push_back({i, 0, page.definitionId});
      walk.emplace(rule->second);
    }
    if (item >= 0 && walk->Accepts(item)) walk->Take(item);
    ++groups.back().count;
  }
  return groups;
}

std::vector<CAssemblyError> CheckAssembly(const std::vector<CAssemblyPage>& pages, int64_t definitionId,
                                          const CAssemblyRule& rule) {
  std::vector<CAssemblyError> errors;
  CRuleWalk walk(rule);
  auto missing = [&](int item, int pageIndex) {
    const CAssemblyRule::CItem& it = rule.items[size_t(item)];
    // A count the definition asks for can be anything: the list stays one a reader takes whole.
    for (int n = walk.Lacking(item); n > 0 && errors.size() < MaxAssemblyErrors; --n)
      errors.push_back({AEK_MissingItem, pageIndex, it.type == FMI_Annex ? 0 : it.sectionId});
  };
  for (size_t i = 0; i < pages.size(); ++i) {
    const CAssemblyPage& page = pages[i];
    const bool ownDefinition = page.attachment || page.definitionId == definitionId;
    const int item = ownDefinition ? ItemOf(rule, page) : -1;
    if (!walk.Accepts(item)) {
      if (errors.size() < MaxAssemblyErrors) errors.push_back({AEK_RubbishPage, int(i), 0});
      continue;
    }
    for (int passed : walk.Take(item)) missing(passed, int(i));
  }
  for (int item : walk.Remaining()) missing(item, -1);
  return errors;
}

CAssemblyRule AssemblyRuleOf(IDocumentTemplate* definition) {
  CAssemblyRule rule;
  Qel::CPtr<IFormModelItem> root = definition->GetFormModel()->GetRoot();
  rule.rootType = root->GetType() == FMI_RootAny ? FMI_RootAny : FMI_RootSequence;
  Qel::CPtr<IFormModelItems> items = root->GetChildren();
  for (int i = 0; items && i < items->GetCount(); ++i) {
    Qel::CPtr<IFormModelItem> item = items->GetAt(i);
    CAssemblyRule::CItem entry;
    entry.type = item->GetType() == FMI_Annex ? FMI_Annex : FMI_Section;
    if (entry.type == FMI_Section) {
      Qel::CPtr<ISectionTemplate> section = item->GetSection();
      if (!section) continue;
      entry.sectionId = section->GetId();
    }
    entry.minCount = item->GetMinCount();
    entry.maxCount = item->GetMaxCount();
    rule.items.push_back(entry);
  }
  return rule;
}

QString AssemblyErrorsText(const std::vector<CAssemblyError>& errors) {
  // Stored as an empty text, never as no value.
  if (errors.empty()) return QStringLiteral("");
  QJsonArray list;
  for (const CAssemblyError& e : errors)
    list.append(QJsonObject{{"kind", e.kind}, {"page", e.pageIndex}, {"item", double(e.missingItem)}, {"text", ""}});
  return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

}  // namespace FormsController
