// Commands of the batch explorer that work on the selected pages and documents directly: turning, mirroring and
// recolouring page images, their resolution and saving them to one file; document and batch priority and the
// properties of a bare page; and walking the batch's document errors and unassembled documents.

#include "Dialogs/Settings/PropertyPageTools.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/Settings/SmallValueDialogs.h"
#include "DocumentEditor/ErrorView.h"
#include "DocumentEditor/FormView.h"
#include "EngineSync.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Base/BatchExplorerOperations.h"
#include "Explorer/Frames/DocumentFrame.h"
#include "Explorer/Frames/DocumentFrameCaption.h"
#include "Explorer/Base/DocumentIterators.h"
#include "Explorer/Items/ThumbnailView.h"
#include "Services/CommandHiding.h"
#include "Services/ShellSettings.h"
#include "Services/StationState.h"
#include "Services/StationType.h"
#include "ImageTypes.h"
#include "Project/BatchProcess.h"
#include "QelError.h"
#include "QelMessage.h"
#include "Tools/ImageFormatTools.h"
#include "Tools/PageImageSaver.h"
#include "WexApp.h"

#include <algorithm>
#include <unordered_set>

using namespace FormsController;
using namespace BatchExplorer;

namespace {

const char pageImagesSource[] = "Explorer/Frames/BatchExplorerPageImages.cpp";

Qel::CUnicodeString PageImagesText(const char* key) { return Qel::GetMessageText(key); }

// Priorities are the work of the stations that arrange the work, and of the senior corrector.
bool PageImagesMayChangePriorities() {
  // Without a station state there is no role to check, so the change is allowed.
  if (!HasStationState()) return true;
  const CStationState& state = GetStationState();
  return state.GetStationType() == ST_Admin || state.GetStationType() == ST_Setup ||
         state.GetUserRole() == UR_SeniorCorrector;
}

}  // namespace

// ---- page images

Qel::CArray<Qel::CPtr<IPage>> CBatchExplorerFrame::SelectedPages() {
  // Pages of selected documents and pages selected themselves go into one list, the documents'
  // first. Turning, resolution and saving all start from this result, so they agree on what the
  // selection means.
  CObjectGroups groups;
  GetSelectedObjects(groups);
  Qel::CArray<Qel::CPtr<IBatchItem>> items;
  for (const Qel::CPtr<IDocument>& document : GetSelected<IDocument>(groups))
    items.Add(Qel::CPtr<IBatchItem>(document.Get()));
  for (const Qel::CPtr<IPage>& page : GetSelected<IPage>(groups)) items.Add(Qel::CPtr<IBatchItem>(page.Get()));
  Qel::CArray<Qel::CPtr<IPage>> listed, pages;
  CollectItemPages(items, listed);
  // A page selected with its document is listed twice: it would be turned twice, or written twice into the file.
  std::unordered_set<int64_t> seen;
  // insert reports whether the id was new, so the first occurrence keeps its position: ids 7, 8, 8
  // become 7, 8.
  for (const Qel::CPtr<IPage>& page : listed)
    if (seen.insert(page->GetId()).second) pages.Add(page);
  return pages;
}

void CBatchExplorerFrame::OnUpdatePageImages(Wex::CCmdUI* ui) {
  // Hidden commands are ruled out before the selection is gathered.
  if (HasStationState() && IsShellCommandHidden(ui->m_nID)) return ui->Enable(false);
  CObjectGroups groups;
  GetSelectedObjects(groups);
  bool enable = SelectionHas<IPage>(groups);
  // A selected document without pages does not enable the command. Whether the pages may be
  // changed is asked only when the command runs.
  for (const Qel::CPtr<IDocument>& document : GetSelected<IDocument>(groups))
    enable = enable || document->GetPageCount() > 0;
  ui->Enable(enable);
}

int CBatchExplorerFrame::TransformationOfCommand(Wex::UINT command) {
  // The commands in menu order; the engine numbers the transformations its own way.
  static const int transformations[] = {PIT_RotateClockwise,  PIT_RotateCounterClockwise, PIT_RotateUpsideDown,
                                        PIT_MirrorLeftRight,  PIT_MirrorTopBottom,        PIT_InvertColors,
                                        PIT_MakeBlackAndWhite};
  // The check guards the table index. The table has seven entries, so ID_PAGE_IMAGE_LAST has to be
  // ID_PAGE_IMAGE_FIRST + 6, and a new command needs its entry at the same position.
  if (command < ID_PAGE_IMAGE_FIRST || command > ID_PAGE_IMAGE_LAST) {
    Qel::GenerateInternalError(pageImagesSource, __LINE__);
    return PIT_RotateClockwise;
  }
  // For example, ID_PAGE_IMAGE_FIRST + 2 gives the third entry, PIT_RotateUpsideDown.
  return transformations[command - ID_PAGE_IMAGE_FIRST];
}

