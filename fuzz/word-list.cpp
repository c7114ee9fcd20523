// Word lists: a user dictionary's import and a data type's file of allowed values, read by their one reader, the
// program's own Unicode text files read by it too, and the allowed-values source description (XML) that names such a
// file.

#include "AllowedValuesSource.h"
#include "FuzzSupport.h"
#include "WordFileText.h"

QV_FUZZ_TARGET(word_list) {
  QvFuzz::Start();
  const QByteArray bytes = QvFuzz::Bytes(data, size);
  bool ok = false;
  (void)FormsController::DecodeWordFileText(bytes, 1252, &ok);
  (void)FormsController::DecodeWordFileText(bytes, 1251, &ok);
  (void)FormsController::DecodeUnicodeTextLines(bytes);
  const QString path = QvFuzz::WriteFile(QStringLiteral("words.txt"), bytes);
  (void)FormsController::ReadAllowedValuesSource(
      QStringLiteral("<StorageSettings><StorageType>1</StorageType><FileStorage><File>%1</File></FileStorage>"
                     "</StorageSettings>")
          .arg(path.toHtmlEscaped()));
  // The description itself comes from a project: read as one too.
  (void)FormsController::ParseAllowedValuesSource(QString::fromUtf8(bytes));
  return 0;
}
