/*
 * Implements a per-object lock with three modes, plus the scoped guards that take and release it.
 * CSharedLock keeps, under one mutex, a read count per thread and an owner with a depth for each
 * of the two writing modes; the Can... predicates decide admission from that state, and the
 * blocking Lock methods wait on a single condition variable until their predicate holds. Locks
 * belong to threads, so each unlock must come from the thread that locked. The guards reach the
 * lock through ISharedObject and pair each lock with one release.
 */
#include "EngineSync.h"

#include <QSysInfo>
#include <algorithm>

namespace FormsController {

namespace {
Qel::CPtr<ISharedObject> SharedObjectOf(Qel::IObject* object) {
  if (!object) Qel::GenerateInternalError();
  return Qel::CPtr<ISharedObject>(Qel::CheckedCast<ISharedObject>(object));
}
}  // namespace

bool CSharedLock::IsLocked() const {
  std::lock_guard guard(m_mutex);
  return !m_readers.empty() || m_writeDepth > 0 || m_potentialDepth > 0;
}

bool CSharedLock::IsLockedByCaller() const {
  const std::thread::id me = std::this_thread::get_id();
  std::lock_guard guard(m_mutex);
  return m_readers.count(me) || (m_writeDepth > 0 && m_writer == me) ||
         (m_potentialDepth > 0 && m_potentialWriter == me);
}

bool CSharedLock::IsWriteLockedByCaller() const {
  std::lock_guard guard(m_mutex);
  return m_writeDepth > 0 && m_writer == std::this_thread::get_id();
}

// The answer is a snapshot: another thread may lock or unlock as soon as the mutex is released.
bool CSharedLock::IsLockedForAccess(bool write) const {
  const std::thread::id me = std::this_thread::get_id();
  std::lock_guard guard(m_mutex);
  return write ? !CanWrite(me) : !CanRead(me);
}

QDateTime CSharedLock::HeldSince() const {
  std::lock_guard guard(m_mutex);
  return m_heldSince;
}

CAccessRecord LockRecordOf(const CSharedLock& lock, int kind) {
  if (kind != LRK_OpenedBy) Qel::GenerateInternalError();
  CAccessRecord record;
  record.time = lock.HeldSince();
  // An invalid time means no writer or potential writer, so the record stays wholly empty; readers
  // alone do not produce one.
  if (!record.time.isValid()) return record;
  QString user = qEnvironmentVariable("USER");
  if (user.isEmpty()) user = qEnvironmentVariable("LOGNAME");
  record.user = user;
  record.station = QSysInfo::machineHostName();
  return record;
}

// The Can... predicates read shared state without locking, so callers must already hold m_mutex. A
// potential writer does not hold up readers.
bool CSharedLock::CanRead(std::thread::id me) const { return m_writeDepth == 0 || m_writer == me; }

bool CSharedLock::CanWrite(std::thread::id me) const {
  if (m_writeDepth > 0 && m_writer != me) return false;
  if (m_potentialDepth > 0 && m_potentialWriter != me) return false;
  // The caller's own reads do not count against it, and with no readers at all the test is true.
  return std::all_of(m_readers.begin(), m_readers.end(), [me](const auto& r) { return r.first == me; });
}

bool CSharedLock::CanPotentiallyWrite(std::thread::id me) const {
  if (m_writeDepth > 0 && m_writer != me) return false;
  return m_potentialDepth == 0 || m_potentialWriter == me;
}

void CSharedLock::LockRead() {
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock guard(m_mutex);
  m_changed.wait(guard, [&] { return CanRead(me); });
  ++m_readers[me];
}

void CSharedLock::UnlockRead() {
  std::lock_guard guard(m_mutex);
  // find, unlike operator[], adds no entry for a thread that holds no read lock.
  auto it = m_readers.find(std::this_thread::get_id());
  if (it == m_readers.end()) Qel::GenerateInternalError();
  // The entry must go at zero, because IsLocked and CanWrite look at which threads are present,
  // not at their counts.
  if (--it->second == 0) m_readers.erase(it);
  // Waiters for different modes share this condition variable, so all are woken and each retests
  // its own predicate.
  m_changed.notify_all();
}

void CSharedLock::LockWrite() {
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock guard(m_mutex);
  // A thread that reads and then asks to write would wait for itself as soon as another reader exists; only a
  // potential writer may upgrade.
  if (m_readers.count(me) && !(m_potentialDepth > 0 && m_potentialWriter == me) &&
      !(m_writeDepth > 0 && m_writer == me))
    Qel::GenerateInternalError();
  m_changed.wait(guard, [&] { return CanWrite(me); });
  // Tested before the depth rises, so only the first hold sets the time: a potential writer that
  // upgrades keeps the time of its potential lock.
  if (m_writeDepth == 0 && m_potentialDepth == 0) m_heldSince = QDateTime::currentDateTimeUtc();
  m_writer = me;
  ++m_writeDepth;
}

bool CSharedLock::TryLockWrite() {
  const std::thread::id me = std::this_thread::get_id();
  std::lock_guard guard(m_mutex);
  // Unlike LockWrite, this grants the lock to a thread that merely reads, provided it is the only
  // reader.
  if (!CanWrite(me)) return false;
  if (m_writeDepth == 0 && m_potentialDepth == 0) m_heldSince = QDateTime::currentDateTimeUtc();
  m_writer = me;
  ++m_writeDepth;
  return true;
}

void CSharedLock::UnlockWrite() {
  std::lock_guard guard(m_mutex);
  if (m_writeDepth == 0 || m_writer != std::this_thread::get_id()) Qel::GenerateInternalError();
  if (--m_writeDepth == 0) m_writer = std::thread::id();
  // With write and potential depths both 1, releasing the write leaves the time in place; it is
  // cleared when the second lock goes.
  if (m_writeDepth == 0 && m_potentialDepth == 0) m_heldSince = QDateTime();
  m_changed.notify_all();
}

void CSharedLock::LockPotentialWrite() {
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock guard(m_mutex);
  m_changed.wait(guard, [&] { return CanPotentiallyWrite(me); });
  if (m_writeDepth == 0 && m_potentialDepth == 0) m_heldSince = QDateTime::currentDateTimeUtc();
  m_potentialWriter = me;
  ++m_potentialDepth;
}

void CSharedLock::UnlockPotentialWrite() {
  std::lock_guard guard(m_mutex);
  if (m_potentialDepth == 0 || m_potentialWriter != std::this_thread::get_id()) Qel::GenerateInternalError();
  if (--m_potentialDepth == 0) m_potentialWriter = std::thread::id();
  if (m_writeDepth == 0 && m_potentialDepth == 0) m_heldSince = QDateTime();
  m_changed.notify_all();
}

CSyncReader::CSyncReader(Qel::IObject* object) : m_object(SharedObjectOf(object)) { m_object->LockRead(); }
CSyncReader::~CSyncReader() { m_object->UnlockRead(); }

CSyncWriter::CSyncWriter(Qel::IObject* object, int flags) : m_object(SharedObjectOf(object)) {
  m_object->LockWrite(flags);
}
CSyncWriter::~CSyncWriter() {
  if (m_object) m_object->UnlockWrite();
}
void CSyncWriter::CommitWrite() {
  if (!m_object) Qel::GenerateInternalError();
  Qel::CPtr<ISharedObject> object;
  // Empties the guard before committing, so the destructor does not unlock a second time.
  object.Swap(m_object);
  object->CommitWrite();
}

CSyncPotentialWriter::CSyncPotentialWriter(Qel::IObject* object, int flags) : m_object(SharedObjectOf(object)) {
  m_object->LockPotentialWrite(flags);
}
CSyncPotentialWriter::~CSyncPotentialWriter() { m_object->UnlockPotentialWrite(); }

CSyncPotentialWriterEx::CSyncPotentialWriterEx(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects, int flags) {
  Qel::CArray<Qel::CPtr<ISharedObject>> ordered;
  for (const auto& o : objects) {
    Qel::CPtr<ISharedObject> shared = SharedObjectOf(o.Get());
    // A repeated object is locked once, and so released once.
    if (ordered.Find(shared) < 0) ordered.Add(shared);
  }
  // Ordering by address makes overlapping sets lock their common objects in the same sequence,
  // whatever order the callers listed them in.
  std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.Get() < b.Get(); });
  try {
    for (const auto& o : ordered) {
      o->LockPotentialWrite(flags);
      // Records only locks already taken: if locking the third object throws, the handler releases
      // the second, then the first.
      m_locked.Add(o);
    }
  } catch (...) {
    // On failure alone: the destructor lets go of the locks of a writer that was made.
    for (auto it = m_locked.rbegin(); it != m_locked.rend(); ++it) (*it)->UnlockPotentialWrite();
    throw;
  }
}

CSyncPotentialWriterEx::~CSyncPotentialWriterEx() {
  for (auto it = m_locked.rbegin(); it != m_locked.rend(); ++it) (*it)->UnlockPotentialWrite();
}

}  // namespace FormsController
