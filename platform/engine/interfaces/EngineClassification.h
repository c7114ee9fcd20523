#pragma once
// Classification trees: the classes into which the recogniser sorts pages, read from a "*.cfl" file and kept with
// a batch type.
//
// A classification file is UTF-8 text of at most 1 MiB: the first line "QVCFL 1", then "name=", "text=" and one
// "class=" line per class (in any order; blank lines are skipped). A class name is not empty and not repeated.

#include "QelContainers.h"
#include "QelError.h"
#include "QelObject.h"
#include "QelString.h"

namespace FormsController {

class IClassificationTreeWrapper : public virtual Qel::IObject {
public:
  // source: a file path, or the text a batch type keeps (IBatchType::GetClassificationSource). False when it
  // cannot be read; the tree is then empty.
  virtual bool Load(const Qel::CUnicodeString& source) = 0;
  virtual Qel::CUnicodeString GetName() const = 0;
  virtual Qel::CUnicodeString GetSecondText() const = 0;
  virtual int GetClassCount() const = 0;
  virtual Qel::CArray<Qel::CUnicodeString> GetClassNames() const = 0;
};

// The largest classification file read.
inline constexpr qint64 MaxClassificationFileSize = 1024 * 1024;

// The text of a classification file, checked: a regular file of at most MaxClassificationFileSize bytes that
// parses. Raises Qel::CError ("ERR_EN_BAD_CLASSIFICATION_FILE") otherwise.
Qel::CUnicodeString ReadClassificationFile(const Qel::CUnicodeString& path);

// Registers "Pellomar9Controller.ClassificationTreeWrapper"; RegisterEngineClasses does.
void RegisterClassificationClasses();

}  // namespace FormsController
