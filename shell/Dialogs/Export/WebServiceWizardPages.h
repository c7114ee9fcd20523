#pragma once
// The export settings wizard's pages of a web-service profile: the library page (server, library, folder, content
// type, field mapping; the options pane's behaviour without its documents and files) and the images page
// (redaction and file naming). The wizard's image format page follows them.

#include "Dialogs/Export/ExportWizard.h"
#include "Dialogs/Export/WebServiceOptions.h"
#include "WexDialog.h"

#include <memory>

class CSharePointPage : public ExportSettings::CExportWizardPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CSharePointPage(FormsController::ISharePointExportOptions* options, FormsController::IDocumentTemplate* definition);
  ~CSharePointPage() override;
  static constexpr const char* HeaderTitleKey = "MSG_SH_SHAREPOINT_EXPORT_WIZARD_PAGE_TITLE";
  ExportSettings::CWebServiceTarget& Target() { return *m_target; }

  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  virtual void BrowseFolder() { m_target->BrowseFolder(); }
  virtual void OnLibraryChanged() { m_target->OnLibraryChanged(); }
  void OnFieldsMapping() { m_target->OnFieldsMapping(); }
  void OnAdvanced() { m_target->OnAdvanced(); }
  void OnConnect() { m_target->OnConnect(); }
  void OnContentTypeChanged() { m_target->UpdateUI(); }

private:
  std::unique_ptr<ExportSettings::CWebServiceTarget> m_target;
};

class CSharePointImagesPage : public ExportSettings::CExportWizardPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_REDACT = 2222, IDC_REDACT_FIELDS = 2223, IDC_NAMING = 2027, IDC_TEMPLATE = 1561 };
  CSharePointImagesPage(FormsController::ISharePointExportOptions* options,
                        FormsController::IDocumentTemplate* definition);
  ~CSharePointImagesPage() override;
  static constexpr const char* HeaderTitleKey = "MSG_SH_IMAGES_EXPORT_TO_SHAREPOINT_WIZARD_TITLE";

  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  void OnFileNaming();
  void OnRedactionFields();

private:
  Qel::CPtr<FormsController::ISharePointExportOptions> m_options;
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  Qel::CPtr<FormsController::CExportTarget> m_exportTarget;
};