bool CBatchExplorerFrame::TransformPageImages(Wex::UINT command) {
  const int transformation = TransformationOfCommand(command);
  const Qel::CArray<Qel::CPtr<IPage>> pages = SelectedPages();
  // The command is enabled only with pages; a shortcut may come before the menus caught up. The open document's
  // page view is asked first: its boxes would no longer lie on the image.
  if (pages.IsEmpty() || !QueryCanModifyObjects(ToObjectArray(pages))) return false;
  // The first page's batch does the work for the whole list; the code counts on the selected pages
  // belonging to one batch.
  const Qel::CPtr<IBatch> batch = pages[0]->GetBatch();
  CBatchProcess run(PageImagesText("MSG_SH_PAGE_PROCESS_PROGRESS"), PageImagesText("MSG_SH_PROCESS_IMAGE_STATUS"),
                    PageImagesText("MSG_SH_PROCESS_IMAGE_STATUS"));
  // Stays false when the engine throws, so FinishRun is told of the failure along with the message
  // added below.
  bool done = false;
  try {
    done = batch->TransformPageImages(transformation, pages, &run);
  } catch (const Qel::CInternalError&) {
    // Internal errors leave the method; other engine errors become a message of the run. This
    // handler has to stand before the general one to keep them apart.
    throw;
  } catch (const Qel::CException& e) {
    run.AddMessage(e.GetMessageText(), PMS_Error);
  }
  return FinishRun(run, done);
}

bool CBatchExplorerFrame::SetPageResolution() {
  const Qel::CArray<Qel::CPtr<IPage>> pages = SelectedPages();
  if (pages.IsEmpty() || !QueryCanModifyObjects(ToObjectArray(pages))) return false;
  // Nobody else may start changing the pages while the user decides; they still read them meanwhile.
  const FormsController::CSyncPotentialWriterEx intent(ToObjectArray(pages));
  // Pages of several resolutions (or an image with two, as a fax has) open the dialog on the entry of several.
  const QSize first = pages[0]->GetResolution();
  // Uniform means equal horizontal and vertical values on the first page and the same size on the
  // others. Two pages of 300 by 300 are uniform; a single page of 204 by 196 is not.
  bool uniform = first.width() == first.height();
  for (int i = 1; uniform && i < pages.GetSize(); ++i) uniform = pages[i]->GetResolution() == first;
  CSetResolutionDialog dialog(first.width(), uniform);
  dialog.Create(GetSafeHwnd());
  // Confirming without a change ends here too, before an undo group is opened or a page is locked
  // for writing.
  if (dialog.DoModal() != Qel::IDOK || !dialog.IsChanged()) return false;
  const int dpi = dialog.GetResolution();
  const Wex::CWaitCursor wait(PageImagesText("MSG_SH_PROCESS_IMAGE_STATUS"));
  const Qel::CPtr<IUndoStack> stack = ProjectUndoStack();
  // One group around all pages makes the change a single step to undo. BeginGroup needs its
  // EndGroup on the way out, hence the call in both handlers and after the block.
  if (stack) stack->BeginGroup();
  try {
    CObjectWriteLocks locks(pages);
    for (const Qel::CPtr<IPage>& page : pages) page->SetResolution(dpi);
    // Reached only after each page took the new value; an exception in the loop skips the commit.
    locks.Commit();
  } catch (const Qel::CInternalError&) {
    if (stack) stack->EndGroup();
    throw;
  } catch (const Qel::CException& e) {
    if (stack) stack->EndGroup();
    Qel::MessageBoxW(e.GetMessageText(), Qel::MB_OK | Qel::MB_ICONERROR, {}, GetSafeHwnd());
    return false;
  }
  if (stack) stack->EndGroup();
  return true;
}

