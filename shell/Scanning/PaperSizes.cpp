/*
 * Names and matches paper sizes, lets the user pick or type one for the scan area, and draws the
 * edits and combo boxes for it. Lengths are kept in thousandths of an inch and converted for
 * display and input. CPaperSizeComboBox keeps its choices in m_items, and list rows carry an index
 * into it, so rows can be rebuilt with or without separators. SetScanContext must come before
 * SetPaperSizes; a choice then goes through Choose, or EditCustomSize and its dialog, into the
 * scan settings and the preview. CCustomComboBoxExt measures and draws the rows for its delegate.
 */
#include "Scanning/PaperSizes.h"

#include "Scanning/ScanControls.h"
#include "Scanning/ScanPreview.h"
#include "Scanning/ScanWrapper.h"

#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <mutex>

using namespace ScanManager;

namespace PaperSizesLocal {

// Sizes are in thousandths of an inch, upright: A4 is 8268 by 11693, which is 210 by 297 mm. key
// names the message that holds the size's name.
struct CPaperRow {
  int id;
  const char* key;
  int width;
  int height;
  int listPosition;  // 0: never listed as a standard size
};

// In matching order.
constexpr CPaperRow kPaperTable[] = {
    {12, "MSG_SH_A0_SIZE", 33110, 46811, 1},
    {13, "MSG_SH_A1_SIZE", 23386, 33110, 2},
    {14, "MSG_SH_A2_SIZE", 16535, 23386, 3},
    {15, "MSG_SH_A3_SIZE", 11693, 16535, 4},
    {16, "MSG_SH_A4_SIZE", 8268, 11693, 5},
    {17, "MSG_SH_A5_SIZE", 5827, 8268, 6},
    {2, "MSG_SH_TABLOID_SIZE", 11000, 17000, 7},
    {4, "MSG_SH_LEGAL_SIZE", 8500, 14000, 8},
    {6, "MSG_SH_LETTER_SIZE", 8500, 11000, 9},
    {34, "MSG_SH_QUARTO_SIZE", 8465, 10118, 10},
    {8, "MSG_SH_EXECUTIVE_SIZE", 7250, 10500, 11},
    {9, "MSG_SH_STATEMENT_SIZE", 5500, 8500, 12},
    {18, "MSG_SH_B1_ISO_SIZE", 27835, 39370, 13},
    {19, "MSG_SH_B2_ISO_SIZE", 19685, 27835, 14},
    {20, "MSG_SH_B3_ISO_SIZE", 13898, 19685, 15},
    {21, "MSG_SH_B4_ISO_SIZE", 9843, 13898, 16},
    {22, "MSG_SH_B5_ISO_SIZE", 6929, 9843, 17},
    {23, "MSG_SH_B6_ISO_SIZE", 4921, 6929, 18},
    {27, "MSG_SH_C3_SIZE", 12756, 18031, 19},
    {28, "MSG_SH_C4_SIZE", 9016, 12756, 20},
    {29, "MSG_SH_C5_SIZE", 6378, 9016, 21},
    {30, "MSG_SH_C6_SIZE", 4488, 6378, 22},
    {24, "MSG_SH_B4_JIS_SIZE", 10118, 14331, 23},
    {25, "MSG_SH_B5_JIS_SIZE", 7165, 10118, 24},
    {26, "MSG_SH_B6_JIS_SIZE", 5039, 7165, 25},
    {3, "MSG_SH_FANFOLD_SIZE", 11000, 14880, 0},
    {5, "MSG_SH_FOLIO_SIZE", 8500, 13000, 0},
    {7, "MSG_SH_SLIDE_SIZE", 7330, 11000, 0},
    {10, "MSG_SH_GERMAN_LEGAL_FANFOLD_SIZE", 8500, 13000, 0},
    {11, "MSG_SH_GERMAN_FANFOLD_SIZE", 8500, 12000, 0},
    {31, "MSG_SH_RA2_SIZE", 16929, 24016, 0},
    {32, "MSG_SH_RA3_SIZE", 12008, 16929, 0},
    {33, "MSG_SH_RA4_SIZE", 8465, 12008, 0},
    {35, "MSG_SH_DL_SIZE", 4331, 8662, 0},
    {36, "MSG_SH_ENVELOPE_14_SIZE", 5000, 11500, 0},
    {37, "MSG_SH_ENVELOPE_12_SIZE", 4750, 11000, 0},
    {38, "MSG_SH_ENVELOPE_11_SIZE", 4500, 10380, 0},
    {39, "MSG_SH_ENVELOPE_10_SIZE", 4130, 9500, 0},
    {40, "MSG_SH_ENVELOPE_9_SIZE", 3880, 8880, 0},
    {41, "MSG_SH_ENVELOPE_CHECK_SIZE", 3880, 8580, 0},
    {42, "MSG_SH_ENVELOPE_MONARCH_SIZE", 3880, 7500, 0},
};

const CPaperRow* FindPaperRow(int id) {
  for (const CPaperRow& row : kPaperTable)
    if (row.id == id) return &row;
  return nullptr;
}

Qel::CSetup<int> MeasureUnits() { return Qel::CSetup<int>("ScanDialog", "MeasureUnits", 0); }

}  // namespace PaperSizesLocal
using namespace PaperSizesLocal;

