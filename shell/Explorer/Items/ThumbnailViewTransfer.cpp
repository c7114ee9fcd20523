// The thumbnail view's mementos, drag and drop, and what it does when the engine changes the batch.

#include "Explorer/Items/ThumbnailViewScopes.h"
#include "Tools/SelectionUndo.h"

#include "Explorer/Base/AddImagesRun.h"
#include "Explorer/Base/BatchExplorerOperations.h"
#include "FrameBase/BatchPartDataSource.h"
#include "Explorer/Base/BatchEditor.h"
#include "FrameBase/MainFrameBars.h"
#include "FrameBase/PersistentObjectDataSource.h"
#include "Services/ShellSettings.h"
#include "Project/BatchProcess.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "ResourceLibrary.h"
#include "Shared/ObjectSelector.h"
#include "WexApp.h"
#include "WexGdi.h"
#include "WexMenu.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

using namespace FormsController;

// ---- mementos

CThumbnailFocusMemento::CThumbnailFocusMemento(CThumbnailView* view, bool strict) : m_view(view), m_strict(strict) {
  // Engine objects are remembered and not the view's entries, since the entries may be dropped and
  // rebuilt before the destructor runs.
  if (view->m_focusDocument) m_focusDocument = view->m_focusDocument->GetDocument();
  if (view->m_focusPage) m_focusPage = view->m_focusPage->GetPage();
  if (view->m_anchorDocument) m_anchorDocument = view->m_anchorDocument->GetDocument();
  if (view->m_anchorPage) m_anchorPage = view->m_anchorPage->GetPage();
}

CThumbnailFocusMemento::~CThumbnailFocusMemento() {
  // An object deleted in the meantime is forgotten, and for the non-strict case the document can
  // then take the page's place.
  const auto alive = [](auto& object) {
    if (object && object->IsDeleted()) object = nullptr;
  };
  alive(m_focusDocument);
  alive(m_focusPage);
  alive(m_anchorDocument);
  alive(m_anchorPage);
  // Cleared first, so that if nothing survives the view is left without a focus or anchor from the
  // operation itself.
  m_view->ClearFocus();
  m_view->ClearAnchor();
  if (m_strict) {
    // Strict restores document and page exactly as a pair, even when one of them is null.
    m_view->FocusObject(m_focusDocument.Get(), m_focusPage.Get());
    m_view->RestoreAnchor(m_anchorDocument.Get(), m_anchorPage.Get());
  } else {
    // Otherwise the page is handed over by itself, without the document remembered next to it. The
    // document serves only when no page is left.
    if (m_focusPage)
      m_view->FocusObject(nullptr, m_focusPage.Get());
    else if (m_focusDocument)
      m_view->FocusObject(m_focusDocument.Get(), nullptr);
    if (m_anchorPage)
      m_view->RestoreAnchor(nullptr, m_anchorPage.Get());
    else if (m_anchorDocument)
      m_view->RestoreAnchor(m_anchorDocument.Get(), nullptr);
  }
}

void CThumbnailFocusMemento::SetDocument(IDocument* document) {
  // Replaces what the destructor will restore, anchor included. The pages must be emptied, as a
  // remembered page would win over the document.
  m_focusDocument = m_anchorDocument = document;
  m_focusPage = m_anchorPage = nullptr;
}

void CThumbnailFocusMemento::SetPage(IPage* page) {
  m_focusDocument = m_anchorDocument = nullptr;
  m_focusPage = m_anchorPage = page;
}

CThumbnailSelectionMemento::CThumbnailSelectionMemento(CThumbnailView* view) : m_view(view) {
  for (const auto& object : view->GetSelectedObjects()) {
    if (auto* document = dynamic_cast<IDocument*>(object.Get()))
      m_documents.Add(document);
    else if (auto* page = dynamic_cast<IPage*>(object.Get()))
      AddPage(page);
  }
}

CThumbnailSelectionMemento::~CThumbnailSelectionMemento() {
  CThumbnailRedrawScope redraw(m_view);
  m_view->ClearSelection();
  Qel::CArray<Qel::CPtr<IPage>> pages;
  for (const auto& page : m_pages)
    if (!page->IsDeleted()) pages.Add(page);
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  // Documents count only when no page survives. For a page selection they are the pages' owners,
  // so if both selected pages of a document are deleted, the document itself becomes selected.
  if (pages.IsEmpty())
    for (const auto& document : m_documents)
      if (!document->IsDeleted()) documents.Add(document);
  m_view->SelectObjects(documents, pages);
}