bool CBatchExplorerFrame::SavePageImages() {
  const Qel::CArray<Qel::CPtr<IPage>> pages = SelectedPages();
  if (pages.IsEmpty()) return false;
  // Read locks from before the dialog to the end: the file gets the pages as they were when the user chose.
  std::vector<std::unique_ptr<CSyncReader>> locks;
  // The locks live in the vector until the method returns, which covers the dialog as well as the
  // writing.
  for (const Qel::CPtr<IPage>& page : pages) locks.push_back(std::make_unique<CSyncReader>(page.Get()));
  CSaveImageDialog dialog(GetSafeHwnd(), pages.GetSize() > 1);
  if (dialog.DoModal() != Qel::IDOK) return false;
  const Qel::CUnicodeString path = dialog.GetPathName();
  const int format = dialog.GetSelectedFormat();
  CBatchProcess run(PageImagesText("MSG_SH_PAGE_PROCESS_PROGRESS"), PageImagesText("MSG_SH_IMAGE_SAVING"),
                    PageImagesText("MSG_SH_IMAGE_SAVING"), true);
  bool done = false;
  try {
    // A PDF is gathered page by page in the saver and written by one call at the end. The other
    // formats are written through a writer as the loop goes and need its Close.
    if (format == CSaveImageDialog::PdfKey) {
      CPageImageSaver saver;
      for (int i = 0; i < pages.GetSize(); ++i) {
        saver.AddPage(pages[i]);
        // Progress counts finished pages from one: after the first of four pages it is 1 of 4.
        run.SetProgress(i + 1, pages.GetSize(), true);
        run.ContinueProcessing();
      }
      saver.SaveToFile(path, format, dialog.IsPdfASelected());
    } else {
      const Qel::CPtr<Image::IImageFileFormat> object = GetImageFileFormatObject(format);
      const Qel::CPtr<Image::ISavingSettings> settings = GetPreparedImageFileFormatObject(format);
      // A format the dialog offers must have both an image format object and prepared settings; a
      // missing one is an error of the program, not of the user.
      if (!object || !settings) Qel::GenerateInternalError(pageImagesSource, __LINE__);
      const Qel::CPtr<Image::IImageFileWriter> writer = object->CreateWriter(path);
      for (int i = 0; i < pages.GetSize(); ++i) {
        const QSize dpi = pages[i]->GetResolution();
        // The page image is wrapped anew with the page's own horizontal and vertical resolution,
        // so that values set through SetPageResolution go into the file.
        const Qel::CPtr<Image::IImageDocument> image =
            Image::CreateImageDocument(Image::CreateImage(pages[i]->GetImage(), dpi.width(), dpi.height()));
        // The image is brought to the colour type of the chosen format before the writer gets it.
        writer->AddImage(ConvertImageToTargetColorType(format, image), *settings);
        run.SetProgress(i + 1, pages.GetSize(), true);
        run.ContinueProcessing();
      }
      // Close comes before done is set, so an error raised while finishing the file still counts
      // as a failed save.
      writer->Close();
    }
    done = true;
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    // A file that could not be written is said, never reported as saved.
    run.AddMessage(e.GetMessageText(), PMS_Error);
  }
  return FinishRun(run, done);
}

// ---- priorities and the properties of a bare page

int CBatchExplorerFrame::DocumentPriorityOfCommand(Wex::UINT command) {
  // Priorities are the offsets in the command range: ID_DOCUMENT_PRIORITY_FIRST is 0 and the
  // command after it is 1. The ids must stay contiguous and in the order of the priorities.
  if (command < ID_DOCUMENT_PRIORITY_FIRST || command > ID_DOCUMENT_PRIORITY_LAST) {
    Qel::GenerateInternalError(pageImagesSource, __LINE__);
    return 2;
  }
  return int(command - ID_DOCUMENT_PRIORITY_FIRST);
}

// Same mapping as for documents, but over its own range of ids.
int CBatchExplorerFrame::BatchPriorityOfCommand(Wex::UINT command) {
  if (command < ID_BATCH_PRIORITY_FIRST || command > ID_BATCH_PRIORITY_LAST) {
    Qel::GenerateInternalError(pageImagesSource, __LINE__);
    return 2;
  }
  return int(command - ID_BATCH_PRIORITY_FIRST);
}

