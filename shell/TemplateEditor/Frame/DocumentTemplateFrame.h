#pragma once
// The definition editor window: one document definition edited in a top-level frame of its own. It holds the
// definition with a potential-writer lock while it is bound, uses the definition's undo stack to know what is
// unsaved, and fills its work area by state: the create-section link while the definition has no sections, the
// definition explorer frame while it has some. The main window keeps one modeless editor that switches
// definitions; the explorers open modal ones.

#include "EngineDefinitions.h"
#include "EngineSync.h"
#include "FrameBase/FrameWindowEx.h"
#include "FrameBase/PellomarStatusBar.h"
#include "Scripts/ScriptHolder.h"
#include "Shared/CollectionNotifyImpl.h"
#include "Shared/ObjectSelector.h"
#include "Services/DocumentTemplateEditor.h"
#include "TemplateEditor/FormLayout/FormLayoutView/FormLayoutEditor.h"
#include "TemplateEditor/Frame/DocumentTemplateToolsRebar.h"
#include "WexApp.h"
#include "WexMenu.h"

#include <Qt>
#include <memory>

class CBatchExplorerFrame;
class CDocumentFrame;
class CCreateSectionLinkFrame;
class CDocTemplateExplorerFrame;
class CEmptyClientView;
class CMainLayoutControl;

class CDocumentTemplateStatusBar : public CPellomarStatusBar {
public:
  enum : Wex::UINT { ID_PANE_MESSAGE = 40410 };
  // The five panes under the frame; a null frame is an internal error.
  void Create(CFrameWindowEx* frame);
  int GetAverageCharWidth() const;
};

