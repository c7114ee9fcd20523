#pragma once
// Which of the four file layouts wrote a file export's settings, and which naming view each naming dialog showed
// last. The exporter obeys the options' own settings (folder, template, existing-file action, grouping); the
// target only lets the settings dialogs show them again as they were chosen. Export options carry it in their
// property bag under "ExportTargetProperty".

#include "ExportOptions.h"

namespace FormsController {

inline constexpr const char* ExportTargetClassName = "ExportTarget";
inline constexpr const char* ExportTargetPropertyName = "ExportTargetProperty";

// CExportTarget::Kind.
enum TExportTargetKind { ETK_OneFile = 0, ETK_SeparateFiles = 1, ETK_HotFolder = 2, ETK_Template = 3 };
// CExportTarget::DataNamingView, ImageNamingView.
enum TNamingView { ENV_Simple = 0, ENV_Advanced = 1 };

class CExportTarget : public virtual Qel::IObject {
public:
  Qel::CUnicodeString GetClassName() const override { return ExportTargetClassName; }
  // Version (4 bytes, little-endian), then the kind and the two views as small values. A stored kind or view
  // outside its range loads as the template layout and the advanced view: settings from elsewhere never make
  // the dialogs show a layout that does not exist.
  void Serialize(Qel::CArchive& archive) override;

  int Kind = ETK_Template;
  int DataNamingView = ENV_Advanced;
  int ImageNamingView = ENV_Advanced;
  int Version = 1;
};

void RegisterExportTargetClass();
Qel::CPtr<CExportTarget> CreateExportTarget();

// The target the options carry (a copy), or null when they carry none.
Qel::CPtr<CExportTarget> GetExportTargetProperty(IExportOptions& options);
void SetExportTargetProperty(IExportOptions& options, const CExportTarget& target);
// A new target of the kind, stored in the options.
void SetExportTargetKind(IExportOptions& options, int kind);
// The target that settings without one were written by: hot folder, one file, separate files or template
// (with the simple naming view where it can show the template).
Qel::CPtr<CExportTarget> DeriveExportTarget(IFileExportOptions& options);
// The options' target, else the derived one.
Qel::CPtr<CExportTarget> GetOrDeriveExportTarget(IFileExportOptions& options);

}  // namespace FormsController
