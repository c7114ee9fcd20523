/*
 * Turns a language name into the language library's id and asks a newly created list of
 * recognition languages whether it is supported, so the answer follows what is installed at each
 * call.
 */
#include "LumoEngineWrapper.h"

#include "Languages.h"
#include "Linvo.h"

namespace LumoEngineWrapper {

bool CLumoBatchWrapper::IsLanguageAvailable(const Qel::CUnicodeString& name) const {
  // The engine calls English (United States) plainly "English".
  const Qel::CUnicodeString internal = name == "English" ? Qel::CUnicodeString("EnglishUnitedStates") : name;
  // A name the library does not have ends here, before an id is asked for it.
  if (!Linvo::Languages::HasLanguageNamed(internal)) return false;
  const Qel::CPtr<FormsController::IRecognitionLanguages> installed = FormsController::CreateRecognitionLanguages({});
  return installed->IsSupported(Linvo::Languages::GetId(internal), 0);
}

}  // namespace LumoEngineWrapper
