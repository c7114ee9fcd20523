/*
 * Checks an export script and runs it over a list of documents, marking them exported only at the
 * end. The definition's own code module, when it has one, is looked up and its language checked;
 * then the script is compiled once with the thread's engine and called for each document with a
 * fresh object holding copies of the document's data. A refused script, a failed or timed-out call
 * and a returned false all raise out of the run, so the marking after the loop is reached only
 * when each call passed.
 */
#include "ScriptExport.h"

#include <algorithm>

#include "BatchExport.h"
#include "DatabaseExport.h"
#include "EngineDefinitions.h"
#include "EngineExport.h"
#include "EngineRules.h"
#include "EngineScripts.h"
#include "ExportLedger.h"
#include "FieldMapper.h"
#include "QelError.h"
#include "scripting/RuleEvaluation.h"
#include "scripting/ScriptEngine.h"

namespace Export {

using namespace FormsController;

bool CheckExportScript(const QString& language, const QString& text, QStringList* messages) {
  Qel::CArray<Qel::CUnicodeString> errors, texts;
  if (!IsEcmaScriptLanguage(language)) {
    if (messages) *messages << Qel::CError("ERR_EN_SCRIPT_LANGUAGE_NOT_CHECKED", {language}).GetMessageText().Q();
    return false;
  }
  // An empty script compiles, sends nothing and would still mark every document exported.
  if (text.trimmed().isEmpty()) {
    if (messages) *messages << Qel::CError("MSG_EXP_SCRIPT_EMPTY").GetMessageText().Q();
    return false;
  }
  QString message;
  const auto [line, column] = CScriptEngine::ForThisThread().LocateSyntaxError(text, &message);
  if (line == 0) return true;
  if (messages)
    *messages << Qel::CError("ERR_EN_SCRIPT_SYNTAX", {QString::number(line), QString::number(column), message})
                     .GetMessageText()
                     .Q();
  return false;
}

QStringList ExportDocumentsByScript(const IScriptExportOptions& options, IBatch& batch,
                                    const Qel::CArray<Qel::CPtr<IDocument>>& documents, IDocumentTemplate* definition) {
  if (!definition) Qel::GenerateInternalError();
  PrepareDocumentsForExport(batch, documents);
  const QString language = options.GetScriptLanguage().Q();
  const QString text = options.GetScriptText().Q();
  QStringList messages;
  if (!CheckExportScript(language, text, &messages))
    Qel::ThrowError(Qel::CError("MSG_EXP_SCRIPT_REFUSED", {messages.join(QLatin1Char('\n'))}));

  // The definition's shared export code runs before the script, under the same limits.
  CScriptModule module;
  // Stays null when there is no such unit or its text is blank. Once set it points at the local
  // module above, which must therefore live until the last engine call below.
  const CScriptModule* withModule = nullptr;
  if (auto* host = dynamic_cast<IScriptHost*>(definition))
    if (const auto units = host->GetScriptUnits())
      if (const auto unit = units->FindByName(ExportScriptModuleName);
          unit && !unit->GetText().Q().trimmed().isEmpty()) {
        if (!IsEcmaScriptLanguage(unit->GetLanguage().Q()))
          Qel::ThrowError(
              Qel::CError("MSG_EXP_SCRIPT_REFUSED",
                          {Qel::CError("ERR_EN_SCRIPT_LANGUAGE_NOT_CHECKED", {unit->GetLanguage()}).GetMessageText()}));
        module = {QString::fromLatin1(ExportScriptModuleName), unit->GetText().Q()};
        withModule = &module;
      }

  CScriptEngine& engine = CScriptEngine::ForThisThread();
  CScriptOutcome outcome;
  QJSValue function = engine.Function(QStringLiteral("Document"), text, &outcome, withModule);
  if (!outcome.ok) Qel::ThrowError(Qel::CError("MSG_EXP_SCRIPT_REFUSED", {outcome.message}));

  std::vector<CExportColumn> columns;
  AppendDefinitionColumns(definition->GetTemplateNodes().Get(), columns);
  QStringList reports;
  for (const Qel::CPtr<IDocument>& document : documents) {
    // Only copies reach the script: what it changes in this object alters neither the document nor
    // the object the next document gets.
    QJSValue object = engine.Engine().newObject();
    object.setProperty(QStringLiteral("Name"), document->GetName().Q());
    object.setProperty(QStringLiteral("Id"), double(document->GetId()));
    object.setProperty(QStringLiteral("Batch"), batch.GetName().Q());
    QJSValue fields = engine.Engine().newObject();
    for (const CExportColumn& column : columns)
      fields.setProperty(column.name, ExportedFieldText(*document, column.fieldId));
    object.setProperty(QStringLiteral("Fields"), fields);
    outcome = engine.Call(function, {object}, ExportScriptTimeLimit(document.Get()), withModule);
    if (!outcome.ok) {
      const QString reason =
          outcome.timedOut ? Qel::CError("MSG_EXP_SCRIPT_TIMED_OUT").GetMessageText().Q() : outcome.message;
      Qel::ThrowError(Qel::CError("MSG_EXP_SCRIPT_FAILED", {document->GetName().Q(), reason}));
    }
    // Only a real boolean false refuses the document. A script that returns nothing, 0 or an empty
    // text passes, and only a non-empty string becomes a report.
    if (outcome.value.isBool() && !outcome.value.toBool())
      Qel::ThrowError(Qel::CError("MSG_EXP_SCRIPT_DOCUMENT_REFUSED", {document->GetName().Q()}));
    if (outcome.value.isString() && !outcome.value.toString().isEmpty()) reports << outcome.value.toString();
  }
  MarkExported(batch, documents);
  return reports;
}

int ExportScriptTimeLimit(FormsController::IDocument* document) {
  // A limit of 0 or below becomes 1 ms, 5000 stays 5000 and 90000 is cut to 60000.
  return std::clamp(ScriptTimeLimit(document), 1, MaxExportScriptMilliseconds);
}

}  // namespace Export
