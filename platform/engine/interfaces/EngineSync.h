#pragma once
// Reader, writer and potential-writer locks on shared engine objects.

#include "QelContainers.h"
#include "QelError.h"
#include "QelObject.h"
#include "QelString.h"

#include <QDateTime>
#include <type_traits>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace FormsController {

// Who reached or holds an object: user, station, time (UTC). Empty when nobody.
struct CAccessRecord {
  Qel::CUnicodeString user;
  Qel::CUnicodeString station;
  QDateTime time;
  bool IsEmpty() const { return user.IsEmpty() && station.IsEmpty() && !time.isValid(); }
};

// Lock records: the holder of a writer or potential-writer lock ("opened by").
inline constexpr int LRK_OpenedBy = 2;

// An engine object that several threads (the UI and background tasks) may reach.
// Readers share; a potential writer shares with readers but excludes other potential writers and writers, and
// may become a writer; a writer excludes everyone else. Every lock is re-entrant on its own thread.
class ISharedObject : public virtual Qel::IObject {
public:
  virtual bool IsLocked() const = 0;
  virtual bool IsLockedByCaller() const = 0;
  virtual void LockRead() = 0;
  virtual void UnlockRead() = 0;
  // flags: 1 = wait until the lock is free (the only mode offered).
  virtual void LockWrite(int flags) = 0;
  virtual void UnlockWrite() = 0;
  virtual void LockPotentialWrite(int flags) = 0;
  virtual void UnlockPotentialWrite() = 0;
  // Ends the caller's write as a successful one. Every engine write is already durable when the call that made
  // it returns (one database transaction each), so this releases the writer lock that guarded them.
  virtual void CommitWrite() = 0;
  // Whether another holder's lock keeps the caller from writing (write) or from reading (not write).
  virtual bool IsLockedForAccess(bool write) const = 0;
  // kind LRK_OpenedBy: who holds the writer or potential-writer lock and since when; empty when nobody does.
  virtual CAccessRecord GetLockRecord(int kind) const = 0;
};

// The lock state behind ISharedObject; safe to use from any thread.
class CSharedLock {
public:
  bool IsLocked() const;
  bool IsLockedByCaller() const;
  bool IsWriteLockedByCaller() const;
  bool IsLockedForAccess(bool write) const;
  // Since when a writer or potential writer holds the lock; invalid when none does.
  QDateTime HeldSince() const;
  void LockRead();
  void UnlockRead();
  void LockWrite();
  // Takes the writer lock when nobody else holds any lock on it, without waiting; false when another holder does.
  bool TryLockWrite();
  void UnlockWrite();
  void LockPotentialWrite();
  void UnlockPotentialWrite();

private:
  bool CanRead(std::thread::id me) const;
  bool CanWrite(std::thread::id me) const;
  bool CanPotentiallyWrite(std::thread::id me) const;

  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::map<std::thread::id, int> m_readers;
  std::thread::id m_writer;
  int m_writeDepth = 0;
  std::thread::id m_potentialWriter;
  int m_potentialDepth = 0;
  QDateTime m_heldSince;
};

// The record of a lock's holder: this process's user and station (one user works at a station).
CAccessRecord LockRecordOf(const CSharedLock& lock, int kind);

// ISharedObject answered by a CSharedLock, for an engine class implementing interface I. A class that may refuse
// writers (a deleted object) overrides CheckWritable.
template <class I>
class CSharedObjectImpl : public I {
public:
  bool IsLocked() const override { return m_lock.IsLocked(); }
  bool IsLockedByCaller() const override { return m_lock.IsLockedByCaller(); }
  void LockRead() override { m_lock.LockRead(); }
  void UnlockRead() override { m_lock.UnlockRead(); }
  void LockWrite(int) override {
    CheckWritable();
    m_lock.LockWrite();
  }
  void UnlockWrite() override { m_lock.UnlockWrite(); }
  // The writer lock when it is free for the caller now (CSharedLock::TryLockWrite).
  bool TryLockWrite() {
    CheckWritable();
    return m_lock.TryLockWrite();
  }
  void LockPotentialWrite(int) override {
    CheckWritable();
    m_lock.LockPotentialWrite();
  }
  void UnlockPotentialWrite() override { m_lock.UnlockPotentialWrite(); }
  void CommitWrite() override {
    if (!m_lock.IsWriteLockedByCaller()) Qel::GenerateInternalError();
    m_lock.UnlockWrite();
  }
  bool IsLockedForAccess(bool write) const override { return m_lock.IsLockedForAccess(write); }
  CAccessRecord GetLockRecord(int kind) const override { return LockRecordOf(m_lock, kind); }

protected:
  virtual void CheckWritable() const {}
  CSharedLock m_lock;
};

// Scoped guards. An object that is not an ISharedObject is an internal error.
class CSyncReader {
public:
  explicit CSyncReader(Qel::IObject* object);
  ~CSyncReader();
  CSyncReader(const CSyncReader&) = delete;
  CSyncReader& operator=(const CSyncReader&) = delete;

private:
  Qel::CPtr<ISharedObject> m_object;
};

class CSyncWriter {
public:
  CSyncWriter(Qel::IObject* object, int flags = 1);
  ~CSyncWriter();
  CSyncWriter(const CSyncWriter&) = delete;
  CSyncWriter& operator=(const CSyncWriter&) = delete;
  // Ends the write as successful (ISharedObject::CommitWrite); afterwards the guard holds nothing.
  void CommitWrite();

private:
  Qel::CPtr<ISharedObject> m_object;
};

class CSyncPotentialWriter {
public:
  CSyncPotentialWriter(Qel::IObject* object, int flags = 1);
  ~CSyncPotentialWriter();
  CSyncPotentialWriter(const CSyncPotentialWriter&) = delete;
  CSyncPotentialWriter& operator=(const CSyncPotentialWriter&) = delete;

private:
  Qel::CPtr<ISharedObject> m_object;
};

// Runs `write` under the object's writer lock and commits it, unless the caller already holds that lock (an open
// editor), whose own commit then takes the change in. Returns what `write` returns.
template <class F>
auto WriteUnlessHeld(Qel::IObject* object, F&& write) {
  auto* shared = dynamic_cast<ISharedObject*>(object);
  if (!shared) Qel::GenerateInternalError();
  if (shared->IsLockedByCaller()) return write();
  CSyncWriter writer(object);
  if constexpr (std::is_void_v<decltype(write())>) {
    write();
    writer.CommitWrite();
  } else {
    auto result = write();
    writer.CommitWrite();
    return result;
  }
}

// Potential-writer locks over a set of objects, taken in one fixed order so that two sets never deadlock.
class CSyncPotentialWriterEx {
public:
  explicit CSyncPotentialWriterEx(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects, int flags = 1);
  ~CSyncPotentialWriterEx();
  CSyncPotentialWriterEx(const CSyncPotentialWriterEx&) = delete;
  CSyncPotentialWriterEx& operator=(const CSyncPotentialWriterEx&) = delete;

private:
  Qel::CArray<Qel::CPtr<ISharedObject>> m_locked;
};

}  // namespace FormsController
