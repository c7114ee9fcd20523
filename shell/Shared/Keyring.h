#pragma once
// Passwords kept in the desktop keyring (the Secret Service: GNOME Keyring, KWallet), never in files.

#include "QelError.h"

#include <functional>
#include <optional>

class CConnectionString;

// Asks the person for a password that the keyring cannot give. `reason` says why (keyring missing,
// entry missing) and `target` where the password is for (no secrets in it). Returns false when the
// person declines.
using TPasswordPrompt =
    std::function<bool(const Qel::CError& reason, const Qel::CUnicodeString& target, Qel::CUnicodeString& password)>;

class CKeyring {
public:
  // Whether a keyring service answers on this session.
  static bool IsAvailable();
  // The password kept under the key; nothing when there is no such entry.
  // Raises ERR_SH_KEYRING_UNAVAILABLE when no keyring service runs, ERR_SH_KEYRING_FAILED otherwise.
  static std::optional<Qel::CUnicodeString> ReadPassword(const Qel::CUnicodeString& key);
  static void WritePassword(const Qel::CUnicodeString& key, const Qel::CUnicodeString& password);
  // Removing an entry that is not there is no error.
  static void DeletePassword(const Qel::CUnicodeString& key);

  // Puts the password that a "Password Key" names back into the string. When the keyring cannot give
  // it, the prompt is asked with the reason; without a prompt the reason is raised, and a declined
  // prompt is a silent cancel. A key that does not belong to the string's target is not read.
  static void ResolvePassword(CConnectionString& connection, const TPasswordPrompt& prompt);

  // The keyring's service name of this program's entries.
  static const char* ServiceName();
};
