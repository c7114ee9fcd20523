/*
 * Shows one document definition as bands of sections with page cells and turns selection, keys,
 * commands and drops into changes of its engine objects. SetObject subscribes to the definition
 * and builds the bands; later engine reports come in through the sinks and mostly end in Rebuild,
 * which saves the selection, rebuilds the affected bands and restores it. The commands edit engine
 * objects inside an undo step, and the bands follow through those reports. Pointers to bands and
 * cells, such as focus and anchor, therefore hold only until the next rebuild, so code that spans
 * an engine change must keep engine objects instead. The selection is either sections or pages,
 * told apart by m_pageMode, and m_selectionLock hides it while the entries are in flux.
 */
#include "TemplateEditor/Thumbnail/TemplateThumbnailView.h"

#include "Services/ShellSettings.h"
#include "QelError.h"
#include "Tools/SelectionUndo.h"

#include <algorithm>
#include <functional>
#include <set>

using namespace FormsController;

namespace {
constexpr int kMinSize = 64, kMaxSize = 1024;

// Brings a stored size into the range that SetThumbnailSize insists on: a stored 20 gives 64.
// Without settings the size is 128.
int SettingsSize() {
  CShellSettings* settings = CShellSettings::Instance();
  return settings ? std::clamp(settings->m_templateThumbnailSize, kMinSize, kMaxSize) : 128;
}

// Raises a counter for the length of a scope, so that early returns and exceptions lower it again.
// Locks may nest, because the counter is tested for being above zero, not for being one.
class CCountLock {
public:
  explicit CCountLock(int& counter) : m_counter(counter) { ++m_counter; }
  ~CCountLock() { --m_counter; }

private:
  int& m_counter;
};

// Compares by object identity, not by content.
template <class I>
bool Contains(const Qel::CArray<Qel::CPtr<I>>& list, const I* object) {
  return std::any_of(list.begin(), list.end(), [&](const Qel::CPtr<I>& p) { return p.Get() == object; });
}
}  // namespace

// What survives a rebuild of the entries: selection, focus and anchor by engine object.
struct CTemplateThumbnailView::CSavedState {
  bool pageMode = false;
  Qel::CArray<Qel::CPtr<ISectionTemplate>> sections;
  Qel::CArray<Qel::CPtr<IPageTemplate>> pages;
  Qel::CPtr<ISectionTemplate> focusSection;
  Qel::CPtr<IPageTemplate> focusPage;
};

CTemplateThumbnailView::CTemplateThumbnailView(ITemplateThumbnailHost* host, IDocumentTemplate* definition)
    : m_host(host),
      m_list(this),
      m_images(new CTemplateThumbnailImagesStorage(SettingsSize())),
      m_thumbnailSize(SettingsSize()) {
  // The host is used elsewhere without a null check, so a view without one is refused here.
  if (!host) Qel::GenerateInternalError();
  m_nodeSink = new CSink<ITemplateNode>;
  m_nodeSink->changed = [this](auto added, auto removed, auto changed) { OnNodesChanged(added, removed, changed); };
  m_nodeSink->reset = [this] {
    // SetObject returns at once for the definition it already shows, so a full reload has to go
    // through null. The local pointer keeps the definition at hand after the first call has
    // cleared the member.
    Qel::CPtr<IDocumentTemplate> definition = m_definition;
    SetObject(nullptr);
    SetObject(definition.Get());
  };
  m_pageSink = new CSink<IPageTemplate>;
  m_pageSink->changed = [this](auto added, auto removed, auto changed) { OnPagesChanged(added, removed, changed); };
  m_formSink = new CSink<IFormModelItem>;
  // Items that were only changed arrive as not structural; additions and removals arrive as
  // structural, as does a reset.
  m_formSink->changed = [this](auto added, auto removed, auto) { OnFormModelChanged(added || removed); };
  m_formSink->reset = [this] { OnFormModelChanged(true); };
  m_dropTarget = std::make_unique<CThumbnailDropTarget>(this);
  // This comes last because SetObject subscribes the sinks, which must exist with their handlers
  // set by then.
  SetObject(definition);
}

// Unsubscribes as well as clearing the view: the handlers in the sinks capture this view and must
// not be called once it is gone.
CTemplateThumbnailView::~CTemplateThumbnailView() { SetObject(nullptr); }

void CTemplateThumbnailView::Subscribe(bool on) {
  if (!m_definition) return;
  if (on) {
    // The two collections are remembered so that unsubscribing reaches the very objects that were
    // subscribed to, without asking the definition for them again.
    m_advisedNodes = m_definition->GetTemplateNodes();
    m_advisedForm = m_definition->GetFormModel()->GetRoot()->GetChildren();
    m_definition->Advise(m_images.Get(), 0);
    m_definition->Advise(m_pageSink.Get(), 0);
    m_advisedNodes->Advise(m_nodeSink.Get(), 0);
    m_advisedForm->Advise(m_formSink.Get(), 0);
  } else {
    m_definition->Unadvise(m_images.Get());
    m_definition->Unadvise(m_pageSink.Get());
    if (m_advisedNodes) m_advisedNodes->Unadvise(m_nodeSink.Get());
    if (m_advisedForm) m_advisedForm->Unadvise(m_formSink.Get());
    m_advisedNodes = nullptr;
    m_advisedForm = nullptr;
  }
}

void CTemplateThumbnailView::SetObject(IDocumentTemplate* definition) {
  // Showing the same definition again does nothing, which also makes a second call with null
  // harmless.
  if (definition == m_definition.Get()) return;
  // While the lock is held the selection getters return nothing and the host gets no selection
  // report, so nobody reads a selection of half-replaced entries.
  CCountLock lock(m_selectionLock);
  m_pageMode = false;
  m_focusSection = nullptr;
  m_focusPage = nullptr;
  ForgetWindowState();
  // Must run before m_definition is replaced, because it unsubscribes from whatever definition
  // that member holds.
  Subscribe(false);
  m_list.Clear();
  m_definition = definition;
  m_images->Clear();
  if (m_definition) {
    Subscribe(true);
    m_list.Build(m_definition.Get());
    LoadAll();
  }
  Changed();
}

