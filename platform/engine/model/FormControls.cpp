/*
 * Holds a form as a tree of controls, built from stored rows and turned back into rows. The
 * objects of a stored form share one CKeeperLink: a setter changes its value, calls the keeper
 * through the link, and if that throws, puts the old value back and lets the exception go on.
 * Collection sinks are told after the keeper has accepted. Loading goes past the keeper, so
 * building a form does not store it again. Collections hold their controls, while a control knows
 * its collection by a bare pointer that must be cleared when they part.
 */
#include "EngineForms.h"

#include "FormStorage.h"

#include "QelError.h"

#include <functional>
#include <vector>

namespace FormsController {

// Gate for both ways in: AddControl ends in an internal error for a kind not listed here, and
// BuildControls calls the stored definition damaged. A new kind has to be added here before it can
// be made or loaded.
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

// The keeper of a stored form, shared by everything in it; a change that the keeper cannot store is taken back.
struct CKeeperLink {
  Qel::CPtr<CFormKeeper> keeper;
  bool muted = false;
  // The caller has made its change already and passes the way to undo it. Without a keeper, or
  // while muted, the change stands and is not stored. A takeBack that throws would replace the
  // keeper's own exception.
  void Changed(const std::function<void()>& takeBack) const {
    if (!keeper || muted) return;
    try {
      keeper->OnFormChanged();
    } catch (...) {
      // On failure alone: the change the keeper refused is taken back.
      takeBack();
      throw;
    }
  }
};
using CKeeper = std::shared_ptr<CKeeperLink>;

class CFontSettings : public IFontSettings {
public:
  CFontSettings() = default;
  explicit CFontSettings(CKeeper keeper) : m_keeper(std::move(keeper)) {}
  Qel::CUnicodeString GetClassName() const override { return "Quorvant9Controller.FontSettings"; }
  Qel::CUnicodeString GetFaceName() const override { return m_faceName; }
  void SetFaceName(const Qel::CUnicodeString& faceName) override {
    // Setting the same value again ends here, so it causes no store.
    if (faceName == m_faceName) return;
    Change(m_faceName, faceName);
  }
  int GetSize() const override { return m_size; }
  void SetSize(int size) override {
    // FontSizeNotSet is let through beside the range from 1 to MaxFontSize.
    if (size != FontSizeNotSet && (size < 1 || size > MaxFontSize))
      throw Qel::CError("ERR_EN_BAD_FONT_SIZE",
                        {Qel::CUnicodeString::FromInt(size), Qel::CUnicodeString::FromInt(MaxFontSize)});
    if (size != m_size) Change(m_size, size);
  }
  int GetStyle() const override { return m_style; }
  void SetStyle(int style) override {
    // Any bit outside the three flags is refused; 0 is a plain font.
    if (style & ~(FS_Bold | FS_Italic | FS_Underline)) Qel::GenerateInternalError();
    if (style != m_style) Change(m_style, style);
  }
  CFontRow Row() const { return {m_faceName.Q(), m_size, m_style}; }
  // Takes the stored values as they are, without the setters' checks and without a call to the
  // keeper.
  void Load(const CFontRow& row) {
    m_faceName = row.faceName;
    m_size = row.size;
    m_style = row.style;
  }

private:
  template <class T>
  void Change(T& field, const T& value) {
    // The lambda refers to the local old value, which is in order because Changed runs it, if at
    // all, before returning.
    T old = std::exchange(field, value);
    if (m_keeper) m_keeper->Changed([&] { field = old; });
  }
  CKeeper m_keeper;
  Qel::CUnicodeString m_faceName;
  int m_size = FontSizeNotSet;
  int m_style = 0;
};

class CFormControlStyle : public IFormControlStyle {
public:
  // Both fonts get the control's link, so a change to either is stored with the form.
  explicit CFormControlStyle(const CKeeper& keeper)
      : m_font(Qel::MakeObject<CFontSettings>(keeper)), m_captionFont(Qel::MakeObject<CFontSettings>(keeper)) {}
  // Gives out the live object: a SetSize on the result changes this control and reaches the
  // keeper.
  Qel::CPtr<IFontSettings> GetFont() override { return Qel::CPtr<IFontSettings>(m_font.Get()); }
  Qel::CPtr<IFontSettings> GetCaptionFont() override { return Qel::CPtr<IFontSettings>(m_captionFont.Get()); }
  CFontSettings& Font() { return *m_font; }
  CFontSettings& CaptionFont() { return *m_captionFont; }

private:
  Qel::CPtr<CFontSettings> m_font;
  Qel::CPtr<CFontSettings> m_captionFont;
};

class CFormControls;

class CFormControl : public IFormControl {
public:
  CFormControl(int kind, const Qel::CRect& rect, int32_t key, const CKeeper& keeper);
  Qel::CUnicodeString GetClassName() const override { return "Quorvant9Controller.FormControl"; }
  int GetKind() const override { return m_kind; }
  int32_t GetKey() const override { return m_key; }
  Qel::CRect GetRect() const override { return m_rect; }
  void SetRect(const Qel::CRect& rect) override;
  Qel::CPtr<IFormControlStyle> GetStyle() override { return Qel::CPtr<IFormControlStyle>(m_style.Get()); }
  Qel::CPtr<IFormControls> GetChildControls() override;
  Qel::CPtr<IFormControls> GetParentCollection() const override;
  Qel::CPtr<ISubFormProperties> GetSubFormProperties() override;
  Qel::CPtr<IFormControl> GetCaption() override;
  void SetCaption(IStaticTextControl* caption) override;

