/*
 * Builds the option sheets for verification: property pages that edit the verification settings,
 * the stored cell increment, and the colours and fonts used in the windows. The view page stores
 * each change at once, because its preview paints from the stored values and not from the
 * controls; cancelling therefore has to put the old values back. The colour and font pages instead
 * work through tables that pair a control id with the address of a setting, and write those
 * settings only when the page is saved. In each page the controls are filled or replaced before
 * the base OnInitDialog runs. Both sheets start with the view page and let it announce a changed
 * increment before they close.
 */
#include "Dialogs/Common/VerificationOptionsDialogs.h"

#include "Services/VerificationSettingsAccess.h"

#include "QelMessage.h"
#include "QelSetup.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QPainter>
#include <QSlider>
#include <algorithm>

using namespace Wex;

// The increment lives in the setup and not in the VerificationSettings object, so the view page
// and the preview each read it through this function. It is 0 when nothing has been stored.
int GetDefaultIncrement() { return Qel::CSetup<int>("Shell\\Verification", "DefaultIncrement", 0).Get(); }
void SetDefaultIncrement(int increment) {
  Qel::CSetup<int>("Shell\\Verification", "DefaultIncrement", 0).Set(increment);
}

void FillFontNameCombo(QComboBox* combo) {
  // Sorting first puts equal names next to each other, which the duplicate pass relies on. That
  // pass runs from the end so that removing an entry does not shift those still to be compared.
  QStringList names = QFontDatabase::families();
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
  // A family the system offers under several scripts or foundries is listed once.
  for (qsizetype i = names.size() - 1; i > 0; --i)
    if (names[i] == names[i - 1]) names.removeAt(i);
  combo->clear();
  combo->addItems(names);
}

void FillFontSizeCombo(QComboBox* combo) {
  combo->clear();
  // The size is stored as item data as well as text, because CFieldVerificationFontsPage finds and
  // reads sizes through the data.
  for (int size : {8, 9, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36}) combo->addItem(QString::number(size), size);
}

// ---------------------------------------------------------------------------------------------- colour button

CColourButton::CColourButton(QWidget* parent) : QPushButton(parent) {
  connect(this, &QPushButton::clicked, this, [this] {
    // A cancelled colour dialog returns an invalid colour, and the button then keeps its own. An
    // accepted colour changes only the button; the page copies it to the setting when it saves.
    const QColor chosen = QColorDialog::getColor(Qel::CCacheSetupColor::FromColorRef(m_color), this);
    if (chosen.isValid()) SetColor(Qel::CCacheSetupColor::ToColorRef(chosen));
  });
}

void CColourButton::SetColor(uint32_t color) {
  m_color = color;
  update();
}

void CColourButton::paintEvent(QPaintEvent* event) {
  // The base class paints the button first and the swatch goes over it, 6 pixels in from each
  // edge.
  QPushButton::paintEvent(event);
  QPainter painter(this);
  const QRect swatch = rect().adjusted(6, 6, -6, -6);
  painter.fillRect(swatch, Qel::CCacheSetupColor::FromColorRef(m_color));
  painter.setPen(palette().color(QPalette::WindowText));
  // A one-pixel outline covers one pixel more than the rectangle's width and height, so the
  // rectangle is reduced by 1 to stay on the swatch's edge.
  painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------------------------------------- preview object

CVerificationObjectPreview::CVerificationObjectPreview() : m_image(192, 192, QImage::Format_RGB32) {
  // Paper with a printed character in the symbol's square and some speckles around it.
  m_image.fill(Qt::white);
  QPainter painter(&m_image);
  QFont font(QStringLiteral("Arial"));
  // A size in pixels keeps the letters in proportion to the 32-pixel squares whatever the screen's
  // resolution is.
  font.setPixelSize(30);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QRect(80, 80, 32, 32), Qt::AlignCenter, QStringLiteral("A"));
  // The neighbours stand 40 pixels to either side of the middle letter, and the line runs below
  // it, so a larger surrounding area has something to show.
  painter.drawText(QRect(40, 80, 32, 32), Qt::AlignCenter, QStringLiteral("B"));
  painter.drawText(QRect(120, 80, 32, 32), Qt::AlignCenter, QStringLiteral("C"));
  painter.drawLine(20, 120, 172, 120);
}

