// Commands of the definition explorer frame that change page templates, fields and blocks: adding pages, the page
// image operations, resolution and saving, detecting fields or anchors, fitting blocks to the pages, showing a
// section, replacing a page image; deleting blocks, grouping and ungrouping fields and adding fields of each kind.
// Each change is one undo step that restores the selection with the data.

#include "Dialogs/Project/DocumentTemplateWizard.h"
#include "Dialogs/Common/ProcessDialog.h"
#include "BoxViews/Template/SelectBlockTypesDialog.h"
#include "Dialogs/Settings/SmallValueDialogs.h"
#include "EngineDefinitionEdits.h"
#include "EngineDefinitionInstances.h"
#include "EngineDetection.h"
#include "EngineFieldSettings.h"
#include "EngineServiceFields.h"
#include "EngineTemplateImages.h"
#include "Explorer/Base/BatchExplorerOperations.h"
#include "Explorer/Items/ExplorerView.h"
#include "Services/CommandHiding.h"
#include "Services/StationState.h"
#include "ImageTypes.h"
#include "Project/BatchProcess.h"
#include "QelError.h"
#include "QelMessage.h"
#include "TemplateEditor/Items/DefinitionNodeMoves.h"
#include "TemplateEditor/Frame/DocTemplateExplorerFrame.h"
#include "TemplateEditor/Frame/TemplateBoxFrame.h"
#include "Tools/ImageFormatTools.h"
#include "Tools/PageImageSaver.h"
#include "Tools/SelectionUndo.h"
#include "Views/MultiSelTreeView.h"
#include "WexApp.h"
#include "WexCommonDialogs.h"

#include <QImageReader>
#include <algorithm>
#include <map>
#include <optional>
#include <set>

using namespace FormsController;
using BatchExplorer::GetSelected;
using BatchExplorer::SelectionHas;
using CFrame = CDocTemplateExplorerFrame;

// The map is built on the first call and chained to the explorer frame's map. Handlers that need
// the command id are registered as ranges, even for a single id, because they take the id as a
// parameter. The checkmark group command has no command entry of its own: it must keep an id
// between the checkmark and the barcode command to reach OnAddField. Each image operation needs
// its own update entry beside the shared range.
const Wex::CMessageMap* CDocTemplateExplorerCommandMap::GetThisMessageMap() {
  static const Wex::CMessageMap map{
      CExplorerFrame::GetThisMessageMap(),
      {
          Wex::MapCommand(CFrame::ID_ADD_PAGES, &CFrame::OnAddPages),
          Wex::MapUpdateUI(CFrame::ID_ADD_PAGES, &CFrame::OnUpdateSingleSection),
          Wex::MapCommandRange(CFrame::ID_IMAGE_OPERATION_FIRST, CFrame::ID_IMAGE_OPERATION_LAST,
                               &CFrame::OnImageOperation),
          Wex::MapUpdateUI(40240, &CFrame::OnUpdatePageImageCommand),
          Wex::MapUpdateUI(40241, &CFrame::OnUpdatePageImageCommand),
          Wex::MapUpdateUI(40242, &CFrame::OnUpdatePageImageCommand),
          Wex::MapUpdateUI(40243, &CFrame::OnUpdatePageImageCommand),
          Wex::MapUpdateUI(40244, &CFrame::OnUpdatePageImageCommand),
          Wex::MapUpdateUI(40245, &CFrame::OnUpdatePageImageCommand),
          Wex::MapUpdateUI(40246, &CFrame::OnUpdatePageImageCommand),
          Wex::MapCommand(CFrame::ID_CHANGE_RESOLUTION, &CFrame::OnChangeResolution),
          Wex::MapUpdateUI(CFrame::ID_CHANGE_RESOLUTION, &CFrame::OnUpdatePageImageCommand),
          Wex::MapCommand(CFrame::ID_SAVE_IMAGES, &CFrame::OnSaveImages),
          Wex::MapUpdateUI(CFrame::ID_SAVE_IMAGES, &CFrame::OnUpdatePageImageCommand),
          Wex::MapCommand(CFrame::ID_DETECT_FIELDS, &CFrame::OnDetectFields),
          Wex::MapUpdateUI(CFrame::ID_DETECT_FIELDS, &CFrame::OnUpdateDetectFields),
          Wex::MapCommand(CFrame::ID_TEMPLATE_MATCHING, &CFrame::OnTemplateMatching),
          Wex::MapUpdateUI(CFrame::ID_TEMPLATE_MATCHING, &CFrame::OnUpdateTemplateMatching),
          Wex::MapCommand(CFrame::ID_SHOW_SECTION, &CFrame::OnShowSection),
          Wex::MapUpdateUI(CFrame::ID_SHOW_SECTION, &CFrame::OnUpdateSingleSection),
          Wex::MapCommandRange(CFrame::ID_REPLACE_PAGE_IMAGE, CFrame::ID_REPLACE_PAGE_IMAGE,
                               &CFrame::OnReplacePageImage),
          Wex::MapUpdateUI(CFrame::ID_REPLACE_PAGE_IMAGE, &CFrame::OnUpdateSingleSection),
          Wex::MapCommand(CFrame::ID_DELETE_BLOCKS, &CFrame::OnDeleteBlocks),
          Wex::MapUpdateUI(CFrame::ID_DELETE_BLOCKS, &CFrame::OnUpdateDeleteBlocks),
          Wex::MapCommand(CFrame::ID_GROUP_FIELDS, &CFrame::OnGroupFields),
          Wex::MapUpdateUI(CFrame::ID_GROUP_FIELDS, &CFrame::OnUpdateGroupFields),
          Wex::MapCommand(CFrame::ID_UNGROUP_FIELDS, &CFrame::OnUngroupFields),
          Wex::MapUpdateUI(CFrame::ID_UNGROUP_FIELDS, &CFrame::OnUpdateUngroupFields),
          Wex::MapCommandRange(CFrame::ID_ADD_PICTURE_FIELD, CFrame::ID_ADD_PICTURE_FIELD, &CFrame::OnAddField),
          Wex::MapCommandRange(CFrame::ID_ADD_TEXT_FIELD, CFrame::ID_ADD_TEXT_FIELD, &CFrame::OnAddField),
          Wex::MapCommandRange(CFrame::ID_ADD_CHECKMARK_FIELD, CFrame::ID_ADD_BARCODE_FIELD, &CFrame::OnAddField),
          Wex::MapCommandRange(CFrame::ID_ADD_TABLE_FIELD, CFrame::ID_ADD_TABLE_FIELD, &CFrame::OnAddField),
          Wex::MapCommandRange(CFrame::ID_ADD_GROUP_FIELD, CFrame::ID_ADD_GROUP_FIELD, &CFrame::OnAddField),
          Wex::MapCommandRange(CFrame::ID_ADD_SERVICE_FIELD, CFrame::ID_ADD_SERVICE_FIELD, &CFrame::OnAddField),
          Wex::MapUpdateUI(CFrame::ID_ADD_PICTURE_FIELD, &CFrame::OnUpdateAddField),
          Wex::MapUpdateUI(CFrame::ID_ADD_TEXT_FIELD, &CFrame::OnUpdateAddField),
          Wex::MapUpdateUI(CFrame::ID_ADD_CHECKMARK_FIELD, &CFrame::OnUpdateAddField),
          Wex::MapUpdateUI(CFrame::ID_ADD_CHECKMARK_GROUP_FIELD, &CFrame::OnUpdateAddField),
          Wex::MapUpdateUI(CFrame::ID_ADD_BARCODE_FIELD, &CFrame::OnUpdateAddField),
          Wex::MapUpdateUI(CFrame::ID_ADD_TABLE_FIELD, &CFrame::OnUpdateAddField),
          Wex::MapUpdateUI(CFrame::ID_ADD_GROUP_FIELD, &CFrame::OnUpdateAddField),
          Wex::MapUpdateUI(CFrame::ID_ADD_SERVICE_FIELD, &CFrame::OnUpdateAddField),
      }};
  return &map;
}

