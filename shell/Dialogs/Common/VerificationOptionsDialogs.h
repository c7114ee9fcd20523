#pragma once
// The options of the verification windows: the surrounding area and contrast of the cells (with a preview), the
// colours of group verification cells, and the fonts, colours and character choice of field verification. They
// edit the verification records of the view settings, which are saved with them at exit, and the size of the
// surrounding area, which is a setting of its own, taken by the next verification session.

#include "EngineVerification.h"
#include "Views/VerificationObjectControl.h"
#include "WexDialog.h"

#include <QPushButton>
#include <memory>
#include <vector>

class QComboBox;

// The size of the area shown around each verification object, in percent of the object's smaller side.
int GetDefaultIncrement();
void SetDefaultIncrement(int increment);

void FillFontNameCombo(QComboBox* combo);
void FillFontSizeCombo(QComboBox* combo);

// A button that shows a colour and lets the user choose another.
class CColourButton : public QPushButton {
  Q_OBJECT
public:
  explicit CColourButton(QWidget* parent = nullptr);
  // 0x00BBGGRR, as the records keep colours.
  void SetColor(uint32_t color);
  uint32_t GetColor() const { return m_color; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  uint32_t m_color = 0;
};

// A sample cell: a character with some paper around it, for the preview.
class CVerificationObjectPreview : public FormsController::IGroupVerificationObject {
public:
  CVerificationObjectPreview();
  int GetVerifyState() override { return FormsController::VS_Initial; }
  QImage GetSymbolImage() override { return m_image; }
  Qel::CRect GetSymbolRect() override { return Qel::CRect(80, 80, 112, 112); }
  // Never asked by the preview's drawing.
  Qel::CPtr<FormsController::IDocument> GetDocument() override;
  int64_t GetFieldId() override;
  Qel::CUnicodeString GetFieldName() override;
  Qel::CUnicodeString GetText() override;
  void SetText(const Qel::CUnicodeString&) override;
  void SetVerifyState(int) override;
  Qel::CPtr<FormsController::IPage> GetPage() override;
  Qel::CRect GetRegionRect() override;
  Qel::CRect GetSurroundingRect() override;
  QImage GetImageBitmap() override;
  Qel::CUnicodeString GetDocumentText1() override;
  Qel::CUnicodeString GetDocumentText2() override;
  Qel::CUnicodeString GetDocumentText3() override;
  Qel::CRect GetSymbolRectAtScale(double) override;
  char16_t GetCharacter() override;
  void SetCharacter(char16_t) override;
  Qel::CRect GetCharRect() override;

private:
  QImage m_image;
};

// Draws the sample cell with the chosen surrounding area and contrast.
class CPreviewControl : public QWidget {
  Q_OBJECT
public:
  // owner: the window the cell belongs to.
  explicit CPreviewControl(Wex::CWindow* owner);
  // The cell's rectangle for the surrounding area (percent) in a client area of the size.
  static Qel::CRect CellRect(const Qel::CRect& symbol, int increment, QSize client);
  // What the last paint drew the cell into.
  const Qel::CRect& LastCellRect() const { return m_cellRect; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Wex::CWindow* m_owner;
  Qel::CPtr<CVerificationObjectPreview> m_previewObject;
  Qel::CRect m_cellRect;
};

class CVerificationViewOptionsPage : public Wex::CPropertyPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_PREVIEW = 2088, IDC_CONTRAST = 1515, IDC_SURROUNDING_AREA = 1540 };
  CVerificationViewOptionsPage();
  CPreviewControl* Preview() const { return m_preview; }

  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  void OnReset() override;
  // At OK: a new surrounding area is only taken by the next verification session, which the user is told.
  void TellOfNextSession();
  // A new surrounding area or contrast: both are taken at once and the preview redrawn.
  void OnValuesChanged();

private:
  CPreviewControl* m_preview = nullptr;
  int m_initialIncrement;
  int m_initialContrast;
};

class CVerificationViewFieldOptionsPage : public Wex::CPropertyPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_GOTO_FIRST_UNCERTAIN = 2107, IDC_SELECT_ALL = 2089 };
  CVerificationViewFieldOptionsPage();
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  // Written at OK only: leaving the page keeps its values on the page.
  bool OnKillActive() override { return ValidateData(); }
  bool OnApply() override;

private:
  void OnGotoFirstUncertain();
  bool m_gotoFirstUncertain;
};

// A page with colour buttons over record values.
class CVerificationColorsPageBase : public Wex::CPropertyPage {
public:
  struct CColorEntry {
    Wex::UINT button;
    uint32_t* value;
  };
  CVerificationColorsPageBase(const char* templateKey, std::vector<CColorEntry> colors);
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  // Written at OK only: leaving the page keeps its values on the page.
  bool OnKillActive() override { return ValidateData(); }
  bool OnApply() override;
  CColourButton* Button(Wex::UINT id) const;

protected:
  std::vector<CColorEntry> m_colors;
  std::vector<CColourButton*> m_colorButtons;
};

class CGroupVerificationColorsPage : public CVerificationColorsPageBase {
public:
  CGroupVerificationColorsPage();
};

class CFieldVerificationFontsPage : public CVerificationColorsPageBase {
public:
  enum : Wex::UINT { IDC_CONTRAST = 1970 };
  struct CFontEntry {
    Wex::UINT nameCombo;
    Qel::CUnicodeString* name;
    Wex::UINT sizeCombo;
    int* size;
  };
  CFieldVerificationFontsPage();
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  const std::vector<CFontEntry>& Fonts() const { return m_fonts; }

private:
  std::vector<CFontEntry> m_fonts;
};

class CVerificationOptionsDialog : public Wex::CPropertySheet {
public:
  explicit CVerificationOptionsDialog(Wex::HWND parent = nullptr);
  CVerificationViewOptionsPage& ViewPage() { return m_view; }
  CGroupVerificationColorsPage& ColorsPage() { return m_colors; }
  int DoModal() { return CPropertySheet::DoModal(m_parent); }
  void OnOK() override;

private:
  Wex::HWND m_parent;
  CVerificationViewOptionsPage m_view;
  CGroupVerificationColorsPage m_colors;
};

class CFieldVerificationOptionsDialog : public Wex::CPropertySheet {
public:
  explicit CFieldVerificationOptionsDialog(Wex::HWND parent = nullptr);
  CVerificationViewOptionsPage& ViewPage() { return m_view; }
  CFieldVerificationFontsPage& FontsPage() { return m_fonts; }
  CVerificationViewFieldOptionsPage& FieldPage() { return m_field; }
  int DoModal() { return CPropertySheet::DoModal(m_parent); }
  void OnOK() override;

private:
  Wex::HWND m_parent;
  CVerificationViewOptionsPage m_view;
  CFieldVerificationFontsPage m_fonts;
  CVerificationViewFieldOptionsPage m_field;
};
