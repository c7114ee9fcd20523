// Recognition languages as a project or a definition file brings them: the languages a definition's users made (kept
// in the definition's settings text) and a field's own language (kept in its data-type record), both JSON; each
// language read is then asked for the characters it recognises, as the language dialogs ask.

#include "EngineFieldLanguages.h"
#include "FuzzSupport.h"
#include "QelError.h"

using namespace FormsController;

namespace {

void Use(const CFieldLanguage& language) {
  (void)language.LanguageIds();
  try {
    (void)GetParticipatingCharacters(language);
  } catch (const Qel::CException&) {}
}

}  // namespace

QV_FUZZ_TARGET(languages) {
  QvFuzz::Start();
  const QString text = QString::fromUtf8(QvFuzz::Bytes(data, size));
  if (const auto languages = DefinitionUserLanguagesIn(text)) {
    for (const CFieldLanguage& language : *languages) Use(language);
  }
  if (const auto field = FieldLanguageIn(text)) {
    if (*field) {
      Use(**field);
      (void)WithFieldLanguage(QString(), **field);
    }
    (void)KeepFieldLanguage(QString(), text);
  }
  return 0;
}
