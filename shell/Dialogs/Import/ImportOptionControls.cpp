/*
 * Widgets for editing how imported images are separated into documents and preprocessed, with a
 * dialog for the barcode that marks a separator page. The constructor builds the controls,
 * connects them and loads the options into them; from then on the choices live in the widgets
 * until the owner calls Save. Separator settings are the exception: their dialogs write into the
 * grouping options when accepted, without waiting for Save. UpdateControls derives the enabled
 * states from the current ticks and from whether separation is allowed at all.
 */
#include "Dialogs/Import/ImportOptionControls.h"

#include "Dialogs/Common/EmptyPageSettingsDialog.h"

#include "QelError.h"
#include "QelMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace FormsController;

namespace {

// Ties a check box to a loading flag by its position in the table, which has to match the indexes
// in GetFlag and SetFlag. With inverted set, the tick shows the opposite of the flag.
struct CFlagControl {
  const char* name;
  const char* key;
  bool inverted;
};
// The loading flags A to E as the controls show them: C and E ticked when the engine's flag is off.
const CFlagControl FlagControls[5] = {
    {"loadingFlagA", "MSG_SH_IMPORT_PREPROCESSING_FLAG_A", false},
    {"loadingFlagB", "MSG_SH_IMPORT_PREPROCESSING_FLAG_B", false},
    {"loadingFlagC", "MSG_SH_IMPORT_PREPROCESSING_FLAG_C", true},
    {"loadingFlagD", "MSG_SH_IMPORT_PREPROCESSING_FLAG_D", false},
    {"loadingFlagE", "MSG_SH_IMPORT_PREPROCESSING_FLAG_E", true},
};

// Index 4 falls to the default branch, as would any index outside the range; the callers here loop
// from 0 to 4.
bool GetFlag(const IImageLoadingOptions& o, int i) {
  switch (i) {
  case 0:
    return o.GetLoadingFlagA();
  case 1:
    return o.GetLoadingFlagB();
  case 2:
    return o.GetLoadingFlagC();
  case 3:
    return o.GetLoadingFlagD();
  default:
    return o.GetLoadingFlagE();
  }
}

void SetFlag(IImageLoadingOptions& o, int i, bool value) {
  switch (i) {
  case 0:
    return o.SetLoadingFlagA(value);
  case 1:
    return o.SetLoadingFlagB(value);
  case 2:
    return o.SetLoadingFlagC(value);
  case 3:
    return o.SetLoadingFlagD(value);
  default:
    return o.SetLoadingFlagE(value);
  }
}

}  // namespace

// Gives the object name of a flag's check box; an index outside 0 to 4 raises an internal error
// instead of reading past the table.
const char* CImportOptionControls::FlagCheckName(int index) {
  if (index < 0 || index >= 5) Qel::GenerateInternalError();
  return FlagControls[index].name;
}

