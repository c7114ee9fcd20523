#pragma once
// Keeps the children of an object item in step with an engine collection: an expanded item always shows one
// child per shown element, in the collection's order, and the view is redrawn once per notification.
// The owner holds it through Qel::CPtr: the engine keeps a sink counted while it delivers to it.

#include "EngineNotify.h"
#include "Views/ObjectItem.h"
#include "Views/MultiSelTreeView.h"

#include <optional>

template <class I>
class CCollectionNotifyProcessor : public FormsController::ICollectionNotifySink<I> {
public:
  using CSource = FormsController::INotifySource<FormsController::ICollectionNotifySink<I>>;
  using CElements = typename FormsController::ICollectionNotifySink<I>::CElements;

  // The collection: its count and its elements in order (the engine collection interface of I).
  template <class TCollection>
  CCollectionNotifyProcessor(TCollection* collection, CObjectItem* owner)
      : m_source(collection),
        m_owner(owner),
        m_count([collection] { return collection->GetCount(); }),
        m_at([collection](int i) { return Qel::CPtr<I>(collection->GetAt(i)); }) {
    if (!collection || !owner) Qel::GenerateInternalError();
    m_source->Advise(this, 0);
  }
  ~CCollectionNotifyProcessor() override {
    if (m_source) m_source->Unadvise(this);
  }
  // The engine drops every subscription of a collection whose owner it deleted: there is nothing left to end.
  void OnSourceDeleted() { m_source = nullptr; }

  void OnCollectionChanged(Qel::IObject*, const CElements* added, const CElements* removed,
                           const CElements* changed) override {
    CMultiSelTreeView* view = m_owner->GetView();
    if (!view && m_owner->IsCollapsed()) return;
    std::optional<CTreeViewRepaintLock> lock;
    if (view) {
      lock.emplace(view, true);
      view->RedrawItem(m_owner, false);
    }
    if (m_owner->IsCollapsed()) return;
    bool reorder = false;
    bool skipLists = false;
    const bool shows = m_owner->ShowsChildObject(nullptr);
    if (!shows && m_owner->GetChildCount() > 0) {
      m_owner->Collapse();
      return;
    }
    if (shows && m_owner->GetChildCount() == 0) {
      // The first notification that finds the item open fills it from the whole collection.
      for (int i = 0; i < m_count(); ++i) AddChildFor(m_at(i).Get());
      skipLists = true;
    }
    if (!skipLists) {
      if (removed)
        for (const auto& element : *removed)
          if (CTreeItem* child = m_owner->FindChild(AsObject(element.Get()))) m_owner->DeleteChild(child);
      if (added)
        for (const auto& element : *added) {
          Qel::IObject* object = AsObject(element.Get());
          if (m_owner->ShowsChildObject(object) && !m_owner->FindChild(object)) {
            AddChildFor(element.Get());
            reorder = true;
          }
        }
    }
    if (changed) {
      for (const auto& element : *changed) {
        Qel::IObject* object = AsObject(element.Get());
        CTreeItem* child = m_owner->FindChild(object);
        if (m_owner->ShowsChildObject(object)) {
          if (!child) {
            AddChildFor(element.Get());
          } else {
            if (view) view->RedrawItem(child, true);
            auto* objectChild = dynamic_cast<CObjectItem*>(child);
            if (objectChild && !objectChild->ShowsChildObject(nullptr) && child->GetChildCount() > 0) child->Collapse();
          }
          reorder = true;
        } else if (child) {
          m_owner->DeleteChild(child);
        }
      }
    }
    // A single changed element alone is not re-ordered: its row stays where it is until the next re-ordering
    // notification.
    const bool singleChange = changed && changed->GetSize() == 1 && (!added || added->IsEmpty());
    if (reorder && !singleChange) Reorder();
  }

  void OnCollectionReset(Qel::IObject*) override {
    CMultiSelTreeView* view = m_owner->GetView();
    if (!m_owner->HasChildren() && !(view && view->GetRootItem() == m_owner)) return;
    m_owner->Collapse();
    m_owner->Expand();
  }

private:
  static Qel::IObject* AsObject(I* element) { return element; }

  void AddChildFor(I* element) {
    Qel::IObject* object = AsObject(element);
    if (!m_owner->ShowsChildObject(object)) return;
    m_owner->AddChild(m_owner->CreateChildItem(object));
  }

  void Reorder() {
    Qel::CArray<const void*> keys;
    for (int i = 0; i < m_count(); ++i) {
      Qel::IObject* object = AsObject(m_at(i).Get());
      if (m_owner->ShowsChildObject(object)) keys.Add(object);
    }
    m_owner->ReorderChildren(keys);
  }

  // Not counted: the owner holds the collection for as long as the processor lives.
  CSource* m_source;
  CObjectItem* m_owner;
  std::function<int()> m_count;
  std::function<Qel::CPtr<I>(int)> m_at;
};
