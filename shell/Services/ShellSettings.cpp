/*
 * Moves the shell's settings between the fields of CShellSettings and the cached program settings.
 * The Visit templates list section, name, field and default once, and the visitor passed in, CLoad
 * or CSave, sets the direction. Band positions and the recognition mode have caches of their own,
 * since they are stored as an array and as a named enum value. Editor, scale, color and column
 * objects load and save themselves; the constructor must have made them first, as Load and Save
 * use them unchecked.
 */
#include "Services/ShellSettings.h"

namespace {

// The mode is tied to these names, so renaming one would cut it off from values already stored.
// The entry with the null name ends the table, and new modes go above it.
const Qel::CSetupEnumItem recognitionModeItems[] = {
    {RM_ReApplyTemplates, "ReApplyTemplates"},
    {RM_ReRecognizeAll, "ReRecognizeAll"},
    {RM_ReRecognizeMinimal, "ReRecognizeMinimal"},
    {0, nullptr},
};

// The same value name may occur in several sections: "MainFrameRect" is used under the frames,
// main frame and template frame sections, and only the section keeps the three apart.
const char* const framesSection = "Shell\\Frames";
const char* const dialogsSection = "Shell\\Dialogs";
const char* const processingSection = "Shell\\Options\\Processing";
const char* const optionsSection = "Shell\\Options";
const char* const mainFrameSection = "Shell\\Frames\\ProjectExplorerFrame";
const char* const templateFrameSection = "Shell\\DocumentTemplateFrame";

// Gives the array setting of a section and name, made on first use and kept for the run. Unlike
// GetCachedSetting it takes no default.
Qel::CCacheSetupArray<CReBarBandPosition>& BandPositions(const char* section, const char* name) {
  static std::map<QString, std::unique_ptr<Qel::CCacheSetupArray<CReBarBandPosition>>> settings;
  std::unique_ptr<Qel::CCacheSetupArray<CReBarBandPosition>>& setting =
      settings[QString::fromUtf8(section) + QChar(0) + QString::fromUtf8(name)];
  if (!setting) setting = std::make_unique<Qel::CCacheSetupArray<CReBarBandPosition>>(section, name);
  return *setting;
}

// Kept out of the Visit tables because this setting needs the item table to turn the mode into a
// name and back. The default is RM_ReRecognizeMinimal.
Qel::CCacheSetupEnum& RecognitionMode() {
  static Qel::CCacheSetupEnum setting(processingSection, "RecognitionMode", RM_ReRecognizeMinimal,
                                      recognitionModeItems);
  return setting;
}

// Load and save walk the same table in the same order, so the two can never disagree.
struct CLoad : CLoadCachedFields {
  // Adds the array case to the inherited call operator, which handles single values. CSave has a
  // method of the same name and shape, so the Visit templates compile with either visitor.
  void Positions(const char* section, const char* name, CReBarBandPositions& field) const {
    field = BandPositions(section, name).Get();
  }
};

struct CSave : CSaveCachedFields {
  void Positions(const char* section, const char* name, const CReBarBandPositions& field) const {
    BandPositions(section, name).Set(field);
  }
};

template <class Record, class Visit>
void VisitMainFrame(Record& r, const Visit& visit) {
  // A default-constructed record supplies the defaults, so they are changed in the struct's own
  // initialisers and not in this table.
  static const CProjectExplorerFrameSettings d;
  const char* s = mainFrameSection;
  visit(s, "ShowTreeView", r.ShowTreeView, d.ShowTreeView);
  visit(s, "ShowListView", r.ShowListView, d.ShowListView);
  visit(s, "ShowListViewInAssemblingQueue", r.ShowListViewInAssemblingQueue, d.ShowListViewInAssemblingQueue);
  visit(s, "ShowThumbnailView", r.ShowThumbnailView, d.ShowThumbnailView);
  visit(s, "ShowBatchesTree", r.ShowBatchesTree, d.ShowBatchesTree);
  visit(s, "ShowScanReadToolbar", r.ShowScanReadToolbar, d.ShowScanReadToolbar);
  visit(s, "ShowProjectSetupToolBar", r.ShowProjectSetupToolBar, d.ShowProjectSetupToolBar);
  visit(s, "ShowTasksToolBar", r.ShowTasksToolBar, d.ShowTasksToolBar);
  visit(s, "ShowStatusBar", r.ShowStatusBar, d.ShowStatusBar);
  // Positions are passed without a default, unlike the values around them.
  visit.Positions(s, "ToolbarPositions", r.ToolbarPositions);
  visit(s, "MainFrameRect", r.MainFrameRect, d.MainFrameRect);
  visit(s, "MainFrameCmdShow", r.MainFrameCmdShow, d.MainFrameCmdShow);
}

template <class Record, class Visit>
void VisitTemplateFrame(Record& r, const Visit& visit) {
  // Works like VisitMainFrame, with defaults from a fresh record. Names such as "ShowStatusBar"
  // and "MainFrameCmdShow" occur in both tables and stay separate through the section.
  static const CDocumentTemplateFrameSettings d;
  const char* s = templateFrameSection;
  visit(s, "ShowDocumentTemplateEditorTree", r.ShowDocumentTemplateEditorTree, d.ShowDocumentTemplateEditorTree);
  visit(s, "ShowDocumentTemplateForm", r.ShowDocumentTemplateForm, d.ShowDocumentTemplateForm);
  visit(s, "ShowStatusBar", r.ShowStatusBar, d.ShowStatusBar);
  visit(s, "ShowTestBatchListView", r.ShowTestBatchListView, d.ShowTestBatchListView);
  visit(s, "AllowImportMorlaneFromTextFormat", r.AllowImportMorlaneFromTextFormat, d.AllowImportMorlaneFromTextFormat);
  visit.Positions(s, "MainToolbarPositions", r.MainToolbarPositions);
  visit.Positions(s, "LayoutToolbarPositions", r.LayoutToolbarPositions);
  visit(s, "MainFrameRect", r.MainFrameRect, d.MainFrameRect);
  visit(s, "TestFrameRect", r.TestFrameRect, d.TestFrameRect);
  visit(s, "MainFrameCmdShow", r.MainFrameCmdShow, d.MainFrameCmdShow);
  visit(s, "DocumentStructureSelectTab", r.DocumentStructureSelectTab, d.DocumentStructureSelectTab);
}

// Everything besides the groups and the list tables, in the order the settings are read and written.
template <class Settings, class Visit>
void VisitValues(Settings& r, const Visit& visit) {
  // These fields have their defaults written here. A default must have exactly the field's type,
  // because the visitors deduce one T from both: for the directories below, "" in place of
  // Qel::CUnicodeString() would not compile.
  visit(optionsSection, "LeaveOnErrors", r.m_leaveOnErrors, true);
  // A warning says why a run did less than asked (documents without a definition export nothing): the window
  // stays for it to be read.
  visit(optionsSection, "LeaveOnWarnings", r.m_leaveOnWarnings, true);
  visit(optionsSection, "LeaveOnInfo", r.m_leaveOnInfo, false);
  visit(dialogsSection, "ShowStartupDialog", r.m_dialogFlags.ShowStartupDialog, true);
  visit(dialogsSection, "ShowUnpublishTemplatesDialog", r.m_dialogFlags.ShowUnpublishTemplatesDialog, true);
  visit(dialogsSection, "ShowErroneousDocumentExportDialog", r.m_dialogFlags.ShowErroneousDocumentExportDialog, true);
  visit(dialogsSection, "PromptSaveChanges", r.m_dialogFlags.PromptSaveChanges, true);
  visit(framesSection, "MainFrameRect", r.m_mainFrameRect, Qel::CRect(0, 0, 0, 0));
  visit(dialogsSection, "LastProjectDirectory", r.m_lastProjectDirectory, Qel::CUnicodeString());
  visit(dialogsSection, "LastOpenDirectory", r.m_lastOpenDirectory, Qel::CUnicodeString());
  visit(dialogsSection, "LastImagesDirectory", r.m_lastImagesDirectory, Qel::CUnicodeString());
}

template <class Settings, class Visit>
void VisitProcessing(Settings& r, const Visit& visit) {
  // The stored names, including the "2" at the end of two of them, must stay as they are for saved
  // layouts to be found again.
  visit(framesSection, "ProjectExplorerFrameLayoutString2", r.m_projectExplorerLayout, Qel::CUnicodeString());
  visit(framesSection, "BatchExplorerFrameLayoutString2", r.m_batchExplorerLayout, Qel::CUnicodeString());
  visit(framesSection, "DocumentTemplateEditorFrameLayoutString", r.m_templateEditorLayout, Qel::CUnicodeString());
  visit(processingSection, "AnalyzeMinimal", r.m_analyzeMinimal, true);
}

template <class Settings, class Visit>
void VisitSizes(Settings& r, const Visit& visit) {
  visit(processingSection, "RecognizeAfterAddingDocuments", r.m_recognizeAfterAdding, true);
  visit(processingSection, "RunRecognitionInBackground", r.m_runRecognitionInBackground, false);
  // The only value here stored outside the "Shell" sections. Its stored name also differs from the
  // field's, so a search for one does not find the other.
  visit("Export", "SkipErroneousErrorDocumentsExport", r.m_skipErroneousDocumentsExport, true);
  visit(framesSection, "ThumbnailUserSquareSize", r.m_thumbnailSize, 128);
  visit(framesSection, "TemplateThumbnailUserSquareSize", r.m_templateThumbnailSize, 128);
  visit(dialogsSection, "GroupPagesCountOnScan", r.m_groupPagesCountOnScan, 1);
}

}  // namespace