void CBatchExplorerFrame::OnSetDocumentPriority(Wex::UINT id) {
  const int priority = DocumentPriorityOfCommand(id);
  // The menus may be a moment behind the station or the selection: then there is nothing to change.
  if (!PageImagesMayChangePriorities()) return;
  const Wex::CWaitCursor wait(Qel::CUnicodeString{});
  CObjectGroups groups;
  GetSelectedObjects(groups);
  const Qel::CArray<Qel::CPtr<IDocument>> documents = GetSelected<IDocument>(groups);
  if (documents.IsEmpty()) return;
  // Asked once for the whole selection before the first change, so a refusal leaves every document
  // with its old priority.
  if (!QueryCanModifyObjects(ToObjectArray(documents))) return;
  for (const Qel::CPtr<IDocument>& document : documents) document->SetPriority(priority);
}

void CBatchExplorerFrame::OnUpdateDocumentPriority(Wex::CCmdUI* ui) {
  const int priority = DocumentPriorityOfCommand(ui->m_nID);
  if (!PageImagesMayChangePriorities()) return ui->Enable(false);
  CObjectGroups groups;
  GetSelectedObjects(groups);
  const Qel::CArray<Qel::CPtr<IDocument>> documents = GetSelected<IDocument>(groups);
  ui->Enable(!documents.IsEmpty());
  // The mark appears only when all selected documents share this priority. The test for an empty
  // list is needed because all_of is true for no elements.
  ui->SetCheck(!documents.IsEmpty() && std::all_of(documents.begin(), documents.end(),
                                                   [priority](const auto& d) { return d->GetPriority() == priority; }));
}

void CBatchExplorerFrame::OnSetBatchPriority(Wex::UINT id) {
  const int priority = BatchPriorityOfCommand(id);
  if (!PageImagesMayChangePriorities()) return;
  const Wex::CWaitCursor wait(Qel::CUnicodeString{});
  GetBatch()->SetPriority(priority);
}

void CBatchExplorerFrame::OnUpdateBatchPriority(Wex::CCmdUI* ui) {
  const int priority = BatchPriorityOfCommand(ui->m_nID);
  ui->Enable(PageImagesMayChangePriorities());
  // The current priority stays marked even where the station may not change it.
  ui->SetRadio(GetBatch()->GetPriority() == priority);
}

Qel::CPtr<IDocument> CBatchExplorerFrame::SelectedBarePage() {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  const Qel::CArray<Qel::CPtr<IDocument>> documents = GetSelected<IDocument>(groups);
  if (documents.GetSize() != 1) return nullptr;
  const Qel::CPtr<IDocument>& document = documents[0];
  // A bare page is a single selected document with no template, not kept as a document and holding
  // exactly one page. The command and its update handler both rely on this test, so they cannot
  // disagree.
  if (document->GetTemplate() || document->IsKeptAsDocument() || document->GetPages()->GetCount() != 1) return nullptr;
  return document;
}

void CBatchExplorerFrame::OnPageProperties() {
  const Qel::CPtr<IDocument> document = SelectedBarePage();
  // The command is enabled only then; a shortcut may come before the menus caught up.
  if (!document) return;
  // The sheet gets the page itself, not the document around it.
  const Qel::CArray<Qel::CPtr<Qel::IObject>> objects{Qel::CPtr<Qel::IObject>(document->GetPages()->GetAt(0).Get())};
  CSettingsDialog sheet(objects, false, GetUndoStack(), GetPropertiesContext());
  // With no property page for the object there is nothing to show, so no empty dialog opens.
  if (sheet.GetPageCount() == 0) return;
  sheet.DoModal(GetSafeHwnd());
}

void CBatchExplorerFrame::OnUpdatePageProperties(Wex::CCmdUI* ui) { ui->Enable(SelectedBarePage() != nullptr); }

// ---- document errors and unassembled documents

void CBatchExplorerFrame::ShowUnassembledInThumbnails(bool forward, bool all) {
  // Switches the pages view before the thumbnail view is asked for below; by then a missing view
  // is treated as a program error.
  SwitchPagesView(false);
  // A maximized document pane is brought back to normal size first, through its caption when there
  // is one, so that the thumbnails get room.
  if (CDocumentFrame* pane = GetDocumentFrame(); pane && IsItemMaximized(pane->GetSafeHwnd())) {
    if (CDocumentFrameCaption* caption = GetDocumentCaption())
      caption->RestoreView();
    else
      Restore();
  }
  CThumbnailView* view = GetThumbnailView();
  if (!view) Qel::GenerateInternalError(pageImagesSource, __LINE__);
  const int count = view->GetDocuments().GetCount();
  // The range is inclusive, hence count - 1; an empty view would give 0 to -1 and is skipped. The
  // thumbnails are loaded before the view searches through them.
  if (count > 0) view->LoadThumbnailRange(0, count - 1, true);
  if (forward)
    view->FindNextUnassembledDocument(all);
  else
    view->FindPreviousUnassembledDocument(all);
}