// The preview has no document, field or page behind it, so the members from here to GetCharRect
// raise an internal error. If the drawing code comes to need one of them, it must get a real
// answer here first.
Qel::CPtr<FormsController::IDocument> CVerificationObjectPreview::GetDocument() { Qel::GenerateInternalError(); }
int64_t CVerificationObjectPreview::GetFieldId() { Qel::GenerateInternalError(); }
Qel::CUnicodeString CVerificationObjectPreview::GetFieldName() { Qel::GenerateInternalError(); }
Qel::CUnicodeString CVerificationObjectPreview::GetText() { Qel::GenerateInternalError(); }
void CVerificationObjectPreview::SetText(const Qel::CUnicodeString&) { Qel::GenerateInternalError(); }
void CVerificationObjectPreview::SetVerifyState(int) { Qel::GenerateInternalError(); }
Qel::CPtr<FormsController::IPage> CVerificationObjectPreview::GetPage() { Qel::GenerateInternalError(); }
Qel::CRect CVerificationObjectPreview::GetRegionRect() { Qel::GenerateInternalError(); }
Qel::CRect CVerificationObjectPreview::GetSurroundingRect() { Qel::GenerateInternalError(); }
QImage CVerificationObjectPreview::GetImageBitmap() { Qel::GenerateInternalError(); }
Qel::CUnicodeString CVerificationObjectPreview::GetDocumentText1() { Qel::GenerateInternalError(); }
Qel::CUnicodeString CVerificationObjectPreview::GetDocumentText2() { Qel::GenerateInternalError(); }
Qel::CUnicodeString CVerificationObjectPreview::GetDocumentText3() { Qel::GenerateInternalError(); }
Qel::CRect CVerificationObjectPreview::GetSymbolRectAtScale(double) { Qel::GenerateInternalError(); }
char16_t CVerificationObjectPreview::GetCharacter() { Qel::GenerateInternalError(); }
void CVerificationObjectPreview::SetCharacter(char16_t) { Qel::GenerateInternalError(); }
Qel::CRect CVerificationObjectPreview::GetCharRect() { Qel::GenerateInternalError(); }

// ---------------------------------------------------------------------------------------------- preview

