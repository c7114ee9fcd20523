#pragma once
// The base of the frames that explore one engine object (a batch, a project, a task, a definition): a
// movable-view frame that holds the root object and tells its views, through its event source, to show an
// object, and asks them whether objects may be released or modified.

#include "EngineUndo.h"
#include "FrameBase/ExplorerFrameEvents.h"
#include "FrameBase/ExplorerSelection.h"
#include "FrameBase/MoveabledViewFrame.h"

#include <QPointer>
#include <memory>

class CSettingsDialog;

class CExplorerFrame : public CMoveabledViewFrame, public CExplorerFrameEventSource, public IPropertiesSheetHolder {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { ID_PROPERTIES = 40037, ID_REFRESH = 40988 };

  explicit CExplorerFrame(Qel::IObject* rootObject);
  ~CExplorerFrame() override;

  Qel::CPtr<Qel::IObject> GetRootObject() const { return m_rootObject; }
  // Every listener shows the object, then the layout follows; nothing before the window exists.
  void ShowObject(Qel::IObject* object);

  // The context object handed to settings sheets built by the frame; none here.
  virtual Qel::IObject* GetPropertiesContext() { return nullptr; }
  // The groups of objects selected in the active view; empty without an active view.
  virtual void GetSelectedObjects(CObjectGroups& groups);
  // The groups the properties sheet takes (Properties and the sheet following the selection): the active view's
  // here; a frame whose panes select objects of their own answers the pane the user last worked in.
  virtual void GetPropertiesSelection(CObjectGroups& groups) { GetSelectedObjects(groups); }
  // The engine undo stack that the frame's edits go on; none in the batch, project and task explorers.
  virtual FormsController::IUndoStack* GetUndoStack() { return nullptr; }
  // Brings what the frame shows up to date with its root object; here it waits until no writer holds it.
  virtual void SyncWithRootObject();

  // The view that last had the keyboard focus, or null.
  Wex::HWND GetActiveView() const { return m_activeView.data(); }
  void SetActiveView(Wex::HWND view) { m_activeView = view; }

  // The settings sheet beside the frame: shows the objects (applying what the sheet holds first), made when
  // there is none; false for no objects or when no page takes them.
  bool ShowPropertiesDialog(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects, bool readOnly);
  // Writes and closes the sheet; false (the sheet stays) when a page refuses.
  bool ClosePropertiesDialog();
  bool IsPropertiesDialogVisible() const;
  // The sheet follows the selection at the next idle moment; views call it when their selection changes.
  void RequestPropertiesRefresh() override;
  CSettingsDialog* GetPropertiesDialog() const { return m_propertiesSheet.get(); }
  // The explorer frame that holds the window, or null.
  static CExplorerFrame* FromView(Wex::HWND view);

  bool CanShowView(int viewId) override;
  void OnIdleUpdate() override;
  // A view closed by its caption is asked to close itself.
  void OnCloseView(Wex::HWND view) override;

protected:
  void OnRefresh() { SyncWithRootObject(); }
  void OnProperties();
  void OnUpdateProperties(Wex::CCmdUI* ui);

private:
  // The first group of the properties selection that is not empty; empty when there is none.
  Qel::CArray<Qel::CPtr<Qel::IObject>> FirstSelectedGroup();
  void DestroyPropertiesDialog();

  Qel::CPtr<Qel::IObject> m_rootObject;
  std::unique_ptr<CSettingsDialog> m_propertiesSheet;
  bool m_propertiesRefresh = false;
  QPointer<QWidget> m_activeView;
};
