#pragma once
// A writer lock held by someone else: another thread takes it, as a background task or another window would,
// and keeps it while the object lives.

#include "EngineSync.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace QvTest {

class CForeignWriter {
public:
  explicit CForeignWriter(FormsController::ISharedObject* object)
      : m_thread([this, object] {
          object->LockWrite(1);
          {
            std::unique_lock lock(m_mutex);
            m_locked = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_release; });
          }
          object->UnlockWrite();
        }) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_locked; });
  }
  ~CForeignWriter() {
    {
      std::lock_guard lock(m_mutex);
      m_release = true;
    }
    m_changed.notify_all();
    m_thread.join();
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_locked = false;
  bool m_release = false;
  std::thread m_thread;
};

}  // namespace QvTest