void CThumbnailSelectionMemento::Clear() {
  m_documents.RemoveAll();
  m_pages.RemoveAll();
}

void CThumbnailSelectionMemento::AddDocument(IDocument* document) {
  // Once pages are held, m_documents lists their owners and not documents picked by the user, so
  // adding one here would mix two meanings.
  if (!m_pages.IsEmpty()) Qel::GenerateInternalError();
  m_documents.Add(document);
}

void CThumbnailSelectionMemento::AddPage(IPage* page) {
  m_pages.Add(page);
  const Qel::CPtr<IDocument> document = page->GetDocument();
  // Several pages of one document add their owner once.
  for (const auto& d : m_documents)
    if (d.Get() == document.Get()) return;
  m_documents.Add(document);
}

// ---- drag and drop

std::shared_ptr<CBaseDataSource> CThumbnailView::MakeDragSource() const {
  if (!HasSelection()) return {};
  auto source = std::make_shared<CPersistentObjectDataSource>();
  // The source carries references, not the objects; DropObjects resolves them again within its own
  // project. Objects that are not persistent are left out.
  for (const auto& object : GetSelectedObjects())
    if (auto* persistent = dynamic_cast<IPersistentObject*>(object.Get()))
      source->AddObject(persistent->GetReference().Get());
  // With nothing to carry there is no source at all, which BeginDrag takes as no drag.
  if (!source->HasData()) return {};
  return source;
}

Wex::DROPEFFECT CThumbnailView::BeginDrag() {
  const std::shared_ptr<CBaseDataSource> source = MakeDragSource();
  if (!source) return Wex::DROPEFFECT_NONE;
  // The format is only announced here, and its data is produced when a target asks for it.
  source->DelayRenderData(source->GetClipboardFormat());
  return source->DoDragDrop(Wex::DROPEFFECT_COPY | Wex::DROPEFFECT_MOVE, GetSafeHwnd());
}

std::shared_ptr<CBaseDataSource> CThumbnailView::CreateDropSource(Wex::COleDataObject* data) {
  if (!m_batch || !data) return {};
  auto parts = std::make_shared<CBatchPartDataSource>(m_batch.Get());
  try {
    // Parts of a batch are tried before files. If the data loads as parts but holds none, the
    // answer is no source, and files are not tried.
    if (parts->LoadFromDataObject(data)) return parts->HasData() ? std::shared_ptr<CBaseDataSource>(parts) : nullptr;
    auto files = std::make_shared<CFileDataSource>();
    if (files->LoadFromDataObject(data) && files->HasData()) return files;
  } catch (const Qel::CError&) {
    // Malformed data from another program offers nothing to drop.
  }
  return {};
}

void CThumbnailView::UpdateDropPosition(const QPoint& clientPoint) {
  CThumbnailDropPosition position;
  // To the right of the client area there is no place to drop. The mark is invalidated before the
  // position is reset, because its area is worked out from the position.
  if (clientPoint.x() > GetClientRect().Width()) {
    InvalidateDropMark();
    m_dropPosition = {};
    return;
  }
  const QPoint point = clientPoint + QPoint(GetScrollPosition().x, GetScrollPosition().y);
  if (m_documents.GetCount() == 0) {
    position.kind = CThumbnailDropPosition::AfterLastDocument;
  } else if (const int at = m_documents.FindAt(point.y()); at >= 0) {
    CDocumentWrapper* document = m_documents.GetAt(at);
    // The document under the pointer decides first whether the drop goes among its pages; only if
    // it declines is the gap before or after it used.
    position = document->GetDropPosition(point, m_dropTarget->GetSource());
    if (position.kind == CThumbnailDropPosition::None) {
      position.kind = CThumbnailDropPosition::BetweenDocuments;
      // The number names the document before the gap. Over document 3 with height 200, a pointer
      // 60 down gives 2 and one 150 down gives 3; the upper half of document 0 gives -1, the gap
      // before everything.
      position.document = point.y() - document->GetTop() < document->GetTotalHeight() / 2 ? at - 1 : at;
    }
  } else {
    position.kind = CThumbnailDropPosition::AfterLastDocument;
  }
  if (!position.Equals(m_dropPosition)) {
    // Called on both sides of the assignment, once to erase the old mark and once to draw the new
    // one.
    InvalidateDropMark();
    m_dropPosition.Assign(position);
    InvalidateDropMark();
  }
}

