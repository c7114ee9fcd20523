#pragma once
// The four ways a file export lays out its files: all documents into one file (appended to), a file per
// document (a name given twice takes a suffix), the hot folder's structure recreated, or names built from a
// template. Each layout has a small child dialog that edits the settings the exporter obeys (folder, naming
// template, existing-file action, grouping) and records which layout wrote them in the export target. The export
// settings dialog shows one of them under its layout list and replaces it when another layout is picked.

#include "EngineDefinitions.h"
#include "ExportOptions.h"
#include "ExportTarget.h"
#include "WexDialog.h"

#include <functional>

class QComboBox;

namespace ExportSettings {

// The mode value of the export settings dialog that means a quick export: the output path comes from the quick
// export's destination and the layouts edit the file name only.
inline constexpr int kQuickExportMode = 2;

// A change from one of the three fixed layouts to the template layout: the template layout then starts from what
// the old layout wrote instead of its defaults, and nobody is asked.
bool IsSwitchToTemplateLayout(int oldKind, int newKind);

// What a one-file or separate-files path may not hold, as the refusal names them: ": * ? \" < > |", and in a quick
// export also the folder separator.
QString ForbiddenFileNameCharacters(bool quickExport);

// The default folder and name of a layout that starts afresh: below the user's documents folder, named for data
// or image exports.
QString DefaultLayoutFolder(const FormsController::IFileExportOptions& options);
QString DefaultLayoutPrefix(const FormsController::IFileExportOptions& options);

// Lets the dropped list of layouts show its widest entry whole, and shows `kind` in it without announcing a change.
void ShowLayoutChoice(QComboBox* layouts, int kind);

// One layout's child dialog. Enter and Escape belong to the dialog that hosts it.
class CFileLayoutDialog : public Wex::CDialog {
public:
  CFileLayoutDialog(const Qel::CUnicodeString& templateKey, FormsController::IFileExportOptions* options,
                    bool useDefaults, int mode);
  // Creates the window as a child of the host; its settings are loaded at once.
  Wex::HWND CreateChild(Wex::HWND parent);
  void OnOK() override {}
  void OnCancel() override {}
  // A part of a pane or a wizard page: Return and Escape belong to the window that holds it.
  bool PreTranslateMessage(Wex::MSG*) override { return false; }
  virtual int GetKind() const = 0;

protected:
  bool QuickExport() const { return m_mode == kQuickExportMode; }
  // The folder browser over the typed folder (empty when it does not exist); the chosen folder goes into the edit.
  void BrowseFolder(Wex::UINT editId);
  // The file chooser for a path edit, filtered to the data format's extension.
  void BrowseFile(Wex::UINT editId, bool rebuildName);
  // The checks of a path that names the file(s): a name part, no forbidden character.
  void CheckPathText(Wex::CDataExchange& dx, Wex::UINT editId);
  void CheckFolderText(Wex::CDataExchange& dx, Wex::UINT editId);

  Qel::CPtr<FormsController::IFileExportOptions> m_options;
  bool m_useDefaults;
  int m_mode;
  QString m_formatName;
  QString m_extension;
};

}  // namespace ExportSettings

class CDataExportToOneFileDialog : public ExportSettings::CFileLayoutDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_PATH = 2316, IDC_BROWSE = 1451 };
  CDataExportToOneFileDialog(FormsController::IFileExportOptions* options, bool useDefaults, int mode);
  int GetKind() const override { return FormsController::ETK_OneFile; }
  // The data format's name and extension, for the file chooser's filter.
  void SetFileFormat(const QString& description, const QString& extension);
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;

private:
  void OnBrowse() { BrowseFile(IDC_PATH, false); }
};

class CDataExportAsSeparateFilesDialog : public ExportSettings::CFileLayoutDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_PATH = 2316, IDC_BATCH_SUBFOLDER = 2317, IDC_SAMPLE = 2334, IDC_BROWSE = 1451 };
  CDataExportAsSeparateFilesDialog(FormsController::IFileExportOptions* options, bool useDefaults, int mode);
  int GetKind() const override { return FormsController::ETK_SeparateFiles; }
  void SetFileFormat(const QString& description, const QString& extension);
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;

private:
  void OnBrowse() { BrowseFile(IDC_PATH, true); }
};

class CDataExportRecreateHotFolderDialog : public ExportSettings::CFileLayoutDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_FOLDER = 2318, IDC_BROWSE = 1451 };
  CDataExportRecreateHotFolderDialog(FormsController::IFileExportOptions* options, bool useDefaults, int mode);
  int GetKind() const override { return FormsController::ETK_HotFolder; }
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;

private:
  void OnBrowse() { BrowseFolder(IDC_FOLDER); }
};

class CDataExportUsingTemplateDialog : public ExportSettings::CFileLayoutDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_FOLDER = 2318,
    IDC_TEMPLATE = 2319,
    IDC_OPTIONS = 2320,
    IDC_EXISTING_FILE = 2321,
    IDC_BROWSE = 1451
  };
  // target: the host's own export target, shared (the naming dialog's view is kept in it); definition: the one
  // whose fields index tags may name, none for all of the project's.
  CDataExportUsingTemplateDialog(FormsController::IFileExportOptions* options, FormsController::CExportTarget* target,
                                 bool useDefaults, int mode, FormsController::IDocumentTemplate* definition);
  int GetKind() const override { return FormsController::ETK_Template; }
  int GetSelectedExistingFileAction() const;
  // Called when the user picks another existing-file action (the image-file pane offers only multi-page formats
  // for adding to the end of a file).
  void SetExistingFileActionListener(std::function<void()> listener) { m_actionListener = std::move(listener); }
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  // The file naming dialog over the typed template; after OK the edit shows its template.
  void EditFileNamingOptions();

private:
  void OnBrowse() { BrowseFolder(IDC_FOLDER); }
  void OnExistingFileActionChanged() {
    if (m_actionListener) m_actionListener();
  }

  std::function<void()> m_actionListener;

  Qel::CPtr<FormsController::CExportTarget> m_target;
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  Qel::CPtr<FormsController::IFileNamingOptions> m_naming;
  // The existing-file action the options had when loaded: while it stays, so does their file grouping, which this
  // layout does not show (a stored "one file, numbered anew" keeps its one file).
  int m_loadedAction = -1;
};
