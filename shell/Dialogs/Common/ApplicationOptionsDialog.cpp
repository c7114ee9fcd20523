/*
 * Builds the options sheet for one station type and carries its edits back to the settings when
 * the user presses OK. The constructor assembles the tab pages. Check boxes are registered through
 * AddBox, and colours are copied into m_colors, which the list and the single colour button edit
 * together. Until accept runs, changes live only in the widgets and in those copies, so Cancel
 * drops them. The page last shown is the exception: done stores it however the sheet closes.
 */
#include "Dialogs/Common/ApplicationOptionsDialog.h"

#include "Dialogs/Common/VerificationOptionsDialogs.h"
#include "Services/BoxViewSettings.h"
#include "Services/MarkColorSettings.h"
#include "Services/ShellSettings.h"
#include "Services/StationState.h"
#include "Services/StationType.h"

#include "QelMessage.h"
#include "QelSetup.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Bound boxes keep this pointer without copying the text, so a section or setting name given to
// AddBox must outlive the sheet, as string literals do.
constexpr const char* kOptionsSection = "Shell\\Options";

Qel::CSetup<int> LastOpenedPageSetting() { return {kOptionsSection, "LastOpenedPage", 0}; }

// These two stations get a sheet of two pages, Format and Dialogs; the others get all four.
bool IsVerifyingStation(int stationType) { return stationType == ST_Validator || stationType == ST_Verificator; }

}  // namespace

CProjectOptionsWizard::CProjectOptionsWizard(QWidget* parent, int stationType)
    : QDialog(parent), m_stationType(stationType) {
  setObjectName(QStringLiteral("applicationOptions"));
  setWindowTitle(Qel::GetMessageText("MSG_SH_OPTIONS").Q());
  auto* layout = new QVBoxLayout(this);
  m_tabs = new QTabWidget(this);
  // Every page's tab in sight: the sheet is as wide as its tabs.
  m_tabs->tabBar()->setUsesScrollButtons(false);
  layout->addWidget(m_tabs);
  // Each addTab is paired with a push to m_pages, so m_pages[i] is the kind of tab i. A new page
  // must keep both calls together under the same condition.
  if (!IsVerifyingStation(stationType)) {
    m_tabs->addTab(MakeProcessWindowPage(), Qel::GetMessageText("MSG_SH_OPTIONS_PAGE_PROCESS_WINDOW").Q());
    m_pages.push_back(PageProcessWindow);
  }
  m_tabs->addTab(MakeFormatPage(), Qel::GetMessageText("MSG_SH_OPTIONS_PAGE_FORMAT").Q());
  m_pages.push_back(PageFormat);
  if (!IsVerifyingStation(stationType)) {
    m_tabs->addTab(MakeDocumentProcessingPage(), Qel::GetMessageText("MSG_SH_OPTIONS_PAGE_PROCESSING").Q());
    m_pages.push_back(PageDocumentProcessing);
  }
  m_tabs->addTab(MakeDialogsPage(), Qel::GetMessageText("MSG_SH_OPTIONS_PAGE_DIALOGS").Q());
  m_pages.push_back(PageDialogs);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Standard buttons can get icons from the platform style; an empty icon leaves them with text
  // only.
  for (QAbstractButton* button : buttons->buttons()) button->setIcon(QIcon());
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  // The page is a position in the sheet: the same number may be another page on another station.
  const int page = LastOpenedPageSetting().Get();
  // A stored 3, the Dialogs page of a four-page sheet, is out of range on a two-page sheet. The
  // first tab then stays current, as QTabWidget selects the first one added.
  if (page >= 0 && page < m_tabs->count()) m_tabs->setCurrentIndex(page);
}

// Makes a check box, loads its current value and records where accept has to write it. A non-null
// viewSetting wins, and section, name and defaultValue then go unused; otherwise section and name
// must both be given. The page must already have its layout, because the box is appended to it.
QCheckBox* CProjectOptionsWizard::AddBox(QWidget* page, int id, const char* textKey, bool* viewSetting,
                                         const char* section, const char* name, bool defaultValue) {
  auto* box = new QCheckBox(Qel::GetMessageText(textKey).Q(), page);
  // The id in decimal is the key Box looks for, so 1822 is found as "1822".
  box->setObjectName(QString::number(id));
  const bool value = viewSetting ? *viewSetting : Qel::CSetup<bool>(section, name, defaultValue).Get();
  box->setChecked(value);
  page->layout()->addWidget(box);
  m_boxes.push_back({box, viewSetting, section, name, defaultValue});
  return box;
}