void CThumbnailView::ClearDropPosition() {
  InvalidateDropMark();
  m_dropPosition = {};
}

void CThumbnailView::DropObjects(Wex::DWORD keyState) {
  CThumbnailLayoutScope scope(this, true);
  CThumbnailCountLock relayout(m_relayoutLock);
  // The mementos take their snapshot before anything moves. The methods called below may overwrite
  // it, so that the dropped items end up selected and focused instead of the earlier ones.
  CThumbnailSelectionMemento selection(this);
  CThumbnailFocusMemento focus(this, false);
  // Worked out now, since after the drop neither the position nor the document rectangles need be
  // the same.
  const QRect mark = DropMarkRect(m_dropPosition);
  CThumbnailCountLock busy(m_busyLock), layout(m_layoutLock);
  Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_THUMBNAIL_DROP_OBJECTS"));
  try {
    CBaseDataSource* source = m_dropTarget->GetSource();
    if (!source) return;
    // A copy, because OnDocumentsChanged can reset m_dropPosition while this method is still
    // moving things.
    const CThumbnailDropPosition position = m_dropPosition;
    Qel::CArray<Qel::CPtr<IDocument>> documents;
    Qel::CArray<Qel::CPtr<IPage>> pages;
    Qel::CArray<Qel::CPtr<Qel::IObject>> lockedDocuments;
    auto* files = dynamic_cast<CFileDataSource*>(source);
    if (auto* parts = dynamic_cast<CPersistentObjectDataSource*>(source)) {
      std::unordered_set<IDocument*> seen;
      for (const auto& reference : parts->GetReferences()) {
        const Qel::CPtr<Qel::IObject> object = reference->Resolve(m_project.Get());
        // A reference that no longer resolves in this project is skipped, and the rest of the drop
        // goes on.
        if (!object) continue;
        IDocument* owner = nullptr;
        if (auto* document = dynamic_cast<IDocument*>(object.Get())) {
          documents.Add(document);
          owner = document;
        } else if (auto* page = dynamic_cast<IPage*>(object.Get())) {
          pages.Add(page);
          owner = page->GetDocument().Get();
        } else {
          Qel::GenerateInternalError();
        }
        // Ten pages of one document lock it once.
        if (owner && seen.insert(owner).second) lockedDocuments.Add(Qel::CPtr<Qel::IObject>(owner));
      }
    }
    FormsController::CSyncPotentialWriterEx locks(lockedDocuments);
    Qel::CArray<Qel::CUnicodeString> names;
    if (files) {
      files->GetFileNames(names);
      // Files go in sorted by name, whatever order the source listed them in.
      std::sort(names.begin(), names.end(),
                [](const Qel::CUnicodeString& a, const Qel::CUnicodeString& b) { return a.Compare(b) < 0; });
    }
    switch (position.kind) {
    case CThumbnailDropPosition::AfterLastDocument:
    case CThumbnailDropPosition::BetweenDocuments: {
      if (files) {
        AddImageFiles(names, nullptr, &selection, &focus);
      } else {
        // For an empty batch this is -1, which MoveOrCopyDocuments turns into its first position.
        const int index = position.kind == CThumbnailDropPosition::AfterLastDocument
                              ? m_batch->GetDocuments()->GetCount() - 1
                              : position.document;
        MoveOrCopyDocuments(documents, pages, index, selection, focus, keyState);
      }
      break;
    }
    case CThumbnailDropPosition::InDocument: {
      // The position was found while hovering, so the index is checked against the documents there
      // are now.
      if (position.document < 0 || position.document >= m_documents.GetCount()) break;
      CDocumentWrapper* wrapper = m_documents.GetAt(position.document);
      if (files)
        AddImageFiles(names, wrapper->GetDocument(), &selection, &focus);
      else
        MovePages(wrapper, documents, pages, position, false, &selection, &focus);
      break;
    }
    default:
      break;
    }
    if (position.kind != CThumbnailDropPosition::None) InvalidateContent(mark.adjusted(-3, -3, 3, 3));
  } catch (const Qel::CException&) {
    // The engine's error goes on to the caller, but first the drop mark and the drop target are
    // reset so that no trace of the drag stays on screen.
    m_dropPosition = {};
    m_dropTarget->OnDragLeave(this);
    InvalidateAll();
    throw;
  }
}