  void SetParent(CFormControls* parent) { m_parent = parent; }
  CFormControls* Children() const { return m_children.Get(); }
  const CKeeper& Keeper() const { return m_keeper; }
  CFormControlStyle& Style() { return *m_style; }
  void LoadRect(const Qel::CRect& rect) { m_rect = rect; }
  void LoadCaptionKey(int32_t key) { m_captionKey = key; }
  int32_t CaptionKey() const { return m_captionKey; }
  // The stored values of the kind's own parts (a label's text, a sub-form's marks).
  virtual void LoadOwn(const CFormControlRow&) {}
  // Kinds without parts of their own keep these empty versions; rectangle, fonts and caption key
  // are loaded and saved by BuildControls and AppendRows.
  virtual void SaveOwn(CFormControlRow&) const {}

protected:
  // Stores a change of the control's own values; the keeper may take it back.
  template <class T>
  void ChangeOwn(T& field, const T& value) {
    // Tells no sink. A setter whose change matters to the layout has to call NotifyChanged itself
    // afterwards, as SetText does.
    if (field == value) return;
    T old = std::exchange(field, value);
    if (m_keeper) m_keeper->Changed([&] { field = old; });
  }

private:
  // Kind and key are fixed for life: the kind has chosen the class, and collections and caption
  // links find a control by its key.
  const int m_kind;
  const int32_t m_key;
  Qel::CRect m_rect;
  CKeeper m_keeper;
  Qel::CPtr<CFormControlStyle> m_style;
  Qel::CPtr<CFormControls> m_children;
  CFormControls* m_parent = nullptr;  // the parent collection holds us
  // The caption is found by its key when asked, so a removed label is no caption and one put back is again.
  int32_t m_captionKey = 0;
};

class CStaticTextControl : public CFormControl, public IStaticTextControl {
public:
  CStaticTextControl(const Qel::CRect& rect, int32_t key, const CKeeper& keeper)
      : CFormControl(FCK_StaticText, rect, key, keeper) {}
  Qel::CUnicodeString GetText() const override { return m_text; }
  void SetText(const Qel::CUnicodeString& text) override;
  void LoadOwn(const CFormControlRow& row) override { m_text = row.text; }
  void SaveOwn(CFormControlRow& row) const override { row.text = m_text.Q(); }

private:
  Qel::CUnicodeString m_text;
};

// The control is its own properties object, so GetSubFormProperties needs only a cast.
class CSubFormControl : public CFormControl, public ISubFormProperties {
public:
  CSubFormControl(const Qel::CRect& rect, int32_t key, const CKeeper& keeper)
      : CFormControl(FCK_SubForm, rect, key, keeper) {}
  bool GetCustomForm() const override { return m_customForm; }
  void SetCustomForm(bool custom) override { ChangeOwn(m_customForm, custom); }
  Qel::CUnicodeString GetCreator() const override { return m_creator; }
  void SetCreator(const Qel::CUnicodeString& creator) override { ChangeOwn(m_creator, creator); }
  void LoadOwn(const CFormControlRow& row) override {
    m_customForm = row.customForm;
    m_creator = row.creator;
  }
  void SaveOwn(CFormControlRow& row) const override {
    row.customForm = m_customForm;
    row.creator = m_creator.Q();
  }

private:
  bool m_customForm = false;
  Qel::CUnicodeString m_creator;
};

// The class must fit the kind, as LoadOwn and SaveOwn depend on it: a label made as a plain
// CFormControl would lose its text on saving.
Qel::CPtr<CFormControl> MakeFormControl(int kind, const Qel::CRect& rect, int32_t key, const CKeeper& keeper) {
  if (kind == FCK_StaticText) return Qel::MakeObject<CStaticTextControl>(rect, key, keeper);
  if (kind == FCK_SubForm) return Qel::MakeObject<CSubFormControl>(rect, key, keeper);
  return Qel::MakeObject<CFormControl>(kind, rect, key, keeper);
}

class CFormControls : public IFormControls {
public:
  explicit CFormControls(CKeeper keeper) : m_keeper(std::move(keeper)) {}
  ~CFormControls() override {
    // A caller may still hold a control when its collection goes; without this its parent pointer
    // would dangle, and SetRect and GetCaption follow it.
    for (const Qel::CPtr<CFormControl>& control : m_controls) control->SetParent(nullptr);
  }
  void Advise(ICollectionNotifySink<IFormControl>* sink, int flags) override { m_notifier.Advise(sink, flags); }
  void Unadvise(ICollectionNotifySink<IFormControl>* sink) override { m_notifier.Unadvise(sink); }

