/*
 * Builds, lays out, paints and navigates a scrolling list of a document's errors. A change in the
 * rule-error collection empties the list at once and marks it pending; the entries are built again
 * at the next idle call, or earlier when a navigation call or HasItems needs them. Building goes
 * from filtered errors to text segments, then sorting, then wrapping into placed runs, which both
 * painting and mouse hit-testing read. Entry rectangles are in unscrolled list coordinates and run
 * rectangles are relative to the entry's text, so scroll position and text origin are added or
 * taken off at the edges.
 */
#include "DocumentEditor/ErrorView.h"

#include "Services/DocumentEditorSettings.h"
#include "DocumentEditor/DocumentPanesHost.h"
#include "DocumentEditor/ErrorFrame.h"
#include "DocumentEditor/FormView.h"
#include "EngineDefinitions.h"
#include "EngineDocumentTree.h"
#include "QelError.h"
#include "QelMessage.h"
#include "ResourceLibrary.h"
#include "WexGdi.h"
#include "WexMenu.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <map>

using namespace FormsController;

namespace {

const char errorViewSource[] = "DocumentEditor/ErrorView.cpp";

// Control characters and line separators become spaces, and each run of white space one space.
QString ErrorViewNormalize(const QString& text) {
  // A leading or trailing run of blanks is kept as one space, not trimmed: "a\n\n b" gives "a b"
  // and "\na" gives " a". Other Unicode spaces, such as the no-break space, pass through
  // unchanged.
  QString out;
  out.reserve(text.size());
  bool space = false;
  for (QChar c : text) {
    const bool blank = c.unicode() < 0x20 || c.unicode() == 0x2028 || c == ' ';
    if (blank) {
      if (!space) out += ' ';
      space = true;
      continue;
    }
    space = false;
    out += c;
  }
  return out;
}

// A node's name in the list: its field definition's caption, else the definition's name.
QString ErrorViewDisplayName(IDocumentNode* node) {
  // A null node gives an empty string; a node without a definition falls back to its own name.
  const Qel::CPtr<ITemplateNode> definition = node ? node->GetTemplateNode() : nullptr;
  if (!definition) return node ? node->GetName().Q() : QString();
  const QString title = definition->GetTitle().Q();
  return title.isEmpty() ? definition->GetName().Q() : title;
}

// The repeating section above the node (climbing through table rows and tables and through instances) and the
// instance of it under which the node lies; none when another kind of node comes first.
bool ErrorViewRepeatingAncestor(IDocumentNode* node, Qel::CPtr<IDocumentNode>& holder,
                                Qel::CPtr<IDocumentNode>& instance) {
  // For a field F in instance S2 of section S, the parent S2 is neither a table nor a holder of
  // instances, but its parent S is a holder, so the climb moves to S2. The next round finds S
  // above it and answers holder S, instance S2. A node that is itself an instance is answered in
  // the first round.
  Qel::CPtr<IDocumentNode> at(node);
  while (at) {
    Qel::CPtr<IDocumentNode> parent = at->GetParent();
    if (!parent) return false;
    if (parent->GetType() == TNT_Table) {
      at = parent;
      continue;
    }
    if (parent->GetInstances()) {
      holder = parent;
      instance = at;
      return true;
    }
    // An instance of a table row's or section's holder: go on to its holder.
    const Qel::CPtr<IDocumentNode> grand = parent->GetParent();
    if (grand && grand->GetInstances()) {
      at = parent;
      continue;
    }
    return false;
  }
  return false;
}

// Compares by identity. A null list or a node that is not in it gives -1.
int ErrorViewIndexIn(IDocumentNodes* nodes, IDocumentNode* node) {
  for (int i = 0; nodes && i < nodes->GetCount(); ++i)
    if (nodes->GetAt(i).Get() == node) return i;
  return -1;
}

// Pre-order numbering of the document's nodes: a node, then what lies under each of its instances or children.
void ErrorViewNumberNodes(IDocumentNode* node, std::map<const IDocumentNode*, int>& order) {
  if (!node) return;
  // The size before insertion is the next free number, so the root gets 0. The children of a node
  // that has instances are not walked, so a node reached only that way stays unnumbered.
  order.emplace(node, int(order.size()));
  Qel::CPtr<IDocumentNodes> below = node->GetInstances();
  if (!below) below = node->GetChildren();
  for (int i = 0; below && i < below->GetCount(); ++i) ErrorViewNumberNodes(below->GetAt(i).Get(), order);
}

QColor ErrorViewColor(int index) { return Wex::ToQColor(Wex::GetSysColor(index)); }

}  // namespace

// ---------------------------------------------------------------------------------------------------- item