CPreviewControl::CPreviewControl(Wex::CWindow* owner)
    : m_owner(owner), m_previewObject(Qel::MakeObject<CVerificationObjectPreview>()) {
  // Qt does not clear the background of a widget with this attribute, so paintEvent must cover
  // every pixel. It does so by drawing a buffer of the widget's full size.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Grows the symbol's rectangle by a percentage of its shorter side, half on each side, and centres
// it in the client area. With increment 50, a symbol from 80 to 112 both ways grows by 8 to
// 72..120; in a 300 by 200 client it moves by 54 and 4, to 126..174 across and 76..124 down.
// Increment 0 only centres it.
Qel::CRect CPreviewControl::CellRect(const Qel::CRect& symbol, int increment, QSize client) {
  Qel::CRect cell = symbol;
  const int grow = (increment * std::min(symbol.Width(), symbol.Height()) / 100) / 2;
  cell.InflateRect(grow, grow);
  const Qel::CPoint centre = cell.CenterPoint();
  cell.OffsetRect(client.width() / 2 - centre.x, client.height() / 2 - centre.y);
  return cell;
}

void CPreviewControl::paintEvent(QPaintEvent*) {
  CVerificationObjectControl control;
  // The control is laid out afresh at each paint and the increment is read again below, so a plain
  // update() is enough to show a changed setting.
  control.Layout(m_previewObject.Get(), m_owner, Qel::rational(1));
  QImage buffer(size(), QImage::Format_RGB32);
  buffer.fill(Qt::white);
  m_cellRect = CellRect(m_previewObject->GetSymbolRect(), GetDefaultIncrement(), size());
  control.SetRect(m_cellRect);
  {
    // The inner block ends this painter before the buffer is drawn on the widget.
    QPainter painter(&buffer);
    control.Draw(painter, false);
  }
  QPainter(this).drawImage(0, 0, buffer);
}

// ---------------------------------------------------------------------------------------------- view options

WEX_MESSAGE_MAP(CVerificationViewOptionsPage, CPropertyPage, {})

CVerificationViewOptionsPage::CVerificationViewOptionsPage()
    : CPropertyPage("IDD_SH_VERIFICATION_VIEW_OPTIONS"),
      m_initialIncrement(GetDefaultIncrement()),
      m_initialContrast(VerificationSettings().SurroundingAreaContrast) {}

bool CVerificationViewOptionsPage::OnInitDialog() {
  QWidget* standIn = GetDlgItem(IDC_PREVIEW);
  auto* slider = qobject_cast<QSlider*>(GetDlgItem(IDC_CONTRAST));
  auto* area = qobject_cast<QComboBox*>(GetDlgItem(IDC_SURROUNDING_AREA));
  if (!standIn || !slider || !area) Qel::GenerateInternalError();
  m_preview = new CPreviewControl(this);
  ReplaceTemplateStandIn(standIn, m_preview);
  slider->setRange(0, 10);
  area->clear();
  // The item data is the increment that CellRect takes: 100 turns a 32 by 32 symbol into a 64 by
  // 64 cell, 200 into 96 by 96.
  static const struct {
    const char* text;
    int value;
  } areas[] = {{"MSG_SH_SURROUNDING_AREA_NONE", 0},
               {"MSG_SH_SURROUNDING_AREA_SMALL", 50},
               {"MSG_SH_SURROUNDING_AREA_MEDIUM", 100},
               {"MSG_SH_SURROUNDING_AREA_LARGE", 150},
               {"MSG_SH_SURROUNDING_AREA_MAXIMUM", 200}};
  for (const auto& choice : areas) area->addItem(Qel::GetMessageText(choice.text).Q(), choice.value);
  const bool result = CPropertyPage::OnInitDialog();
  // The signals are connected last. Adding the first item to an empty combo box already changes
  // its current index, and an earlier connection would have saved that as the user's choice.
  QObject::connect(slider, &QSlider::valueChanged, slider, [this] { OnValuesChanged(); });
  QObject::connect(area, &QComboBox::currentIndexChanged, area, [this] { OnValuesChanged(); });
  return result;
}

void CVerificationViewOptionsPage::DoDataExchange(CDataExchange& dx) {
  auto* slider = qobject_cast<QSlider*>(dx.PrepareCtrl(IDC_CONTRAST));
  if (!slider) Qel::GenerateInternalError();
  int& contrast = VerificationSettings().SurroundingAreaContrast;
  if (dx.IsLoading()) {
    // Without the blocker, setValue would run OnValuesChanged in the middle of loading and save
    // the combo box before it has received its stored value.
    const QSignalBlocker blocker(slider);
    slider->setValue(contrast);
  } else if (dx.IsSaving()) {
    contrast = slider->value();
  }
  std::intptr_t increment = GetDefaultIncrement();
  {
    const QSignalBlocker blocker(GetDlgItem(IDC_SURROUNDING_AREA));
    dx.ListData(IDC_SURROUNDING_AREA, increment);
  }
  // A negative value is not stored, so the setup keeps the increment it had.
  if (dx.IsSaving() && increment >= 0) SetDefaultIncrement(int(increment));
}

// Saving comes first because the preview reads the stored increment when it repaints. The settings
// therefore change while the page is still open, and OnReset undoes that.
void CVerificationViewOptionsPage::OnValuesChanged() {
  SaveData();
  UpdateControls();
  if (m_preview) m_preview->update();
}

void CVerificationViewOptionsPage::DoUpdateUI() {
  auto* area = qobject_cast<QComboBox*>(GetDlgItem(IDC_SURROUNDING_AREA));
  // With no surrounding area there is nothing for the contrast to act on. A combo box without a
  // current item also gives 0 here and disables the slider.
  if (HWND slider = GetDlgItem(IDC_CONTRAST)) slider->setEnabled(area && area->currentData().toInt() != 0);
}

void CVerificationViewOptionsPage::TellOfNextSession() {
  // The comparison is with the value read when the page was constructed, so changing the area and
  // then choosing the old one again gives no message.
  if (GetDefaultIncrement() != m_initialIncrement)
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_ADJACENT_AREA_WILL_BE_USED_NEXT_SESSION"),
                     Qel::MB_OK | Qel::MB_ICONINFORMATION, {}, GetSafeHwnd());
}

// Restores the values taken at construction, since OnValuesChanged has already overwritten the
// stored ones. The controls are not touched.
void CVerificationViewOptionsPage::OnReset() {
  SetDefaultIncrement(m_initialIncrement);
  VerificationSettings().SurroundingAreaContrast = m_initialContrast;
}

// ---------------------------------------------------------------------------------------------- field options

