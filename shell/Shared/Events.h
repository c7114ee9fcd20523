#pragma once
// Events that a frame sends to the views it holds. Listeners subscribe with a priority: the higher the priority,
// the earlier they hear an event; equal priorities hear it in the order they subscribed. Listeners are not
// counted: a listener unsubscribes before it goes.

#include "QelContainers.h"
#include "QelError.h"

#include <algorithm>
#include <functional>

class CEventSourceBase {
public:
  CEventSourceBase() = default;
  CEventSourceBase(const CEventSourceBase&) = delete;
  CEventSourceBase& operator=(const CEventSourceBase&) = delete;
  virtual ~CEventSourceBase() = default;

protected:
  struct CSubscriber {
    void* listener;
    int priority;
  };

  // Inserts after every listener of the same or a higher priority; answers the index.
  int AddListener(void* listener, int priority);
  // The index the listener had, or -1 when it was not subscribed.
  int RemoveListener(void* listener);
  int GetListenerCount() const { return m_subscribers.GetSize(); }
  void* GetListener(int index) const { return m_subscribers[index].listener; }

  // Calls each listener in order for the event named by eventId. An event that is already being sent by this
  // source (a listener asking for it again) is an internal error. A listener's error of the object library is
  // reported and ends the sending; other exceptions pass on.
  void Send(int eventId, const std::function<void(void* listener)>& call);

private:
  // Clears one event's sending mark however the sending ends.
  class CSentEvent;

  Qel::CArray<CSubscriber> m_subscribers;
  Qel::CArray<int> m_sending;
};

template <class TListener>
class CEventSource : public CEventSourceBase {
public:
  int Advise(TListener* listener, int priority) { return AddListener(listener, priority); }
  int Unadvise(TListener* listener) { return RemoveListener(listener); }
  int GetCount() const { return GetListenerCount(); }
  TListener* GetAt(int index) const { return static_cast<TListener*>(GetListener(index)); }

protected:
  template <class F>
  void SendEvent(int eventId, F call) {
    Send(eventId, [&call](void* listener) { call(static_cast<TListener*>(listener)); });
  }
};
