#pragma once
// A listener of an engine collection that hears removed, added and changed elements one list at a time.

#include "EngineNotify.h"

template <class T>
class CCollectionNotifyImpl : public FormsController::ICollectionNotifySink<T> {
public:
  using CElements = typename FormsController::ICollectionNotifySink<T>::CElements;

  void OnCollectionChanged(Qel::IObject* source, const CElements* added, const CElements* removed,
                           const CElements* changed) override {
    if (removed && !removed->empty()) OnItemsRemoved(source, *removed);
    if (added && !added->empty()) OnItemsAdded(source, *added);
    if (changed && !changed->empty()) OnItemsChanged(source, *changed);
  }
  void OnCollectionReset(Qel::IObject*) override {}
  virtual void OnItemsAdded(Qel::IObject* source, const CElements& items) = 0;
  virtual void OnItemsChanged(Qel::IObject* source, const CElements& items) = 0;
  virtual void OnItemsRemoved(Qel::IObject* source, const CElements& items) = 0;
};

#include <functional>

// A listener whose reactions are functions; a counted object of its own, so that an owner that is no engine object
// can subscribe it and the engine may hold it while it reports.
template <class T>
class CCollectionNotifyFunctions : public CCollectionNotifyImpl<T> {
public:
  using CElements = typename CCollectionNotifyImpl<T>::CElements;
  std::function<void(const CElements*, const CElements*, const CElements*)> changed;
  std::function<void()> reset;
  void OnCollectionChanged(Qel::IObject*, const CElements* added, const CElements* removed,
                           const CElements* changedList) override {
    if (changed) changed(added, removed, changedList);
  }
  void OnCollectionReset(Qel::IObject*) override {
    if (reset) reset();
  }
  void OnItemsAdded(Qel::IObject*, const CElements&) override {}
  void OnItemsChanged(Qel::IObject*, const CElements&) override {}
  void OnItemsRemoved(Qel::IObject*, const CElements&) override {}
};