WEX_MESSAGE_MAP(CVerificationViewFieldOptionsPage, CPropertyPage,
                {MapControl(BN_CLICKED, CVerificationViewFieldOptionsPage::IDC_GOTO_FIRST_UNCERTAIN,
                            &CVerificationViewFieldOptionsPage::OnGotoFirstUncertain),
                 MapControl(BN_CLICKED, CVerificationViewFieldOptionsPage::IDC_SELECT_ALL,
                            &CVerificationViewFieldOptionsPage::UpdateControls)})

CVerificationViewFieldOptionsPage::CVerificationViewFieldOptionsPage()
    : CPropertyPage("IDD_SH_VERIFICATION_VIEW_FIELD_OPTIONS"),
      m_gotoFirstUncertain(VerificationSettings().GotoFirstUncertainChar) {}

void CVerificationViewFieldOptionsPage::DoDataExchange(CDataExchange& dx) {
  CVerificationShellSettings& settings = VerificationSettings();
  dx.Check(IDC_GOTO_FIRST_UNCERTAIN, settings.GotoFirstUncertainChar);
  dx.Check(IDC_SELECT_ALL, settings.SelectAllChars);
}

// The member remembers the user's choice apart from the check box, which DoUpdateUI clears while
// everything is to be selected. Toggling stays in step because the box is disabled whenever it may
// differ from the member.
void CVerificationViewFieldOptionsPage::OnGotoFirstUncertain() { m_gotoFirstUncertain = !m_gotoFirstUncertain; }

void CVerificationViewFieldOptionsPage::DoUpdateUI() {
  const bool all = IsDlgButtonChecked(IDC_SELECT_ALL) == BST_CHECKED;
  if (HWND first = GetDlgItem(IDC_GOTO_FIRST_UNCERTAIN)) first->setEnabled(!all);
  // If the choice is on and "select all" gets ticked, the box is cleared and disabled; unticking
  // it brings the tick back from the member.
  CheckDlgButton(IDC_GOTO_FIRST_UNCERTAIN, m_gotoFirstUncertain && !all ? BST_CHECKED : BST_UNCHECKED);
}

// The base class is asked only if the data could be saved; a failed save makes the whole call
// fail.
bool CVerificationViewFieldOptionsPage::OnApply() { return SaveData() && CPropertyPage::OnApply(); }

// ---------------------------------------------------------------------------------------------- colours, fonts

CVerificationColorsPageBase::CVerificationColorsPageBase(const char* templateKey, std::vector<CColorEntry> colors)
    : CPropertyPage(templateKey), m_colors(std::move(colors)) {}

bool CVerificationColorsPageBase::OnInitDialog() {
  for (const CColorEntry& entry : m_colors) {
    QWidget* standIn = GetDlgItem(entry.button);
    if (!standIn) Qel::GenerateInternalError();
    auto* button = new CColourButton;
    // The replacement must come before the base OnInitDialog, because DoDataExchange raises an
    // internal error for an entry whose control is not a CColourButton.
    ReplaceTemplateStandIn(standIn, button);
    m_colorButtons.push_back(button);
  }
  return CPropertyPage::OnInitDialog();
}

CColourButton* CVerificationColorsPageBase::Button(UINT id) const {
  return qobject_cast<CColourButton*>(GetDlgItem(id));
}

void CVerificationColorsPageBase::DoDataExchange(CDataExchange& dx) {
  // Each entry points straight at a setting, so saving here changes the shared settings. Picking a
  // colour alone does not.
  for (const CColorEntry& entry : m_colors) {
    CColourButton* button = Button(entry.button);
    if (!button) Qel::GenerateInternalError();
    if (dx.IsLoading())
      button->SetColor(*entry.value);
    else if (dx.IsSaving())
      *entry.value = button->GetColor();
  }
}

bool CVerificationColorsPageBase::OnApply() { return SaveData() && CPropertyPage::OnApply(); }

// The table holds addresses inside the shared settings objects, which must outlive the page.
// FieldsBackColor is also edited by CFieldVerificationFontsPage, so both pages change the same
// value.
CGroupVerificationColorsPage::CGroupVerificationColorsPage()
    : CVerificationColorsPageBase("IDD_SH_GROUP_VERIFICATION_OPTIONS",
                                  {{2157, &VerificationColors().InitialObjectColor},
                                   {2156, &VerificationColors().RejectedObjectColor},
                                   {2155, &VerificationColors().ConfirmedObjectColor},
                                   {2154, &VerificationColors().DeletedObjectColor},
                                   {1842, &VerificationSettings().FieldsBackColor}}) {}

