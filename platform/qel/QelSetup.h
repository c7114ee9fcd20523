#pragma once
// Settings: named values under the application's registry root, kept in INI files.
//
// The registry root ("Software\Orvyn\Quorvant\9.0") is one INI file per scope:
// - user scope (1): <XDG config folder>/<first name after "Software">/<other names joined by "-">.ini,
//   for the default root ~/.config/Orvyn/Quorvant-9.0.ini;
// - machine scope (0, and 2 for absolute keys): an INI file of the installation, by default the same file
//   name beside the executable; the program only reads it (the installation writes it).
// A key path keeps its names; "\" (and "/") separate its groups, empty names are dropped, so that
// "\Shell\Options\" and "Shell\Options" are the same key. Names are case-sensitive, except that an absolute
// path names the registry root in any case ("SOFTWARE\Orvyn\...").
//
// Every value is stored as text. Text forms: bool "1"/"0" ("true"/"false" are read too); integers in
// decimal; colours (unsigned, 0x00BBGGRR) in decimal; rational "n/d"; rectangle "left top right bottom"
// (four decimal numbers separated by single blanks); an enumeration by its item name. A missing value or
// one whose text does not parse reads as the setting's default.

#include "QelContainers.h"
#include "QelGeometry.h"
#include "QelString.h"

#include <QByteArray>
#include <QColor>
#include <QVariant>
#include <concepts>
#include <limits>
#include <mutex>
#include <type_traits>

namespace Qel {

enum TSetupType {
  STT_Machine = 0,             // section below the registry root, machine-wide
  STT_User = 1,                // section below the registry root, current user
  STT_MachineAbsoluteKey = 2,  // an absolute key path of the machine-wide part
};

// ---- where the settings live
// Sets the registry root; the user file follows it. "Software\Orvyn\Quorvant\9.0" until set.
void SetRegistryRoot(const CUnicodeString& root);
CUnicodeString GetRegistryRoot();
// The key of the current user's settings of the application: the registry root.
CUnicodeString GetUserRegistrySection();
// The INI files of the two scopes; an empty path restores the default one.
void SetUserSettingsFile(const CUnicodeString& path);
// Writes changed settings to their file now (they are otherwise written at the next turn of the event loop,
// and at exit); a failure raises CFileException.
void FlushSettings();
CUnicodeString GetUserSettingsFile();
void SetMachineSettingsFile(const CUnicodeString& path);
CUnicodeString GetMachineSettingsFile();

// ---- stored texts, as the setting templates use them
// A section of scope 0 or 1 is relative to the registry root; one of scope 2 is an absolute key path.
bool ReadSetupText(TSetupType type, const CUnicodeString& section, const CUnicodeString& name, CUnicodeString& text);
// Writes and syncs the text; the machine-wide scopes are read-only (CFileException).
void WriteSetupText(TSetupType type, const CUnicodeString& section, const CUnicodeString& name,
                    const CUnicodeString& text);
// The one lock of every cached setting.
std::recursive_mutex& GetSetupCacheLock();
// Changes when the settings file or the registry root changes, so that cached settings read again.
uint64_t GetSetupGeneration();

// ---- text forms; the program adds its own types by specialising CSetupTextForm
template <class T, class = void>
struct CSetupTextForm;

// Strict decimal without a sign; no overflow.
bool ParseSetupUnsigned(const CUnicodeString& text, uint64_t& v);

template <>
struct CSetupTextForm<bool> {
  static CUnicodeString ToText(bool v) { return v ? "1" : "0"; }
  static bool FromText(const CUnicodeString& text, bool& v);
};

template <class T>
struct CSetupTextForm<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static CUnicodeString ToText(T v) {
    if constexpr (std::is_signed_v<T>)
      return CUnicodeString::FromInt(int64_t(v));
    else
      return CUnicodeString::FromUInt(uint64_t(v));
  }
  static bool FromText(const CUnicodeString& text, T& v) {
    if constexpr (std::is_signed_v<T>) {
      int64_t n = 0;
      if (!text.Value(n) || n < int64_t(std::numeric_limits<T>::min()) || n > int64_t(std::numeric_limits<T>::max()))
        return false;
      v = T(n);
    } else {
      uint64_t n = 0;
      if (!ParseSetupUnsigned(text, n) || n > uint64_t(std::numeric_limits<T>::max())) return false;
      v = T(n);
    }
    return true;
  }
};

template <>
struct CSetupTextForm<CUnicodeString> {
  static CUnicodeString ToText(const CUnicodeString& v) { return v; }
  static bool FromText(const CUnicodeString& text, CUnicodeString& v) {
    v = text;
    return true;
  }
};

template <>
struct CSetupTextForm<rational> {
  static CUnicodeString ToText(const rational& v);
  static bool FromText(const CUnicodeString& text, rational& v);
};

