#pragma once
// The pages tab of the definition editor: a definition's sections, each a band over the grid of its page templates,
// then the annex-pages band. Holds the selection (sections or pages, never both), runs the structural edits as undo
// steps that bring the selection back, and follows the engine's changes of the definition.

#include "TemplateEditor/Thumbnail/TemplateThumbnailObjectWrappers.h"
#include "Views/ThumbnailPane.h"
#include "WexScrollFrame.h"

#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <climits>
#include <functional>
#include <memory>
#include <set>

class CPersistentObjectDataSource;

// What the pages tab needs of the definition editor that hosts it.
class ITemplateThumbnailHost {
public:
  virtual ~ITemplateThumbnailHost() = default;
  virtual FormsController::IUndoStack* GetUndoStack() = 0;
  // The window whose selection the undo steps bring back; may be null.
  virtual QWidget* GetTopLevelWindow() = 0;
  // Warns when fields of the nodes are used by rules; false when the user declines. Deletes nothing itself.
  virtual bool DeleteTemplateNodes(const Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>& nodes) = 0;
  // Whether the listeners of the editor let the objects be changed.
  virtual bool QueryCanModifyObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>&) { return true; }
  virtual void NotifySelectionChanged() {}
  // Shows a refused entry to the user.
  virtual void ShowMessage(const char* key) = 0;
};

