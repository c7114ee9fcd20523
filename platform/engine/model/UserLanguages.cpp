/*
 * Wraps plain language values in objects, simple or group, and manages those a definition holds.
 * Editing goes through copies: a caller takes a language's value, changes it and commits it. The
 * collection then builds the complete list of values, writes it to the definition in one call and
 * brings its own objects in line. Predefined languages go through the same wrappers, but are built
 * once and shared by the whole process.
 */
#include "EngineUserLanguages.h"

#include "EngineDefinitions.h"

#include "QelError.h"

namespace FormsController {
namespace {

// The number is checked before the cast: -1 or LC_Count itself gives LC_Natural instead of a value
// outside the categories.
TLanguageCategory CategoryOf(const CFieldLanguage& value) {
  return value.contentType >= 0 && value.contentType < LC_Count ? TLanguageCategory(value.contentType) : LC_Natural;
}

class CValueLanguageBase : public virtual IValueLanguage {
public:
  CValueLanguageBase(CFieldLanguage value, bool predefined) : m_value(std::move(value)), m_predefined(predefined) {}
  CFieldLanguage GetValue() const override { return m_value; }
  bool IsPredefined() const override { return m_predefined; }
  TLanguageCategory GetCategory() const override { return CategoryOf(m_value); }
  int IsExcludedFromLists() const override { return 0; }
  Qel::CUnicodeString GetName() const override { return m_value.name; }
  // Virtual because a group has to rebuild its member objects along with the value.
  virtual void SetValue(const CFieldLanguage& value) { m_value = value; }

protected:
  CFieldLanguage m_value;
  bool m_predefined;
};

class CValueSimpleLanguage : public CValueLanguageBase, public ISimpleLanguage {
public:
  using CValueLanguageBase::CValueLanguageBase;
  int IsSimple() const override { return 1; }
  bool HasLanguageId() const override { return !m_value.allLanguages; }
  // Returns the stored number even when the language covers all languages, so HasLanguageId has to
  // be asked first.
  uint16_t GetLanguageId() const override { return m_value.languageId; }
  bool CoversAllLanguages() const override { return m_value.allLanguages; }
  Qel::CPtr<ILanguageDictionary> GetDictionary() const override { return nullptr; }
  TLanguageCategory GetCategory() const override { return CValueLanguageBase::GetCategory(); }
  int IsExcludedFromLists() const override { return CValueLanguageBase::IsExcludedFromLists(); }
  Qel::CUnicodeString GetName() const override { return CValueLanguageBase::GetName(); }
};

// Declared ahead because groups make their members with it, and it makes groups in turn.
Qel::CPtr<ILanguage> MakeLanguage(const CFieldLanguage& value, bool predefined);

class CValueGroupLanguage : public CValueLanguageBase, public IGroupLanguage {
public:
  CValueGroupLanguage(CFieldLanguage value, bool predefined) : CValueLanguageBase(std::move(value), predefined) {
    // Works from m_value, since the constructor's parameter has been moved from by now.
    MakeMembers();
  }
  int IsSimple() const override { return 0; }
  int GetCount() const override { return m_members.GetSize(); }
  Qel::CPtr<ILanguage> GetAt(int index) const override {
    if (index < 0 || index >= m_members.GetSize()) Qel::GenerateInternalError();
    return m_members[index];
  }
  TLanguageCategory GetCategory() const override { return CValueLanguageBase::GetCategory(); }
  int IsExcludedFromLists() const override { return CValueLanguageBase::IsExcludedFromLists(); }
  Qel::CUnicodeString GetName() const override { return CValueLanguageBase::GetName(); }
  void SetValue(const CFieldLanguage& value) override {
    m_value = value;
    MakeMembers();
  }

private:
  // Makes every member object anew, so a member obtained before SetValue no longer belongs to the
  // group. Members take over the group's predefined mark, and a group inside a group is built the
  // same way.
  void MakeMembers() {
    m_members.clear();
    for (const CFieldLanguage& member : m_value.members) m_members.push_back(MakeLanguage(member, m_predefined));
  }
  Qel::CArray<Qel::CPtr<ILanguage>> m_members;
};

Qel::CPtr<ILanguage> MakeLanguage(const CFieldLanguage& value, bool predefined) {
  if (value.group) return Qel::MakeObject<CValueGroupLanguage>(value, predefined);
  return Qel::MakeObject<CValueSimpleLanguage>(value, predefined);
}

// Reaches the value behind the interface. Null and languages implemented elsewhere both fail the
// cast and end in an internal error. The result is a bare pointer, so the caller must keep the
// language alive.
CValueLanguageBase* ValueObject(ILanguage* language) {
  auto* object = dynamic_cast<CValueLanguageBase*>(language);
  if (!object) Qel::GenerateInternalError();
  return object;
}

// The position of a language in m_languages is also its position in the list Values returns; the
// editing methods rely on using one index for both.
class CUserLanguageCollection : public IDefinitionUserLanguages {
public:
  explicit CUserLanguageCollection(IDocumentTemplate* definition) : m_definition(definition) {
    for (const CFieldLanguage& value : GetDefinitionUserLanguages(definition))
      m_languages.push_back(MakeLanguage(value, false));
  }

