#pragma once
// Collection change notifications: sources, sinks, and the engine's own delivery helper.

#include "QelContainers.h"
#include "QelObject.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <vector>

namespace FormsController {

// Something that reports to subscribed sinks of type TSink.
template <class TSink>
class INotifySource : public virtual Qel::IObject {
public:
  // flags: 0 (no other value is defined); subscribing a sink twice is an internal error.
  virtual void Advise(TSink* sink, int flags) = 0;
  virtual void Unadvise(TSink* sink) = 0;
};

// Implemented by the program: hears what changed in a collection of elements of interface I.
template <class I>
class ICollectionNotifySink : public virtual Qel::IObject {
public:
  using CElements = Qel::CArray<Qel::CPtr<I>>;
  // Any list may be null or empty. Called on the UI thread after the change.
  virtual void OnCollectionChanged(Qel::IObject* source, const CElements* added, const CElements* removed,
                                   const CElements* changed) = 0;
  // The collection changed too much to be described; the listener reads it again.
  virtual void OnCollectionReset(Qel::IObject* source) = 0;
};

inline bool IsUIThread() {
  return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The engine's list of sinks of one collection. Delivery happens on the UI thread only; a sink that unsubscribes
// while a report is delivered hears nothing more of it.
template <class I>
class CCollectionNotifier {
public:
  using TSink = ICollectionNotifySink<I>;
  using CElements = typename TSink::CElements;

  void Advise(TSink* sink, int flags) {
    if (!sink || flags != 0 || Has(sink)) Qel::GenerateInternalError();
    std::erase(m_dropped, sink);
    m_sinks.push_back(sink);
  }
  void Unadvise(TSink* sink) {
    auto it = std::find(m_sinks.begin(), m_sinks.end(), sink);
    if (it != m_sinks.end()) {
      m_sinks.erase(it);
      return;
    }
    // A holder may let go of a collection after the collection's owner went (a project closed, a definition
    // replaced or deleted under an open window): its subscription ended then, and there is nothing left to undo.
    auto dropped = std::find(m_dropped.begin(), m_dropped.end(), sink);
    if (dropped == m_dropped.end()) Qel::GenerateInternalError();
    m_dropped.erase(dropped);
  }
  bool HasSinks() const { return !m_sinks.empty(); }
  // The collection's owner is gone: the sinks hear nothing more, and may still unsubscribe once.
  void Clear() {
    m_dropped.insert(m_dropped.end(), m_sinks.begin(), m_sinks.end());
    m_sinks.clear();
  }

  void FireChanged(Qel::IObject* source, const CElements& added, const CElements& removed, const CElements& changed) {
    if (added.empty() && removed.empty() && changed.empty()) return;
    Deliver([&](TSink* sink) {
      sink->OnCollectionChanged(source, added.empty() ? nullptr : &added, removed.empty() ? nullptr : &removed,
                                changed.empty() ? nullptr : &changed);
    });
  }
  void FireAdded(Qel::IObject* source, const Qel::CPtr<I>& element) { FireChanged(source, {element}, {}, {}); }
  void FireRemoved(Qel::IObject* source, const Qel::CPtr<I>& element) { FireChanged(source, {}, {element}, {}); }
  void FireChangedOne(Qel::IObject* source, const Qel::CPtr<I>& element) { FireChanged(source, {}, {}, {element}); }
  void FireReset(Qel::IObject* source) {
    Deliver([&](TSink* sink) { sink->OnCollectionReset(source); });
  }

private:
  bool Has(TSink* sink) const { return std::find(m_sinks.begin(), m_sinks.end(), sink) != m_sinks.end(); }
  template <class F>
  void Deliver(F call) {
    if (!IsUIThread()) Qel::GenerateInternalError();
    const std::vector<TSink*> sinks = m_sinks;
    for (TSink* sink : sinks) {
      if (!Has(sink)) continue;
      Qel::CPtr<TSink> keep(sink);
      call(sink);
    }
  }
  std::vector<TSink*> m_sinks;
  std::vector<TSink*> m_dropped;
};

}  // namespace FormsController