// Builds just the bands that are not built yet, so after a partial reset the untouched ones keep
// their cells. Heights are laid out before positions are set, since the top of a band depends on
// the heights above it.
void CTemplateThumbnailView::LoadAll() {
  if (!m_definition) return;
  if (CAnnexPagesWrapper* annex = m_list.GetAnnex(); annex && !annex->IsBuilt()) annex->Refresh();
  for (int i = 0; i < m_list.GetCount(); ++i)
    if (!m_list.GetAt(i)->IsBuilt()) m_list.GetAt(i)->Build();
  m_list.RelayoutAll();
  m_list.SetPositions(0);
}

void CTemplateThumbnailView::SetThumbnailSize(int size) {
  // A size outside 64 to 1024 is an internal error rather than being clamped; callers with a
  // computed size, such as ZoomStep, clamp it first.
  if (size < kMinSize || size > kMaxSize) Qel::GenerateInternalError();
  if (size == m_thumbnailSize) return;
  if (CShellSettings* settings = CShellSettings::Instance()) settings->m_templateThumbnailSize = size;
  m_thumbnailSize = size;
  m_images->SetSize(size);
  m_images->InvalidateAll();
  m_list.RelayoutAll();
  m_list.SetPositions(0);
  Changed();
}

void CTemplateThumbnailView::ZoomStep(bool larger) {
  const int size = m_thumbnailSize;
  if ((larger && size >= kMaxSize) || (!larger && size <= kMinSize)) return;
  // Integer arithmetic rounds down: 128 grows to 153, and 153 shrinks to 127, so a step in and a
  // step out need not meet. The clamp catches the last step at either end: 1000 would grow to 1200
  // and becomes 1024.
  SetThumbnailSize(std::clamp(larger ? size * 6 / 5 : size * 5 / 6, kMinSize, kMaxSize));
}

void CTemplateThumbnailView::SetLineHeights(int header, int caption) {
  m_headerLine = header;
  m_captionLine = caption;
  m_list.RelayoutAll();
  m_list.SetPositions(0);
}

void CTemplateThumbnailView::SetLayoutWidth(int width) {
  m_layoutWidth = width;
  m_list.RelayoutAll();
  m_list.SetPositions(0);
}

IUndoStack* CTemplateThumbnailView::UndoStack() const {
  // Every command needs an undo stack for its step, so a host that has none is an internal error.
  IUndoStack* stack = m_host->GetUndoStack();
  if (!stack) Qel::GenerateInternalError();
  return stack;
}

// The redraw comes before the lock test: a locked change is still painted but not reported. While
// a selection band is being dragged the report is only marked as pending, so the host is not
// called for each intermediate selection.
void CTemplateThumbnailView::NotifySelectionChanged() {
  if (IsWindow() && m_redrawDepth == 0) InvalidateAll();
  if (m_selectionLock > 0) return;
  if (m_bandActive)
    m_bandReportPending = true;
  else
    m_host->NotifySelectionChanged();
}

// ---- selection

void CTemplateThumbnailView::ClearSelection() {
  // Clears both sections and cells whatever the mode is, and falls back to section mode. The focus
  // is left alone, so a caller that wants it gone must reset it too.
  for (int i = 0; i < m_list.GetCount(); ++i) {
    CLayoutTemplateWrapper* section = m_list.GetAt(i);
    section->SetSelected(false);
    if (!section->IsBuilt()) continue;
    for (int k = 0; k < section->GetCellCount(); ++k) section->GetCell(k)->SetSelected(false);
  }
  m_pageMode = false;
}

void CTemplateThumbnailView::SetFocus(CLayoutTemplateWrapper* section, CPageLayoutWrapper* page) {
  // The focused page must lie in the focused section, because the key handling uses the page's
  // index on that section's grid.
  if (page && page->GetOwner() != section) Qel::GenerateInternalError();
  m_focusSection = section;
  m_focusPage = page;
  // A focus on a section header leaves the remembered column as it was, so Up and Down can return
  // to it after passing a header.
  if (page) m_rememberedColumn = page->GetColumn();
}

void CTemplateThumbnailView::SelectSection(CLayoutTemplateWrapper* section, bool add) {
  if (!section) Qel::GenerateInternalError();
  // Sections and pages are never selected together: adding a section to a page selection changes nothing.
  if (add && m_pageMode) return;
  if (!add) ClearSelection();
  m_pageMode = false;
  section->SetSelected(true);
  SetFocus(section, nullptr);
}

void CTemplateThumbnailView::SelectPage(CPageLayoutWrapper* page, bool add) {
  if (!page) Qel::GenerateInternalError();
  // Adding a page is refused only while sections are selected. With nothing selected the view
  // simply switches to page mode.
  if (add && !m_pageMode && !GetSelectedSections().empty()) return;
  if (!add) ClearSelection();
  m_pageMode = true;
  page->SetSelected(true);
  SetFocus(page->GetOwner(), page);
}

// Selects everything of the current kind: all pages of the built sections in page mode, otherwise
// all sections. The focus does not move.
void CTemplateThumbnailView::SelectAll() {
  if (m_pageMode) {
    for (int i = 0; i < m_list.GetCount(); ++i) {
      CLayoutTemplateWrapper* section = m_list.GetAt(i);
      for (int k = 0; section->IsBuilt() && k < section->GetCellCount(); ++k) section->GetCell(k)->SetSelected(true);
    }
  } else {
    for (int i = 0; i < m_list.GetCount(); ++i) m_list.GetAt(i)->SetSelected(true);
  }
}

Qel::CArray<Qel::CPtr<ISectionTemplate>> CTemplateThumbnailView::GetSelectedSections() const {
  Qel::CArray<Qel::CPtr<ISectionTemplate>> sections;
  // Empty during a lock as well as in page mode, so callers must treat an empty result as a normal
  // case. The order is that of the bands, which lets the move checks take front and back as the
  // outermost selected sections.
  if (m_selectionLock > 0 || m_pageMode) return sections;
  for (int i = 0; i < m_list.GetCount(); ++i)
    if (m_list.GetAt(i)->IsSelected()) sections.Add(m_list.GetAt(i)->GetSection());
  return sections;
}

