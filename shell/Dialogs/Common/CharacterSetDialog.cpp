/*
 * Lets the user put together a set of characters by choosing cells in a grid or typing in an edit,
 * and keeps both views, the count, the preview and the script list in step. m_letters holds the
 * set, sorted and without duplicates; m_pool holds what the grid offers, and the selection bits
 * are positions in it. Grid changes reach m_letters through OnGridSelectionChanged, while typed
 * text marks the grid at once but becomes m_letters only when editing finishes or on OK. m_sync is
 * false while the dialog sets the selection itself, so that the grid's notification is not taken
 * for a user's choice.
 */
#include "Dialogs/Common/CharacterSetDialog.h"

#include "QelMessage.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontInfo>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <algorithm>

using namespace Wex;

namespace {

// Sorting comes first because std::unique drops only neighbouring duplicates: "banana" becomes
// "aaabnn" and then "abn".
QString CharacterSetSorted(const QString& text) {
  QList<QChar> characters(text.begin(), text.end());
  std::sort(characters.begin(), characters.end());
  characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
  return QString(characters.constData(), characters.size());
}

// The first character of a script that the grid can show.
char16_t CharacterScriptStart(const CCharacterScript& script) { return std::max<char16_t>(script.first, u' '); }

}  // namespace

// Both ends of a range belong to it. The entries ascend without overlapping, which OnGridScrolled
// relies on when it walks the list, and their indices are also the indices in the script list.
// Gaps between ranges are fine, such as 007F to 009F.
const std::vector<CCharacterScript>& GetCharacterScripts() {
  static const std::vector<CCharacterScript> scripts = {
      {"Basic Latin", 0x0020, 0x007E},
      {"Latin-1 Supplement", 0x00A0, 0x00FF},
      {"Latin Extended-A", 0x0100, 0x017F},
      {"Latin Extended-B", 0x0180, 0x024F},
      {"Greek", 0x0370, 0x03FF},
      {"Cyrillic", 0x0400, 0x04FF},
      {"Armenian", 0x0530, 0x058F},
      {"Hebrew", 0x0590, 0x05FF},
      {"Arabic", 0x0600, 0x06FF},
      {"General Punctuation", 0x2010, 0x2027},
      {"Currency Symbols", 0x20A0, 0x20BF},
      {"Letterlike Symbols", 0x2100, 0x214F},
      {"Number Forms", 0x2150, 0x218F},
      {"Mathematical Operators", 0x2200, 0x22FF},
  };
  return scripts;
}

// ---------------------------------------------------------------------------------------------- grid, preview

CSymbolsDlgMainWnd::CSymbolsDlgMainWnd(CSymbolsDlg* dialog, const QString* pool)
    : CSymbolsWnd(QSize(CSymbolsDlg::kColumns, CSymbolsDlg::kVisibleRows), pool, true), m_dialog(dialog) {}

// The grid makes no decisions of its own here: its notifications go straight to the dialog, which
// must therefore exist as long as the grid can send them.
void CSymbolsDlgMainWnd::OnCurrentCharChanged(QChar ch) { m_dialog->OnCurrentCharChanged(ch); }
void CSymbolsDlgMainWnd::OnSelectionChanged() { m_dialog->OnGridSelectionChanged(); }
void CSymbolsDlgMainWnd::OnScrolled() { m_dialog->OnGridScrolled(); }

CCurCharWnd::CCurCharWnd(CSymbolsDlg* dialog) : m_dialog(dialog) { setAttribute(Qt::WA_OpaquePaintEvent); }

void CCurCharWnd::SetFont(const QString& face, int points) {
  m_points = points;
  m_font = QFont(face);
  // Rounded to the nearest pixel, so 36 points at 96 dpi give (3456 + 36) / 72 = 48, then capped
  // by the current height. The window should have its size before this is called.
  const int pixels = (points * logicalDpiY() + 36) / 72;
  m_font.setPixelSize(std::max(1, std::min(pixels, height() - 2)));
  update();
}

void CCurCharWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect client = rect();
  painter.fillRect(client, palette().color(QPalette::Base));
  painter.setPen(palette().color(QPalette::Text));
  // A one pixel pen draws a rectangle one pixel wider and higher than given, so it is reduced to
  // keep the frame inside.
  painter.drawRect(client.adjusted(0, 0, -1, -1));
  painter.setFont(m_font);
  const int textHeight = QFontMetrics(m_font).height();
  const QRect inside = client.adjusted(1, 1, -1, -1);
  painter.setClipRect(inside);
  painter.drawText(
      QRect(inside.left(), inside.top() + (inside.height() - textHeight - 1) / 2, inside.width(), textHeight),
      Qt::AlignHCenter | Qt::AlignTop, QString(m_dialog->GetCurrentChar()));
}

// ---------------------------------------------------------------------------------------------- dialog

WEX_MESSAGE_MAP(CSymbolsDlg, CDialog,
                {MapControl(BN_CLICKED, CSymbolsDlg::IDC_RESET, &CSymbolsDlg::OnReset),
                 MapControl(EN_CHANGE, CSymbolsDlg::IDC_LETTERS, &CSymbolsDlg::OnLettersChanged)})

CSymbolsDlg::CSymbolsDlg(bool readOnly) : CDialog("IDD_SH_SYMBOLS"), m_readOnly(readOnly) {
  // The counter is wider than a character, so the loop would end even for a range that reaches
  // FFFF.
  for (const CCharacterScript& script : GetCharacterScripts())
    for (char32_t ch = CharacterScriptStart(script); ch <= script.last; ++ch)
      if (ch != 0x2028) m_pool += QChar(char16_t(ch));
  // Made after the pool is filled, because the grid keeps a pointer to it and takes the size of
  // its selection from its length.
  m_grid = new CSymbolsDlgMainWnd(this, &m_pool);
  m_preview = new CCurCharWnd(this);
}

CSymbolsDlg::~CSymbolsDlg() {
  // Both windows are created without a parent. Once they are placed in the dialog their Qt parent
  // deletes them; only those never placed are deleted here.
  if (m_grid && !m_grid->parent()) delete m_grid.data();
  if (m_preview && !m_preview->parent()) delete m_preview.data();
}

void CSymbolsDlg::SetLetters(const Qel::CUnicodeString& letters) {
  if (letters == m_letters) return;
  m_letters = CharacterSetSorted(letters.Q());
  // Before the window exists only the set is stored, and OnInitDialog shows it later.
  if (!GetSafeHwnd()) return;
  RefreshFromLetters(true);
  ShowCount();
}

bool CSymbolsDlg::OnInitDialog() {
  // The grid and the preview take their places before their fonts are set below, since both fonts
  // are limited by the size of the window.
  m_grid->CreateInPlaceholder(IDC_GRID, this);
  QWidget* previewStandIn = GetDlgItem(IDC_PREVIEW);
  if (!previewStandIn) Qel::GenerateInternalError();
  ReplaceTemplateStandIn(previewStandIn, m_preview);
  auto* scripts = qobject_cast<QComboBox*>(GetDlgItem(IDC_SCRIPTS));
  auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_LETTERS));
  if (!scripts || !edit) Qel::GenerateInternalError();

  const bool result = CDialog::OnInitDialog();
  if (!m_caption.IsEmpty()) SetWindowText(m_caption);

  scripts->clear();
  const auto& all = GetCharacterScripts();
  int selected = 0;
  int widest = 0;
  const QFontMetrics metrics(scripts->view()->font());
  for (int i = 0; i < int(all.size()); ++i) {
    scripts->addItem(QString::fromLatin1(all[size_t(i)].name), i);
    widest = std::max(widest, metrics.horizontalAdvance(scripts->itemText(i)));
    // Without letters the value is 0, which lies in no script, so the first script stays selected.
    const char16_t first = m_letters.IsEmpty() ? 0 : m_letters.Q().at(0).unicode();
    if (first >= all[size_t(i)].first && first <= all[size_t(i)].last) selected = i;
  }
  // The list has to be filled and have a selection before the grid scrolls below, because
  // OnGridScrolled reads the current index and gives up when there is none.
  scripts->setCurrentIndex(selected);
  // Room for the longest name, both frames and a scroll bar: 150 + 2 * 1 + 3 + 17 = 172 pixels,
  // for instance. It is limited to a third of the screen, but is not made narrower than the box
  // itself.
  int dropped = widest + 2 * scripts->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 3 +
                scripts->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  if (QScreen* screen = scripts->screen()) dropped = std::min(dropped, screen->geometry().width() / 3);
  scripts->view()->setMinimumWidth(std::max(dropped, scripts->width()));
  // This signal comes only from a user's choice, not from setCurrentIndex, so the list can follow
  // the grid without making it jump.
  QObject::connect(scripts, &QComboBox::activated, scripts, [this] { OnScriptChosen(); });
  // Leaving the edit (or Return in it) makes its text the letters.
  QObject::connect(edit, &QLineEdit::editingFinished, edit, [this] { OnLettersEdited(); });

  // The grid opens at the first chosen character, or at the selected script's first one.
  ScrollToCharacter(m_letters.IsEmpty() ? QChar(CharacterScriptStart(all[size_t(selected)])) : m_letters.Q().at(0));

  if (m_fontFace.isEmpty()) m_fontFace = QStringLiteral("Arial");
  if (m_fontSize == 0) m_fontSize = std::max(1, QFontInfo(GetSafeHwnd()->font()).pointSize());
  QFont editFont(m_fontFace);
  editFont.setPointSize(m_fontSize);
  edit->setFont(editFont);
  m_grid->SetFont(m_fontFace, m_fontSize);
  m_preview->SetFont(m_fontFace, 36);

  RefreshFromLetters(true);
  ShowCount();
  if (m_readOnly) {
    if (HWND reset = GetDlgItem(IDC_RESET)) reset->setEnabled(false);
    if (HWND ok = GetDlgItem(Qel::IDOK)) ok->setEnabled(false);
    // The cursor and scrolling still work; only changes to the selection are refused.
    m_grid->SetEditable(false);
    // OK is disabled here, so Cancel becomes the default button.
    SetDefID(Qel::IDCANCEL);
    edit->setReadOnly(true);
  }
  return result;
}