  int GetCount() const override { return m_languages.GetSize(); }
  Qel::CPtr<ILanguage> GetAt(int index) const override {
    if (index < 0 || index >= m_languages.GetSize()) Qel::GenerateInternalError();
    return m_languages[index];
  }
  IDocumentTemplate* GetDefinition() const override { return m_definition.Get(); }

  bool HasLanguageNamed(const QString& name) const override { return bool(FindLanguage(name)); }
  Qel::CPtr<ILanguage> FindLanguage(const QString& name) const override {
    for (const auto& language : m_languages)
      if (language->GetName().Q().compare(name, Qt::CaseInsensitive) == 0) return language;
    return nullptr;
  }

  // Changing the copy has no effect until CommitCopy gets it, together with the same language
  // object.
  CFieldLanguage GetEditableCopy(ILanguage* language) const override {
    return ValueObject(OwnLanguage(language))->GetValue();
  }

  void CommitCopy(ILanguage* language, const CFieldLanguage& copy) override {
    const int index = IndexOf(language);
    CFieldLanguage value = copy;
    value.name = value.name.trimmed();
    value.fieldLanguage = false;
    // The old name serves twice: it lets a language keep its own name, even in another case, and
    // it finds the copies inside compound languages, which are still stored under it.
    const QString oldName = m_languages[index]->GetName().Q();
    RefuseTakenName(value.name, oldName);
    std::vector<CFieldLanguage> values = Values();
    values[size_t(index)] = value;
    // The compound languages made of it hold it under its name, and follow it.
    if (!value.group)
      for (CFieldLanguage& other : values)
        if (other.group)
          for (CFieldLanguage& member : other.members)
            if (!member.group && member.name.compare(oldName, Qt::CaseInsensitive) == 0) member = value;
    Write(values);
  }

  Qel::CPtr<ILanguage> AddLanguage(const CFieldLanguage& language) override {
    CFieldLanguage value = language;
    value.name = value.name.trimmed();
    value.fieldLanguage = false;
    RefuseTakenName(value.name, {});
    std::vector<CFieldLanguage> values = Values();
    values.push_back(value);
    Write(values);
    // Write keeps the order of the values, so the one appended last is the last object.
    return m_languages[m_languages.GetSize() - 1];
  }