class CTemplateThumbnailView : public Wex::CScrollFrameWindow, public IThumbnailDropSite, public IThumbnailRedrawSite {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    ID_EDIT_DELETE = 0xE120,
    ID_EDIT_SELECT_ALL = 0xE12A,
    ID_REPLACE_PAGE_IMAGE = 40130,
    ID_RENAME_SECTION = 40503,
    ID_MOVE_BACKWARD = 40884,
    ID_MOVE_FORWARD = 40885,
    ID_MOVE_UP = 40679,
    ID_MOVE_DOWN = 40678,
    ID_MERGE_SECTIONS = 40888,
    ID_THUMBNAIL_SMALL = 0x9FF6,
    ID_THUMBNAIL_MEDIUM = 0x9FF7,
    ID_THUMBNAIL_LARGE = 0x9FF8,
    ID_THUMBNAIL_ZOOM_IN = 0x9FF9,
    ID_THUMBNAIL_ZOOM_OUT = 0x9FFA,
    RENAME_TIMER = 0,
    RENAME_DELAY = 1000,
  };

  // Drop position kinds of this view.
  enum { DropNone = 0, DropAfterLastSection = 1, DropAfterSection = 2, DropInSection = 3 };

  CTemplateThumbnailView(ITemplateThumbnailHost* host, FormsController::IDocumentTemplate* definition);
  ~CTemplateThumbnailView() override;
  CTemplateThumbnailView(const CTemplateThumbnailView&) = delete;
  CTemplateThumbnailView& operator=(const CTemplateThumbnailView&) = delete;

  // The pages tab's window in its parent: fonts, the drop target, and the definition laid out for the window.
  void Create(Wex::CWindow* parent);
  // Lays the bands out for the window's width and sets the scroll sizes.
  void Relayout();
  Qel::CPoint ClientToContent(Qel::CPoint p) const { return p + GetScrollPosition(); }
  QRect ContentToClient(const Qel::CRect& r) const;
  // Paints the visible part as the screen shows it.
  void PaintTo(QPainter& painter, const QRect& clientRect);
  // Client rectangles invalidated since the last call (the view's repaint requests).
  QRegion TakeInvalidated();
  QRegion SelectionRegion() const override;
  QRegion FocusRegion() const override;
  void InvalidateClient(const QRect& clientRect) override;
  // Whether the focused page or section band can be seen, and scrolling it into view.
  bool IsFocusVisible() const;
  void EnsureFocusVisible();

  ITemplateThumbnailHost* GetHost() const { return m_host; }
  void SetObject(FormsController::IDocumentTemplate* definition);
  FormsController::IDocumentTemplate* GetObject() const { return m_definition.Get(); }
  CLayoutTemplateWrapperList& GetList() { return m_list; }
  CTemplateThumbnailImagesStorage& GetImages() { return *m_images; }

  // Geometry: the square thumbnail side, the line heights of the two fonts, the cell margins and cell size.
  int GetThumbnailSize() const { return m_thumbnailSize; }
  void SetThumbnailSize(int size);
  void ZoomStep(bool larger);
  int GetHeaderLineHeight() const { return m_headerLine; }
  int GetCaptionLineHeight() const { return m_captionLine; }
  void SetLineHeights(int header, int caption);
  Qel::CRect GetCellMargins() const { return {5, 5, 7, 8 + 2 * m_captionLine}; }
  int GetCellWidth() const { return m_thumbnailSize + 12; }
  int GetCellHeight() const { return m_thumbnailSize + 13 + 2 * m_captionLine; }
  int GetLayoutWidth() const { return m_layoutWidth; }
  void SetLayoutWidth(int width);
  int GetRememberedColumn() const { return m_rememberedColumn; }
  void LoadAll();

  // Selection.
  bool IsPageMode() const { return m_pageMode; }
  CLayoutTemplateWrapper* GetFocusedSection() const { return m_focusSection; }
  CPageLayoutWrapper* GetFocusedPage() const { return m_focusPage; }
  void ClearSelection();
  void SelectSection(CLayoutTemplateWrapper* section, bool add = false);
  void SelectPage(CPageLayoutWrapper* page, bool add = false);
  void SelectAll();
  void SetFocus(CLayoutTemplateWrapper* section, CPageLayoutWrapper* page);
  using Wex::CWindow::SetFocus;
  Qel::CArray<Qel::CPtr<FormsController::ISectionTemplate>> GetSelectedSections() const;
  Qel::CArray<Qel::CArray<Qel::CPtr<FormsController::IPageTemplate>>> GetSelectedPageGroups() const;
  Qel::CArray<Qel::CPtr<Qel::IObject>> GetSelectedObjects() const;
  // The answer to the editor's question for the selected objects: one level of sections, or the pages and then
  // the section of each page group.
  void AppendSelectedObjects(Qel::CArray<Qel::CArray<Qel::CPtr<Qel::IObject>>>& levels) const;
  // Brings back a selection of sections or of pages (what the undo steps saved).
  void SelectObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects);
  // Shows an object the editor chose: a section, a page template, a block or a field.
  void OnShowObject(Qel::IObject* object);

  // Keyboard navigation. Where the keyboard focus goes: the view, the focused section's count editor (with the
  // caret at its end when backwards), or the annex band.
  enum TKeyTarget { KeyStaysInView, KeyToCountEditorAtEnd, KeyToCountEditorAtStart, KeyToAnnex };
  // Moves the focus for an arrow, Home, End or Page key (Qt key codes); Ctrl moves it without selecting.
  TKeyTarget OnKey(int key, bool ctrl);

  // Commands.
  bool CanDelete() const;
  void DeleteSelection();
  bool CanMoveBackward() const;
  bool CanMoveForward() const;
  void MoveSelectionBackward();
  void MoveSelectionForward();
  bool CanMerge() const;
  void MergeSelectedSections();
  bool CanReplacePageImage() const;
  void ReplacePageImage(const Qel::CUnicodeString& path);

  // Drag and drop of dragged engine objects (resolved from the drag data) at a content point.
  CThumbnailDropPosition GetDropPosition(const Qel::CArray<Qel::CPtr<Qel::IObject>>& dragged, Qel::CPoint point);
  bool Drop(const Qel::CArray<Qel::CPtr<Qel::IObject>>& dragged, const CThumbnailDropPosition& position);

  // ---- the window: anchor, in-place editors, dragging and the drop site
  CLayoutTemplateWrapper* GetAnchorSection() const { return m_anchorSection; }
  CPageLayoutWrapper* GetAnchorPage() const { return m_anchorPage; }
  CLayoutTemplateWrapper* GetPendingRename() const { return m_pendingRename; }
  // The section whose name is being edited in place, and its editor; null when none.
  CLayoutTemplateWrapper* GetRenamedSection() const { return m_renamed; }
  QLineEdit* GetRenameEditor() const { return m_renameEdit; }
  // The occurrence-count editor over a section's count, or over the annex band's (section null); null when none.
  QLineEdit* GetCountEditor() const { return m_countEdit; }
  CLayoutTemplateWrapper* GetCountSection() const { return m_countSection; }
  void StartRename(CLayoutTemplateWrapper* section);
  void RenameFocusedSection();
  void FocusCountEditor(CLayoutTemplateWrapper* section, bool atEnd);
  void OpenFocused();
  // The drag the view would start now: the selected sections or pages as persistent references, or null.
  std::shared_ptr<CPersistentObjectDataSource> MakeDragSource() const;
  Wex::DROPEFFECT BeginDrag();
  // The engine objects of the drag data that belong to the shown definition, in the data's order.
  Qel::CArray<Qel::CPtr<Qel::IObject>> ResolveDragged(const CPersistentObjectDataSource& source) const;
  std::shared_ptr<CBaseDataSource> CreateDropSource(Wex::COleDataObject* data) override;
  void UpdateDropPosition(const QPoint& clientPoint) override;
  bool HasDropPosition() const override { return m_dropPosition.kind != DropNone; }
  void ClearDropPosition() override;
  void DropObjects(Wex::DWORD keyState) override;
  bool IsDropSiteShown() const override { return IsWindow(); }
  const CThumbnailDropPosition& GetCurrentDropPosition() const { return m_dropPosition; }
  CThumbnailDropTarget* GetDropTarget() const { return m_dropTarget.get(); }
  // The editor opens the focused section and page in its other panes.
  void SetOpenHandler(std::function<void(FormsController::ISectionTemplate*, FormsController::IPageTemplate*)> open) {
    m_open = std::move(open);
  }
  const QFont& GetHeaderFont() const { return m_headerFont; }
  // The context menu's resource key for the current selection.
  Qel::CUnicodeString GetContextMenuKey() const;
  // The tip the mouse would show at a content point: a shortened caption in full, or the count's meaning.
  QString GetTipAt(Qel::CPoint point) const;
  // Thumbnails are made at idle time, the visible ones first, a short step at a time while no input waits.
  void LoadVisibleImages();
  bool ShouldContinueIdleWork();
  // Tests stand in for the question whether input waits.
  void SetInputWaitingProbe(std::function<bool()> probe) { m_pacer.SetInputWaitingProbe(std::move(probe)); }
  int GetWakeUpsPosted() const { return m_pacer.GetWakeUpsPosted(); }
  // Page templates whose image could not be made; they are tried again once the engine reports them changed.
  bool HasFailedImage(FormsController::IPageTemplate* page) const;
  // The rubber band, pressed on empty space: it selects the pages it meets, or the names of sections.
  bool HasRubberBand() const { return m_bandActive; }
  QRect GetRubberBand() const { return m_bandActive ? m_band.normalized() : QRect(); }
  void EndRubberBand();
  bool PreTranslateMessage(Wex::MSG* msg) override;
  // The idle update also keeps the window titled by the definition's name.
  void OnIdleUpdate() override;

  void NotifySelectionChanged();