bool CThumbnailView::MoveOrCopyDocuments(Qel::CArray<Qel::CPtr<IDocument>> documents,
                                         const Qel::CArray<Qel::CPtr<IPage>>& pages, int index,
                                         CThumbnailSelectionMemento& selection, CThumbnailFocusMemento& focus,
                                         Wex::DWORD keyState) {
  const Qel::CPtr<IBatchDocuments> collection = m_batch->GetDocuments();
  // index names the document before the gap and pos the place to insert at, with -1 for the end.
  // Of five documents, index 1 gives 2, while index 4 gives 5 and so -1.
  int pos = index + 1;
  if (pos == collection->GetCount()) pos = -1;
  Qel::CArray<Qel::CPtr<Qel::IObject>> objects;
  for (const auto& document : documents) objects.Add(Qel::CPtr<Qel::IObject>(document.Get()));
  if (m_frame && !m_frame->QueryCanModifyObjects(objects)) return false;
  Qel::CPtr<IDocument> created;
  try {
    if (!pages.IsEmpty()) {
      Qel::CArray<Qel::CPtr<Qel::IObject>> pageObjects;
      for (const auto& page : pages) pageObjects.Add(Qel::CPtr<Qel::IObject>(page.Get()));
      if (m_frame && !m_frame->QueryCanModifyObjects(pageObjects)) return false;
      // Named as an import names a document: after its first page.
      created = collection->AddNew(pages[0]->GetName());
      // The new document joins the dropped ones so that the loop below positions it too, after the
      // others. Its pages follow later.
      documents.Add(created);
    }
    Qel::CArray<Qel::CPtr<IDocument>> foreign;
    // Working backwards, each document is put in front of the one placed before it, which keeps
    // their order.
    for (int i = documents.GetSize() - 1; i >= 0; --i) {
      const Qel::CPtr<IDocument>& document = documents[i];
      if (document->GetBatch().Get() != m_batch.Get()) {
        foreign.InsertAt(0, document);
        continue;
      }
      if (pos == -1) pos = collection->GetCount();
      // Taking a document out from before the insertion point shifts that point down by one. In A
      // B C D E with A and B dropped after C, pos is 3: B goes to 2, A to 1, and the result is C A
      // B D E.
      if (document->GetIndex() < pos) --pos;
      collection->MoveTo(document.Get(), pos);
    }
    if (!foreign.IsEmpty()) {
      // Ctrl matters only for documents of another batch; those of this batch have been moved
      // above in either case.
      const bool copy = keyState & Wex::MK_CONTROL;
      const Qel::CUnicodeString text =
          Qel::GetMessageText(copy ? "MSG_SH_COPYING_DOCUMENTS" : "MSG_SH_MOVING_DOCUMENTS");
      CBatchProcess run(Qel::GetMessageText("MSG_SH_DOCUMENT_PROCESS_PROGRESS"), text, text);
      // The documents go in before the document now at the insertion point: after the one before it.
      const int count = collection->GetCount();
      const Qel::CPtr<IDocument> after = pos > 0 && pos <= count  ? collection->GetAt(pos - 1)
                                         : pos == -1 && count > 0 ? collection->GetAt(count - 1)
                                                                  : nullptr;
      if (pos == 0) {
        m_batch->TransferDocuments(foreign, !copy, &run, nullptr);
        // No document precedes the front, so the transferred ones are fetched from the end. With
        // three own and two new, the one at 3 moves to 0, then the one at 4 to 1.
        for (int i = 0; i < foreign.GetSize(); ++i)
          collection->MoveTo(collection->GetAt(collection->GetCount() - foreign.GetSize() + i).Get(), i);
      } else {
        m_batch->TransferDocuments(foreign, !copy, &run, after.Get());
      }
      run.Finish(true);
    }
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
  if (created) {
    CDocumentWrapper* wrapper = FindDocumentEntry(created.Get());
    try {
      if (wrapper) {
        // Page -1 means before the first page, which MovePages turns into insert position 0.
        CThumbnailDropPosition start = CThumbnailDropPosition::InPages(wrapper->GetIndex(), -1, 0, 0);
        // Pages only: the dropped documents have been placed as documents, and their pages must
        // not be pulled into the new one.
        MovePages(wrapper, documents, pages, start, true, nullptr, nullptr);
      } else {
        created->InsertPages(pages, 0);
      }
    } catch (const Qel::CException& e) {
      Qel::Warning(e);
      if (created->GetPages()->GetCount() == 0) collection->DeleteDocuments({created});
      return false;
    }
    // MovePages can be refused by the frame without an exception, which leaves the new document
    // empty, so it is removed again.
    if (created->GetPages()->GetCount() == 0) {
      collection->DeleteDocuments({created});
    } else {
      focus.SetDocument(created.Get());
      selection.Clear();
      selection.AddDocument(created.Get());
    }
  }
  return true;
}

void CThumbnailView::AddImageFiles(const Qel::CArray<Qel::CUnicodeString>& files, IDocument* target,
                                   CThumbnailSelectionMemento* selection, CThumbnailFocusMemento* focus) {
  if (files.IsEmpty() || !m_batch) return;
  // The counts before the import are the only way to tell afterwards what it added.
  const int documentsBefore = m_batch->GetDocuments()->GetCount();
  const int pagesBefore = target ? target->GetPages()->GetCount() : 0;
  QStringList names;
  for (const Qel::CUnicodeString& file : files) names << file.Q();
  BatchExplorer::CAddImagesRequest request;
  request.owner = GetSafeHwnd();
  request.target = target;
  request.foreground = m_editor && m_editor->IsTaskExplorer();
  BatchExplorer::AddImagesToBatch(*m_batch, names, request);
  // The batch or the target may have been deleted by the time the import returns, and nothing more
  // may be read from them then.
  if (m_batch->IsDeleted() || (target && target->IsDeleted())) return;
  if (target) {
    const Qel::CPtr<IDocumentPages> pages = target->GetPages();
    if (pages->GetCount() > pagesBefore && focus && selection) {
      // New pages are taken to follow the old ones: with 3 pages before and 5 after, pages 3 and 4
      // are selected and 3 gets the focus.
      focus->SetPage(pages->GetAt(pagesBefore).Get());
      selection->Clear();
      for (int i = pagesBefore; i < pages->GetCount(); ++i) selection->AddPage(pages->GetAt(i).Get());
    }
    return;
  }
  const Qel::CPtr<IBatchDocuments> documents = m_batch->GetDocuments();
  // Only a single new document is focused and selected; after several, or none, the earlier
  // selection comes back.
  if (documents->GetCount() == documentsBefore + 1 && focus && selection) {
    const Qel::CPtr<IDocument> created = documents->GetAt(documents->GetCount() - 1);
    focus->SetDocument(created.Get());
    selection->Clear();
    selection->AddDocument(created.Get());
  }
}

bool CThumbnailView::MovePages(CDocumentWrapper* wrapper, const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                               const Qel::CArray<Qel::CPtr<IPage>>& pages, const CThumbnailDropPosition& position,
                               bool pagesOnly, CThumbnailSelectionMemento* selection, CThumbnailFocusMemento* focus) {
  IDocument* document = wrapper->GetDocument();
  FormsController::CSyncPotentialWriter lock(document, 1);
  Qel::CArray<Qel::CPtr<IPage>> list = pages;
  const Qel::CPtr<IDocumentPages> own = document->GetPages();
  const int c = own->GetCount();
  bool expanded = false;
  if (!pagesOnly)
    for (const auto& dropped : documents) {
      // A document dropped on itself contributes nothing, as its pages are already here.
      if (dropped.Get() == document) continue;
      const Qel::CPtr<IDocumentPages> theirs = dropped->GetPages();
      for (int i = 0; i < theirs->GetCount(); ++i) list.Add(theirs->GetAt(i));
      expanded = true;
    }
  if (list.IsEmpty()) return false;
  // Once whole documents are dissolved into pages, those pages replace the old selection; plain
  // page moves leave it to the memento.
  if (expanded && selection) selection->Clear();
  // Position to insert at: of five pages, after page 1 gives 2, and after the last page, 4, gives
  // -1 for the end.
  int k = position.page == -1 ? 0 : position.page == wrapper->GetPageCount() - 1 ? -1 : position.page + 1;
  // The frame's listeners are asked before anything moves: a refusal leaves every page where it was.
  Qel::CArray<Qel::CPtr<Qel::IObject>> objects;
  for (const auto& page : list) objects.Add(Qel::CPtr<Qel::IObject>(page.Get()));
  if (m_frame && !m_frame->QueryCanModifyObjects(objects)) return false;
  Qel::CArray<Qel::CPtr<IPage>> foreign;
  bool focused = false;
  for (int i = list.GetSize() - 1; i >= 0; --i) {
    const Qel::CPtr<IPage>& page = list[i];
    if (page->GetDocument().Get() == document) {
      if (k == -1) k = c;
      // The same correction as for documents: moving pages 0 and 1 after page 2 starts with k at
      // 3, puts page 1 at 2 and page 0 at 1, and the order becomes 2, 0, 1, 3, 4.
      if (page->GetIndex() < k) --k;
      own->MovePage(page.Get(), k);
      if (expanded && selection) selection->AddPage(page.Get());
      if (expanded && focus && !focused) {
        focus->SetPage(page.Get());
        focused = true;
      }
    } else {
      foreign.InsertAt(0, page);
    }
  }
  if (!foreign.IsEmpty()) {
    // Pages from other documents go in with one call, in their own order and ahead of the pages
    // just moved. k is still -1 if none of this document's pages were in the list.
    document->InsertPages(foreign, k);
    if (expanded && selection)
      for (const auto& page : foreign) selection->AddPage(page.Get());
    if (expanded && focus && !focused) focus->SetPage(foreign[0].Get());
  }
  return true;
}

// ---- engine changes

void CThumbnailView::OnDocumentsChanged(const Qel::CArray<Qel::CPtr<IDocument>>* added,
                                        const Qel::CArray<Qel::CPtr<IDocument>>* removed,
                                        const Qel::CArray<Qel::CPtr<IDocument>>* changed) {
  // While the lists are being rebuilt, OnShowObject ignores requests and no group of objects is
  // filled from a half-updated view.
  CThumbnailCountLock busy(m_busyLock), idle(m_idleLoadLock);
  const auto raw = [](const Qel::CArray<Qel::CPtr<IDocument>>* list) {
    std::vector<IDocument*> out;
    if (list)
      for (const auto& d : *list) out.push_back(d.Get());
    return out;
  };
  if (removed && !removed->IsEmpty()) {
    for (const auto& document : *removed) {
      CDocumentWrapper* entry = FindDocumentEntry(document.Get());
      if (!entry) continue;
      // Focus, anchor, selection, range and drop position all refer to the entry or its index, so
      // they are released before Remove takes it away.
      if (m_anchorDocument == entry) ClearAnchor();
      if (m_focusDocument == entry) ClearFocus();
      if (m_pageMode) {
        if (entry->IsLoaded())
          for (int p = 0; p < entry->GetPageCount(); ++p)
            if (entry->GetPage(p)->selected) DeselectPage(entry->GetPage(p));
      } else if (entry->IsSelected()) {
        DeselectDocument(entry);
      }
      if (m_rangeFirst == entry || m_rangeLast == entry) {
        entry->SetSelected(false);
        ShrinkRange();
      }
      if ((m_dropPosition.kind == CThumbnailDropPosition::BetweenDocuments ||
           m_dropPosition.kind == CThumbnailDropPosition::InDocument) &&
          m_dropPosition.document == entry->GetIndex())
        m_dropPosition = {};
    }
    const int first = m_documents.Remove(raw(removed));
    // m_validCount is the number of documents from the top whose layout still holds. The last term
    // keeps it below the new count: if the last of ten goes, it becomes at most 8 of 9, and the
    // layout below runs.
    m_validCount = std::min({m_validCount, first, std::max(m_documents.GetCount() - 1, 0)});
  }
  if (added && !added->IsEmpty()) {
    const int first = m_documents.Insert(raw(added));
    m_validCount = std::min(m_validCount, first);
  }
  if (changed && !changed->IsEmpty()) {
    for (const auto& document : *changed) {
      CDocumentWrapper* entry = FindDocumentEntry(document.Get());
      if (!entry) continue;
      const Qel::CPtr<IDocumentPages> pages = document->GetPages();
      const auto stillThere = [&](IPage* page) {
        for (int i = 0; i < pages->GetCount(); ++i)
          if (pages->GetAt(i).Get() == page) return true;
        return false;
      };
      if (m_anchorDocument == entry && m_anchorPage) {
        // Update drops the page entries, so a page that still exists is remembered as an engine
        // object and looked up again by its id later on.
        if (stillThere(m_anchorPage->GetPage())) {
          m_rememberedAnchor = m_anchorPage->GetPage();
          m_rememberAnchor = true;
          m_anchorPage = nullptr;
        } else {
          ClearAnchor();
        }
      }
      if (m_focusDocument == entry && m_focusPage) {
        if (stillThere(m_focusPage->GetPage())) {
          m_rememberedFocus = m_focusPage->GetPage();
          m_rememberFocus = true;
          m_focusPage = nullptr;
        } else {
          ClearFocus();
        }
      }
      if (m_pageMode && entry->IsLoaded()) {
        CRestoreRecord record;
        record.document = document;
        for (int p = 0; p < entry->GetPageCount(); ++p)
          if (entry->GetPage(p)->selected) {
            // The set holds plain pointers for quick lookup; the held list next to it keeps those
            // pages alive until the restore is done.
            record.pages.insert(entry->GetPage(p)->GetPage());
            record.held.Add(entry->GetPage(p)->GetPage());
          }
        m_restore.push_back(std::move(record));
        m_restorePending = true;
      }
    }
    // Unloading drops the page entries: leave page mode bookkeeping to the restore below.
    const int first = m_documents.Update(raw(changed));
    m_validCount = std::min(m_validCount, first);
    if (m_pageMode) {
      bool any = false;
      for (int d = 0; d < m_documents.GetCount() && !any; ++d) {
        CDocumentWrapper* document = m_documents.GetAt(d);
        if (document->IsLoaded())
          for (int p = 0; p < document->GetPageCount() && !any; ++p) any = document->GetPage(p)->selected;
      }
      // With a restore pending, page mode stays on even though no entry looks selected, because
      // the restore reads it below.
      if (!any && !m_restorePending) m_pageMode = false;
    }
  }
  if (m_documents.GetCount() > 0 && m_validCount < m_documents.GetCount()) {
    QToolTip::hideText();
    LoadVisibleEntries();
    Relayout();
  } else {
    SetScrollSize(Qel::CSize(0, GetClientRect().Height()));
    Relayout();
  }
  // Restore what was remembered across the rebuild.
  if (m_rememberAnchor) {
    // The anchor returns to its page only if its document is loaded by now; otherwise it stays on
    // the document. The focus below is worth loading the document for.
    if (m_anchorDocument && m_anchorDocument->IsLoaded()) {
      const int at = m_anchorDocument->FindPage(m_rememberedAnchor->GetId());
      if (at >= 0) m_anchorPage = m_anchorDocument->GetPage(at);
    }
    m_rememberAnchor = false;
    m_rememberedAnchor = nullptr;
  }
  if (m_rememberFocus) {
    if (m_focusDocument) {
      if (!m_focusDocument->IsLoaded()) LoadThumbnailRange(0, m_focusDocument->GetIndex(), true);
      const int at = m_focusDocument->FindPage(m_rememberedFocus->GetId());
      if (at >= 0) m_focusPage = m_focusDocument->GetPage(at);
    }
    m_rememberFocus = false;
    m_rememberedFocus = nullptr;
  }
  if (m_restorePending) {
    // A document range has taken the place of the page selection meanwhile, so the remembered
    // pages no longer apply.
    if (!m_pageMode && m_rangeFirst) {
      m_restore.clear();
    } else {
      m_pageMode = false;
      bool any = false;
      for (const CRestoreRecord& record : m_restore) {
        CDocumentWrapper* entry = FindDocumentEntry(record.document.Get());
        if (!entry) continue;
        if (!entry->IsLoaded()) LoadThumbnailRange(0, entry->GetIndex(), true);
        for (int p = 0; p < entry->GetPageCount(); ++p) {
          // Each page is set from the record, so if page 2 was selected and a page 4 has been
          // added, page 2 comes back and page 4 stays unselected.
          const bool on = record.pages.count(entry->GetPage(p)->GetPage()) > 0;
          entry->GetPage(p)->SetSelected(on);
          any = any || on;
        }
      }
      // Documents without a record may still have selected pages, and those keep page mode on as
      // well.
      for (int d = 0; d < m_documents.GetCount() && !any; ++d) {
        CDocumentWrapper* document = m_documents.GetAt(d);
        if (document->IsLoaded())
          for (int p = 0; p < document->GetPageCount() && !any; ++p) any = document->GetPage(p)->selected;
      }
      m_pageMode = any;
    }
    m_restore.clear();
    m_restorePending = false;
  }
  EnsureAnchor();
  InvalidateAll();
}

void CThumbnailView::OnDocumentsReset() {
  CThumbnailRedrawScope redraw(this);
  // Selection, focus and anchor point to entries, so they go before the entries do.
  ClearSelection();
  ClearFocus();
  ClearAnchor();
  m_documents.Clear();
  m_validCount = 0;
  if (!m_batch) return;
  m_documents.Build(m_batch.Get());
  LoadVisibleEntries();
  SetWindowText(m_batch->GetName());
  Relayout();
}

void CThumbnailView::OnDefinitionsChanged(const Qel::CArray<Qel::CPtr<IDocumentTemplate>>& definitions) {
  CThumbnailRedrawScope redraw(this);
  // Unloading drops page entries, which selection, focus and anchor might still point to.
  ClearSelection();
  ClearFocus();
  ClearAnchor();
  for (const auto& definition : definitions) {
    if (!definition) {
      Qel::GenerateInternalError();
      continue;
    }
    for (int d = 0; d < m_documents.GetCount(); ++d) {
      CDocumentWrapper* entry = m_documents.GetAt(d);
      if (!entry->IsLoaded()) continue;
      const Qel::CPtr<IDocumentTemplate> own = entry->GetDocument()->GetTemplate();
      // Definitions are matched by id, so a different object for the same definition counts too.
      if (own && own->GetId() == definition->GetId()) {
        entry->Unload();
        // The layout holds only up to the first document unloaded: with 3 and 6 affected, it is
        // redone from 3.
        m_validCount = std::min(m_validCount, d);
      }
    }
  }
  QToolTip::hideText();
  LoadVisibleEntries();
  Relayout();
  InvalidateAll();
}

void CThumbnailView::OnShowObject(Qel::IObject* object) {
  // The view's own operations hold this count and restore the selection themselves, so a request
  // arriving meanwhile must not replace it.
  if (m_busyLock > 0) return;
  CThumbnailRedrawScope redraw(this);
  CThumbnailLayoutScope scope(this, true);
  auto* page = dynamic_cast<IPage*>(object);
  auto* document = page ? page->GetDocument().Get() : dynamic_cast<IDocument*>(object);
  CDocumentWrapper* entry = FindDocumentEntry(document);
  if (!entry) {
    InvalidateAll();
    return;
  }
  ClearSelection();
  ClearFocus();
  ClearAnchor();
  if (page) {
    // Page entries exist only in a loaded document, so it is loaded before the page is looked up.
    if (!entry->IsLoaded()) LoadThumbnailRange(0, entry->GetIndex(), true);
    const int at = entry->FindPage(page->GetId());
    if (at < 0) return;
    FocusPage(entry->GetPage(at));
  } else {
    FocusDocument(entry);
  }
  // The anchor moves along with the focus, so that a following Shift selection starts at the
  // object shown.
  AnchorToFocus();
  SelectFocused();
  InvalidateAll();
}
