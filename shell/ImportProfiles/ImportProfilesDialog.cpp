/*
 * Lists the import profiles in a sortable tree and runs the commands of the two dialogs over it.
 * The list keeps the collected profiles in m_profiles, and a row finds its profile through an
 * index stored in the item, so rows can be reordered freely. Qt reports code-made item changes
 * just like user edits, so m_updating tells them apart. New, edit, delete and copy ask the
 * password, take a lock on the project properties, check for outside changes, do the work and
 * commit. One timer redraws rows in management mode; another, in the dialog, rebuilds the list
 * when the set of profiles differs.
 */
#include "ImportProfiles/ImportProfilesDialog.h"

#include "Dialogs/Common/LogDialog.h"
#include "ImportProfiles/ImportProfileSheet.h"
#include "ImportProfiles/ImportProfileWizard.h"
#include "Services/StationType.h"

#include "EngineSync.h"
#include "QelError.h"
#include "QelMessage.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

using namespace FormsController;

namespace ImportProfiles {

namespace {

// These values index the tree's columns and m_directions. COL_Watch exists as a real column only
// in management mode, when there are four headers instead of three.
enum TColumn { COL_Name = 0, COL_Source = 1, COL_Comment = 2, COL_Watch = 3 };

// The static is built at the first call, so it is ready whenever it is first asked for. An empty
// function here means that QDesktopServices opens the folder.
TFolderOpener& InstalledFolderOpener() {
  static TFolderOpener opener;
  return opener;
}

bool IsHotFolder(const IImagesImportProfile& profile) { return profile.GetKind() == IPK_HotFolder; }

// PI_HotFolder has no case of its own and takes the default folder icon.
QIcon ImageIcon(int image) {
  QStyle* style = QApplication::style();
  switch (image) {
  case PI_Scanning:
    return style->standardIcon(QStyle::SP_DriveCDIcon);
  case PI_HotFolderActive:
    return style->standardIcon(QStyle::SP_BrowserReload);
  case PI_HotFolderFailed:
    return style->standardIcon(QStyle::SP_MessageBoxCritical);
  default:
    return style->standardIcon(QStyle::SP_DirIcon);
  }
}

// The text a row is sorted by in a column.
QString SortText(IImagesImportProfile& profile, int column) {
  switch (column) {
  case COL_Name:
    return profile.GetName().Q();
  case COL_Source:
    return GetProfileSourceText(profile);
  case COL_Comment:
    return profile.GetComment().Q();
  default: {
    // The watch column sorts by rank, not by its tick: "0" for a scheduled hot folder, "1" for one
    // with a check period that is not scheduled, "2" for scanning profiles and hot folders without
    // a period. Ascending order therefore puts the scheduled ones on top.
    auto* hotFolder = dynamic_cast<IHotFolderProfile*>(&profile);
    if (!hotFolder) return QStringLiteral("2");
    IHotFolderWatch* watch = GetHotFolderWatch();
    if (watch && watch->IsScheduled(profile.GetName().Q())) return QStringLiteral("0");
    return hotFolder->GetCheckPeriod() > Qel::CTimeSpan() ? QStringLiteral("1") : QStringLiteral("2");
  }
  }
}

}  // namespace

// Passing an empty function brings back the opening through QDesktopServices.
void SetFolderOpener(TFolderOpener opener) { InstalledFolderOpener() = std::move(opener); }

// ---------------------------------------------------------------------------------------------- list

CImportProfilesListControl::CImportProfilesListControl(bool managementMode, int stationType, QWidget* parent)
    : QTreeWidget(parent), m_management(managementMode && (stationType == ST_Admin || stationType == ST_Operator)) {
  setObjectName("importProfilesList");
  setRootIsDecorated(false);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // No click or key starts an edit by itself. Editing begins through editItem in OnRenameProfile,
  // after the permission and password checks.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  QStringList headers{Qel::CMessage("MSG_SH_PROFILE_NAME_COL").Q(), Qel::CMessage("MSG_SH_PROFILE_SOURCE_COL").Q(),
                      Qel::CMessage("MSG_SH_PROFILE_COMMENT_COL").Q()};
  if (m_management) headers << Qel::CMessage("MSG_SH_PROFILE_AUTOCHECKING_COL").Q();
  setColumnCount(int(headers.size()));
  setHeaderLabels(headers);
  // Every column starts at 1 (ascending), and SortByColumn flips the sign before it sorts, so the
  // first click gives -1, descending. The size of this vector also sets which columns SortByColumn
  // accepts.
  m_directions.assign(size_t(headers.size()), 1);
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(true);
  connect(header(), &QHeaderView::sectionClicked, this, &CImportProfilesListControl::SortByColumn);
  // itemChanged also fires for changes made by code. Any code that sets texts, icons or ticks
  // without meaning a user action must raise m_updating first, or OnItemChanged takes it for a
  // rename or a switch of the watch.
  connect(this, &QTreeWidget::itemChanged, this, &CImportProfilesListControl::OnItemChanged);
  // The timer runs in management mode alone; OnTimer raises an internal error outside it.
  if (m_management) {
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &CImportProfilesListControl::OnTimer);
    m_timer.start();
  }
}