Qel::CUnicodeString GetPaperSizeName(int id) {
  if (id == PaperSizeWholeArea) return Qel::GetMessageText("MSG_SH_SCAN_DIALOG_MAXSIZE");
  if (id == PaperSizeCustom) return Qel::GetMessageText("MSG_SH_SCAN_DIALOG_SELECTION");
  const CPaperRow* row = FindPaperRow(id);
  if (!row) Qel::GenerateInternalError();
  return Qel::GetMessageText(row->key);
}

// An id without a row raises an internal error, so the whole area and the custom size must be
// handled before calling, as Choose does.
Qel::CSize GetPaperSizeDimensions(int id) {
  const CPaperRow* row = FindPaperRow(id);
  if (!row) Qel::GenerateInternalError();
  return {row->width, row->height};
}

bool IsStandardPaperSize(int id) { return FindPaperRow(id) != nullptr; }

// Each side may differ by up to 4 thousandths, because a size typed in millimetres does not come
// back exactly: 210.0 by 297.0 mm is read as 8267 by 11692 and still matches A4. The first fitting
// row wins, so 8500 by 13000 gives id 5 and not 10. Sides are not swapped, so a sheet on its side
// counts as custom.
int MatchPaperSize(const Qel::CSize& size) {
  for (const CPaperRow& row : kPaperTable)
    if (std::abs(row.width - size.cx) <= 4 && std::abs(row.height - size.cy) <= 4) return row.id;
  return PaperSizeCustom;
}

// The order comes from listPosition and not from the caller: supported ids 6 and 16 give 16, 6. An
// id given twice is listed once, and ids with list position 0 or without a row are dropped.
Qel::CArray<int> FilterStandardPaperSizes(const Qel::CArray<int>& supported) {
  std::vector<const CPaperRow*> listed;
  for (const CPaperRow& row : kPaperTable)
    if (row.listPosition > 0 && std::find(supported.begin(), supported.end(), row.id) != supported.end())
      listed.push_back(&row);
  std::sort(listed.begin(), listed.end(),
            [](const CPaperRow* a, const CPaperRow* b) { return a->listPosition < b->listPosition; });
  Qel::CArray<int> ids;
  for (const CPaperRow* row : listed) ids.Add(row->id);
  return ids;
}

// ---------------------------------------------------------------------------------------------- custom numbers

double UnitsPerInch(int unit) {
  if (unit == MU_Millimetres) return 25.4;
  if (unit == MU_Inches) return 1.0;
  Qel::GenerateInternalError();
}

// Shows one decimal for millimetres and two for inches: 8268 is 210.0072 mm and becomes "210.0",
// or 8.268 inches and becomes "8.27".
QString FormatPaperLength(int thousandths, int unit, int maximum, QChar decimalPoint) {
  const double perInch = UnitsPerInch(unit);
  const double value = thousandths * perInch * 0.001;
  const double precision = unit == MU_Inches ? 100.0 : 10.0;
  double shown = std::round(value * precision) / precision;  // std::round rounds halves away from zero
  // Rounding up may pass the maximum, and the dialog would then refuse its own number. With 8268
  // as both value and maximum, 8.27 inches is 8270, so 8.26 is shown instead.
  if (shown / perInch * 1000.0 > maximum) shown = std::floor(value * precision) / precision;
  QString text = QString::asprintf(unit == MU_Inches ? "%.2f" : "%.1f", shown);
  text.replace(QLatin1Char('.'), decimalPoint);
  return text;
}

// Reads a blank text as 0, raises negative numbers to 0 and cuts fractions off: "210,0" in
// millimetres with a decimal comma is 8267.7 and gives 8267. On false, thousandths is left as it
// was.
bool ParsePaperLength(const QString& text, int unit, int& thousandths, QChar decimalPoint) {
  QString plain = text.trimmed();
  if (plain.isEmpty()) plain = QStringLiteral("0");
  if (decimalPoint != QLatin1Char('.')) {
    // A locale that groups thousands with a dot would otherwise have its "1.234" read as a little
    // over one.
    if (plain.contains(QLatin1Char('.'))) return false;
    plain.replace(decimalPoint, QLatin1Char('.'));
  }
  bool ok = false;
  const double number = QLocale::c().toDouble(plain, &ok);
  // The limit is checked before the conversion to int: 1e6 inches are 1e9 thousandths, which still
  // fits in 32 bits.
  if (!ok || !std::isfinite(number) || std::abs(number) > 1e6) return false;
  thousandths = std::max(0, int(number * 1000.0 / UnitsPerInch(unit)));
  return true;
}

int LocaleMeasureUnit() { return QLocale().measurementSystem() == QLocale::MetricSystem ? MU_Millimetres : MU_Inches; }

CSpecialEdit* MakeNumberEdit(QLineEdit* standIn, const QString& allowed) {
  if (!standIn) Qel::GenerateInternalError();
  auto* edit = new CSpecialEdit;
  edit->setMaxLength(standIn->maxLength());
  edit->setText(standIn->text());
  edit->setAlignment(standIn->alignment());
  Wex::ReplaceTemplateStandIn(standIn, edit);
  edit->SetAllowedChars(allowed, Qel::GetMessageText("MSG_SH_SCAN_DIALOG_ONLY_NUMBER").Q(),
                        Qel::GetMessageText("MSG_SH_SCAN_DIALOG_UNACCEPTABLE_CHAR").Q(), CBallonEdit::TI_Error);
  return edit;
}

// ---------------------------------------------------------------------------------------------- custom dialog

