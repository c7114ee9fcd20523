#pragma once
// Reference-counted objects, their smart pointers and the factory that creates them by name.

#include "QelError.h"

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace Qel {

class CArchive;

// Root of every counted object. Classes derive from it virtually so that several interfaces share one count.
class IObject {
public:
  IObject() = default;
  IObject(const IObject&) : m_refCount(0) {}
  IObject& operator=(const IObject&) { return *this; }
  virtual ~IObject() = default;

  void AddRef() const noexcept { m_refCount.fetch_add(1, std::memory_order_relaxed); }
  void Release() const noexcept {
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  long RefCount() const noexcept { return m_refCount.load(std::memory_order_relaxed); }

  // The name the object was registered under in the factory (empty for unregistered classes).
  virtual CUnicodeString GetClassName() const { return CUnicodeString(); }
  // Writes or reads the object's state; objects that cannot be copied or compared keep the default.
  virtual void Serialize(CArchive& archive);

private:
  mutable std::atomic<long> m_refCount{0};
};

// Counted pointer over IObject; using an empty one is an internal error.
template <class T>
class CPtr {
public:
  CPtr() = default;
  CPtr(std::nullptr_t) {}
  CPtr(T* p) : m_p(p) {
    if (m_p) m_p->AddRef();
  }
  CPtr(const CPtr& o) : CPtr(o.m_p) {}
  CPtr(CPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  CPtr(const CPtr<U>& o) : CPtr(static_cast<T*>(o.Get())) {}
  ~CPtr() {
    if (m_p) m_p->Release();
  }

  CPtr& operator=(CPtr o) noexcept {
    std::swap(m_p, o.m_p);
    return *this;
  }

  T* operator->() const { return &Deref(); }
  T& operator*() const { return Deref(); }
  T* Get() const { return m_p; }
  T* Ptr() const { return m_p; }
  bool IsNull() const { return m_p == nullptr; }
  explicit operator bool() const { return m_p != nullptr; }
  void Release() { CPtr().Swap(*this); }
  void Swap(CPtr& o) noexcept { std::swap(m_p, o.m_p); }
  bool operator==(const CPtr& o) const { return m_p == o.m_p; }
  bool operator!=(const CPtr& o) const { return m_p != o.m_p; }
  bool operator==(const T* p) const { return m_p == p; }

private:
  T& Deref() const {
    if (!m_p) GenerateInternalError();
    return *m_p;
  }
  T* m_p = nullptr;
};

template <class T, class... Args>
CPtr<T> MakeObject(Args&&... args) {
  return CPtr<T>(new T(std::forward<Args>(args)...));
}

// The program's owning pointer for its own (uncounted) objects; using an empty one is an internal error.
template <class T>
class CPtrOwner {
public:
  CPtrOwner() = default;
  CPtrOwner(std::nullptr_t) {}
  explicit CPtrOwner(T* p) : m_p(p) {}
  CPtrOwner(std::unique_ptr<T> p) : m_p(std::move(p)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  CPtrOwner(CPtrOwner<U>&& o) : m_p(o.Detach()) {}

  T* operator->() const { return &Deref(); }
  T& operator*() const { return Deref(); }
  T* Get() const { return m_p.get(); }
  T* Ptr() const { return m_p.get(); }
  bool IsNull() const { return !m_p; }
  explicit operator bool() const { return bool(m_p); }
  void Reset(T* p = nullptr) { m_p.reset(p); }
  T* Detach() { return m_p.release(); }

private:
  T& Deref() const {
    if (!m_p) GenerateInternalError();
    return *m_p;
  }
  std::unique_ptr<T> m_p;
};

// A down-cast that must succeed: failure is an internal error.
template <class To, class From>
To* CheckedCast(From* p) {
  if (!p) return nullptr;
  To* result = dynamic_cast<To*>(p);
  if (!result) GenerateInternalError();
  return result;
}
template <class To, class From>
CPtr<To> CheckedCast(const CPtr<From>& p) {
  return CPtr<To>(CheckedCast<To>(p.Get()));
}
// A cast that may fail: an empty pointer when the object lacks the interface.
template <class To, class From>
CPtr<To> QueryInterface(const CPtr<From>& p) {
  return CPtr<To>(dynamic_cast<To*>(p.Get()));
}

// ---- object factory
using TCreateObjectFunction = std::function<IObject*()>;

// Registers a class name; registering a name twice is an internal error.
void RegisterCreateObjectFunction(const CUnicodeString& className, TCreateObjectFunction create);
void UnregisterCreateObjectFunction(const CUnicodeString& className);
bool IsRegisteredClassName(const CUnicodeString& className);
// Creates an object of a registered class; an unknown name raises ERR_CANT_CREATE_OBJECT with the name.
CPtr<IObject> DoCreateObject(const CUnicodeString& className);
// Creates an object and asks it for the interface; an object without it is an internal error.
template <class I>
CPtr<I> CreateObject(const CUnicodeString& className) {
  return CheckedCast<I>(DoCreateObject(className));
}

// Registers a class for the life of the program from a static initialiser of its layer.
template <class T>
struct CObjectRegistrar {
  explicit CObjectRegistrar(const char* className) {
    RegisterCreateObjectFunction(className, [] { return static_cast<IObject*>(new T); });
  }
};

// A new object of the same class with the same serialized state.
CPtr<IObject> DuplicateObject(const IObject& source);
template <class I>
CPtr<I> Duplicate(const CPtr<I>& source) {
  return CheckedCast<I>(DuplicateObject(*source));
}
// Copies the serialized state of one object onto another of the same class.
void CopyObject(IObject& target, const IObject& source);
bool IsEqualBySerialization(const IObject& a, const IObject& b);

}  // namespace Qel
