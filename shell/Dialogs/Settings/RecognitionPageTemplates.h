#pragma once
// What the recognition pages share: they edit the reading settings (P) of the selected fields, or of the selected
// blocks that stand alone without a field, rather than the fields or blocks themselves. A field page takes a
// selected block as its field and an instance of a repeating field as that field; a block page refuses a block of
// a field. Either refuses an object whose settings are not of its kind, or that it does not edit
// (AcceptsRecognitionParams). Both follow the collections that hold their objects: a change reloads the page, a
// removal clears the sheet.

#include "Dialogs/Settings/SettingsPage.h"
#include "EngineDefinitionInstances.h"
#include "EngineDefinitions.h"
#include "EngineTextRecognition.h"

#include "QelError.h"

#include <type_traits>

// The reading settings of a field of kind P; null when the field has none of that kind. Pages of further kinds
// give their own overload.
inline Qel::CPtr<FormsController::ITextRecognitionParams> FindFieldRecognitionParams(
    FormsController::ITemplateNode* field, FormsController::ITextRecognitionParams*) {
  return FormsController::GetTextRecognitionParams(field);
}

// The field a selected object stands for: a block its field, an instance its repeated field; none for anything
// else. An object that is both a field and a block is an internal error.
inline Qel::CPtr<FormsController::ITemplateNode> FieldOfSelectedObject(Qel::IObject* selected) {
  using namespace FormsController;
  auto* node = dynamic_cast<ITemplateNode*>(selected);
  auto* block = dynamic_cast<ITemplateBlock*>(selected);
  if (node && block) Qel::GenerateInternalError();
  Qel::CPtr<ITemplateNode> field(node);
  if (block) field = block->GetField();
  if (!field) return {};
  if (auto* links = dynamic_cast<ITemplateNodeLinks*>(field.Get()))
    if (Qel::CPtr<ITemplateNode> master = links->GetLinkedNode()) field = master;
  return field;
}

// The child collection of the field's parent, which reports changes and removals of the field.
inline Qel::CPtr<Qel::IObject> FieldNotifySource(FormsController::ITemplateNode* field) {
  const Qel::CPtr<FormsController::ITemplateNode> parent = field->GetParent();
  if (!parent) return {};
  return Qel::CPtr<Qel::IObject>(parent->GetChildNodes().Get());
}

template <class P>
class CTemplateFieldRecognitionPage : public CSettingsItemPage<FormsController::ITemplateNode> {
public:
  using CParamsList = Qel::CArray<Qel::CPtr<P>>;
  explicit CTemplateFieldRecognitionPage(const Qel::CUnicodeString& dialogName)
      : CSettingsItemPage<FormsController::ITemplateNode>(dialogName) {}

  // Whether the page edits these settings (null: none of kind P). Answered without the page's state.
  virtual bool AcceptsRecognitionParams(P* params) const { return params != nullptr; }

  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override {
    const Qel::CPtr<FormsController::ITemplateNode> field = FieldOfSelectedObject(selected);
    if (!field) return {};
    const Qel::CPtr<P> params = FindFieldRecognitionParams(field.Get(), static_cast<P*>(nullptr));
    if (!params || !AcceptsRecognitionParams(params.Get())) return {};
    return Qel::CPtr<Qel::IObject>(field.Get());
  }
  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::ITemplateNode* field) override {
    return FieldNotifySource(field);
  }

  // The settings of the edited fields, in their order.
  CParamsList GetRecognitionParamsList() const {
    CParamsList params;
    for (const Qel::CPtr<FormsController::ITemplateNode>& field : GetEditedObjects()) {
      Qel::CPtr<P> own = FindFieldRecognitionParams(field.Get(), static_cast<P*>(nullptr));
      // A field that changed its kind under the page was reported by its collection and reloaded or cleared.
      if (!own) Qel::GenerateInternalError();
      params.Add(own);
    }
    return params;
  }
};

template <class P>
class CTemplateBlockRecognitionPage : public CSettingsItemPage<FormsController::ITemplateBlock> {
public:
  using CParamsList = Qel::CArray<Qel::CPtr<P>>;
  explicit CTemplateBlockRecognitionPage(const Qel::CUnicodeString& dialogName)
      : CSettingsItemPage<FormsController::ITemplateBlock>(dialogName) {}

  // The reading settings of a block without field; null when it has none of kind P.
  virtual Qel::CPtr<P> FindBlockRecognitionParams(FormsController::ITemplateBlock* block) const = 0;
  virtual bool AcceptsRecognitionParams(P* params) const { return params != nullptr; }

  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override {
    auto* block = dynamic_cast<FormsController::ITemplateBlock*>(selected);
    if (!block || block->GetField()) return {};
    const Qel::CPtr<P> params = FindBlockRecognitionParams(block);
    if (!params || !AcceptsRecognitionParams(params.Get())) return {};
    return Qel::CPtr<Qel::IObject>(selected);
  }
  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::ITemplateBlock* block) override {
    return Qel::CPtr<Qel::IObject>(block->GetContainer().Get());
  }

  CParamsList GetRecognitionParamsList() const {
    CParamsList params;
    for (const Qel::CPtr<FormsController::ITemplateBlock>& block : GetEditedObjects()) {
      Qel::CPtr<P> own = FindBlockRecognitionParams(block.Get());
      if (!own) Qel::GenerateInternalError();
      params.Add(own);
    }
    return params;
  }
};