QString CErrorItem::Text() const {
  QString text;
  for (const CSegment& segment : segments) text += segment.text;
  return text;
}

Qel::CPtr<Qel::IObject> CErrorItem::FirstLink() const {
  for (const CSegment& segment : segments)
    if (segment.link) return segment.link;
  return nullptr;
}

// An assembling entry answers null even if its text holds a link. A rule error's own target takes
// precedence over the first field named in its text, so the two can differ.
Qel::CPtr<Qel::IObject> CErrorItem::Target() const {
  if (kind == Assembling) return nullptr;
  if (kind == RuleError && error) {
    const Qel::CPtr<IDocumentNode> target = error->GetTarget();
    return target ? Qel::CPtr<Qel::IObject>(target.Get()) : FirstLink();
  }
  return FirstLink();
}

// Only meaningful after Layout has filled the runs. The point is relative to the top left of the
// text, without the flag column and the margin. Plain text answers null like empty space, and the
// pointer returned is still owned by the segment.
Qel::IObject* CErrorItem::LinkAt(const QPoint& point) const {
  for (const CRun& run : runs)
    if (run.rect.contains(point)) return segments[size_t(run.segment)].link.Get();
  return nullptr;
}

// Links that are not nodes fail the cast and drop out. The order of the text is kept, and a node
// linked twice appears twice.
Qel::CArray<Qel::CPtr<IDocumentNode>> CErrorItem::LinkedNodes() const {
  Qel::CArray<Qel::CPtr<IDocumentNode>> nodes;
  for (const CSegment& segment : segments)
    if (auto* node = dynamic_cast<IDocumentNode*>(segment.link.Get())) nodes.Add(Qel::CPtr<IDocumentNode>(node));
  return nodes;
}

// Replaces the runs of an earlier layout, so it can be repeated for each new width. The answer is
// at least one line height, even for an entry without text.
int CErrorItem::Layout(const QFont& font, int width) {
  runs.clear();
  const QFontMetrics metrics(font);
  const int lineHeight = metrics.height();
  int x = 0, y = 0;
  // Words are kept whole where they fit; a word longer than the line is cut where the line ends.
  for (int s = 0; s < int(segments.size()); ++s) {
    const QString& text = segments[size_t(s)].text;
    int start = 0;
    while (start < text.size()) {
      int end = start;
      while (end < text.size() && text[end] != ' ') ++end;
      if (end < text.size()) ++end;  // the space goes with its word
      QString word = text.mid(start, end - start);
      int wordWidth = metrics.horizontalAdvance(word);
      // The trailing space is left out of this test, so a word that just fits is not pushed to the
      // next line by the space after it.
      if (x > 0 && x + metrics.horizontalAdvance(word.trimmed()) > width) {
        x = 0;
        y += lineHeight;
      }
      // Applies only at the start of a line, where wrapping cannot help any more. At least one
      // character is taken each time, so the loop ends even for a very narrow width. With
      // characters 10 wide and a width of 50, a word of 12 characters becomes pieces of 5 and 5,
      // and the last 2 go on below as an ordinary word.
      while (x == 0 && wordWidth > width && word.size() > 1) {
        int fit = word.size() - 1;
        while (fit > 1 && metrics.horizontalAdvance(word.left(fit)) > width) --fit;
        runs.push_back({s, word.left(fit), QRect(0, y, metrics.horizontalAdvance(word.left(fit)), lineHeight)});
        word = word.mid(fit);
        wordWidth = metrics.horizontalAdvance(word);
        y += lineHeight;
      }
      // Words of the same segment that touch on the same line are joined into one run, to be drawn
      // and hit as one piece. QRect::right() is the last pixel inside the rectangle, hence the +
      // 1.
      if (!runs.empty() && runs.back().segment == s && runs.back().rect.top() == y &&
          runs.back().rect.right() + 1 == x) {
        runs.back().text += word;
        runs.back().rect.setWidth(runs.back().rect.width() + wordWidth);
      } else {
        runs.push_back({s, word, QRect(x, y, wordWidth, lineHeight)});
      }
      x += wordWidth;
      start = end;
    }
  }
  return y + lineHeight;
}

// ---------------------------------------------------------------------------------------------------- view

WEX_MESSAGE_MAP(CErrorView, Wex::CScrollFrameWindow,
                {Wex::MapMessage(Wex::WM_PAINT, &CErrorView::OnPaint),
                 Wex::MapMessage(Wex::WM_SIZE, &CErrorView::OnSize),
                 Wex::MapMessage(Wex::WM_MOUSEMOVE, &CErrorView::OnMouseMove),
                 Wex::MapMessage(Wex::WM_MOUSELEAVE, &CErrorView::OnMouseLeave),
                 Wex::MapMessage(Wex::WM_LBUTTONDOWN, &CErrorView::OnLButtonDown),
                 Wex::MapMessage(Wex::WM_RBUTTONDOWN, &CErrorView::OnRButtonDown),
                 Wex::MapMessage(Wex::WM_KEYDOWN, &CErrorView::OnKeyDown),
                 Wex::MapMessage(Wex::WM_DESTROY, &CErrorView::OnDestroy)})