WEX_MESSAGE_MAP(CCustomPaperSizeDialog, Wex::CDialog, {})

CCustomPaperSizeDialog::CCustomPaperSizeDialog(int width, int height, int maxWidth, int maxHeight)
    : CDialog("IDD_SH_CUSTOM_PAPER_SIZE_DIALOG"),
      m_width(width),
      m_height(height),
      m_maxWidth(maxWidth),
      m_maxHeight(maxHeight) {}

// m_unit, m_decimalPoint and the two number edits must be ready before the data exchange uses
// them, so the base call comes last.
bool CCustomPaperSizeDialog::OnInitDialog() {
  if (MeasureUnits().Get() != MU_Millimetres && MeasureUnits().Get() != MU_Inches)
    MeasureUnits().Set(LocaleMeasureUnit());
  m_unit = MeasureUnits().Get();
  const QString point = QLocale().decimalPoint();
  m_decimalPoint = point.size() == 1 ? point[0] : QLatin1Char('.');
  // Digits and the locale's decimal point only.
  const QString allowed = QStringLiteral("0123456789") + m_decimalPoint;
  for (Wex::UINT id : {IDC_WIDTH, IDC_HEIGHT}) {
    auto* standIn = qobject_cast<QLineEdit*>(GetDlgItem(id));
    if (!standIn) Qel::GenerateInternalError();
    standIn->setMaxLength(12);
    CSpecialEdit* edit = MakeNumberEdit(standIn, allowed);
    // textEdited comes from the user's input and not from text set in code, so ShowSize does not
    // mark the numbers as changed.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this] { m_modified = true; });
  }
  for (auto [id, unit] : {std::pair{IDC_MILLIMETRES, int(MU_Millimetres)}, std::pair{IDC_INCHES, int(MU_Inches)}}) {
    auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(id));
    if (!radio) Qel::GenerateInternalError();
    QObject::connect(radio, &QRadioButton::clicked, radio, [this, unit = unit] { OnUnitClicked(unit); });
  }
  return CDialog::OnInitDialog();
}

void CCustomPaperSizeDialog::ShowSize() {
  SetDlgItemText(IDC_WIDTH, FormatPaperLength(m_width, m_unit, m_maxWidth, m_decimalPoint));
  SetDlgItemText(IDC_HEIGHT, FormatPaperLength(m_height, m_unit, m_maxHeight, m_decimalPoint));
}

// The fields are read back only after typing. Showing rounds, so reading untouched numbers on each
// change of unit would make the size drift: 8268 shows as 210.0 mm, which reads as 8267. A number
// that cannot be read leaves the old length, which is then shown again. m_unit changes after the
// reading, which needs the unit the texts were typed in.
void CCustomPaperSizeDialog::OnUnitClicked(int unit) {
  if (m_modified) {
    int width = 0, height = 0;
    if (ParsePaperLength(GetDlgItemText(IDC_WIDTH).Q(), m_unit, width, m_decimalPoint)) m_width = width;
    if (ParsePaperLength(GetDlgItemText(IDC_HEIGHT).Q(), m_unit, height, m_decimalPoint)) m_height = height;
  }
  m_unit = unit;
  ShowSize();
  m_modified = false;
}

void CCustomPaperSizeDialog::DoDataExchange(Wex::CDataExchange& dx) {
  const std::vector<std::pair<Wex::UINT, int>> radios = {{IDC_MILLIMETRES, MU_Millimetres}, {IDC_INCHES, MU_Inches}};
  if (dx.IsLoading()) {
    dx.Radio(radios, m_unit);
    ShowSize();
    m_modified = false;
    return;
  }
  // Unlike in ParsePaperLength, a blank or negative number fails here. With a maximum of 11693 in
  // millimetres, 297.0 gives 11692 and passes, while 297.1 gives 11696 and is refused with the
  // limit "297.00".
  const auto check = [&](Wex::UINT id, int maximum, const char* key) {
    int value = 0;
    const QString text = GetDlgItemText(id).Q();
    bool ok = false;
    const double number = QLocale::c().toDouble(QString(text).replace(m_decimalPoint, QLatin1Char('.')), &ok);
    if (ok) value = int(number / UnitsPerInch(m_unit) * 1000.0);
    if (!ok || value <= 0 || value > maximum) {
      const QString limit = QString::asprintf("%.2f", maximum * UnitsPerInch(m_unit) / 1000.0);
      dx.Fail(id, Qel::CMessage(key, Qel::CUnicodeString(limit),
                                Qel::GetMessageText(m_unit == MU_Inches ? "MSG_SH_SCAN_DIALOG_INCHES"
                                                                        : "MSG_SH_SCAN_DIALOG_MM")));
    }
    return value;
  };
  check(IDC_WIDTH, m_maxWidth, "MSG_SH_SCAN_DIALOG_WIDTH_RESTRICTIONS");
  check(IDC_HEIGHT, m_maxHeight, "MSG_SH_SCAN_DIALOG_HEIGHT_RESTRICTIONS");
  // A pass that just checks leaves the members and the stored unit alone.
  if (!dx.IsSaving()) return;
  ParsePaperLength(GetDlgItemText(IDC_WIDTH).Q(), m_unit, m_width, m_decimalPoint);
  ParsePaperLength(GetDlgItemText(IDC_HEIGHT).Q(), m_unit, m_height, m_decimalPoint);
  MeasureUnits().Set(m_unit);
}