// Gives one group for each section that has selected pages, in band order. Sections without any
// are left out, so a caller may take the front of a group without a test.
Qel::CArray<Qel::CArray<Qel::CPtr<IPageTemplate>>> CTemplateThumbnailView::GetSelectedPageGroups() const {
  Qel::CArray<Qel::CArray<Qel::CPtr<IPageTemplate>>> groups;
  if (m_selectionLock > 0 || !m_pageMode) return groups;
  for (int i = 0; i < m_list.GetCount(); ++i) {
    CLayoutTemplateWrapper* section = m_list.GetAt(i);
    Qel::CArray<Qel::CPtr<IPageTemplate>> group;
    for (int k = 0; section->IsBuilt() && k < section->GetCellCount(); ++k)
      if (section->GetCell(k)->IsSelected()) group.Add(section->GetCell(k)->GetPageTemplate());
    if (!group.empty()) groups.Add(group);
  }
  return groups;
}

Qel::CArray<Qel::CPtr<Qel::IObject>> CTemplateThumbnailView::GetSelectedObjects() const {
  Qel::CArray<Qel::CPtr<Qel::IObject>> objects;
  if (m_pageMode) {
    for (const auto& group : GetSelectedPageGroups())
      for (const auto& page : group) objects.Add(Qel::CPtr<Qel::IObject>(page.Get()));
  } else {
    for (const auto& section : GetSelectedSections()) objects.Add(Qel::CPtr<Qel::IObject>(section.Get()));
  }
  return objects;
}

// Adds the selection as one level and, for pages, their sections as a second level. Two pages of
// section A and one of section B give a level of three pages and then a level of A and B, each
// section once because each group stands for one section.
void CTemplateThumbnailView::AppendSelectedObjects(Qel::CArray<Qel::CArray<Qel::CPtr<Qel::IObject>>>& levels) const {
  if (!m_definition) return;
  const Qel::CArray<Qel::CPtr<Qel::IObject>> selected = GetSelectedObjects();
  if (selected.empty()) return;
  levels.Add(selected);
  if (!m_pageMode) return;
  Qel::CArray<Qel::CPtr<Qel::IObject>> sections;
  for (const auto& group : GetSelectedPageGroups())
    sections.Add(Qel::CPtr<Qel::IObject>(group.front()->GetSection().Get()));
  levels.Add(sections);
}

// Pages win over sections: sections are looked at only when none of the objects is a page shown
// here. Objects without an entry are skipped, and if nothing is found both the selection and the
// focus stay empty.
void CTemplateThumbnailView::SelectObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects) {
  ClearSelection();
  m_focusSection = nullptr;
  m_focusPage = nullptr;
  bool pages = false;
  for (const auto& object : objects)
    if (auto* page = dynamic_cast<IPageTemplate*>(object.Get())) {
      CLayoutTemplateWrapper* section = m_list.Find(page->GetSection().Get());
      const int cell = section && section->IsBuilt() ? section->FindCell(page) : -1;
      if (cell < 0) continue;
      // The flag doubles as the add argument: the first page found replaces the selection and the
      // later ones join it.
      SelectPage(section->GetCell(cell), pages);
      pages = true;
    }
  if (pages) return;
  bool any = false;
  for (const auto& object : objects)
    if (auto* section = dynamic_cast<ISectionTemplate*>(object.Get()))
      if (CLayoutTemplateWrapper* wrapper = m_list.Find(section)) {
        SelectSection(wrapper, any);
        any = true;
      }
}

void CTemplateThumbnailView::OnShowObject(Qel::IObject* object) {
  // A request that arrives during a lock is dropped, not kept for later.
  if (m_selectionLock > 0 || !object) return;
  ClearSelection();
  m_focusSection = nullptr;
  m_focusPage = nullptr;
  auto* section = dynamic_cast<ISectionTemplate*>(object);
  // Sections are handled before the node case below, because a section is a template node as well
  // and would otherwise be shown through its blocks.
  if (section && !dynamic_cast<IPageTemplate*>(object)) {
    if (CLayoutTemplateWrapper* wrapper = m_list.Find(section)) SelectSection(wrapper);
    return;
  }
  // The object is traced to a page in steps: the page itself, the page of a block, then the page
  // of a node's first block. A node without blocks leads nowhere and leaves the selection empty.
  Qel::CPtr<IPageTemplate> page = dynamic_cast<IPageTemplate*>(object);
  if (!page)
    if (auto* block = dynamic_cast<ITemplateBlock*>(object)) page = block->GetPageTemplate();
  if (!page)
    if (auto* node = dynamic_cast<ITemplateNode*>(object)) {
      const auto blocks = node->GetBlocks();
      if (!blocks.empty()) page = blocks.front()->GetPageTemplate();
    }
  if (!page) return;
  CLayoutTemplateWrapper* wrapper = m_list.Find(page->GetSection().Get());
  const int cell = wrapper && wrapper->IsBuilt() ? wrapper->FindCell(page.Get()) : -1;
  // A page that was found must have a cell in a built band; if it has none, the bands and the
  // definition disagree.
  if (cell < 0) Qel::GenerateInternalError();
  SelectPage(wrapper->GetCell(cell));
}

// ---- keyboard

void CTemplateThumbnailView::MoveFocusTo(CLayoutTemplateWrapper* section, CPageLayoutWrapper* page, bool ctrl) {
  if (!section) return;
  // With Ctrl only the focus moves and the selection stays; without it the target becomes the
  // whole selection. The focus is set either way, so callers can read m_focusPage afterwards.
  if (ctrl) {
    SetFocus(section, page);
  } else if (page) {
    SelectPage(page);
  } else {
    SelectSection(section);
  }
}

// Handles a key and tells the caller which control should have the keyboard next. Without a focus
// the first section takes it, and the same key then acts from there.
CTemplateThumbnailView::TKeyTarget CTemplateThumbnailView::OnKey(int key, bool ctrl) {
  if (m_list.GetCount() == 0) return KeyStaysInView;
  if (!m_focusSection) {
    if (!m_list.GetAt(0)->IsBuilt()) return KeyStaysInView;
    SetFocus(m_list.GetAt(0), nullptr);
  }
  return m_focusPage ? OnPageKey(key, ctrl) : OnSectionKey(key, ctrl);
}

