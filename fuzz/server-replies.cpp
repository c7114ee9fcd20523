// What a station reads from a processing server's replies beyond plain numbers: the batches a task names (a
// listed text), and the reason a connection failed or went, from the server's or the database library's text.
// Everything else a server project sends (definitions, settings, images) is the same rows a project file holds and
// goes through the same readers (the targets project-file, export-profiles, import-profiles, languages, image).

#include "FuzzSupport.h"
#include "QelError.h"
#include "server/ServerLink.h"

QV_FUZZ_TARGET(server_replies) {
  QvFuzz::Start();
  const QString text = QString::fromUtf8(QvFuzz::Bytes(data, size));
  const std::vector<int64_t> ids = FormsController::Server::TaskBatchIds(text);
  for (const int64_t id : ids)
    if (id < 0) __builtin_trap();
  (void)FormsController::Server::ServerFailureReason(text);
  (void)FormsController::Server::IsLostConnectionText(text);
  return 0;
}
