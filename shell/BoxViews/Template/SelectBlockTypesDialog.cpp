/*
 * Offers one of two sets of block types, fixed at construction along with the dialog template.
 * Types to disable may be given before the window exists: m_disabled keeps them and OnInitDialog
 * applies them. SaveData reads the boxes through CBlockTypeCheckBoxes and refuses an empty choice.
 */
#include "BoxViews/Template/SelectBlockTypesDialog.h"

#include "BoxViews/Template/BlockTypeCheckBoxes.h"
#include "QelMessage.h"

#include <QBoxLayout>
#include <QPushButton>

#include <algorithm>

namespace {

const std::vector<int> kRecognizableTypes{3, 4, 5, 6, 7, 8, 9};
const std::vector<int> kUnrecognizableTypes{0, 1, 2, 11};

}  // namespace

CSelectBlockTypesDialog::CSelectBlockTypesDialog(bool recognizable)
    : CDialog(recognizable ? "IDD_SH_SELECT_RECOGNIZABLE_BLOCK_TYPE" : "IDD_SH_SELECT_UNRECOGNIZABLE_BLOCK_TYPE"),
      m_recognizable(recognizable) {}

CSelectBlockTypesDialog::~CSelectBlockTypesDialog() = default;

const std::vector<int>& CSelectBlockTypesDialog::GetOfferedTypes() const {
  return m_recognizable ? kRecognizableTypes : kUnrecognizableTypes;
}

void CSelectBlockTypesDialog::DisableTypes(const Qel::CArray<int>& types) {
  // A type given twice is kept once.
  for (int type : types)
    if (std::find(m_disabled.begin(), m_disabled.end(), type) == m_disabled.end()) m_disabled.push_back(type);
  // Without a window the types are only remembered.
  if (!GetSafeHwnd()) return;
  for (int type : types)
    if (QWidget* box = GetDlgItem(kFirstTypeId + Wex::UINT(type))) {
      CheckDlgButton(kFirstTypeId + Wex::UINT(type), 0);
      box->setEnabled(false);
    }
}

bool CSelectBlockTypesDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_title.IsEmpty()) SetWindowText(m_title);
  // A copy is passed because DisableTypes can append to m_disabled while going through its
  // argument.
  DisableTypes(Qel::CArray<int>(m_disabled));
  // Select All ticks every type the dialog offers and allows.
  if (auto* buttons = GetSafeHwnd()->findChild<QBoxLayout*>("buttonLayout")) {
    auto* all = new QPushButton(Qel::GetMessageText("MSG_SH_SELECT_ALL_BLOCK_TYPES").Q(), GetSafeHwnd());
    all->setObjectName("selectAll");
    // Index 0 puts the button ahead of those already in the layout.
    buttons->insertWidget(0, all);
    QObject::connect(all, &QPushButton::clicked, GetSafeHwnd(), [this] { SelectAll(); });
  }
  return true;
}

void CSelectBlockTypesDialog::SelectAll() { CBlockTypeCheckBoxes(this, kFirstTypeId).CheckAllEnabled(); }

bool CSelectBlockTypesDialog::SaveData() {
  if (!CDialog::SaveData()) return false;
  CBlockTypeCheckBoxes boxes(this, kFirstTypeId);
  boxes.ReadCheckedTypes();
  Qel::CArray<int> checked;
  boxes.GetCheckedTypes(checked);
  if (!boxes.HasCheckedTypes()) {
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_MUST_SELECT_BOX_TYPE"), Qel::MB_OK | Qel::MB_ICONEXCLAMATION,
                     Qel::CUnicodeString(), GetSafeHwnd());
    return false;
  }
  // Set only once the choice is accepted, so a refused attempt leaves the earlier selection as it
  // was.
  m_selected = checked;
  return true;
}
