/*
 * Puts up the message boxes, the file dialogs and the Find dialog on Qt widgets and turns their
 * outcome into Windows-style answers such as IDOK and IDCANCEL. A message box passes through
 * PrepareBox, which sets text, icon and buttons from the type bits, and then RunBox, which must
 * get the same type to translate the button back. Both ways to a file dialog share the name-only
 * icon provider, SizeFileDialog and a CModalState held around exec. The Find dialog answers no
 * result of its own: it reports each step to its owner by a registered message, and the owner
 * reads the state back from the dialog.
 */
#include "WexCommonDialogs.h"

#include "ResourceLibrary.h"
#include "WexApp.h"
#include "WexFileDialogPane.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProxyStyle>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace Wex {

namespace {

// Ties a Qt button to the answer it stands for. The pairing holds only within one set: Retry means
// IDRETRY in most sets that have it but IDTRYAGAIN in the cancel/try/continue one, so an answer
// must be looked up in the set the box was built from.
struct CBoxButton {
  QMessageBox::StandardButton button;
  int id;
};

const std::vector<CBoxButton>& ButtonsOf(unsigned type) {
  using B = QMessageBox::StandardButton;
  // The row number is the value of the type's button bits, so the rows must stay in the order of
  // the MB_ constants: MB_YESNO is 4 and picks the fifth row. The order inside a row counts too,
  // as the default button is chosen by its position there.
  static const std::vector<CBoxButton> sets[] = {
      {{B::Ok, Qel::IDOK}},
      {{B::Ok, Qel::IDOK}, {B::Cancel, Qel::IDCANCEL}},
      {{B::Abort, Qel::IDABORT}, {B::Retry, Qel::IDRETRY}, {B::Ignore, Qel::IDIGNORE}},
      {{B::Yes, Qel::IDYES}, {B::No, Qel::IDNO}, {B::Cancel, Qel::IDCANCEL}},
      {{B::Yes, Qel::IDYES}, {B::No, Qel::IDNO}},
      {{B::Retry, Qel::IDRETRY}, {B::Cancel, Qel::IDCANCEL}},
      {{B::Cancel, Qel::IDCANCEL}, {B::Retry, Qel::IDTRYAGAIN}, {B::Ignore, Qel::IDCONTINUE}},
  };
  unsigned kind = type & Qel::MB_TYPEMASK;
  // An unknown button kind becomes a plain OK box, which also keeps the index inside the table.
  if (kind > Qel::MB_CANCELTRYCONTINUE) kind = Qel::MB_OK;
  return sets[kind];
}

// Picks the window a box belongs to when the caller names none: first the current modal window, so
// that the box stands over a running dialog and not over the frame behind it, then the active
// window, then the main window.
QWidget* BoxOwner(QWidget* owner) {
  if (owner) return owner;
  if (HWND modal = CModalState::GetCurrentModalWindow()) return modal;
  if (HWND active = CWindow::GetActiveWindow()) return active;
  return Qel::GetMainWindow();
}

// The type's icon from the desktop's icon theme, else the library's own copy of the theme's drawing: without a
// theme Qt would draw its own images of another age.
void SetBoxIcon(QMessageBox& box, QMessageBox::Icon kind, const char* themeName, const char* key) {
  // Set first, because setIcon would replace a pixmap set earlier. When neither the theme nor the
  // library has a drawing, Qt's own image for this kind stays as the last resort.
  box.setIcon(kind);
  const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
  // fromTheme answers an icon also for a name no theme has, which draws nothing: the pixmap decides.
  const QString name = QString::fromLatin1(themeName);
  QPixmap pixmap = QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name).pixmap(size, size) : QPixmap();
  if (pixmap.isNull()) {
    const Res::CResourceLibrary library = Res::GetResourceLibrary();
    if (library.IconExists(key)) pixmap = library.LoadIcon(key).pixmap(size, size);
  }
  if (!pixmap.isNull()) box.setIconPixmap(pixmap);
}

