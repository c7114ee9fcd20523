/*
 * Keeps a form's controls in memory as a tree: a collection holds its controls by counted
 * pointers, and a subform control holds a nested collection of its own. Controls point back to
 * their collection with a raw pointer, which the collection sets on adding and clears on removal
 * or destruction. Additions and removals are announced by the collection itself, while a moved
 * control reports through that back pointer. RegisterFormClasses makes controls and font settings
 * creatable by class name.
 */
#include "EngineForms.h"

#include "QelError.h"

#include <vector>

namespace FormsController {

// AddControl refuses whatever is not listed here, so a new kind has to be added to this switch
// before it can be used.
bool IsValidFormControlKind(int kind) {
  switch (kind) {
  case FCK_Text:
  case FCK_Picture:
  case FCK_Checkmark:
  case FCK_RadioGroup:
  case FCK_Table:
  case FCK_SubForm:
  case FCK_StaticText:
    return true;
  default:
    return false;
  }
}

namespace {

constexpr int MaxFontSize = 1638;

class CFontSettings : public IFontSettings {
public:
  Qel::CUnicodeString GetClassName() const override { return "Quorvant9Controller.FontSettings"; }
  Qel::CUnicodeString GetFaceName() const override { return m_faceName; }
  void SetFaceName(const Qel::CUnicodeString& faceName) override { m_faceName = faceName; }
  int GetSize() const override { return m_size; }
  void SetSize(int size) override {
    // FontSizeNotSet passes without a range check. Other sizes must lie in 1 to 1638, and a
    // refused one leaves the old size in place.
    if (size != FontSizeNotSet && (size < 1 || size > MaxFontSize))
      throw Qel::CError("ERR_EN_BAD_FONT_SIZE",
                        {Qel::CUnicodeString::FromInt(size), Qel::CUnicodeString::FromInt(MaxFontSize)});
    m_size = size;
  }
  int GetStyle() const override { return m_style; }
  void SetStyle(int style) override {
    // The flags may be combined, but a bit outside these three is an internal error.
    if (style & ~(FS_Bold | FS_Italic | FS_Underline)) Qel::GenerateInternalError();
    m_style = style;
  }

private:
  Qel::CUnicodeString m_faceName;
  int m_size = FontSizeNotSet;
  int m_style = 0;
};

class CFormControlStyle : public IFormControlStyle {
public:
  // Callers get the live object: changing it alters this style directly and sends no notification.
  Qel::CPtr<IFontSettings> GetFont() override { return m_font; }
  Qel::CPtr<IFontSettings> GetCaptionFont() override { return m_captionFont; }

private:
  Qel::CPtr<IFontSettings> m_font = Qel::MakeObject<CFontSettings>();
  Qel::CPtr<IFontSettings> m_captionFont = Qel::MakeObject<CFontSettings>();
};

class CFormControls;

class CFormControl : public IFormControl {
public:
  CFormControl(int kind, const Qel::CRect& rect, int32_t key);
  Qel::CUnicodeString GetClassName() const override { return "Quorvant9Controller.FormControl"; }
  int GetKind() const override { return m_kind; }
  int32_t GetKey() const override { return m_key; }
  Qel::CRect GetRect() const override { return m_rect; }
  void SetRect(const Qel::CRect& rect) override;
  Qel::CPtr<IFormControlStyle> GetStyle() override { return m_style; }
  Qel::CPtr<IFormControls> GetChildControls() override;
  Qel::CPtr<IFormControls> GetParentCollection() const override;

