#pragma once
// An ordered set of pointers with a hash look-up: the order they were added in, each at most once. Adding one that
// is there already moves it to the end, so the last one is always the most recently added.

#include "QelContainers.h"

#include <iterator>
#include <list>
#include <unordered_map>

template <class T>
class CMappedCollection {
public:
  CMappedCollection() { m_map.reserve(31); }

  void Add(T* item) {
    Remove(item);
    m_items.push_back(item);
    m_map[item] = std::prev(m_items.end());
  }
  void Remove(T* item) {
    const auto found = m_map.find(item);
    if (found == m_map.end()) return;
    m_items.erase(found->second);
    m_map.erase(found);
  }
  bool Contains(const T* item) const { return m_map.count(const_cast<T*>(item)) != 0; }
  // The item added before this one; null for the first and for one that is not there.
  T* GetPrev(const T* item) const {
    const auto found = m_map.find(const_cast<T*>(item));
    if (found == m_map.end() || found->second == m_items.begin()) return nullptr;
    return *std::prev(found->second);
  }
  T* GetLast() const { return m_items.empty() ? nullptr : m_items.back(); }
  void GetItems(Qel::CArray<T*>& items) const {
    items.RemoveAll();
    for (T* item : m_items) items.Add(item);
  }
  int GetCount() const { return int(m_items.size()); }
  bool IsEmpty() const { return m_items.empty(); }
  void RemoveAll() {
    m_items.clear();
    m_map.clear();
  }

private:
  std::list<T*> m_items;
  std::unordered_map<T*, typename std::list<T*>::iterator> m_map;
};