// The index travels with the item, so it stays right after sorting. It is valid only against the
// m_profiles the rows were made from, which is why Fill replaces rows and vector together. An
// index out of range gives null.
IImagesImportProfile* CImportProfilesListControl::ProfileOf(QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  const int index = item->data(COL_Name, Qt::UserRole).toInt();
  return index >= 0 && index < int(m_profiles.size()) ? m_profiles[size_t(index)].Get() : nullptr;
}

// Compares object addresses, not names, so a profile is still found after its name changed.
QTreeWidgetItem* CImportProfilesListControl::ItemOf(IImagesImportProfile* profile) const {
  for (int row = 0; row < topLevelItemCount(); ++row)
    if (ProfileOf(topLevelItem(row)) == profile) return topLevelItem(row);
  return nullptr;
}

// Returns the row as now shown, which after a sort differs from the position in m_profiles; -1
// when the profile has no row.
int CImportProfilesListControl::FindProfileItem(IImagesImportProfile* profile) const {
  QTreeWidgetItem* item = ItemOf(profile);
  return item ? indexOfTopLevelItem(item) : -1;
}

// Failure is tested first and wins over a schedule. The active image needs both a waiting or
// running task and a scheduled watch: a running task that is no longer scheduled shows the plain
// folder. Outside management mode the task is not asked at all.
int CImportProfilesListControl::ImageOf(IImagesImportProfile& profile) const {
  if (!IsHotFolder(profile)) return PI_Scanning;
  if (m_management) {
    const QString name = profile.GetName().Q();
    const int state = HotFolderTaskState(name);
    if (state == BTS_EndedNotAll) return PI_HotFolderFailed;
    IHotFolderWatch* watch = GetHotFolderWatch();
    if ((state == BTS_Waiting || state == BTS_Running) && watch && watch->IsScheduled(name)) return PI_HotFolderActive;
  }
  return PI_HotFolder;
}

// A watch needs a check period above zero: a hot folder with a zero period, like a scanning
// profile, has a box that cannot be ticked.
bool CImportProfilesListControl::IsWatchCheckEnabled(IImagesImportProfile& profile) const {
  auto* hotFolder = dynamic_cast<IHotFolderProfile*>(&profile);
  return m_management && hotFolder && hotFolder->GetCheckPeriod() > Qel::CTimeSpan();
}

void CImportProfilesListControl::FillRow(QTreeWidgetItem* item, IImagesImportProfile& profile) {
  // The earlier value is kept and put back at the end rather than set to false, because Fill calls
  // this with the flag already raised and needs it to stay raised for its next steps.
  const bool updating = std::exchange(m_updating, true);
  const int image = ImageOf(profile);
  item->setText(COL_Name, profile.GetName().Q());
  item->setIcon(COL_Name, ImageIcon(image));
  item->setData(COL_Name, ProfileImageRole, image);
  QString source = GetProfileSourceText(profile);
  // The suffix is for display only: SortText leaves it out, so two scanning profiles with equal
  // source text but different source types count as equal when sorting.
  if (auto* scanning = dynamic_cast<IScanningProfile*>(&profile))
    source += QStringLiteral(" ") + GetScanSourceTypeSuffix(scanning->GetSourceType());
  item->setText(COL_Source, source);
  item->setText(COL_Comment, MakeSingleLineText(profile.GetComment().Q()));
  // The flags are built anew at each call, so a check period edited from zero to a positive value
  // makes the box usable at the next redraw, and the reverse locks it.
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  if (m_canRename) flags |= Qt::ItemIsEditable;
  if (m_management && IsWatchCheckEnabled(profile)) flags |= Qt::ItemIsUserCheckable;
  item->setFlags(flags);
  // Gives a new row its box once. Later calls find a state and leave it, so the redraw every
  // second does not wipe out a tick.
  if (m_management && item->data(COL_Watch, Qt::CheckStateRole).isNull()) item->setCheckState(COL_Watch, Qt::Unchecked);
  m_updating = updating;
}

