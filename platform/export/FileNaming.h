#pragma once
// File names made from a file-name template: literal text with tags in angle brackets. The text of each tag is
// the text of its message (MSG_EN_DEFAULT_*), so that the settings dialogs and the exporter agree on it.

#include <QString>
#include <QStringList>
#include <functional>

namespace Export {

// What the tags of a template stand for when one file is named.
struct CFileNameValues {
  QString project;
  QString batch;
  QString definition;
  QString sourceFile;
  QString batchType;
  QString time;
  // The barcode that separated the document when it was imported; empty when none did.
  QString barcode;
  // The folder the document's pages were imported from ("/" or "\" between levels; empty: none). A stored value:
  // each level is made a safe name and a level of dots only is dropped, so it never leads out of the export folder.
  QString importSubfolder;
  // The value of a field of the document's definition by the field's name; empty when the definition has no field
  // of that name or the document no value for it.
  std::function<QString(const QString& field)> fieldValue;
  // The values of the fields the bare index tag stands for (the naming options' index fields), in their order.
  std::function<QStringList()> indexValues;
  // The value of a registration parameter by its name; empty when the batch has none of that name.
  std::function<QString(const QString& name)> registrationValue;
  // The name when the template gives none (a document without a definition named by the definition's tag).
  QString fallback;
};

// The file name (without extension) or, where subfolders are allowed, the relative path ('/' between folders)
// that the template gives. Values are made safe as names first: characters a file name cannot hold become '_',
// and a value cannot climb out of the export folder. Raises MSG_EXP_NAME_TEMPLATE_INVALID for a template the
// settings dialogs would not accept. The index tag gives the values of the fields its list names (";" between
// names), "_" between those that have one; the bare index tag does the same with the values of indexValues. A
// template that gives an empty name gives the fallback.
QString ExpandFileNameTemplate(const QString& text, const CFileNameValues& values, bool allowSubfolders);

// Whether the text is a template of the syntax: not empty, every "<" closed by a ">", every tag one of the ten
// (index and registration-parameter tags with or without their argument, a registration parameter's name not
// empty), and no character outside the tags that a file name cannot hold ("\" separates folders).
bool IsFileNameTemplateValid(const QString& text);

}  // namespace Export
