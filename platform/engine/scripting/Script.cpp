// A script's language and text as editors and project stages keep them. Checking compiles the text as the body
// of a function that is never called, so that a check runs nothing a project file or a server brings.

#include "EngineScripts.h"
#include "QelError.h"
#include "QelObject.h"
#include "RuleEvaluation.h"
#include "ScriptEngine.h"

namespace FormsController {

namespace {

// Keeps a script's language and text and, on request, compiles the text to find its first syntax
// error. Check and CheckScriptModuleText follow the same path: refuse a language that does not run
// here, ask the calling thread's engine for the error's place, then append one message and one
// place. RegisterScriptClass makes the class creatable by name.
class CScript : public IScript {
public:
  Qel::CUnicodeString GetClassName() const override { return "ScriptingSupport.Script"; }
  Qel::CUnicodeString GetLanguage() const override { return m_language; }
  void SetLanguage(const Qel::CUnicodeString& language) override { m_language = language; }
  Qel::CUnicodeString GetText() const override { return m_text; }
  void SetText(const Qel::CUnicodeString& text) override { m_text = text; }
  bool Check(Qel::CArray<Qel::CUnicodeString>& errors, Qel::CArray<Qel::CUnicodeString>& texts) const override {
    // Checked before the engine is touched, since it would parse any text as ECMAScript.
    if (!IsEcmaScriptLanguage(m_language.Q())) {
      errors.Add(Qel::CError("ERR_EN_SCRIPT_LANGUAGE_NOT_CHECKED", {m_language}).GetMessageText());
      // An entry without a place keeps the two arrays in step, index by index.
      texts.Add(Qel::CUnicodeString());
      return false;
    }
    QString message;
    const auto [line, column] = CScriptEngine::ForThisThread().LocateSyntaxError(m_text.Q(), &message);
    if (line == 0) return true;
    errors.Add(Qel::CError("ERR_EN_SCRIPT_SYNTAX", {QString::number(line), QString::number(column), message})
                   .GetMessageText());
    texts.Add(QStringLiteral("%1:%2").arg(line).arg(column));
    return false;
  }

private:
  Qel::CUnicodeString m_language = "JScript";
  Qel::CUnicodeString m_text;
};

}  // namespace

bool CheckScriptModuleText(const QString& name, const QString& language, const QString& text,
                           Qel::CArray<Qel::CUnicodeString>& errors, Qel::CArray<Qel::CUnicodeString>& texts) {
  if (!IsEcmaScriptLanguage(language)) {
    errors.Add(Qel::CError("ERR_EN_SCRIPT_LANGUAGE_NOT_CHECKED", {language}).GetMessageText());
    texts.Add(Qel::CUnicodeString());
    return false;
  }
  QString message;
  // The module is compiled alone, so the line counts from its own first line.
  const auto [line, column] = CScriptEngine::ForThisThread().LocateSyntaxError(text, &message);
  if (line == 0) return true;
  errors.Add(Qel::CError("ERR_EN_SCRIPT_MODULE_SYNTAX", {name, QString::number(line), QString::number(column), message})
                 .GetMessageText());
  texts.Add(QStringLiteral("%1:%2").arg(line).arg(column));
  return false;
}

void RegisterScriptClass() {
  // The same name that GetClassName returns.
  Qel::RegisterCreateObjectFunction("ScriptingSupport.Script", [] { return static_cast<Qel::IObject*>(new CScript); });
}

}  // namespace FormsController