// Opens the document and tries its fields first, then its error list. If neither gives a place, or
// the pane did not take the document, the user gets the message that the search is finished.
bool CBatchExplorerFrame::OpenDocumentAtError(IDocument* document, bool forward) {
  OpenDocument(document, nullptr);
  CDocumentFrame* pane = GetDocumentFrame();
  if (pane && pane->GetDocument() == document && pane->GetFormView()) {
    if (pane->GoToNextOrPreviousField(forward, true)) return true;
    if (CErrorView* errors = pane->GetErrorView(); errors && errors->HasItems())
      if (forward ? errors->GoToNextError(true) : errors->GoToPreviousError(true)) return true;
  }
  Qel::MessageBoxW(PageImagesText(ErrorSearchFinishedKey()), Qel::MB_OK, {}, GetSafeHwnd());
  return false;
}

// Steps inside the open document first, then walks the batch with two filters: trouble in fields
// and rules is opened in the form, unassembled documents are shown as thumbnails. With an open
// document the first kind is sought first; without one the unassembled documents come first.
void CBatchExplorerFrame::GoToDocumentError(bool forward) {
  if (GetBatch()->GetDocuments()->GetCount() == 0) return;
  CDocumentFrame* pane = GetDocumentFrame();
  if (pane && pane->GetDocument()) {
    CErrorView* errors = pane->GetErrorView();
    // While an entry is current in the error list, stepping goes on in that list; the fields are
    // tried only when no entry is current.
    if ((!errors || errors->GetCurrentItem() < 0) && pane->GoToNextOrPreviousField(forward, false)) return;
    if (errors && errors->GoToError(forward, true)) return;
    LetOpenDocumentGoUnprompted();
  }
  CDocumentsIteratorNotAssemblingErrorFilter others;
  // With false, a document whose one assembling error is an AEK_DocumentError is left to the other
  // filter and opened in the form.
  CDocumentsIteratorAssemblingErrorFilter assembling(false);
  pane = GetDocumentFrame();
  if (IDocument* open = pane ? pane->GetDocument() : nullptr) {
    // The open document is passed over on the way round only when nothing in it is left to visit.
    CFormView* form = pane->GetFormView();
    const bool skip = form && !form->AnyFieldNeedsAttention() && !pane->GetErrorView();
    // Neither walk reports for itself. The message at the end comes once, after both have failed.
    if (const auto found = FindDocument(forward, &others, false, skip, false, open)) {
      OpenDocumentAtError(found.Get(), forward);
      return;
    }
    // Only whether such a document exists matters here; the thumbnail view makes its own search
    // for the one to show.
    if (FindDocument(forward, &assembling, false, false, false, open))
      return ShowUnassembledInThumbnails(forward, false);
  } else {
    if (FindDocument(forward, &assembling, false, false, false, nullptr))
      return ShowUnassembledInThumbnails(forward, false);
    if (const auto found = FindDocument(forward, &others, false, false, false, nullptr)) {
      OpenDocumentAtError(found.Get(), forward);
      return;
    }
  }
  Qel::MessageBoxW(PageImagesText(ErrorSearchFinishedKey()), Qel::MB_OK, {}, GetSafeHwnd());
}

void CBatchExplorerFrame::GoToUnassembledDocument(bool forward) {
  if (GetBatch()->GetDocuments()->GetCount() == 0) return;
  // With true each assembling error counts, even a lone AEK_DocumentError, and the thumbnail view
  // is asked with the matching flag.
  CDocumentsIteratorAssemblingErrorFilter filter(true);
  if (!FindDocument(forward, &filter, true, false, false, GetOpenDocument())) return;
  ShowUnassembledInThumbnails(forward, true);
}

void CBatchExplorerFrame::OnNavigateErrors(Wex::UINT id) {
  switch (id) {
  case ID_NEXT_DOCUMENT_ERROR:
    return GoToDocumentError(true);
  case ID_PREVIOUS_DOCUMENT_ERROR:
    return GoToDocumentError(false);
  case ID_NEXT_UNASSEMBLED:
    return GoToUnassembledDocument(true);
  case ID_PREVIOUS_UNASSEMBLED:
    return GoToUnassembledDocument(false);
  default:
    Qel::GenerateInternalError(pageImagesSource, __LINE__);
  }
}