CErrorView::CErrorView() {
  // Layout measures with this font and OnPaint draws with it; the two must stay the same or the
  // text no longer fits its runs.
  m_font = QFont(QStringLiteral("Arial"));
  m_font.setPointSize(10);
}

CErrorView::~CErrorView() {
  // The sink's functions capture this object, so it must be detached before the object goes. After
  // OnDestroy the collection pointer is already null and nothing is left to do here.
  if (m_ruleErrors && m_sink) m_ruleErrors->Unadvise(m_sink.Get());
}

bool CErrorView::Create(Wex::HWND parent) {
  Wex::HWND window =
      Wex::CWindow::Create(parent, Qel::CRect(), {},
                           Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::WS_CLIPSIBLINGS | Wex::WS_VSCROLL | Wex::WS_HSCROLL);
  if (!window) return false;
  // Without mouse tracking Qt reports moves only while a button is held, and the hot entry and
  // link would not follow the pointer.
  window->setMouseTracking(true);
  window->setFocusPolicy(Qt::ClickFocus);
  window->setObjectName(QStringLiteral("ErrorView"));
  m_current = m_hot = -1;
  m_hotLink = nullptr;
  return true;
}

QImage CErrorView::FlagImage(bool error) {
  // Loaded once, at the first call, and shared by all later ones.
  static const QImage strip = Res::GetResourceLibrary().LoadBitmap("IDB_PM_DOC_ERRROS_FLAGS");
  const int index = error ? 0 : 1;
  // A missing or too narrow strip gives a null image, which OnPaint skips. The warning mark is cut
  // from x 16 to 31, so it needs a strip at least 32 wide.
  if (strip.isNull() || (index + 1) * kImageWidth > strip.width()) return {};
  return strip.copy(index * kImageWidth, 0, kImageWidth, std::min(kImageWidth, strip.height()));
}

// Looked up afresh on each call and not cached. The answer can be null when there is no host, so
// callers check it.
CFormView* CErrorView::FormView() const {
  IDocumentPanesHost* host = IDocumentPanesHost::Find(GetSafeHwnd());
  return host ? host->GetFormView() : nullptr;
}

void CErrorView::SetDocument(IDocument* document) {
  const Qel::CPtr<IDocumentTemplate> definition = document ? document->GetTemplate() : nullptr;
  // The definition is compared as well, so the same document with another definition is bound
  // again.
  if (document == m_document.Get() && definition == m_definition) return;
  // Leave the old collection before its pointer is dropped; otherwise its notifications would go
  // on rebuilding this list.
  if (m_ruleErrors && m_sink) m_ruleErrors->Unadvise(m_sink.Get());
  m_ruleErrors = nullptr;
  m_document = nullptr;
  m_definition = nullptr;
  if (document && definition) {
    m_document = document;
    m_definition = definition;
    m_ruleErrors = document->GetRuleErrors();
    if (m_ruleErrors) {
      if (!m_sink) {
        // The sink is made once and reused for later documents. Either kind of notification
        // rebuilds the whole list; nothing is patched in place.
        m_sink = new CCollectionNotifyFunctions<IRuleError>;
        m_sink->changed = [this](const auto*, const auto*, const auto*) { RebuildList(); };
        m_sink->reset = [this] { RebuildList(); };
      }
      m_ruleErrors->Advise(m_sink.Get(), 0);
    }
  }
  RebuildList();
}

// Counts regardless of which classes the settings list, so the buttons can show figures for
// classes that are switched off. Does nothing unless the parent window is a CErrorFrame.
void CErrorView::Recount() {
  auto* frame = dynamic_cast<CErrorFrame*>(Wex::CWindow::FromHandlePermanent(GetParent()));
  if (!frame || !m_document) return;
  int errors = 0, warnings = 0;
  for (int i = 0; m_ruleErrors && i < m_ruleErrors->GetCount(); ++i)
    (m_ruleErrors->GetAt(i)->IsError() ? errors : warnings)++;
  bool other = false, keyField = false;
  for (const Qel::CPtr<IAssemblingError>& error : m_document->GetAssemblingErrors())
    (error->GetKind() == AEK_DocumentError ? keyField : other) = true;
  // The first figure counts kinds, not errors: four assembling errors of which one is
  // AEK_DocumentError give 2, four without any of that kind give 1. It matches the number of
  // entries AddAssemblingItems can add.
  frame->SetCounts(int(other) + int(keyField), errors, warnings);
}