  int GetCount() const override { return int(m_controls.size()); }
  Qel::CPtr<IFormControl> GetAt(int index) const override {
    if (index < 0 || index >= GetCount()) Qel::GenerateInternalError();
    return m_controls[size_t(index)];
  }
  // Looks at this collection alone, not into sub-forms, so a key has to be unique only among
  // siblings. Null when there is none.
  Qel::CPtr<IFormControl> FindByKey(int32_t key) const override {
    for (const Qel::CPtr<CFormControl>& control : m_controls)
      if (control->GetKey() == key) return control;
    return nullptr;
  }
  Qel::CPtr<IFormControl> AddControl(int kind, const Qel::CRect& rect, int32_t key) override {
    if (!IsValidFormControlKind(kind)) Qel::GenerateInternalError();
    // Keys with the caption bit are kept for labels, because GetCaption looks for a field's label
    // under such a key when no link is set.
    if ((uint32_t(key) & FormKeyCaptionBit) && kind != FCK_StaticText) Qel::GenerateInternalError();
    if (FindByKey(key)) Qel::GenerateInternalError();
    Qel::CPtr<CFormControl> control = MakeFormControl(kind, rect, key, m_keeper);
    control->SetParent(this);
    m_controls.push_back(control);
    // The control is in the list with its parent set before the keeper is called, so the keeper
    // meets the form as it is to be stored. If it throws, both steps are undone and FireAdded is
    // not reached.
    if (m_keeper)
      m_keeper->Changed([&] {
        m_controls.pop_back();
        control->SetParent(nullptr);
      });
    m_notifier.FireAdded(this, control);
    return control;
  }
  void RemoveControl(IFormControl* control) override {
    for (auto it = m_controls.begin(); it != m_controls.end(); ++it) {
      if (it->Get() != control) continue;
      // Keeps the control alive past the erase, for the sinks and for putting it back. The place
      // is kept as an offset, since the erase makes the iterator invalid.
      Qel::CPtr<CFormControl> removed = *it;
      const auto position = it - m_controls.begin();
      m_controls.erase(it);
      removed->SetParent(nullptr);
      if (m_keeper)
        m_keeper->Changed([&] {
          // It goes back to its old place and not to the end, because AppendRows stores the order
          // of the list as positions.
          m_controls.insert(m_controls.begin() + position, removed);
          removed->SetParent(this);
        });
      m_notifier.FireRemoved(this, removed);
      return;
    }
    // Reached when the control is not directly in this collection, which includes null and a
    // control of a nested sub-form.
    Qel::GenerateInternalError();
  }
  void NotifyChanged(CFormControl* control) { m_notifier.FireChangedOne(this, Qel::CPtr<IFormControl>(control)); }
  const std::vector<Qel::CPtr<CFormControl>>& Controls() const { return m_controls; }
  // Replaces the controls without telling the keeper; the sinks hear it as removals and additions.
  void Replace(std::vector<Qel::CPtr<CFormControl>> controls) {
    // The old controls lose their parent before the new ones get it, so a control in both lists
    // ends up with its parent set. The removed list keeps the old ones alive until the sinks have
    // heard, in one call, of the whole exchange.
    CCollectionNotifier<IFormControl>::CElements removed, added;
    for (const auto& c : m_controls) {
      c->SetParent(nullptr);
      removed.Add(Qel::CPtr<IFormControl>(c.Get()));
    }
    m_controls = std::move(controls);
    for (const auto& c : m_controls) {
      c->SetParent(this);
      added.Add(Qel::CPtr<IFormControl>(c.Get()));
    }
    m_notifier.FireChanged(this, added, removed, {});
  }

private:
  CKeeper m_keeper;
  std::vector<Qel::CPtr<CFormControl>> m_controls;
  CCollectionNotifier<IFormControl> m_notifier;
};

// Defined after CFormControls because making the child collection needs the complete class. Only a
// sub-form gets one; for other kinds Children() is null, and the code that walks the tree tests
// for that.
CFormControl::CFormControl(int kind, const Qel::CRect& rect, int32_t key, const CKeeper& keeper)
    : m_kind(kind), m_key(key), m_rect(rect), m_keeper(keeper), m_style(Qel::MakeObject<CFormControlStyle>(keeper)) {
  if (kind == FCK_SubForm) m_children = Qel::MakeObject<CFormControls>(keeper);
}

void CStaticTextControl::SetText(const Qel::CUnicodeString& text) {
  // ChangeOwn compares too, but returns without saying so; this test keeps an unchanged text from
  // being announced to the sinks.
  if (text == m_text) return;
  ChangeOwn(m_text, text);
  // The label's size follows its text, so its layout hears of it as of a moved control.
  if (CFormControls* parent = dynamic_cast<CFormControls*>(GetParentCollection().Get())) parent->NotifyChanged(this);
}

// A stored link goes first. Without one, a field with key 5 looks for 0x80000005, and a control
// whose own key has the bit has no caption. The search is among siblings, so a control outside a
// collection has none either.
Qel::CPtr<IFormControl> CFormControl::GetCaption() {
  if (!m_parent) return nullptr;
  // Only a field's caption may sit under the field's key with bit 31; forms stored before links were kept use it.
  const int32_t key = m_captionKey
                          ? m_captionKey
                          : ((uint32_t(m_key) & FormKeyCaptionBit) ? 0 : int32_t(uint32_t(m_key) | FormKeyCaptionBit));
  if (!key) return nullptr;
  Qel::CPtr<IFormControl> caption = m_parent->FindByKey(key);
  // After a label is removed its key may be given to a control of another kind, which must not
  // pass for a caption.
  return caption && caption->GetKind() == FCK_StaticText ? caption : nullptr;
}

void CFormControl::SetCaption(IStaticTextControl* caption) {
  // Null stores 0, which drops the link; GetCaption then falls back to the key with the caption
  // bit.
  int32_t key = 0;
  if (caption) {
    // The cast goes across from the label interface to the implementation and gives null for a
    // foreign one. The label must lie in the same collection, since GetCaption searches only
    // there.
    auto* label = dynamic_cast<CFormControl*>(caption);
    if (!label || !m_parent || label == this || label->GetParentCollection().Get() != m_parent)
      Qel::GenerateInternalError();
    key = label->GetKey();
  }
  ChangeOwn(m_captionKey, key);
}

// For other kinds the cast gives null, and so the result is a null pointer.
Qel::CPtr<ISubFormProperties> CFormControl::GetSubFormProperties() {
  return Qel::CPtr<ISubFormProperties>(dynamic_cast<CSubFormControl*>(this));
}

void CFormControl::SetRect(const Qel::CRect& rect) {
  if (rect == m_rect) return;
  const Qel::CRect old = std::exchange(m_rect, rect);
  // The keeper comes before the sinks: if it throws, the old rectangle is back and no sink has
  // heard of the new one.
  if (m_keeper) m_keeper->Changed([&] { m_rect = old; });
  if (m_parent) m_parent->NotifyChanged(this);
}

// The marks of a stored form's root lie in a row of their own among its controls: a sub-form with the root's key 0
// (no field has key 0) placed before every control. A form without marks has no such row.
constexpr int RootMarksPosition = -1;
// AppendRows counts positions from 0, so a control it saves cannot be taken for the marks row.
bool IsRootMarksRow(const CFormControlRow& row) {
  return row.parentId == 0 && row.kind == FCK_SubForm && row.key == 0 && row.position == RootMarksPosition;
}

void LoadRootMarks(CFormControl& root, const std::vector<CFormControlRow>& rows) {
  // Without a marks row the default values are loaded. RestoreStoredForm needs this, as its root
  // may still carry marks that the restored rows do not have.
  CFormControlRow marks;
  for (const CFormControlRow& row : rows)
    if (IsRootMarksRow(row)) marks = row;
  root.LoadOwn(marks);
}

// Controls of the rows whose parent is the given key, with their own children.
std::vector<Qel::CPtr<CFormControl>> BuildControls(const std::vector<CFormControlRow>& rows, int64_t parentKey,
                                                   const CKeeper& keeper) {
  // Each level goes through all the rows and takes those of its parent. The order of the rows
  // becomes the order of the controls, as position is not compared here, so rows have to come
  // sorted.
  std::vector<Qel::CPtr<CFormControl>> controls;
  for (const CFormControlRow& row : rows) {
    if (row.parentId != parentKey || IsRootMarksRow(row)) continue;
    if (!IsValidFormControlKind(row.kind)) throw Qel::CError("ERR_EN_DEFINITION_DAMAGED", {QString::number(row.id)});
    Qel::CPtr<CFormControl> control = MakeFormControl(row.kind, Qel::CRect(row.rect), row.key, keeper);
    control->LoadOwn(row);
    control->LoadCaptionKey(row.captionKey);
    control->Style().Font().Load(row.font);
    control->Style().CaptionFont().Load(row.captionFont);
    // The id of the sub-form's row, not its key, is what its children name as their parent.
    // Replace fills the collection without calling the keeper.
    if (CFormControls* children = control->Children()) children->Replace(BuildControls(rows, row.id, keeper));
    controls.push_back(control);
  }
  return controls;
}

// A parent's row comes before those of its children, which name its id. The counter goes down and
// is shared by all levels: from 0, a sub-form holding one field and followed by a label gives -1
// for the sub-form, -2 for the field with parent -1, and -3 for the label with parent 0. Positions
// start again at 0 in each collection, here 0, 0 and 1.
void AppendRows(const CFormControls& controls, int64_t parentKey, int64_t definitionId, int64_t sectionId,
                int64_t& nextNewKey, std::vector<CFormControlRow>& rows) {
  int position = 0;
  for (const auto& control : controls.Controls()) {
    CFormControlRow row;
    row.id = --nextNewKey;
    row.definitionId = definitionId;
    row.sectionId = sectionId;
    row.parentId = parentKey;
    row.position = position++;
    row.kind = control->GetKind();
    row.key = control->GetKey();
    row.rect = control->GetRect().Q();
    row.font = control->Style().Font().Row();
    row.captionFont = control->Style().CaptionFont().Row();
    control->SaveOwn(row);
    row.captionKey = control->CaptionKey();
    rows.push_back(row);
    if (const CFormControls* children = control->Children())
      AppendRows(*children, row.id, definitionId, sectionId, nextNewKey, rows);
  }
}

Qel::CPtr<IFormControls> CFormControl::GetChildControls() { return m_children; }
Qel::CPtr<IFormControls> CFormControl::GetParentCollection() const { return Qel::CPtr<IFormControls>(m_parent); }

}  // namespace

