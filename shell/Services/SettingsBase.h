#pragma once
// The shell's settings framework: values that know their name and default and are read or written
// against a section given at load time, groups of them under one section, and settings singletons.

#include "QelError.h"
#include "QelGeometry.h"
#include "QelSetup.h"
#include "QelString.h"

#include <map>
#include <memory>
#include <vector>

class IShellSettingValue {
public:
  virtual ~IShellSettingValue() = default;
  virtual void Load(const Qel::CUnicodeString& section) = 0;
  virtual void Save(const Qel::CUnicodeString& section) const = 0;
  virtual void ResetToDefault() = 0;
};

template <class T>
class CShellSettingValue : public IShellSettingValue {
public:
  CShellSettingValue(Qel::CUnicodeString name, T defaultValue)
      : m_name(std::move(name)), m_default(defaultValue), m_value(defaultValue) {}

  void Load(const Qel::CUnicodeString& section) override {
    m_value = Qel::CSetup<T>(section, m_name, m_default, Qel::STT_User).Get();
  }
  void Save(const Qel::CUnicodeString& section) const override {
    Qel::CSetup<T>(section, m_name, m_default, Qel::STT_User).Set(m_value);
  }
  void ResetToDefault() override { m_value = m_default; }

  const Qel::CUnicodeString& GetName() const { return m_name; }
  const T& GetDefault() const { return m_default; }
  const T& Get() const { return m_value; }
  void Set(const T& value) { m_value = value; }
  operator const T&() const { return m_value; }
  CShellSettingValue& operator=(const T& value) {
    m_value = value;
    return *this;
  }

private:
  Qel::CUnicodeString m_name;
  T m_default;
  T m_value;
};

template <class E>
class CShellSettingEnumValue : public IShellSettingValue {
public:
  CShellSettingEnumValue(Qel::CUnicodeString name, E defaultValue, const Qel::CSetupEnumItem* items)
      : m_name(std::move(name)), m_default(int(defaultValue)), m_value(int(defaultValue)), m_items(items) {}

  void Load(const Qel::CUnicodeString& section) override {
    m_value = Qel::CSetupEnum(section, m_name, m_default, m_items, Qel::STT_User).Get();
  }
  void Save(const Qel::CUnicodeString& section) const override {
    Qel::CSetupEnum(section, m_name, m_default, m_items, Qel::STT_User).Set(m_value);
  }
  void ResetToDefault() override { m_value = m_default; }

  const Qel::CUnicodeString& GetName() const { return m_name; }
  E GetDefault() const { return E(m_default); }
  E Get() const { return E(m_value); }
  void Set(E value) { m_value = int(value); }
  operator E() const { return E(m_value); }
  CShellSettingEnumValue& operator=(E value) {
    m_value = int(value);
    return *this;
  }

private:
  Qel::CUnicodeString m_name;
  int m_default;
  int m_value;
  const Qel::CSetupEnumItem* m_items;
};

// Values are owned by whoever adds them (usually a derived group holding them as members).
class CShellSettingsGroup {
public:
  explicit CShellSettingsGroup(Qel::CUnicodeString section) : m_section(std::move(section)) {}
  virtual ~CShellSettingsGroup() = default;
  CShellSettingsGroup(const CShellSettingsGroup&) = delete;
  CShellSettingsGroup& operator=(const CShellSettingsGroup&) = delete;

  void Add(IShellSettingValue& value) { m_values.push_back(&value); }
  void Load() {
    for (IShellSettingValue* value : m_values) value->Load(m_section);
  }
  void Save() const {
    for (IShellSettingValue* value : m_values) value->Save(m_section);
  }
  void ResetToDefault() {
    for (IShellSettingValue* value : m_values) value->ResetToDefault();
  }
  const Qel::CUnicodeString& GetSection() const { return m_section; }

private:
  std::vector<IShellSettingValue*> m_values;
  Qel::CUnicodeString m_section;
};

// At most one instance of T at a time, reachable through Instance().
// The instance is registered as this base and cast to T only when asked for: while the base is made or destroyed,
// T is not (yet, or any longer) there to cast to.
template <class T>
class CSettingsSingleton {
public:
  static T* Instance() { return static_cast<T*>(s_instance); }
  static T& Get() {
    QEL_ASSERT(s_instance != nullptr);
    return *static_cast<T*>(s_instance);
  }

protected:
  CSettingsSingleton() {
    QEL_ASSERT(s_instance == nullptr);
    s_instance = this;
  }
  ~CSettingsSingleton() {
    if (s_instance == this) {
      s_instance = nullptr;
      return;
    }
    // An instance that is not the registered one is an internal error. A destructor cannot let it out, so it
    // is reported here and the run goes on; the registered instance, if any, stays registered.
    try {
      Qel::GenerateInternalError("Frame\\SettingsBase", __LINE__);
    } catch (const Qel::CException& e) {
      e.Warning();
    }
  }
  CSettingsSingleton(const CSettingsSingleton&) = delete;
  CSettingsSingleton& operator=(const CSettingsSingleton&) = delete;

  // The registered instance, or null.
  static inline CSettingsSingleton* s_instance = nullptr;
};

// The program-wide cached setting of a section and name, made on first use and kept for the run, so that
// records of plain fields can be loaded and saved through the object library's cache.
template <class T>
Qel::CCacheSetup<T>& GetCachedSetting(const Qel::CUnicodeString& section, const Qel::CUnicodeString& name,
                                      const T& defaultValue) {
  static std::map<QString, std::unique_ptr<Qel::CCacheSetup<T>>> settings;
  std::lock_guard guard(Qel::GetSetupCacheLock());
  std::unique_ptr<Qel::CCacheSetup<T>>& setting = settings[section.Q() + QChar(0) + name.Q()];
  if (!setting) setting = std::make_unique<Qel::CCacheSetup<T>>(section, name, defaultValue);
  return *setting;
}

// Visitors for settings records whose load and save walk one table of (section, name, field, default), so
// that the two directions can never disagree on names or defaults.
struct CLoadCachedFields {
  template <class T>
  void operator()(const char* section, const char* name, T& field, const T& defaultValue) const {
    field = GetCachedSetting<T>(section, name, defaultValue).Get();
  }
};

struct CSaveCachedFields {
  template <class T>
  void operator()(const char* section, const char* name, const T& field, const T& defaultValue) const {
    GetCachedSetting<T>(section, name, defaultValue).Set(field);
  }
};

// A rebar band's stored position: two numbers and two flags, written "[%d %d %d %d]".
struct CReBarBandPosition {
  int id = 0;
  int width = 0;
  bool visible = false;
  bool lineBreak = false;
  bool operator==(const CReBarBandPosition&) const = default;
};

template <>
struct Qel::CSetupTextForm<CReBarBandPosition> {
  static CUnicodeString ToText(const CReBarBandPosition& v);
  static bool FromText(const CUnicodeString& text, CReBarBandPosition& v);
};

using CReBarBandPositions = Qel::CArray<CReBarBandPosition>;