void CErrorView::RebuildList() {
  Recount();
  // The figures are refreshed on every call, but the rest runs once per pending rebuild. A second
  // pass would find the list already emptied and overwrite the remembered entry with nothing.
  if (m_rebuildPending) return;
  if (m_current >= 0 && m_current < int(m_items.size())) {
    const CErrorItem& item = *m_items[size_t(m_current)];
    // Remembered only as an address to compare with; the error may be gone by the time of the
    // rebuild, so it must not be dereferenced.
    m_keptError = item.error;
    m_keptKind = item.kind;
    m_keptLink = item.FirstLink();
  } else {
    m_keptError = nullptr;
    m_keptKind = -1;
    m_keptLink = nullptr;
  }
  m_current = m_hot = -1;
  m_hotLink = nullptr;
  if (CFormView* form = FormView()) form->HighlightNodes({});
  // Emptied now and not at the rebuild, because the entries hold bare pointers to errors that only
  // the collection keeps alive. Until the rebuild the item count is 0.
  m_items.clear();
  m_rebuildPending = true;
  if (IsWindow()) Invalidate();
}

bool CErrorView::HasItems() {
  // A pending list is empty for now, so it has to be built before the question can be answered.
  if (m_rebuildPending) Rebuild();
  return !m_items.empty();
}

void CErrorView::OnIdleUpdate() {
  if (m_rebuildPending) Rebuild();
  Wex::CScrollFrameWindow::OnIdleUpdate();
}

void CErrorView::Rebuild() {
  m_rebuildPending = false;
  m_current = m_hot = -1;
  m_hotLink = nullptr;
  m_items.clear();
  if (m_document) {
    AddAssemblingItems();
    AddRuleErrorItems();
    SortItems();
    // Layout comes after sorting because it stacks the entries in their final order, and before
    // the search below because scrolling needs their rectangles.
    LayoutItems();
  }
  for (int i = 0; i < int(m_items.size()); ++i) {
    const CErrorItem& item = *m_items[size_t(i)];
    // The error alone does not identify an entry, since assembling and key-field entries both have
    // none; kind and first link decide as well. If the remembered error is gone, nothing matches
    // and no entry is current.
    if (m_keptKind < 0 || item.error != m_keptError || item.kind != m_keptKind || item.FirstLink() != m_keptLink)
      continue;
    ScrollItemIntoView(i);
    m_current = i;
    // Restores the highlight that RebuildList cleared, without moving the form's focus, so a
    // background change does not take the user away from a field.
    if (CFormView* form = FormView()) form->HighlightNodes(item.LinkedNodes());
    break;
  }
  m_keptError = nullptr;
  m_keptKind = -1;
  m_keptLink = nullptr;
  if (IsWindow()) Invalidate();
}

void CErrorView::AddAssemblingItems() {
  const CDocumentEditorSettings* settings = CDocumentEditorSettings::Instance();
  // Without a settings object everything is listed.
  if (settings && !settings->GetListFormatErrorsPair2()) return;
  bool other = false, keyField = false;
  for (const Qel::CPtr<IAssemblingError>& error : m_document->GetAssemblingErrors())
    (error->GetKind() == AEK_DocumentError ? keyField : other) = true;
  // However many assembling errors there are, they give at most two entries, one for each kind.
  if (other) {
    auto item = BuildItem(Qel::GetMessageText("MSG_SH_ASSEMBLING_ERROR_DESC").Q(), {}, {});
    item->kind = CErrorItem::Assembling;
    m_items.push_back(std::move(item));
  }
  if (keyField) {
    // The definitions of this engine name no key fields: the entry stands without references.
    auto item = BuildItem(Qel::GetMessageText("MSG_SH_KEYFIELD_ERROR_DESC").Q(), {}, {});
    item->kind = CErrorItem::KeyField;
    m_items.push_back(std::move(item));
  }
}

void CErrorView::AddRuleErrorItems() {
  if (!m_ruleErrors) return;
  const CDocumentEditorSettings* settings = CDocumentEditorSettings::Instance();
  const bool errors = !settings || settings->GetListFormatErrors();
  const bool warnings = !settings || settings->GetListFormatErrorsPair3();
  const QString description = Qel::GetMessageText("MSG_SH_RULE_ERROR_DESC").Q();
  for (int i = 0; i < m_ruleErrors->GetCount(); ++i) {
    const Qel::CPtr<IRuleError> error = m_ruleErrors->GetAt(i);
    // One filter applies to each error according to its class, so either class can be listed
    // without the other.
    if (!error || !(error->IsError() ? errors : warnings)) continue;
    auto item = BuildItem(description, error->GetText().Q(), error->GetReferences());
    item->kind = CErrorItem::RuleError;
    // A failed script is painted with the error mark even when the rule itself only warns.
    item->flag = error->GetKind() == REK_ScriptFailed;
    // A bare pointer, valid while the collection holds the error; each notification empties the
    // list before it can go stale.
    item->error = error.Get();
    m_items.push_back(std::move(item));
  }
}

