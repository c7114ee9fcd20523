/*
 * Offers names to complete while a script is typed in the source editor. Resolve reads the line up
 * to the caret, tells comment, string and code apart and picks the names; Show hands them through
 * Fill to Narrow, which filters, selects and places the floating list. Keys and characters then
 * steer that list, and Accept passes the chosen name to the editor. A language and a script
 * context must be set before Show or Resolve, which otherwise raise an internal error.
 */
#include "MemberCompletion.h"

#include "EngineRules.h"
#include "QelError.h"
#include "QelObject.h"
#include "Scripts/SourceColoring.h"
#include "Scripts/SourceEditor.h"
#include "WexDefs.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

namespace {

// The names of the object model the engine's script environment describes.
QStringList MemberCompletionListMembers(const QString& object) {
  const Qel::CPtr<FormsController::IRulesSupport> support =
      Qel::CreateObject<FormsController::IRulesSupport>("Pellomar7Controller.RulesSupport");
  return support ? support->ListMembers(object) : QStringList();
}

// Ordering by case only on a tie puts exact duplicates side by side, as the erase below needs.
// Names differing only in case both stay: "field", "Field", "Field" becomes "Field", "field".
void MemberCompletionSortUnique(QStringList& names) {
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
  });
  names.erase(std::unique(names.begin(), names.end()), names.end());
}

// Terminators: characters that end a name in code, and inside a string.
bool MemberCompletionEndsName(QChar c, bool stringMode) {
  static const QString inCode = QStringLiteral("\n\r\t~!#%^&*()-=+\\|/?><{}[];:.,'\" ");
  // Blanks, dots and parentheses are left out here, since a field name inside a literal may hold
  // them.
  static const QString inString = QStringLiteral("\n\r\t~*|/?><[];:\"");
  return (stringMode ? inString : inCode).contains(c) || c == QChar(0x2028);
}

}  // namespace

CMemberCompletion::CMemberCompletion(CSourceEditor* owner) : m_owner(owner) {}

CMemberCompletion::~CMemberCompletion() { Close(); }

// The early return also keeps the backslashes from being doubled twice when the same language is
// set again.
void CMemberCompletion::SetLanguage(const QString& language) {
  if (language == m_language) return;
  // Field names are offered as a string literal holds them: with doubled backslashes in ECMAScript.
  if (language == QLatin1String("JScript"))
    for (QString& name : m_fieldNames) name.replace(u'\\', QStringLiteral("\\\\"));
  else if (m_language == QLatin1String("JScript"))
    for (QString& name : m_fieldNames) name.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
  // Assigned only after the conversion, because the second branch above needs the language being
  // left.
  m_language = language;
  m_commentMarker = language == QLatin1String("JScript")    ? QStringLiteral("//")
                    : language == QLatin1String("VBScript") ? QStringLiteral("'")
                                                            : QString();
  SetScriptContext(m_context);
}

// SC_None leaves the previous context and its tables in place. Otherwise both tables are rebuilt:
// m_objects maps a plain name to its object type, m_methods a called name to the type it returns.
void CMemberCompletion::SetScriptContext(int context) {
  if (context == SC_None) return;
  m_context = context;
  m_objects.clear();
  m_methods.clear();
  // What the engine hands a script of this kind: a rule sees the document and itself, a custom action the
  // document and its field. Scripts of other kinds are not run by this engine and get nothing offered.
  switch (context) {
  case SC_Rule:
  case SC_RulesModule:
    m_objects = {{"Document", "Document"}, {"Rule", "Rule"}};
    m_methods = {{"Field", "Field"}};
    break;
  case SC_CustomAction:
    m_objects = {{"Document", "Document"}, {"Field", "Field"}};
    m_methods = {{"Field", "Field"}};
    for (const QString& alias : m_aliasNames) m_objects.emplace(alias, QStringLiteral("Field"));
    break;
  default:
    break;
  }
}

// Converts the names here when JScript is already set; SetLanguage does it when the language comes
// later, so the two may be called in either order. A name a\b is kept as a\\b.
void CMemberCompletion::SetFieldNames(const QStringList& names) {
  m_fieldNames = names;
  if (m_language == QLatin1String("JScript"))
    for (QString& name : m_fieldNames) name.replace(u'\\', QStringLiteral("\\\\"));
}

