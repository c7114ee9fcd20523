#pragma once
// The view settings of the program: created and loaded at start-up, read and changed in memory by the
// windows, saved once at exit. It creates the settings groups of the box views, the document editor and
// the mark colours, and holds the records of the main frame, the verification windows and the definition
// editor window.

#include "Services/BoxViewSettings.h"
#include "Services/DocumentEditorSettings.h"
#include "Services/MarkColorSettings.h"
#include "Services/PredefinedColumns.h"
#include "Services/SettingsBase.h"
#include "Services/VerificationShellSettings.h"

#include <climits>
#include <memory>

// The rectangle that lets the window system place a new window (CW_USEDEFAULT in its left and top).
inline constexpr Qel::CRect DefaultWindowRect{INT_MIN, INT_MIN, 0, 0};
inline bool IsDefaultWindowRect(const Qel::CRect& rect) { return rect.left == INT_MIN && rect.top == INT_MIN; }

// ShowWindow commands that the frames store.
enum TShowCommand {
  SHOW_Normal = 1,
  SHOW_Minimized = 2,
  SHOW_Maximized = 3,
};

// The main frame's record, section "Shell\Frames\ProjectExplorerFrame".
struct CProjectExplorerFrameSettings {
  bool ShowTreeView = true;
  bool ShowListView = true;
  bool ShowListViewInAssemblingQueue = true;
  bool ShowThumbnailView = false;
  bool ShowBatchesTree = true;
  bool ShowScanReadToolbar = true;
  bool ShowProjectSetupToolBar = true;
  bool ShowTasksToolBar = true;
  bool ShowStatusBar = true;
  CReBarBandPositions ToolbarPositions;
  Qel::CRect MainFrameRect = DefaultWindowRect;
  int MainFrameCmdShow = SHOW_Maximized;
};

// The definition editor window's record, section "Shell\DocumentTemplateFrame".
struct CDocumentTemplateFrameSettings {
  bool ShowDocumentTemplateEditorTree = true;
  bool ShowDocumentTemplateForm = true;
  bool ShowStatusBar = true;
  bool ShowTestBatchListView = true;
  bool AllowImportMorlaneFromTextFormat = false;
  CReBarBandPositions MainToolbarPositions;
  CReBarBandPositions LayoutToolbarPositions;
  Qel::CRect MainFrameRect = DefaultWindowRect;
  Qel::CRect TestFrameRect = DefaultWindowRect;
  int MainFrameCmdShow = SHOW_Maximized;
  int DocumentStructureSelectTab = 0;
};

struct CShellDialogFlags {
  bool ShowStartupDialog = true;
  bool ShowUnpublishTemplatesDialog = true;
  bool ShowErroneousDocumentExportDialog = true;
  bool PromptSaveChanges = true;
};

enum TRecognitionMode {
  RM_ReApplyTemplates = 0,
  RM_ReRecognizeAll = 1,
  RM_ReRecognizeMinimal = 2,
};

class CShellSettings : public CSettingsSingleton<CShellSettings> {
public:
  CShellSettings();
  ~CShellSettings();

  void Load();
  void Save();

  std::unique_ptr<CDocumentEditorSettings> m_documentEditorSettings;
  std::unique_ptr<CDocumentBoxViewSettings> m_documentScaleSettings;
  std::unique_ptr<CTemplateBoxViewSettings> m_templateScaleSettings;
  std::unique_ptr<CBlockColorSettings> m_blockColorSettings;
  std::unique_ptr<CMarkColorSettings> m_markColorSettings;
  std::unique_ptr<CProjectColumns> m_projectColumns;
  std::unique_ptr<CBatchesColumns> m_batchesColumns;
  std::unique_ptr<CBatchColumns> m_batchColumns;
  std::unique_ptr<CTaskColumns> m_taskColumns;
  std::unique_ptr<CDocumentTemplatesDBColumns> m_documentTemplatesDBColumns;
  std::unique_ptr<CRuleDefsColumns> m_ruleDefsColumns;
  std::unique_ptr<CQueuesColumns> m_queuesColumns;
  std::unique_ptr<CBatchViewSettings> m_batchViewSettings;
  std::unique_ptr<CBatchesViewSettings> m_batchesViewSettings;
  std::unique_ptr<CDefaultViewSettings> m_defaultViewSettings;
  std::unique_ptr<CDocumentTemplatesDBViewSettings> m_documentTemplatesDBViewSettings;
  std::unique_ptr<CRuleDefsViewSettings> m_ruleDefsViewSettings;

  Qel::CUnicodeString m_lastProjectDirectory;
  Qel::CUnicodeString m_lastOpenDirectory;
  // Where Add Images last took its files: page images live elsewhere than projects.
  Qel::CUnicodeString m_lastImagesDirectory;
  CProjectExplorerFrameSettings m_projectExplorerFrame;
  CVerificationShellSettings m_verificationSettings;
  CVerificationColorScheme m_verificationColorScheme;
  CDocumentTemplateFrameSettings m_documentTemplateFrame;
  Qel::CUnicodeString m_projectExplorerLayout;
  Qel::CUnicodeString m_batchExplorerLayout;
  Qel::CUnicodeString m_templateEditorLayout;
  bool m_analyzeMinimal = true;
  int m_recognitionMode = RM_ReRecognizeMinimal;
  bool m_recognizeAfterAdding = true;
  bool m_runRecognitionInBackground = false;
  bool m_skipErroneousDocumentsExport = true;
  int m_thumbnailSize = 128;
  int m_templateThumbnailSize = 128;
  int m_groupPagesCountOnScan = 1;
  CShellDialogFlags m_dialogFlags;
  Qel::CRect m_mainFrameRect{0, 0, 0, 0};
  bool m_leaveOnErrors = true;
  bool m_leaveOnWarnings = false;
  bool m_leaveOnInfo = false;
};

// The view settings of the run; an internal error before start-up created them.
inline CShellSettings& GetShellSettings() { return CShellSettings::Get(); }