void CSymbolsDlg::ScrollToCharacter(QChar ch) {
  const int index = PoolIndex(ch.unicode());
  // A character that is not in the pool leaves the grid where it is.
  if (index < 0) return;
  // The pool index splits into row and column: with 16 columns, for example, 37 is row 2, column
  // 5. The row goes to the top as far as the last page allows.
  m_grid->MoveCursor(index / kColumns, index % kColumns, true);
}

void CSymbolsDlg::RefreshFromLetters(bool setEditText) {
  if (!GetSafeHwnd()) Qel::GenerateInternalError();
  if (setEditText) SetDlgItemText(IDC_LETTERS, m_letters);
  SelectInGrid(m_letters.Q());
}

void CSymbolsDlg::SelectInGrid(const QString& text) {
  // Starts with all bits clear, so characters missing from the text become deselected. Duplicates
  // set the same bit again, and characters outside the pool are skipped.
  QBitArray selection(int(m_pool.size()));
  for (const QChar ch : text) {
    const int index = PoolIndex(ch.unicode());
    if (index >= 0) selection.setBit(index);
  }
  // SetSelection notifies before it returns, so holding the flag down just around the call is
  // enough.
  m_sync = false;
  // A read-only grid refuses changes from the user only: the dialog still shows the set.
  const bool editable = m_grid->IsEditable();
  m_grid->SetEditable(true);
  m_grid->SetSelection(selection);
  m_grid->SetEditable(editable);
  m_sync = true;
}

// Runs while the user types: the grid and the count follow, but m_letters is left alone until the
// edit is finished.
void CSymbolsDlg::OnLettersChanged() {
  if (!m_grid) return;
  SelectInGrid(GetDlgItemText(IDC_LETTERS).Q());
  ShowCount();
}

void CSymbolsDlg::OnLettersEdited() {
  m_letters = CharacterSetSorted(GetDlgItemText(IDC_LETTERS).Q());
  // The edit is not rewritten: after typing "cab" it still shows that, while m_letters holds
  // "abc".
  RefreshFromLetters(false);
  ShowCount();
}

void CSymbolsDlg::OnGridSelectionChanged() {
  if (!m_sync) return;
  const QBitArray& selection = m_grid->GetSelection();
  QString letters;
  for (int i = 0; i < m_pool.size(); ++i)
    if (selection.testBit(i)) letters += m_pool[i];
  // Characters no script offers cannot be chosen in the grid, and so they stay.
  for (const QChar ch : m_letters.Q())
    if (PoolIndex(ch.unicode()) < 0) letters += ch;
  // Sorting again puts the characters kept from outside the pool into their places among the
  // chosen ones.
  m_letters = CharacterSetSorted(letters);
  // If writing the text leads to OnLettersChanged, the grid is given the bits it already has, and
  // SetSelection returns without a notification.
  m_sync = false;
  SetDlgItemText(IDC_LETTERS, m_letters);
  m_sync = true;
  ShowCount();
  SelectScriptOf(m_current);
}

