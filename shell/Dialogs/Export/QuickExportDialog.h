#pragma once
// Where a quick export of a batch goes: the folder, the file type (a data format, or an image format with PDF and
// PDF/A as two rows) and the file name, a plain name or a template with tags; Settings... opens the full export
// settings over the same options. Works on a copy of the options; after OK GetOptions holds the result.

#include "EngineDefinitions.h"
#include "ExportOptions.h"
#include "WexDialog.h"

#include <QDir>
#include <QString>
#include <vector>

class CFileExportDestinationDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_FOLDER_LABEL = 1091,
    IDC_TYPE_LABEL = 1089,
    IDC_NAME_LABEL = 1090,
    IDC_FOLDER = 1137,
    IDC_BROWSE = 1138,
    IDC_FILE_TYPE = 1136,
    IDC_FILE_NAME = 1152,
    IDC_SETTINGS = 1456,
  };
  // projectFolder: where a relative export folder lies (empty: nowhere on this machine); definitions: the
  // project's, into which the settings dialog may save the settings (may be null).
  CFileExportDestinationDialog(Wex::HWND parent, FormsController::IFileExportOptions* options,
                               const QString& projectFolder, FormsController::IDocumentTemplatesDB* definitions,
                               bool images);
  ~CFileExportDestinationDialog() override;

  int DoModal() { return Wex::CDialog::DoModal(m_parent); }
  Qel::CPtr<FormsController::IFileExportOptions> GetOptions() const { return m_options; }
  // The rows of the file-type list: data formats, or the rows of the image format table.
  const std::vector<int>& GetRows() const { return m_rows; }
  // The folder the dialog opened in.
  QString GetInitialFolder() const { return m_initialFolder; }
  // Before DoModal: where the export goes when the user answers No to making a folder that is not there.
  void SetDocumentsFolder(const QString& folder) { m_documentsFolder = QDir::cleanPath(folder); }
  // After OK: the chosen folder that is not there yet and that the user agreed to have made; whoever runs the
  // export makes it (nothing is made for a dialog that may still be cancelled).
  QString GetFolderToBeMade() const { return m_folderToBeMade; }

  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void OnOK() override;
  void OnSettings();

private:
  void OnBrowse();
  // The row chosen in the file-type list, written into the options: another data format starts from its own
  // encoding without mappings; another image format from its row's compression, grouping and grey colour; PDF
  // and PDF/A differ only in the flag.
  void ApplyChosenFileType();
  // Why the typed name is refused (empty: it is not): empty (unless allowed), or no name or template a file may
  // have.
  QString NameProblem(bool allowEmpty) const;
  // Whether the typed name with the folder names a file there already (a name with a tag never does).
  bool NamesExistingFile(QString* path = nullptr) const;
  void SaveName();
  QString FolderTyped() const;
  // Asks whether a typed folder that is not there is to be made (Yes), replaced by the documents folder (No) or
  // chosen again (Cancel: false).
  bool ConfirmFolder();
  int RowOf() const;

  Wex::HWND m_parent;
  QString m_folderToBeMade;
  QString m_documentsFolder;
  Qel::CPtr<FormsController::IFileExportOptions> m_options;
  QString m_projectFolder;
  Qel::CPtr<FormsController::IDocumentTemplatesDB> m_definitions;
  bool m_images;
  std::vector<int> m_rows;
  QString m_initialFolder;
};