class CDocumentTemplateFrame : public CFrameWindowEx, public IObjectSelector, public IFormLayoutEditor {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    ID_CLOSE = 40456,
    ID_SAVE = 40457,
    ID_NEW_SECTION = 40117,
    ID_IMPORT_SECTION = 41131,
    ID_UPDATE_FLEXIBLE_DESCRIPTIONS = 41137,
    ID_UNDO = 0xE12B,
    ID_REDO = 0xE12C,
    ID_TOGGLE_STATUS_BAR = 40020,
    ID_PROPERTIES = 40384,
    ID_TOGGLE_STANDARD_BAR = 40408,
    ID_TOGGLE_SECTIONS_BAR = 40409,
    ID_HELP = 40014,
    ID_FEEDBACK = 40891,
    ID_TEST_BATCH = 40919,
    ID_CLOSE_TEST_BATCH = 40946,
    ID_LEAVE_TEST = 40912,
    ID_RULES_SCRIPT_MODULE = 40901,
    ID_EXPORT_SCRIPT_MODULE = 40902,
    ID_EXPORT_SETTINGS = 40736,
    ID_TEST_DOCUMENT = 40907,
    ID_NEXT_ERROR_OR_FIELD = 40865,
    ID_PREVIOUS_ERROR_OR_FIELD = 40866,
    ID_NEXT_FIELD = 40078,
    ID_PREVIOUS_FIELD = 40079,
    ID_NEXT_ERROR = 40035,
    ID_PREVIOUS_ERROR = 40036,
  };
  static constexpr const char* kSettingsSection = "Shell\\DocumentTemplateFrame";

  // The definition must be an undoable one; owner: the host that keeps the modeless editor (null for a modal one).
  class IOwner {
  public:
    virtual ~IOwner() = default;
    // The user closed the modeless editor: it gives the definition up and the definition list comes.
    virtual void OnEditorClosing(CDocumentTemplateFrame* editor) = 0;
  };
  CDocumentTemplateFrame(FormsController::IDocumentTemplate* definition, IOwner* owner);
  ~CDocumentTemplateFrame() override;

  // Creates and shows the window (parent may be null).
  bool OpenFrame(Wex::HWND parent);
  // Rebinds the window to another definition or to none; false when the user cancelled the save question or the
  // save failed, and then nothing changed. skipQuestion: changes are neither asked about nor kept.
  bool SwitchDocumentTemplate(FormsController::IDocumentTemplate* definition, bool skipQuestion);
  void UpdateWorkArea();

  FormsController::IDocumentTemplate* GetDocumentTemplate() const { return m_definition.Get(); }
  // The root of the bound definition's form layout; null while no definition is bound.
  CMainLayoutControl* GetLayoutRoot() const override { return m_layoutRoot.get(); }
  bool IsTemplateModified() const;
  Qel::CUnicodeString GetCaption() const;
  // Stores the definition's changes; false when the user declined to store an invalid definition disabled.
  bool SaveDocumentTemplate();
  // Asks whether to store the changes; false when the user cancelled or the save failed.
  bool QuerySaveChanges();
  // Takes back the changes made since the last save (the user chose not to keep them).
  void DiscardChanges();

  CDocTemplateExplorerFrame* GetExplorerFrame() const { return m_explorerFrame; }
  CCreateSectionLinkFrame* GetSectionLinkFrame() const { return m_sectionLinkFrame; }
  CDocumentTemplateStatusBar& GetStatusBarWindow() { return m_statusBar; }
  CDocumentTemplateToolsRebar& GetToolsRebar() { return m_toolsRebar; }

  // ---- testing the definition on a test batch (DocumentTemplateCommands.cpp)
  // The test batch's explorer while the editor tests, else null.
  CBatchExplorerFrame* GetTestBatchFrame() const { return m_testBatch; }
  // The document frame over the definition's test document while it is shown, else null.
  CDocumentFrame* GetTestDocumentFrame() const { return m_testDocument; }
  bool IsTesting() const { return m_testBatch != nullptr || m_testDocument != nullptr; }
  // The user picks a test batch; it takes the work area in place of the definition's explorer.
  void TestBatch();
  // Closes the test batch when its window agrees; the explorer comes back.
  void CloseTestBatch();
  // Ends the test shown: the test batch when its window agrees, the test document at once.
  void CloseTestMode();
  // Lets the test batch go without asking (the editor switches definitions).
  void DestroyTestBatch();
  bool IsTestBatchDocumentModified() const;
  bool SaveTestBatchDocument();
  Wex::CMenuBar& GetMenuBar() { return m_menuBar; }
  FormsController::ISectionTemplate* GetShownSection() const;
  void ShowSection(FormsController::ISectionTemplate* section);
  Qel::CUnicodeString GetHelpTopic() const { return "Templates/Templates_main"; }

  // ---- the definition's test document (DocumentTemplateTestDocument.cpp)
  // Prepares the test document when it is not yet (what the preparation found goes to the check-error pane) and
  // shows it in place of the definition's explorer.
  void TestDocument();
  // The next or previous error or field, field, or error of the test document (the command ids above).
  void NavigateTestDocument(Wex::UINT id);

  // ---- script modules (DocumentTemplateScriptModules.cpp)
  // The script editor over the module of the command (ID_RULES_SCRIPT_MODULE or ID_EXPORT_SCRIPT_MODULE); what it
  // saves is one undo step.
  void EditScriptModule(Wex::UINT id);
  // What that editor shows, in order: the chosen module (editable), the other one, then the definition's scripts
  // for reference.
  static void MakeScriptModuleHolders(FormsController::IDocumentTemplate* definition, bool rulesFirst,
                                      CScriptHolders& holders);

  // The export profiles of the definition in their own sheet; what OK and Apply write is one undo step each
  // (DocumentTemplateExportSettings.cpp).
  void EditExportSettings();

  // Runs the window modally over the parent until it is closed.
  void RunModal(Wex::HWND parent);

  // The show command stored for a window state: maximized, also minimized from maximized, is 3; otherwise 1.
  static int ShowCommandForState(Qt::WindowStates state);

  // ---- IObjectSelector
  void SelectObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects) override;
  void OnSelectionChanged() override;
  void LockSelectionNotify(bool lock) override;

  // ---- frame
  void OnIdleUpdate() override;
  bool CanClose() override;
  Qel::CRect* GetFullScreenRestoreRect() override { return nullptr; }

