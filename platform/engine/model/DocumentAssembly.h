#pragma once
// Assembly of analysed pages into documents by the form model of their definition: which pages make one document,
// and what is wrong with a document's pages (an item missing, a page that does not belong).

#include "EngineObjects.h"

#include <cstdint>
#include <map>
#include <vector>

namespace FormsController {

// A page as assembly sees it: the definition and section its analysis found (0: none), and whether the user marked
// it an attachment (annex) page.
struct CAssemblyPage {
  int64_t definitionId = 0;
  int64_t sectionId = 0;
  bool attachment = false;
};

// The form model of a definition: its root type and items (TFormModelItemType), each with its page counts.
struct CAssemblyRule {
  struct CItem {
    int type = FMI_Section;
    int64_t sectionId = 0;  // 0 for the annex pages
    int minCount = 1;
    int maxCount = 1;
  };
  int rootType = FMI_RootSequence;
  std::vector<CItem> items;
};

struct CAssemblyError {
  int kind = AEK_MissingItem;  // TAssemblingErrorKind
  int pageIndex = -1;          // the page the error is before; -1 after the last page
  int64_t missingItem = 0;     // the missing section; 0 for attachment pages

  bool operator==(const CAssemblyError&) const = default;
};

// One document made by assembly: pages [first, first + count) of the pages given, made by the definition (0: the
// pages match no definition and stay as they were).
struct CAssemblyGroup {
  size_t first = 0;
  size_t count = 0;
  int64_t definitionId = 0;
};

// Splits pages, in their order, into documents. A page of a definition starts a new document when no document is
// open, when the open one is of another definition, or when the page cannot follow the pages before it (a section
// that comes earlier in a sequence, or one that already has its most pages). Pages of no definition and attachment
// pages stay with the document before them; those before any document of a definition form a group of their own.
std::vector<CAssemblyGroup> GroupPages(const std::vector<CAssemblyPage>& pages,
                                       const std::map<int64_t, CAssemblyRule>& rules);

// What is wrong with one document's pages against its definition's rule, in page order: one missing-item error per
// page an item lacks (before the page where the sequence went on without it, or after the last page), one rubbish
// page error per page that does not belong (another definition, no section, out of order, over an item's count,
// an attachment where the rule has no annex pages); the first MaxAssemblyErrors of them (DocumentRecords.h).
std::vector<CAssemblyError> CheckAssembly(const std::vector<CAssemblyPage>& pages, int64_t definitionId,
                                          const CAssemblyRule& rule);

// The rule of a definition as its form model gives it.
CAssemblyRule AssemblyRuleOf(IDocumentTemplate* definition);

// The stored form of a document's assembling errors, and back.
QString AssemblyErrorsText(const std::vector<CAssemblyError>& errors);

}  // namespace FormsController