// Aliases enter the object table only in SetScriptContext, so it is run again for the current
// context.
void CMemberCompletion::SetAliasNames(const QStringList& names) {
  m_aliasNames = names;
  SetScriptContext(m_context);
}

QStringList CMemberCompletion::MembersOf(const QString& object) const { return MemberCompletionListMembers(object); }

QStringList CMemberCompletion::Globals() const {
  QStringList names;
  for (const auto& [name, object] : m_objects) names << name;
  return names;
}

// The union of members, for a dot whose object cannot be told.
QStringList CMemberCompletion::AllMembers() const {
  QStringList names;
  QStringList objects;
  for (const auto& [name, object] : m_objects) objects << object;
  for (const auto& [name, object] : m_methods) objects << object;
  // The objects reached through a member are the object model's too (a field's instances).
  objects << QStringLiteral("Instance");
  // Several names may lead to one type, as aliases do to Field; each type is asked for once.
  MemberCompletionSortUnique(objects);
  // Without this check a context that offers nothing would still get the members of Instance.
  if (m_objects.empty()) return names;
  for (const QString& object : objects) names += MembersOf(object);
  MemberCompletionSortUnique(names);
  return names;
}

CMemberOffer CMemberCompletion::Resolve(QStringView line, int column) const {
  CMemberOffer offer;
  if (m_language.isEmpty() || m_context == SC_None || column < 0) Qel::GenerateInternalError();
  // Only ECMAScript runs here, so only it is offered names.
  if (m_language != QLatin1String("JScript")) return offer;
  const QStringView head = line.left(column);
  // Comment, string or code at the caret.
  bool inString = false;
  // A double quote flips the state, so a comment marker inside a literal does not count: after x =
  // "a//b the caret is in a string.
  for (int i = 0; i < head.size(); ++i) {
    if (!inString && head.mid(i).startsWith(m_commentMarker)) {
      offer.positionClass = CMemberOffer::InComment;
      return offer;
    }
    if (head[i] == u'"') inString = !inString;
  }
  if (inString) {
    offer.positionClass = CMemberOffer::InString;
    // The last quote is the one that opened the string, since a closing one would have cleared
    // inString.
    const int quote = int(head.lastIndexOf(u'"'));
    if (quote < 0) Qel::GenerateInternalError();
    offer.prefix = head.mid(quote + 1).toString();
    // Field names are offered only when the literal directly follows the parenthesis of a Field
    // call, blanks allowed. For Document.Field("Na the walk passes the parenthesis, takes the word
    // back to the dot, "Field", and leaves "Na" as the prefix.
    int i = quote - 1;
    while (i >= 0 && (head[i] == u' ' || head[i] == u'\t')) --i;
    if (i < 0 || head[i] != u'(') return offer;
    --i;
    while (i >= 0 && (head[i] == u' ' || head[i] == u'\t')) --i;
    int start = i;
    while (start >= 0 && head[start] != u' ' && head[start] != u'.') --start;
    const QStringView name = head.mid(start + 1, i - start);
    if (name == u"Field") {
      offer.names = m_fieldNames;
      offer.stringMode = true;
    }
    MemberCompletionSortUnique(offer.names);
    return offer;
  }
  offer.positionClass = CMemberOffer::InCode;
  // Stays -1 when no delimiter precedes the caret; the whole head is then the prefix.
  int lastDelimiter = -1;
  for (int i = int(head.size()) - 1; i >= 0; --i)
    if (IsSourceWordDelimiter(head[i]) && head[i] != u'`') {
      lastDelimiter = i;
      break;
    }
  offer.prefix = head.mid(lastDelimiter + 1).toString();
  if (column == 0 || lastDelimiter < 0 || head[lastDelimiter] != u'.') {
    offer.names = Globals();
  } else if (lastDelimiter == 0) {
    // The line begins with the dot, so the object is not on it.
    offer.names = AllMembers();
  } else {
    // The object expression before the dot: a name, or a call whose parentheses are skipped.
    int end = lastDelimiter;
    bool call = false;
    bool empty = false;
    if (head[end - 1] == u')') {
      call = true;
      // Walks back to the matching parenthesis, counting nested ones: in Field(f(1)). the depth
      // goes 1, 2, 1, 0 and ends at the one after Field. That name is then looked up in m_methods.
      int depth = 0, i = end - 1;
      for (; i >= 0; --i) {
        if (head[i] == u')') ++depth;
        if (head[i] == u'(' && --depth == 0) break;
      }
      // Either no match was found (-1) or the parenthesis opens the line (0); no name stands
      // before it.
      if (i <= 0)
        empty = true;
      else
        end = i;
    }
    int start = end - 1;
    while (start >= 0 && !IsSourceWordDelimiter(head[start])) --start;
    const QString expression = head.mid(start + 1, end - start - 1).toString();
    if (empty || expression.isEmpty()) {
      offer.names = AllMembers();
    } else {
      const auto& map = call ? m_methods : m_objects;
      auto it = map.find(expression);
      // An unknown name gets every member rather than no offer.
      offer.names = it == map.end() ? AllMembers() : MembersOf(it->second);
    }
  }
  MemberCompletionSortUnique(offer.names);
  return offer;
}