void CImportProfilesListControl::Fill(IScanningProfiles* scanning, IHotFolderProfiles* hotFolders) {
  const bool updating = std::exchange(m_updating, true);
  // These are plain pointers that RenameProfile uses later to test names, so the caller must keep
  // both collections alive as long as the list uses them. The dialog does so with its own members.
  m_scanning = scanning;
  m_hotFolders = hotFolders;
  // The old rows go before m_profiles is replaced, since their indexes would point to other
  // profiles in the new vector.
  clear();
  m_profiles = CollectImportProfiles(scanning, hotFolders);
  try {
    for (size_t i = 0; i < m_profiles.size(); ++i) {
      auto* item = new QTreeWidgetItem(this);
      item->setData(COL_Name, Qt::UserRole, int(i));
      FillRow(item, *m_profiles[i]);
      // The tick shows whether the task is active now. With m_updating raised, setting it does not
      // switch the watch.
      if (m_management)
        item->setCheckState(COL_Watch, IsHotFolderTaskActive(*m_profiles[i]) ? Qt::Checked : Qt::Unchecked);
    }
  } catch (const Qel::CException&) {
    // The rows made so far stay.
  }
  m_updating = updating;
  setFocus();
  // Sorting comes before the choice of a row, so that the fallback to row 0 means the first row
  // the user sees.
  Sort();
  if (topLevelItemCount() == 0) return;
  // The profile used last that is still here is selected; else the first row.
  QTreeWidgetItem* chosen = nullptr;
  // The order of the recent names decides, not the order of rows. With recent names "B", "A" and
  // rows A, B, the outer loop tries "B" first and row B is chosen, though A stands above it.
  for (const QString& name : ReadRecentProfiles()) {
    for (int row = 0; row < topLevelItemCount() && !chosen; ++row)
      if (topLevelItem(row)->text(COL_Name).compare(name, Qt::CaseInsensitive) == 0) chosen = topLevelItem(row);
    if (chosen) break;
  }
  if (!chosen) chosen = topLevelItem(0);
  clearSelection();
  setCurrentItem(chosen);
  chosen->setSelected(true);
}

// Compares the objects themselves, in order. The same two profiles swapped count as a change; a
// profile whose name or comment was altered in the same object does not, and its row is left to
// FillRow. Returning false leaves selection and scroll position alone.
bool CImportProfilesListControl::RefillIfChanged(IScanningProfiles* scanning, IHotFolderProfiles* hotFolders) {
  const std::vector<ProfilePtr> current = CollectImportProfiles(scanning, hotFolders);
  const bool same = current.size() == m_profiles.size() &&
                    std::equal(current.begin(), current.end(), m_profiles.begin(),
                               [](const ProfilePtr& a, const ProfilePtr& b) { return a.Get() == b.Get(); });
  if (same) return false;
  Fill(scanning, hotFolders);
  return true;
}

