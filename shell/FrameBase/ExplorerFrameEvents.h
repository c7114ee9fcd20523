#pragma once
// What an explorer frame tells the views it holds: show an object, and may these objects be released (deleted,
// moved away) or modified. Any view can refuse.

#include "QelContainers.h"
#include "QelObject.h"
#include "Shared/Events.h"

class IExplorerFrameEvents {
public:
  virtual ~IExplorerFrameEvents() = default;
  virtual void OnShowObject(Qel::IObject* object) {}
  // A listener that must not lose the objects sets the answer to false and leaves it alone otherwise.
  virtual void OnCanReleaseObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects, bool* answer) {}
  virtual void OnCanModifyObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects, bool* answer) {}
};

// The frame's event source and its three events.
class CExplorerFrameEventSource : public CEventSource<IExplorerFrameEvents> {
public:
  void SendShowObject(Qel::IObject* object);
  bool QueryCanReleaseObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects);
  bool QueryCanModifyObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects);
};
