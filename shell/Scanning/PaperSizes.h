#pragma once
// Paper sizes of the scan dialog: the table of standard sizes, matching a size back to its id, the list that
// offers them, and the dialog in which a custom size is typed in millimetres or inches.

#include "Scanning/ScanControls.h"
#include "ScanManager.h"
#include "WexDialog.h"

#include "QelContainers.h"
#include "QelGeometry.h"
#include "QelString.h"

#include <QComboBox>

class CScanWrapper;
class CPreview;
class QLineEdit;

class CSpecialEdit;
class CCustomComboBoxExt;

// Puts an edit that takes only the allowed characters in the place of the template's edit: anything else never gets
// in, and the edit beeps and shows a balloon at its bottom-left corner naming what it takes. The text, length limit
// and tab order of the template's edit are kept.
CSpecialEdit* MakeNumberEdit(QLineEdit* standIn, const QString& allowed);

// Display text of a paper id (1 the whole area, 65535 the custom area, a standard id its name); another id is an
// internal error.
Qel::CUnicodeString GetPaperSizeName(int id);
// Width and height in thousandths of an inch of a standard id; another id is an internal error.
Qel::CSize GetPaperSizeDimensions(int id);
bool IsStandardPaperSize(int id);
// The first standard size (in table order) within 4 thousandths of an inch in both directions, else 65535.
int MatchPaperSize(const Qel::CSize& size);
// The standard sizes a list offers, in list order, of those the source supports.
Qel::CArray<int> FilterStandardPaperSizes(const Qel::CArray<int>& supported);

// ---- the custom size's numbers
enum TMeasureUnit { MU_NotChosen = 0, MU_Millimetres = 1, MU_Inches = 2 };
double UnitsPerInch(int unit);
// The text shown for a length in thousandths of an inch: one decimal in millimetres, two in inches, rounded, but
// never above the maximum once read back (then cut instead).
QString FormatPaperLength(int thousandths, int unit, int maximum, QChar decimalPoint = QLatin1Char('.'));
// A typed length back in thousandths of an inch; an empty text is 0, a negative one 0; false for no number.
bool ParsePaperLength(const QString& text, int unit, int& thousandths, QChar decimalPoint = QLatin1Char('.'));
// The unit the locale measures in (millimetres unless it measures in inches).
int LocaleMeasureUnit();

class CCustomPaperSizeDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_HEIGHT = 2184, IDC_WIDTH = 2185, IDC_MILLIMETRES = 2186, IDC_INCHES = 2187 };
  CCustomPaperSizeDialog(int width, int height, int maxWidth, int maxHeight);
  int DoModal(Wex::HWND parent) { return CDialog::DoModal(parent); }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetUnit() const { return m_unit; }

  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;

private:
  void ShowSize();
  void OnUnitClicked(int unit);
  int m_width, m_height, m_maxWidth, m_maxHeight;
  int m_unit = MU_Millimetres;
  bool m_modified = false;
  QChar m_decimalPoint;
};

// The paper-size list of the scan dialog. Picking a size writes the paper id and the scan area into the wrapper's
// working settings and moves the preview's selection; the custom entry opens the custom-size dialog. The separator
// between the custom entry and the standard sizes is there only while the list is open.
class CPaperSizeComboBox : public CCustomComboBoxExt {
public:
  enum TItemKind { IK_PaperSize, IK_CustomButton, IK_Separator };
  struct CItem {
    TItemKind kind;
    int id;
  };
  explicit CPaperSizeComboBox(QWidget* parent = nullptr);
  void SetScanContext(CScanWrapper* wrapper, CPreview* preview);
  void SetPaperSizes(const Qel::CArray<int>& supported);
  void SelectPaperSize(int id);
  bool IsPaperSizeSelected() const;
  bool IsCustomButtonSelected() const;
  int GetSelectedPaperSize() const;
  const std::vector<CItem>& Items() const { return m_items; }
  // What picking row `row` of the closed list does (the user's choice, also for tests).
  void Choose(int row);

  void showPopup() override;
  void hidePopup() override;

private:
  void RebuildList(bool withSeparators);
  void EditCustomSize();
  void SetPreviewFromArea(const Qel::CRect& area);
  int RowOfItem(int item) const;
  std::vector<CItem> m_items;
  CScanWrapper* m_wrapper = nullptr;
  CPreview* m_preview = nullptr;
  int m_lastItem = -1;
  bool m_rebuilding = false;
};