void CImportProfilesListControl::Sort() {
  const int column = m_sortColumn;
  const int direction = m_directions[size_t(column)];
  // Each row's text is read from the engine once, not at every comparison.
  std::vector<std::pair<QString, QTreeWidgetItem*>> items;
  // Takes the items out of the tree without deleting them, so their ticks, icons and profile
  // indexes survive. They must all be added again below.
  const QList<QTreeWidgetItem*> taken = invisibleRootItem()->takeChildren();
  items.reserve(size_t(taken.size()));
  for (QTreeWidgetItem* item : taken) items.emplace_back(SortText(*ProfileOf(item), column), item);
  // Rows with equal text keep their earlier relative order. Multiplying by the direction keeps
  // equal texts at 0, so neither comes before the other in either direction. For "a" and "b" the
  // comparison is negative; with direction -1 it turns positive, so "b" goes first.
  std::stable_sort(items.begin(), items.end(), [&](const auto& a, const auto& b) {
    return a.first.compare(b.first, Qt::CaseInsensitive) * direction < 0;
  });
  QList<QTreeWidgetItem*> sorted;
  sorted.reserve(taken.size());
  for (const auto& [text, item] : items) sorted.push_back(item);
  addTopLevelItems(sorted);
  // This only draws the arrow. Qt's own sorting is not switched on, so rows stay where this method
  // put them.
  header()->setSortIndicator(column, direction < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Each column remembers its own direction. Clicking name, source, then name again sorts by name
// descending, by source descending, then by name ascending.
void CImportProfilesListControl::SortByColumn(int column) {
  if (column < 0 || column >= int(m_directions.size())) return;
  m_sortColumn = column;
  m_directions[size_t(column)] = -m_directions[size_t(column)];
  Sort();
}

// Called after an edit in place, where the profile object is the same and RefillIfChanged would
// see nothing new.
void CImportProfilesListControl::UpdateProfileItem(IImagesImportProfile* profile) {
  QTreeWidgetItem* item = ItemOf(profile);
  if (!item) return;
  FillRow(item, *profile);
  if (!m_management) return;
  auto* hotFolder = dynamic_cast<IHotFolderProfile*>(profile);
  const bool updating = std::exchange(m_updating, true);
  // An edit that set the check period to zero clears the tick. The flag is raised so that
  // OnItemChanged does not apply the watch as well; the call below does it once.
  if (hotFolder && hotFolder->GetCheckPeriod() <= Qel::CTimeSpan()) item->setCheckState(COL_Watch, Qt::Unchecked);
  m_updating = updating;
  if (hotFolder) {
    // Applied even when the tick did not change, since the edit may have altered the profile
    // behind it.
    ApplyWatchCheck(*profile, item->checkState(COL_Watch) == Qt::Checked);
    if (afterChange) afterChange();
  }
}

void CImportProfilesListControl::SelectProfile(IImagesImportProfile* profile, bool clearOthers) {
  if (clearOthers) clearSelection();
  QTreeWidgetItem* item = ItemOf(profile);
  if (!item) return;
  item->setSelected(true);
  // The Select flag adds to the selection. Without it, setting the current item would drop the
  // other selected rows, and clearOthers set to false would have no effect.
  setCurrentItem(item, 0, QItemSelectionModel::Select);
  scrollToItem(item);
}

// With several rows selected this is the topmost one in the shown order, not the one clicked last;
// null when none is selected.
IImagesImportProfile* CImportProfilesListControl::GetSelectedProfile() const {
  for (int row = 0; row < topLevelItemCount(); ++row)
    if (topLevelItem(row)->isSelected()) return ProfileOf(topLevelItem(row));
  return nullptr;
}

std::vector<ProfilePtr> CImportProfilesListControl::GetSelectedProfiles() const {
  std::vector<ProfilePtr> selected;
  for (int row = 0; row < topLevelItemCount(); ++row)
    if (topLevelItem(row)->isSelected()) selected.push_back(ProfilePtr(ProfileOf(topLevelItem(row))));
  return selected;
}

void CImportProfilesListControl::ToggleWatch(int row) {
  QTreeWidgetItem* item = topLevelItem(row);
  IImagesImportProfile* profile = ProfileOf(item);
  if (!m_management || !profile || !IsWatchCheckEnabled(*profile)) return;
  // m_updating is left alone on purpose of the flow: the change reaches OnItemChanged, which
  // applies the watch and commits, the same path as a click on the box.
  item->setCheckState(COL_Watch, item->checkState(COL_Watch) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void CImportProfilesListControl::OnItemChanged(QTreeWidgetItem* item, int column) {
  if (m_updating) return;
  IImagesImportProfile* profile = ProfileOf(item);
  if (!profile) return;
  if (column == COL_Watch && m_management) {
    if (!IsWatchCheckEnabled(*profile)) {
      // A box that may not change goes back.
      const bool updating = std::exchange(m_updating, true);
      item->setCheckState(COL_Watch, Qt::Unchecked);
      m_updating = updating;
      return;
    }
    // The order matters: the watch is switched first, then the properties are committed, and the
    // redraw comes last so that the icon reflects the new task state.
    ApplyWatchCheck(*profile, item->checkState(COL_Watch) == Qt::Checked);
    if (afterChange) afterChange();
    FillRow(item, *profile);
    return;
  }
  if (column == COL_Name) {
    const QString text = item->text(COL_Name);
    // By now the cell already holds the typed text, so a refusal has to write the profile's own
    // name back, under m_updating, or that write would start another rename.
    if (!RenameProfile(profile, text)) {
      const bool updating = std::exchange(m_updating, true);
      item->setText(COL_Name, profile->GetName().Q());
      m_updating = updating;
    }
    SelectProfile(profile, true);
  }
}

bool CImportProfilesListControl::RenameProfile(IImagesImportProfile* profile, const QString& text) {
  if (!profile) return false;
  const QString name = text.trimmed();
  const QString old = profile->GetName().Q();
  // The name is checked before beforeRename, so a name that cannot be used never brings up the
  // password question.
  if (name.isEmpty() || !IsProfileNameUnique(name, m_scanning, m_hotFolders) || !IsProfileNameLengthValid(name))
    return false;
  if (beforeRename && !beforeRename()) return false;
  IHotFolderWatch* watch = GetHotFolderWatch();
  // The watch setting is stored by project and profile name. Its state must be read under the old
  // name before the next line deletes it, or a watched folder would lose its watch in the rename.
  const bool watched = IsHotFolder(*profile) && watch && IsHotFolderWatchEnabled(watch->GetProjectIdentifier(), old);
  if (IsHotFolder(*profile) && watch) DeleteHotFolderWatchSetting(watch->GetProjectIdentifier(), old);
  try {
    profile->SetName(Qel::CUnicodeString(name));
  } catch (const Qel::CException& e) {
    // The name was not changed, so the setting deleted above is put back under the old name.
    if (watched) SetHotFolderWatchEnabled(watch->GetProjectIdentifier(), old, true);
    Qel::Warning(e);
    return false;
  }
  if (IsHotFolder(*profile)) {
    // Carries the old state to the new name: renaming a watched "In" to "Inbox" deletes the
    // setting of "In", then switches the watch on for "Inbox".
    ApplyWatchCheck(*profile, watched);
    if (afterChange) afterChange();
  }
  RenameRecentProfile(old, name);
  if (QTreeWidgetItem* item = ItemOf(profile)) FillRow(item, *profile);
  return true;
}

void CImportProfilesListControl::keyPressEvent(QKeyEvent* event) {
  // While a name is being edited, Delete and F2 go to the base class, so Delete cannot ask to
  // remove the profile being typed. With a modifier held, such as Shift, they go there too.
  if (state() != QAbstractItemView::EditingState) {
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) return emit deleteRequested();
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) return emit renameRequested();
  }
  QTreeWidget::keyPressEvent(event);
}

void CImportProfilesListControl::OnTimer() {
  if (!m_management) Qel::GenerateInternalError();
  for (int row = 0; row < topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = topLevelItem(row);
    IImagesImportProfile* profile = ProfileOf(item);
    if (!profile) continue;
    if (item->checkState(COL_Watch) == Qt::Checked) {
      // Only hot folders may carry a tick; a ticked row of another kind means the list's state is
      // broken.
      if (!IsHotFolder(*profile)) Qel::GenerateInternalError();
      if (HotFolderTaskState(profile->GetName().Q()) == BTS_EndedNotAll) {
        // The tick is cleared under m_updating and the watch is switched off by a direct call, so
        // OnItemChanged does not handle the same change again. FillRow below keeps the cleared
        // tick.
        const bool updating = std::exchange(m_updating, true);
        item->setCheckState(COL_Watch, Qt::Unchecked);
        m_updating = updating;
        ApplyWatchCheck(*profile, false);
      }
    }
    FillRow(item, *profile);
  }
}

// ---------------------------------------------------------------------------------------------- dialogs

CImportProfilesDialog::CImportProfilesDialog(CImportProfilesContext context, bool management, QWidget* parent)
    : QDialog(parent), m_context(std::move(context)), m_management(management) {
  // The hot-folder profiles come from the project's properties, so the dialog cannot work without
  // an open project.
  if (!m_context.project || !m_context.project->IsOpen()) Qel::GenerateInternalError();
  setObjectName(management ? "IMPORT_PROFILES" : "SELECT_IMPORT_PROFILE_LIST");
  setWindowTitle(Qel::CMessage(management ? "MSG_SH_IMPORT_PROFILES_CAPTION" : "MSG_SH_SELECT_IMPORT_PROFILE").Q());
  m_scanning = UserScanningProfiles();
  m_hotFolders = m_context.project->GetProjectProperties()->GetHotFolderProfiles();

  auto* layout = new QHBoxLayout(this);
  m_list = new CImportProfilesListControl(management, m_context.stationType, this);
  // Renaming and watching follow different rules. The administrator station has both in management
  // mode; the operator station can switch watches but not rename; the setup station can rename but
  // gets no watch column.
  m_list->SetCanRename(IsSetUpStation());
  m_list->beforeRename = [this] { return AskPassword(); };
  m_list->afterChange = [this] { CommitProjectProperties(); };
  layout->addWidget(m_list, 1);
  auto* column = new QVBoxLayout;
  // The object name given here is the key by which UpdateControls finds the button. Auto-default
  // is off so that Enter does not press a command button.
  const auto add = [&](const char* key, const char* name, void (CImportProfilesDialog::*handler)()) {
    auto* button = new QPushButton(Qel::CMessage(key).Q(), this);
    button->setObjectName(name);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, handler);
    column->addWidget(button);
    return button;
  };
  QPushButton* newButton = add("MSG_SH_IMPORT_PROFILE_NEW", "newProfile", &CImportProfilesDialog::OnNewProfile);
  QPushButton* editButton = add("MSG_SH_IMPORT_PROFILE_EDIT", "editProfile", &CImportProfilesDialog::OnEditProfile);
  if (management) {
    add("MSG_SH_IMPORT_PROFILE_DELETE", "deleteProfiles", &CImportProfilesDialog::OnDeleteProfiles);
    add("MSG_SH_IMPORT_PROFILE_COPY", "copyProfile", &CImportProfilesDialog::OnCopyProfile);
    add("MSG_SH_IMPORT_PROFILE_OPEN_FOLDER", "openFolder", &CImportProfilesDialog::OnOpenHotFolder);
    QPushButton* log = add("MSG_SH_IMPORT_PROFILE_VIEW_LOG", "viewLog", &CImportProfilesDialog::OnViewTaskLog);
    log->setVisible(GetHotFolderWatch() != nullptr);
  } else if (!IsSetUpStation()) {
    // In the choice dialog the two buttons are hidden on stations that may not set up. In the
    // management dialog they stay visible and UpdateControls disables them.
    newButton->setVisible(false);
    editButton->setVisible(false);
  }
  column->addStretch(1);
  auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
  QPushButton* ok = buttons->addButton(management ? QDialogButtonBox::Close : QDialogButtonBox::Ok);
  // Close and OK share the name "ok", so UpdateControls handles both modes with one line.
  ok->setObjectName("ok");
  if (!management) buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("cancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &CImportProfilesDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  if (management) connect(ok, &QPushButton::clicked, this, &QDialog::reject);
  column->addWidget(buttons);
  layout->addLayout(column);

  // Double click: choose (selection) or edit (management, where editing is allowed).
  connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int column) {
    if (!m_management) return accept();
    // Column 3 holds the watch box, so quick clicks on it must not open the edit sheet.
    if (column == 3) return;
    if (IsSetUpStation()) OnEditProfile();
  });
  // Delete follows the Delete button's rule (OnDeleteProfiles checks the station).
  if (management)
    connect(m_list, &CImportProfilesListControl::deleteRequested, this, &CImportProfilesDialog::OnDeleteProfiles);
  connect(m_list, &CImportProfilesListControl::renameRequested, this, &CImportProfilesDialog::OnRenameProfile);
  connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CImportProfilesDialog::UpdateControls);

  // Filled after the buttons and connections are in place, because selecting a row here already
  // calls UpdateControls through itemSelectionChanged.
  m_list->Fill(m_scanning.Get(), m_hotFolders.Get());
  for (int c = 0; c < m_list->columnCount(); ++c) m_list->setColumnWidth(c, 160);
  resize(760, 360);
  // The profiles may change elsewhere (another window, another station): the list follows on idle.
  m_idle.setInterval(500);
  // Unlike RefreshList, this rebuilds without a message. The controls are updated even when the
  // list is the same, since a task may fail with no change of selection and the log button must
  // follow.
  connect(&m_idle, &QTimer::timeout, this, [this] {
    m_list->RefillIfChanged(m_scanning.Get(), m_hotFolders.Get());
    UpdateControls();
  });
  m_idle.start();
  UpdateControls();
}