// Caption, text, the type's icon and its buttons with the default one.
void PrepareBox(QMessageBox& box, const Qel::CUnicodeString& text, const Qel::CUnicodeString& caption, unsigned type) {
  // A box without a caption shows the application's title.
  box.setWindowTitle(caption.IsEmpty() ? Qel::GetApplicationTitle().Q() : caption.Q());
  box.setText(text);
  switch (type & Qel::MB_ICONMASK) {
  case Qel::MB_ICONHAND:
    SetBoxIcon(box, QMessageBox::Critical, "dialog-error", "IDI_BOX_ERROR");
    break;
  case Qel::MB_ICONQUESTION:
    SetBoxIcon(box, QMessageBox::Question, "dialog-question", "IDI_BOX_QUESTION");
    break;
  case Qel::MB_ICONEXCLAMATION:
    SetBoxIcon(box, QMessageBox::Warning, "dialog-warning", "IDI_BOX_WARNING");
    break;
  case Qel::MB_ICONASTERISK:
    SetBoxIcon(box, QMessageBox::Information, "dialog-information", "IDI_BOX_INFORMATION");
    break;
  default:
    break;
  }
  const auto& buttons = ButtonsOf(type);
  for (const CBoxButton& b : buttons) {
    // Without a desktop theme Qt puts its own old images on the buttons; the words say enough.
    if (QAbstractButton* button = box.addButton(b.button)) button->setIcon(QIcon());
  }
  // The default-button bits hold a zero-based position from bit 8 up: MB_DEFBUTTON2 is 0x100 and
  // gives 1, which is No in a Yes/No box. A position past the end is cut to the last button, so
  // MB_DEFBUTTON4 (0x300, position 3) on the same box also gives No.
  const int def = std::min<int>(int((type & Qel::MB_DEFMASK) >> 8), int(buttons.size()) - 1);
  box.setDefaultButton(buttons[size_t(def)].button);
}

// Runs a box prepared with the same type and answers the id of the button pressed.
int RunBox(QMessageBox& box, unsigned type) {
  // Taken before exec, since the box takes the focus for itself. It is a QPointer because messages
  // handled while the box is open may delete the control.
  const QPointer<QWidget> focus = QApplication::focusWidget();
  const int answer = box.exec();
  // The keyboard goes back to where it was. Without a window manager nobody hands it back: the window system's
  // focus stays with the closed box, and keys would reach the window under the mouse past its focused control.
  HandKeyboardBack(focus);
  const auto& buttons = ButtonsOf(type);
  for (const CBoxButton& b : buttons)
    if (answer == b.button) return b.id;
  // Closed with the window's close button: the box's own cancel answer, or its only button.
  for (const CBoxButton& b : buttons)
    if (b.id == Qel::IDCANCEL) return Qel::IDCANCEL;
  // A set with neither a match nor a cancel button ends here: an OK box answers IDOK, while Yes/No
  // and Abort/Retry/Ignore answer IDCANCEL, an id none of their buttons has.
  return buttons.size() == 1 ? buttons[0].id : Qel::IDCANCEL;
}

}  // namespace

int CMessageBoxHandler::ShowMessage(QWidget* owner, const Qel::CUnicodeString& text, const Qel::CUnicodeString& caption,
                                    unsigned type) {
  // An empty icon name keeps the icon that belongs to the type.
  return ShowMessageWithIcon(owner, text, caption, type, Qel::CUnicodeString());
}

int CMessageBoxHandler::ShowMessageWithIcon(QWidget* owner, const Qel::CUnicodeString& text,
                                            const Qel::CUnicodeString& caption, unsigned type,
                                            const Qel::CUnicodeString& icon) {
  QMessageBox box(owner ? owner : Qel::GetMainWindow());
  PrepareBox(box, text, caption, type);
  // Done after PrepareBox so that the named icon takes the place of the type's. A name the library
  // does not have leaves the type's icon as it is.
  if (!icon.IsEmpty()) {
    const Res::CResourceLibrary library = Res::GetResourceLibrary();
    if (library.IconExists(icon)) {
      const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
      box.setIconPixmap(library.LoadIcon(icon).pixmap(size, size));
    }
  }
  return RunBox(box, type);
}

int CWexMessageHandler::ShowMessageWithIcon(QWidget* owner, const Qel::CUnicodeString& text,
                                            const Qel::CUnicodeString& caption, unsigned type,
                                            const Qel::CUnicodeString& icon) {
  // The owner is settled here, before the base class would fall back straight to the main window.
  // The call names the base class because a plain call would come back to this method.
  return CMessageBoxHandler::ShowMessageWithIcon(BoxOwner(owner), text, caption, type, icon);
}