// ---------------------------------------------------------------------------------------------- the list

CPaperSizeComboBox::CPaperSizeComboBox(QWidget* parent) : CCustomComboBoxExt(QString(), 0x1F, parent) {
  // activated comes from the user's choice and not from setCurrentIndex, so selecting a size in
  // code does not write to the scan settings.
  connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int row) { Choose(row); });
}

void CPaperSizeComboBox::SetScanContext(CScanWrapper* wrapper, CPreview* preview) {
  if (!wrapper || !preview) Qel::GenerateInternalError();
  m_wrapper = wrapper;
  m_preview = preview;
}

// Custom size, whole area and the entry that opens the dialog come first, then a separator and the
// standard sizes in list order. With custom, whole area, A4 and Letter supported, the separator is
// item 3, A4 item 4 and Letter item 5. The dialog entry appears only where the custom size is
// supported.
void CPaperSizeComboBox::SetPaperSizes(const Qel::CArray<int>& supported) {
  if (!m_wrapper) Qel::GenerateInternalError();
  const auto has = [&](int id) { return std::find(supported.begin(), supported.end(), id) != supported.end(); };
  m_items.clear();
  if (has(PaperSizeCustom)) m_items.push_back({IK_PaperSize, PaperSizeCustom});
  if (has(PaperSizeWholeArea)) {
    m_items.push_back({IK_PaperSize, PaperSizeWholeArea});
    if (supported.GetSize() == 1) m_wrapper->Settings()->SetPaperSize(PaperSizeWholeArea);
  }
  if (has(PaperSizeCustom)) m_items.push_back({IK_CustomButton, 0});
  m_items.push_back({IK_Separator, 0});
  for (int id : FilterStandardPaperSizes(supported)) m_items.push_back({IK_PaperSize, id});
  m_lastItem = -1;
  RebuildList(false);
}

// Rows carry the index of their item in m_items as data; the selected item is noted before clear()
// and looked up again afterwards. An A4 entry at item 4 behind a separator at item 3 is row 4 with
// separators and row 3 without.
void CPaperSizeComboBox::RebuildList(bool withSeparators) {
  const int selectedItem = currentIndex() >= 0 ? currentData().toInt() : m_lastItem;
  m_rebuilding = true;
  clear();
  for (int i = 0; i < int(m_items.size()); ++i) {
    const CItem& item = m_items[size_t(i)];
    if (item.kind == IK_Separator) {
      if (withSeparators) {
        insertSeparator(count());
        // insertSeparator stores no index of its own; without one, toInt() would read 0 and the
        // line would pass for the first item.
        setItemData(count() - 1, i);
      }
      continue;
    }
    addItem(item.kind == IK_CustomButton ? Qel::GetMessageText("MSG_SH_SCAN_DIALOG_CUSTOM").Q()
                                         : GetPaperSizeName(item.id).Q(),
            i);
  }
  setCurrentIndex(RowOfItem(selectedItem));
  m_rebuilding = false;
}

int CPaperSizeComboBox::RowOfItem(int item) const {
  if (item < 0) return -1;
  for (int row = 0; row < count(); ++row)
    if (itemData(row).toInt() == item && !itemText(row).isEmpty()) return row;
  return -1;
}

void CPaperSizeComboBox::showPopup() {
  RebuildList(true);
  CCustomComboBoxExt::showPopup();
}

void CPaperSizeComboBox::hidePopup() {
  QComboBox::hidePopup();
  // The list closes before it reports the row that was clicked or taken with Enter, and that row counts the
  // separator lines: they go only once the choice was taken.
  QTimer::singleShot(0, this, [this] {
    // The user may have opened the list again before the timer ran; its separators then stay.
    if (!view()->isVisible()) RebuildList(false);
  });
}

// Selects the row alone: the scan settings and the preview stay as they are. An id that is not
// listed clears the selection but keeps m_lastItem.
void CPaperSizeComboBox::SelectPaperSize(int id) {
  for (int i = 0; i < int(m_items.size()); ++i) {
    if (m_items[size_t(i)].kind == IK_PaperSize && m_items[size_t(i)].id == id) {
      setCurrentIndex(RowOfItem(i));
      m_lastItem = i;
      return;
    }
  }
  setCurrentIndex(-1);
}

bool CPaperSizeComboBox::IsPaperSizeSelected() const {
  const int item = currentIndex() >= 0 ? currentData().toInt() : -1;
  return item >= 0 && item < int(m_items.size()) && m_items[size_t(item)].kind == IK_PaperSize;
}

bool CPaperSizeComboBox::IsCustomButtonSelected() const {
  const int item = currentIndex() >= 0 ? currentData().toInt() : -1;
  return item >= 0 && item < int(m_items.size()) && m_items[size_t(item)].kind == IK_CustomButton;
}

int CPaperSizeComboBox::GetSelectedPaperSize() const {
  if (!IsPaperSizeSelected()) Qel::GenerateInternalError();
  return m_items[size_t(currentData().toInt())].id;
}

void CPaperSizeComboBox::SetPreviewFromArea(const Qel::CRect& area) {
  m_preview->SetSelection(MarginsFromArea(area, m_wrapper->Capabilities().GetMaxPaperSize()));
}

