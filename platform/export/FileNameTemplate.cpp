/*
 * Recognises, builds, takes apart and checks the tags inside a file-name template, and converts
 * templates between their stored and shown separators. Tag texts come from the message table
 * through one lookup, and the forms with an argument are derived from those texts, so the parsers
 * and builders share one spelling. The scanners walk a template from each "<" to the next ">" and
 * hand the piece to the tag predicates. Index tags are resolved by name against an eligible list
 * that the caller gathers from the definitions first. No state is kept between calls.
 */
#include "FileNameTemplate.h"

#include "ExportOptions.h"
#include "QelError.h"
#include "QelMessage.h"

#include <deque>

namespace Export {

namespace {

// Indexed by TFileNameTag, so the order must follow the enum; a tag added there needs its key at
// the same position here.
const char* const FileNameTagKeys[FNT_Count] = {
    "MSG_EN_DEFAULT_PROJECT_TITLE",          "MSG_EN_DEFAULT_BATCH_TITLE",      "MSG_EN_DEFAULT_TEMPLATE_TITLE",
    "MSG_EN_DEFAULT_IMPORT_SUBFOLDER_VALUE", "MSG_EN_DEFAULT_SOURCEFILE_VALUE", "MSG_EN_DEFAULT_BARCODE_VALUE",
    "MSG_EN_DEFAULT_BATCH_TYPE_VALUE",       "MSG_EN_DEFAULT_TIME_VALUE",       "MSG_EN_DEFAULT_INDEX_VALUE",
    "MSG_EN_DEFAULT_REG_PARAM_VALUE"};

// "<Tag" + ":" : the start of a tag with an argument.
QString ArgumentOpening(int tag) {
  // Relies on the tag's text ending in exactly one closing character: "<Index>" loses its ">" and
  // becomes "<Index:".
  const QString text = FileNameTag(tag);
  return text.left(text.size() - 1) + QLatin1Char(':');
}

// An empty argument counts as well: "<Index:>" is one character longer than "<Index>" and passes.
// The bare tag does not.
bool HasArgumentForm(const QString& text, int tag) {
  const QString whole = FileNameTag(tag);
  return text.size() > whole.size() && text.startsWith(ArgumentOpening(tag)) && text.endsWith(whole.back());
}

QString RemoveAll(QString text, const QString& part) { return text.remove(part); }

}  // namespace

QString FileNameTag(int tag) {
  if (tag < 0 || tag >= FNT_Count) Qel::GenerateInternalError();
  return Qel::GetMessageText(FileNameTagKeys[tag]).Q();
}

QString ForbiddenNameCharacters(bool forWebService) {
  return forWebService ? QStringLiteral("/ * ? \" < > | : &") : QStringLiteral("/ * ? \" < > | :");
}

// The loop matches the bare form of every tag; the last line adds the two kinds that may carry an
// argument.
bool IsFileNamingTag(const QString& text) {
  for (int tag = 0; tag < FNT_Count; ++tag)
    if (text == FileNameTag(tag)) return true;
  return IsIndexTag(text) || IsRegistrationParameterTag(text);
}

bool IsIndexTag(const QString& text) { return text == FileNameTag(FNT_Index) || HasArgumentForm(text, FNT_Index); }

// Unlike the index tag, the bare form is not accepted here, so passing it to
// GetRegistrationParameterName is an internal error.
bool IsRegistrationParameterTag(const QString& text) { return HasArgumentForm(text, FNT_RegistrationParameter); }

QString GetRegistrationParameterName(const QString& tag) {
  if (!IsRegistrationParameterTag(tag)) Qel::GenerateInternalError();
  const qsizetype start = ArgumentOpening(FNT_RegistrationParameter).size();
  // The final 1 drops the closing bracket. The result may be empty, which CheckFileNameTemplate
  // reports.
  return tag.mid(start, tag.size() - start - 1);
}

QStringList SplitIndexTag(const QString& tag) {
  if (!IsIndexTag(tag)) Qel::GenerateInternalError();
  if (tag == FileNameTag(FNT_Index)) return {};
  const qsizetype start = ArgumentOpening(FNT_Index).size();
  // For "<Index:a;b>" start is 7 and the size 11, so three characters are taken: "a;b".
  const QString list = tag.mid(start, tag.size() - start - 1);
  // Splitting an empty string would give one empty name, so that case is answered separately. An
  // empty name between two semicolons is kept and later counts as unknown.
  return list.isEmpty() ? QStringList() : list.split(QLatin1Char(';'));
}

// No fields give "<Index:>", which SplitIndexTag reads back as an empty list.
QString BuildIndexTag(const CTemplateNodeArray& fields) {
  QStringList names;
  for (const auto& field : fields) names << field->GetName().Q();
  return ArgumentOpening(FNT_Index) + names.join(QLatin1Char(';')) + FileNameTag(FNT_Index).back();
}

CTemplateNodeArray CollectIndexFields(const std::vector<Qel::CPtr<FormsController::IDocumentTemplate>>& definitions) {
  CTemplateNodeArray eligible;
  std::deque<Qel::CPtr<FormsController::ITemplateNode>> queue;
  for (const auto& definition : definitions) {
    if (!definition) continue;
    const auto sections = definition->GetTemplateNodes();
    // The sections of all definitions are queued before any of their children. Fields therefore
    // come out by depth across the definitions, and the order of the definitions decides only
    // within one depth. This matters for equal names, because ResolveIndexTag takes the first
    // match.
    for (int i = 0; sections && i < sections->GetCount(); ++i) queue.push_back(sections->GetAt(i));
  }
  while (!queue.empty()) {
    const Qel::CPtr<FormsController::ITemplateNode> node = queue.front();
    queue.pop_front();
    // Children are queued before the node itself is judged, so fields below containers, and below
    // deleted nodes too, are still reached.
    if (const auto children = node->GetChildNodes())
      for (int i = 0; i < children->GetCount(); ++i) queue.push_back(children->GetAt(i));
    const int type = node->GetNodeType();
    if (type != FormsController::TNT_Section && type != FormsController::TNT_Group &&
        type != FormsController::TNT_Table && !node->IsDeleted())
      eligible.push_back(node);
  }
  return eligible;
}

void ResolveIndexTag(const QString& tag, const CTemplateNodeArray& eligible, CTemplateNodeArray& fields,
                     QStringList& unknown) {
  fields.clear();
  unknown.clear();
  // Names are handled in the order of the tag, and a name listed twice puts its field into the
  // result twice.
  for (const QString& name : SplitIndexTag(tag)) {
    const auto found =
        std::find_if(eligible.begin(), eligible.end(), [&](const auto& field) { return field->GetName().Q() == name; });
    if (found == eligible.end())
      unknown << name;
    else
      fields.push_back(*found);
  }
}

Qel::CArray<Qel::CPtr<FormsController::IPersistentReference>> CollectTemplateIndexFields(
    const QString& text, const CTemplateNodeArray& eligible) {
  Qel::CArray<Qel::CPtr<FormsController::IPersistentReference>> references;
  qsizetype at = text.indexOf(QLatin1Char('<'));
  while (at >= 0) {
    // An opening bracket without a closing one ends the scan; references found before it are kept.
    const qsizetype close = text.indexOf(QLatin1Char('>'), at);
    if (close < 0) break;
    const QString tag = text.mid(at, close - at + 1);
    if (IsIndexTag(tag)) {
      CTemplateNodeArray fields;
      QStringList unknown;
      ResolveIndexTag(tag, eligible, fields, unknown);
      for (const auto& field : fields)
        if (const auto persistent = Qel::QueryInterface<FormsController::IPersistentObject>(field))
          references.Add(persistent->GetReference());
    }
    at = text.indexOf(QLatin1Char('<'), close + 1);
  }
  return references;
}

QString ExpandBareIndexTag(
    const QString& text, const FormsController::IFileNamingOptions& naming,
    const std::function<Qel::CPtr<FormsController::ITemplateNode>(FormsController::IPersistentReference&)>& resolve) {
  const QString bare = FileNameTag(FNT_Index);
  if (!text.contains(bare)) return text;
  const auto stored = naming.GetIndexFields();
  // Stored settings may hold any count: only one field says what the bare tag meant.
  Qel::CPtr<FormsController::ITemplateNode> field;
  if (stored.GetSize() == 1 && resolve) field = resolve(*stored[0]);
  QString result = text;
  // Every bare tag in the text gets the same replacement. Tags with a list are untouched, since
  // "<Index:a>" does not contain "<Index>".
  return result.replace(bare, field ? BuildIndexTag({field}) : QString());
}

namespace {

// The text with one separator put for the other outside the tags (a tag's argument names fields, which keep theirs).
QString WithSeparator(const QString& text, QChar from, QChar to) {
  QString result = text;
  // With "/" turned into "\", "a/<Index:b/c>/d" becomes "a\<Index:b/c>\d". After a "<" that is
  // never closed, the rest of the text stays as it was.
  bool inTag = false;
  for (QChar& c : result) {
    if (c == u'<') inTag = true;
    if (c == u'>') inTag = false;
    if (!inTag && c == from) c = to;
  }
  return result;
}

}  // namespace

QString StoredFileNameTemplate(const QString& text) { return WithSeparator(text, u'/', u'\\'); }

QString ShownFileNameTemplate(const QString& stored) { return WithSeparator(stored, u'\\', u'/'); }

QString StripFileNamingTags(const QString& text) {
  // Converting first leaves a single kind of separator outside the tags for the last line to
  // remove.
  QString result = StoredFileNameTemplate(text);
  for (int tag : {FNT_ImportSubfolder, FNT_Batch, FNT_SourceFile, FNT_Definition, FNT_Barcode})
    result = RemoveAll(result, FileNameTag(tag));
  const QString bare = FileNameTag(FNT_Index);
  // Without its closing bracket the text matches both the bare tag and one with a list. Each pass
  // removes one whole tag, so "<Batch>\Inv_<Index:a;b>" ends as "Inv_".
  const QString opening = bare.left(bare.size() - 1);
  for (;;) {
    const qsizetype start = result.indexOf(opening);
    if (start < 0) break;
    const qsizetype close = result.indexOf(bare.back(), start + opening.size());
    if (close < 0) break;
    result.remove(start, close - start + 1);
  }
  return result.remove(QLatin1Char('\\'));
}

bool IsSimpleFileNameTemplate(const QString& text) {
  QString rest = StoredFileNameTemplate(text).trimmed();
  const QString subfolderPrefix = FileNameTag(FNT_ImportSubfolder) + QLatin1Char('\\');
  const QString batchPrefix = FileNameTag(FNT_Batch) + QLatin1Char('\\');
  // At most one leading folder tag is taken off; a second one leaves a "\" behind and fails the
  // last test.
  if (rest.startsWith(subfolderPrefix))
    rest = rest.mid(subfolderPrefix.size());
  else if (rest.startsWith(batchPrefix))
    rest = rest.mid(batchPrefix.size());
  if (rest == FileNameTag(FNT_SourceFile) || rest == FileNameTag(FNT_Definition)) return true;
  // Nothing left means a blank template or a folder tag without a file name after it.
  if (rest.isEmpty()) return false;
  const QString barcode = FileNameTag(FNT_Barcode);
  const QString bareIndex = FileNameTag(FNT_Index);
  // Only one occurrence of one tag is removed, with the barcode tried first. "Inv_<Barcode>"
  // leaves "Inv_" and is simple, while "<Barcode>_<Index>" keeps a bracket and is not.
  if (const qsizetype at = rest.indexOf(barcode); at >= 0) {
    rest.remove(at, barcode.size());
  } else if (const qsizetype bareAt = rest.indexOf(bareIndex); bareAt >= 0) {
    rest.remove(bareAt, bareIndex.size());
  } else if (const qsizetype open = rest.indexOf(ArgumentOpening(FNT_Index)); open >= 0) {
    const qsizetype close = rest.indexOf(bareIndex.back(), open);
    if (close >= 0) rest.remove(open, close - open + 1);
  }
  return !rest.contains(QLatin1Char('\\')) && !rest.contains(QLatin1Char('<')) && !rest.contains(QLatin1Char('>'));
}

QString CFileNameProblem::Text() const {
  if (key.isEmpty()) return {};
  // A null parameter selects the plain message, while an empty but non-null one is still inserted.
  // CheckFileNameTemplate therefore turns a null unknown name into an empty string.
  return parameter.isNull() ? Qel::GetMessageText(key).Q() : Qel::CMessage(key, Qel::CUnicodeString(parameter)).Q();
}

CFileNameProblem CheckFileNameTemplate(const QString& typed, bool allowSubfolders, bool forWebService,
                                       const CTemplateNodeArray& eligible) {
  QString text = StoredFileNameTemplate(typed).trimmed();
  if (text.isEmpty()) return {"MSG_SH_FILE_PREFIX_EMPTY", {}};
  qsizetype at = text.indexOf(QLatin1Char('<'));
  while (at >= 0) {
    const qsizetype close = text.indexOf(QLatin1Char('>'), at);
    if (close < 0) return {"MSG_SH_MISSING_RIGHT_BROKEN_BRACKET", {}};
    const QString tag = text.mid(at, close - at + 1);
    if (!IsFileNamingTag(tag)) return {"MSG_SH_UNKNOWN_TAG", tag};
    // The subfolder tag has to be refused here, because the placeholder put in its place below
    // hides it from the later separator check.
    if (!allowSubfolders && tag == FileNameTag(FNT_ImportSubfolder))
      return {"MSG_SH_TEMPLATE_CANNOT_CONTAIN_SUBFOLDERS", {}};
    if (IsIndexTag(tag)) {
      CTemplateNodeArray fields;
      QStringList unknown;
      ResolveIndexTag(tag, eligible, fields, unknown);
      if (!unknown.isEmpty())
        return {"MSG_SH_UNKNOWN_INDEX_FIELD", unknown.front().isNull() ? QStringLiteral("") : unknown.front()};
      // Reached by the bare tag as well as by "<Index:>", since both resolve to no fields and no
      // unknown names.
      if (fields.empty()) return {"MSG_SH_TAG_DOES_NOT_CONTAIN_INDEX_FIELDS", {}};
    }
    if (IsRegistrationParameterTag(tag) && GetRegistrationParameterName(tag).isEmpty())
      return {"MSG_SH_REGISTRATION_PARAMETER_NAME_IS_EMPTY", {}};
    // A tag gives a name of its own: it stands as a letter in the checks below.
    text.replace(at, tag.size(), QString(tag.size(), QLatin1Char('x')));
    // The placeholder has the same length as the tag, so close still points at the right position
    // in the changed text.
    at = text.indexOf(QLatin1Char('<'), close + 1);
  }
  if (!allowSubfolders && text.contains(QLatin1Char('\\'))) return {"MSG_SH_TEMPLATE_CANNOT_CONTAIN_SUBFOLDERS", {}};
  const QString forbidden = ForbiddenNameCharacters(forWebService);
  // Blanks only separate the entries of the forbidden list, so they are skipped. All tags are
  // replaced by now, so a stray ">" is caught here.
  for (const QChar c : text)
    if (c != QLatin1Char(' ') && forbidden.contains(c)) return {"MSG_SH_FILE_PREFIX_INVALID", forbidden};
  // Every file stays inside the export folder: no path from the root, no level that climbs out of it.
  if (text.startsWith(QLatin1Char('\\'))) return {"MSG_SH_TEMPLATE_OUTSIDE_EXPORT_FOLDER", {}};
  for (const QString& level : text.split(QLatin1Char('\\'))) {
    const QString trimmed = level.trimmed();
    // The test for empty is needed because zero dots would equal a size of zero. "a\..\b" and a
    // level of " . " are refused, while "..a" passes.
    if (!trimmed.isEmpty() && trimmed.count(QLatin1Char('.')) == trimmed.size())
      return {"MSG_SH_TEMPLATE_OUTSIDE_EXPORT_FOLDER", {}};
  }
  return {};
}

}  // namespace Export
