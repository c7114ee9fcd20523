#pragma once
// Exporting documents through the export script of a definition's profile. The script runs in the engine's
// sandbox (ECMAScript without files, network or processes) under the project's script time limit, once per
// document, after the definition's "Export" module. It sees the document as `Document` (Name, Id, Batch, Fields:
// each exported field's value by field name); it fails the export by throwing or by returning false, and a text it
// returns is a report of the run.

#include "ExportOptions.h"

#include <QStringList>

namespace Export {

// The script's check: true when its language is one the engine runs and it is not empty and compiles; otherwise the
// check's messages.
bool CheckExportScript(const QString& language, const QString& text, QStringList* messages);

// Runs the profile's script for each document (all of `definition`) and only when every one passed marks them
// exported. A script that fails its check is refused with the check's messages before anything runs; a script
// that fails on a document names it and marks nothing. Answers the texts the script reported.
QStringList ExportDocumentsByScript(const FormsController::IScriptExportOptions& options,
                                    FormsController::IBatch& batch,
                                    const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                                    FormsController::IDocumentTemplate* definition);

// How long the script may run for one document: the project's script time limit, but never more than a minute, so
// that a project cannot hold the station in its export for good.
constexpr int MaxExportScriptMilliseconds = 60000;
int ExportScriptTimeLimit(FormsController::IDocument* document);

}  // namespace Export
