/*
 * Turns queue stages, priorities and pages into display texts. Numbers without a name come back as
 * digits, so an unknown value stays visible. A page's title rests on its section, found through
 * the page's document and that document's template; without a section, the page type decides the
 * title.
 */
#include "Services/ObjectTexts.h"

#include "QelError.h"
#include "QelMessage.h"

using FormsController::IDocument;
using FormsController::IDocumentTemplate;
using FormsController::IPage;
using FormsController::IPageTemplates;
using FormsController::ISectionTemplate;

Qel::CUnicodeString GetQueueStageName(int stage) {
  switch (stage) {
  // Both values give an empty text, so the result does not tell them apart; an unlisted stage such
  // as 450 gives "450".
  case -1:
  case 0:
    return {};
  case 100:
    return Qel::GetMessageText("MSG_SH_QUEUE_IMPORT");
  case 150:
    return QStringLiteral("Rescan");
  case 200:
    return Qel::GetMessageText("MSG_SH_QUEUE_RECOGNITION");
  case 300:
    return Qel::GetMessageText("MSG_SH_QUEUE_BATCHASSEMBLING");
  case 400:
    return Qel::GetMessageText("MSG_SH_QUEUE_VERIFICATION");
  case 500:
    return Qel::GetMessageText("MSG_SH_QUEUE_VALIDATION");
  case 600:
    return Qel::GetMessageText("MSG_SH_QUEUE_BATCHVALIDATION");
  case 700:
    return Qel::GetMessageText("MSG_SH_QUEUE_EXPORTCONFIRMATION");
  case 800:
    return Qel::GetMessageText("MSG_SH_QUEUE_EXPORT");
  case 900:
    return Qel::GetMessageText("MSG_SH_QUEUE_PROCESSED");
  case 1000:
    return Qel::GetMessageText("MSG_SH_QUEUE_EXCEPTIONS");
  default:
    return QString::number(stage);
  }
}

Qel::CUnicodeString GetTaskPriorityName(int priority) {
  static const char* const names[] = {"MSG_SH_LOWEST_PRIORITY", "MSG_SH_LOW_PRIORITY", "MSG_SH_NORMAL_PRIORITY",
                                      "MSG_SH_HIGH_PRIORITY", "MSG_SH_HIGHEST_PRIORITY"};
  // The priority indexes the array, so the order of the names matters: 0 is the lowest, 4 the
  // highest, and 5 comes back as "5".
  if (priority >= 0 && priority < 5) return Qel::GetMessageText(names[priority]);
  return QString::number(priority);
}

bool IsLoosePage(IDocument* document) {
  // One page is not enough: a template or the formed state already rules it out.
  return !document->GetTemplate() && document->GetPageCount() == 1 && !document->IsFormed();
}

Qel::CPtr<ISectionTemplate> FindPageSection(IPage* page) {
  const int64_t id = page->GetSection();
  if (id == 0) return nullptr;
  Qel::CPtr<IDocument> document = page->GetDocument();
  Qel::CPtr<IDocumentTemplate> definition = document ? document->GetTemplate() : nullptr;
  // The id is resolved in the template of the page's own document, so without one the page counts
  // as having no section even though its id is set.
  if (!definition) return nullptr;
  return Qel::QueryInterface<ISectionTemplate>(definition->GetTemplateNodes()->FindById(id));
}

Qel::CUnicodeString GetPageTitle(IPage* page) {
  if (!page) Qel::GenerateInternalError();
  const Qel::CPtr<ISectionTemplate> section = FindPageSection(page);
  if (!section) {
    switch (page->GetPageType()) {
    case FormsController::PT_Delimiter:
      return Qel::GetMessageText("MSG_SH_DELIMETER_PAGE");
    case FormsController::PT_Attachment:
      return Qel::GetMessageText("MSG_SH_ATTACHMENT_PAGE");
    default:
      return Qel::GetMessageText("MSG_SH_UNDEFINED_PAGE");
    }
  }
  const Qel::CUnicodeString name = section->GetName();
  const int64_t pageTemplate = page->GetPageTemplate();
  const Qel::CPtr<IPageTemplates> templates = section->GetPageTemplates();
  if (pageTemplate == 0 || !templates || templates->GetCount() <= 1) return name;
  // The number shown is the template's position, not its id: a match at index 1 is titled with 2,
  // and reordering the templates changes it.
  for (int i = 0; i < templates->GetCount(); ++i)
    if (templates->GetAt(i)->GetId() == pageTemplate)
      return Qel::CMessage("MSG_SH_PAGE_TITLE_PATTERN", name, Qel::CUnicodeString::FromInt(i + 1));
  // The page was matched to a page template that the definition has lost since: the section alone still says
  // where it belongs.
  return name;
}