  void DeleteLanguage(ILanguage* language, Qel::CArray<Qel::CPtr<ILanguage>>* alsoDeleted) override {
    const int index = IndexOf(language);
    const Qel::CPtr<ILanguage> held = m_languages[index];
    const CFieldLanguage deleted = ValueObject(held.Get())->GetValue();
    std::vector<CFieldLanguage> values = Values();
    std::vector<bool> gone(values.size(), false);
    gone[size_t(index)] = true;
    // Deleting a group leaves the other languages alone. Deleting a simple one takes it out of the
    // groups that contain it.
    if (!deleted.group) {
      for (int i = int(values.size()) - 1; i >= 0; --i) {
        CFieldLanguage& other = values[size_t(i)];
        if (!other.group || gone[size_t(i)]) continue;
        const auto part = std::find_if(other.members.begin(), other.members.end(), [&](const CFieldLanguage& m) {
          return m.name.compare(deleted.name, Qt::CaseInsensitive) == 0;
        });
        if (part == other.members.end()) continue;
        // A group must not end up empty: with X deleted, a group of X and Y keeps Y, while a group
        // of X alone is deleted too.
        if (other.members.size() < 2)
          gone[size_t(i)] = true;
        else
          other.members.erase(part);
      }
    }
    std::vector<CFieldLanguage> kept;
    Qel::CArray<Qel::CPtr<ILanguage>> removed;
    // Has to run before Write, while positions in m_languages still match those in values.
    for (size_t i = 0; i < values.size(); ++i) {
      if (!gone[i])
        kept.push_back(values[i]);
      else if (int(i) != index)
        removed.push_back(m_languages[int(i)]);
    }
    Write(kept);
    // Set after the write succeeded. It names the groups that went along, not the language the
    // caller asked to delete.
    if (alsoDeleted) *alsoDeleted = removed;
  }

private:
  ILanguage* OwnLanguage(ILanguage* language) const {
    // Called for its check alone: a language of another collection raises an internal error.
    IndexOf(language);
    return language;
  }
  // Compares objects, not names, so an equally named language from elsewhere is not accepted.
  int IndexOf(ILanguage* language) const {
    for (int i = 0; i < m_languages.GetSize(); ++i)
      if (m_languages[i].Get() == language) return i;
    Qel::GenerateInternalError();
  }
  std::vector<CFieldLanguage> Values() const {
    std::vector<CFieldLanguage> values;
    for (const auto& language : m_languages) values.push_back(ValueObject(language.Get())->GetValue());
    return values;
  }
  // Expects a name already trimmed. The own name is let through first, as the search below would
  // find the language itself and refuse a mere change of case.
  void RefuseTakenName(const QString& name, const QString& ownName) const {
    if (name.isEmpty()) Qel::GenerateInternalError();
    if (!ownName.isEmpty() && name.compare(ownName, Qt::CaseInsensitive) == 0) return;
    if (HasLanguageNamed(name) || IsPredefinedLanguageName(name))
      throw Qel::CError("ERR_EN_LANGUAGE_NAME_TAKEN", {Qel::CUnicodeString(name)});
  }
  // One change of the definition; the objects then follow what was written, keeping their identity by position
  // and name so that views holding them stay valid.
  void Write(const std::vector<CFieldLanguage>& values) {
    // Comes before any object is touched: if it throws, the objects still show the previous
    // values.
    SetDefinitionUserLanguages(m_definition.Get(), values);
    Qel::CArray<Qel::CPtr<ILanguage>> objects;
    // Marks objects already matched, so that no two values share one. It also hides objects that
    // SetValue has just renamed from the later searches by name.
    std::vector<bool> taken(size_t(m_languages.GetSize()), false);
    for (const CFieldLanguage& value : values) {
      Qel::CPtr<ILanguage> object;
      // The same object for the same language: by its old name first, else a renamed one in its old place.
      for (int i = 0; i < m_languages.GetSize() && !object; ++i)
        if (!taken[size_t(i)] && m_languages[i]->GetName().Q().compare(value.name, Qt::CaseInsensitive) == 0 &&
            bool(m_languages[i]->IsSimple()) == !value.group) {
          object = m_languages[i];
          taken[size_t(i)] = true;
        }
      if (!object) {
        // One object is added per value, so this is the current value's position. Example: A, B, C
        // with B renamed to D. D matches no name, place is 1, and B is no longer among the values,
        // so B's object becomes D. Had B still been listed, its object would be left for it. The
        // kind must match too, as a simple object cannot turn into a group.
        const int place = objects.GetSize();
        if (place < m_languages.GetSize() && !taken[size_t(place)] &&
            bool(m_languages[place]->IsSimple()) == !value.group &&
            std::none_of(values.begin(), values.end(), [&](const CFieldLanguage& v) {
              return v.name.compare(m_languages[place]->GetName().Q(), Qt::CaseInsensitive) == 0;
            })) {
          object = m_languages[place];
          taken[size_t(place)] = true;
        }
      }
      if (object)
        ValueObject(object.Get())->SetValue(value);
      else
        object = MakeLanguage(value, false);
      objects.push_back(object);
    }
    // Replaced at the end, because the searches above need the old list.
    m_languages = objects;
  }

  Qel::CPtr<IDocumentTemplate> m_definition;
  Qel::CArray<Qel::CPtr<ILanguage>> m_languages;
};

}  // namespace

// Built on the first call; later calls return the same object, and initialization of a local
// static is safe between threads.
Qel::CPtr<IRecognitionLanguages> GetPredefinedLanguages() {
  static const Qel::CPtr<IRecognitionLanguages> languages = [] {
    Qel::CArray<Qel::CPtr<ILanguage>> objects;
    for (const CFieldLanguage& value : ProjectLanguages()) objects.push_back(MakeLanguage(value, true));
    return CreateRecognitionLanguages(objects);
  }();
  return languages;
}

// Each call makes a separate collection with its own objects, so a language from one cannot be
// committed or deleted through another.
Qel::CPtr<IDefinitionUserLanguages> OpenUserLanguages(IDocumentTemplate* definition) {
  if (!definition) Qel::GenerateInternalError();
  return Qel::MakeObject<CUserLanguageCollection>(definition);
}

bool IsPredefinedLanguageName(const QString& name) {
  for (const CFieldLanguage& l : ProjectLanguages())
    if (l.name.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

CFieldLanguage LanguageValueOf(ILanguage* language) { return ValueObject(language)->GetValue(); }

bool IsPredefinedLanguage(ILanguage* language) { return ValueObject(language)->IsPredefined(); }

}  // namespace FormsController