std::unique_ptr<CErrorItem> CErrorView::BuildItem(const QString& messageTemplate, const QString& parameter,
                                                  const Qel::CArray<Qel::CPtr<IDocumentNode>>& references) {
  auto item = std::make_unique<CErrorItem>();
  // Only the template is normalized here, before its placeholders are read; the parameter text is
  // put in as given.
  const QString text = ErrorViewNormalize(messageTemplate);
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      item->segments.push_back({QString(text[i]), nullptr});
      continue;
    }
    // A percent sign must be followed by 0, 1 or 2. One at the end of the template, or before any
    // other character, is an internal error; there is no escape for a literal percent sign.
    if (i + 1 >= text.size()) Qel::GenerateInternalError(errorViewSource, __LINE__);
    // The index steps over the digit too. "%0: %2" gives the parameter, then ":" and " ", then the
    // segments of the references.
    switch (text[++i].unicode()) {
    case '0':
      item->segments.push_back({parameter, nullptr});
      break;
    case '1':
      item->segments.push_back(
          {Qel::GetMessageText("MSG_SH_DOCUMENT_ITEM_REF").Q(), Qel::CPtr<Qel::IObject>(m_document.Get())});
      break;
    case '2':
      WriteReferences(item->segments, references);
      break;
    default:
      Qel::GenerateInternalError(errorViewSource, __LINE__);
    }
  }
  return item;
}

void CErrorView::WriteReferences(std::vector<CErrorItem::CSegment>& segments,
                                 const Qel::CArray<Qel::CPtr<IDocumentNode>>& references) const {
  // Shared by plain and grouped references, so the comma is put before each one but the very
  // first.
  bool first = true;
  auto write = [&](const QString& text, IDocumentNode* node) {
    if (!first) segments.push_back({QStringLiteral(", "), nullptr});
    first = false;
    segments.push_back({text, Qel::CPtr<Qel::IObject>(node)});
  };
  struct CGroup {
    Qel::CPtr<IDocumentNodes> instances;
    QString name;
    // Keyed by the index of the instance, which sorts the references and keeps one node for each
    // instance.
    std::map<int, Qel::CPtr<IDocumentNode>> byInstance;
  };
  std::vector<CGroup> groups;
  for (const Qel::CPtr<IDocumentNode>& node : references) {
    if (!node) continue;
    Qel::CPtr<IDocumentNode> holder, instance;
    if (!ErrorViewRepeatingAncestor(node.Get(), holder, instance)) {
      // Nodes outside repeating sections are written at once, while repeated ones are collected
      // first. The repeated ones therefore end up last, wherever they stood among the references.
      write(ErrorViewDisplayName(node.Get()), node.Get());
      continue;
    }
    const Qel::CPtr<IDocumentNodes> instances = holder->GetInstances();
    const QString name = ErrorViewDisplayName(node.Get());
    // Fields belong together when they lie under the same list of instances and show the same
    // name. The first one met fixes the place of the group.
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const CGroup& g) { return g.instances == instances && g.name == name; });
    if (group == groups.end()) group = groups.insert(groups.end(), CGroup{instances, name, {}});
    const int index = ErrorViewIndexIn(instances.Get(), instance.Get());
    if (index >= 0) group->byInstance.emplace(index, node);
  }
  for (const CGroup& group : groups) {
    // Shown numbers start at 1, the indexes at 0.
    auto reference = [&](int index) { return group.name + '[' + QString::number(index + 1) + ']'; };
    const int count = group.instances->GetCount();
    // A range is written only if every instance is named and there are more than two. With four
    // instances, all four give "Sum[1] - Sum[4]", while the first, second and fourth give "Sum[1],
    // Sum[2], Sum[4]". With two instances both are written out.
    if (count > 2 && int(group.byInstance.size()) == count) {
      write(reference(0), group.byInstance.begin()->second.Get());
      segments.push_back({QStringLiteral(" - "), nullptr});
      // Added directly and not through write, which would put a comma after the dash.
      segments.push_back({reference(count - 1), Qel::CPtr<Qel::IObject>(group.byInstance.rbegin()->second.Get())});
      continue;
    }
    for (const auto& [index, node] : group.byInstance) write(reference(index), node.Get());
  }
}