// Rows count the separators while the list is open, so the item is taken from the row's data and
// not from its number. A chosen size reaches the preview and becomes m_lastItem, the choice
// returned to when a later row is a separator or out of range.
void CPaperSizeComboBox::Choose(int row) {
  if (m_rebuilding || !m_wrapper || !m_preview) return;
  if (m_items.empty()) Qel::GenerateInternalError();
  if (row < 0 || row >= count()) {
    setCurrentIndex(RowOfItem(m_lastItem));
    return;
  }
  setCurrentIndex(row);
  const int item = itemData(row).toInt();
  if (item < 0 || item >= int(m_items.size())) Qel::GenerateInternalError();
  const CItem chosen = m_items[size_t(item)];
  IScanSourceSettings& settings = *m_wrapper->Settings();
  if (chosen.kind == IK_PaperSize) {
    const Qel::CSize whole = m_wrapper->Capabilities().GetMaxPaperSize();
    Qel::CRect area;
    if (chosen.id == PaperSizeWholeArea) {
      area = Qel::CRect(0, 0, whole.cx, whole.cy);
      settings.SetScanArea(area);
      settings.SetPaperSize(PaperSizeWholeArea);
    } else if (chosen.id == PaperSizeCustom) {
      area = settings.GetScanArea();
    } else {
      const Qel::CSize size = GetPaperSizeDimensions(chosen.id);
      area = Qel::CRect(0, 0, size.cx, size.cy);
      settings.SetScanArea(area);
      settings.SetPaperSize(chosen.id);
    }
    SetPreviewFromArea(area);
    m_lastItem = item;
  } else if (chosen.kind == IK_CustomButton) {
    EditCustomSize();
  } else {
    setCurrentIndex(RowOfItem(m_lastItem));
  }
}

void CPaperSizeComboBox::EditCustomSize() {
  if (m_items.empty()) Qel::GenerateInternalError();
  IScanSourceSettings& settings = *m_wrapper->Settings();
  const Qel::CRect current = settings.GetScanArea();
  const Qel::CSize whole = m_wrapper->Capabilities().GetMaxPaperSize();
  CCustomPaperSizeDialog dialog(current.Width(), current.Height(), whole.cx, whole.cy);
  if (dialog.DoModal(window()) != Qel::IDOK) {
    // The dialog's own entry is the current row by now, so cancelling selects the row that fits
    // the unchanged area.
    SelectPaperSize(MatchPaperSize({current.Width(), current.Height()}));
    return;
  }
  const Qel::CSize entered(dialog.GetWidth(), dialog.GetHeight());
  const int id = MatchPaperSize(entered);
  SelectPaperSize(id);
  Qel::CPoint origin(0, 0);
  // Asked before SetPaperSize below changes the answer: an area that was already custom keeps its
  // corner, while others start at 0, 0.
  if (settings.GetPaperSize() == PaperSizeCustom) origin = Qel::CPoint(current.left, current.top);
  const Qel::CSize size = IsStandardPaperSize(id) ? GetPaperSizeDimensions(id) : entered;
  Qel::CRect area(origin.x, origin.y, origin.x + size.cx, origin.y + size.cy);
  // Kept inside the whole area, its size unchanged where it fits.
  if (area.right > whole.cx) area = Qel::CRect(std::max(0, whole.cx - size.cx), area.top, whole.cx, area.bottom);
  // With a whole height of 14000, a size of 11000 at top 5000 would end at 16000 and moves up to
  // 3000. A size larger than the whole area starts at 0 and is cut; a match can cause that, as the
  // table's size may be up to 4 thousandths longer than what was typed.
  if (area.bottom > whole.cy) area = Qel::CRect(area.left, std::max(0, whole.cy - size.cy), area.right, whole.cy);
  settings.SetPaperSize(id);
  settings.SetScanArea(area);
  SetPreviewFromArea(area);
}

// ---------------------------------------------------------------------------------------------- edits and combos
// (ScanControls.h; kept in this unit, which already holds the edits' character rules)

namespace PaperSizesLocal {

// The icon of a balloon: none, information, warning, error.
QIcon BalloonIcon(const QWidget* widget, int icon) {
  switch (icon) {
  case CBallonEdit::TI_Info:
    return widget->style()->standardIcon(QStyle::SP_MessageBoxInformation);
  case CBallonEdit::TI_Warning:
    return widget->style()->standardIcon(QStyle::SP_MessageBoxWarning);
  case CBallonEdit::TI_Error:
    return widget->style()->standardIcon(QStyle::SP_MessageBoxCritical);
  default:
    return QIcon();
  }
}

// Draws the rows of a CCustomComboBoxExt's list (separators as an etched line).
class CInkItemDelegate : public QStyledItemDelegate {
public:
  explicit CInkItemDelegate(CCustomComboBoxExt* combo) : QStyledItemDelegate(combo), m_combo(combo) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (IsSeparator(index)) return QSize(option.rect.width(), 5);
    const QString text = index.data(Qt::DisplayRole).toString();
    // The height comes from the same measuring that DrawItem uses, so both agree on the space for
    // the letters.
    return QSize(QFontMetrics(m_combo->ItemFont()).horizontalAdvance(text) + 8, m_combo->MeasureItem(index.row()));
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (IsSeparator(index)) {
      painter->fillRect(option.rect, option.palette.brush(QPalette::Base));
      // An etched line 5 pixels inside each side, at half the row's height.
      const int y = option.rect.bottom() - option.rect.height() / 2 - (option.rect.height() > 3 ? 1 : 0);
      // In a row 5 pixels high that starts at 0, bottom is 4, so the dark line is drawn at 4 - 2 -
      // 1 = 1 and the light one at 2.
      painter->setPen(option.palette.color(QPalette::Dark));
      painter->drawLine(option.rect.left() + 5, y, option.rect.right() - 5, y);
      painter->setPen(option.palette.color(QPalette::Light));
      painter->drawLine(option.rect.left() + 5, y + 1, option.rect.right() - 5, y + 1);
      return;
    }
    m_combo->DrawItem(*painter, option.rect, index.row(), option.state & QStyle::State_Selected,
                      option.state & QStyle::State_HasFocus);
  }
  // QComboBox::insertSeparator marks its rows with this description, and Qt's own delegate tests
  // for the same word.
  static bool IsSeparator(const QModelIndex& index) {
    return index.data(Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
  }

private:
  CCustomComboBoxExt* m_combo;
};

}  // namespace PaperSizesLocal

