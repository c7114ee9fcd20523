#pragma once
// Inside the engine: data forms that are stored with their definition.

#include "DefinitionStore.h"
#include "EngineForms.h"

namespace FormsController {

// Told after every change of a stored form (a control added, removed or moved, a font changed). When it raises an
// error the change is taken back in the form and the error goes on to the caller.
class CFormKeeper : public Qel::IObject {
public:
  virtual void OnFormChanged() = 0;
};

// A root control (a sub-form with key 0) holding the controls of the rows, which come parents first.
Qel::CPtr<IFormControl> CreateStoredForm(const std::vector<CFormControlRow>& rows, CFormKeeper* keeper);
// Puts the controls of the rows in place of a stored form's controls, without telling its keeper.
void RestoreStoredForm(IFormControl* root, const std::vector<CFormControlRow>& rows);
// The rows of a form, parents first; each control gets a new key (negative) that its children refer to.
std::vector<CFormControlRow> StoredFormRows(IFormControl* root, int64_t definitionId, int64_t sectionId,
                                            int64_t& nextNewKey);

}  // namespace FormsController