// Makes the objects that Load and Save call through pointers. The section given to each helper
// settings object is fixed here, while the column tables and view settings bring their own keys.
CShellSettings::CShellSettings() {
  m_documentEditorSettings = LoadDocumentEditorSettings("Shell\\Frames\\DocumentFrame");
  m_documentScaleSettings = LoadDocumentBoxViewScaleSettings("Shell\\OverView");
  m_templateScaleSettings = LoadTemplateBoxViewScaleSettings("Shell\\PageLayoutView");
  m_blockColorSettings = LoadBlockColorSettings("Shell\\Options\\Colors");
  m_markColorSettings = LoadMarkColorSettings("Shell\\FormView\\Colors");
  m_projectColumns = std::make_unique<CProjectColumns>();
  m_batchesColumns = std::make_unique<CBatchesColumns>();
  m_batchColumns = std::make_unique<CBatchColumns>();
  m_taskColumns = std::make_unique<CTaskColumns>();
  m_documentTemplatesDBColumns = std::make_unique<CDocumentTemplatesDBColumns>();
  m_ruleDefsColumns = std::make_unique<CRuleDefsColumns>();
  m_queuesColumns = std::make_unique<CQueuesColumns>();
  // Load and Save do not touch these view settings objects.
  m_batchViewSettings = std::make_unique<CBatchViewSettings>();
  m_batchesViewSettings = std::make_unique<CBatchesViewSettings>();
  m_defaultViewSettings = std::make_unique<CDefaultViewSettings>();
  m_documentTemplatesDBViewSettings = std::make_unique<CDocumentTemplatesDBViewSettings>();
  m_ruleDefsViewSettings = std::make_unique<CRuleDefsViewSettings>();
}

