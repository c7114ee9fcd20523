#pragma once
// The thumbnail pane of a batch: its documents one below the other, each a header with up to two label lines
// above a grid of page thumbnails. Loads entries and pictures at idle time, visible cells first, in steps short
// enough never to hold up input; selects documents or pages (never both) with the mouse, the keyboard and a
// rubber band; deletes, opens, drags and takes drops; and follows the engine's changes of the batch.

#include "EngineObjects.h"
#include "Explorer/Base/ExplorerFrame.h"
#include "Shared/CollectionNotifyImpl.h"
#include "Views/ThumbnailImagesStorage.h"
#include "Views/ThumbnailPane.h"
#include "Views/ThumbnailObjectWrappers.h"
#include "WexDataTransfer.h"
#include "WexScrollFrame.h"

#include <QElapsedTimer>
#include <QFont>
#include <climits>
#include <functional>
#include <memory>
#include <unordered_set>

class IBatchEditor;
class CThumbnailView;
class CThumbnailLayoutScope;

// Restores the focus and anchor, as engine objects, when it ends.
class CThumbnailFocusMemento {
public:
  CThumbnailFocusMemento(CThumbnailView* view, bool strict);
  ~CThumbnailFocusMemento();
  // A drop decides what ends focused: one document without page, or one page.
  void SetDocument(FormsController::IDocument* document);
  void SetPage(FormsController::IPage* page);

private:
  CThumbnailView* m_view;
  bool m_strict;
  Qel::CPtr<FormsController::IDocument> m_focusDocument, m_anchorDocument;
  Qel::CPtr<FormsController::IPage> m_focusPage, m_anchorPage;
};

// Restores the selection, as engine objects, when it ends: the saved pages that remain, else their documents.
class CThumbnailSelectionMemento {
public:
  explicit CThumbnailSelectionMemento(CThumbnailView* view);
  ~CThumbnailSelectionMemento();
  void Clear();
  void AddDocument(FormsController::IDocument* document);
  void AddPage(FormsController::IPage* page);

private:
  CThumbnailView* m_view;
  Qel::CArray<Qel::CPtr<FormsController::IDocument>> m_documents;
  Qel::CArray<Qel::CPtr<FormsController::IPage>> m_pages;
};

