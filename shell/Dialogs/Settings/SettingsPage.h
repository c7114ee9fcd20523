#pragma once
// The pages of the settings sheet. A page edits all selected engine objects of one kind at once: a value on
// which the objects agree is shown, one on which they disagree shows an undecided state, and nothing is written
// back for a value that still shows it.

#include "EngineDefinitions.h"
#include "EngineNotify.h"
#include "Views/ContainerPage.h"

#include "QelContainers.h"
#include "QelObject.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

class CSettingsDialog;

using CSettingsObjects = Qel::CArray<Qel::CPtr<Qel::IObject>>;

inline constexpr const char* MSG_SH_MULTIPLE_SELECTION = "MSG_SH_MULTIPLE_SELECTION";
// The item data of the entry that stands for disagreeing objects in a list.
inline constexpr std::intptr_t MultipleSelectionItemData = -1;

class CSettingsPage : public CContainerPage, public virtual Qel::IObject {
  WEX_DECLARE_MESSAGE_MAP()
public:
  explicit CSettingsPage(const Qel::CUnicodeString& dialogName);
  ~CSettingsPage() override;

  void SetReadOnly(bool readOnly);
  bool IsReadOnly() const { return m_readOnly; }
  // The page's dialog template; also its identity across a rebuild of the sheet.
  const Qel::CUnicodeString& GetName() const { return m_name; }
  CSettingsDialog* GetSettingsDialog() const;
  // True while the sheet writes its pages or this page loads: engine notifications then echo our own work.
  bool IsApplying() const;

  // Checks the page and writes it into its objects; false when a value is refused.
  virtual bool Apply() { return ValidateData() && SaveData(); }
  virtual void GetObjects(CSettingsObjects& objects) = 0;
  // Whether the page can edit the selection; it takes the selection.
  virtual bool AcceptsSelection(const CSettingsObjects& objects) = 0;
  // Whether the page already edits exactly this selection.
  virtual bool ShowsSelection(const CSettingsObjects& objects) = 0;
  // Reads the objects' values into the page's members.
  virtual void LoadFromObjects() {}
  virtual void DetachObjects() {}
  virtual void AttachObjects() {}

  bool LoadData() override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  // Leaving a page validates it; while the sheet replaces its pages nothing is checked.
  bool OnKillActive() override;

protected:
  Wex::LRESULT OnDestroy(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled);

private:
  bool m_readOnly = false;
  Qel::CUnicodeString m_name;
  bool m_loading = false;
};

// The page of an empty selection.
class CEmptySettingsPage : public CSettingsPage {
public:
  CEmptySettingsPage();
  void GetObjects(CSettingsObjects& objects) override { objects.RemoveAll(); }
  bool AcceptsSelection(const CSettingsObjects& objects) override;
  bool ShowsSelection(const CSettingsObjects& objects) override { return objects.IsEmpty(); }
};

// Clears the sheet of a page whose objects went; both halves of the item-page template call it.
void ClearSettingsSheetOf(CSettingsPage& page);

// Whether the node lies in a section laid out by a flexible description (whose blocks the description places).
bool HasFlexibleLayout(FormsController::ITemplateNode* node);

// A page over every selected object of interface T, listening to the collections that hold them.
template <class T>
class CSettingsItemPage : public CSettingsPage, public FormsController::ICollectionNotifySink<T> {
public:
  using CElements = typename FormsController::ICollectionNotifySink<T>::CElements;
  using TSource = FormsController::INotifySource<FormsController::ICollectionNotifySink<T>>;

  explicit CSettingsItemPage(const Qel::CUnicodeString& dialogName) : CSettingsPage(dialogName) {}
  ~CSettingsItemPage() override {
    m_sourcesInOrder.RemoveAll();
    m_sources.clear();
    m_objects.RemoveAll();
  }

