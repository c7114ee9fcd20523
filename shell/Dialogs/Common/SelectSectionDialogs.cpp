/*
 * Shows definitions with their sections as a two-level tree and lets the user choose a section,
 * never a definition. The base class builds, sorts and guards the tree, and the derived dialogs
 * pass Fill a test for the definitions to list. The import dialog can swap the tree's content for
 * that of a file. From then on m_file being set makes its accept return ids within that file,
 * instead of a section object looked up in the database.
 */
#include "Dialogs/Common/SelectSectionDialogs.h"

#include "QelError.h"
#include "QelMessage.h"
#include "WexCommonDialogs.h"

#include <QApplication>
#include <QFileInfo>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

using namespace FormsController;

namespace {
// Holds the definition's id on top items and the section's id on children. Fill and ShowSourceFile
// write it, and both accept methods read it.
constexpr int kSectionPickerIdRole = Qt::UserRole + 1;
}  // namespace

CSelectSectionDialogBase::CSelectSectionDialogBase(IDocumentTemplatesDB* definitions,
                                                   const Qel::CUnicodeString& caption, QWidget* parent)
    : QDialog(parent), m_definitions(definitions) {
  if (!definitions) Qel::GenerateInternalError();
  setWindowTitle(caption.Q());
  m_tree = new QTreeWidget(this);
  m_tree->setObjectName("sectionTree");
  m_tree->setHeaderHidden(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_ok = buttons->button(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_tree, 1);
  layout->addWidget(buttons);
  connect(m_tree, &QTreeWidget::currentItemChanged, this, &CSelectSectionDialogBase::UpdateOk);
  // A double click on a definition only opens or closes it; on a section it chooses it.
  connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    // Brings the OK button up to date first, since its state decides whether the double click may
    // accept.
    UpdateOk();
    if (item && item->parent() && m_ok->isEnabled()) accept();
  });
  resize(360, 420);
}

// Adds the definitions that pass the test, with their sections in stored order, then leaves
// sorting and selection to SortAndSelect. The test is called just during this call, so it may
// capture the caller's locals by reference. Returns the selected item, or null when there is none.
QTreeWidgetItem* CSelectSectionDialogBase::Fill(const std::function<bool(IDocumentTemplate*)>& listed,
                                                int64_t preselectedDefinition) {
  QTreeWidgetItem* preselected = nullptr;
  for (int i = 0; i < m_definitions->GetCount(); i++) {
    const Qel::CPtr<IDocumentTemplate> definition = m_definitions->GetAt(i);
    if (!definition || !listed(definition.Get())) continue;
    auto* top = new QTreeWidgetItem(m_tree, QStringList{definition->GetName().Q()});
    top->setData(0, kSectionPickerIdRole, qlonglong(definition->GetId()));
    const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // Without a section collection the loop does not run: the definition is still listed, but
    // nothing under it can be chosen.
    for (int s = 0; sections && s < sections->GetCount(); s++) {
      const Qel::CPtr<ITemplateNode> node = sections->GetAt(s);
      auto* section = dynamic_cast<ISectionTemplate*>(node.Get());
      if (!section) Qel::GenerateInternalError();
      auto* child = new QTreeWidgetItem(top, QStringList{section->GetName().Q()});
      child->setData(0, kSectionPickerIdRole, qlonglong(section->GetId()));
      // Preselection lands on the first section of the wanted definition. If that definition is
      // not listed or has no sections, SortAndSelect picks another item.
      if (s == 0 && definition->GetId() == preselectedDefinition) preselected = child;
    }
    top->setExpanded(true);
  }
  return SortAndSelect(preselected);
}

// Takes the top items out of the tree, sorts them and puts them back; their children travel with
// them. The pointer passed in stays valid because no item is deleted on the way.
QTreeWidgetItem* CSelectSectionDialogBase::SortAndSelect(QTreeWidgetItem* preselected) {
  // Definitions by name; sections keep their order (the tree's own sort would sort them too).
  QList<QTreeWidgetItem*> tops;
  while (m_tree->topLevelItemCount()) tops.append(m_tree->takeTopLevelItem(0));
  std::stable_sort(tops.begin(), tops.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    return QString::localeAwareCompare(a->text(0), b->text(0)) < 0;
  });
  m_tree->addTopLevelItems(tops);
  // The expanded state belongs to the view and is lost when an item is taken out, so it is set
  // again once the items are back.
  for (QTreeWidgetItem* top : tops) top->setExpanded(true);
  QTreeWidgetItem* first = preselected;
  // Falls back to the first section of the first definition by name. If that definition has no
  // sections, child(0) is null, nothing gets selected and OK stays disabled; later definitions are
  // not tried.
  if (!first && m_tree->topLevelItemCount() > 0) first = m_tree->topLevelItem(0)->child(0);
  if (first) m_tree->setCurrentItem(first);
  UpdateOk();
  return first;
}

void CSelectSectionDialogBase::UpdateOk() {
  QTreeWidgetItem* current = m_tree->currentItem();
  // Having a parent is what marks an item as a section, as the tree has two levels.
  m_ok->setEnabled(current && current->parent());
}

// Looks the choice up again by its ids instead of keeping pointers from the time the tree was
// filled. The dialog closes as accepted even when the lookup fails, so callers must be ready for a
// null section; the name is set in either case. A node that has a parent node is not taken as a
// section.
void CSelectSectionDialogBase::accept() {
  QTreeWidgetItem* current = m_tree->currentItem();
  if (!current || !current->parent()) return;
  m_sectionName = Qel::CUnicodeString(current->text(0));
  m_section = nullptr;
  // The definition or the section may have gone since the tree was filled: the choice is then empty.
  if (const Qel::CPtr<IDocumentTemplate> definition =
          m_definitions->FindById(current->parent()->data(0, kSectionPickerIdRole).toLongLong()))
    if (const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes())
      if (const Qel::CPtr<ITemplateNode> node = sections->FindById(current->data(0, kSectionPickerIdRole).toLongLong()))
        if (auto* section = dynamic_cast<ISectionTemplate*>(node.Get()); section && !node->GetParent())
          m_section = Qel::CPtr<ISectionTemplate>(section);
  QDialog::accept();
}