namespace {

const char ptCommandsSource[] = "TemplateEditor/Frame/DocTemplateExplorerCommands.cpp";

using CObjects = Qel::CArray<Qel::CPtr<Qel::IObject>>;

// The undo steps take lists of plain objects, so a typed list is wrapped again item by item, with
// its order and any duplicates kept.
template <class I>
CObjects PtToObjects(const Qel::CArray<Qel::CPtr<I>>& list) {
  CObjects objects;
  for (const Qel::CPtr<I>& item : list) objects.Add(Qel::CPtr<Qel::IObject>(item.Get()));
  return objects;
}

// The selected definitions: the tree's root row stands for its definition by the definition's sections.
Qel::CArray<Qel::CPtr<IDocumentTemplate>> PtSelectedDefinitions(const CObjectGroups& selection) {
  Qel::CArray<Qel::CPtr<IDocumentTemplate>> definitions = GetSelected<IDocumentTemplate>(selection);
  // Definitions selected as such win; the sections collections are asked only when there are none,
  // so one definition is not listed through both ways.
  if (!definitions.IsEmpty()) return definitions;
  for (const Qel::CPtr<ITemplateNodes>& sections : GetSelected<ITemplateNodes>(selection))
    if (Qel::CPtr<IDocumentTemplate> definition = sections->GetDocumentTemplate()) definitions.Add(definition);
  return definitions;
}

// Flagged means read-only here, and a null section counts as not flagged.
bool PtIsFlagged(ISectionTemplate* section) { return section && IsSectionReadOnly(section); }

// Adds to the list without clearing it, which lets the callers gather the pages of several
// sections one after another.
void PtAppendPages(ISectionTemplate* section, CFrame::CPageTemplateList& pages) {
  const Qel::CPtr<IPageTemplates> list = section->GetPageTemplates();
  for (int i = 0; i < list->GetCount(); ++i) pages.Add(list->GetAt(i));
}

// Blocks below the collection, depth first.
int PtCountBlocks(ITemplateBlocks* blocks) {
  // Counts this level first and then adds each block's children: two blocks, one of them with
  // three children, give 2 + 3 = 5.
  int count = blocks->GetCount();
  for (int i = 0; i < blocks->GetCount(); ++i)
    if (const Qel::CPtr<ITemplateBlocks> children = blocks->GetAt(i)->GetChildBlocks())
      count += PtCountBlocks(children.Get());
  return count;
}

// A block directly on a page has depth 0 and a block inside it depth 1. OnDeleteBlocks sorts by
// this to reach inner blocks before the ones around them.
int PtBlockDepth(ITemplateBlock* block) {
  int depth = 0;
  for (Qel::CPtr<ITemplateBlock> at = block->GetParentBlock(); at; at = at->GetParentBlock()) ++depth;
  return depth;
}

// Null while the frame has no window, so the callers then pass no parent widget to the undo step
// or the wizard.
QWidget* PtTopLevel(CFrame* frame) { return frame->IsWindow() ? frame->GetSafeHwnd()->window() : nullptr; }

CMultiSelTreeView* PtTreeView(CFrame* frame) { return frame->GetFieldsTreeView(); }

// The tree's redrawing held back while a command changes many rows.
struct CPtTreeLock {
  // The lock lasts as long as this object, so a command has to keep it in a named local. Without a
  // tree view the optional stays empty and nothing is held back.
  explicit CPtTreeLock(CFrame* frame) {
    if (CMultiSelTreeView* view = PtTreeView(frame)) lock.emplace(view, false);
  }
  std::optional<CTreeViewRepaintLock> lock;
};

}  // namespace

// ---------------------------------------------------------------------------------------------- selection

void CFrame::CollectPageTemplates(const CObjectGroups& selection, CPageTemplateList& pages, bool skipFlagged) {
  // The selection is read from the narrowest kind to the widest: page templates, then sections,
  // then the definition. The first kind present decides alone, so a page selected together with
  // its section gives that page and not the section's other pages. If skipping read-only sections
  // empties the list, no wider kind is tried.
  pages.RemoveAll();
  if (SelectionHas<IPageTemplate>(selection)) {
    pages = GetSelected<IPageTemplate>(selection);
    if (skipFlagged)
      for (int i = pages.GetSize() - 1; i >= 0; --i)
        if (PtIsFlagged(pages[i]->GetSection().Get())) pages.RemoveAt(i);
    return;
  }
  if (SelectionHas<ISectionTemplate>(selection)) {
    for (const Qel::CPtr<ISectionTemplate>& section : GetSelected<ISectionTemplate>(selection))
      if (!skipFlagged || !PtIsFlagged(section.Get())) PtAppendPages(section.Get(), pages);
    return;
  }
  const Qel::CArray<Qel::CPtr<IDocumentTemplate>> definitions = PtSelectedDefinitions(selection);
  if (definitions.IsEmpty()) return;
  // Reached only with neither pages nor sections selected. The pages of several definitions are
  // not mixed in one command.
  if (definitions.GetSize() > 1) Qel::GenerateInternalError(ptCommandsSource, __LINE__);
  const Qel::CPtr<ITemplateNodes> nodes = definitions[0]->GetTemplateNodes();
  for (int i = 0; i < nodes->GetCount(); ++i)
    if (auto* section = dynamic_cast<ISectionTemplate*>(nodes->GetAt(i).Get()))
      if (!skipFlagged || !PtIsFlagged(section)) PtAppendPages(section, pages);
}

// Only sections are counted, so other objects selected beside the one section do not matter.
bool CFrame::IsSingleSectionSelected() {
  CObjectGroups selection;
  GetSelectedObjects(selection);
  return GetSelected<ISectionTemplate>(selection).GetSize() == 1;
}

