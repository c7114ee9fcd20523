#pragma once
// The Export page of picture fields: for every selected picture field at once, the file format, colour, quality
// (which becomes a compression code), an optional change of resolution and the template of the exported file's
// name, edited in the file naming dialog. A value on which the fields disagree stays as each field has it.

#include "Dialogs/Settings/SettingsPage.h"
#include "EngineDefinitions.h"
#include "EnginePictureExport.h"
#include "ExportOptions.h"

#include <QStringList>
#include <vector>

void RegisterPictureFieldExportPage();

// One row of the format list: its code, the compression it is saved with, the colours and qualities it offers.
struct CPictureExportFormat {
  int code;
  const char* textKey;
  int compression;
  std::vector<int> colours;    // colour type codes, in list order
  std::vector<int> qualities;  // quality values, in list order
};
const std::vector<CPictureExportFormat>& PictureExportFormats();

// The stored template with its index tag written bare and the names the tag lists; a tag written with ":" and no
// name, or without its closing character, is no tag (tagFound false).
struct CPictureIndexTag {
  bool tagFound = false;
  QString bareTemplate;
  QStringList names;
};
CPictureIndexTag SplitPictureIndexTag(const QString& stored);
// The template to store: each bare index tag written with the names (an empty list gives the tag with ":" only).
QString JoinPictureIndexTag(const QString& bareTemplate, const QStringList& names);

class CPictureFieldExportPage : public CSettingsItemPage<FormsController::ITemplateNode> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_FORMAT = 1618,
    IDC_QUALITY = 1619,
    IDC_COLOUR = 1620,
    IDC_CHANGE_RESOLUTION = 1621,
    IDC_RESOLUTION = 1622,
    IDC_FILE_NAME = 2199,
    IDC_FILE_NAMING = 2198,
  };
  CPictureFieldExportPage();

  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override;
  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::ITemplateNode* field) override;
  bool OnInitDialog() override;
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  bool Apply() override;

  void OnFormatChosen();
  void OnColourChosen();
  void OnFileNaming();
  // The template as the file naming dialog leaves it (names of index fields in the tag).
  void TakeFileNaming(FormsController::IFileNamingOptions& naming);
  // The naming options the dialog opens on, made from the page's template.
  Qel::CPtr<FormsController::IFileNamingOptions> MakeFileNaming() const;

  const FormsController::CPictureExportSettings& GetValues() const { return m_values; }
  const QString& GetTemplate() const { return m_values.fileNameTemplate; }
  bool IsTemplateDefined() const { return m_templateDefined; }

private:
  void FillForFormat(int row);
  void ApplyTifColourRule();
  int SelectedData(Wex::UINT id) const;

  FormsController::CPictureExportSettings m_values;
  bool m_formatDefined = true, m_colourDefined = true, m_compressionDefined = true, m_qualityDefined = true;
  bool m_changeResolution = false, m_changeDefined = true, m_resolutionDefined = true;
  bool m_templateDefined = true;
};