// The excluded definition is left out of the tree, so its own sections are not offered from the
// database.
CImportSectionDlg::CImportSectionDlg(IDocumentTemplatesDB* definitions, int64_t excludedDefinition, QWidget* parent)
    : CSelectSectionDialogBase(definitions, Qel::CMessage("MSG_SH_IMPORT_SECTION_CAPTION"), parent) {
  setObjectName("importSectionDialog");
  Fill([&](IDocumentTemplate* definition) { return definition->GetId() != excludedDefinition; }, -1);
  // Sections of other projects come from their files (or from exported definitions).
  if (auto* buttons = findChild<QDialogButtonBox*>()) {
    // The action role keeps this button from accepting or rejecting the dialog, so a click just
    // runs ChooseSourceFile.
    m_fileButton =
        buttons->addButton(Qel::CMessage("MSG_SH_IMPORT_SECTION_FROM_FILE").Q(), QDialogButtonBox::ActionRole);
    m_fileButton->setObjectName("sectionFromFile");
    connect(m_fileButton, &QPushButton::clicked, this, &CImportSectionDlg::ChooseSourceFile);
  }
}

CImportSectionDlg::~CImportSectionDlg() = default;

void CImportSectionDlg::ChooseSourceFile() {
  const QString filter = Qel::CMessage("MSG_SH_IMPORT_SECTION_FILE_FILTER").Q() + QStringLiteral(" (*.qvproj *.qvdot)");
  const QString path = Wex::GetOpenFileName(this, Qel::CMessage("MSG_SH_IMPORT_SECTION_CAPTION").Q(), {}, filter);
  if (!path.isEmpty()) ShowSourceFile(path);
}

// Replaces the tree with the definitions and sections of a file. If opening fails, the error is
// shown, false is returned, and the tree, the title and any file opened earlier stay as they were.
bool CImportSectionDlg::ShowSourceFile(const QString& path) {
  std::unique_ptr<CSectionSourceFile> file;
  // Override cursors stack, so each way out needs its own restore. The error paths restore before
  // showing the message, which would otherwise appear under the wait cursor.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    // The engine checks the file (a regular file, a whole project file of this version, within its limits)
    // before it lists anything of it.
    file = CSectionSourceFile::Open(*m_definitions, Qel::CUnicodeString(path));
    QApplication::restoreOverrideCursor();
  } catch (const Qel::CError& e) {
    QApplication::restoreOverrideCursor();
    // Owned by the picker: a box owned by the main window would raise it over the definition editor.
    Qel::MessageBoxW(e.GetMessageText(), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, this);
    return false;
  } catch (const Qel::CException& e) {
    QApplication::restoreOverrideCursor();
    Qel::Warning(e);
    return false;
  }
  QTreeWidget* tree = GetTree();
  // Cleared after the file has opened, so a failed attempt does not cost the user the current
  // list.
  tree->clear();
  for (const CSectionSourceFile::CSourceDefinition& definition : file->Definitions()) {
    auto* top = new QTreeWidgetItem(tree, QStringList{definition.name.Q()});
    top->setData(0, kSectionPickerIdRole, qlonglong(definition.id));
    for (const CSectionSourceFile::CSection& section : definition.sections) {
      auto* child = new QTreeWidgetItem(top, QStringList{section.name.Q()});
      child->setData(0, kSectionPickerIdRole, qlonglong(section.id));
    }
  }
  // Switches accept to file mode; the ids now in the tree belong to this file and mean nothing to
  // the database. A second file replaces the first.
  m_file = std::move(file);
  setWindowTitle(
      Qel::CMessage("MSG_SH_IMPORT_SECTION_FILE_CAPTION", Qel::CUnicodeString(QFileInfo(path).fileName())).Q());
  SortAndSelect(nullptr);
  return true;
}

// In file mode the ids are stored as they are, without a lookup, and m_section is not set. The
// same test as in the base class keeps a definition from being accepted.
void CImportSectionDlg::accept() {
  if (!m_file) return CSelectSectionDialogBase::accept();
  QTreeWidgetItem* current = GetTree()->currentItem();
  if (!current || !current->parent()) return;
  m_sectionName = Qel::CUnicodeString(current->text(0));
  m_fileDefinition = current->parent()->data(0, kSectionPickerIdRole).toLongLong();
  m_fileSection = current->data(0, kSectionPickerIdRole).toLongLong();
  QDialog::accept();
}

CSelectTemplateDlg::CSelectTemplateDlg(IDocumentTemplatesDB* definitions, int64_t preselectedDefinition,
                                       bool onlyWithVersion, QWidget* parent)
    : CSelectSectionDialogBase(definitions, Qel::CMessage("MSG_SH_SELECT_SECTION_CAPTION"), parent) {
  setObjectName("selectSectionDialog");
  Fill(
      [&](IDocumentTemplate* definition) {
        // Disabled definitions are left out in either mode. With onlyWithVersion, a published
        // version of 0 also excludes a definition, so version 3 is listed and version 0 is not.
        if (definition->IsDisabled()) return false;
        return !onlyWithVersion || definition->GetPublishedVersion() != 0;
      },
      preselectedDefinition);
}