CTemplateThumbnailView::TKeyTarget CTemplateThumbnailView::OnPageKey(int key, bool ctrl) {
  CLayoutTemplateWrapper* section = m_focusSection;
  const int index = m_focusPage->GetIndex(), count = section->GetCellCount(), columns = section->GetColumns();
  const int sectionIndex = m_list.IndexOf(section);
  switch (key) {
  // Page Up and Page Down go to the first and last page of the section, not by a screenful.
  case Qt::Key_PageUp:
    MoveFocusTo(section, section->GetCell(0), ctrl);
    break;
  case Qt::Key_PageDown:
    MoveFocusTo(section, section->GetCell(count - 1), ctrl);
    break;
  case Qt::Key_Home:
    // Integer division finds the start of the row: with 3 columns, index 5 gives 5 / 3 * 3 = 3.
    MoveFocusTo(section, section->GetCell(index / columns * columns), ctrl);
    break;
  case Qt::Key_End:
    // The last cell of the row, cut off at the last page: with 3 columns and 5 pages, index 4
    // gives the smaller of 4 and 5, so 4.
    MoveFocusTo(section, section->GetCell(std::min(count - 1, (index / columns + 1) * columns - 1)), ctrl);
    break;
  case Qt::Key_Left: {
    const int previous = section->PrevPage(index);
    // The count editor sits between a section header and its first page in the key order: Left
    // from the first page enters it at its end, and Right from the header enters it at its start.
    if (previous < 0) return KeyToCountEditorAtEnd;
    MoveFocusTo(section, section->GetCell(previous), ctrl);
    m_rememberedColumn = m_focusPage->GetColumn();
    break;
  }
  case Qt::Key_Right: {
    const int next = section->NextPage(index);
    // After the last page comes the header of the next section, and after the last section the
    // annex band.
    if (next >= 0) {
      MoveFocusTo(section, section->GetCell(next), ctrl);
      m_rememberedColumn = m_focusPage->GetColumn();
    } else if (m_list.NextSection(sectionIndex) >= 0) {
      MoveFocusTo(m_list.GetAt(sectionIndex + 1), nullptr, ctrl);
    } else {
      return KeyToAnnex;
    }
    break;
  }
  case Qt::Key_Up:
  case Qt::Key_Down: {
    const bool up = key == Qt::Key_Up;
    // Taken before any move, because SetFocus stores the column of the page it lands on. It is put
    // back after each move, so a run of Up or Down keeps aiming at the column it started from.
    const int column = m_rememberedColumn;
    int target = up ? section->PageAbove(index, column) : section->PageBelow(index, column);
    // When this section has no page in that direction, the neighbouring sections are tried one
    // after another, with index -1 meaning that the grid is entered from outside. Sections that
    // are not built or offer no page are passed over; if the list runs out, the focus stays where
    // it is.
    for (int s = sectionIndex; target < 0;) {
      s = up ? m_list.PrevSection(s) : m_list.NextSection(s);
      if (s < 0) return KeyStaysInView;
      CLayoutTemplateWrapper* other = m_list.GetAt(s);
      if (!other->IsBuilt()) continue;
      target = up ? other->PageAbove(-1, column) : other->PageBelow(-1, column);
      if (target >= 0) {
        MoveFocusTo(other, other->GetCell(target), ctrl);
        m_rememberedColumn = column;
        return KeyStaysInView;
      }
    }
    MoveFocusTo(section, section->GetCell(target), ctrl);
    m_rememberedColumn = column;
    break;
  }
  default:
    break;
  }
  return KeyStaysInView;
}

CTemplateThumbnailView::TKeyTarget CTemplateThumbnailView::OnSectionKey(int key, bool ctrl) {
  const int index = m_list.IndexOf(m_focusSection);
  switch (key) {
  case Qt::Key_Home:
    MoveFocusTo(m_list.GetAt(0), nullptr, ctrl);
    break;
  case Qt::Key_End:
    MoveFocusTo(m_list.GetAt(m_list.GetCount() - 1), nullptr, ctrl);
    break;
  case Qt::Key_Up:
    if (index > 0) MoveFocusTo(m_list.GetAt(index - 1), nullptr, ctrl);
    break;
  case Qt::Key_Down:
    if (m_list.NextSection(index) >= 0) MoveFocusTo(m_list.GetAt(index + 1), nullptr, ctrl);
    break;
  case Qt::Key_Left:
    if (index > 0) {
      CLayoutTemplateWrapper* previous = m_list.GetAt(index - 1);
      // Left from a header goes to the last page of the previous section, or to that section's
      // header when it has no pages.
      MoveFocusTo(previous, previous->GetCellCount() > 0 ? previous->GetCell(previous->GetCellCount() - 1) : nullptr,
                  ctrl);
      if (m_focusPage) m_rememberedColumn = m_focusPage->GetColumn();
    }
    break;
  case Qt::Key_Right:
    return KeyToCountEditorAtStart;
  default:
    break;
  }
  return KeyStaysInView;
}

// ---- commands

bool CTemplateThumbnailView::CanDelete() const { return !GetSelectedObjects().empty(); }

void CTemplateThumbnailView::DeleteSelection() {
  if (!CanDelete()) return;
  if (m_pageMode)
    DeleteSelectedPages();
  else
    DeleteSelectedSections();
}

void CTemplateThumbnailView::DeleteSelectedSections() {
  const auto sections = GetSelectedSections();
  if (sections.empty()) return;
  Qel::CArray<Qel::CPtr<Qel::IObject>> before;
  Qel::CArray<Qel::CPtr<ITemplateNode>> nodes;
  for (const auto& section : sections) {
    before.Add(Qel::CPtr<Qel::IObject>(section.Get()));
    nodes.Add(Qel::CPtr<ITemplateNode>(section.Get()));
  }
  // Asked before the undo step is opened, so a refusal leaves no step behind.
  if (!m_host->QueryCanModifyObjects(before)) return;
  CSelectionUndoStep step(UndoStack(), Window(), before);
  // The host gets the nodes first, and they are deleted from the definition only when it returns
  // true.
  if (m_host->DeleteTemplateNodes(nodes)) m_definition->GetTemplateNodes()->DeleteNodes(nodes);
}