CImportProfilesDialog::~CImportProfilesDialog() = default;

// Null when this mode did not create the button, such as "deleteProfiles" in the choice dialog;
// callers must allow for that.
QPushButton* CImportProfilesDialog::Button(const char* name) const { return findChild<QPushButton*>(name); }

bool CImportProfilesDialog::IsSetUpStation() const {
  return m_context.stationType == ST_Admin || m_context.stationType == ST_Setup;
}

// With no callback set, no password is needed. A user exception counts as a refusal; other
// exceptions pass on to the caller.
bool CImportProfilesDialog::AskPassword() {
  if (!m_context.ensurePassword) return true;
  try {
    return m_context.ensurePassword();
  } catch (const Qel::CUserException&) {
    return false;
  }
}

// Runs both inside the lock scope of the commands and, through the list's afterChange, directly
// after a rename or a watch switch.
void CImportProfilesDialog::CommitProjectProperties() {
  const Qel::CPtr<IProjectProperties> properties = m_context.project->GetProjectProperties();
  CSyncWriter writer(properties.Get());
  writer.CommitWrite();
}

void CImportProfilesDialog::UpdateControls() {
  const auto selected = m_list->GetSelectedProfiles();
  const bool setUp = IsSetUpStation();
  const auto enable = [this](const char* name, bool on) {
    if (QPushButton* button = Button(name)) button->setEnabled(on);
  };
  enable("newProfile", setUp);
  enable("editProfile", setUp && selected.size() == 1);
  enable("deleteProfiles", setUp && !selected.empty());
  enable("copyProfile", setUp && selected.size() == 1);
  // Opening a folder changes nothing, so unlike the commands above it does not depend on the
  // station.
  enable("openFolder", selected.size() == 1 && IsHotFolder(*selected.front()));
  // The size is tested first because front() on an empty vector is not allowed. The log is offered
  // just for a task that ended with BTS_EndedNotAll.
  enable("viewLog", selected.size() == 1 && GetHotFolderWatch() &&
                        HotFolderTaskState(selected.front()->GetName().Q()) == BTS_EndedNotAll);
  // Close ends the management dialog whatever is selected; OK needs a profile to answer.
  enable("ok", m_management || !selected.empty());
}

