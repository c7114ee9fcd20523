#pragma once
// The export types beyond the data and image files, put together: their panes in the export settings dialog
// (database, script, web service), the web service's pages in the export settings wizard, and the runners that
// export a definition's database, script and web-service profiles with the batch's settings.

#include "Dialogs/Export/ExportPanes.h"

#include <functional>
#include <memory>

// A pane around a settings dialog that makes its own child window: the pane holds it, checks it first and saves
// it with itself.
class CHostedExportPane : public CExportOptionsPane {
public:
  using TMakeDialog = std::function<std::unique_ptr<Wex::CDialog>(Wex::HWND parent)>;
  CHostedExportPane(FormsController::IExportOptions& options, const CExportPaneContext& context, TMakeDialog make);
  ~CHostedExportPane() override;

  Wex::CDialog* GetHostedDialog() const { return m_hosted; }

  bool OnInitDialog() override;
  bool ValidateData() override;
  void DoUpdateUI() override;

private:
  TMakeDialog m_make;
  Wex::CDialog* m_hosted = nullptr;
};

// Registers all of the above; called once at start (and by tests that open those dialogs or run those exports).
void RegisterExportTypes();
