#pragma once
// What the settings dialogs do with file-name templates: the ten tags, the check of a typed template with the
// message of its first fault, the index tags and their fields, and the templates the simple naming view shows.
// The exporter's expansion is FileNaming.h; both read the tags from the same messages.

#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "QelObject.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace FormsController {
class IFileNamingOptions;
}

namespace Export {

enum TFileNameTag {
  FNT_Project = 0,
  FNT_Batch,
  FNT_Definition,
  FNT_ImportSubfolder,
  FNT_SourceFile,
  FNT_Barcode,
  FNT_BatchType,
  FNT_Time,
  FNT_Index,
  FNT_RegistrationParameter,
  FNT_Count
};

// A template keeps "\" between the levels of its folders, as stored settings and every reader of them know it; "/"
// typed on this system is the same separator. The stored form of a template: "/" outside its tags becomes "\".
QString StoredFileNameTemplate(const QString& text);
// The form shown to a user: "/" between the levels, as paths are written here.
QString ShownFileNameTemplate(const QString& stored);

// The tag's text (its MSG_EN_DEFAULT_* message), e.g. "<Batch>".
QString FileNameTag(int tag);
// The forbidden characters of literal template text as the messages show them, one blank between each.
QString ForbiddenNameCharacters(bool forWebService);

bool IsFileNamingTag(const QString& text);
// The bare index tag, or the index tag with a list: "<Index:a;b>".
bool IsIndexTag(const QString& text);
// The registration-parameter tag with a name (possibly empty): "<Registration parameter:name>".
bool IsRegistrationParameterTag(const QString& text);
QString GetRegistrationParameterName(const QString& tag);
// The names of an index tag's list, nothing for the bare form and an empty list.
QStringList SplitIndexTag(const QString& tag);
// The index tag listing the fields' names in their order.
QString BuildIndexTag(const std::vector<Qel::CPtr<FormsController::ITemplateNode>>& fields);

using CTemplateNodeArray = std::vector<Qel::CPtr<FormsController::ITemplateNode>>;
// The fields an index tag may name: of each definition in turn, its sections' nodes level by level (a section
// first, then what it holds, breadth first), sections, groups and tables themselves left out.
CTemplateNodeArray CollectIndexFields(const std::vector<Qel::CPtr<FormsController::IDocumentTemplate>>& definitions);
// The fields an index tag names, each name matched to the first eligible field of that name; names that match
// none go to unknown, as typed.
void ResolveIndexTag(const QString& tag, const CTemplateNodeArray& eligible, CTemplateNodeArray& fields,
                     QStringList& unknown);
// References of the fields the template's index tags name, in order of appearance (unknown names skipped).
Qel::CArray<Qel::CPtr<FormsController::IPersistentReference>> CollectTemplateIndexFields(
    const QString& text, const CTemplateNodeArray& eligible);
// The template with the bare index tag written out as the tag of the naming's one stored field (resolved by
// resolve); removed where that field is gone or the naming does not hold exactly one.
QString ExpandBareIndexTag(
    const QString& text, const FormsController::IFileNamingOptions& naming,
    const std::function<Qel::CPtr<FormsController::ITemplateNode>(FormsController::IPersistentReference&)>& resolve);
// The template less its subfolder, batch, source-file, definition, barcode and index tags and its "\": the
// literal prefix the simple naming view shows.
QString StripFileNamingTags(const QString& text);
// Whether the simple naming view can show the template.
bool IsSimpleFileNameTemplate(const QString& text);

// The first fault of a template, as a message and its one parameter; an empty key: accepted.
struct CFileNameProblem {
  QString key;
  QString parameter;
  bool IsEmpty() const { return key.isEmpty(); }
  // The message as the user reads it.
  QString Text() const;
};
// Checks a template typed in the advanced naming view: every tag known, index tags naming eligible fields, no
// subfolder where none is allowed, no character a name cannot hold. Every file must stay inside the export folder,
// so a level of dots only ("..") or a leading "\" (a path from the root) is refused too.
CFileNameProblem CheckFileNameTemplate(const QString& text, bool allowSubfolders, bool forWebService,
                                       const CTemplateNodeArray& eligible);

}  // namespace Export