// On true the rows and selection have been replaced, so what the user picked may no longer be what
// is selected. Every caller must then drop its command.
bool CImportProfilesDialog::RefreshList() {
  if (!m_list->RefillIfChanged(m_scanning.Get(), m_hotFolders.Get())) return false;
  Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_PROPERTIES_HAS_BEEN_MODIFIED_OUTSIDE"), Qel::MB_OK);
  return true;
}

void CImportProfilesDialog::accept() {
  if (RefreshList()) return;
  IImagesImportProfile* profile = m_list->GetSelectedProfile();
  if (!profile) return;
  // Stored before the base call ends the dialog, so GetChosenProfile has its answer as soon as
  // exec returns. When the list changed or nothing is selected, the dialog stays open instead.
  m_chosen = ProfilePtr(profile);
  QDialog::accept();
}

void CImportProfilesDialog::OnNewProfile() {
  if (!AskPassword()) return;
  if (!IsSetUpStation()) Qel::GenerateInternalError();
  const Qel::CPtr<IProjectProperties> properties = m_context.project->GetProjectProperties();
  ProfilePtr created;
  {
    CSyncPotentialWriter lock(properties.Get());
    // The check comes after the lock is taken, so the wizard starts from a list compared within
    // the same lock scope.
    if (RefreshList()) return;
    CImportProfileWizard wizard(m_context.project.Get(), m_context.stationType, m_scanning.Get(), m_hotFolders.Get(),
                                this);
    if (wizard.exec() == QDialog::Accepted) created = wizard.GetProfile();
    CommitProjectProperties();
  }
  if (!created) return;
  // The new profile needs a row before it can be selected, so the list is rebuilt first. If the
  // idle timer did that while the wizard was open, this call does nothing.
  m_list->RefillIfChanged(m_scanning.Get(), m_hotFolders.Get());
  m_list->SelectProfile(created.Get(), true);
  UpdateControls();
}