// These ids have to agree with the image operation entries of the command map. An id inside the
// registered range but without a case here ends in an internal error.
int CFrame::ImageOperationOfCommand(Wex::UINT id) {
  switch (id) {
  case 40240:
    return PIT_RotateClockwise;
  case 40241:
    return PIT_RotateCounterClockwise;
  case 40242:
    return PIT_RotateUpsideDown;
  case 40243:
    return PIT_MirrorLeftRight;
  case 40244:
    return PIT_MirrorTopBottom;
  case 40245:
    return PIT_InvertColors;
  case 40246:
    return PIT_MakeBlackAndWhite;
  default:
    Qel::GenerateInternalError(ptCommandsSource, __LINE__);
    return -1;
  }
}

// ---------------------------------------------------------------------------------------------- page templates

void CFrame::OnUpdatePageImageCommand(Wex::CCmdUI* ui) {
  // Hidden commands are looked up only when there is a station state; a hidden one is disabled
  // whatever is selected.
  if (HasStationState() && IsShellCommandHidden(ui->m_nID)) return ui->Enable(false);
  CObjectGroups selection;
  GetSelectedObjects(selection);
  if (SelectionHas<IPageTemplate>(selection)) return ui->Enable(true);
  if (SelectionHas<ISectionTemplate>(selection))
    return ui->Enable(GetSelected<ISectionTemplate>(selection)[0]->GetPageTemplates()->GetCount() > 0);
  // For a definition its pages are not counted here, so the commands behind this handler must cope
  // with an empty page list, and they do by returning early.
  ui->Enable(!PtSelectedDefinitions(selection).IsEmpty());
}

void CFrame::OnUpdateSingleSection(Wex::CCmdUI* ui) { ui->Enable(IsSingleSectionSelected()); }

// Collects with the same arguments as OnDetectFields, so the command is enabled exactly when there
// is a page to work on. That handler treats an empty list as an internal error.
void CFrame::OnUpdateDetectFields(Wex::CCmdUI* ui) {
  CObjectGroups selection;
  GetSelectedObjects(selection);
  CPageTemplateList pages;
  CollectPageTemplates(selection, pages, true);
  ui->Enable(!pages.IsEmpty());
}

void CFrame::OnUpdateTemplateMatching(Wex::CCmdUI* ui) {
  CObjectGroups selection;
  GetSelectedObjects(selection);
  ui->Enable(SelectionHas<ISectionTemplate>(selection));
}

void CFrame::OnAddPages() {
  CObjectGroups selection;
  GetSelectedObjects(selection);
  const Qel::CArray<Qel::CPtr<ISectionTemplate>> sections = GetSelected<ISectionTemplate>(selection);
  // OnUpdateSingleSection enables the command for exactly one section, so any other count here
  // means that the two have drifted apart.
  if (sections.GetSize() != 1) Qel::GenerateInternalError(ptCommandsSource, __LINE__);
  const Qel::CPtr<ISectionTemplate> section = sections[0];
  // The wizard adds the pages (and what detection finds on them) as one step of the editor's undo.
  CSelectionUndoStep step(section->GetDocumentTemplate().Get(), PtTopLevel(this), nullptr);
  const Qel::CPtr<IPageTemplate> added = RunPageTemplateWizard(PtTopLevel(this), section.Get());
  // Without a page from the wizard there is nothing to show, and the step is left without a
  // commit.
  if (!added) return;
  // The section is shown and selected: a page template is no row of the fields tree.
  ShowObject(section.Get());
  step.Commit(section.Get(), false);
}

void CFrame::OnImageOperation(Wex::UINT id) {
  // The id is translated before anything else, so an unknown command fails before a page is
  // touched.
  const int operation = ImageOperationOfCommand(id);
  const Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_PROCESS_IMAGE_STATUS"));
  CObjectGroups selection;
  GetSelectedObjects(selection);
  CPageTemplateList pages;
  CollectPageTemplates(selection, pages, false);
  // An empty list is a normal case here, for instance a definition that has no pages yet.
  if (pages.IsEmpty()) return;
  // The step is opened before the first page changes and is given the pages the command works on.
  CSelectionUndoStep step(GetUndoStack(), PtTopLevel(this), PtToObjects(pages));
  try {
    for (const Qel::CPtr<IPageTemplate>& page : pages) PageTemplateImage(page.Get())->ProcessImage(operation);
  } catch (const Qel::CInternalError&) {
    // This handler has to stay ahead of the general one, which would otherwise show an internal
    // error as an ordinary message and carry on.
    throw;
  } catch (const Qel::CException& e) {
    Qel::MessageBoxW(e.GetMessageText(), Qel::MB_OK | Qel::MB_ICONERROR, {}, GetSafeHwnd());
  }
  // The commit also runs after a reported failure. If the second of three pages fails, the first
  // stays changed and the third untouched, and that change still belongs to this step.
  step.CommitKeepSelection(false);
}

void CFrame::OnChangeResolution() {
  CObjectGroups selection;
  GetSelectedObjects(selection);
  CPageTemplateList pages;
  CollectPageTemplates(selection, pages, false);
  if (pages.IsEmpty()) return;
  // An image with two resolutions (as a fax has) opens the dialog on the entry of several, as differing pages do.
  const QSize first = PageTemplateImage(pages[0].Get())->GetResolution();
  // A first page of 200 by 100 makes this false at once, and the loop condition then skips the
  // other pages. With 300 by 300 first, the loop ends at the first page that differs.
  bool agree = first.width() == first.height();
  for (int i = 1; agree && i < pages.GetSize(); ++i)
    agree = PageTemplateImage(pages[i].Get())->GetResolution() == first;
  CSetResolutionDialog dialog(first.width(), agree);
  dialog.Create(GetSafeHwnd());
  // Cancelling, or confirming without a change, leaves before the undo step is opened, so no step
  // comes of it.
  if (dialog.DoModal() != Qel::IDOK || !dialog.IsChanged()) return;
  const Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_PROCESS_IMAGE_STATUS"));
  CSelectionUndoStep step(GetUndoStack(), PtTopLevel(this), PtToObjects(pages));
  try {
    for (const Qel::CPtr<IPageTemplate>& page : pages)
      PageTemplateImage(page.Get())->SetResolution(dialog.GetResolution());
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::MessageBoxW(e.GetMessageText(), Qel::MB_OK | Qel::MB_ICONERROR, {}, GetSafeHwnd());
  }
  // As with the image operations, pages set before a failure keep their new resolution and are
  // committed.
  step.CommitKeepSelection(false);
}