class CThumbnailView : public Wex::CScrollFrameWindow,
                       public IExplorerFrameEvents,
                       public IThumbnailDropSite,
                       public IThumbnailRedrawSite {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    ID_EDIT_SELECT_ALL = 0xE12A,
    ID_EDIT_DELETE = 0xE120,
    ID_OPEN = 40128,
    ID_THUMBNAIL_SMALL = 0x9FF6,
    ID_THUMBNAIL_MEDIUM = 0x9FF7,
    ID_THUMBNAIL_LARGE = 0x9FF8,
    ID_THUMBNAIL_ZOOM_IN = 0x9FF9,
    ID_THUMBNAIL_ZOOM_OUT = 0x9FFA,
    TOOL_ID = 40450,
    IDLE_TIMER = 0,
    IDLE_TIMER_PERIOD = 5000,
    CONTROL_ID = 4,
  };
  static constexpr int kMinSize = 64;
  static constexpr int kMaxSize = 1024;
  // How long one step of idle work may run before the loop gets its turn.

  CThumbnailView(FormsController::IBatch* batch, IBatchEditor* editor);
  ~CThumbnailView() override;
  // The parent must be an explorer frame; the view takes the keyboard focus and shows its batch.
  void Create(CExplorerFrame* parent);

  // ---- batch and layout
  void SetBatch(FormsController::IBatch* batch);
  FormsController::IBatch* GetBatch() const { return m_batch.Get(); }
  void Relayout();
  int GetThumbnailSize() const;
  void SetThumbnailSize(int size);
  void ZoomStep(bool larger);
  const CDocumentWrapperList& GetDocuments() const { return m_documents; }
  CThumbnailImagesStorage& GetImages() { return *m_images; }
  const CThumbnailMetrics& GetMetrics() const { return m_metrics; }
  int GetValidCount() const { return m_validCount; }
  Qel::CPoint ClientToContent(const Qel::CPoint& p) const { return p + GetScrollPosition(); }
  QRect ContentToClient(const QRect& r) const { return r.translated(-GetScrollPosition().x, -GetScrollPosition().y); }
  QRect GetVisibleContentRect() const;
  bool IsFocusVisible() const;
  void EnsureFocusVisible();

  // ---- idle loading
  // Loads the page entries of documents from..to; without force it stops once the step's time is up.
  void LoadThumbnailRange(int from, int to, bool force);
  void LoadVisibleImages();
  void LoadImagesInRect(const QRect& rect);
  void OnIdleLoad();
  // False once the step's time is up or input waits; then one wake-up is posted to come back.
  bool ShouldContinueIdleWork();
  // Tests stand in for the question whether input waits.
  void SetInputWaitingProbe(std::function<bool()> probe) { m_pacer.SetInputWaitingProbe(std::move(probe)); }
  int GetWakeUpsPosted() const { return m_pacer.GetWakeUpsPosted(); }
  bool IsWakeUpPosted() const { return m_pacer.IsWakeUpPosted(); }
  // Client rectangles invalidated since the last call (the view's repaint requests).
  QRegion TakeInvalidated();

  // ---- selection and focus
  bool HasSelection() const { return m_pageMode || m_rangeFirst; }
  bool IsPageMode() const { return m_pageMode; }
  CDocumentWrapper* GetFocusDocument() const { return m_focusDocument; }
  CPageWrapper* GetFocusPage() const { return m_focusPage; }
  CDocumentWrapper* GetAnchorDocument() const { return m_anchorDocument; }
  CPageWrapper* GetAnchorPage() const { return m_anchorPage; }
  void ClearSelection();
  void SelectAll();
  void SelectObject(Qel::IObject* object);
  void SelectObjects(const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                     const Qel::CArray<Qel::CPtr<FormsController::IPage>>& pages);
  void FocusObject(FormsController::IDocument* document, FormsController::IPage* page);
  void RestoreAnchor(FormsController::IDocument* document, FormsController::IPage* page);
  void MoveFocusTo(CDocumentWrapper* document, CPageWrapper* page, bool ctrl, bool shift);
  void ToggleFocusedSelection(bool ctrl, bool shift);
  void FindNextUnassembledDocument(bool all) { FindUnassembledDocument(true, all); }
  void FindPreviousUnassembledDocument(bool all) { FindUnassembledDocument(false, all); }
  bool HasRubberBand() const { return m_band.left() != INT_MIN; }
  // The selected engine objects: documents in index order, or pages per document in document order.
  Qel::CArray<Qel::CPtr<Qel::IObject>> GetSelectedObjects() const;

  // ---- commands
  bool CanSelectAll() const;
  bool CanDelete() const;
  bool CanOpen() const;
  void DeleteSelection();
  void OpenFocused();
  void OpenSelected();
  void OpenDocument(FormsController::IDocument* document, FormsController::IPage* page);
  // The context menu's resource key for the current selection.
  Qel::CUnicodeString GetContextMenuKey() const;

  // ---- drag and drop
  Wex::DROPEFFECT BeginDrag();
  std::shared_ptr<CBaseDataSource> CreateDropSource(Wex::COleDataObject* data) override;
  void UpdateDropPosition(const QPoint& clientPoint) override;
  void ClearDropPosition() override;
  const CThumbnailDropPosition& GetDropPosition() const { return m_dropPosition; }
  bool HasDropPosition() const override { return m_dropPosition.kind != CThumbnailDropPosition::None; }
  void DropObjects(Wex::DWORD keyState) override;
  bool IsDropSiteShown() const override { return IsWindow(); }
  CThumbnailDropTarget* GetDropTarget() const { return m_dropTarget.get(); }
  // The drag the view would start: its data source with the selected objects' references, or null.
  std::shared_ptr<CBaseDataSource> MakeDragSource() const;

  // ---- engine changes
  void OnDocumentsChanged(const Qel::CArray<Qel::CPtr<FormsController::IDocument>>* added,
                          const Qel::CArray<Qel::CPtr<FormsController::IDocument>>* removed,
                          const Qel::CArray<Qel::CPtr<FormsController::IDocument>>* changed);
  void OnDocumentsReset();
  void OnDefinitionsChanged(const Qel::CArray<Qel::CPtr<FormsController::IDocumentTemplate>>& definitions);
  void OnShowObject(Qel::IObject* object) override;

  // ---- the frame's view of a page cell or document under a client point
  CDocumentWrapper* DocumentAt(const QPoint& contentPoint) const;
  CPageWrapper* PageAt(const QPoint& contentPoint) const;
  // The page under the point, else the document whose header is there; null on empty space.
  CDocumentWrapper* ItemAt(const QPoint& contentPoint, CPageWrapper** page) const;
  // Paints the view into an image as the screen would show it (scripts and benchmarks).
  void PaintTo(QPainter& painter, const QRect& clientRect);

