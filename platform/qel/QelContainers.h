/*
 * Adapts the standard containers to int sizes and indices, and adds a tree whose nodes carry their
 * own links. The array, list and tree raise an internal error for a bad index or a removal from an
 * empty list before they touch the storage, so a refused call leaves the container as it was. The
 * adapters derive publicly from the standard types, so inherited members such as front or erase
 * keep the standard's own rules. In the tree the parent's vector owns the child and the child
 * points back; InsertChild and DetachChild change both sides together.
 */
#pragma once
// The object library's containers: thin templates over the standard ones with checked access.

#include "QelError.h"

#include <algorithm>
#include <list>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Qel {

// The int operator[] hides the vector's own, so an index of -1 is refused instead of wrapping to a
// huge size_t.
template <class T>
class CArray : public std::vector<T> {
public:
  using std::vector<T>::vector;
  int GetSize() const { return int(this->size()); }
  int Size() const { return GetSize(); }
  bool IsEmpty() const { return this->empty(); }
  // Index outside the array is an internal error.
  T& operator[](int i) {
    Check(i);
    return std::vector<T>::operator[](size_t(i));
  }
  const T& operator[](int i) const {
    Check(i);
    return std::vector<T>::operator[](size_t(i));
  }
  T& GetAt(int i) { return (*this)[i]; }
  const T& GetAt(int i) const { return (*this)[i]; }
  // On an empty array this checks index -1, which fails before back() is reached.
  T& Last() {
    Check(GetSize() - 1);
    return this->back();
  }
  const T& Last() const {
    Check(GetSize() - 1);
    return this->back();
  }
  int Add(const T& v) {
    this->push_back(v);
    return GetSize() - 1;
  }
  int Add(T&& v) {
    this->push_back(std::move(v));
    return GetSize() - 1;
  }
  // An index equal to the size is allowed and appends.
  void InsertAt(int i, const T& v) {
    CheckInsert(i);
    this->insert(this->begin() + i, v);
  }
  void InsertAt(int i, T&& v) {
    CheckInsert(i);
    this->insert(this->begin() + i, std::move(v));
  }
  // With five elements, i = 3 and count = 2 reach exactly the end and pass; count = 3 is refused.
  void RemoveAt(int i, int count = 1) {
    if (count < 0 || i < 0 || i + count > GetSize()) GenerateInternalError();
    this->erase(this->begin() + i, this->begin() + i + count);
  }
  void RemoveAll() { this->clear(); }
  void SetSize(int n) { this->resize(size_t(n)); }
  // Linear search by ==; of several equal elements the first is found.
  int Find(const T& v) const {
    auto it = std::find(this->begin(), this->end(), v);
    return it == this->end() ? -1 : int(it - this->begin());
  }

private:
  void Check(int i) const {
    if (i < 0 || i >= GetSize()) GenerateInternalError();
  }
  void CheckInsert(int i) const {
    if (i < 0 || i > GetSize()) GenerateInternalError();
  }
};

template <class T>
class CList : public std::list<T> {
public:
  using std::list<T>::list;
  int GetCount() const { return int(this->size()); }
  bool IsEmpty() const { return this->empty(); }
  void AddHead(const T& v) { this->push_front(v); }
  void AddTail(const T& v) { this->push_back(v); }
  // The value is moved out first because pop_front destroys the node and returns nothing.
  T RemoveHead() {
    if (this->empty()) GenerateInternalError();
    T v = std::move(this->front());
    this->pop_front();
    return v;
  }
  T RemoveTail() {
    if (this->empty()) GenerateInternalError();
    T v = std::move(this->back());
    this->pop_back();
    return v;
  }
};

template <class K, class V, class H = std::hash<K>>
class CHashMap : public std::unordered_map<K, V, H> {
public:
  using std::unordered_map<K, V, H>::unordered_map;
  bool Has(const K& k) const { return this->find(k) != this->end(); }
  // A missing key gives null and, unlike operator[], adds no entry. The pointer survives a rehash
  // but not the erasure of its entry.
  const V* Lookup(const K& k) const {
    auto it = this->find(k);
    return it == this->end() ? nullptr : &it->second;
  }
  V* Lookup(const K& k) {
    auto it = this->find(k);
    return it == this->end() ? nullptr : &it->second;
  }
};

template <class K, class H = std::hash<K>>
class CHashSet : public std::unordered_set<K, H> {
public:
  using std::unordered_set<K, H>::unordered_set;
  bool Has(const K& k) const { return this->find(k) != this->end(); }
};

template <class K, class V>
using CMap = std::map<K, V>;

// A node of an ordered tree whose nodes own their children; the base of the program's control and box trees.
template <class TNode>
class CTree {
public:
  CTree() = default;
  CTree(const CTree&) = delete;
  CTree& operator=(const CTree&) = delete;
  virtual ~CTree() = default;

  TNode* GetParent() const { return m_parent; }
  int GetChildCount() const { return int(m_children.size()); }
  TNode* GetChild(int i) const {
    if (i < 0 || i >= GetChildCount()) GenerateInternalError();
    return m_children[size_t(i)].get();
  }
  int IndexOf(const TNode* child) const {
    for (size_t i = 0; i < m_children.size(); ++i)
      if (m_children[i].get() == child) return int(i);
    return -1;
  }
  // Takes ownership of a node that has no parent yet; a negative index appends. The raw pointer is
  // taken before the move empties the unique_ptr.
  TNode* InsertChild(std::unique_ptr<TNode> child, int index = -1) {
    if (!child || child->m_parent) GenerateInternalError();
    if (index < 0) index = GetChildCount();
    if (index > GetChildCount()) GenerateInternalError();
    child->m_parent = static_cast<TNode*>(this);
    TNode* raw = child.get();
    m_children.insert(m_children.begin() + index, std::move(child));
    return raw;
  }
  // Later siblings move down by one. Clearing the parent link is what lets InsertChild accept the
  // node again.
  std::unique_ptr<TNode> DetachChild(int i) {
    if (i < 0 || i >= GetChildCount()) GenerateInternalError();
    std::unique_ptr<TNode> child = std::move(m_children[size_t(i)]);
    m_children.erase(m_children.begin() + i);
    child->m_parent = nullptr;
    return child;
  }
  // Dropping the returned pointer destroys the node with its whole subtree.
  void RemoveChild(int i) { DetachChild(i); }
  void RemoveAllChildren() { m_children.clear(); }

private:
  TNode* m_parent = nullptr;
  std::vector<std::unique_ptr<TNode>> m_children;
};

}  // namespace Qel