private:
  // painting and layout
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnMouseWheel(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  // selection, renaming and dragging with the mouse
  Wex::LRESULT OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnLButtonUp(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnTimer(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnLButtonDblClk(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnRButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnRButtonUp(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  // keys and focus
  Wex::LRESULT OnKeyDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnSetFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnKillFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnNull(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  void LoadImagesInRect(const QRect& contentRect);
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnContextMenu(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnGetObjects(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  void OnReplaceImageCommand();
  void OnUpdateReplaceImage(Wex::CCmdUI* ui);
  void ShowTip(const QPoint& contentPoint);
  void OnDeleteCommand() { DeleteSelection(); }
  void OnSelectAllCommand() { SelectAll(); }
  void OnRenameCommand() { RenameFocusedSection(); }
  void OnMoveBackwardCommand() { MoveSelectionBackward(); }
  void OnMoveForwardCommand() { MoveSelectionForward(); }
  void OnMergeCommand() { MergeSelectedSections(); }
  void OnSizeSmall() { SetThumbnailSize(kMinThumbnail); }
  void OnSizeMedium() { SetThumbnailSize(128); }
  void OnSizeLarge() { SetThumbnailSize(kMaxThumbnail); }
  void OnZoomIn() { ZoomStep(true); }
  void OnZoomOut() { ZoomStep(false); }
  void OnUpdateDelete(Wex::CCmdUI* ui);
  void OnUpdateRename(Wex::CCmdUI* ui);
  void OnUpdateMoveBackward(Wex::CCmdUI* ui);
  void OnUpdateMoveForward(Wex::CCmdUI* ui);
  void OnUpdateMerge(Wex::CCmdUI* ui);
  static constexpr int kMinThumbnail = 64, kMaxThumbnail = 1024;

  // window helpers
  void Changed();
  void UpdateTitle();
  void PaintContent(QPainter& painter, const QRect& update);
  void DrawHeader(QPainter& painter, CLayoutTemplateWrapper* section, bool focused);
  void DrawCell(QPainter& painter, CPageLayoutWrapper* cell, bool focused);
  void DrawAnnex(QPainter& painter, bool focused);
  void DrawInsertionMark(QPainter& painter);
  void DrawInsertionPen(QPainter& painter, const QRect& rect, bool horizontal);
  QRect DropMarkRect(const CThumbnailDropPosition& position) const;
  void InvalidateContent(const Qel::CRect& rect);
  void InvalidateAll();
  void InvalidateDropMark();
  CLayoutTemplateWrapper* HitSection(Qel::CPoint point) const;
  CPageLayoutWrapper* HitPage(Qel::CPoint point) const;
  bool IsHitSelected(CLayoutTemplateWrapper* section, CPageLayoutWrapper* page) const;
  bool HasSelection() const;
  void SelectFocused();
  void DeselectFocused();
  void ExtendFromAnchor();
  void AnchorToFocus();
  void ForgetRename();
  // Drops every pointer of the window into the bands: the definition shown changes.
  void ForgetWindowState();
  // An editor whose section band went is closed without applying what was typed.
  void AbandonEditorsOfGoneSections();
  void EndEditors();
  void CommitRename();
  void CommitCount();
  void StartRubberBand(const QPoint& contentPoint);
  void MoveRubberBand(const QPoint& contentPoint, bool ctrl);
  QRect AnnexCheckRect() const;
  QRect AnnexCountRect() const;
  void MoveFocusTo(CLayoutTemplateWrapper* section, CPageLayoutWrapper* page, bool ctrl);
  TKeyTarget OnPageKey(int key, bool ctrl);
  TKeyTarget OnSectionKey(int key, bool ctrl);
  template <class I>
  using CSink = CCollectionNotifyFunctions<I>;
  struct CSavedState;

  void Subscribe(bool on);
  void Show(FormsController::IDocumentTemplate* definition);
  CSavedState SaveState() const;
  void RestoreState(const CSavedState& state);
  void Rebuild(const Qel::CArray<Qel::CPtr<FormsController::ISectionTemplate>>& reset);
  void OnNodesChanged(const Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>* added,
                      const Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>* removed,
                      const Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>* changed);
  void OnPagesChanged(const Qel::CArray<Qel::CPtr<FormsController::IPageTemplate>>* added,
                      const Qel::CArray<Qel::CPtr<FormsController::IPageTemplate>>* removed,
                      const Qel::CArray<Qel::CPtr<FormsController::IPageTemplate>>* changed);
  void OnFormModelChanged(bool structural);
  void MovePages(bool forward);
  void MoveSections(bool forward);
  void DeleteSelectedSections();
  void DeleteSelectedPages();
  QWidget* Window() const { return m_host ? m_host->GetTopLevelWindow() : nullptr; }
  FormsController::IUndoStack* UndoStack() const;

  ITemplateThumbnailHost* m_host;
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  CLayoutTemplateWrapperList m_list;
  Qel::CPtr<CTemplateThumbnailImagesStorage> m_images;
  int m_thumbnailSize;
  int m_headerLine = 13;
  int m_captionLine = 13;
  int m_layoutWidth = 0;
  int m_rememberedColumn = 0;
  bool m_pageMode = false;
  CLayoutTemplateWrapper* m_focusSection = nullptr;
  CPageLayoutWrapper* m_focusPage = nullptr;
  int m_selectionLock = 0;
  Qel::CPtr<CSink<FormsController::ITemplateNode>> m_nodeSink;
  Qel::CPtr<CSink<FormsController::IPageTemplate>> m_pageSink;
  Qel::CPtr<CSink<FormsController::IFormModelItem>> m_formSink;
  Qel::CPtr<FormsController::ITemplateNodes> m_advisedNodes;
  Qel::CPtr<FormsController::IFormModelItems> m_advisedForm;

  // window state
  QFont m_headerFont, m_captionFont;
  QImage m_sectionIcons;
  CLayoutTemplateWrapper* m_anchorSection = nullptr;
  CPageLayoutWrapper* m_anchorPage = nullptr;
  CLayoutTemplateWrapper* m_pendingRename = nullptr;
  QPoint m_mouseDown{INT_MIN, INT_MIN};
  bool m_captured = false;
  CThumbnailDropPosition m_dropPosition;
  std::unique_ptr<CThumbnailDropTarget> m_dropTarget;
  QPointer<QLineEdit> m_renameEdit;
  CLayoutTemplateWrapper* m_renamed = nullptr;
  QPointer<QLineEdit> m_countEdit;
  CLayoutTemplateWrapper* m_countSection = nullptr;
  std::function<void(FormsController::ISectionTemplate*, FormsController::IPageTemplate*)> m_open;
  CThumbnailIdlePacer m_pacer;
  bool m_imagesWanted = false;
  std::set<int64_t> m_failedImages;
  QRegion m_invalidated;
  // While above 0 selection changes repaint through the redraw scope, not the whole window.
  int m_redrawDepth = 0;
  bool m_bandActive = false;
  QRect m_band;
  // Selection reports are held back while the band moves, and one is made when it ends.
  bool m_bandReportPending = false;
};
