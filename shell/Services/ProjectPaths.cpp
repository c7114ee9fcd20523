/*
 * Finds the project file or server that a path stands for, and steps from an engine object to its
 * parent. The functions share no state: the first looks at the disk, the second asks the engine's
 * server connections, and the third decides by the object's runtime type.
 */
#include "Services/ProjectPaths.h"

#include "EngineObjects.h"
#include "EngineServer.h"
#include "QelError.h"

#include <QDir>
#include <QFileInfo>

Qel::CUnicodeString ResolveProjectPath(const Qel::CUnicodeString& path) {
  const QFileInfo info(path.Q());
  if (!info.isDir()) return path;
  const QStringList files = QDir(path.Q()).entryList({"*.qvproj"}, QDir::Files, QDir::Name);
  // Must come before files.first(), which needs at least one entry.
  if (files.isEmpty()) Qel::ThrowError(Qel::CError("ERR_SH_CAN_NOT_OPEN_PROJECT"));
  Qel::CUnicodeString folder = path;
  // The slash is added only when missing: "/work" and "/work/" both lead to "/work/a.qvproj".
  if (!folder.EndsWith("/")) folder += "/";
  return folder + Qel::CUnicodeString(files.first());
}

Qel::CUnicodeString GetServerFromProjectPath(const Qel::CUnicodeString& path) {
  // The engine classes are registered first because the next statement creates one of them by
  // name.
  FormsController::RegisterEngineClasses();
  auto connections =
      Qel::CreateObject<FormsController::IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  QEL_ASSERT(connections);
  if (!connections->IsServerPath(path)) return Qel::CUnicodeString();
  Qel::CPtr<FormsController::IServerConnection> connection = connections->CreateConnection();
  connection->SetAddress(path);
  return connection->GetServerName();
}

// The first cast that succeeds decides. Null does not mark the project alone: a definition's node
// collection gives it too, as does a node with neither parent nor definition. A null object fails
// every cast and ends in the internal error.
Qel::CPtr<Qel::IObject> GetEngineObjectParent(Qel::IObject* object) {
  using namespace FormsController;
  // The order matters: batches, documents and pages share their item interface.
  if (dynamic_cast<IProject*>(object)) return nullptr;
  if (auto* batches = dynamic_cast<IProjectBatches*>(object)) return batches->GetProject();
  if (auto* definitions = dynamic_cast<IDocumentTemplatesDB*>(object)) return definitions->GetOwner();
  if (auto* definition = dynamic_cast<IDocumentTemplate*>(object)) return definition->GetDatabase();
  if (auto* properties = dynamic_cast<IProjectProperties*>(object)) return properties->GetOwner();
  if (auto* batch = dynamic_cast<IBatch*>(object)) return batch->GetOwner();
  if (auto* document = dynamic_cast<IDocument*>(object)) return document->GetOwner();
  if (auto* page = dynamic_cast<IPage*>(object)) return page->GetDocument();
  // A definition's nodes: a section stands under its definition's sections, every other node under its parent.
  if (dynamic_cast<ITemplateNodes*>(object)) return nullptr;
  if (auto* node = dynamic_cast<ITemplateNode*>(object)) {
    if (Qel::CPtr<ITemplateNode> parent = node->GetParent()) return parent;
    const Qel::CPtr<IDocumentTemplate> definition = node->GetDocumentTemplate();
    if (!definition) return nullptr;
    return definition->GetTemplateNodes();
  }
  Qel::GenerateInternalError("Project\\ProjectView", __LINE__);
}