template <>
struct CSetupTextForm<CRect> {
  static CUnicodeString ToText(const CRect& v);
  static bool FromText(const CUnicodeString& text, CRect& v);
};

// ---- a setting read and written at each use
template <class T, class Form = CSetupTextForm<T>>
class CBasicSetup {
public:
  CBasicSetup(CUnicodeString section, CUnicodeString name, T defaultValue, TSetupType type = STT_User,
              Form form = Form())
      : m_section(std::move(section)),
        m_name(std::move(name)),
        m_default(std::move(defaultValue)),
        m_type(type),
        m_form(std::move(form)) {}
  virtual ~CBasicSetup() = default;

  virtual T Get() const { return Read(); }
  virtual void Set(const T& value) { Write(value); }
  operator T() const { return Get(); }

  const CUnicodeString& GetSection() const { return m_section; }
  const CUnicodeString& GetName() const { return m_name; }
  const T& GetDefault() const { return m_default; }
  TSetupType GetType() const { return m_type; }

protected:
  T Read() const {
    CUnicodeString text;
    T value{};
    if (ReadSetupText(m_type, m_section, m_name, text) && m_form.FromText(text, value)) return value;
    return m_default;
  }
  void Write(const T& value) const { WriteSetupText(m_type, m_section, m_name, m_form.ToText(value)); }

private:
  CUnicodeString m_section;
  CUnicodeString m_name;
  T m_default;
  TSetupType m_type;
  Form m_form;
};

// ---- a setting read from the store once; later reads answer from the object, writes write through
template <class T, class Form = CSetupTextForm<T>>
class CBasicCacheSetup : public CBasicSetup<T, Form> {
public:
  using CBasicSetup<T, Form>::CBasicSetup;

  T Get() const override {
    std::lock_guard guard(GetSetupCacheLock());
    const uint64_t generation = GetSetupGeneration();
    if (m_generation != generation) {
      m_value = this->Read();
      m_generation = generation;
    }
    return m_value;
  }
  void Set(const T& value) override {
    std::lock_guard guard(GetSetupCacheLock());
    this->Write(value);
    m_value = value;
    m_generation = GetSetupGeneration();
  }
  CBasicCacheSetup& operator=(const T& value) {
    Set(value);
    return *this;
  }

private:
  mutable T m_value{};
  // 0: never read.
  mutable uint64_t m_generation = 0;
};

template <class T>
class CSetup : public CBasicSetup<T> {
public:
  using CBasicSetup<T>::CBasicSetup;
  CSetup& operator=(const T& value) {
    this->Set(value);
    return *this;
  }
};

template <class T>
class CCacheSetup : public CBasicCacheSetup<T> {
public:
  using CBasicCacheSetup<T>::CBasicCacheSetup;
  using CBasicCacheSetup<T>::operator=;
};