void CFrame::OnSaveImages() {
  CObjectGroups selection;
  GetSelectedObjects(selection);
  CPageTemplateList pages;
  CollectPageTemplates(selection, pages, false);
  if (pages.IsEmpty()) return;
  CSaveImageDialog dialog(GetSafeHwnd(), pages.GetSize() > 1);
  if (dialog.DoModal() != Qel::IDOK) return;
  const Qel::CUnicodeString path = dialog.GetPathName();
  const int format = dialog.GetSelectedFormat();
  CBatchProcess run(Qel::GetMessageText("MSG_SH_PAGE_PROCESS_PROGRESS"), Qel::GetMessageText("MSG_SH_IMAGE_SAVING"),
                    Qel::GetMessageText("MSG_SH_IMAGE_SAVING"), true);
  bool done = false;
  try {
    // PDF takes a path of its own: the saver collects the stored image data of all pages and
    // writes the file once, after the loop. The other formats are decoded to pixels and handed to
    // a writer page by page.
    if (format == CSaveImageDialog::PdfKey) {
      CPageImageSaver saver;
      for (int i = 0; i < pages.GetSize(); ++i) {
        saver.AddImage(pages[i]->GetImageData(), pages[i]->GetImageFormat());
        run.SetProgress(i + 1, pages.GetSize(), true);
        run.ContinueProcessing();
      }
      saver.SaveToFile(path, format, dialog.IsPdfASelected());
    } else {
      const Qel::CPtr<Image::IImageFileFormat> object = GetImageFileFormatObject(format);
      const Qel::CPtr<Image::ISavingSettings> settings = GetPreparedImageFileFormatObject(format);
      // Checked before the writer is created, so an unsupported format fails before the target
      // path is handed to a writer.
      if (!object || !settings) Qel::GenerateInternalError(ptCommandsSource, __LINE__);
      const Qel::CPtr<Image::IImageFileWriter> writer = object->CreateWriter(path);
      for (int i = 0; i < pages.GetSize(); ++i) {
        const QSize dpi = PageTemplateImage(pages[i].Get())->GetResolution();
        QImage pixels = pages[i]->GetImageHolder(IHK_Primary);
        // A page without a primary image is written from its fallback image. The resolution is
        // passed along separately because it comes from the page's image object and not from these
        // pixels.
        if (pixels.isNull()) pixels = pages[i]->GetImageHolder(IHK_Fallback);
        const Qel::CPtr<Image::IImageDocument> image =
            Image::CreateImageDocument(Image::CreateImage(pixels, dpi.width(), dpi.height()));
        writer->AddImage(ConvertImageToTargetColorType(format, image), *settings);
        run.SetProgress(i + 1, pages.GetSize(), true);
        run.ContinueProcessing();
      }
      // Closing belongs to the saving: an exception from it skips the line that sets done, and the
      // run is then not finished as a success.
      writer->Close();
    }
    done = true;
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    // A file that could not be written is said, never reported as saved.
    run.AddMessage(e.GetMessageText(), PMS_Error);
  }
  // Reached after success and after a reported failure alike; done tells the two apart.
  BatchExplorer::FinishRun(run, done);
}

void CFrame::OnDetectFields() {
  CTemplateBoxFrame* pane = GetTemplateBoxFrame();
  if (!pane) Qel::GenerateInternalError(ptCommandsSource, __LINE__);
  CTemplateBoxView* view = pane->GetTemplateView();
  // Without a shown section the pane edits fields, as a new view does.
  const bool fields = !view || view->GetBlockMode();
  CSelectBlockTypesDialog dialog(fields);
  dialog.Create(GetSafeHwnd());
  dialog.SetTitle(
      Qel::GetMessageText(fields ? "MSG_SH_SELECT_FIELD_TYPE_FOR_SEARCH" : "MSG_SH_SELECT_ANCHOR_TYPE_FOR_SEARCH"));
  dialog.DisableTypes({TBT_Group, TBT_Table, TBT_CheckmarkGroup, TBT_Picture});
  if (dialog.DoModal() != Qel::IDOK) return;
  Qel::CArray<int> types;
  dialog.GetSelectedTypes(types);
  // Confirming the dialog without a type is not an expected outcome, so it is an internal error
  // and not a silent return.
  if (types.IsEmpty()) Qel::GenerateInternalError(ptCommandsSource, __LINE__);
  const Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_AUTODETECT_FIELDS_IN_PAGE"));
  CObjectGroups selection;
  GetSelectedObjects(selection);
  CPageTemplateList pages;
  CollectPageTemplates(selection, pages, true);
  if (pages.IsEmpty()) Qel::GenerateInternalError(ptCommandsSource, __LINE__);
  // What detection added is told by the blocks the pages hold afterwards.
  int before = 0, after = 0;
  {
    // The group turns the detection on all pages into one undo step. The inner block ends it
    // before the closing message, which waits for the user.
    CUndoGroup group(GetUndoStack());
    try {
      for (const Qel::CPtr<IPageTemplate>& page : pages) {
        if (PtIsFlagged(page->GetSection().Get())) continue;
        // Both totals run over all pages. Pages going from 3 to 5 and from 4 to 4 blocks give 7
        // before and 9 after, so the message that nothing was found stays away although the second
        // page gained none.
        before += PtCountBlocks(page->GetBlocks().Get());
        const QSize size = page->GetImageSize();
        // One rectangle the size of the page image is passed as the area, so the whole page is
        // searched.
        PageTemplateAnalysis(page.Get())->DetectBlocks(types, {Qel::CRect(0, 0, size.width(), size.height())});
        after += PtCountBlocks(page->GetBlocks().Get());
      }
    } catch (const Qel::CInternalError&) {
      throw;
    } catch (const Qel::CException& e) {
      Qel::MessageBoxW(e.GetMessageText(), Qel::MB_OK | Qel::MB_ICONERROR, {}, GetSafeHwnd());
      // Returning here matters: the failed page is in the first total but not in the second, so
      // comparing them would say nothing about what was found.
      return;
    }
  }
  if (after == before) Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_NO_NEW_FIELDS_FOUND"), Qel::MB_OK, {}, nullptr);
}

void CFrame::OnTemplateMatching() {
  const Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_TEMPLATE_MATCHING"));
  CObjectGroups selection;
  GetSelectedObjects(selection);
  // One group around the loop makes the matching of all selected sections a single undo step.
  CUndoGroup group(GetUndoStack());
  try {
    for (const Qel::CPtr<ISectionTemplate>& section : GetSelected<ISectionTemplate>(selection))
      MatchSectionTemplate(section.Get());
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    // A failure ends the loop: sections matched before it keep their result, and the ones after it
    // are not tried.
    Qel::MessageBoxW(e.GetMessageText(), Qel::MB_OK | Qel::MB_ICONERROR, {}, GetSafeHwnd());
  }
}

void CFrame::OnShowSection() {
  CObjectGroups selection;
  GetSelectedObjects(selection);
  const Qel::CArray<Qel::CPtr<ISectionTemplate>> sections = GetSelected<ISectionTemplate>(selection);
  if (sections.GetSize() != 1) Qel::GenerateInternalError(ptCommandsSource, __LINE__);
  ShowSection(sections[0].Get());
}

void CFrame::OnReplacePageImage(Wex::UINT id) {
  if (!IsSingleSectionSelected()) Qel::GenerateInternalError(ptCommandsSource, __LINE__);
  // The section is opened first so that the pane has it in view when the command arrives.
  if (CExplorerView* tree = GetFieldsTreeView()) tree->OpenSingleSelection();
  CTemplateBoxFrame* pane = GetTemplateBoxFrame();
  if (!pane) Qel::GenerateInternalError(ptCommandsSource, __LINE__);
  // The frame does not replace the image itself; it passes the same command id to the pane.
  // Posting it lets this handler finish before the pane starts.
  pane->PostMessage(Wex::WM_COMMAND, id, 0);
}

