/*
 * Picks the records inside CShellSettings while an instance exists, and function-local ones
 * otherwise. The choice is made at each call, so a reference kept from an earlier call does not
 * follow a change.
 */
#include "Services/VerificationSettingsAccess.h"

#include "Services/ShellSettings.h"

CVerificationShellSettings& VerificationSettings() {
  if (CShellSettings* settings = CShellSettings::Instance()) return settings->m_verificationSettings;
  static CVerificationShellSettings standalone;
  return standalone;
}

CVerificationColorScheme& VerificationColors() {
  if (CShellSettings* settings = CShellSettings::Instance()) return settings->m_verificationColorScheme;
  static CVerificationColorScheme standalone;
  return standalone;
}