void CImportProfilesDialog::OnEditProfile() {
  if (!AskPassword()) return;
  if (!IsSetUpStation()) Qel::GenerateInternalError();
  const ProfilePtr profile(m_list->GetSelectedProfile());
  if (!profile) return;
  const Qel::CPtr<IProjectProperties> properties = m_context.project->GetProjectProperties();
  CSyncPotentialWriter lock(properties.Get());
  if (RefreshList()) return;
  CImportProfileEditSheet sheet(*profile, m_context.project.Get(), m_scanning.Get(), m_hotFolders.Get(), this);
  if (sheet.exec() == QDialog::Accepted) {
    try {
      // The sheet holds the edited values in a profile of its own, and they reach the listed one
      // only here, after OK. Cancelling leaves the listed profile as it was.
      ApplyEditedProfile(*profile, *sheet.GetProfile());
    } catch (const Qel::CException& e) {
      Qel::Warning(e);
    }
    // The row is redrawn after an error as well, so it shows what the profile really holds.
    m_list->UpdateProfileItem(profile.Get());
    m_list->SelectProfile(profile.Get(), true);
  }
  CommitProjectProperties();
}

void CImportProfilesDialog::OnRenameProfile() {
  if (!m_list->CanRename() || !AskPassword()) return;
  QTreeWidgetItem* item = m_list->currentItem();
  // Only opens the editor in the name column. Finishing it raises itemChanged, and OnItemChanged
  // then calls RenameProfile, which does the checks and the renaming.
  if (item) m_list->editItem(item, 0);
}

void CImportProfilesDialog::OnDeleteProfiles() {
  // The key reaches this command as the button does, and follows its rule.
  if (!IsSetUpStation()) return;
  if (!AskPassword()) return;
  const std::vector<ProfilePtr> selected = m_list->GetSelectedProfiles();
  if (selected.empty()) return;
  if (Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_IMPORT_DELETE_PROFILE_CONFIRM"),
                       Qel::MB_YESNO | Qel::MB_ICONQUESTION) != Qel::IDYES)
    return;
  const Qel::CPtr<IProjectProperties> properties = m_context.project->GetProjectProperties();
  {
    CSyncPotentialWriter lock(properties.Get());
    // The confirmation is shown before the lock, so the profiles may have changed while it was
    // open; then nothing is deleted.
    if (RefreshList()) return;
    IHotFolderWatch* watch = GetHotFolderWatch();
    try {
      for (const ProfilePtr& profile : selected) {
        // The name is read before the deletion, as the watch setting and the recent list are both
        // cleared by name.
        const QString name = profile->GetName().Q();
        if (IsHotFolder(*profile) && watch) DeleteHotFolderWatchSetting(watch->GetProjectIdentifier(), name);
        RemoveRecentProfile(name);
        if (auto* scanning = dynamic_cast<IScanningProfile*>(profile.Get())) {
          m_scanning->DeleteProfile(Qel::CPtr<IScanningProfile>(scanning));
        } else if (auto* hotFolder = dynamic_cast<IHotFolderProfile*>(profile.Get())) {
          m_hotFolders->DeleteProfile(Qel::CPtr<IHotFolderProfile>(hotFolder));
          if (watch) watch->Refresh();
        } else {
          Qel::GenerateInternalError();
        }
      }
    } catch (const Qel::CException& e) {
      // An error ends the loop. With three selected and the second failing, the first stays
      // deleted, the third is not tried, and the commit below still runs.
      Qel::Warning(e);
    }
    CommitProjectProperties();
  }
  m_list->RefillIfChanged(m_scanning.Get(), m_hotFolders.Get());
  UpdateControls();
}