void CErrorView::SortItems() {
  std::map<const IDocumentNode*, int> order;
  ErrorViewNumberNodes(m_document->GetRootNode().Get(), order);
  for (auto& item : m_items) {
    auto* node = dynamic_cast<IDocumentNode*>(item->Target().Get());
    const auto found = node ? order.find(node) : order.end();
    // Entries without a node, or whose node was not numbered, get -1 and come first within their
    // group.
    item->documentOrder = found == order.end() ? -1 : found->second;
  }
  // Sorted by kind, with assembling before key-field before rule errors, then errors before
  // warnings, then by place in the document. The stable sort leaves entries that tie in the order
  // of the collection.
  std::stable_sort(m_items.begin(), m_items.end(), [](const auto& a, const auto& b) {
    if (a->kind != b->kind) return a->kind < b->kind;
    const bool errorA = !a->error || a->error->IsError(), errorB = !b->error || b->error->IsError();
    if (errorA != errorB) return errorA;
    return a->documentOrder < b->documentOrder;
  });
}

void CErrorView::LayoutItems() {
  if (!IsWindow()) return;
  const int width = GetClientRect().Width();
  // The 2 is a right margin and the rest the flag column: a client width of 222 leaves 200 for
  // text. The lower bound of 1 keeps the width usable in a tiny window.
  const int textWidth = std::max(1, width - 2 - (kImageWidth + kImageGap));
  int y = 2;
  for (auto& item : m_items) {
    // The 4 extra pixels are 2 above the text and 2 below; OnPaint and OnMouseMove rely on the
    // upper 2.
    const int height = item->Layout(m_font, textWidth) + 4;
    item->rect = QRect(0, y, width, height);
    y += height;
  }
  // No horizontal extent is set, as the text is wrapped to the width of the window.
  SetScrollSize(Qel::CSize(0, y));
}

// Entry rectangles do not move with scrolling, so the scroll position must already be added to the
// point, as OnMouseMove does.
int CErrorView::ItemAt(const QPoint& point) const {
  for (int i = 0; i < int(m_items.size()); ++i)
    if (m_items[size_t(i)]->rect.contains(point)) return i;
  return -1;
}

