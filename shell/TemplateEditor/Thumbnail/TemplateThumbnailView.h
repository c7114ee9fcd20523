#pragma once
// The pages tab of the definition editor: a definition's sections, each a band over the grid of its page templates,
// then the annex-pages band. Holds the selection (sections or pages, never both), runs the structural edits as undo
// steps that bring the selection back, and follows the engine's changes of the definition.

#include "TemplateEditor/Thumbnail/TemplateThumbnailObjectWrappers.h"

#include <QPointer>
#include <QWidget>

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

class CTemplateThumbnailView {
public:
  // Drop position kinds of this view.
  enum { DropNone = 0, DropAfterLastSection = 1, DropAfterSection = 2, DropInSection = 3 };

  CTemplateThumbnailView(ITemplateThumbnailHost* host, FormsController::IDocumentTemplate* definition);
  ~CTemplateThumbnailView();
  CTemplateThumbnailView(const CTemplateThumbnailView&) = delete;
  CTemplateThumbnailView& operator=(const CTemplateThumbnailView&) = delete;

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

  void NotifySelectionChanged();

private:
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
};