void CTemplateThumbnailView::DeleteSelectedPages() {
  // The groups hold engine objects, so they stay usable while the removals below cause the cells
  // to be rebuilt.
  const auto groups = GetSelectedPageGroups();
  if (groups.empty() || groups.front().empty()) Qel::GenerateInternalError();
  const Qel::CArray<Qel::CPtr<Qel::IObject>> before = GetSelectedObjects();
  if (!m_host->QueryCanModifyObjects(before)) return;
  // Noted while the page still belongs to its section, so that this section can be selected at the
  // end.
  Qel::CPtr<ISectionTemplate> remembered = groups.front().front()->GetSection();
  CSelectionUndoStep step(UndoStack(), Window(), before);
  for (const auto& group : groups) {
    if (group.empty()) Qel::GenerateInternalError();
    Qel::CPtr<ISectionTemplate> section = group.front()->GetSection();
    Qel::CArray<Qel::CPtr<ITemplateNode>> collected;
    std::set<int64_t> keys;
    for (const auto& page : group) {
      // In a section with flag A only the pages go and no fields are gathered. Otherwise the
      // fields are gathered before the page is removed, while its blocks can still be walked.
      if (!section->GetFlagA()) {
        Qel::CPtr<ITemplateBlocks> blocks = page->GetBlocks();
        for (int i = 0; blocks && i < blocks->GetCount(); ++i) {
          Qel::CPtr<ITemplateNode> node = blocks->GetAt(i)->GetTemplateNode();
          if (!node) continue;
          // A member of a group or table is replaced by its container, and the ids keep it unique:
          // a table with three cells on the page is collected once.
          if (Qel::CPtr<ITemplateNode> container = node->GetContainerNode()) node = container;
          if (keys.insert(node->GetId()).second) collected.Add(node);
        }
      }
      section->GetPageTemplates()->RemovePage(page.Get());
    }
    // A field that still has blocks on another page stays; so does a group or table with such a member.
    Qel::CArray<Qel::CPtr<ITemplateNode>> orphans;
    // Looks for a block on the node or on any of its descendants. It runs after all selected pages
    // of the section are removed, so a field with blocks on two of them counts as orphaned, while
    // one that also lies on a remaining page does not.
    std::function<bool(ITemplateNode*)> placed = [&](ITemplateNode* node) {
      if (!node->GetBlocks().empty()) return true;
      Qel::CPtr<ITemplateNodes> children = node->GetChildNodes();
      for (int i = 0; children && i < children->GetCount(); ++i)
        if (placed(children->GetAt(i).Get())) return true;
      return false;
    };
    for (const auto& node : collected)
      if (!node->IsDeleted() && !placed(node.Get())) orphans.Add(node);
    if (!orphans.empty()) section->GetFields()->DeleteNodes(orphans);
  }
  // The selection after the step is empty because the selected pages no longer exist; the section
  // of the first one is selected instead.
  step.Commit(Qel::CArray<Qel::CPtr<Qel::IObject>>(), false);
  if (CLayoutTemplateWrapper* wrapper = m_list.Find(remembered.Get())) SelectSection(wrapper);
}

bool CTemplateThumbnailView::CanMoveBackward() const {
  if (m_pageMode) {
    const auto groups = GetSelectedPageGroups();
    if (groups.empty()) return false;
    // Every group needs room: if the first page of just one section is selected, the whole move is
    // refused, so the sections never move unevenly.
    for (const auto& group : groups) {
      Qel::CPtr<IPageTemplates> pages = group.front()->GetSection()->GetPageTemplates();
      if (Contains(group, pages->GetAt(0).Get())) return false;
    }
    return true;
  }
  const auto sections = GetSelectedSections();
  // The selected sections come in band order, so it is enough to test that the first of them is
  // not the first band.
  return m_list.GetCount() > 1 && !sections.empty() && sections.front() != m_list.GetAt(0)->GetSection();
}

bool CTemplateThumbnailView::CanMoveForward() const {
  if (m_pageMode) {
    const auto groups = GetSelectedPageGroups();
    if (groups.empty()) return false;
    for (const auto& group : groups) {
      Qel::CPtr<IPageTemplates> pages = group.front()->GetSection()->GetPageTemplates();
      if (Contains(group, pages->GetAt(pages->GetCount() - 1).Get())) return false;
    }
    return true;
  }
  const auto sections = GetSelectedSections();
  // The mirror of the backward test: the last selected section must not be the last band.
  return m_list.GetCount() > 1 && !sections.empty() &&
         sections.back() != m_list.GetAt(m_list.GetCount() - 1)->GetSection();
}

void CTemplateThumbnailView::MoveSelectionBackward() {
  if (m_pageMode)
    MovePages(false);
  else
    MoveSections(false);
}

void CTemplateThumbnailView::MoveSelectionForward() {
  if (m_pageMode)
    MovePages(true);
  else
    MoveSections(true);
}

void CTemplateThumbnailView::MovePages(bool forward) {
  const auto groups = GetSelectedPageGroups();
  if (groups.empty()) Qel::GenerateInternalError();
  const auto before = GetSelectedObjects();
  CSelectionUndoStep step(UndoStack(), Window(), before);
  for (const auto& group : groups) {
    Qel::CPtr<IPageTemplates> pages = group.front()->GetSection()->GetPageTemplates();
    // Forward walks the pages from the last: a page moved first must not land on the next selected page's place,
    // or adjacent selected pages would swap back and nothing would move.
    Qel::CArray<Qel::CPtr<IPageTemplate>> order = group;
    if (forward) std::reverse(order.begin(), order.end());
    for (const auto& page : order) {
      // The index is looked up again for each page because the previous move has shifted the
      // others. Moving B and C forward in A B C D gives A B D C and then A D B C.
      int k = -1;
      for (int i = 0; i < pages->GetCount(); ++i)
        if (pages->GetAt(i) == page) k = i;
      if (k < 0) Qel::GenerateInternalError();
      const int target = forward ? k + 1 : k - 1;
      // Callers must have checked CanMoveBackward or CanMoveForward; a move past either end is an
      // internal error.
      if (target < 0 || target >= pages->GetCount()) Qel::GenerateInternalError();
      pages->InsertAt(page.Get(), target);
    }
  }
  step.Commit(before, false);
}

