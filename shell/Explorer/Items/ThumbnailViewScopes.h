#pragma once
// What the thumbnail view's sources share beside its header: the scope that keeps the scroll position across
// re-layouts, a counter held for a scope, and the option that lets pages be deleted. Only ThumbnailView*.cpp include
// it.

#include "Explorer/Items/ThumbnailView.h"

#include "QelSetup.h"

// Increments a counter for its lifetime.
class CThumbnailCountLock {
public:
  explicit CThumbnailCountLock(int& counter) : m_counter(counter) { ++m_counter; }
  ~CThumbnailCountLock() { --m_counter; }
  CThumbnailCountLock(const CThumbnailCountLock&) = delete;
  CThumbnailCountLock& operator=(const CThumbnailCountLock&) = delete;

private:
  int& m_counter;
};

// Whether the user may delete pages and documents ("CanDeleteData" of the shell's options).
inline bool ThumbnailCanDeleteData() {
  static Qel::CSetup<bool> setting("Shell\\Options", "CanDeleteData", true);
  return setting.Get();
}

// Keeps the scroll position (as a fraction of the range, or the focus in view) across re-layouts; the outermost
// scope lays out once when it ends.
class CThumbnailLayoutScope {
public:
  CThumbnailLayoutScope(CThumbnailView* view, bool keepFocus) : m_view(view), m_lock(view->m_layoutLock) {
    if (!view->m_layoutScope) {
      view->m_layoutScope = this;
      m_owner = true;
      m_keepFocus = keepFocus;
      m_fraction = view->ScrollFraction();
      m_focusWasVisible = view->IsFocusVisible();
    }
  }
  ~CThumbnailLayoutScope() {
    if (!m_owner || m_finished) return;
    m_view->m_layoutScope = nullptr;
    QSize total;
    bool bars = false;
    m_view->DoLayout(&total, &bars);
    m_view->ApplyScroll(m_fraction, m_keepFocus, m_focusWasVisible);
  }
  void Cancel() {
    if (m_owner) m_view->m_layoutScope = nullptr;
    m_finished = true;
  }

private:
  CThumbnailView* m_view;
  // The view's layout lock, held for the scope's lifetime (a lock of its own: this class is the view's friend, not
  // file-local, and so holds nothing of the file's anonymous namespace).
  struct CLayoutLock {
    explicit CLayoutLock(int& c) : counter(c) { ++counter; }
    ~CLayoutLock() { --counter; }
    int& counter;
  } m_lock;
  bool m_owner = false;
  bool m_keepFocus = false;
  bool m_focusWasVisible = false;
  bool m_finished = false;
  double m_fraction = 0;
};