private:
  void DeleteObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects);
  friend class CThumbnailLayoutScope;
  friend class CThumbnailRedrawScope;
  friend class CThumbnailFocusMemento;
  friend class CThumbnailSelectionMemento;
  template <class I>
  using CSink = CCollectionNotifyFunctions<I>;

  // messages
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnTimer(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnNull(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnSetFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnKillFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnKeyDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnLButtonUp(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnLButtonDblClk(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnRButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnRButtonUp(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnMouseWheel(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnContextMenu(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnGetObjects(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  void OnSelectAllCommand() { SelectAll(); }
  void OnDeleteCommand() { DeleteSelection(); }
  void OnOpenCommand() { OpenSelected(); }
  void OnUpdateSelectAll(Wex::CCmdUI* ui);
  void OnUpdateDelete(Wex::CCmdUI* ui);
  void OnUpdateOpen(Wex::CCmdUI* ui);
  void OnSizeSmall() { SetThumbnailSize(kMinSize); }
  void OnSizeMedium() { SetThumbnailSize(128); }
  void OnSizeLarge() { SetThumbnailSize(kMaxSize); }
  void OnZoomIn() { ZoomStep(true); }
  void OnZoomOut() { ZoomStep(false); }
  bool PreTranslateMessage(Wex::MSG* msg) override;
  void OnIdleUpdate() override;

  // layout
  void DoLayout(QSize* total, bool* bars);
  int LayoutAt(int width);
  void ApplyScroll(double fraction, bool keepFocus, bool focusWasVisible);
  double ScrollFraction() const;
  // Loads the entries from the first document down to the bottom of the window at once; the rest at idle.
  void LoadVisibleEntries();
  void Invalidate(const QRect& clientRect);
  void InvalidateClient(const QRect& clientRect) override { Invalidate(clientRect); }
  void InvalidateContent(const QRect& contentRect) { Invalidate(ContentToClient(contentRect)); }
  void InvalidateAll();
  void InvalidateFocus();
  void InvalidateDropMark();
  QRect DropMarkRect(const CThumbnailDropPosition& position) const;
  QRect DocumentBand(int index) const;
  QRect FocusRect() const;
  QRegion SelectionRegion() const override;
  QRegion FocusRegion() const override;
  CThumbnailPaintContext MakePaintContext(const QRect& visible) const;
  void PaintContent(QPainter& painter, const QRect& update);

  // selection primitives
  void SelectPage(CPageWrapper* page);
  void DeselectPage(CPageWrapper* page);
  void SelectDocument(CDocumentWrapper* document);
  void DeselectDocument(CDocumentWrapper* document);
  void SelectFocused();
  void DeselectFocused();
  void ShrinkRange();
  void SelectAnchorToFocus();
  void FocusPage(CPageWrapper* page);
  void FocusDocument(CDocumentWrapper* document);
  void ClearFocus();
  void AnchorToFocus();
  void ClearAnchor();
  bool EnsureAnchor();
  bool IsSelected(CDocumentWrapper* document, CPageWrapper* page) const;
  bool HandlePageKey(int key, bool ctrl, bool shift);
  bool HandleDocumentKey(int key, bool ctrl, bool shift);
  void FindUnassembledDocument(bool forward, bool all);
  void StartBand(const QPoint& contentPoint);
  void MoveBand(const QPoint& contentPoint, bool ctrl);
  void EndBand();
  void UpdateBandSelection(const QRect& oldBand, const QRect& newBand, bool ctrl);
  void NotifySelectionChanged();
  void DeferSelectionNotifications(bool on);
  void ShowTip(const QPoint& contentPoint);
  CPageWrapper* FindPageEntry(FormsController::IPage* page) const;
  CDocumentWrapper* FindDocumentEntry(FormsController::IDocument* document) const;

  // drops
  bool MoveOrCopyDocuments(Qel::CArray<Qel::CPtr<FormsController::IDocument>> documents,
                           const Qel::CArray<Qel::CPtr<FormsController::IPage>>& pages, int index,
                           CThumbnailSelectionMemento& selection, CThumbnailFocusMemento& focus, Wex::DWORD keyState);
  void AddImageFiles(const Qel::CArray<Qel::CUnicodeString>& files, FormsController::IDocument* target,
                     CThumbnailSelectionMemento* selection, CThumbnailFocusMemento* focus);
  bool MovePages(CDocumentWrapper* wrapper, const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                 const Qel::CArray<Qel::CPtr<FormsController::IPage>>& pages, const CThumbnailDropPosition& position,
                 bool pagesOnly, CThumbnailSelectionMemento* selection, CThumbnailFocusMemento* focus);

  IBatchEditor* m_editor;
  CExplorerFrame* m_frame = nullptr;
  CThumbnailMetrics m_metrics;
  Qel::CPtr<CThumbnailImagesStorage> m_images;
  CDocumentWrapperList m_documents;
  QFont m_captionFont, m_labelFont;
  QImage m_headerIcons, m_markIcons;
  int m_paintLock = 0, m_layoutLock = 0, m_busyLock = 0, m_idleLoadLock = 0, m_relayoutLock = 0;
  CThumbnailDropPosition m_dropPosition;
  Qel::CPtr<FormsController::IBatch> m_initialBatch, m_batch;
  Qel::CPtr<FormsController::IProject> m_project;
  Qel::CPtr<CSink<FormsController::IDocument>> m_documentSink;
  Qel::CPtr<CSink<FormsController::IDocumentTemplate>> m_definitionSink;
  Qel::CPtr<FormsController::IBatchDocuments> m_advisedDocuments;
  Qel::CPtr<FormsController::IDocumentTemplatesDB> m_advisedDefinitions;
  CThumbnailIdlePacer m_pacer;
  bool m_lastScrollUpward = true;
  int m_validCount = 0;
  CDocumentWrapper* m_focusDocument = nullptr;
  CPageWrapper* m_focusPage = nullptr;
  CDocumentWrapper* m_anchorDocument = nullptr;
  CPageWrapper* m_anchorPage = nullptr;
  CDocumentWrapper* m_rangeFirst = nullptr;
  CDocumentWrapper* m_rangeLast = nullptr;
  bool m_pageMode = false;
  int m_focusColumn = 0;
  std::unique_ptr<CThumbnailDropTarget> m_dropTarget;
  QPoint m_mouseDown{INT_MIN, INT_MIN};
  // The view holds the mouse between a press and its release (also where the platform cannot grab it).
  bool m_captured = false;
  QRect m_band{QPoint(INT_MIN, INT_MIN), QPoint(INT_MIN, INT_MIN)};
  QPoint m_bandStart;
  bool m_rememberFocus = false, m_rememberAnchor = false;
  Qel::CPtr<FormsController::IPage> m_rememberedFocus, m_rememberedAnchor;
  CThumbnailLayoutScope* m_layoutScope = nullptr;
  struct CRestoreRecord {
    Qel::CPtr<FormsController::IDocument> document;
    std::unordered_set<FormsController::IPage*> pages;
    Qel::CArray<Qel::CPtr<FormsController::IPage>> held;
  };
  std::vector<CRestoreRecord> m_restore;
  bool m_restorePending = false;
  QRegion m_invalidated;
  int m_deferredNotifications = 0;
  bool m_notificationPending = false;
};
