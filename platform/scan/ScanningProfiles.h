#pragma once
// Scanning profiles: a named scan source with its settings, kept per user (not in a project).

#include "EngineObjects.h"
#include "ScanManager.h"

namespace FormsController {

// Settings dialog styles: 0 the program's own scan dialog, 1 the source driver's own dialog.
enum TSettingsDialogStyle { SDS_Program = 0, SDS_Source = 1 };

// "Pellomar7Controller.ScanningProfile". A copy (Qel::Duplicate) belongs to no store; copying it back
// (Qel::CopyObject) writes the store's file, and a name taken by another profile is refused.
class IScanningProfile : public IImagesImportProfile {
public:
  virtual int GetSourceType() const = 0;  // ScanManager::TScanSourceType
  virtual int GetSettingsDialogStyle() const = 0;
  virtual void SetSettingsDialogStyle(int style) = 0;
  virtual bool IsSettingsDialogStyleSupported(int style) const = 0;
  virtual bool GetSettingsDialogFlag() const = 0;
  virtual void SetSettingsDialogFlag(bool flag) = 0;
  virtual bool GetSecondOptionFlag() const = 0;
  virtual void SetSecondOptionFlag(bool flag) = 0;
  // SANE sources have no dialog of their own: refused with a message.
  virtual void ShowSourceSettingsDialog() = 0;
  // A copy of the profile's settings; setting copies them in.
  virtual Qel::CPtr<ScanManager::IScanSourceSettings> GetScanSourceSettings() const = 0;
  virtual void SetScanSourceSettings(const Qel::CPtr<ScanManager::IScanSourceSettings>& settings) = 0;
  // The source's defaults, from the scan manager.
  virtual Qel::CPtr<ScanManager::IScanSourceSettings> CreateScanSourceSettings() const = 0;
  virtual Qel::CPtr<ScanManager::IScanSourceCapabilities> GetSourceCapabilities() const = 0;
  // Copying the options in (the profile's own objects take the values), written at once.
  virtual void SetImageLoadingOptions(const Qel::CPtr<IImageLoadingOptions>& options) = 0;
  virtual void SetImageGroupingOptions(const Qel::CPtr<IImageGroupingOptions>& options) = 0;
};

// "Pellomar7Controller.ScanningProfiles". Every instance shows the same profile objects; each change is
// written to the user's profile file at once.
class IScanningProfiles : public virtual Qel::IObject {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<IScanningProfile> GetAt(int index) const = 0;
  virtual Qel::CPtr<IScanningProfile> CopyProfile(const Qel::CUnicodeString& name,
                                                  const Qel::CPtr<IScanningProfile>& source) = 0;
  virtual Qel::CPtr<IScanningProfile> AddProfile(const Qel::CUnicodeString& name, const Qel::CUnicodeString& sourceName,
                                                 int sourceType) = 0;
  virtual void DeleteProfile(const Qel::CPtr<IScanningProfile>& profile) = 0;
};

// Registers "Pellomar7Controller.ScanningProfiles" (and the scan manager's classes).
// How many profiles a profile file's bytes hold, read as the list is read at its first use (nothing kept); a file
// that is none of ours raises MSG_SCN_PROFILES_UNREADABLE naming the path.
int CountScanningProfilesOf(const QByteArray& bytes, const QString& path);
void RegisterScanningProfileClasses();
// The file the profiles are kept in: beside the user's settings file.
QString ScanningProfilesFile();

}  // namespace FormsController
