// Installed spelling dictionaries shown as word lists: a .aff (the input up to its first NUL) and the .dic beside it
// (the rest).

#include "FuzzSupport.h"
#include "SpellingDictionaries.h"

QV_FUZZ_TARGET(dictionary) {
  QvFuzz::Start();
  const auto [aff, dic] = QvFuzz::SplitAtNul(QvFuzz::Bytes(data, size));
  QvFuzz::WriteFile(QStringLiteral("xx_XX.aff"), aff);
  const QString path = QvFuzz::WriteFile(QStringLiteral("xx_XX.dic"), dic);
  QStringList words;
  QString reason;
  (void)ReadBuiltinDictionaryWords(path, words, reason);
  return 0;
}
