/*
 * Tests a name against a fixed sequence of rules and reports the first broken one, either as an
 * error object or, through CheckItemName, as finished message text.
 */
#include "Tools/ItemNameCheck.h"

#include "QelMessage.h"

std::optional<Qel::CError> FindItemNameError(const Qel::CUnicodeString& name) {
  if (name.IsEmpty()) return Qel::CError("MSG_EN_EMPTY_NAME");
  const int bad = name.FindOneOf(u"\\|/?\"[]:;*<>");
  if (bad >= 0) return Qel::CError("MSG_EN_BAD_CHARACTER_IN_NAME", {Qel::CUnicodeString(name[bad])});
  // Exactly 50 characters pass, 51 do not.
  if (name.Length() > MaxItemNameLength)
    return Qel::CError("MSG_EN_NAME_LENGTH_OUT_OF_RANGE", {Qel::CUnicodeString::FromInt(MaxItemNameLength)});
  return std::nullopt;
}

bool CheckItemName(const Qel::CUnicodeString& name, Qel::CUnicodeString* errorText) {
  const std::optional<Qel::CError> error = FindItemNameError(name);
  if (errorText) {
    errorText->Empty();
    if (error) {
      Qel::CMessage message(error->Key());
      // Parameters fill the message in the order in which the error lists them.
      for (const Qel::CUnicodeString& param : error->Params()) message.SubstParam(param);
      *errorText = message;
    }
  }
  return !error;
}
