#pragma once
// What the engine asks while it loads image files on the user-interface thread: the password of a protected file.
// The program puts its prompt in place for one add-images run; without one a protected file is reported as
// unreadable like any other, and the run goes on.

#include <QString>

namespace FormsController {

class IImageLoadingCallback {
public:
  enum TAnswer { IL_Retry = 0, IL_Skip = 1, IL_Cancel = 2 };
  virtual ~IImageLoadingCallback() = default;
  // password: the one tried last (empty at first); on IL_Retry it holds the one to try next. Asked again while the
  // password is wrong.
  virtual int AskPassword(const QString& path, QString& password) = 0;
};

// The callback of the user-interface thread's imports while the scope lives; scopes nest.
class CImageLoadingCallbackScope {
public:
  explicit CImageLoadingCallbackScope(IImageLoadingCallback* callback);
  ~CImageLoadingCallbackScope();
  CImageLoadingCallbackScope(const CImageLoadingCallbackScope&) = delete;
  CImageLoadingCallbackScope& operator=(const CImageLoadingCallbackScope&) = delete;

private:
  IImageLoadingCallback* m_previous;
};

// Null when no scope lives, and on every thread but the user interface's.
IImageLoadingCallback* GetImageLoadingCallback();

}  // namespace FormsController