// ---------------------------------------------------------------------------------------------- fields and blocks

CFrame::CBlockList CFrame::CollectBlocksToDelete(const CObjectGroups& selection) {
  // Blocks selected themselves win. Only without any do the selected fields stand for their
  // blocks.
  CBlockList blocks = GetSelected<ITemplateBlock>(selection);
  if (!blocks.IsEmpty()) return blocks;
  for (const Qel::CPtr<ITemplateNode>& field : GetSelected<ITemplateNode>(selection)) {
    // A section or the definition does not stand for the blocks below it; otherwise deleting with
    // a section selected would empty its pages.
    if (field->GetType() == TNT_Section || field->GetType() == TNT_Document) continue;
    for (const Qel::CPtr<ITemplateBlock>& block : TemplateNodes::CollectBlocks(field.Get())) blocks.Add(block);
  }
  return blocks;
}

void CFrame::OnUpdateDeleteBlocks(Wex::CCmdUI* ui) {
  CObjectGroups selection;
  GetSelectedObjects(selection);
  if (!SelectionHas<ITemplateBlock>(selection) && !SelectionHas<ITemplateNode>(selection)) {
    // Page templates alone: those of read-only sections stay.
    const CPageTemplateList pages = GetSelected<IPageTemplate>(selection);
    return ui->Enable(!pages.IsEmpty() && std::none_of(pages.begin(), pages.end(), [](const auto& page) {
      return PtIsFlagged(page->GetSection().Get());
    }));
  }
  const CBlockList blocks = CollectBlocksToDelete(selection);
  // Every block is looked at: a read-only section's blocks are not deleted, whichever place they have.
  for (const Qel::CPtr<ITemplateBlock>& block : blocks)
    if (block->GetParentBlock() && PtIsFlagged(block->GetPageTemplate()->GetSection().Get())) return ui->Enable(false);
  ui->Enable(!blocks.IsEmpty());
}

void CFrame::OnDeleteBlocks() {
  CObjectGroups selection;
  GetSelectedObjects(selection);
  // The pages are taken only when no blocks were found, so one command never deletes both: a page
  // selected beside a block stays.
  const CBlockList blocks = CollectBlocksToDelete(selection);
  // Page templates selected on their own are deleted as pages; their sections are selected afterwards.
  const CPageTemplateList pages = blocks.IsEmpty() ? GetSelected<IPageTemplate>(selection) : CPageTemplateList();
  if (blocks.IsEmpty() && pages.IsEmpty()) return;
  std::vector<Qel::CPtr<ITemplateBlock>> sorted(blocks.begin(), blocks.end());
  // Deepest blocks come first, so each is removed while the block around it still exists: depths
  // 0, 2, 1 are handled as 2, 1, 0. The stable sort keeps the selection's order within one depth.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return PtBlockDepth(a.Get()) > PtBlockDepth(b.Get()); });
  // The owners become the selection after the deletion. They are gathered before anything is
  // removed, while the blocks and pages can still be asked for their field and section, and the
  // set keeps a field with several deleted blocks from being listed twice.
  CObjects owners;
  std::set<Qel::IObject*> seen;
  const auto addOwner = [&](Qel::IObject* owner) {
    if (owner && seen.insert(owner).second) owners.Add(Qel::CPtr<Qel::IObject>(owner));
  };
  for (const Qel::CPtr<ITemplateBlock>& block : sorted) {
    Qel::CPtr<ITemplateNode> field = block->GetField();
    if (field)
      if (Qel::CPtr<ITemplateNode> linked = field->GetLinkedNode()) field = linked;
    // A block without a field (an anchor, a separator) leaves its section selected.
    if (field)
      addOwner(field.Get());
    else
      addOwner(block->GetPageTemplate()->GetSection().Get());
  }
  for (const Qel::CPtr<IPageTemplate>& page : pages) addOwner(page->GetSection().Get());
  CSelectionUndoStep step(GetUndoStack(), PtTopLevel(this),
                          blocks.IsEmpty() ? PtToObjects(pages) : PtToObjects(blocks));
  for (const Qel::CPtr<ITemplateBlock>& block : sorted) {
    // A block in the same command as a block around it went with that block.
    if (block->IsDeleted()) continue;
    block->GetContainer()->RemoveBlock(block.Get());
  }
  // Runs only in the case without blocks, because the list was left empty otherwise.
  for (const Qel::CPtr<IPageTemplate>& page : pages)
    if (!page->IsDeleted()) page->GetSection()->GetPageTemplates()->RemovePage(page.Get());
  step.Commit(owners, true);
}

// Selected nodes are used as they are. Without any, the fields of the selected blocks are taken,
// each once, so a field with three selected blocks gives one entry and a block without a field
// gives none.
CFrame::CNodeList CFrame::CollectTargetFields(const CObjectGroups& selection) {
  CNodeList nodes = GetSelected<ITemplateNode>(selection);
  // A section or the definition selected alone is no field to group, so it is dropped and any
  // selected blocks decide instead.
  if (nodes.GetSize() == 1 && (nodes[0]->GetType() == TNT_Section || nodes[0]->GetType() == TNT_Document))
    nodes.RemoveAll();
  if (!nodes.IsEmpty()) return nodes;
  std::set<ITemplateNode*> seen;
  for (const Qel::CPtr<ITemplateBlock>& block : GetSelected<ITemplateBlock>(selection)) {
    Qel::CPtr<ITemplateNode> field = block->GetField();
    if (!field) continue;
    if (Qel::CPtr<ITemplateNode> linked = field->GetLinkedNode()) field = linked;
    if (seen.insert(field.Get()).second) nodes.Add(field);
  }
  return nodes;
}

// There are two ways to ungroup: a group is dissolved into its parent, or a field leaves its group
// for the grandparent. OnUngroupFields tests the first one again with the same conditions and
// takes the second otherwise, so a change here has to be made there too.
bool CFrame::CanUngroup(ITemplateNode* field) {
  const Qel::CPtr<ITemplateNode> parent = field ? field->GetParent() : nullptr;
  const Qel::CPtr<ITemplateNode> grandparent = parent ? parent->GetParent() : nullptr;
  // Tested first because the lines below read the parent without a null check of their own.
  if (!TemplateNodes::HasGrandparent(field) || TemplateNodes::IsLocked(field) || TemplateNodes::IsLocked(parent.Get()))
    return false;
  // A group that has instances, or has no children, cannot be dissolved, but it may still qualify
  // below as a member of the group around it.
  if (TemplateNodes::IsGroupType(field->GetType()) && field->GetChildren() && field->GetChildren()->GetCount() > 0 &&
      !TemplateNodes::HasInstances(field))
    return true;
  // The field would move into the grandparent, so that node must not be locked either.
  return TemplateNodes::IsGroupType(parent->GetType()) && !TemplateNodes::HasInstances(parent.Get()) && grandparent &&
         !TemplateNodes::IsLocked(grandparent.Get());
}

