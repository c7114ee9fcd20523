#pragma once
// What the engine asks while it loads image files: the password of a protected file. The program puts its prompt in
// place for one add-images run; a run that goes on in the background asks through it too, on the user-interface
// thread, while its worker waits. Without a prompt (hot folders, nobody there) a protected file is reported as
// unreadable like any other, and the run goes on.

#include <QString>
#include <memory>

namespace FormsController {

class IImageLoadingCallback {
public:
  enum TAnswer { IL_Retry = 0, IL_Skip = 1, IL_Cancel = 2 };
  virtual ~IImageLoadingCallback() = default;
  // password: the one tried last (empty at first); on IL_Retry it holds the one to try next. Asked again while the
  // password is wrong.
  virtual int AskPassword(const QString& path, QString& password) = 0;
};

class CImageLoadingLink;

// The callback of the user-interface thread's imports while the scope lives; scopes nest.
class CImageLoadingCallbackScope {
public:
  explicit CImageLoadingCallbackScope(IImageLoadingCallback* callback);
  ~CImageLoadingCallbackScope();
  CImageLoadingCallbackScope(const CImageLoadingCallbackScope&) = delete;
  CImageLoadingCallbackScope& operator=(const CImageLoadingCallbackScope&) = delete;

private:
  IImageLoadingCallback* m_previous;
  std::shared_ptr<CImageLoadingLink> m_link;
  std::shared_ptr<CImageLoadingLink> m_previousLink;
};

// Null when no scope lives, and on every thread but the user interface's.
IImageLoadingCallback* GetImageLoadingCallback();

// Follows one scope's callback for a run that outlives the call that started it: the callback while the scope lives,
// null after. Read on the user-interface thread only.
class CImageLoadingLink {
public:
  IImageLoadingCallback* Callback() const { return m_callback; }

private:
  friend class CImageLoadingCallbackScope;
  IImageLoadingCallback* m_callback = nullptr;
};

// The link of the innermost scope of the user-interface thread, or null.
std::shared_ptr<CImageLoadingLink> CurrentImageLoadingLink();

}  // namespace FormsController