bool CMemberCompletion::Show(QStringView line, QPoint screen, int column) {
  const CMemberOffer offer = Resolve(line, column);
  if (offer.names.isEmpty()) return false;
  if (!m_list) {
    m_list = std::make_unique<QListWidget>();
    // The list must not take the focus, so that typing goes on in the editor while the list is
    // open.
    m_list->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    m_list->setAttribute(Qt::WA_ShowWithoutActivating);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setObjectName(QStringLiteral("memberList"));
    QObject::connect(m_list.get(), &QListWidget::itemDoubleClicked, [this] { Accept(); });
  }
  // Must be set before Fill, which reaches Place through Narrow.
  m_anchor = screen;
  Fill(offer);
  // Narrow closes the list when no name fits the prefix, so having names is not enough to answer
  // true.
  return IsListVisible();
}

// Shows up to nine rows and a scroll bar from the tenth name on. Twelve names at a row height of
// 18 and a frame of 1 give a height of 9 * 18 + 2 = 164.
void CMemberCompletion::Place() {
  const int count = m_list->count();
  // Below the caret; above its line when the screen ends first.
  const int rowHeight = std::max(m_list->sizeHintForRow(0), 1);
  const int visible = std::min(count, 9);
  const bool scrolls = count > 9;
  m_list->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  int width = 0;
  for (int i = 0; i < count; ++i)
    width = std::max(width, m_list->fontMetrics().horizontalAdvance(m_list->item(i)->text()));
  width += 16 + 2 * m_list->frameWidth() + (scrolls ? m_list->verticalScrollBar()->sizeHint().width() : 0);
  const int height = rowHeight * visible + 2 * m_list->frameWidth();
  const QPoint screen = m_anchor;
  QRect placed(screen.x() - 25, screen.y(), std::max(width, 60), height);
  if (QScreen* s =
          QGuiApplication::screenAt(screen) ? QGuiApplication::screenAt(screen) : QGuiApplication::primaryScreen()) {
    const QRect work = s->availableGeometry();
    // The left edge is corrected last, so it wins when the list is wider than the screen.
    if (placed.right() > work.right()) placed.moveRight(work.right());
    if (placed.left() < work.left()) placed.moveLeft(work.left());
    // The anchor is the lower edge of the caret's row: with y 1000, a row of 16 and a height of
    // 164 the list moves to 820 and ends just above the row.
    if (placed.bottom() > work.bottom()) placed.moveTop(screen.y() - m_owner->GetCaretRowHeight() - height);
  }
  m_list->setGeometry(placed);
  m_list->show();
}

// The full offer is kept, so that Narrow can bring names back when the prefix gets shorter.
void CMemberCompletion::Fill(const CMemberOffer& offer) {
  m_names = offer.names;
  m_prefix = offer.prefix;
  m_stringMode = offer.stringMode;
  Narrow();
}

