#include "Services/ObjectTexts.h"

#include "QelMessage.h"

using FormsController::IDocument;

Qel::CUnicodeString GetQueueStageName(int stage) {
  switch (stage) {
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
  if (priority >= 0 && priority < 5) return Qel::GetMessageText(names[priority]);
  return QString::number(priority);
}

bool IsLoosePage(IDocument* document) {
  return !document->GetTemplate() && document->GetPageCount() == 1 && !document->IsFormed();
}