protected:
  Wex::LRESULT OnClose(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  void OnCloseCommand() { SendCloseMessage(); }
  void OnSave();
  void OnUpdateSave(Wex::CCmdUI* ui);
  void OnNewSection();
  void OnUpdateNewSection(Wex::CCmdUI* ui);
  void OnImportSection();
  void OnUpdateImportSection(Wex::CCmdUI* ui);
  // In DocumentTemplateFlexibleDescriptions.cpp.
  void OnUpdateFlexibleDescriptions();
  void OnUpdateUpdateFlexibleDescriptions(Wex::CCmdUI* ui);
  // The stack undo works on while a test document is shown (null otherwise).
  Qel::CPtr<FormsController::IUndoStack> TestUndoStack() const;
  void OnUndo();
  void OnUpdateUndo(Wex::CCmdUI* ui);
  void OnRedo();
  void OnUpdateRedo(Wex::CCmdUI* ui);
  void OnToggleStatusBar();
  void OnUpdateToggleStatusBar(Wex::CCmdUI* ui);
  void OnProperties();
  void OnUpdateNoTest(Wex::CCmdUI* ui);
  void OnToggleBand(Wex::UINT id);
  void OnUpdateToggleBand(Wex::CCmdUI* ui);
  void OnHelp();
  void OnFeedback();
  void OnUpdateShellCommand(Wex::CCmdUI* ui);
  void OnUpdateTestBatch(Wex::CCmdUI* ui);
  void OnUpdateCloseTestBatch(Wex::CCmdUI* ui);
  void OnUpdateLeaveTest(Wex::CCmdUI* ui);
  void OnUpdateTestDocument(Wex::CCmdUI* ui);
  void OnUpdateNavigateTest(Wex::CCmdUI* ui);
  void OnUpdateEmptyPane(Wex::CCmdUI* ui);

private:
  void Bind(FormsController::IDocumentTemplate* definition);
  void Unbind();
  // The held definition was replaced in the project (updates installed from another project): the editor takes the
  // definition that took its place, without asking, since the one it held is gone.
  void FollowReplacedDefinition();
  void DestroyExplorerFrame();
  void DestroySectionLinkFrame();
  void DestroyEmptyWorkArea();
  void ShowWorkArea(Wex::CWindow* target);
  bool IsPropertiesFree() const;
  // The accelerators of editing, or of the test batch.
  void InstallAccelerators(bool testBatch);
  // The test batch's window is gone: the frame goes and editing comes back.
  void ForgetClosedTestBatch();
  // The test document frame goes (its window deletes it); editing comes back unless the editor is going.
  void DestroyTestDocument(bool backToEditing);
  void InstallTestDocumentAccelerators();

  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  IOwner* m_owner;
  Qel::CPtr<FormsController::IUndoStack> m_undoStack;
  std::unique_ptr<FormsController::CSyncPotentialWriter> m_writeLock;
  // The list's Open checked the definition out for this editing: if it ends with nothing saved, so does the
  // check-out.
  bool m_checkOutEndsUnsaved = false;
  bool m_savedHere = false;
  std::unique_ptr<CMainLayoutControl> m_layoutRoot;
  Qel::CPtr<CCollectionNotifyFunctions<FormsController::ITemplateNode>> m_sectionsSink;
  Qel::CPtr<FormsController::IDocumentTemplatesDB> m_definitions;
  Qel::CPtr<CCollectionNotifyFunctions<FormsController::IDocumentTemplate>> m_definitionsSink;
  int m_selectionLocks = 0;
  bool m_selectionChangedPending = false;
  CCreateSectionLinkFrame* m_sectionLinkFrame = nullptr;
  CDocTemplateExplorerFrame* m_explorerFrame = nullptr;
  CEmptyClientView* m_emptyWorkArea = nullptr;
  CBatchExplorerFrame* m_testBatch = nullptr;
  CDocumentFrame* m_testDocument = nullptr;
  Wex::CMenuBar m_menuBar;
  CDocumentTemplateToolsRebar m_toolsRebar;
  CDocumentTemplateStatusBar m_statusBar;
  Wex::CMessageLoop m_loop;
  int m_idleHandle = -1;
};

// The editors of the program: the modeless one the main window keeps, the modal ones of the explorers, and the
// definition list that closing the modeless one brings. Installed once when the program starts.
class CDocumentTemplateEditors : public IDocumentTemplateEditor, public CDocumentTemplateFrame::IOwner {
public:
  static CDocumentTemplateEditors& Instance();
  // Makes the editors the program's: the explorers' modal editor, the main window's Open and Close.
  static void Install();

  // The modeless editor on the definition: made when there is none, brought forward and switched otherwise.
  void OpenDocumentTemplateEditor(FormsController::IDocumentTemplate* definition);
  // The modeless editor gives its definition up and goes; false when it stays (the user kept the changes open).
  bool CloseDocumentTemplateEditor(bool skipQuestion);
  CDocumentTemplateFrame* GetEditor() const;

  void RunModal(FormsController::IDocumentTemplate* definition, QWidget* parent) override;
  void OnEditorClosing(CDocumentTemplateFrame* editor) override;

private:
  CDocumentTemplateFrame* m_editor = nullptr;
  QPointer<QWidget> m_editorWindow;
};