void CErrorView::InvalidateItem(int index) {
  // Accepts -1 and outdated indexes, so callers can pass the previous entry without checking it.
  if (index < 0 || index >= int(m_items.size()) || !IsWindow()) return;
  const QRect rect = m_items[size_t(index)]->rect.translated(-GetScrollPosition().x, -GetScrollPosition().y);
  const Qel::CRect r(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
  InvalidateRect(&r);
}

void CErrorView::ScrollItemIntoView(int index) {
  if (index < 0 || index >= int(m_items.size()) || !IsWindow()) return;
  const QRect rect = m_items[size_t(index)]->rect;
  const int height = GetClientRect().Height();
  Qel::CPoint position = GetScrollPosition();
  if (rect.top() < position.y)
    position.y = rect.top();
  else if (rect.bottom() + 1 > position.y + height)
    position.y = std::min(rect.top(), rect.bottom() + 1 - height);
  SetScrollOffset(position);
}

void CErrorView::SetHot(int item, Qel::IObject* link) {
  // A link belongs to an entry, so a link without one is an internal error.
  if (link && item < 0) Qel::GenerateInternalError(errorViewSource, __LINE__);
  if (item != m_hot) {
    const int old = m_hot;
    m_hot = item;
    m_hotLink = nullptr;
    // Both the entry left and the one entered change their background.
    InvalidateItem(old);
    InvalidateItem(m_hot);
  }
  if (link != m_hotLink) {
    m_hotLink = link;
    InvalidateItem(m_hot);
    if (IsWindow()) GetSafeHwnd()->setCursor(m_hotLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
}

// The index must be -1 or a valid entry. Choosing the current entry again skips scrolling,
// repainting and highlighting but still navigates, so a second click brings the form back to the
// field.
void CErrorView::SelectItem(int index, bool navigate) {
  CFormView* form = FormView();
  if (navigate && form) form->SetFocusToNodeControl(nullptr, false);
  if (index != m_current) {
    ScrollItemIntoView(index);
    InvalidateItem(m_current);
    InvalidateItem(index);
    m_current = index;
    if (form)
      form->HighlightNodes(index >= 0 ? m_items[size_t(index)]->LinkedNodes()
                                      : Qel::CArray<Qel::CPtr<IDocumentNode>>());
  }
  if (!navigate || index < 0) return;
  // An entry without a target node, such as the assembling entry, becomes current but does not
  // move the form.
  auto* node = dynamic_cast<IDocumentNode*>(m_items[size_t(index)]->Target().Get());
  if (node && form) {
    form->SetFocus();
    form->SetFocusToNodeControl(node, true);
  }
}

// A node link moves the form; a link to the document itself is handed to the owner through the
// panes host.
void CErrorView::NavigateToLink(Qel::IObject* link) {
  if (auto* node = dynamic_cast<IDocumentNode*>(link)) {
    if (CFormView* form = FormView()) {
      form->SetFocus();
      form->SetFocusToNodeControl(node, true);
    }
    return;
  }
  if (dynamic_cast<IDocument*>(link))
    if (IDocumentPanesHost* host = IDocumentPanesHost::Find(GetSafeHwnd())) host->NotifyOwner(link);
}

bool CErrorView::GoToError(bool forward, bool includeKeyField) {
  if (m_rebuildPending) Rebuild();
  const int count = int(m_items.size());
  auto navigable = [&](int i) {
    const int kind = m_items[size_t(i)]->kind;
    return kind == CErrorItem::RuleError || (includeKeyField && kind == CErrorItem::KeyField);
  };
  // Starts beside the current entry, or at the matching end if there is none. With 5 entries and
  // entry 2 current, forward starts at 3 and backward at 1; with none current they start at 0 and
  // 4. When nothing navigable follows, the current entry stays as it is.
  int i = m_current < 0 ? (forward ? 0 : count - 1) : m_current + (forward ? 1 : -1);
  for (; i >= 0 && i < count; i += forward ? 1 : -1)
    if (navigable(i)) {
      SelectItem(i, true);
      return true;
    }
  return false;
}

bool CErrorView::GoToNextError(bool includeKeyField) {
  if (m_rebuildPending) Rebuild();
  // Forgetting the current entry makes the search begin at the top, so this finds the first
  // navigable entry; GoToError is the call that steps on from the current one. The rebuild has to
  // come before, since it may restore a current entry.
  m_current = -1;
  return GoToError(true, includeKeyField);
}

bool CErrorView::GoToPreviousError(bool includeKeyField) {
  if (m_rebuildPending) Rebuild();
  // Likewise begins at the end, so the last navigable entry is found.
  m_current = -1;
  return GoToError(false, includeKeyField);
}

Wex::LRESULT CErrorView::OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  Wex::CPaintDC dc(this);
  QPainter* painter = dc.GetPainter();
  if (!painter) return 0;
  const QRect client = GetSafeHwnd()->rect();
  painter->fillRect(client, ErrorViewColor(Wex::COLOR_WINDOW));
  const QPoint offset(GetScrollPosition().x, GetScrollPosition().y);
  painter->save();
  // From here on drawing uses list coordinates, so entry rectangles are used unchanged; the
  // visible area is shifted the other way to match.
  painter->translate(-offset);
  painter->setFont(m_font);
  const QRect visible = client.translated(offset);
  const int width = GetClientRect().Width();
  for (int i = 0; i < int(m_items.size()); ++i) {
    const CErrorItem& item = *m_items[size_t(i)];
    if (!item.rect.intersects(visible)) continue;
    const bool current = i == m_current, hot = i == m_hot;
    painter->fillRect(item.rect, ErrorViewColor(current ? Wex::COLOR_HIGHLIGHT
                                                : hot   ? Wex::COLOR_BTNFACE
                                                        : Wex::COLOR_WINDOW));
    // Assembling and key-field entries, errors and rules that could not be checked are marked as errors.
    const bool error = item.kind != CErrorItem::RuleError || !item.error || item.error->IsError() || item.flag;
    const QImage flag = FlagImage(error);
    if (!flag.isNull()) painter->drawImage(QPoint(2, item.rect.top()), flag);
    // Must agree with the offset OnMouseMove subtracts, or links would react beside their text.
    const QPoint origin(kImageWidth + kImageGap, item.rect.top() + 2);
    for (const CErrorItem::CRun& run : item.runs) {
      Qel::IObject* link = item.segments[size_t(run.segment)].link.Get();
      QColor color = current ? ErrorViewColor(link ? Wex::COLOR_BTNFACE : Wex::COLOR_BTNHIGHLIGHT)
                             : ErrorViewColor(link ? Wex::COLOR_HIGHLIGHT : Wex::COLOR_BTNTEXT);
      QFont font = m_font;
      // The entry is tested too, because the same node can be linked from several entries and only
      // the one under the pointer is underlined.
      font.setUnderline(hot && link && link == m_hotLink);
      painter->setFont(font);
      painter->setPen(color);
      painter->drawText(run.rect.translated(origin), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, run.text);
    }
    // The separator is drawn on the upper edge, so the first entry needs none.
    if (i > 0) {
      painter->setPen(ErrorViewColor(Wex::COLOR_GRAYTEXT));
      painter->drawLine(2, item.rect.top(), width - 2, item.rect.top());
    }
  }
  painter->restore();
  return 0;
}

Wex::LRESULT CErrorView::OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  // Left unhandled so that the base class also processes the size change.
  handled = false;
  LayoutItems();
  const Qel::CRect client = GetClientRect();
  // A scroll step is a fifth of the window and at least 1: a client area of 400 by 250 gives 80 by
  // 50. An empty window keeps its earlier step.
  if (client.Width() > 0 && client.Height() > 0)
    SetScrollLine(Qel::CSize(std::max(1, client.Width() / 5), std::max(1, client.Height() / 5)));
  Invalidate();
  return 0;
}

Wex::LRESULT CErrorView::OnMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  const QPoint point(Wex::GET_X_LPARAM(lParam) + GetScrollPosition().x,
                     Wex::GET_Y_LPARAM(lParam) + GetScrollPosition().y);
  const int item = ItemAt(point);
  Qel::IObject* link = nullptr;
  if (item >= 0) {
    const CErrorItem& hit = *m_items[size_t(item)];
    // Turns the list point into the entry's text coordinates. With the mouse at (60, 10), scrolled
    // down by 100, over an entry whose top is 100, the list point (60, 110) becomes (40, 8).
    link = hit.LinkAt(point - hit.rect.topLeft() - QPoint(kImageWidth + kImageGap, 2));
  }
  SetHot(item, link);
  return 0;
}

