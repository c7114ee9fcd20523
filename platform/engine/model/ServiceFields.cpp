// Filling the service fields of a document from their sources.

#include "EngineServiceFields.h"

#include "DocumentTree.h"
#include "EngineFieldSettings.h"
#include "EngineObjects.h"
#include "EngineSync.h"
#include "FieldDataTypes.h"

#include <functional>
#include <map>

namespace FormsController {

namespace {

// Both branches convert to local time before formatting, so a stamp shortly before midnight UTC
// can show the next day's date. An invalid time gives an empty text, which the filling below
// treats as "no value".
QString TimeText(const QDateTime& time, int kind, const QLocale& locale) {
  if (!time.isValid()) return {};
  if (kind == FVT_Date) return locale.toString(time.toLocalTime().date(), QLocale::ShortFormat);
  return locale.toString(time.toLocalTime(), QLocale::ShortFormat);
}

// The name is looked up with Find first, so a parameter that is not registered answers an empty
// text and GetValue is called just for names that exist.
QString ParameterValue(const Qel::CPtr<IRegistrationParameters>& parameters, const QString& name) {
  if (!parameters || name.isEmpty()) return {};
  return parameters->Find(Qel::CUnicodeString(name)) < 0 ? QString()
                                                         : parameters->GetValue(Qel::CUnicodeString(name)).Q();
}

// The text of a source now; empty when it knows nothing.
QString SourceText(IDocument* document, int source, const QString& name, int kind, const QLocale& locale) {
  // A document may stand outside a batch; the batch cases below then answer an empty text, not
  // "0".
  const Qel::CPtr<IBatch> batch = document->GetBatch();
  switch (source) {
  case SS_BatchName:
    return batch ? batch->GetName().Q() : QString();
  case SS_BatchProperty:
    return batch ? ParameterValue(batch->GetRegistrationParameters(), name) : QString();
  case SS_BatchPageCount:
    return batch ? QString::number(batch->GetPageCount()) : QString();
  case SS_BatchDocumentCount:
    return batch ? QString::number(batch->GetDocumentCount()) : QString();
  case SS_ImageSource: {
    const Qel::CPtr<IDocumentPages> pages = document->GetPages();
    // The first page alone speaks for the document, even when its pages come from different
    // images.
    return pages && pages->GetCount() ? pages->GetAt(0)->GetImageSourceName().Q() : QString();
  }
  case SS_DocumentEditTime:
    return TimeText(document->GetAccessRecord(ARK_ModifiedBy).time, kind, locale);
  case SS_DocumentEditor: {
    const CAccessRecord record = document->GetAccessRecord(ARK_ModifiedBy);
    // The station is added in brackets when one is recorded: user "anna" at station "PC7" gives
    // "anna (PC7)", without a station just "anna".
    return record.station.IsEmpty() ? record.user.Q() : record.user.Q() + " (" + record.station.Q() + ")";
  }
  case SS_DocumentRecognitionTime:
  case SS_DocumentCreateTime:
  case SS_DocumentExportTime:
    // The moment of filling: the document is recognised, or about to be exported, now.
    return source == SS_DocumentCreateTime ? QString() : TimeText(QDateTime::currentDateTime(), kind, locale);
  case SS_DefinitionName: {
    const Qel::CPtr<IDocumentTemplate> definition = document->GetTemplate();
    return definition ? definition->GetName().Q() : QString();
  }
  case SS_UncertainCount:
    return QString::number(document->GetUncertainCharCount());
  case SS_RecognizedCount:
    return QString::number(document->GetRecognizedCharCount());
  case SS_DocumentNumber:
    // The index counts from zero and the number shown from one, so index 0 gives "1".
    return QString::number(document->GetIndex() + 1);
  case SS_DocumentProperty:
    return ParameterValue(document->GetRegistrationParameters(), name);
  default:
    return {};
  }
}

// The service fields of a definition that have a source, in the order they are filled (what lies in a node first).
std::vector<Qel::CPtr<ITemplateNode>> SourcedServiceFields(IDocumentTemplate* definition) {
  std::vector<Qel::CPtr<ITemplateNode>> fields;
  // A std::function is used because the lambda calls itself. The loop condition accepts a null
  // collection, so a node without children simply ends the descent.
  std::function<void(ITemplateNodes*)> collect = [&](ITemplateNodes* nodes) {
    for (int i = 0; nodes && i < nodes->GetCount(); ++i) {
      const Qel::CPtr<ITemplateNode> node = nodes->GetAt(i);
      // The recursion comes before the node is added, which puts children ahead of their parent in
      // the list; moving it below the push_back would reverse the filling order.
      collect(node->GetChildNodes().Get());
      const Qel::CPtr<ITemplateNodeSettings> settings = GetTemplateNodeSettings(node.Get());
      const Qel::CPtr<IServiceFieldSource> source = GetServiceFieldSource(node.Get());
      if (!settings || !source || settings->GetUsageCode() != FUC_Service || source->GetServiceSource() == SS_None)
        continue;
      fields.push_back(node);
    }
  };
  collect(definition->GetTemplateNodes().Get());
  return fields;
}

// Asks SourceText for the current text of each field in list order and writes it to the document
// only where it differs from what is stored.
void FillSourcedServiceFields(IDocument* document, const std::vector<Qel::CPtr<ITemplateNode>>& fields) {
  for (const Qel::CPtr<ITemplateNode>& node : fields) {
    const Qel::CPtr<IServiceFieldSource> source = GetServiceFieldSource(node.Get());
    const int kind = DataTypeKindOf(node->GetNodeType(), node->GetDataType());
    const QString text = SourceText(document, source->GetServiceSource(), source->GetServiceSourceName().Q(), kind,
                                    LocaleOf(node.Get()));
    const Qel::CPtr<IFieldValue> now = document->GetFieldValue(node->GetId());
    // A missing value counts as equal to an empty text, so nothing is created for a source that
    // knows nothing. A stored "5" whose source is now empty does differ and is overwritten with
    // the empty text.
    if (now ? now->GetText().Q() == text : text.isEmpty()) continue;
    // The text is parsed with the same locale that formatted it; another one could reject its own
    // dates. A text that does not fit the field's type is still stored, with valid set to false.
    const bool valid = ParseValue(text, FieldDataTypeOf(node.Get()), LocaleOf(node.Get())).errors.empty();
    document->SetFieldValue(node->GetId(), Qel::CUnicodeString(text),
                            kind == FVT_Number || kind == FVT_Date || kind == FVT_Currency ? kind : int(FVT_Text),
                            valid, {});
  }
}

}  // namespace

// Does nothing for a null or deleted document or one without a definition, so callers need not
// check for these first.
void FillServiceFields(IDocument* document) {
  if (!document || document->IsDeleted()) return;
  const Qel::CPtr<IDocumentTemplate> definition = document->GetTemplate();
  if (!definition) return;
  FillSourcedServiceFields(document, SourcedServiceFields(definition.Get()));
}

// Null entries stand in for documents that will be skipped, because the overload called below
// pairs documents and definitions by index.
void FillServiceFields(const Qel::CArray<Qel::CPtr<IDocument>>& documents) {
  std::vector<Qel::CPtr<IDocumentTemplate>> definitions;
  for (const Qel::CPtr<IDocument>& document : documents)
    definitions.push_back(document && !document->IsDeleted() ? document->GetTemplate() : nullptr);
  FillServiceFields(documents, definitions);
}

void FillServiceFields(const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                       const std::vector<Qel::CPtr<IDocumentTemplate>>& definitions) {
  // definitions[i] belongs to documents[i]. Lists of different length are refused before the first
  // document is touched, so no document is filled from another's definition.
  if (definitions.size() != size_t(documents.GetSize())) Qel::GenerateInternalError();
  // Which fields are service fields is read once for each definition of the run.
  std::map<int64_t, std::vector<Qel::CPtr<ITemplateNode>>> byDefinition;
  for (int i = 0; i < documents.GetSize(); ++i) {
    const Qel::CPtr<IDocument>& document = documents[i];
    if (!document || document->IsDeleted()) continue;
    const Qel::CPtr<IDocumentTemplate>& definition = definitions[size_t(i)];
    if (!definition) continue;
    // The lookup goes by the definition's id: a run of 100 documents with one definition walks its
    // node tree once and reuses the list 99 times.
    auto fields = byDefinition.find(definition->GetId());
    if (fields == byDefinition.end())
      fields = byDefinition.emplace(definition->GetId(), SourcedServiceFields(definition.Get())).first;
    FillSourcedServiceFields(document.Get(), fields->second);
  }
}

}  // namespace FormsController