void CTemplateThumbnailView::MoveSections(bool forward) {
  const auto sections = GetSelectedSections();
  if (sections.empty()) Qel::GenerateInternalError();
  const auto before = GetSelectedObjects();
  CSelectionUndoStep step(UndoStack(), Window(), before);
  Qel::CPtr<IFormModelItem> root = m_definition->GetFormModel()->GetRoot();
  if (root->GetType() != FMI_RootSequence && root->GetType() != FMI_RootAny) Qel::GenerateInternalError();
  Qel::CPtr<IFormModelItems> children = root->GetChildren();
  std::vector<int> indexes;
  for (const auto& section : sections)
    for (int i = 0; i < children->GetCount(); ++i) {
      Qel::CPtr<IFormModelItem> item = children->GetAt(i);
      // Annex items are passed over, but they still count in the index, since MoveItem works on
      // positions among all the items.
      if (item->GetType() == FMI_Annex) continue;
      if (item->GetType() != FMI_Section) Qel::GenerateInternalError();
      if (item->GetSection() == section) indexes.push_back(i);
    }
  std::sort(indexes.begin(), indexes.end());
  Qel::CArray<Qel::CPtr<IFormModelItem>> items;
  // The items are fetched before the first move, while the indexes still point at them.
  for (int i : indexes) items.Add(children->GetAt(i));
  if (forward) {
    // Going from the last item keeps the remaining indexes valid. With items 1 and 2 selected,
    // moving 2 to 3 touches only those two places, so item 1 is still at 1 when it moves to 2.
    // Backward has to start from the first for the same reason.
    for (int n = int(items.size()) - 1; n >= 0; --n) children->MoveItem(items[n].Get(), indexes[size_t(n)] + 1);
  } else {
    for (int n = 0; n < int(items.size()); ++n) children->MoveItem(items[n].Get(), indexes[size_t(n)] - 1);
  }
  step.Commit(before, false);
}

// Page mode yields no sections, so this is false for a selection of pages.
bool CTemplateThumbnailView::CanMerge() const { return GetSelectedSections().GetSize() > 1; }

void CTemplateThumbnailView::MergeSelectedSections() {
  auto sections = GetSelectedSections();
  if (sections.GetSize() < 2) Qel::GenerateInternalError();
  const auto before = GetSelectedObjects();
  CSelectionUndoStep step(UndoStack(), Window(), before);
  Qel::CPtr<ISectionTemplate> first = sections.front();
  Qel::CPtr<IPageTemplates> target = first->GetPageTemplates();
  Qel::CArray<Qel::CPtr<ITemplateNode>> others;
  // The inner loop keeps taking the page at 0 and ends only because InsertAt removes it from its
  // former section. Appending at the end keeps the order: pages 1, 2 and 3, 4 become 1, 2, 3, 4.
  for (int i = 1; i < sections.GetSize(); ++i) {
    Qel::CPtr<IPageTemplates> pages = sections[i]->GetPageTemplates();
    while (pages->GetCount() > 0) target->InsertAt(pages->GetAt(0).Get(), target->GetCount());
    others.Add(Qel::CPtr<ITemplateNode>(sections[i].Get()));
  }
  // The other sections are deleted only after their pages have moved, so the pages do not go with
  // them.
  m_definition->GetTemplateNodes()->DeleteNodes(others);
  step.Commit(Qel::CArray<Qel::CPtr<Qel::IObject>>{Qel::CPtr<Qel::IObject>(first.Get())}, false);
}

bool CTemplateThumbnailView::CanReplacePageImage() const {
  const auto groups = GetSelectedPageGroups();
  return m_pageMode && groups.GetSize() == 1 && groups.front().GetSize() == 1;
}

void CTemplateThumbnailView::ReplacePageImage(const Qel::CUnicodeString& path) {
  if (!CanReplacePageImage()) Qel::GenerateInternalError();
  GetSelectedPageGroups().front().front()->ReplaceImage(path);
}

// ---- drag and drop

namespace {
bool IsSectionOrPage(const Qel::CArray<Qel::CPtr<Qel::IObject>>& dragged) {
  // Only the first object is looked at; Drop sorts out a mixed list object by object.
  if (dragged.empty()) return false;
  return dynamic_cast<ISectionTemplate*>(dragged.front().Get()) || dynamic_cast<IPageTemplate*>(dragged.front().Get());
}
}  // namespace

CThumbnailDropPosition CTemplateThumbnailView::GetDropPosition(const Qel::CArray<Qel::CPtr<Qel::IObject>>& dragged,
                                                               Qel::CPoint point) {
  CThumbnailDropPosition position;
  if (m_list.GetCount() == 0) return position;
  const int index = m_list.SectionAtPoint(point);
  // A point outside the bands means the end of the list, but only for sections or pages.
  if (index < 0) {
    if (IsSectionOrPage(dragged)) position.kind = DropAfterLastSection;
    return position;
  }
  CLayoutTemplateWrapper* section = m_list.GetAt(index);
  // While sections are being selected, a selected one is no target, neither its grid nor its
  // edges.
  if (!m_pageMode && section->IsSelected()) return position;
  // The grid of the section has the first say; a place between sections is offered only when the
  // grid takes nothing.
  position = section->GetDropPosition(dragged, point);
  if (position.kind != 0 || !IsSectionOrPage(dragged)) return position;
  position.kind = DropAfterSection;
  // The upper half of a band means before it, the lower half after it, given as the index of the
  // section to drop behind. For band 2 with top 200 and height 100, y = 240 gives 1 and y = 260
  // gives 2; the upper half of the first band gives -1.
  position.document = point.y - section->GetTop() < section->GetTotalHeight() / 2 ? index - 1 : index;
  return position;
}