// A character in none of the scripts leaves the list as it is.
void CSymbolsDlg::SelectScriptOf(QChar ch) {
  auto* scripts = qobject_cast<QComboBox*>(GetDlgItem(IDC_SCRIPTS));
  if (!scripts) Qel::GenerateInternalError();
  const auto& all = GetCharacterScripts();
  for (int i = 0; i < int(all.size()); ++i)
    if (ch.unicode() >= all[size_t(i)].first && ch.unicode() <= all[size_t(i)].last) {
      scripts->setCurrentIndex(i);
      return;
    }
}

void CSymbolsDlg::OnCurrentCharChanged(QChar ch) {
  if (ch == m_current) return;
  m_current = ch;
  if (m_preview) m_preview->update();
  // Shown as at least four upper case hexadecimal digits, so 0xE9 appears as 00E9; the null
  // character gives an empty text.
  SetDlgItemText(IDC_CODE,
                 ch.unicode() == 0 ? QString() : QStringLiteral("%1").arg(ch.unicode(), 4, 16, QChar(u'0')).toUpper());
}

void CSymbolsDlg::OnScriptChosen() {
  auto* scripts = qobject_cast<QComboBox*>(GetDlgItem(IDC_SCRIPTS));
  if (!scripts) Qel::GenerateInternalError();
  if (scripts->currentIndex() < 0) return;
  ScrollToCharacter(QChar(CharacterScriptStart(GetCharacterScripts()[size_t(scripts->currentIndex())])));
}

void CSymbolsDlg::OnGridScrolled() {
  auto* scripts = qobject_cast<QComboBox*>(GetDlgItem(IDC_SCRIPTS));
  if (!scripts) Qel::GenerateInternalError();
  const auto& all = GetCharacterScripts();
  int index = scripts->currentIndex();
  if (index < 0) return;
  const char16_t first = m_grid->GetFirstVisibleChar().unicode();
  const char16_t last = m_grid->GetLastVisibleChar().unicode();
  // A script still in view stays chosen: rows start where the grid's columns fall, not where scripts begin.
  if (last >= all[size_t(index)].first && first <= all[size_t(index)].last) return;
  // The chosen script is out of view, so the search goes towards the first visible character. With
  // Cyrillic chosen and 0110 at the top, it steps back over Greek and Latin Extended-B to Latin
  // Extended-A, the first whose start is not above 0110.
  if (first < all[size_t(index)].first) {
    while (index >= 0 && all[size_t(index)].first > first) --index;
  } else {
    while (index < int(all.size()) && all[size_t(index)].last < first) ++index;
  }
  // Off either end of the list the selection stays.
  if (index >= 0 && index < int(all.size())) scripts->setCurrentIndex(index);
}

void CSymbolsDlg::ShowCount() {
  // Counts selected cells, so letters that the pool does not offer are not included.
  SetDlgItemText(IDC_COUNT, Qel::CUnicodeString::FromInt(m_grid ? m_grid->GetSelection().count(true) : 0));
}

void CSymbolsDlg::OnReset() {
  if (Qel::MessageBoxW(Qel::CMessage("MSG_SH_RESET_LETTER_CONFIMATION"), Qel::MB_YESNO | Qel::MB_ICONQUESTION,
                       Qel::CUnicodeString(), GetSafeHwnd()) != Qel::IDYES)
    return;
  // Also drops the characters outside the pool, which deselecting cells in the grid would keep.
  m_letters.Empty();
  RefreshFromLetters(true);
  ShowCount();
}

void CSymbolsDlg::DoUpdateUI() {
  // Goes by m_letters, so text still being typed does not enable the button until it has been
  // taken over.
  if (HWND reset = GetDlgItem(IDC_RESET)) reset->setEnabled(!m_readOnly && !m_letters.IsEmpty());
}

void CSymbolsDlg::OnOK() {
  // The button is disabled in this mode, but the handler refuses too, however it is reached.
  if (m_readOnly) return;
  // What was typed last counts, also when OK is reached without leaving the edit.
  OnLettersEdited();
  CDialog::OnOK();
}
