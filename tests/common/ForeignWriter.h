#pragma once
// Holds an engine object's writer lock on another thread for its lifetime, as another window or a background
// task would.

#include <condition_variable>
#include <mutex>
#include <thread>

namespace QvTest {

template <class TShared>
class CForeignWriter {
public:
  explicit CForeignWriter(TShared* object)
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
  CForeignWriter(const CForeignWriter&) = delete;
  CForeignWriter& operator=(const CForeignWriter&) = delete;

private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_locked = false;
  bool m_release = false;
  std::thread m_thread;
};

}  // namespace QvTest