CBallonEdit::CBallonEdit(QWidget* parent) : QLineEdit(parent) {
  // The edit gets no move event when the window around it moves, so the timer compares the
  // position ten times a second for as long as a balloon is shown.
  m_timer.setInterval(100);
  QObject::connect(&m_timer, &QTimer::timeout, this, [this] { CheckBalloon(); });
}

// The balloon is a window without a parent, so Qt does not delete it with the edit.
CBallonEdit::~CBallonEdit() { delete m_balloon; }

QRect CBallonEdit::ScreenRect() const { return QRect(mapToGlobal(QPoint(0, 0)), size()); }

void CBallonEdit::ShowBalloon(const QString& title, const QString& text, int icon) {
  if (!m_balloon) {
    m_balloon = new QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    m_balloon->setObjectName(QStringLiteral("balloon"));
    m_balloon->setFrameShape(QFrame::Box);
    m_balloon->setAutoFillBackground(true);
    m_balloon->setBackgroundRole(QPalette::ToolTipBase);
    m_balloon->setForegroundRole(QPalette::ToolTipText);
    auto* layout = new QHBoxLayout(m_balloon);
    layout->setContentsMargins(6, 4, 6, 4);
    auto* iconLabel = new QLabel(m_balloon);
    iconLabel->setObjectName(QStringLiteral("icon"));
    auto* textLabel = new QLabel(m_balloon);
    textLabel->setObjectName(QStringLiteral("text"));
    textLabel->setTextFormat(Qt::RichText);
    layout->addWidget(iconLabel);
    layout->addWidget(textLabel);
  }
  auto* iconLabel = m_balloon->findChild<QLabel*>(QStringLiteral("icon"));
  auto* textLabel = m_balloon->findChild<QLabel*>(QStringLiteral("text"));
  const QIcon shown = BalloonIcon(this, icon);
  iconLabel->setVisible(!shown.isNull());
  if (!shown.isNull()) iconLabel->setPixmap(shown.pixmap(16, 16));
  // The label reads rich text for the bold title, so title and text are escaped to keep a
  // character such as < visible as written.
  textLabel->setText(title.isEmpty()
                         ? text.toHtmlEscaped()
                         : QStringLiteral("<b>%1</b><br>%2").arg(title.toHtmlEscaped(), text.toHtmlEscaped()));
  m_balloon->adjustSize();
  m_balloon->move(mapToGlobal(rect().bottomLeft()));
  m_balloon->show();
  // Taken after the balloon is in place, as CheckBalloon hides it once the edit's position, size
  // or text differs from what is noted here.
  m_shownRect = ScreenRect();
  m_shownText = QLineEdit::text();
  if (!m_timer.isActive()) m_timer.start();
}

void CBallonEdit::HideBalloon() {
  m_timer.stop();
  if (m_balloon) m_balloon->hide();
}

bool CBallonEdit::IsBalloonShown() const { return m_balloon && m_balloon->isVisible(); }

QWidget* CBallonEdit::Balloon() const { return IsBalloonShown() ? m_balloon.data() : nullptr; }

void CBallonEdit::CheckBalloon() {
  if (!m_balloon) return m_timer.stop();
  // The balloon points at the edit as it was: a move of the window or another text takes it away.
  if (ScreenRect() != m_shownRect || QLineEdit::text() != m_shownText) HideBalloon();
}

void CBallonEdit::focusOutEvent(QFocusEvent* event) {
  HideBalloon();
  QLineEdit::focusOutEvent(event);
}

void CBallonEdit::hideEvent(QHideEvent* event) {
  HideBalloon();
  QLineEdit::hideEvent(event);
}

CSpecialEdit::CSpecialEdit(QWidget* parent) : CBallonEdit(parent) {}

void CSpecialEdit::SetAllowedChars(const QString& allowed, const QString& balloonText, const QString& balloonTitle,
                                   int icon) {
  m_allowed = allowed;
  m_balloonText = balloonText;
  m_balloonTitle = balloonTitle;
  m_icon = icon;
}

bool CSpecialEdit::IsAllowed(const QString& text) const {
  if (m_allowed.isEmpty()) return true;
  return std::all_of(text.begin(), text.end(), [this](QChar c) { return m_allowed.contains(c); });
}