CImportOptionControls::CImportOptionControls(IImageGroupingOptions* grouping, IImageLoadingOptions* loading,
                                             QWidget* parent)
    : QWidget(parent), m_grouping(grouping), m_loading(loading) {
  if (!m_grouping || !m_loading) Qel::GenerateInternalError();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  // The three radio buttons share this group box as parent, so Qt keeps them exclusive without a
  // button group.
  auto* separation = new QGroupBox(Qel::CMessage("MSG_SH_IMPORT_SEPARATION_GROUP").Q(), this);
  auto* grid = new QGridLayout(separation);
  m_perFile = new QRadioButton(Qel::CMessage("MSG_SH_IMPORT_DOCUMENT_PER_FILE").Q(), separation);
  m_perPage = new QRadioButton(Qel::CMessage("MSG_SH_IMPORT_DOCUMENT_PER_PAGE").Q(), separation);
  m_bySeparator = new QRadioButton(Qel::CMessage("MSG_SH_IMPORT_SEPARATOR_PAGES").Q(), separation);
  m_perFile->setObjectName(DocumentPerFileRadio);
  m_perPage->setObjectName(DocumentPerPageRadio);
  m_bySeparator->setObjectName(SeparatorPagesRadio);
  m_kind = new QComboBox(separation);
  m_kind->setObjectName(SeparatorKindCombo);
  // Load selects these entries by index, while Save and the settings button go by their data.
  // Index and data therefore have to stay equal, 0 for the empty page and 1 for the barcode.
  m_kind->addItem(Qel::CMessage("MSG_SH_IMPORT_PAGE_SEPARATOR_EMPTY_PAGE").Q(), 0);
  m_kind->addItem(Qel::CMessage("MSG_SH_IMPORT_PAGE_SEPARATOR_BARCODE").Q(), 1);
  m_kind->setCurrentIndex(0);
  m_settings = new QPushButton(Qel::CMessage("MSG_SH_IMPORT_SEPARATOR_SETTINGS").Q(), separation);
  m_settings->setObjectName(SeparatorSettingsButton);
  m_settings->setAutoDefault(false);
  m_keep = new QCheckBox(Qel::CMessage("MSG_SH_IMPORT_KEEP_SEPARATOR_PAGES").Q(), separation);
  m_keep->setObjectName(KeepSeparatorCheck);
  grid->addWidget(m_perFile, 0, 0, 1, 3);
  grid->addWidget(m_perPage, 1, 0, 1, 3);
  grid->addWidget(m_bySeparator, 2, 0);
  grid->addWidget(m_kind, 2, 1);
  grid->addWidget(m_settings, 2, 2);
  grid->addWidget(m_keep, 3, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  layout->addWidget(separation);

  auto* preprocessing = new QGroupBox(Qel::CMessage("MSG_SH_IMPORT_PREPROCESSING_GROUP").Q(), this);
  auto* column = new QVBoxLayout(preprocessing);
  for (int i = 0; i < 5; ++i) {
    m_flags[i] = new QCheckBox(Qel::CMessage(FlagControls[i].key).Q(), preprocessing);
    m_flags[i]->setObjectName(FlagControls[i].name);
    column->addWidget(m_flags[i]);
  }
  m_rotate = new QCheckBox(Qel::CMessage("MSG_SH_IMPORT_ROTATE_PAGES").Q(), preprocessing);
  m_rotate->setObjectName(RotateCheck);
  m_rotation = new QComboBox(preprocessing);
  m_rotation->setObjectName(RotationCombo);
  // The entries carry the engine's rotation values as data, so their order can change without
  // affecting what is saved; only the first entry matters, as the preselected one.
  m_rotation->addItem(Qel::CMessage("MSG_SH_IMPORT_WIZ_PREPROCESSING_ROTATE_CLOCKWISE").Q(), IR_Clockwise);
  m_rotation->addItem(Qel::CMessage("MSG_SH_IMPORT_WIZ_PREPROCESSING_ROTATE_COUNTER_CLOCKWISE").Q(),
                      IR_CounterClockwise);
  m_rotation->addItem(Qel::CMessage("MSG_SH_IMPORT_WIZ_PREPROCESSING_ROTATE_UPSIDEDOWN").Q(), IR_UpsideDown);
  m_rotation->setCurrentIndex(0);
  auto* rotationRow = new QHBoxLayout;
  rotationRow->addWidget(m_rotate);
  rotationRow->addWidget(m_rotation, 1);
  column->addLayout(rotationRow);
  layout->addWidget(preprocessing);
  layout->addStretch(1);

  for (QAbstractButton* button :
       {static_cast<QAbstractButton*>(m_perFile), static_cast<QAbstractButton*>(m_perPage),
        static_cast<QAbstractButton*>(m_bySeparator), static_cast<QAbstractButton*>(m_rotate)})
    connect(button, &QAbstractButton::toggled, this, &CImportOptionControls::UpdateControls);
  connect(m_kind, &QComboBox::currentIndexChanged, this, &CImportOptionControls::UpdateControls);
  connect(m_settings, &QPushButton::clicked, this, &CImportOptionControls::EditSeparatorSettings);
  // Comes last, since it needs all the controls to exist.
  Load();
}

// Shows the options in the controls. Both file-per-document modes tick the same button, and Save
// writes SM_FilePerDocument for it, so the old mode is replaced on the first save. An unknown mode
// raises an internal error.
void CImportOptionControls::Load() {
  switch (m_grouping->GetSeparationMode()) {
  case SM_FilePerDocumentOld:
  case SM_FilePerDocument:
    m_perFile->setChecked(true);
    break;
  case SM_PagePerDocument:
    m_perPage->setChecked(true);
    break;
  case SM_EmptyPageSeparator:
    m_bySeparator->setChecked(true);
    m_kind->setCurrentIndex(0);
    break;
  case SM_BarcodeSeparator:
    m_bySeparator->setChecked(true);
    m_kind->setCurrentIndex(1);
    break;
  default:
    Qel::GenerateInternalError();
  }
  m_keep->setChecked(m_grouping->GetSeparatorPageFlag());
  // The comparison with inverted flips the value where needed. For flag C, inverted is true: an
  // engine flag of false gives false != true, a ticked box. Save applies the same comparison, and
  // the ticked box gives true != true, false again.
  for (int i = 0; i < 5; ++i) m_flags[i]->setChecked(GetFlag(*m_loading, i) != FlagControls[i].inverted);
  const int rotation = m_loading->GetRotation();
  m_rotate->setChecked(rotation != IR_None);
  // A rotation that is not in the list gives -1 from findData and is shown as the first entry.
  // Without rotation the list keeps its selection, so ticking the box offers that entry.
  if (rotation != IR_None) m_rotation->setCurrentIndex(std::max(0, m_rotation->findData(rotation)));
  // Called explicitly because the signals fire only on a change; options that match the initial
  // state would otherwise leave the enabled states unset.
  UpdateControls();
}

// Writes the widgets' state into the options, disabled controls included: with separation switched
// off, the mode still shown by the radio buttons is saved.
void CImportOptionControls::Save() {
  if (m_perPage->isChecked()) {
    m_grouping->SetSeparationMode(SM_PagePerDocument);
  } else if (m_bySeparator->isChecked()) {
    m_grouping->SetSeparationMode(m_kind->currentData().toInt() == 1 ? SM_BarcodeSeparator : SM_EmptyPageSeparator);
  } else {
    m_grouping->SetSeparationMode(SM_FilePerDocument);
    // Set only together with this mode; the other modes leave the flag as they found it.
    m_grouping->SetModeOneFlag(true);
  }
  // Saved in every mode, so the tick survives a switch to a mode that does not use separator
  // pages.
  m_grouping->SetSeparatorPageFlag(m_keep->isChecked());
  // An unticked box saves IR_None, whatever the list shows.
  m_loading->SetRotation(m_rotate->isChecked() ? m_rotation->currentData().toInt() : IR_None);
  for (int i = 0; i < 5; ++i) SetFlag(*m_loading, i, m_flags[i]->isChecked() != FlagControls[i].inverted);
}

void CImportOptionControls::SetSeparationEnabled(bool enabled) {
  m_separationEnabled = enabled;
  UpdateControls();
}

void CImportOptionControls::UpdateControls() {
  // The separator controls need both the owner's permission and the separator mode.
  const bool on = m_separationEnabled && m_bySeparator->isChecked();
  for (QWidget* w :
       {static_cast<QWidget*>(m_perFile), static_cast<QWidget*>(m_perPage), static_cast<QWidget*>(m_bySeparator)})
    w->setEnabled(m_separationEnabled);
  m_kind->setEnabled(on);
  m_keep->setEnabled(on);
  // Without a selected entry the data would convert to 0 and pass for the empty page; -1 keeps the
  // settings button disabled instead.
  const int kind = m_kind->currentIndex() >= 0 ? m_kind->currentData().toInt() : -1;
  m_settings->setEnabled(on && (kind == 0 || kind == 1));
  m_rotation->setEnabled(m_rotate->isChecked());
}

// Opens the settings for the selected kind of separator. The empty page dialog has to be told to
// apply its values after OK, whereas the barcode dialog writes them in its own accept, which is
// why its result is not looked at.
void CImportOptionControls::EditSeparatorSettings() {
  switch (m_kind->currentData().toInt()) {
  case 0: {
    CEmptyPageSettingsDialog dialog(window(), m_grouping->GetEmptyPageSettings().Get());
    if (dialog.exec() == QDialog::Accepted) dialog.ApplySettings();
    break;
  }
  case 1: {
    CBarcodePageSettingsDialog dialog(window(), m_grouping);
    dialog.exec();
    break;
  }
  default:
    Qel::GenerateInternalError();
  }
}

// ---------------------------------------------------------------------------------------------- barcode

const std::vector<CBarcodeKind>& SeparatorBarcodeKinds() {
  // Every value is a different single bit and none is 0, which leaves 0 free to mean that no type
  // is required. The combo box stores the value with each entry, so the order here decides only
  // how the list looks.
  static const std::vector<CBarcodeKind> kinds = {
      {"MSG_SH_CODABAR", 0x100},
      {"MSG_SH_CODE39", 0x1},
      {"MSG_SH_CODE39_WITHOUT_ASTERISK", 0x80000},
      {"MSG_SH_CHECK_CODE39", 0x2},
      {"MSG_SH_CODE93", 0x8000},
      {"MSG_SH_CODE128", 0x20},
      {"MSG_SH_EAN8", 0x40},
      {"MSG_SH_EAN13", 0x10},
      {"MSG_SH_IATA25", 0x2000},
      {"MSG_SH_INTERLEAVED25", 0x4},
      {"MSG_SH_CHECK_INTERLEAVED25", 0x8},
      {"MSG_SH_PDF417", 0x80},
      {"MSG_SH_UCC128", 0x20000},
      {"MSG_SH_UPCA", 0x400},
      {"MSG_SH_UPCE", 0x800},
      {"MSG_SH_INDUSTRIAL25", 0x1000},
      {"MSG_SH_MATRIX25", 0x4000},
      {"MSG_SH_POSTNET", 0x10000},
      {"MSG_SH_PATCH", 0x40000},
  };
  return kinds;
}

CBarcodePageSettingsDialog::CBarcodePageSettingsDialog(QWidget* parent, IImageGroupingOptions* options)
    : QDialog(parent), m_options(options) {
  if (!m_options) Qel::GenerateInternalError();
  setObjectName("SEPARATOR_PAGE_BARCODE_SETTINGS");
  setWindowTitle(Qel::CMessage("MSG_SH_SEPARATOR_BARCODE_CAPTION").Q());
  auto* grid = new QGridLayout(this);
  m_typeCheck = new QCheckBox(Qel::CMessage("MSG_SH_SEPARATOR_BARCODE_TYPE").Q(), this);
  m_type = new QComboBox(this);
  for (const CBarcodeKind& kind : SeparatorBarcodeKinds()) m_type->addItem(Qel::CMessage(kind.key).Q(), kind.value);
  m_textCheck = new QCheckBox(Qel::CMessage("MSG_SH_SEPARATOR_BARCODE_TEXT").Q(), this);
  m_text = new QLineEdit(this);
  grid->addWidget(m_typeCheck, 0, 0);
  grid->addWidget(m_type, 0, 1);
  grid->addWidget(m_textCheck, 1, 0);
  grid->addWidget(m_text, 1, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  grid->addWidget(buttons, 2, 0, 1, 2);

  const int type = m_options->GetSeparatorBarcodeType();
  const int index = m_type->findData(type);
  // A type is shown only if it matches one entry exactly. A combination such as 0x3 finds none, so
  // the box stays unticked, and OK then stores 0.
  if (type != 0 && index >= 0) {
    m_type->setCurrentIndex(index);
    m_typeCheck->setChecked(true);
  }
  // Trimmed here as on saving, so a value of blanks only counts as no text.
  const QString text = m_options->GetSeparatorBarcodeValue().Q().trimmed();
  if (!text.isEmpty()) {
    m_text->setText(text);
    m_textCheck->setChecked(true);
  }
  const auto update = [this] {
    m_type->setEnabled(m_typeCheck->isChecked());
    m_text->setEnabled(m_textCheck->isChecked());
  };
  connect(m_typeCheck, &QCheckBox::toggled, this, update);
  connect(m_textCheck, &QCheckBox::toggled, this, update);
  // The ticks above were set before the signals were connected, so the first enabled states have
  // to be set by hand.
  update();
}

// Checks the input before anything is written. A ticked but blank text shows a message and returns
// without calling the base, which keeps the dialog open and the options unchanged.
void CBarcodePageSettingsDialog::accept() {
  const QString text = m_text->text().trimmed();
  if (m_textCheck->isChecked() && text.isEmpty()) {
    Qel::MessageBoxW(Qel::GetMessageText("MSG_WEX_NEED_NOT_EMPTY_TEXT"), Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
    m_text->setFocus();
    return;
  }
  // An unticked box clears its setting: type 0 or an empty text. With only the text ticked and "
  // 42 " entered, the options get type 0 and "42".
  m_options->SetSeparatorBarcodeType(m_typeCheck->isChecked() ? m_type->currentData().toInt() : 0);
  m_options->SetSeparatorBarcodeValue(Qel::CUnicodeString(m_textCheck->isChecked() ? text : QString()));
  QDialog::accept();
}