// Works like the plain box with a check box added. checked is both the initial state and the
// result; it may be null, and then the box starts unchecked and the user's choice is dropped.
int CWexMessageHandler::ShowMessageWithCheck(QWidget* owner, const Qel::CUnicodeString& text,
                                             const Qel::CUnicodeString& caption, unsigned type, bool* checked) {
  QMessageBox box(BoxOwner(owner));
  PrepareBox(box, text, caption, type);
  auto* check = new QCheckBox(Qel::CMessage(MSG_WEX_DONT_SHOW_AGAIN).Q(), &box);
  check->setChecked(checked && *checked);
  box.setCheckBox(check);
  const int answer = RunBox(box, type);
  // Written back whatever button ended the box, cancel included, so a caller that should ignore
  // the mark after a cancel must look at the answer.
  if (checked) *checked = check->isChecked();
  return answer;
}

// Only a CWexMessageHandler can show the check box. Any other handler shows the plain box and
// leaves *checked as it was; with no handler at all nothing is shown and the type's default answer
// is returned.
int MessageBoxWithCheck(HWND owner, const Qel::CUnicodeString& text, const Qel::CUnicodeString& caption, unsigned type,
                        bool* checked) {
  Qel::CMessageHandler* handler = Qel::GetCurrentMessageHandler();
  if (!handler) return Qel::CMessageHandler::GetDefaultReturnValue(type);
  if (auto* wex = dynamic_cast<CWexMessageHandler*>(handler))
    return wex->ShowMessageWithCheck(owner, text, caption, type, checked);
  return handler->ShowMessage(owner, text, caption, type);
}

// ---------------------------------------------------------------------------------------------- file dialog

namespace {

// The listing names a file's kind and picks its icon from the file's name alone. Guessing them from the
// contents opens every file shown, and a FIFO or a file of /proc or /sys (kmsg, a device's data) may never
// answer a read: the dialog would hang on the first such folder the user opens or types.
class CNameOnlyIconProvider : public QFileIconProvider {
public:
  using QFileIconProvider::icon;
  // MatchExtension keeps the lookup to the name. The icon is the theme's drawing for the exact
  // type, then for its general family, then the provider's plain file icon: a .png file tries
  // image-png first and image-x-generic next.
  QIcon icon(const QFileInfo& info) const override {
    if (info.isDir()) return QFileIconProvider::icon(info);
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    QIcon themed = QIcon::fromTheme(mime.iconName());
    if (themed.isNull()) themed = QIcon::fromTheme(mime.genericIconName());
    return themed.isNull() ? QFileIconProvider::icon(QAbstractFileIconProvider::File) : themed;
  }
  // Only regular files need the lookup by name; folders and special files go to the base class. A
  // type without a description shows its MIME name instead.
  QString type(const QFileInfo& info) const override {
    if (!info.isFile()) return QFileIconProvider::type(info);
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
  }
};

// The file dialog's own buttons: the desktop theme's drawings, else the library's copies of them; without a theme
// Qt would draw its own images of another age. The buttons under the list carry words only, as in the message boxes.
void UseThemeImagesOnFileDialog(QFileDialog& dialog) {
  // The first column holds the object names Qt gives the buttons of its own file dialog. A button
  // that is not found is skipped, so a dialog without these widgets keeps its look.
  const struct {
    const char* button;
    const char* themeName;
    const char* key;
  } kinds[] = {{"backButton", "go-previous", "IDI_FD_BACK"},
               {"forwardButton", "go-next", "IDI_FD_FORWARD"},
               {"toParentButton", "go-up", "IDI_FD_PARENT"},
               {"newFolderButton", "folder-new", "IDI_FD_NEW_FOLDER"},
               {"listModeButton", "view-list-icons", "IDI_FD_LIST"},
               {"detailModeButton", "view-list-details", "IDI_FD_DETAILS"}};
  const Res::CResourceLibrary library = Res::GetResourceLibrary();
  for (const auto& kind : kinds) {
    auto* button = dialog.findChild<QAbstractButton*>(QString::fromLatin1(kind.button));
    if (!button) continue;
    const QString name = QString::fromLatin1(kind.themeName);
    QIcon icon = QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name) : QIcon();
    if (icon.isNull() && library.IconExists(kind.key)) icon = library.LoadIcon(kind.key);
    // With no drawing from the theme or the library, the button keeps the image Qt gave it.
    if (!icon.isNull()) button->setIcon(icon);
  }
  for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
    for (QAbstractButton* button : box->buttons()) button->setIcon(QIcon());
}

}  // namespace

