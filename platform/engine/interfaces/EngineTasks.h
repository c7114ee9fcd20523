#pragma once
// Engine work that runs on a worker thread while the program goes on.

#include "QelContainers.h"
#include "QelError.h"
#include "QelObject.h"

namespace FormsController {

// BTM_Report: a line the user's own setup asked to be shown (an export script's report), always shown.
enum TBackgroundTaskMessageType { BTM_Error = 0, BTM_Warning = 1, BTM_Information = 2, BTM_Report = 3 };

class IBackgroundTaskMessage : public virtual Qel::IObject {
public:
  virtual int GetType() const = 0;
  virtual Qel::CUnicodeString GetText() const = 0;
  // The message as an error object: key and parameters (the text is made from them).
  virtual const Qel::CError& GetError() const = 0;
};

enum TBackgroundTaskState {
  BTS_Waiting = 1,
  BTS_Running = 2,
  BTS_Done = 3,         // all work done
  BTS_EndedNotAll = 4,  // ended, not all work done, not cancelled
  BTS_Cancelled = 5,
};

// All operations may be called from any thread.
class IBackgroundTask : public virtual Qel::IObject {
public:
  // False once the task can no longer report (its project was closed under it).
  virtual bool IsValid() const = 0;
  virtual int GetState() const = 0;
  // The task goes on without anybody watching it.
  virtual void Detach(bool detach) = 0;
  // priority: 0 normal, 1 lower, 2 lowest; flags: 0.
  virtual void SetDetachedOptions(int priority, int flags) = 0;
  virtual void Cancel() = 0;
  // Messages first..last (-1: to the end), oldest first.
  virtual void GetMessages(Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>>& messages, int first, int last) const = 0;
  virtual int GetProgress() const = 0;
  virtual int GetDoneCount() const = 0;
  virtual int GetLeftCount() const = 0;
};

// A message of a task: its type and its error (key and parameters).
class CTaskMessage : public IBackgroundTaskMessage {
public:
  CTaskMessage(int type, Qel::CError error) : m_type(type), m_error(std::move(error)) {}
  int GetType() const override { return m_type; }
  Qel::CUnicodeString GetText() const override { return m_error.GetMessageText(); }
  const Qel::CError& GetError() const override { return m_error; }

private:
  int m_type;
  Qel::CError m_error;
};

}  // namespace FormsController