CShellSettings::~CShellSettings() = default;

// Overwrites the current fields with the stored values or, where nothing is stored, the defaults,
// so unsaved changes are lost.
void CShellSettings::Load() {
  m_documentEditorSettings->Load();
  m_documentScaleSettings->Load();
  m_templateScaleSettings->Load();
  m_blockColorSettings->Load();
  m_markColorSettings->Load();
  // The other column tables read themselves when their lists open.
  m_batchesColumns->Load();
  m_batchColumns->Load();
  m_taskColumns->Load();
  m_queuesColumns->Load();
  const CLoad load;
  VisitValues(*this, load);
  VisitMainFrame(m_projectExplorerFrame, load);
  m_verificationSettings.Load();
  m_verificationColorScheme.Load();
  VisitTemplateFrame(m_documentTemplateFrame, load);
  VisitProcessing(*this, load);
  // VisitProcessing and VisitSizes are separate so that the mode can keep its place between
  // "AnalyzeMinimal" and "RecognizeAfterAddingDocuments".
  m_recognitionMode = RecognitionMode().Get();
  VisitSizes(*this, load);
}

// Follows Load step by step. A value added to a Visit table is covered in both directions at once,
// but a new object with its own Load and Save needs a line in both methods. Fields are written as
// they stand, so a call before Load would replace stored values with initial ones.
void CShellSettings::Save() {
  m_documentEditorSettings->Save();
  m_documentScaleSettings->Save();
  m_templateScaleSettings->Save();
  m_blockColorSettings->Save();
  m_markColorSettings->Save();
  m_batchesColumns->Save();
  m_batchColumns->Save();
  m_taskColumns->Save();
  m_queuesColumns->Save();
  const CSave save;
  VisitValues(*this, save);
  VisitMainFrame(m_projectExplorerFrame, save);
  m_verificationSettings.Save();
  m_verificationColorScheme.Save();
  VisitTemplateFrame(m_documentTemplateFrame, save);
  VisitProcessing(*this, save);
  RecognitionMode().Set(m_recognitionMode);
  VisitSizes(*this, save);
}