Qel::CPtr<IFormControl> CreateStoredForm(const std::vector<CFormControlRow>& rows, CFormKeeper* keeper) {
  // This one link goes to the root and, through BuildControls, to every control and font below it,
  // so a change anywhere in the form reaches the same keeper.
  auto link = std::make_shared<CKeeperLink>();
  link->keeper = Qel::CPtr<CFormKeeper>(keeper);
  Qel::CPtr<CFormControl> root = MakeFormControl(FCK_SubForm, Qel::CRect(), 0, link);
  LoadRootMarks(*root, rows);
  root->Children()->Replace(BuildControls(rows, 0, link));
  return Qel::CPtr<IFormControl>(root.Get());
}

// The root object stays, so pointers to it and to its child collection go on working. The controls
// below are replaced by new objects with the same link; a caller that still holds an old one has a
// control without a parent. A root without children, being no sub-form, is an internal error.
void RestoreStoredForm(IFormControl* root, const std::vector<CFormControlRow>& rows) {
  auto* own = dynamic_cast<CFormControl*>(root);
  if (!own || !own->Children()) Qel::GenerateInternalError();
  LoadRootMarks(*own, rows);
  own->Children()->Replace(BuildControls(rows, 0, own->Keeper()));
}

std::vector<CFormControlRow> StoredFormRows(IFormControl* root, int64_t definitionId, int64_t sectionId,
                                            int64_t& nextNewKey) {
  auto* own = dynamic_cast<CFormControl*>(root);
  if (!own || !own->Children()) Qel::GenerateInternalError();
  std::vector<CFormControlRow> rows;
  // Of the root only its marks are saved, and only if they differ from the defaults; its
  // rectangle, fonts and caption are not. The marks row takes an id of its own: from 0 it gets -1,
  // and the first control -2.
  CFormControlRow marks;
  own->SaveOwn(marks);
  if (marks.customForm || !marks.creator.isEmpty()) {
    marks.id = --nextNewKey;
    marks.definitionId = definitionId;
    marks.sectionId = sectionId;
    marks.position = RootMarksPosition;
    marks.kind = FCK_SubForm;
    rows.push_back(marks);
  }
  AppendRows(*own->Children(), 0, definitionId, sectionId, nextNewKey, rows);
  return rows;
}

void RegisterFormClasses() {
  Qel::RegisterCreateObjectFunction("Quorvant9Controller.FormControl", [] {
    // Made without a link, so its setters change memory only. It is a sub-form because
    // RestoreStoredForm and StoredFormRows need a root with a child collection.
    return static_cast<Qel::IObject*>(static_cast<IFormControl*>(new CSubFormControl(Qel::CRect(), 0, nullptr)));
  });
  Qel::RegisterCreateObjectFunction("Quorvant9Controller.FontSettings",
                                    [] { return static_cast<Qel::IObject*>(new CFontSettings); });
}

}  // namespace FormsController
