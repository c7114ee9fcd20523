// What an export reads of its documents once, at its start (EngineExport.h).

#include "EngineExport.h"
#include "EngineDefinitions.h"
#include "EngineModel.h"

#include "QelError.h"

#include <map>

namespace FormsController {

std::vector<Qel::CPtr<IDocumentTemplate>> ReadDocumentDefinitions(const Qel::CArray<Qel::CPtr<IDocument>>& documents) {
  std::vector<Qel::CPtr<IDocumentTemplate>> definitions(size_t(documents.GetSize()));
  // One read of the definition column for every document of a project (in practice: of the run), rather than one
  // statement per document.
  std::map<CProjectContext*, std::vector<int64_t>> ids;
  for (const auto& d : documents)
    if (auto* own = dynamic_cast<CDocument*>(d.Get())) {
      own->CheckAlive();
      ids[own->Context()].push_back(own->GetId());
    }
  std::map<CProjectContext*, std::map<int64_t, QVariant>> read;
  for (const auto& [context, of] : ids)
    read[context] = context->Store().GetItemValues(TRegistrationOwner::Document, QStringLiteral("template_id"), of);
  std::map<std::pair<CWorkspace*, int64_t>, Qel::CPtr<IDocumentTemplate>> found;
  for (int i = 0; i < documents.GetSize(); ++i) {
    IDocument* document = documents[i].Get();
    if (!document) continue;
    auto* own = dynamic_cast<CDocument*>(document);
    if (!own) {
      definitions[size_t(i)] = document->GetTemplate();
      continue;
    }
    const std::map<int64_t, QVariant>& values = read[own->Context()];
    const auto value = values.find(own->GetId());
    // As GetTemplate: a document whose row has gone (another writer deleted it) is gone.
    if (value == values.end()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
    const int64_t id = value->second.toLongLong();
    CWorkspace* workspace = own->Context()->m_workspace;
    if (id == 0 || !workspace) continue;
    auto known = found.find({workspace, id});
    if (known == found.end())
      known = found.emplace(std::make_pair(workspace, id), workspace->GetDocumentDefinitions()->FindById(id)).first;
    definitions[size_t(i)] = known->second;
  }
  return definitions;
}

Qel::CPtr<IDocumentNode> GetDocumentRootNode(IDocument& document, IDocumentTemplate* definition) {
  if (auto* own = dynamic_cast<CDocument*>(&document)) return own->RootNodeFor(definition);
  return document.GetRootNode();
}

}  // namespace FormsController
