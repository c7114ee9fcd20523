#pragma once
// A database connection string in the "Name=Value;Name=Value" form the program has always stored.
//
// "Provider" names the Qt SQL driver (QSQLITE, QPSQL, QODBC). A password is never kept in a stored
// string: "Password Key" names the keyring entry that holds it instead (see CKeyring).

#include "QelString.h"

#include <utility>
#include <vector>

class CConnectionString {
public:
  CConnectionString() = default;
  // Raises ERR_SH_BAD_CONNECTION_STRING for text that is not a list of "Name=Value" pairs.
  explicit CConnectionString(const Qel::CUnicodeString& text);

  // Names compare without regard to case; the synonyms of a value ("PWD" for "Password") are one name.
  bool Has(const Qel::CUnicodeString& name) const;
  Qel::CUnicodeString Get(const Qel::CUnicodeString& name) const;
  void Set(const Qel::CUnicodeString& name, const Qel::CUnicodeString& value);
  void Remove(const Qel::CUnicodeString& name);

  bool HasPassword() const { return Has(Password); }
  Qel::CUnicodeString GetPassword() const { return Get(Password); }
  Qel::CUnicodeString GetPasswordKey() const { return Get(PasswordKey); }

  // The text again, values quoted where they need it.
  Qel::CUnicodeString GetText() const;
  // The text with the password replaced by asterisks, for messages and logs.
  Qel::CUnicodeString GetDisplayText() const;
  // Everything that says where the connection goes and as whom, without any password: the same for
  // strings that differ only in spelling of names, order or password.
  Qel::CUnicodeString GetTarget() const;
  // The keyring key for the password of this string's target. A key that a string names is honoured
  // only when it matches its target, so that a foreign string cannot send a kept password elsewhere.
  Qel::CUnicodeString MakePasswordKey() const;

  const std::vector<std::pair<Qel::CUnicodeString, Qel::CUnicodeString>>& Pairs() const { return m_pairs; }

  static constexpr const char* Provider = "Provider";
  static constexpr const char* Password = "Password";
  static constexpr const char* PasswordKey = "Password Key";

private:
  int find(const Qel::CUnicodeString& name) const;
  std::vector<std::pair<Qel::CUnicodeString, Qel::CUnicodeString>> m_pairs;
};