// Lets QLineEdit apply the input first and then compares the result with the state noted before.
// Input with a forbidden character is undone whole and not filtered: pasting "12a" into a number
// edit adds nothing.
bool CSpecialEdit::event(QEvent* event) {
  // Every way text comes in from the user: keys (and the paste key), the input method, the context menu's paste,
  // the middle button's paste of the selection, a drop.
  switch (event->type()) {
  case QEvent::KeyPress:
  case QEvent::InputMethod:
  case QEvent::ContextMenu:
  case QEvent::MouseButtonRelease:
  case QEvent::Drop:
    break;
  default:
    return CBallonEdit::event(event);
  }
  if (m_allowed.isEmpty()) return CBallonEdit::event(event);
  const QString before = QLineEdit::text();
  const int cursor = cursorPosition();
  const int selectionFrom = selectionStart();
  const int selectionLength = int(selectedText().size());
  // Nothing of a refused text is ever drawn; drawing comes back however the input ends.
  setUpdatesEnabled(false);
  struct CRedraw {
    QWidget* widget;
    ~CRedraw() {
      widget->setUpdatesEnabled(true);
      widget->update();
    }
  } redraw{this};
  const bool handled = CBallonEdit::event(event);
  // The text must have changed as well: moving the cursor in a text that held other characters
  // from the start raises no balloon.
  if (QLineEdit::text() != before && !IsAllowed(QLineEdit::text())) {
    setText(before);
    if (selectionFrom >= 0 && selectionLength > 0) {
      // A selection made backwards keeps its cursor at its start.
      if (cursor == selectionFrom)
        setSelection(selectionFrom + selectionLength, -selectionLength);
      else
        setSelection(selectionFrom, selectionLength);
    } else {
      setCursorPosition(cursor);
    }
    // Comes after setText, because the balloon remembers the text it was shown for; with the
    // refused text noted, the next timer tick would hide it.
    ShowBalloon(m_balloonTitle, m_balloonText, m_icon);
    QApplication::beep();
  }
  return handled;
}

CComboBoxExt::CComboBoxExt(const QString& text, QWidget* parent) : QComboBox(parent), m_text(text) {}

// A list without editing takes the first row that begins with the text, whatever its case: "let"
// selects "Letter". Without such a row nothing is selected.
void CComboBoxExt::SetWindowText(const QString& text) {
  if (isEditable()) return setEditText(text);
  for (int row = 0; row < count(); ++row) {
    if (itemText(row).startsWith(text, Qt::CaseInsensitive)) {
      setCurrentIndex(row);
      return;
    }
  }
  setCurrentIndex(-1);
}

QString CComboBoxExt::GetWindowText() const {
  if (isEditable()) return currentText();
  return currentIndex() >= 0 ? itemText(currentIndex()) : QString();
}

// bufferSize counts a closing zero, as in the Windows call of that name: "Letter" with 4 gives
// "Let" and returns 3. A size of 0 or 1 gives no text.
int CComboBoxExt::GetWindowText(QString& into, int bufferSize) const {
  into = GetWindowText().left(std::max(0, bufferSize - 1));
  return int(into.size());
}

int CComboBoxExt::GetWindowTextLength() const { return int(GetWindowText().size()); }

void CComboBoxExt::showPopup() {
  view()->setMinimumWidth(GetComboDroppedWidth(this));
  QComboBox::showPopup();
}

CCustomComboBoxExt::CCustomComboBoxExt(const QString& text, unsigned style, QWidget* parent)
    : CComboBoxExt(text, parent), m_style(style) {
  // CS_Ascent is a variant of CS_TallLetters and CS_Descent one of CS_Descender, so either without
  // its partner is refused as a mistake of the caller.
  if (((style & CS_Ascent) && !(style & CS_TallLetters)) || ((style & CS_Descent) && !(style & CS_Descender)))
    Qel::GenerateInternalError();
  setItemDelegate(new CInkItemDelegate(this));
}

void CCustomComboBoxExt::SetCustomText(const QString& text) {
  if (text == m_customText) return;
  m_customText = text;
  update();
}

void CCustomComboBoxExt::SetItemFont(const QFont& font) {
  m_font = font;
  m_hasFont = true;
  update();
}

QFont CCustomComboBoxExt::ItemFont() const { return m_hasFont ? m_font : font(); }

void CCustomComboBoxExt::SetWindowText(const QString& text) {
  // With CS_CustomText the field shows a text of its own, and setting it leaves the selected row
  // alone.
  if (m_style & CS_CustomText) return SetCustomText(text);
  CComboBoxExt::SetWindowText(text);
}

QString CCustomComboBoxExt::GetWindowText() const {
  return (m_style & CS_CustomText) ? m_customText : CComboBoxExt::GetWindowText();
}

int CCustomComboBoxExt::GetWindowTextLength() const { return int(GetWindowText().size()); }

int CCustomComboBoxExt::GetInkHeight(const QFont& font, const QString& text) {
  // Outlining the letters costs more than drawing the whole control, and every paint measures: the heights are
  // kept per font and text (a handful of fonts and three texts in a run).
  static std::mutex lock;
  static QHash<QString, int> heights;
  const QString key = font.key() + QLatin1Char('\n') + text;
  {
    // The lock is not held while outlining. Two threads may then measure the same text, and the
    // second insert just writes the same number again.
    std::lock_guard guard(lock);
    if (const auto found = heights.constFind(key); found != heights.constEnd()) return found.value();
  }
  QPainterPath path;
  path.addText(0, 0, font, text);
  const QRectF box = path.boundingRect();
  const int height = box.isEmpty() ? 0 : int(std::ceil(box.bottom()) - std::floor(box.top()));
  std::lock_guard guard(lock);
  if (heights.size() >= 256) heights.clear();
  heights.insert(key, height);
  return height;
}