// Looks only through boxes made by AddBox. The fixed script debugging box of other stations is not
// among them, so its id gives null there.
QCheckBox* CProjectOptionsWizard::Box(int controlId) const {
  for (const CBoundBox& bound : m_boxes)
    if (bound.box->objectName() == QString::number(controlId)) return bound.box;
  return nullptr;
}

QWidget* CProjectOptionsWizard::MakeProcessWindowPage() {
  CShellSettings& settings = GetShellSettings();
  auto* page = new QWidget(this);
  new QVBoxLayout(page);
  // The three log boxes are settings of their own, on unless stored otherwise; the three leave
  // boxes edit fields of the shared shell settings directly.
  AddBox(page, IDC_LOG_ERRORS, "MSG_SH_OPTIONS_LOG_ERRORS", nullptr, kOptionsSection, "LogErrors");
  AddBox(page, IDC_LOG_WARNINGS, "MSG_SH_OPTIONS_LOG_WARNINGS", nullptr, kOptionsSection, "LogWarnings");
  AddBox(page, IDC_LOG_INFO, "MSG_SH_OPTIONS_LOG_INFO", nullptr, kOptionsSection, "LogInfo");
  AddBox(page, IDC_LEAVE_ON_ERRORS, "MSG_SH_OPTIONS_LEAVE_ON_ERRORS", &settings.m_leaveOnErrors);
  AddBox(page, IDC_LEAVE_ON_WARNINGS, "MSG_SH_OPTIONS_LEAVE_ON_WARNINGS", &settings.m_leaveOnWarnings);
  AddBox(page, IDC_LEAVE_ON_INFO, "MSG_SH_OPTIONS_LEAVE_ON_INFO", &settings.m_leaveOnInfo);
  static_cast<QVBoxLayout*>(page->layout())->addStretch(1);
  return page;
}

QWidget* CProjectOptionsWizard::MakeFormatPage() {
  CBlockColorSettings& blocks = *GetShellSettings().m_blockColorSettings;
  CMarkColorSettings& marks = *GetShellSettings().m_markColorSettings;
  // The order here is the order of the list rows, and the position in this vector is the index
  // used throughout. The entries point into the shared settings objects, which must outlive the
  // sheet.
  m_colors = {
      {"MSG_SH_COLOR_TEXT_BLOCK_COLOR", &blocks.TextBlockColor, 0},
      {"MSG_SH_COLOR_IMAGE_BLOCK_COLOR", &blocks.ImageBlockColor, 0},
      {"MSG_SH_COLOR_GROUP_BLOCK_COLOR", &blocks.GroupBlockColor, 0},
      {"MSG_SH_COLOR_TABLE_BLOCK_COLOR", &blocks.TableBlockColor, 0},
      {"MSG_SH_COLOR_STATIC_TEXTBLOCK_COLOR", &blocks.StaticTextBlockColor, 0},
      {"MSG_SH_COLOR_SEPARATOR_BLOCK_COLOR", &blocks.SeparatorBlockColor, 0},
      {"MSG_SH_COLOR_ANCHOR_BLOCK_COLOR", &blocks.AnchorBlockColor, 0},
      {"MSG_SH_COLOR_BARCODE_BLOCK_COLOR", &blocks.BarcodeBlockColor, 0},
      {"MSG_SH_COLOR_SINGLE_CHECKMARK_BLOCK_COLOR", &blocks.SingleCheckmarkBlockColor, 0},
      {"MSG_SH_COLOR_CHECKMARK_GROUP_BLOCK_COLOR", &blocks.CheckmarkGroupBlockColor, 0},
      {"MSG_SH_COLOR_HIGHLIGHT_BLOCK_COLOR", &blocks.HighlightBlockColor, 0},
      {"MSG_SH_COLOR_HIGHLIGHT_COLOR", &blocks.HighlightColor, 0},
      {"MSG_SH_COLOR_HIGHLIGHT_BORDER_COLOR", &blocks.HighlightBorderColor, 0},
      {"MSG_SH_COLOR_ERROR_FIELD_MARK_COLOR", &marks.ErrorMarkColor, 0},
      {"MSG_SH_COLOR_WARNING_FIELD_MARK_COLOR", &marks.WarningMarkColor, 0},
      {"MSG_SH_COLOR_UNCERTAIN_SYMBOL_COLOR", &marks.UncertainColor, 0},
  };
  auto* page = new QWidget(this);
  auto* row = new QHBoxLayout(page);
  m_colorList = new QListWidget(page);
  m_colorList->setObjectName(QString::number(IDC_COLOR_LIST));
  for (size_t i = 0; i < m_colors.size(); i++) {
    // Editing works on this copy; the setting itself keeps its old colour until OK.
    m_colors[i].color = m_colors[i].setting->Get();
    auto* item = new QListWidgetItem(Qel::GetMessageText(m_colors[i].nameKey).Q(), m_colorList);
    // The row carries its entry's index, so lookups don't depend on where the row stands in the
    // list.
    item->setData(Qt::UserRole, int(i));
  }
  row->addWidget(m_colorList, 1);
  m_colorButton = new CColourButton(page);
  m_colorButton->setObjectName(QString::number(IDC_COLOR_BUTTON));
  m_colorButton->setMinimumSize(64, 32);
  auto* side = new QVBoxLayout;
  side->addWidget(m_colorButton);
  side->addStretch(1);
  row->addLayout(side);
  // Loads the button with entry 0, matching the initial m_currentColor, before the slot is
  // connected. The slot copies the button's colour into the current entry, so the button must
  // already hold that entry's colour.
  SelectColorEntry(0, true);
  connect(m_colorList, &QListWidget::itemSelectionChanged, this, &CProjectOptionsWizard::OnColorSelectionChanged);
  return page;
}

