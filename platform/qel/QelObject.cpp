/*
 * Creates objects from their class names through one process-wide table of functions, which must
 * be registered before use. A mutex guards each access to the table.
 */
#include "QelObject.h"

#include "QelMessage.h"

#include <QHash>
#include <mutex>

namespace Qel {

void IObject::Serialize(CArchive&) {}

namespace {
struct CFactory {
  std::mutex lock;
  QHash<QString, TCreateObjectFunction> functions;
};
CFactory& factory() {
  static CFactory f;
  return f;
}
}  // namespace

void RegisterCreateObjectFunction(const CUnicodeString& className, TCreateObjectFunction create) {
  CFactory& f = factory();
  std::lock_guard guard(f.lock);
  // Names are unique: a second registration is an internal error and does not replace the first.
  if (className.IsEmpty() || !create || f.functions.contains(className)) GenerateInternalError();
  f.functions.insert(className, std::move(create));
}

void UnregisterCreateObjectFunction(const CUnicodeString& className) {
  CFactory& f = factory();
  std::lock_guard guard(f.lock);
  if (f.functions.remove(className) == 0) GenerateInternalError();
}

bool IsRegisteredClassName(const CUnicodeString& className) {
  CFactory& f = factory();
  std::lock_guard guard(f.lock);
  return f.functions.contains(className);
}

CPtr<IObject> DoCreateObject(const CUnicodeString& className) {
  TCreateObjectFunction create;
  {
    CFactory& f = factory();
    std::lock_guard guard(f.lock);
    // Copied under the lock but called after its release, since a create function may itself use
    // the table and std::mutex is not recursive. An unknown name yields an empty function, which
    // raises below.
    create = f.functions.value(className);
  }
  if (!create) throw CError("ERR_CANT_CREATE_OBJECT", {className});
  CPtr<IObject> object(create());
  if (!object) GenerateInternalError();
  return object;
}

}  // namespace Qel