// Each font entry joins a name combo box and a size combo box with the two settings they edit;
// OnInitDialog and DoDataExchange walk the same table, so a further font needs only a new entry.
CFieldVerificationFontsPage::CFieldVerificationFontsPage()
    : CVerificationColorsPageBase("IDD_SH_FIELD_VERIFICATION_OPTIONS",
                                  {{1969, &VerificationSettings().FieldsTextColor},
                                   {1841, &VerificationSettings().FieldsSelCharBackColor},
                                   {1839, &VerificationSettings().FieldsBackColor},
                                   {1840, &VerificationSettings().FieldsErrorTextColor}}),
      m_fonts{{1967, &VerificationSettings().SymbolsFontName, 1968, &VerificationSettings().SymbolsFontSize},
              {1646, &VerificationSettings().RecognizedFontName, 1648, &VerificationSettings().RecognizedFontSize},
              {1650, &VerificationSettings().ErrorFontName, 1649, &VerificationSettings().ErrorFontSize}} {}

bool CFieldVerificationFontsPage::OnInitDialog() {
  auto* slider = qobject_cast<QSlider*>(GetDlgItem(IDC_CONTRAST));
  if (!slider) Qel::GenerateInternalError();
  slider->setRange(0, 10);
  for (const CFontEntry& font : m_fonts) {
    auto* names = qobject_cast<QComboBox*>(GetDlgItem(font.nameCombo));
    auto* sizes = qobject_cast<QComboBox*>(GetDlgItem(font.sizeCombo));
    if (!names || !sizes) Qel::GenerateInternalError();
    // The lists are filled before the base OnInitDialog, since loading can select only names and
    // sizes that are already there.
    FillFontNameCombo(names);
    FillFontSizeCombo(sizes);
  }
  return CVerificationColorsPageBase::OnInitDialog();
}

void CFieldVerificationFontsPage::DoDataExchange(CDataExchange& dx) {
  for (const CFontEntry& font : m_fonts) {
    auto* names = qobject_cast<QComboBox*>(dx.PrepareCtrl(font.nameCombo));
    auto* sizes = qobject_cast<QComboBox*>(dx.PrepareCtrl(font.sizeCombo));
    if (dx.IsLoading()) {
      // A value missing from the list gives index -1, which leaves the combo box without a
      // selection. A stored size of 11, for example, selects nothing and is still 11 after saving.
      names->setCurrentIndex(names->findText(font.name->Q()));
      sizes->setCurrentIndex(sizes->findData(*font.size));
    } else if (dx.IsSaving()) {
      // A face or size the lists do not hold is kept as it was.
      if (names->currentIndex() >= 0) *font.name = names->currentText();
      if (sizes->currentIndex() >= 0) *font.size = sizes->currentData().toInt();
    }
  }
  auto* slider = qobject_cast<QSlider*>(dx.PrepareCtrl(IDC_CONTRAST));
  if (dx.IsLoading())
    slider->setValue(VerificationSettings().VerifyFieldsContrast);
  else if (dx.IsSaving())
    VerificationSettings().VerifyFieldsContrast = slider->value();
  // The colour buttons are exchanged by the base class, so this call is needed for loading and
  // saving alike.
  CVerificationColorsPageBase::DoDataExchange(dx);
}

// ---------------------------------------------------------------------------------------------- sheets

CVerificationOptionsDialog::CVerificationOptionsDialog(HWND parent)
    : CPropertySheet(Qel::GetMessageText("MSG_SH_VERIFICATION_OPTIONS")), m_parent(parent) {
  AddPage(&m_view);
  AddPage(&m_colors);
}

void CVerificationOptionsDialog::OnOK() {
  // The question of a changed increment can be settled before the base class handles OK, because
  // the view page has stored each change as it was made.
  m_view.TellOfNextSession();
  CPropertySheet::OnOK();
}

CFieldVerificationOptionsDialog::CFieldVerificationOptionsDialog(HWND parent)
    : CPropertySheet(Qel::GetMessageText("MSG_SH_VERIFICATION_OPTIONS")), m_parent(parent) {
  // The pages are members of the sheet, which passes only their addresses, and they are added in
  // the order view, fonts, field.
  AddPage(&m_view);
  AddPage(&m_fonts);
  AddPage(&m_field);
}

void CFieldVerificationOptionsDialog::OnOK() {
  m_view.TellOfNextSession();
  CPropertySheet::OnOK();
}