void SizeFileDialog(QFileDialog& dialog) {
  QSize size(960, 600);
  // Keeps the dialog within nine tenths of the usable screen in each direction: on 1000 x 700 the
  // limit is 900 x 630, so 960 x 600 becomes 900 x 600.
  if (const QScreen* screen = dialog.screen()) size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  dialog.resize(size);
  if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* header = list->header();
    const QFontMetrics metrics(list->font());
    // The column widths are measured from sample texts in the list's own font, with 24 pixels to
    // spare, so they follow the font size.
    const int date = metrics.horizontalAdvance(QStringLiteral("00/00/0000 00:00 AM")) + 24;
    const int sizeColumn = metrics.horizontalAdvance(QStringLiteral("000.0 MiB")) + 24;
    const int type = metrics.horizontalAdvance(QStringLiteral("TIFF image file")) + 24;
    header->resizeSection(1, sizeColumn);
    header->resizeSection(2, type);
    header->resizeSection(3, date);
    // The name column gets what is left of two thirds of the dialog's width, but at least 200
    // pixels. At a width of 960 that is 640; with 370 taken by the other three columns, 270 remain
    // for names.
    header->resizeSection(0, std::max(200, size.width() * 2 / 3 - sizeColumn - type - date));
  }
  // Every file dialog of the program is prepared here, also those its callers make themselves.
  UseThemeImagesOnFileDialog(dialog);
}

// The filter is a list of description and pattern pairs split by bars, which are reworded for Qt:
// "Text|*.txt;*.log|All|*.*||" becomes "Text (*.txt *.log)" and "All (*.*)". The first empty
// description ends the list, and a last description without patterns is dropped.
CFileDialog::CFileDialog(bool open, const Qel::CUnicodeString& defaultExtension, const Qel::CUnicodeString& fileName,
                         DWORD flags, const Qel::CUnicodeString& filter, HWND parent)
    : m_open(open), m_defaultExtension(defaultExtension), m_fileName(fileName), m_flags(flags), m_parent(parent) {
  const QStringList parts = filter.Q().split(u'|');
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QString patterns = parts[i + 1];
    patterns.replace(u';', u' ');
    m_filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
  }
}

