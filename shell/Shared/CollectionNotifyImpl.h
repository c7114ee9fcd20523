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
