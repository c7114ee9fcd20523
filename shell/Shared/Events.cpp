/*
 * Keeps listeners sorted by falling priority and calls them in that order, while a scoped mark
 * records which event ids are being sent. Different ids may nest; the same id may not.
 */
#include "Shared/Events.h"

class CEventSourceBase::CSentEvent {
public:
  CSentEvent(Qel::CArray<int>& sending, int eventId) : m_sending(sending), m_eventId(eventId) {
    // Raised before the mark is added, so the destructor does not run and the outer sending keeps
    // its mark.
    if (std::find(sending.begin(), sending.end(), eventId) != sending.end()) Qel::GenerateInternalError();
    sending.Add(eventId);
  }
  CSentEvent(const CSentEvent&) = delete;
  CSentEvent& operator=(const CSentEvent&) = delete;
  ~CSentEvent() {
    const auto it = std::find(m_sending.begin(), m_sending.end(), m_eventId);
    if (it != m_sending.end()) m_sending.erase(it);
  }

private:
  Qel::CArray<int>& m_sending;
  int m_eventId;
};

int CEventSourceBase::AddListener(void* listener, int priority) {
  for (int i = m_subscribers.GetSize() - 1; i >= 0; --i)
    if (m_subscribers[i].listener == listener) Qel::GenerateInternalError();
  // Walks back past lower priorities only: adding 5 to 5, 5, 3 gives index 2.
  int index = m_subscribers.GetSize();
  while (index > 0 && m_subscribers[index - 1].priority < priority) --index;
  m_subscribers.InsertAt(index, CSubscriber{listener, priority});
  return index;
}

int CEventSourceBase::RemoveListener(void* listener) {
  for (int i = m_subscribers.GetSize() - 1; i >= 0; --i) {
    if (m_subscribers[i].listener != listener) continue;
    m_subscribers.RemoveAt(i);
    return i;
  }
  return -1;
}

void CEventSourceBase::Send(int eventId, const std::function<void(void* listener)>& call) {
  CSentEvent sent(m_sending, eventId);
  try {
    // The count is read again before each call: a listener added while the event is sent hears it too.
    for (int i = 0; i < m_subscribers.GetSize(); ++i) call(m_subscribers[i].listener);
  } catch (const Qel::CInternalError&) {
    // Caught ahead of the general handler so that internal errors reach the caller instead of
    // ending as a warning.
    throw;
  } catch (const Qel::CException& e) {
    e.Warning();
  }
}