// Runs the dialog and answers IDOK or IDCANCEL. The chosen paths and the filter index are replaced
// only when the user accepts; after a cancel they keep their earlier values.
int CFileDialog::DoModal() {
  // Declared before the dialog so that it is destroyed after it: the dialog uses the provider but
  // does not own it.
  CNameOnlyIconProvider icons;
  QFileDialog dialog(BoxOwner(m_parent));
  dialog.setIconProvider(&icons);
  dialog.setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  // Multiple selection wins over OFN_FILEMUSTEXIST. With neither flag, an open dialog also accepts
  // the name of a file that does not exist.
  if (m_open)
    dialog.setFileMode((m_flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                       : (m_flags & OFN_FILEMUSTEXIST)  ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
  else
    dialog.setFileMode(QFileDialog::AnyFile);
  // Without OFN_OVERWRITEPROMPT a save replaces an existing file without asking, as the caller wants.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !(m_flags & OFN_OVERWRITEPROMPT));
  if (!m_title.IsEmpty()) dialog.setWindowTitle(m_title);
  if (!m_defaultExtension.IsEmpty()) dialog.setDefaultSuffix(m_defaultExtension);
  if (!m_filters.isEmpty()) {
    dialog.setNameFilters(m_filters);
    // The filter index counts from 1. With 0 or a number past the end, no filter is selected here
    // and Qt's own choice stands.
    if (m_filterIndex >= 1 && m_filterIndex <= m_filters.size()) dialog.selectNameFilter(m_filters[m_filterIndex - 1]);
  }
  if (!m_folder.IsEmpty()) dialog.setDirectory(m_folder);
  if (!m_fileName.IsEmpty()) {
    const QFileInfo info(m_fileName);
    if (info.isAbsolute()) dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.fileName());
  }
  SizeFileDialog(dialog);
  CModalState state(&dialog, nullptr);
  if (dialog.exec() != QDialog::Accepted) return Qel::IDCANCEL;
  m_paths.clear();
  for (const QString& file : dialog.selectedFiles()) m_paths.emplace_back(file);
  // Back to counting from 1: the second filter gives 2. A filter not found in the list gives -1 +
  // 1 = 0, which stands for none.
  m_filterIndex = int(m_filters.indexOf(dialog.selectedNameFilter())) + 1;
  return m_paths.empty() ? Qel::IDCANCEL : Qel::IDOK;
}

namespace {

// Shared by the free functions below; an empty list means the user cancelled. The mode also
// decides the direction: AnyFile makes a save dialog and the other modes an open one. Unlike
// CFileDialog, it leaves Qt's question before overwriting a file switched on.
QStringList RunFileDialog(HWND parent, QFileDialog::FileMode mode, const QString& caption, const QString& folder,
                          const QString& filter, const std::function<QWidget*(QWidget*)>& makePane = {}) {
  CNameOnlyIconProvider icons;
  QFileDialog dialog(BoxOwner(parent), caption, folder, filter);
  dialog.setIconProvider(&icons);
  dialog.setAcceptMode(mode == QFileDialog::AnyFile ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(mode);
  if (makePane) {
    // Only Qt's own dialog takes widgets of ours; its grid gets a row below the file list for the pane.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // rowCount() is the first free row, so the pane lies under everything else and spans the full
    // width. If the layout is not a grid, makePane is not called.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
      grid->addWidget(makePane(&dialog), grid->rowCount(), 0, 1, grid->columnCount());
  }
  SizeFileDialog(dialog);
  CModalState state(&dialog, nullptr);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

QString RunOneFileDialog(HWND parent, bool open, const QString& caption, const QString& folder, const QString& filter) {
  // value(0) answers an empty string for the empty list of a cancelled dialog, where taking the
  // first element would be out of range.
  return RunFileDialog(parent, open ? QFileDialog::ExistingFile : QFileDialog::AnyFile, caption, folder, filter)
      .value(0);
}

}  // namespace

QString GetOpenFileName(HWND parent, const QString& caption, const QString& folder, const QString& filter) {
  return RunOneFileDialog(parent, true, caption, folder, filter);
}

QString GetSaveFileName(HWND parent, const QString& caption, const QString& folder, const QString& filter) {
  return RunOneFileDialog(parent, false, caption, folder, filter);
}

QStringList GetOpenFileNames(HWND parent, const QString& caption, const QString& folder, const QString& filter) {
  return RunFileDialog(parent, QFileDialog::ExistingFiles, caption, folder, filter);
}

// The pane belongs to the dialog and is destroyed with it before this returns. What the user sets
// in it must therefore be stored elsewhere while the dialog runs.
QStringList GetOpenFileNamesWithPane(HWND parent, const QString& caption, const QString& folder, const QString& filter,
                                     const std::function<QWidget*(QWidget* dialog)>& makePane) {
  return RunFileDialog(parent, QFileDialog::ExistingFiles, caption, folder, filter, makePane);
}

// ---------------------------------------------------------------------------------------------- find

CFindReplaceDialog::CFindReplaceDialog() = default;

bool CFindReplaceDialog::Create(const Qel::CUnicodeString& findWhat, DWORD flags, HWND owner) {
  // Stored before the base class creates the dialog, because CreateDialogWidget fills the controls
  // from these members. The owner is both the parent and the window that gets the find messages.
  m_initial = findWhat;
  m_flags = flags;
  m_owner = owner;
  return CDialog::Create(owner) != nullptr;
}

// Builds the controls from the initial text and the FR_ flags. An option hidden by its FR_HIDE
// flag is still created and set, so the getters go on answering the value the caller passed for
// it.
QWidget* CFindReplaceDialog::CreateDialogWidget(QWidget* parent) {
  auto* dialog = new QDialog(parent);
  dialog->setWindowTitle(QDialog::tr("Find"));
  auto* layout = new QHBoxLayout(dialog);
  auto* left = new QVBoxLayout;
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(QDialog::tr("Fi&nd what:"), dialog);
  m_edit = new QLineEdit(m_initial, dialog);
  label->setBuddy(m_edit);
  row->addWidget(label);
  row->addWidget(m_edit);
  left->addLayout(row);
  m_word = new QCheckBox(QDialog::tr("Match &whole word only"), dialog);
  m_word->setChecked(m_flags & FR_WHOLEWORD);
  m_word->setVisible(!(m_flags & FR_HIDEWHOLEWORD));
  m_case = new QCheckBox(QDialog::tr("Match &case"), dialog);
  m_case->setChecked(m_flags & FR_MATCHCASE);
  m_case->setVisible(!(m_flags & FR_HIDEMATCHCASE));
  auto* direction = new QGroupBox(QDialog::tr("Direction"), dialog);
  auto* directionLayout = new QHBoxLayout(direction);
  auto* up = new QRadioButton(QDialog::tr("&Up"), direction);
  // Only Down is kept in a member: the two buttons exclude each other in their group box, so Down
  // unchecked means Up.
  m_down = new QRadioButton(QDialog::tr("&Down"), direction);
  (m_flags & FR_DOWN ? m_down : up)->setChecked(true);
  directionLayout->addWidget(up);
  directionLayout->addWidget(m_down);
  direction->setVisible(!(m_flags & FR_HIDEUPDOWN));
  auto* options = new QHBoxLayout;
  auto* checks = new QVBoxLayout;
  checks->addWidget(m_word);
  checks->addWidget(m_case);
  options->addLayout(checks);
  options->addWidget(direction);
  left->addLayout(options);
  layout->addLayout(left);
  auto* buttons = new QVBoxLayout;
  auto* next = new QPushButton(QDialog::tr("&Find Next"), dialog);
  next->setProperty("ctrlId", Qel::IDOK);
  next->setDefault(true);
  auto* cancel = new QPushButton(QDialog::tr("Cancel"), dialog);
  cancel->setProperty("ctrlId", Qel::IDCANCEL);
  buttons->addWidget(next);
  buttons->addWidget(cancel);
  buttons->addStretch();
  layout->addLayout(buttons);
  // Comes last, when the controls exist and both buttons carry their ids.
  ConnectControlNotifications(dialog);
  return dialog;
}

// Until the controls exist, this and the getters below answer from what Create was given; after
// that the controls decide.
Qel::CUnicodeString CFindReplaceDialog::GetFindString() const {
  return m_edit ? Qel::CUnicodeString(m_edit->text()) : m_initial;
}
bool CFindReplaceDialog::SearchDown() const { return m_down ? m_down->isChecked() : (m_flags & FR_DOWN); }
bool CFindReplaceDialog::MatchCase() const { return m_case ? m_case->isChecked() : (m_flags & FR_MATCHCASE); }
bool CFindReplaceDialog::MatchWholeWord() const { return m_word ? m_word->isChecked() : (m_flags & FR_WHOLEWORD); }

// Brings the three search bits in m_flags up to date with the controls, leaving the others such as
// the hide flags alone, then sends the owner the registered find message with this dialog as its
// LPARAM. m_notifying tells what the message is about and is set only during the call, so the
// owner must read it while handling the message.
void CFindReplaceDialog::NotifyOwner(DWORD what) {
  m_flags &= ~DWORD(FR_DOWN | FR_MATCHCASE | FR_WHOLEWORD);
  if (SearchDown()) m_flags |= FR_DOWN;
  if (MatchCase()) m_flags |= FR_MATCHCASE;
  if (MatchWholeWord()) m_flags |= FR_WHOLEWORD;
  m_notifying = what;
  if (m_owner) Wex::SendMessage(m_owner, RegisterWindowMessage(FINDMSGSTRING), 0, LPARAM(this));
  m_notifying = 0;
}

// Find Next leaves the dialog open for the next search. With an empty text the owner hears
// nothing.
void CFindReplaceDialog::OnOK() {
  if (!GetFindString().IsEmpty()) NotifyOwner(FR_FINDNEXT);
}

void CFindReplaceDialog::OnCancel() {
  // The owner is told before the dialog closes, while the pointer in the message still leads to a
  // whole dialog.
  NotifyOwner(FR_DIALOGTERM);
  CloseDialog(Qel::IDCANCEL);
}

namespace {

// Passes everything on to the underlying style except the hint that asks for icons on dialog
// buttons, which it answers with no.
class CWordButtonsStyle : public QProxyStyle {
public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* answer) const override {
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
    return QProxyStyle::styleHint(hint, option, widget, answer);
  }
};

}  // namespace

// Needs a running QApplication, since a core application has no style; without one it does
// nothing. The second test keeps a repeated call from installing the style again. QApplication
// takes ownership of the new style.
void UseWordsOnDialogButtons() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
      dynamic_cast<CWordButtonsStyle*>(QApplication::style()))
    return;
  QApplication::setStyle(new CWordButtonsStyle);
}

}  // namespace Wex