// Makes an entry current and shows its colour on the button. With selectRow false the list already
// has the right row and is left alone. An index outside m_colors is an internal error.
void CProjectOptionsWizard::SelectColorEntry(int index, bool selectRow) {
  if (index < 0 || size_t(index) >= m_colors.size()) Qel::GenerateInternalError();
  m_colorButton->SetColor(m_colors[size_t(index)].color);
  m_currentColor = index;
  if (!selectRow) return;
  // Setting the row would otherwise emit itemSelectionChanged and run OnColorSelectionChanged
  // again from within this call.
  const QSignalBlocker block(m_colorList);
  for (int row = 0; row < m_colorList->count(); row++)
    if (m_colorList->item(row)->data(Qt::UserRole).toInt() == index) m_colorList->setCurrentRow(row);
}

void CProjectOptionsWizard::OnColorSelectionChanged() {
  // The colour the button shows belongs to the entry being left.
  m_colors[size_t(m_currentColor)].color = m_colorButton->GetColor();
  // The selection can become empty, for instance by a Ctrl+click on the selected row. The previous
  // entry is then selected again, so one entry stays current. Going from entry 0 to entry 3 saves
  // the button's colour in entry 0 and then loads that of entry 3.
  const QList<QListWidgetItem*> selected = m_colorList->selectedItems();
  if (selected.isEmpty())
    SelectColorEntry(m_currentColor, true);
  else
    SelectColorEntry(selected.first()->data(Qt::UserRole).toInt(), false);
}

QWidget* CProjectOptionsWizard::MakeDocumentProcessingPage() {
  CShellSettings& settings = GetShellSettings();
  auto* page = new QWidget(this);
  new QVBoxLayout(page);
  AddBox(page, IDC_RECOGNIZE_AFTER_ADDING, "MSG_SH_OPTIONS_RECOGNIZE_AFTER_ADDING", &settings.m_recognizeAfterAdding);
  AddBox(page, IDC_RECOGNIZE_IN_BACKGROUND, "MSG_SH_OPTIONS_RECOGNIZE_IN_BACKGROUND",
         &settings.m_runRecognitionInBackground);
  AddBox(page, IDC_SKIP_ERRONEOUS_EXPORT, "MSG_SH_OPTIONS_SKIP_ERRONEOUS_EXPORT",
         &settings.m_skipErroneousDocumentsExport);
  // Only these two stations get a bound box that accept writes. The setting's name is a stored
  // key, so its spelling must stay as it is or saved values are no longer found.
  if (m_stationType == ST_Admin || m_stationType == ST_Setup) {
    AddBox(page, IDC_DISABLE_SCRIPT_DEBUGGING, "MSG_SH_OPTIONS_DISABLE_SCRIPT_DEBUGGING", nullptr, "Shell\\Script",
           "DisableDebuging", false);
  } else {
    // Not the station's to change: shown as it works here, and never written.
    auto* box = new QCheckBox(Qel::GetMessageText("MSG_SH_OPTIONS_DISABLE_SCRIPT_DEBUGGING").Q(), page);
    box->setObjectName(QString::number(IDC_DISABLE_SCRIPT_DEBUGGING));
    box->setChecked(true);
    box->setEnabled(false);
    page->layout()->addWidget(box);
  }
  static_cast<QVBoxLayout*>(page->layout())->addStretch(1);
  return page;
}