  void SetParent(CFormControls* parent) { m_parent = parent; }

private:
  const int m_kind;
  const int32_t m_key;
  Qel::CRect m_rect;
  Qel::CPtr<IFormControlStyle> m_style = Qel::MakeObject<CFormControlStyle>();
  // Null unless the kind is FCK_SubForm.
  Qel::CPtr<CFormControls> m_children;
  CFormControls* m_parent = nullptr;  // the parent collection holds us
};

class CFormControls : public IFormControls {
public:
  ~CFormControls() override {
    // A caller may still hold a control after its collection is gone; clearing the pointer keeps
    // SetRect and GetParentCollection from following it to freed memory.
    for (const Qel::CPtr<CFormControl>& control : m_controls) control->SetParent(nullptr);
  }
  void Advise(ICollectionNotifySink<IFormControl>* sink, int flags) override { m_notifier.Advise(sink, flags); }
  void Unadvise(ICollectionNotifySink<IFormControl>* sink) override { m_notifier.Unadvise(sink); }

  int GetCount() const override { return int(m_controls.size()); }
  Qel::CPtr<IFormControl> GetAt(int index) const override {
    if (index < 0 || index >= GetCount()) Qel::GenerateInternalError();
    return m_controls[size_t(index)];
  }
  Qel::CPtr<IFormControl> FindByKey(int32_t key) const override {
    for (const Qel::CPtr<CFormControl>& control : m_controls)
      if (control->GetKey() == key) return control;
    return nullptr;
  }
  Qel::CPtr<IFormControl> AddControl(int kind, const Qel::CRect& rect, int32_t key) override {
    if (!IsValidFormControlKind(kind)) Qel::GenerateInternalError();
    if ((uint32_t(key) & FormKeyCaptionBit) && kind != FCK_StaticText) Qel::GenerateInternalError();
    // Keys are unique within one collection. FindByKey does not look into subforms, so a nested
    // control may carry the same key.
    if (FindByKey(key)) Qel::GenerateInternalError();
    Qel::CPtr<CFormControl> control = Qel::MakeObject<CFormControl>(kind, rect, key);
    // The parent is set before the sinks are told, so they can already ask the control for its
    // collection.
    control->SetParent(this);
    m_controls.push_back(control);
    m_notifier.FireAdded(this, control);
    return control;
  }
  void RemoveControl(IFormControl* control) override {
    for (auto it = m_controls.begin(); it != m_controls.end(); ++it) {
      if (it->Get() != control) continue;
      // This reference keeps the control alive past the erase, for SetParent and the notification.
      Qel::CPtr<CFormControl> removed = *it;
      m_controls.erase(it);
      removed->SetParent(nullptr);
      m_notifier.FireRemoved(this, removed);
      return;
    }
    Qel::GenerateInternalError();
  }
  void NotifyChanged(CFormControl* control) { m_notifier.FireChangedOne(this, Qel::CPtr<IFormControl>(control)); }

private:
  std::vector<Qel::CPtr<CFormControl>> m_controls;
  CCollectionNotifier<IFormControl> m_notifier;
};

CFormControl::CFormControl(int kind, const Qel::CRect& rect, int32_t key) : m_kind(kind), m_key(key), m_rect(rect) {
  if (kind == FCK_SubForm) m_children = Qel::MakeObject<CFormControls>();
}

void CFormControl::SetRect(const Qel::CRect& rect) {
  if (rect == m_rect) return;
  m_rect = rect;
  // A control outside a collection just stores the rectangle.
  if (m_parent) m_parent->NotifyChanged(this);
}

Qel::CPtr<IFormControls> CFormControl::GetChildControls() { return m_children; }
Qel::CPtr<IFormControls> CFormControl::GetParentCollection() const { return Qel::CPtr<IFormControls>(m_parent); }

}  // namespace

void RegisterFormClasses() {
  // A control created by name is a parentless subform with key 0, so it can serve as the root of a
  // tree.
  Qel::RegisterCreateObjectFunction("Quorvant9Controller.FormControl", [] {
    return static_cast<Qel::IObject*>(new CFormControl(FCK_SubForm, Qel::CRect(), 0));
  });
  Qel::RegisterCreateObjectFunction("Quorvant9Controller.FontSettings",
                                    [] { return static_cast<Qel::IObject*>(new CFontSettings); });
}

}  // namespace FormsController