// A colour (0x00BBGGRR) with conversions to Qt's colour.
class CCacheSetupColor : public CCacheSetup<uint32_t> {
public:
  using CCacheSetup<uint32_t>::CCacheSetup;
  QColor GetColor() const { return FromColorRef(Get()); }
  void SetColor(const QColor& color) { Set(ToColorRef(color)); }
  static QColor FromColorRef(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
  static uint32_t ToColorRef(const QColor& c) {
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
  }
};

// ---- enumerations: a table of value and name pairs ending with an empty (or null) name
struct CSetupEnumItem {
  int value;
  const char* name;
};

class CSetupEnumForm {
public:
  explicit CSetupEnumForm(const CSetupEnumItem* items = nullptr) : m_items(items) {}
  // A value missing from the table is a broken invariant of the caller.
  CUnicodeString ToText(int value) const;
  // Names compare ignoring case; an unknown name does not parse.
  bool FromText(const CUnicodeString& text, int& value) const;

private:
  const CSetupEnumItem* m_items;
};

class CSetupEnum : public CBasicSetup<int, CSetupEnumForm> {
public:
  CSetupEnum(CUnicodeString section, CUnicodeString name, int defaultValue, const CSetupEnumItem* items,
             TSetupType type = STT_User)
      : CBasicSetup(std::move(section), std::move(name), defaultValue, type, CSetupEnumForm(items)) {}
  CSetupEnum& operator=(int value) {
    Set(value);
    return *this;
  }
};

class CCacheSetupEnum : public CBasicCacheSetup<int, CSetupEnumForm> {
public:
  CCacheSetupEnum(CUnicodeString section, CUnicodeString name, int defaultValue, const CSetupEnumItem* items,
                  TSetupType type = STT_User)
      : CBasicCacheSetup(std::move(section), std::move(name), defaultValue, type, CSetupEnumForm(items)) {}
  using CBasicCacheSetup::operator=;
};

// ---- lists: CSetupArray<T> holds a CArray<T>; CSetupArray<SomeList> with a list type holds that list
template <class T>
struct CSetupListOf {
  using List = CArray<T>;
  using Element = T;
};
template <class T>
requires requires { typename T::value_type; } &&(!std::is_same_v<T, CUnicodeString>)struct CSetupListOf<T> {
  using List = T;
  using Element = typename T::value_type;
};

// Splits a stored list text into element texts: "\" takes the next character literally, every other ","
// ends an element. An empty text is no element; a trailing lone "\" makes the text unreadable (false).
bool SplitSetupList(const CUnicodeString& text, CArray<CUnicodeString>& elements);
// Trims every element text, puts "\" before each "," and "\", and joins them with ",".
CUnicodeString JoinSetupList(const CArray<CUnicodeString>& elements);

template <class T, class ElementForm = CSetupTextForm<typename CSetupListOf<T>::Element>>
class CSetupListForm {
public:
  using List = typename CSetupListOf<T>::List;
  using Element = typename CSetupListOf<T>::Element;
  CUnicodeString ToText(const List& list) const {
    CArray<CUnicodeString> texts;
    for (const Element& e : list) texts.push_back(m_form.ToText(e));
    return JoinSetupList(texts);
  }
  // One element that does not parse makes the whole list unreadable, so that it reads as the default.
  bool FromText(const CUnicodeString& text, List& list) const {
    CArray<CUnicodeString> texts;
    if (!SplitSetupList(text, texts)) return false;
    List result;
    for (const CUnicodeString& t : texts) {
      Element e{};
      if (!m_form.FromText(t, e)) return false;
      result.push_back(std::move(e));
    }
    list = std::move(result);
    return true;
  }

private:
  ElementForm m_form;
};

// A list reads as empty when missing or unreadable.
template <class T>
class CSetupArray : public CBasicSetup<typename CSetupListOf<T>::List, CSetupListForm<T>> {
public:
  using List = typename CSetupListOf<T>::List;
  CSetupArray(CUnicodeString section, CUnicodeString name, TSetupType type = STT_User)
      : CBasicSetup<List, CSetupListForm<T>>(std::move(section), std::move(name), List(), type) {}
  CSetupArray& operator=(const List& value) {
    this->Set(value);
    return *this;
  }
};

template <class T>
class CCacheSetupArray : public CBasicCacheSetup<typename CSetupListOf<T>::List, CSetupListForm<T>> {
public:
  using List = typename CSetupListOf<T>::List;
  CCacheSetupArray(CUnicodeString section, CUnicodeString name, TSetupType type = STT_User)
      : CBasicCacheSetup<List, CSetupListForm<T>>(std::move(section), std::move(name), List(), type) {}
  CCacheSetupArray& operator=(const List& value) {
    this->Set(value);
    return *this;
  }
};

// ---- direct access to a key, for code that works with the registry itself
//
// A key exists while it holds a value or a sub-key. Integer values are stored as decimal text, binary
// values as Qt's byte-array form; a text value's size is its UTF-16 bytes with the terminating zero.
class CRegistryKey {
public:
  CRegistryKey() = default;
  // Opens an absolute key path ("Software\Orvyn\Quorvant\9.0\Shell\...") of the user's (STT_User) or the
  // machine's part; false when the key does not exist (and create is not asked for).
  bool Open(TSetupType type, const CUnicodeString& path, bool create = false);
  void Close() { m_open = false; }
  bool IsOpen() const { return m_open; }
  TSetupType GetType() const { return m_type; }
  const CUnicodeString& GetPath() const { return m_path; }

  bool QueryStringValue(const CUnicodeString& name, CUnicodeString& value) const;
  void SetStringValue(const CUnicodeString& name, const CUnicodeString& value);
  bool QueryIntValue(const CUnicodeString& name, int32_t& value) const;
  void SetIntValue(const CUnicodeString& name, int32_t value);
  bool QueryBinaryValue(const CUnicodeString& name, QByteArray& value) const;
  void SetBinaryValue(const CUnicodeString& name, const QByteArray& value);
  // Bytes of the value, or -1 when it does not exist.
  int QueryValueSize(const CUnicodeString& name) const;
  // Names in the order the store keeps them (sorted).
  CArray<CUnicodeString> GetSubKeyNames() const;
  CArray<CUnicodeString> GetValueNames() const;
  // False when there was nothing to delete.
  bool DeleteValue(const CUnicodeString& name);
  // Deletes a sub-key with everything below it.
  bool DeleteSubKey(const CUnicodeString& name);
  // Deletes a key by absolute path with everything below it.
  static bool DeleteKey(TSetupType type, const CUnicodeString& path);

private:
  void CheckOpen() const;
  QVariant ReadValue(const CUnicodeString& name) const;
  void WriteValue(const CUnicodeString& name, const QVariant& value);
  TSetupType m_type = STT_User;
  CUnicodeString m_path;
  QString m_group;
  bool m_open = false;
};

}  // namespace Qel
