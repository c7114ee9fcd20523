#pragma once
// The spelling dictionaries installed for the languages (hunspell's .dic beside its .aff), read as word lists. They
// are files of the system, or of whoever put them there: each is checked for kind, size and encoding before its words
// are taken.

#include "Linvo.h"

#include <QString>
#include <QStringList>

// The folder the dictionaries are looked for in (tests point it elsewhere); answers the previous one.
QString SetBuiltinDictionaryFolder(const QString& folder);
// The .dic file of the locale ("de_DE.dic", else "de.dic"); empty when none is installed.
QString FindBuiltinDictionaryFile(Linvo::TLanguageId id);
// The words of a .dic file, without their affix flags, in file order. The file must be a regular file of at most
// 64 MiB whose first line is the word count; the .aff beside it names the encoding (UTF-8 when it names none).
// False with the reason when it is none.
bool ReadBuiltinDictionaryWords(const QString& path, QStringList& words, QString& reason);
