#pragma once
// Flexible layout descriptions of sections: a small text that names the fields a section's layout has, their kinds
// and where they are found on the section's page templates (the format is in README.md, "Flexible layout
// descriptions"). A section loads one (from a ".mld" file, or from the text of a ".txt" file), which changes
// nothing yet, and applies it: the named fields are made or placed, fields it does not name stay as they are.

#include "EngineDefinitions.h"

#include <QRect>
#include <QString>
#include <vector>

namespace FormsController {

// A section's flag: a flexible layout description was applied to it.
enum { SF_FlexibleDescription = 8 };

struct CFlexibleDescriptionElement {
  int line = 0;  // where the element stands in the text, for messages
  int nodeType = TNT_Text;
  QString name;
  int page = 0;  // 1 … the section's page count; 0: the field has no place given
  QRect rect;    // in page-image pixels, with page
};

struct CFlexibleDescription {
  QString name;
  int number = 0;
  QString comment;
  std::vector<CFlexibleDescriptionElement> elements;
};

// What a description may hold at most; a bigger one is refused before or while it is read.
struct CFlexibleDescriptionLimits {
  qint64 fileBytes = qint64(1) << 20;
  int lineLength = 4096;
  int elements = 5000;
  int coordinate = 1000000;
};
CFlexibleDescriptionLimits& FlexibleDescriptionLimits();

// The text of a description file: a regular file within the size limit, read as UTF-8 or as UTF-16 after its byte
// order mark, or as UTF-8 without one; anything else (a folder, a device, a binary or badly encoded file) is refused
// with ERR_EN_FLEXIBLE_DESCRIPTION_FILE and a reason, unread past what told.
QString ReadFlexibleDescriptionFile(const QString& path);

// The description a text holds; a fault is refused with ERR_EN_FLEXIBLE_DESCRIPTION_SYNTAX naming the source and
// the line.
CFlexibleDescription ParseFlexibleDescription(const QString& text, const QString& source);

// Applies the descriptions the sections have loaded, all of them in one change (one transaction, one undo step):
// when one cannot be applied, none is, and the definition stays as it was. The sections belong to one definition.
void ApplyFlexibleDescriptions(const Qel::CArray<Qel::CPtr<ISectionTemplate>>& sections);

}  // namespace FormsController
