/*
 * Edits one text-type setting that stands for several blocks at once. One bit mask says which
 * types are on and a second says on which types the blocks agree; the constructor turns each pair
 * of bits into a check box that is on, off or undecided. SaveData runs all its checks first and
 * then writes the decided boxes back into the caller's setting, so a refused or cancelled dialog
 * leaves it as it was. An undecided pattern path is shown as a placeholder text, and the same text
 * is compared later to tell it from a real path.
 */
#include "Dialogs/Common/SelectTextTypesDialog.h"

#include "QelError.h"
#include "QelMessage.h"
#include "WexCommonDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QString MultipleSelectionText() { return Qel::CMessage("MSG_SH_MULTIPLE_SELECTION").Q(); }

// A pattern file the reader can use: an existing regular file that can be read.
bool IsUsablePatternFile(const QString& path) {
  const QFileInfo info(path);
  return !path.isEmpty() && info.isFile() && info.isReadable();
}

}  // namespace

Qel::CUnicodeString CTextTypeSetting::FormatTextTypesDescription() const {
  QStringList lines;
  QString types;
  // One clear bit anywhere in the mask replaces the whole list with the placeholder. With
  // textTypes 5 and a full mask the names for bits 1 and 4 are listed; with the mask 0xFFFFFFFB,
  // where bit 4 is clear, neither is.
  if (definedMask != 0xFFFFFFFF) {
    types = MultipleSelectionText();
  } else {
    QStringList names;
    for (const auto& type : CSelectTextTypesDlg::TextTypes())
      if (textTypes & type.bit) names << Qel::CMessage(type.nameKey).Q();
    types = names.join(", ");
  }
  if (!types.isEmpty()) lines << Qel::CMessage("MSG_SH_TEXT_TYPES_DESCRIPTION", Qel::CUnicodeString(types)).Q();
  // Three outcomes: blocks that disagree give the bare placeholder, a shared "on" gives the file
  // line, and a shared "off" adds nothing.
  if (!useUserPatternDefined) {
    lines << MultipleSelectionText();
  } else if (useUserPattern) {
    const QString path = userPatternFileDefined ? userPatternFile.Q() : MultipleSelectionText();
    // A setting stored without its path names no file rather than stopping the page.
    if (!path.isEmpty()) lines << Qel::CMessage("MSG_SH_USER_PATTERN_FILE", Qel::CUnicodeString(path)).Q();
  }
  return Qel::CUnicodeString(lines.join("; "));
}

const std::vector<CSelectTextTypesDlg::CTextType>& CSelectTextTypesDlg::TextTypes() {
  // The order also places the boxes in the dialog's grid, so moving an entry moves its box. Each
  // bit must stay unique, since TypeBox and SaveData reach a box through it.
  static const std::vector<CTextType> types{
      {1, "MSG_SH_TEXT_TYPE_NORMAL", 1269},      {4, "MSG_SH_TEXT_TYPE_MATRIX", 1274},
      {2, "MSG_SH_TEXT_TYPE_TYPEWRITER", 1275},  {8, "MSG_SH_TEXT_TYPE_INDEX", 1280},
      {32, "MSG_SH_TEXT_TYPE_OCR_A", 1749},      {64, "MSG_SH_TEXT_TYPE_OCR_B", 1750},
      {128, "MSG_SH_TEXT_TYPE_MICR_E13B", 1751}, {256, "MSG_SH_TEXT_TYPE_MICR_CMC7", 1752},
      {16, "MSG_SH_TEXT_TYPE_HANDPRINT", 1276},
  };
  return types;
}

CSelectTextTypesDlg::CSelectTextTypesDlg(QWidget* parent, CTextTypeSetting* setting)
    : QDialog(parent), m_setting(setting) {
  // The pointer is kept and written on OK, so the setting must outlive the dialog.
  if (!setting) Qel::GenerateInternalError();
  setObjectName("textTypesDialog");
  setWindowTitle(Qel::CMessage("MSG_SH_SET_TEXT_TYPES_CAPTION").Q());
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  int index = 0;
  for (const auto& type : TextTypes()) {
    auto* box = new QCheckBox(Qel::CMessage(type.nameKey).Q(), this);
    box->setObjectName(QString::number(type.controlId));
    const bool defined = (setting->definedMask & type.bit) != 0;
    // Only a type the blocks disagree on gets the third state; a box that starts decided can be
    // switched just between on and off.
    box->setTristate(!defined);
    box->setCheckState(!defined ? Qt::PartiallyChecked : (setting->textTypes & type.bit) ? Qt::Checked : Qt::Unchecked);
    // Fills columns of five from the top: index 4 is row 4 of column 0, index 7 is row 2 of column
    // 1.
    grid->addWidget(box, index % 5, index / 5);
    m_types.emplace_back(type.bit, box);
    index++;
  }
  layout->addLayout(grid);
  m_usePattern = new QCheckBox(Qel::CMessage("MSG_SH_USE_USER_PATTERN").Q(), this);
  m_usePattern->setTristate(!setting->useUserPatternDefined);
  m_usePattern->setCheckState(!setting->useUserPatternDefined ? Qt::PartiallyChecked
                              : setting->useUserPattern       ? Qt::Checked
                                                              : Qt::Unchecked);
  layout->addWidget(m_usePattern);
  auto* pathRow = new QHBoxLayout;
  m_path =
      new QLineEdit(setting->userPatternFileDefined ? setting->userPatternFile.Q() : MultipleSelectionText(), this);
  m_browse = new QPushButton(QStringLiteral("..."), this);
  pathRow->addWidget(m_path, 1);
  pathRow->addWidget(m_browse);
  layout->addLayout(pathRow);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  connect(m_usePattern, &QCheckBox::stateChanged, this, &CSelectTextTypesDlg::UpdateUI);
  connect(m_browse, &QPushButton::clicked, this, &CSelectTextTypesDlg::Browse);
  // The boxes got their first state before the signals were connected, so the browse button has to
  // be brought in line by hand.
  UpdateUI();
}