bool CTemplateThumbnailView::Drop(const Qel::CArray<Qel::CPtr<Qel::IObject>>& dragged,
                                  const CThumbnailDropPosition& position) {
  if (position.kind == DropNone || !m_definition) return false;
  Qel::CArray<Qel::CPtr<ISectionTemplate>> sections;
  Qel::CArray<Qel::CPtr<IPageTemplate>> pages;
  Qel::CArray<Qel::CPtr<Qel::IObject>> touched;
  for (const auto& object : dragged) {
    if (auto* section = dynamic_cast<ISectionTemplate*>(object.Get())) {
      // Deleted objects and those of another definition are skipped without a message, and the
      // rest of the drop goes on.
      if (section->GetDefinition() != m_definition || section->IsDeleted()) continue;
      sections.Add(section);
    } else if (auto* page = dynamic_cast<IPageTemplate*>(object.Get())) {
      if (page->IsDeleted() || !page->GetSection() || page->GetSection()->GetDefinition() != m_definition) continue;
      pages.Add(page);
    } else {
      continue;
    }
    touched.Add(object);
  }
  // The receiving section is changed too, so the host is asked about it along with the dragged
  // objects.
  if (position.kind == DropInSection)
    touched.Add(Qel::CPtr<Qel::IObject>(m_list.GetAt(position.document)->GetSection()));
  if (touched.empty() || !m_host->QueryCanModifyObjects(touched)) return false;

  // Saved before the first change, because the engine reports during the drop rebuild the bands.
  const CSavedState state = SaveState();
  CSelectionUndoStep step(UndoStack(), Window(), GetSelectedObjects());
  if (position.kind == DropInSection) {
    Qel::CArray<Qel::CPtr<Qel::IObject>> moved;
    for (const auto& page : pages) moved.Add(Qel::CPtr<Qel::IObject>(page.Get()));
    m_list.GetAt(position.document)->DropPages(moved, position.page);
  } else {
    // Counted before a new section is created below, which can itself add a band.
    const int after = position.kind == DropAfterLastSection ? m_list.GetCount() - 1 : position.document;
    // Pages dropped between sections become a new section, which moves with the dropped sections.
    if (!pages.empty()) {
      Qel::CPtr<ITemplateNode> node = m_definition->GetTemplateNodes()->CreateNode(TNT_Section);
      auto* created = dynamic_cast<ISectionTemplate*>(node.Get());
      if (!created) Qel::GenerateInternalError();
      // Inserting from the last page to the first, each at 0, keeps the order: P3, then P2 P3,
      // then P1 P2 P3.
      for (int i = pages.GetSize() - 1; i >= 0; --i) created->GetPageTemplates()->InsertAt(pages[i].Get(), 0);
      sections.Add(created);
    }
    Qel::CPtr<IFormModelItem> root = m_definition->GetFormModel()->GetRoot();
    if (root->GetType() != FMI_RootSequence && root->GetType() != FMI_RootAny) Qel::GenerateInternalError();
    Qel::CPtr<IFormModelItems> children = root->GetChildren();
    Qel::CArray<Qel::CPtr<IFormModelItem>> moved, order;
    // The items are searched in model order, so dropped sections keep their order in the
    // definition whatever the order of dragging. A section created above is found here as well.
    for (int i = 0; i < children->GetCount(); ++i) {
      Qel::CPtr<IFormModelItem> item = children->GetAt(i);
      if (item->GetType() == FMI_Section && Contains(sections, item->GetSection().Get())) moved.Add(item);
    }
    if (after == -1) order = moved;
    bool placed = after == -1;
    int sectionPosition = 0;
    for (int i = 0; i < children->GetCount(); ++i) {
      Qel::CPtr<IFormModelItem> item = children->GetAt(i);
      if (item->GetType() == FMI_Annex) continue;
      if (item->GetType() != FMI_Section) Qel::GenerateInternalError();
      // Positions count all sections, including those being moved. With A B C D and D dropped
      // after 0, A is added first; at B the position 1 exceeds 0, so D goes in before it and is
      // skipped later, giving A D B C.
      if (!placed && sectionPosition > after) {
        order.insert(order.end(), moved.begin(), moved.end());
        placed = true;
      }
      ++sectionPosition;
      if (!Contains(moved, item.Get())) order.Add(item);
    }
    // Reached when the drop is behind the last section, where no position exceeds the target.
    if (!placed) order.insert(order.end(), moved.begin(), moved.end());
    // Filling the places from 0 upwards fixes them one by one. Annex items are not in the list and
    // so end up behind all the sections.
    for (int i = 0; i < order.GetSize(); ++i) children->MoveItem(order[i].Get(), i);
  }
  // The selection is restored before the commit, which takes it as the selection after the step.
  RestoreState(state);
  step.Commit(GetSelectedObjects(), false);
  return true;
}

// ---- engine changes

CTemplateThumbnailView::CSavedState CTemplateThumbnailView::SaveState() const {
  CSavedState state;
  state.pageMode = m_pageMode;
  for (int i = 0; i < m_list.GetCount(); ++i) {
    CLayoutTemplateWrapper* section = m_list.GetAt(i);
    if (section->IsSelected()) state.sections.Add(section->GetSection());
    for (int k = 0; section->IsBuilt() && k < section->GetCellCount(); ++k)
      if (section->GetCell(k)->IsSelected()) state.pages.Add(section->GetCell(k)->GetPageTemplate());
  }
  if (m_focusSection) state.focusSection = m_focusSection->GetSection();
  if (m_focusPage) state.focusPage = m_focusPage->GetPageTemplate();
  return state;
}