void CImportProfilesDialog::OnCopyProfile() {
  if (!AskPassword()) return;
  const ProfilePtr profile(m_list->GetSelectedProfile());
  if (!profile) Qel::GenerateInternalError();
  const Qel::CPtr<IProjectProperties> properties = m_context.project->GetProjectProperties();
  ProfilePtr copy;
  {
    CSyncPotentialWriter lock(properties.Get());
    if (RefreshList()) return;
    // The name is made inside the lock and after the refresh check, so it is worked out against
    // the current profiles.
    const Qel::CUnicodeString name(MakeProfileCopyName(profile->GetName().Q(), m_scanning.Get(), m_hotFolders.Get()));
    try {
      if (auto* scanning = dynamic_cast<IScanningProfile*>(profile.Get()))
        copy = ProfilePtr(m_scanning->CopyProfile(name, Qel::CPtr<IScanningProfile>(scanning)).Get());
      else if (auto* hotFolder = dynamic_cast<IHotFolderProfile*>(profile.Get()))
        copy = ProfilePtr(m_hotFolders->CopyProfile(name, Qel::CPtr<IHotFolderProfile>(hotFolder)).Get());
    } catch (const Qel::CException& e) {
      Qel::Warning(e);
    }
    CommitProjectProperties();
  }
  m_list->RefillIfChanged(m_scanning.Get(), m_hotFolders.Get());
  // The copy is empty when copying failed; the selection is then left as it is.
  if (copy) m_list->SelectProfile(copy.Get(), true);
  UpdateControls();
}

void CImportProfilesDialog::OnOpenHotFolder() {
  if (RefreshList()) return;
  IImagesImportProfile* profile = m_list->GetSelectedProfile();
  if (!profile || !IsHotFolder(*profile)) Qel::GenerateInternalError();
  // Only a folder is opened, never a file or a program, and an FTP address without its login.
  QString source = profile->GetSourceName().Q().trimmed();
  QUrl url;
  if (IsFtpAddress(source)) {
    SplitFtpCredentials(source);
    url = QUrl(source);
  } else {
    const QFileInfo info(source);
    if (!source.isEmpty() && info.isDir()) url = QUrl::fromLocalFile(info.absoluteFilePath());
  }
  // The address is still empty when the source is not an existing folder. A source naming a file
  // fails isDir, so the message appears and nothing is opened.
  if (!url.isValid() || url.isEmpty()) {
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_HOTFOLDER_CANT_FIND_FOLDER", source), Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
    return;
  }
  const TFolderOpener& opener = InstalledFolderOpener();
  if (!(opener ? opener(url) : QDesktopServices::openUrl(url)))
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_HOTFOLDER_CANT_FIND_FOLDER", source), Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
}

std::vector<std::pair<QString, int>> TaskLogRows(IBackgroundTask& task) {
  std::vector<std::pair<QString, int>> rows;
  Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>> messages;
  task.GetMessages(messages, 0, -1);
  for (const auto& message : messages) {
    const int type = message->GetType();
    if (type != BTM_Error && type != BTM_Warning) continue;
    QString text = message->GetText().Q();
    // Each break becomes one space, so the length stays the same: "a", CR, LF, "b" turns into "a",
    // two spaces, "b". The cut to 259 characters comes afterwards, so a text of 300 loses its last
    // 41.
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    rows.emplace_back(text.left(259),
                      type == BTM_Error ? int(CLogDialog::IMAGE_ERROR) : int(CLogDialog::IMAGE_WARNING));
  }
  return rows;
}

namespace {
// Shows rows prepared beforehand in the common log dialog. The base class sets itself up first,
// then the caption and rows are put in.
class CTaskLogDialog : public CLogDialog {
public:
  CTaskLogDialog(QString caption, std::vector<std::pair<QString, int>> rows)
      : CLogDialog("IDD_SH_VIEW_LOG"), m_caption(std::move(caption)), m_rows(std::move(rows)) {}
  bool OnInitDialog() override {
    const bool result = CLogDialog::OnInitDialog();
    SetWindowText(Qel::CUnicodeString(m_caption));
    for (const auto& [text, image] : m_rows) {
      // Inserting at the current count appends, which keeps the order of the messages. The
      // returned row number is the one that gets the image.
      const int row = m_list.InsertItem(m_list.GetItemCount(), Qel::CUnicodeString(text));
      m_list.SetItemImage(row, image);
    }
    return result;
  }

private:
  QString m_caption;
  std::vector<std::pair<QString, int>> m_rows;
};
}  // namespace

void CImportProfilesDialog::OnViewTaskLog() {
  if (RefreshList()) return;
  IImagesImportProfile* profile = m_list->GetSelectedProfile();
  if (!profile || !IsHotFolder(*profile)) Qel::GenerateInternalError();
  IHotFolderWatch* watch = GetHotFolderWatch();
  const Qel::CPtr<IBackgroundTask> task = watch ? watch->FindTask(profile->GetName().Q()) : nullptr;
  // The task is looked up by the profile's name and may be gone by the time of the click; then no
  // log opens.
  if (!task) return;
  // The rows are gathered before the dialog opens, so messages the task adds later do not appear
  // in it.
  CTaskLogDialog log(Qel::CMessage("MSG_SH_LOG_VIEWER_CAPTION", profile->GetName()).Q(), TaskLogRows(*task));
  log.DoModal(this);
}

}  // namespace ImportProfiles