  // The object the page edits for one selected object; none makes the page refuse the selection.
  virtual Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) { return Qel::CPtr<Qel::IObject>(selected); }
  // The engine object whose collection notifications concern an edited object, or none.
  virtual Qel::CPtr<Qel::IObject> GetNotifySource(T* object) { return {}; }
  // A collection the engine took down with its owner (a deleted document's pages) has dropped its listeners.
  virtual bool IsNotifySourceGone(Qel::IObject* source) { return false; }

  const Qel::CArray<Qel::CPtr<T>>& GetEditedObjects() const { return m_objects; }

  bool AcceptsSelection(const CSettingsObjects& objects) override {
    m_objects.RemoveAll();
    return Collect(objects, m_objects);
  }
  bool ShowsSelection(const CSettingsObjects& objects) override {
    Qel::CArray<Qel::CPtr<T>> collected;
    if (!Collect(objects, collected) || collected.GetSize() != m_objects.GetSize()) return false;
    for (const Qel::CPtr<T>& object : collected)
      if (!Holds(m_objects, object.Get())) return false;
    return true;
  }
  void GetObjects(CSettingsObjects& objects) override {
    objects.RemoveAll();
    for (const Qel::CPtr<T>& object : m_objects) objects.Add(Qel::CPtr<Qel::IObject>(object.Get()));
  }

  void AttachObjects() override {
    if (!m_sources.empty()) Qel::GenerateInternalError();
    for (const Qel::CPtr<T>& object : m_objects) {
      Qel::CPtr<Qel::IObject> source = GetNotifySource(object.Get());
      if (!source || m_sources.count(source.Get())) continue;
      auto* notify = dynamic_cast<TSource*>(source.Get());
      if (!notify) continue;
      notify->Advise(this, 0);
      m_sources.insert(source.Get());
      m_sourcesInOrder.Add(source);
    }
  }
  void DetachObjects() override {
    for (const Qel::CPtr<Qel::IObject>& source : m_sourcesInOrder) {
      auto* notify = Qel::CheckedCast<TSource>(source.Get());
      if (!IsNotifySourceGone(source.Get())) notify->Unadvise(this);
    }
    m_sources.clear();
    m_sourcesInOrder.RemoveAll();
  }

  void OnCollectionChanged(Qel::IObject*, const CElements* added, const CElements* removed,
                           const CElements* changed) override {
    if (removed && Concerns(*removed)) {
      ClearSettingsSheetOf(*this);
      return;
    }
    if (IsApplying()) return;
    if (changed && Concerns(*changed)) {
      LoadData();
      SetModified(false);
    }
  }
  void OnCollectionReset(Qel::IObject*) override { ClearSettingsSheetOf(*this); }

private:
  bool Collect(const CSettingsObjects& objects, Qel::CArray<Qel::CPtr<T>>& into) {
    for (const Qel::CPtr<Qel::IObject>& selected : objects) {
      Qel::CPtr<Qel::IObject> edited = GetEditedObject(selected.Get());
      T* object = dynamic_cast<T*>(edited.Get());
      if (!object) return false;
      if (!Holds(into, object)) into.Add(Qel::CPtr<T>(object));
    }
    return true;
  }
  static bool Holds(const Qel::CArray<Qel::CPtr<T>>& objects, const T* object) {
    return std::any_of(objects.begin(), objects.end(), [&](const Qel::CPtr<T>& o) { return o.Get() == object; });
  }
  bool Concerns(const CElements& elements) const {
    return std::any_of(elements.begin(), elements.end(),
                       [&](const Qel::CPtr<T>& element) { return Holds(m_objects, element.Get()); });
  }

  Qel::CArray<Qel::CPtr<T>> m_objects;
  std::unordered_set<const Qel::IObject*> m_sources;
  Qel::CArray<Qel::CPtr<Qel::IObject>> m_sourcesInOrder;
};

// ---- exchange of one value shared by several objects; `defined` is true when all objects agree.

void ExchangeMultiCheck(Wex::CDataExchange& dx, Wex::UINT id, bool& value, bool& defined);
void ExchangeMultiFlagCheck(Wex::CDataExchange& dx, Wex::UINT id, uint32_t& flags, uint32_t bit, uint32_t& definedMask);
// table: (control id, value) pairs; no value may be -1.
void ExchangeMultiRadio(Wex::CDataExchange& dx, const std::vector<std::pair<Wex::UINT, int>>& table, int& value,
                        bool& defined);
void ExchangeMultiRadioBool(Wex::CDataExchange& dx, Wex::UINT yesId, Wex::UINT noId, bool& value, bool& defined);
void ExchangeMultiText(Wex::CDataExchange& dx, Wex::UINT id, Qel::CUnicodeString& value, bool& defined);
// A whole number within min..max.
void ExchangeMultiText(Wex::CDataExchange& dx, Wex::UINT id, int& value, bool& defined, int min = INT32_MIN,
                       int max = INT32_MAX);
// A trimmed text of min..max characters; INT32_MIN and INT32_MAX mean no bound.
void ExchangeMultiTextLimited(Wex::CDataExchange& dx, Wex::UINT id, Qel::CUnicodeString& value, bool& defined,
                              int minLength, int maxLength);
void ExchangeMultiListText(Wex::CDataExchange& dx, Wex::UINT id, Qel::CUnicodeString& value, bool& defined);
void ExchangeMultiListData(Wex::CDataExchange& dx, Wex::UINT id, std::intptr_t& value, bool& defined);
// A text shown for several objects, defined when they all show the same.
struct CMultiText {
  Qel::CUnicodeString text;
  bool defined = true;
};
inline void ExchangeMultiText(Wex::CDataExchange& dx, Wex::UINT id, CMultiText& value) {
  ExchangeMultiText(dx, id, value.text, value.defined);
}
// The text of the first object, undecided at the first object that shows it otherwise.
template <class T, class F>
void LoadAgreedText(const Qel::CArray<Qel::CPtr<T>>& objects, CMultiText& value, F text) {
  if (objects.IsEmpty()) Qel::GenerateInternalError();
  value = {text(objects[0].Get()), true};
  for (int i = 1; i < objects.GetSize() && value.defined; ++i)
    if (text(objects[i].Get()) != value.text) value.defined = false;
}

// The yes or no text of statistics rows.
Qel::CUnicodeString GetYesNoText(bool yes);
