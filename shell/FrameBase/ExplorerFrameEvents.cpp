/*
 * Passes an explorer frame's notices and questions to its listeners through SendEvent. For a
 * question the listeners share one answer by pointer: it starts as true, so silence or having no
 * listener means consent, and a refusal stands because others leave it alone.
 */
#include "FrameBase/ExplorerFrameEvents.h"

namespace {
enum TEvent { ShowObjectEvent, CanReleaseEvent, CanModifyEvent };
}  // namespace

void CExplorerFrameEventSource::SendShowObject(Qel::IObject* object) {
  SendEvent(ShowObjectEvent, [object](IExplorerFrameEvents* listener) { listener->OnShowObject(object); });
}

bool CExplorerFrameEventSource::QueryCanReleaseObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects) {
  bool answer = true;
  SendEvent(CanReleaseEvent, [&](IExplorerFrameEvents* listener) { listener->OnCanReleaseObjects(objects, &answer); });
  return answer;
}

bool CExplorerFrameEventSource::QueryCanModifyObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects) {
  bool answer = true;
  SendEvent(CanModifyEvent, [&](IExplorerFrameEvents* listener) { listener->OnCanModifyObjects(objects, &answer); });
  return answer;
}