QWidget* CProjectOptionsWizard::MakeDialogsPage() {
  CShellDialogFlags& flags = GetShellSettings().m_dialogFlags;
  auto* page = new QWidget(this);
  new QVBoxLayout(page);
  AddBox(page, IDC_SHOW_STARTUP, "MSG_SH_OPTIONS_SHOW_STARTUP", &flags.ShowStartupDialog);
  // All four boxes are made on every station and only then hidden by type, so m_boxes holds them
  // all.
  QCheckBox* unpublish =
      AddBox(page, IDC_SHOW_UNPUBLISH, "MSG_SH_OPTIONS_SHOW_UNPUBLISH", &flags.ShowUnpublishTemplatesDialog);
  QCheckBox* erroneous = AddBox(page, IDC_SHOW_ERRONEOUS_EXPORT, "MSG_SH_OPTIONS_SHOW_ERRONEOUS_EXPORT",
                                &flags.ShowErroneousDocumentExportDialog);
  QCheckBox* prompt = AddBox(page, IDC_PROMPT_SAVE_CHANGES, "MSG_SH_OPTIONS_PROMPT_SAVE", &flags.PromptSaveChanges);
  QCheckBox* autoTask = AddBox(page, IDC_AUTO_TASK_CONFIRMATION, "MSG_SH_OPTIONS_AUTO_TASK_CONFIRMATION", nullptr,
                               "Shell\\Options\\AutoTaskReceive", "ShowAutoTaskReceiveConfirmationDialogs", true);
  // Hidden boxes keep their values: OK writes them back unchanged.
  unpublish->setHidden(IsVerifyingStation(m_stationType));
  erroneous->setHidden(IsVerifyingStation(m_stationType));
  autoTask->setHidden(!IsVerifyingStation(m_stationType));
  // Unlike the boxes above, this one stays visible on ST_Validator and is hidden on
  // ST_Verificator.
  prompt->setHidden(m_stationType == ST_Verificator || m_stationType == ST_Unknown);
  static_cast<QVBoxLayout*>(page->layout())->addStretch(1);
  return page;
}

// Writes every bound box, then every colour, and only then calls the base, which closes the sheet
// through done.
void CProjectOptionsWizard::accept() {
  for (const CBoundBox& bound : m_boxes) {
    if (bound.viewSetting)
      *bound.viewSetting = bound.box->isChecked();
    else
      Qel::CSetup<bool>(bound.section, bound.name, bound.defaultValue).Set(bound.box->isChecked());
  }
  // A colour picked last is still only in the button, since the copy is otherwise made on a change
  // of selection.
  m_colors[size_t(m_currentColor)].color = m_colorButton->GetColor();
  for (CColorEntry& entry : m_colors) entry.setting->Set(entry.color);
  QDialog::accept();
}

// QDialog's accept and reject both end here, so the page is remembered after Cancel too. The lower
// bound turns the -1 of a tab widget without a current page into 0.
void CProjectOptionsWizard::done(int result) {
  LastOpenedPageSetting().Set(std::max(0, m_tabs->currentIndex()));
  QDialog::done(result);
}

void ShowApplicationOptions(QWidget* parent) {
  // Without a station state the sheet opens as for ST_Admin, with all four pages and the script
  // debugging box enabled.
  const int station = HasStationState() ? GetStationState().GetStationType() : int(ST_Admin);
  CProjectOptionsWizard sheet(parent, station);
  sheet.exec();
}