bool CFrame::CanGroup(ITemplateNode* field) {
  const Qel::CPtr<ITemplateNode> parent = field ? field->GetParent() : nullptr;
  if (!TemplateNodes::HasGrandparent(field) || TemplateNodes::IsLocked(field) || TemplateNodes::IsLocked(parent.Get()))
    return false;
  // Fields inside a table or a checkmark group cannot be grouped further, since the new group
  // would have to be created there.
  return (parent->GetType() == TNT_Group || parent->GetType() == TNT_Section) &&
         !TemplateNodes::HasInstances(parent.Get());
}

// Finds an existing group beside the field whose own blocks match all of the field's blocks, which
// lets a single field be grouped without creating a new group.
Qel::CPtr<ITemplateNode> CFrame::FindEnclosingGroup(ITemplateNode* field) {
  if (!field) Qel::GenerateInternalError(ptCommandsSource, __LINE__);
  const CBlockList blocks = TemplateNodes::CollectBlocks(field);
  // std::all_of is true for an empty list, so without this return a field with no blocks would
  // match the first suitable group.
  if (blocks.IsEmpty()) return nullptr;
  const Qel::CPtr<ITemplateNodes> siblings = field->GetParent()->GetChildren();
  // The search runs from the last sibling to the first, so the later one wins when several groups
  // match.
  for (int i = siblings->GetCount() - 1; i >= 0; --i) {
    const Qel::CPtr<ITemplateNode> sibling = siblings->GetAt(i);
    if (sibling.Get() == field) continue;
    const bool qualifies = sibling->GetType() == TNT_Group ||
                           (field->GetType() == TNT_Checkmark && sibling->GetType() == TNT_CheckmarkGroup);
    if (!qualifies || TemplateNodes::HasInstances(sibling.Get())) continue;
    const CBlockList groupBlocks = sibling->GetBlocks();
    if (groupBlocks.IsEmpty()) continue;
    if (std::all_of(blocks.begin(), blocks.end(), [&](const Qel::CPtr<ITemplateBlock>& block) {
          return TemplateNodes::HasMatchingBlockOfSameType(block.Get(), groupBlocks);
        }))
      return sibling;
  }
  return nullptr;
}

// Orders two nodes as the tree shows them from top to bottom. Both paths from the root are
// compared, and at the first level where they part, the positions under the common parent decide.
// For root, S, G, x against root, S, y that is G against y within S.
bool CFrame::CompareTreeOrder(ITemplateNode* a, ITemplateNode* b) {
  if (!a || !b) Qel::GenerateInternalError(ptCommandsSource, __LINE__);
  // std::sort needs a strict order, in which a node does not come before itself.
  if (a == b) return false;
  auto chain = [](ITemplateNode* node) {
    std::vector<Qel::CPtr<ITemplateNode>> nodes;
    for (Qel::CPtr<ITemplateNode> at(node); at; at = at->GetParent()) nodes.insert(nodes.begin(), at);
    return nodes;
  };
  const auto ca = chain(a), cb = chain(b);
  // Nodes with different roots have no common order, so this is an internal error.
  if (ca.front() != cb.front()) Qel::GenerateInternalError(ptCommandsSource, __LINE__);
  size_t level = 0;
  while (level < ca.size() && level < cb.size() && ca[level] == cb[level]) ++level;
  if (level == ca.size()) return true;   // a is above b
  if (level == cb.size()) return false;  // b is above a
  return TemplateNodes::IndexInParent(ca[level].Get()) < TemplateNodes::IndexInParent(cb[level].Get());
}

void CFrame::CountCheckmarkValues(ITemplateNode* field, int counts[3]) {
  // Each link in the chain may be null and is passed on as null, so a field without checkmark
  // settings ends in the one error below.
  const Qel::CPtr<IRecognitionParams> params = field ? NodeLinks(field)->GetBlockKind() : nullptr;
  const Qel::CPtr<ICheckmarkSettings> settings = params ? params->GetCheckmarkSettings() : nullptr;
  if (!settings) Qel::GenerateInternalError(ptCommandsSource, __LINE__);
  const int value = settings->GetCheckmarkType();
  // The value is used as an index into the three counters, so it is checked before the increment.
  if (value < 0 || value > 2) Qel::GenerateInternalError(ptCommandsSource, __LINE__);
  ++counts[value];
}

void CFrame::SetMajorityCheckmarkValue(ITemplateNode* group, const int counts[3]) {
  const Qel::CPtr<IRecognitionParams> params = group ? NodeLinks(group)->GetBlockKind() : nullptr;
  const Qel::CPtr<ICheckmarkGroupSettings> settings = params ? params->GetCheckmarkGroupSettings() : nullptr;
  if (!settings) Qel::GenerateInternalError(ptCommandsSource, __LINE__);
  // The highest count wins. On a tie 0 comes first and then 2 comes before 1: counts of 2, 2, 1
  // give 0, counts of 1, 2, 2 give 2, and 1 has to beat 2 outright, as in 1, 3, 2.
  const int value = counts[0] >= std::max(counts[1], counts[2]) ? 0 : counts[1] > counts[2] ? 1 : 2;
  settings->SetCheckmarkType(value);
}

void CFrame::OnUpdateUngroupFields(Wex::CCmdUI* ui) {
  CObjectGroups selection;
  GetSelectedObjects(selection);
  const CNodeList fields = CollectTargetFields(selection);
  // Every target field has to pass, because OnUngroupFields treats a single one that does not as
  // an internal error.
  ui->Enable(!fields.IsEmpty() && std::all_of(fields.begin(), fields.end(),
                                              [](const Qel::CPtr<ITemplateNode>& f) { return CanUngroup(f.Get()); }));
}