void CTemplateThumbnailView::RestoreState(const CSavedState& state) {
  CCountLock lock(m_selectionLock);
  m_focusSection = nullptr;
  m_focusPage = nullptr;
  m_pageMode = false;
  for (int i = 0; i < m_list.GetCount(); ++i) {
    CLayoutTemplateWrapper* section = m_list.GetAt(i);
    section->SetSelected(!state.pageMode && Contains(state.sections, section->GetSection()));
    for (int k = 0; section->IsBuilt() && k < section->GetCellCount(); ++k) {
      CPageLayoutWrapper* cell = section->GetCell(k);
      const bool selected = state.pageMode && Contains(state.pages, cell->GetPageTemplate());
      cell->SetSelected(selected);
      // Page mode comes back only if at least one of the saved pages still has a cell. If all of
      // them are gone, the view is in section mode with nothing selected.
      m_pageMode = m_pageMode || selected;
    }
  }
  // The focus stays on a section that is still shown, and on its page when that page is still in it.
  if (CLayoutTemplateWrapper* section = m_list.Find(state.focusSection.Get())) {
    m_focusSection = section;
    const int cell = state.focusPage && section->IsBuilt() ? section->FindCell(state.focusPage.Get()) : -1;
    if (cell >= 0) m_focusPage = section->GetCell(cell);
  }
}

// Brings the bands in line with the definition, building the given sections anew, and carries
// selection, focus and anchor over as engine objects.
void CTemplateThumbnailView::Rebuild(const Qel::CArray<Qel::CPtr<ISectionTemplate>>& reset) {
  const CSavedState state = SaveState();
  // The anchor is kept as engine objects too: the cells it points to are built anew.
  Qel::CPtr<ISectionTemplate> anchorSection = m_anchorSection ? m_anchorSection->GetSection() : nullptr;
  Qel::CPtr<IPageTemplate> anchorPage = m_anchorPage ? m_anchorPage->GetPageTemplate() : nullptr;
  m_pendingRename = nullptr;
  {
    CCountLock lock(m_selectionLock);
    // These pointers are cleared before the bands are synchronized, since the entries they point
    // to may be destroyed there.
    m_focusSection = nullptr;
    m_focusPage = nullptr;
    m_anchorSection = nullptr;
    m_anchorPage = nullptr;
    m_list.SynchronizeAndReset(reset);
    LoadAll();
  }
  // Runs after the inner lock has ended, as does the report below; under that lock the host would
  // not be told of the new selection.
  RestoreState(state);
  if (CLayoutTemplateWrapper* section = m_list.Find(anchorSection.Get())) {
    m_anchorSection = section;
    const int cell = anchorPage && section->IsBuilt() ? section->FindCell(anchorPage.Get()) : -1;
    if (cell >= 0) m_anchorPage = section->GetCell(cell);
  }
  AbandonEditorsOfGoneSections();
  NotifySelectionChanged();
  Changed();
}

void CTemplateThumbnailView::OnNodesChanged(const Qel::CArray<Qel::CPtr<ITemplateNode>>* added,
                                            const Qel::CArray<Qel::CPtr<ITemplateNode>>* removed,
                                            const Qel::CArray<Qel::CPtr<ITemplateNode>>* changed) {
  if (!m_definition) return;
  Qel::CArray<Qel::CPtr<ISectionTemplate>> reset;
  // Any added node counts as structural, while removed and changed nodes matter only when they are
  // sections. A report about changed fields alone thus causes no rebuild.
  bool structural = (added && !added->empty());
  if (removed)
    for (const auto& node : *removed)
      if (auto* section = dynamic_cast<ISectionTemplate*>(node.Get())) {
        structural = true;
        reset.Add(section);
      }
  if (changed)
    for (const auto& node : *changed)
      if (auto* section = dynamic_cast<ISectionTemplate*>(node.Get())) reset.Add(section);
  if (!structural && reset.empty()) return;
  Rebuild(reset);
}

void CTemplateThumbnailView::OnPagesChanged(const Qel::CArray<Qel::CPtr<IPageTemplate>>* added,
                                            const Qel::CArray<Qel::CPtr<IPageTemplate>>* removed,
                                            const Qel::CArray<Qel::CPtr<IPageTemplate>>* changed) {
  if (!m_definition) return;
  // Pages come, go and move between sections: the sections that held them or hold them now are built anew.
  Qel::CArray<Qel::CPtr<ISectionTemplate>> reset;
  auto addSection = [&](ISectionTemplate* section) {
    // A section can be reached through several pages and through both its old and its new band, so
    // it is listed once.
    if (section && !Contains(reset, section)) reset.Add(section);
  };
  // Each of the three lists may be null.
  for (const auto* list : {added, removed, changed}) {
    if (!list) continue;
    for (const auto& page : *list) {
      // A changed page may have an image that can be made now.
      m_failedImages.erase(page->GetId());
      // A page moved from A to B reports B as its section, while its cell is still in the band of
      // A, so this line and the search through the bands together cover both. A deleted page is
      // found only by its old cell.
      if (!page->IsDeleted()) addSection(page->GetSection().Get());
      for (int i = 0; i < m_list.GetCount(); ++i)
        if (m_list.GetAt(i)->IsBuilt() && m_list.GetAt(i)->FindCell(page.Get()) >= 0)
          addSection(m_list.GetAt(i)->GetSection());
    }
  }
  if (reset.empty()) return;
  Rebuild(reset);
}

void CTemplateThumbnailView::OnFormModelChanged(bool structural) {
  if (!m_definition) return;
  if (CAnnexPagesWrapper* annex = m_list.GetAnnex()) annex->Refresh();
  // Section items come and go with their sections, whose node reports rebuild the bands; an annex item only
  // changes the annex band. Re-ordered or re-counted sections are put in the new order and re-read.
  Qel::CArray<Qel::CPtr<ISectionTemplate>> reset;
  // A change without additions or removals may be a new count or name in any section, so all of
  // them are read again.
  if (!structural)
    for (int i = 0; i < m_list.GetCount(); ++i) reset.Add(m_list.GetAt(i)->GetSection());
  const auto sections = CLayoutTemplateWrapperList::CollectSections(m_definition.Get());
  // The bands are compared with the model by number and then one by one. The same order after a
  // structural change means the bands are already right, and only positions need setting, as the
  // annex band may have changed.
  bool sameOrder = sections.GetSize() == m_list.GetCount();
  for (int i = 0; sameOrder && i < sections.GetSize(); ++i) sameOrder = sections[i] == m_list.GetAt(i)->GetSection();
  if (structural && sameOrder) {
    m_list.SetPositions(0);
    Changed();
    return;
  }
  Rebuild(reset);
}