Wex::LRESULT CErrorView::OnMouseLeave(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  SetHot(-1, nullptr);
  return 0;
}

Wex::LRESULT CErrorView::OnLButtonDown(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled) {
  SetFocus();
  // Brings the hot entry and link up to date for this very point, since a rebuild may have reset
  // them without the mouse moving.
  OnMouseMove(message, wParam, lParam, handled);
  // The hot link is a bare pointer; this reference keeps the object alive while selecting changes
  // the form and possibly the list.
  Qel::CPtr<Qel::IObject> link(m_hotLink);
  // A click on a link only selects the entry and then follows the link; a click elsewhere on it
  // goes to the entry's own target. A click below the entries clears the selection and gives the
  // form the focus.
  SelectItem(m_hot, !link);
  if (m_hot < 0 && !link)
    if (CFormView* form = FormView()) form->SetFocus();
  if (link) NavigateToLink(link.Get());
  return 0;
}

Wex::LRESULT CErrorView::OnRButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  SetFocus();
  // The top-level window routes the chosen command down to the list's frame and the explorer, and shows the
  // items' prompts.
  auto* owner = dynamic_cast<Wex::CFrameWindow*>(Wex::CWindow::FromHandlePermanent(GetTopLevelParent()));
  if (!owner) return 0;
  // The two halves of lParam are signed, so they are narrowed to short to keep negative
  // coordinates negative.
  Qel::CPoint at(short(lParam & 0xFFFF), short((lParam >> 16) & 0xFFFF));
  ClientToScreen(&at);
  Wex::CMenu menu;
  menu.LoadPopup("IDR_PM_ERROR_VIEW_LOCAL");
  menu.TrackPopupMenu(Wex::TPM_RIGHTBUTTON, at, owner);
  return 0;
}

Wex::LRESULT CErrorView::OnKeyDown(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM, bool&) {
  // Also true while a rebuild is pending; keys are then ignored.
  if (m_items.empty()) return 0;
  const int last = int(m_items.size()) - 1;
  switch (int(wParam)) {
  case Wex::VK_ESCAPE:
    SelectItem(-1, true);
    break;
  case Wex::VK_HOME:
    SelectItem(0, true);
    break;
  case Wex::VK_END:
    SelectItem(last, true);
    break;
  case Wex::VK_UP:
    // The arrows stop at the ends and do not wrap. With no current entry, both up and down choose
    // the first one.
    SelectItem(m_current <= 0 ? 0 : m_current - 1, true);
    break;
  case Wex::VK_DOWN:
    SelectItem(m_current < 0 ? 0 : std::min(last, m_current + 1), true);
    break;
  default:
    break;
  }
  return 0;
}

Wex::LRESULT CErrorView::OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  // The form may be going with the same window: the list lets the document go without touching it.
  if (m_ruleErrors && m_sink) m_ruleErrors->Unadvise(m_sink.Get());
  // With the collection released here, the destructor has nothing left to detach.
  m_ruleErrors = nullptr;
  m_document = nullptr;
  m_definition = nullptr;
  m_items.clear();
  m_current = m_hot = -1;
  m_hotLink = nullptr;
  // Keeps a later idle call from building a list for a window that is gone.
  m_rebuildPending = false;
  handled = false;
  return 0;
}