// Adds the part above the baseline, the part below it and the padding. With ink heights of 7 for
// x, 10 for Ll and 10 for y, tall letters with descenders and padding give 10 + 3 + 2 = 15, and
// CS_HalfDescender makes that 10 + 1 + 2 = 13.
int CCustomComboBoxExt::GetItemTextHeight(const QFont& font, unsigned style) {
  const int base = GetInkHeight(font, QStringLiteral("x"));
  if (base == 0) return 0;
  const QFontMetrics metrics(font);
  int upper = base;
  if (style & CS_TallLetters) upper = (style & CS_Ascent) ? metrics.ascent() : GetInkHeight(font, QStringLiteral("Ll"));
  int lower = 0;
  if (style & CS_Descender)
    lower = (style & CS_Descent) ? metrics.descent() : GetInkHeight(font, QStringLiteral("y")) - base;
  if (style & CS_HalfDescender) lower /= 2;
  return upper + lower + ((style & CS_Padding) ? 2 : 0);
}

// Tells how far below the top of the measured block drawText must start. drawText puts the
// baseline one ascent lower, so with ink 10, padding 1 and ascent 14 the offset is -3 and the
// baseline lands at 11, right below the ink.
int CCustomComboBoxExt::GetItemTextOffset(const QFont& font, unsigned style) {
  const int padding = (style & CS_Padding) ? 1 : 0;
  if (style & CS_Ascent) return padding;
  const int ink = GetInkHeight(font, (style & CS_TallLetters) ? QStringLiteral("Ll") : QStringLiteral("x"));
  return ink + padding - QFontMetrics(font).ascent();
}

// The closed field is row -1 and keeps the control's style. List rows use the fixed flags when
// variable rows are on and CS_ListRows is not set.
unsigned CCustomComboBoxExt::RowStyle(int row) const {
  if (!m_variableRows || row < 0 || (m_style & CS_ListRows)) return m_style;
  return 0x1F;
}

int CCustomComboBoxExt::MeasureItem(int row) const { return GetItemTextHeight(ItemFont(), RowStyle(row)); }

// Serves both the closed field, as row -1 from paintEvent, and the list rows from the delegate.
// Disabled colours win over the selection.
void CCustomComboBoxExt::DrawItem(QPainter& painter, const QRect& rect, int row, bool selected, bool focused) const {
  const unsigned rowStyle = RowStyle(row);
  const QFont font = ItemFont();
  const QPalette& colours = palette();
  QColor text = colours.color(QPalette::WindowText), back = colours.color(QPalette::Base);
  if (!isEnabled()) {
    text = colours.color(QPalette::Disabled, QPalette::WindowText);
    back = colours.color(QPalette::Button);
  } else if (selected) {
    text = colours.color(QPalette::HighlightedText);
    back = colours.color(QPalette::Highlight);
  }
  painter.save();
  painter.fillRect(rect, back);
  const QRect inner = rect.adjusted(2, 0, -2, 0);
  const int height = GetItemTextHeight(font, rowStyle);
  if (height == 0) {
    // A font without ink for "x" cannot be placed: the control is drawn again whole.
    const_cast<CCustomComboBoxExt*>(this)->update();
    // An early return needs its own restore(), or the painter would go back to the delegate's
    // caller with an unmatched save().
    painter.restore();
    return;
  }
  const QString shown = row < 0 ? GetWindowText() : itemText(row);
  // Centres the measured block: in a row 20 high with height 15 and offset -3, the text starts at
  // 2 - 3 = -1, and letters 10 high with an ascent of 14 stand from 3 to 13.
  const int top = inner.top() + (inner.height() - height) / 2 + GetItemTextOffset(font, rowStyle);
  painter.setFont(font);
  painter.setPen(text);
  const QFontMetrics metrics(font);
  painter.drawText(QRect(inner.left(), top, inner.width(), metrics.height()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   metrics.elidedText(shown, Qt::ElideRight, inner.width()));
  if (focused && row >= 0 && view()->isVisible()) {
    QStyleOptionFocusRect option;
    option.rect = inner;
    option.backgroundColor = back;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
  painter.restore();
}

void CCustomComboBoxExt::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText.clear();
  option.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  // Highlighted while the control has the focus and its list is closed; with the list open, the
  // highlight is left to the rows there.
  DrawItem(painter, field, -1, hasFocus() && !view()->isVisible(), false);
}

// Uses the combo's font when none is given. A longest text of 120 pixels gives 125, a list with
// more rows than it shows at once adds the scroll bar, and two fifths of the screen are the limit,
// which is 768 on a screen 1920 wide.
int GetComboDroppedWidth(const QComboBox* combo, const QFont* font) {
  if (!combo) Qel::GenerateInternalError();
  const QFontMetrics metrics(font ? *font : combo->font());
  // Two borders and three pixels.
  const int margin = 2 * 1 + 3;
  int widest = 0;
  for (int row = 0; row < combo->count(); ++row)
    widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(row)));
  int width = widest + margin;
  if (combo->count() > combo->maxVisibleItems()) width += combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const QScreen* screen = combo->screen() ? combo->screen() : QGuiApplication::primaryScreen();
  const int limit = screen ? screen->geometry().width() * 2 / 5 : width;
  return std::min(width, limit);
}
