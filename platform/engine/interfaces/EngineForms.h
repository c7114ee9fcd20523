#pragma once
// Data-form controls of a definition and their styles and fonts.
//
// A control is identified among its siblings by a 32-bit key. Field controls carry the field's number; the
// caption of a field carries the number with bit 31 set; a free text carries a number with bits 31 and 30 set.
// Only static-text controls may carry bit 31.

#include "EngineNotify.h"
#include "QelGeometry.h"
#include "QelString.h"

namespace FormsController {

enum TFormControlKind {
  FCK_Text = 0,
  FCK_Picture = 3,
  FCK_Checkmark = 4,
  FCK_RadioGroup = 5,
  FCK_Table = 7,
  FCK_SubForm = 8,
  FCK_StaticText = 10,
};
bool IsValidFormControlKind(int kind);

// The parts of a control's key.
inline constexpr uint32_t FormKeyCaptionBit = 0x80000000u;  // a field's caption, or with the next bit a free text
inline constexpr uint32_t FormKeyFreeTextBits = 0xC0000000u;
inline constexpr uint32_t FormKeyNumberMask = 0x3FFFFFFFu;

enum TFontStyle { FS_Bold = 1, FS_Italic = 2, FS_Underline = 4 };
// A font size that was never set: the reader decides the font.
inline constexpr int FontSizeNotSet = -1;

class IFontSettings : public virtual Qel::IObject {
public:
  virtual Qel::CUnicodeString GetFaceName() const = 0;
  virtual void SetFaceName(const Qel::CUnicodeString& faceName) = 0;
  // Points, or FontSizeNotSet.
  virtual int GetSize() const = 0;
  // Sizes from 1 to 1638 points, or FontSizeNotSet; anything else is refused (ERR_EN_BAD_FONT_SIZE).
  virtual void SetSize(int size) = 0;
  // TFontStyle flags.
  virtual int GetStyle() const = 0;
  // Bits outside TFontStyle are an internal error.
  virtual void SetStyle(int style) = 0;
};

class IFormControlStyle : public virtual Qel::IObject {
public:
  virtual Qel::CPtr<IFontSettings> GetFont() = 0;
  virtual Qel::CPtr<IFontSettings> GetCaptionFont() = 0;
};

class IFormControls;
class ISubFormProperties;
class IStaticTextControl;

class IFormControl : public virtual Qel::IObject {
public:
  // TFormControlKind.
  virtual int GetKind() const = 0;
  virtual int32_t GetKey() const = 0;
  // Design rectangle in layout units (1/72 inch).
  virtual Qel::CRect GetRect() const = 0;
  virtual void SetRect(const Qel::CRect& rect) = 0;
  virtual Qel::CPtr<IFormControlStyle> GetStyle() = 0;
  // The controls inside a sub-form; null for kinds that hold none.
  virtual Qel::CPtr<IFormControls> GetChildControls() = 0;
  // The collection the control lies in; null for a root or once removed.
  virtual Qel::CPtr<IFormControls> GetParentCollection() const = 0;
  // What a sub-form says about its own form; null for other kinds.
  virtual Qel::CPtr<ISubFormProperties> GetSubFormProperties() = 0;
  // The label linked to this control as its caption, a static text of the same collection; null when there is
  // none. A control stored before links were kept has the label under its caption key.
  virtual Qel::CPtr<IFormControl> GetCaption() = 0;
  // Null takes the stored link away (the caption key counts again); a label of another collection is an internal
  // error.
  virtual void SetCaption(IStaticTextControl* caption) = 0;
};

// The text of a label (kind FCK_StaticText); every static-text control is one.
class IStaticTextControl : public virtual Qel::IObject {
public:
  virtual Qel::CUnicodeString GetText() const = 0;
  virtual void SetText(const Qel::CUnicodeString& text) = 0;
};

// Whether a sub-form carries a form the designer made, and which tool made it. Changes are stored and undone
// like any other change of the form, but are not reported to the sinks of the collection: whoever changes them
// rebinds its own layout.
class ISubFormProperties : public virtual Qel::IObject {
public:
  virtual bool GetCustomForm() const = 0;
  virtual void SetCustomForm(bool custom) = 0;
  virtual Qel::CUnicodeString GetCreator() const = 0;
  virtual void SetCreator(const Qel::CUnicodeString& creator) = 0;
};

class IFormControls : public INotifySource<ICollectionNotifySink<IFormControl>> {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<IFormControl> GetAt(int index) const = 0;
  // Null when no control has the key.
  virtual Qel::CPtr<IFormControl> FindByKey(int32_t key) const = 0;
  // A key already in the collection, an unknown kind, or bit 31 on a kind other than static text is an internal
  // error: keys are made by the program, not typed by people.
  virtual Qel::CPtr<IFormControl> AddControl(int kind, const Qel::CRect& rect, int32_t key) = 0;
  // A control of another collection is an internal error.
  virtual void RemoveControl(IFormControl* control) = 0;
};

// Registered by RegisterEngineClasses: "Quorvant9Controller.FormControl" makes a sub-form control with key 0 and
// no parent, the root of a data form; "Quorvant9Controller.FontSettings" makes font settings with nothing set.

}  // namespace FormsController