void CFrame::OnUngroupFields() {
  const CPtTreeLock lock(this);
  CObjectGroups selection;
  GetSelectedObjects(selection);
  const CNodeList fields = CollectTargetFields(selection);
  if (fields.IsEmpty()) Qel::GenerateInternalError(ptCommandsSource, __LINE__);
  // Holds all the targets, including those dropped below, so that a parent can be looked up among
  // them.
  std::set<ITemplateNode*> set;
  for (const Qel::CPtr<ITemplateNode>& field : fields) set.insert(field.Get());
  std::vector<Qel::CPtr<ITemplateNode>> kept;
  for (int i = fields.GetSize() - 1; i >= 0; --i) {
    // All fields are checked before the undo step is opened, so a failure here leaves the
    // definition unchanged.
    if (!CanUngroup(fields[i].Get())) Qel::GenerateInternalError(ptCommandsSource, __LINE__);
    // A field whose group is dissolved in the same command goes out with it.
    if (set.count(fields[i]->GetParent().Get())) continue;
    kept.push_back(fields[i]);
  }
  // The selection can come in any order; sorting makes the moves follow the tree.
  std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return CompareTreeOrder(a.Get(), b.Get()); });
  CSelectionUndoStep step(GetUndoStack(), PtTopLevel(this), PtToObjects(CNodeList(kept.begin(), kept.end())));
  CObjects selected;
  for (const Qel::CPtr<ITemplateNode>& field : kept) {
    const Qel::CPtr<ITemplateNode> parent = field->GetParent();
    const Qel::CPtr<ITemplateNodes> children = field->GetChildren();
    if (TemplateNodes::IsGroupType(field->GetType()) && children && children->GetCount() > 0 &&
        !TemplateNodes::HasInstances(field.Get())) {
      // The children are noted while they are still in the group, since the loop below empties
      // this collection. They are selected in place of the group that disappears.
      for (int i = 0; i < children->GetCount(); ++i) selected.Add(Qel::CPtr<Qel::IObject>(children->GetAt(i).Get()));
      // A checkmark that leaves a checkmark group takes over the group's parameters. Moving into
      // an outer checkmark group needs no copy, as it stays in a group of that kind.
      const bool leavesCheckmarkGroup =
          field->GetType() == TNT_CheckmarkGroup && parent->GetType() != TNT_CheckmarkGroup;
      // Each move takes a node out of the collection, so the count is asked again every time and
      // the last child is taken; a rising index would skip nodes.
      while (children->GetCount() > 0) {
        const Qel::CPtr<ITemplateNode> child = children->GetAt(children->GetCount() - 1);
        TemplateNodes::MoveNodeTo(child.Get(), parent.Get());
        if (leavesCheckmarkGroup && child->GetType() == TNT_Checkmark)
          TemplateNodes::CopyCheckmarkGroupParams(field.Get(), child.Get());
      }
      // The group is deleted last: it must be empty by then, and its parameters were read during
      // the loop.
      parent->GetChildren()->DeleteNodes({field});
    } else {
      selected.Add(Qel::CPtr<Qel::IObject>(field.Get()));
      // Read before the move, because afterwards the field has a different parent. The old group
      // stays, even if this was its last member.
      const Qel::CPtr<ITemplateNode> grandparent = parent->GetParent();
      TemplateNodes::MoveNodeTo(field.Get(), grandparent.Get());
      if (parent->GetType() == TNT_CheckmarkGroup && grandparent->GetType() != TNT_CheckmarkGroup &&
          field->GetType() == TNT_Checkmark)
        TemplateNodes::CopyCheckmarkGroupParams(parent.Get(), field.Get());
    }
  }
  step.Commit(selected, true);
}

void CFrame::OnUpdateGroupFields(Wex::CCmdUI* ui) {
  CObjectGroups selection;
  GetSelectedObjects(selection);
  const CNodeList fields = CollectTargetFields(selection);
  // The first field is tested alone; the comparison of parents below ties the others to the same
  // place in the tree.
  if (fields.IsEmpty() || !CanGroup(fields[0].Get())) return ui->Enable(false);
  // A single field can only join a group that already surrounds it, and a new group is made from
  // two fields or more.
  if (fields.GetSize() == 1) return ui->Enable(FindEnclosingGroup(fields[0].Get()) != nullptr);
  const Qel::CPtr<ITemplateNode> parent = fields[0]->GetParent();
  ui->Enable(std::all_of(fields.begin(), fields.end(),
                         [&](const Qel::CPtr<ITemplateNode>& f) { return f->GetParent() == parent; }));
}

void CFrame::OnGroupFields() {
  const CPtTreeLock lock(this);
  CObjectGroups selection;
  GetSelectedObjects(selection);
  CNodeList fields = CollectTargetFields(selection);
  if (fields.IsEmpty() || !CanGroup(fields[0].Get())) Qel::GenerateInternalError(ptCommandsSource, __LINE__);
  // For one field no group is created: it moves into the one found by the same search that enabled
  // the command.
  if (fields.GetSize() == 1) {
    const Qel::CPtr<ITemplateNode> group = FindEnclosingGroup(fields[0].Get());
    if (!group) Qel::GenerateInternalError(ptCommandsSource, __LINE__);
    CSelectionUndoStep step(GetUndoStack(), PtTopLevel(this), PtToObjects(fields));
    TemplateNodes::MoveNodeTo(fields[0].Get(), group.Get());
    step.CommitKeepSelection(true);
    return;
  }
  std::vector<Qel::CPtr<ITemplateNode>> sorted(fields.begin(), fields.end());
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return CompareTreeOrder(a.Get(), b.Get()); });
  // True until a field of another kind turns up. The counting stops there, and the incomplete
  // counts do no harm because they are used only when the flag is still true.
  bool allCheckmarks = true;
  int counts[3] = {0, 0, 0};
  for (const Qel::CPtr<ITemplateNode>& field : sorted) {
    if (field->GetType() != TNT_Checkmark) allCheckmarks = false;
    if (allCheckmarks) CountCheckmarkValues(field.Get(), counts);
  }
  CSelectionUndoStep step(GetUndoStack(), PtTopLevel(this), PtToObjects(CNodeList(sorted.begin(), sorted.end())));
  const Qel::CPtr<ITemplateNode> parent = sorted.front()->GetParent();
  // Checkmarks alone make a checkmark group; a single field of another kind makes it an ordinary
  // group.
  const Qel::CPtr<ITemplateNode> group =
      parent->GetChildren()->CreateNode(allCheckmarks ? TNT_CheckmarkGroup : TNT_Group, Qel::CUnicodeString());
  // One block of the group on each page or container block that holds blocks of the fields, around them.
  std::map<ITemplateBlock*, std::pair<Qel::CPtr<ITemplateBlock>, QRect>> around;
  // Blocks lying directly on a page are collected per page and nested ones per container block.
  // The keys are raw pointers, and the smart pointers stored beside them keep the objects alive
  // until the group's blocks are placed.
  std::map<IPageTemplate*, QRect> onPage;
  std::map<IPageTemplate*, Qel::CPtr<IPageTemplate>> pagesHeld;
  for (const Qel::CPtr<ITemplateNode>& field : sorted)
    for (const Qel::CPtr<ITemplateBlock>& block : TemplateNodes::CollectBlocks(field.Get())) {
      QRect bounds;
      // A fresh QRect is null, and uniting it with another rectangle gives that other one, so the
      // first rectangle needs no special case.
      for (const Qel::CRect& r : block->GetRegion()) bounds |= r.Q().normalized();
      if (Qel::CPtr<ITemplateBlock> container = block->GetParentBlock()) {
        auto& entry = around[container.Get()];
        entry.first = container;
        entry.second |= bounds;
      } else {
        const Qel::CPtr<IPageTemplate> page = block->GetPageTemplate();
        pagesHeld[page.Get()] = page;
        onPage[page.Get()] |= bounds;
      }
    }
  auto place = [&](ITemplateBlocks* blocks, IPageTemplate* page, QRect bounds, QRect limit) {
    const QSize dpi = PageTemplateImage(page)->GetResolution();
    // An image without a usable resolution counts as 300.
    const int resolution = dpi.width() < 1 ? 300 : dpi.width();
    // The margin is a fortieth of the resolution in whole pixels: 300 / 40 gives 7 and 200 / 40
    // gives 5.
    const int margin = resolution / 40;
    // The widened rectangle is cut to the page or the container. With bounds starting at 3 and a
    // margin of 7 the edge would be at -4 and ends up at 0.
    const QRect region = bounds.adjusted(-margin, -margin, margin, margin).intersected(limit);
    const Qel::CPtr<ITemplateBlock> created = blocks->CreateForField(group.Get(), {Qel::CRect(region)});
    if (!created) Qel::GenerateInternalError(ptCommandsSource, __LINE__);
  };
  for (auto& [key, entry] : around) {
    QRect limit;
    // The container may consist of several rectangles; the limit is the box around all of them.
    for (const Qel::CRect& r : entry.first->GetRegion()) limit |= r.Q().normalized();
    place(entry.first->GetChildBlocks().Get(), entry.first->GetPageTemplate().Get(), entry.second, limit);
  }
  for (auto& [key, bounds] : onPage) {
    const QSize size = key->GetImageSize();
    place(pagesHeld[key]->GetBlocks().Get(), key, bounds, QRect(QPoint(0, 0), size));
  }
  // The fields move in last, after their blocks have been measured and the group has blocks of its
  // own, and they go in tree order.
  for (const Qel::CPtr<ITemplateNode>& field : sorted) TemplateNodes::MoveNodeTo(field.Get(), group.Get());
  // Only a checkmark group has this setting; on an ordinary group the call would end in an
  // internal error.
  if (allCheckmarks) SetMajorityCheckmarkValue(group.Get(), counts);
  step.Commit(group.Get(), true);
}