QCheckBox* CSelectTextTypesDlg::TypeBox(uint32_t bit) const {
  for (const auto& [typeBit, box] : m_types)
    if (typeBit == bit) return box;
  return nullptr;
}

// An undecided box does not count as on, so browsing stays disabled until the user ticks it. The
// path edit itself is left editable.
void CSelectTextTypesDlg::UpdateUI() { m_browse->setEnabled(m_usePattern->checkState() == Qt::Checked); }

void CSelectTextTypesDlg::Browse() {
  // The button is disabled in any other state, so getting here without the tick is a fault of the
  // program.
  if (m_usePattern->checkState() != Qt::Checked) Qel::GenerateInternalError();
  const QString filter = Qel::CMessage("MSG_SH_TEXT_PATTERN").Q() + "|*.ptn||";
  const QString current = m_path->text().trimmed();
  // The placeholder is no path and must not be offered to the file dialog as a starting name.
  const bool preset = !current.isEmpty() && current != MultipleSelectionText();
  Wex::CFileDialog dialog(true, Qel::CUnicodeString("ptn"),
                          preset ? Qel::CUnicodeString(current) : Qel::CUnicodeString(),
                          Wex::OFN_HIDEREADONLY | Wex::OFN_FILEMUSTEXIST, Qel::CUnicodeString(filter), this);
  if (dialog.DoModal() != Qel::IDOK) return;
  m_path->setText(dialog.GetPathName().Q());
}

bool CSelectTextTypesDlg::SaveData() {
  const Qt::CheckState use = m_usePattern->checkState();
  const QString path = m_path->text().trimmed();
  const bool pathIsMixed = path == MultipleSelectionText();
  // Undecided is treated like on here, because some of the blocks may use the pattern. With the
  // box off the path is not checked at all.
  if (use != Qt::Unchecked && !pathIsMixed && !IsUsablePatternFile(path)) {
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_USER_PATTERN_FILE_NOT_EXISTS"), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {},
                     this);
    m_path->setFocus();
    m_path->selectAll();
    return false;
  }
  // An undecided box counts as chosen: some of the blocks have that type.
  const bool anyType = std::any_of(m_types.begin(), m_types.end(),
                                   [](const auto& type) { return type.second->checkState() != Qt::Unchecked; });
  if (!anyType) {
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_GROUP_TEXT_TYPE_EMPTY"), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, this);
    return false;
  }
  for (const auto& [bit, box] : m_types) {
    // Skipping leaves both masks alone, so the blocks keep their differing values for this type.
    if (box->checkState() == Qt::PartiallyChecked) continue;
    // A decided box makes its type common to all the blocks. From textTypes 1 and mask 0xFFFFFFFB,
    // ticking the box of bit 4 gives 5 and 0xFFFFFFFF; unticking it gives 1 and 0xFFFFFFFF.
    m_setting->definedMask |= bit;
    if (box->checkState() == Qt::Checked)
      m_setting->textTypes |= bit;
    else
      m_setting->textTypes &= ~bit;
  }
  if (use != Qt::PartiallyChecked) {
    m_setting->useUserPattern = use == Qt::Checked;
    m_setting->useUserPatternDefined = true;
  }
  // The path is decided independently of the box: as soon as the placeholder is replaced, the
  // text, even an empty one while the box is off, becomes the path of all the blocks.
  if (!pathIsMixed) {
    m_setting->userPatternFile = Qel::CUnicodeString(path);
    m_setting->userPatternFileDefined = true;
  }
  return true;
}

void CSelectTextTypesDlg::accept() {
  if (SaveData()) QDialog::accept();
}