void CMemberCompletion::Narrow() {
  // The names that begin with what is typed, as the user narrows the choice; none left closes the list.
  QStringList shown;
  for (const QString& name : m_names)
    if (name.startsWith(m_prefix, Qt::CaseInsensitive)) shown << name;
  if (shown.isEmpty()) {
    Close();
    return;
  }
  // An unchanged choice is not filled in again.
  if (shown != ListedNames()) {
    m_list->clear();
    m_list->addItems(shown);
  }
  SelectByPrefix();
  Place();
}

// With an empty prefix nothing is selected, so Return and Tab stay ordinary keys until the user
// types or moves. Otherwise the first match is selected.
void CMemberCompletion::SelectByPrefix() {
  m_list->clearSelection();
  m_list->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
  if (m_prefix.isEmpty()) return;
  for (int i = 0; i < m_list->count(); ++i)
    if (m_list->item(i)->text().startsWith(m_prefix, Qt::CaseInsensitive)) {
      m_list->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
      m_list->scrollToItem(m_list->item(i));
      return;
    }
}

bool CMemberCompletion::IsListVisible() const { return m_list && m_list->isVisible(); }

// Only hides the list: the widget is reused by the next Show, and m_names stays.
void CMemberCompletion::Close() {
  if (m_list) m_list->hide();
  m_prefix.clear();
}

QWidget* CMemberCompletion::GetListWindow() const { return m_list.get(); }

QStringList CMemberCompletion::ListedNames() const {
  QStringList names;
  if (m_list)
    for (int i = 0; i < m_list->count(); ++i) names << m_list->item(i)->text();
  return names;
}

QString CMemberCompletion::SelectedName() const {
  if (!m_list) return {};
  const QList<QListWidgetItem*> selected = m_list->selectedItems();
  return selected.isEmpty() ? QString() : selected.front()->text();
}

// Without a selection the first press selects a row without moving; later ones step and stop at
// the ends. The list must exist, so Show has to come first.
void CMemberCompletion::MoveSelection(int delta) {
  const int count = m_list->count();
  if (count == 0) return;
  const int current = m_list->currentRow();
  const bool selected = !m_list->selectedItems().isEmpty();
  int row = current < 0 ? 0 : current;
  if (selected) row = std::clamp(current + delta, 0, count - 1);
  m_list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  m_list->scrollToItem(m_list->item(row));
}

bool CMemberCompletion::Accept() {
  const QString name = SelectedName();
  // Taken before Close, which clears the prefix.
  const int typed = int(m_prefix.size());
  Close();
  if (name.isEmpty()) return false;
  m_owner->InsertCompletion(name, typed);
  return true;
}

// True means the key was used up here; false leaves it to the editor.
bool CMemberCompletion::HandleKeyDown(int key) {
  switch (key) {
  case Wex::VK_TAB:
  case Wex::VK_RETURN:
    if (SelectedName().isEmpty()) {
      Close();
      return false;
    }
    Accept();
    return true;
  case Wex::VK_UP:
    MoveSelection(-1);
    return true;
  case Wex::VK_DOWN:
    MoveSelection(1);
    return true;
  case Wex::VK_ESCAPE:
    Close();
    return true;
  // These keys can move the caret or change the text around it, so the typed prefix would no
  // longer hold.
  case Wex::VK_PRIOR:
  case Wex::VK_NEXT:
  case Wex::VK_END:
  case Wex::VK_HOME:
  case Wex::VK_LEFT:
  case Wex::VK_RIGHT:
  case Wex::VK_INSERT:
  case Wex::VK_DELETE:
    Close();
    return false;
  default:
    return false;
  }
}

// With an empty prefix the deletion reaches text before the name, such as its dot, and the offer
// no longer applies.
void CMemberCompletion::OnBackspace() {
  if (m_prefix.isEmpty()) {
    Close();
    return;
  }
  m_prefix.chop(1);
  Narrow();
}

// Answers false on every path, as the editor types the character itself. With "Doc" typed and
// Document selected, a dot first inserts Document, passing 3 as the typed length; with nothing
// selected it just closes the list.
bool CMemberCompletion::HandleChar(QChar c) {
  if (m_owner->IsReadOnly() || c.category() == QChar::Other_Control) return false;
  if (MemberCompletionEndsName(c, m_stringMode)) {
    // The name goes in, then the editor types the character after it.
    Accept();
    return false;
  }
  m_prefix += c;
  Narrow();
  return false;
}