int CFrame::FieldTypeOfCommand(Wex::UINT id) {
  switch (id) {
  case ID_ADD_PICTURE_FIELD:
    return TNT_Picture;
  case ID_ADD_TEXT_FIELD:
    return TNT_Text;
  case ID_ADD_CHECKMARK_FIELD:
    return TNT_Checkmark;
  case ID_ADD_CHECKMARK_GROUP_FIELD:
    return TNT_CheckmarkGroup;
  case ID_ADD_BARCODE_FIELD:
    return TNT_Barcode;
  case ID_ADD_TABLE_FIELD:
    return TNT_Table;
  case ID_ADD_GROUP_FIELD:
    return TNT_Group;
  case ID_ADD_SERVICE_FIELD:
    // The service field has no node type of its own; OnAddField makes it from a text node and does
    // not use this value.
    return -1;
  default:
    Qel::GenerateInternalError(ptCommandsSource, __LINE__);
    return -1;
  }
}

bool CFrame::ContainerTakesField(int containerType, Wex::UINT id) {
  // Called for its check alone: an unknown id ends in an internal error here, where the switch
  // would otherwise accept it for a group or a section.
  FieldTypeOfCommand(id);
  switch (containerType) {
  case TNT_CheckmarkGroup:
    // A checkmark group holds single checkmarks and nothing else, not even another checkmark
    // group.
    return id == ID_ADD_CHECKMARK_FIELD;
  case TNT_Group:
  case TNT_Section:
    return true;
  case TNT_Table:
    // A table takes simple fields, the service field included, but no tables or groups.
    return id != ID_ADD_TABLE_FIELD && id != ID_ADD_GROUP_FIELD && id != ID_ADD_CHECKMARK_GROUP_FIELD;
  default:
    return false;
  }
}

Qel::CUnicodeString CFrame::MakeUniqueChildName(ITemplateNodes* children, const Qel::CUnicodeString& name) {
  // The engine's names are unique in the whole definition, so the search looks below the container as well.
  for (int n = 1;; ++n) {
    const Qel::CUnicodeString candidate = name.Q() + QString::number(n);
    if (!children->FindByName(candidate) && !children->GetDocumentTemplate()->GetTemplateNodes()->FindByName(candidate))
      return candidate;
  }
}

namespace {

// The node that receives a new field: the one selected node when it holds children, else the first's parent.
Qel::CPtr<ITemplateNode> PtAddFieldContainer(const CFrame::CNodeList& fields) {
  if (fields.IsEmpty()) return nullptr;
  // Having a children collection is what counts, not its content. A selected group takes the new
  // field itself, while a selected text field without such a collection passes it to its parent.
  if (fields.GetSize() == 1 && fields[0]->GetChildren()) return fields[0];
  return fields[0]->GetParent();
}

}  // namespace

void CFrame::OnUpdateAddField(Wex::CCmdUI* ui) {
  CObjectGroups selection;
  GetSelectedObjects(selection);
  const CNodeList fields = GetSelected<ITemplateNode>(selection);
  if (fields.IsEmpty()) return ui->Enable(false);
  if (fields.GetSize() > 1) {
    const Qel::CPtr<ITemplateNode> parent = fields[0]->GetParent();
    // Several selected nodes must share one parent, because the new field goes to the parent of
    // the first.
    if (!parent || !std::all_of(fields.begin(), fields.end(),
                                [&](const Qel::CPtr<ITemplateNode>& f) { return f->GetParent() == parent; }))
      return ui->Enable(false);
  }
  const Qel::CPtr<ITemplateNode> container = PtAddFieldContainer(fields);
  ui->Enable(container && ContainerTakesField(container->GetType(), ui->m_nID));
}

void CFrame::OnAddField(Wex::UINT id) {
  const int type = FieldTypeOfCommand(id);
  CObjectGroups selection;
  GetSelectedObjects(selection);
  const CNodeList fields = GetSelected<ITemplateNode>(selection);
  const Qel::CPtr<ITemplateNode> container = PtAddFieldContainer(fields);
  // The same two tests as in OnUpdateAddField, so failing here means that the command ran without
  // being enabled.
  if (!container || !ContainerTakesField(container->GetType(), id))
    Qel::GenerateInternalError(ptCommandsSource, __LINE__);
  CSelectionUndoStep step(container->GetDocumentTemplate().Get(), PtTopLevel(this), nullptr);
  const Qel::CPtr<ITemplateNodes> children = container->GetChildren();
  Qel::CPtr<ITemplateNode> field;
  if (id == ID_ADD_SERVICE_FIELD) {
    // A service field is a text field without blocks: its value is given by rules and scripts, not read.
    const Qel::CUnicodeString name = MakeUniqueChildName(children.Get(), Qel::GetMessageText("MSG_SH_SERVICE_FIELD"));
    field = children->CreateNode(TNT_Text, name);
    // Not read from the page: filled from its source, the batch's name until another is chosen.
    GetTemplateNodeSettings(field.Get())->SetUsageCode(FUC_Service);
    GetServiceFieldSource(field.Get())->SetServiceSource(SS_BatchName);
  } else {
    field = children->CreateNode(type, Qel::CUnicodeString());
  }
  // Committed before the properties open, so the adding is a finished step whatever is done in
  // that dialog.
  step.Commit(field.Get(), true);
  ShowPropertiesDialog({Qel::CPtr<Qel::IObject>(field.Get())}, false);
}
