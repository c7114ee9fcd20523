/*
 * Fills the about box with the program's version, icon and legal notices, and opens a second
 * window with the licence texts of the libraries in use. A fixed table describes the libraries; it
 * is narrowed to those whose shared objects are loaded in this process, plus entries that have no
 * object to look for. Both the notices and the licence window draw on that narrowed list, so they
 * name the same libraries as long as the loaded objects don't change. The texts themselves are
 * read from the system's documentation folders when a row is selected.
 */
#include "Dialogs/Common/AboutDialog.h"

#include "Services/ApplicationServices.h"
#include "Services/StationState.h"
#include "Services/StartupServices.h"
#include "QelMessage.h"
#include "QelSystem.h"
#include "ResourceLibrary.h"
#include "Unsup/TraceLog.h"
#include "WexApp.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <link.h>

WEX_MESSAGE_MAP(CAboutDialog, Wex::CDialog,
                {Wex::MapControl(Wex::BN_CLICKED, CAboutDialog::IDC_SUPPORT_INFO, &CAboutDialog::OnSupportInfo),
                 Wex::MapControl(Wex::BN_CLICKED, CAboutDialog::IDC_LICENSES, &CAboutDialog::OnLicenses)})

CAboutDialog::CAboutDialog() : Wex::CDialog("IDD_SH_ABOUT") {}

const std::vector<CAboutDialog::CLinkedLibrary>& CAboutDialog::LinkedLibraries() {
  // The libraries the link lines of the program and of its PDF reader name (Qt's modules count as one, its PDF
  // module apart), with the licences their copyright files give. Names and licences are proper names: they are not
  // translated.
  static const std::vector<CLinkedLibrary> libraries = {
      {"Qt 6",
       "windows, images, databases, scripts",
       "© The Qt Company Ltd. and other contributors",
       "GNU Lesser General Public License, version 3",
       {"libqt6core6*", "libqt6gui6*"},
       "LGPL-3",
       {"libQt6Core.so*"}},
      {"Tesseract",
       "text recognition",
       "© Google Inc. and the Tesseract contributors",
       "Apache License 2.0",
       {"libtesseract*"},
       "Apache-2.0",
       {"libtesseract.so*"}},
      {"Leptonica",
       "images for recognition",
       "© Dan Bloomberg and the Leptonica contributors",
       "Leptonica license (BSD, 2 clauses)",
       {"liblept*", "libleptonica*"},
       "",
       {"liblept.so*", "libleptonica.so*"}},
      {"ZXing-C++",
       "barcodes",
       "© ZXing authors and Axel Waggershauser",
       "Apache License 2.0",
       {"libzxing*"},
       "Apache-2.0",
       {"libZXing.so*"}},
      // The program's PDF reader, a program of its own that the program starts: not loaded here, shown always.
      {"Qt PDF",
       "PDF files (the program's PDF reader)",
       "© The Chromium Authors, the PDFium developers and The Qt Company Ltd.",
       "GNU Lesser General Public License, version 3",
       {"libqt6pdf6*"},
       "LGPL-3",
       {}},
      {"OpenJPEG",
       "JPEG 2000 images",
       "© Université catholique de Louvain and the OpenJPEG contributors",
       "BSD license (2 clauses)",
       {"libopenjp2*"},
       "",
       {"libopenjp2.so*"}},
      {"LibTIFF",
       "TIFF images",
       "© Sam Leffler and Silicon Graphics, Inc.",
       "LibTIFF license (BSD-like)",
       {"libtiff6*", "libtiff5*", "libtiff*"},
       "",
       {"libtiff.so*"}},
      {"libjpeg-turbo",
       "JPEG images",
       "© the libjpeg-turbo project; this software is based in part on the work of the Independent JPEG Group",
       "IJG license, BSD license (3 clauses) and zlib license",
       {"libjpeg62-turbo*", "libjpeg-turbo*", "libjpeg*"},
       "",
       {"libjpeg.so*", "libturbojpeg.so*"}},
      {"SANE",
       "scanners",
       "© the SANE project contributors",
       "GNU General Public License, version 2 or later, with the SANE exception",
       {"libsane1*", "libsane*"},
       "GPL-2",
       {"libsane.so*"}},
      {"libcurl",
       "FTP hot folders and web services",
       "© Daniel Stenberg and many contributors",
       "curl license",
       {"libcurl4*", "libcurl3*", "libcurl*"},
       "",
       {"libcurl.so*", "libcurl-gnutls.so*"}},
      {"SQLite",
       "project files",
       "D. Richard Hipp and others",
       "public domain",
       {"libsqlite3*"},
       "",
       {"libsqlite3.so*"}},
      {"libpq",
       "the processing server",
       "© The PostgreSQL Global Development Group",
       "PostgreSQL license",
       {"libpq5*", "libpq*"},
       "",
       {"libpq.so*"}},
      {"QtKeychain",
       "passwords kept in the desktop keyring",
       "© Frank Osterfeld and the QtKeychain contributors",
       "BSD license (3 clauses)",
       {"libqt6keychain*"},
       "BSD",
       {"libqt6keychain.so*"}},
      {"ICU",
       "texts and languages",
       "© Unicode, Inc. and others",
       "Unicode license (ICU)",
       {"libicu7*", "libicu*"},
       "",
       {"libicuuc.so*"}},
      {"Xlib",
       "the keyboard under X11",
       "© The X.Org Foundation and others",
       "MIT/X11 license",
       {"libx11-6*"},
       "",
       {"libX11.so*"}},
      // Not linked: drawings of the theme, in the program's resource library and its icon (the package's copyright
      // file names each).
      {"Breeze icons",
       "the program's icon, tool bar and dialog images",
       "© Uri Herrera and other contributors",
       "GNU Lesser General Public License, version 3 or later",
       {"breeze-icon-theme*"},
       "LGPL-3",
       {}},
  };
  return libraries;
}

// Asks the dynamic loader for the objects mapped into the process at this moment, so a library
// loaded later appears only in a later call. Folders are cut off, because the table's patterns
// match bare file names.
QStringList CAboutDialog::LoadedObjects() {
  QStringList names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        // The main program is reported with an empty name and is skipped.
        if (info->dlpi_name && *info->dlpi_name)
          static_cast<QStringList*>(data)->append(QFileInfo(QString::fromLocal8Bit(info->dlpi_name)).fileName());
        // Any other value than 0 would stop the walk at this object.
        return 0;
      },
      &names);
  return names;
}

std::vector<CAboutDialog::CLinkedLibrary> CAboutDialog::ShownLibraries(const QStringList& loadedObjects) {
  std::vector<CLinkedLibrary> shown;
  for (const CLinkedLibrary& library : LinkedLibraries()) {
    // Starts true for entries without patterns, such as the separate PDF reader, which could never
    // be found among this process's objects.
    bool loaded = library.objects.isEmpty();
    for (const QString& pattern : library.objects) {
      // The converted wildcard must match the whole name: "libtiff.so*" takes "libtiff.so.6" but
      // not "libtiffxx.so.6".
      const QRegularExpression object(QRegularExpression::wildcardToRegularExpression(pattern));
      // One matching pattern is enough, which covers libraries whose file name differs between
      // systems.
      loaded = loaded || !loadedObjects.filter(object).isEmpty();
    }
    if (loaded) shown.push_back(library);
  }
  return shown;
}

namespace {

// A licence file of this system: regular, not empty and not larger than any licence.
QString ReadLicenceFile(const QString& path) {
  // Each failure gives an empty text, which callers take as "not found" and go on to the next
  // candidate.
  const QFileInfo info(path);
  // isFile follows a link: what is read is the regular file at its end.
  if (!info.exists() || !info.isFile()) return {};
  // Accepts sizes from 1 byte to 1 MiB (1048576 bytes).
  if (info.size() <= 0 || info.size() > 1024 * 1024) return {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  // The read is bounded as well, since the file may have grown after its size was checked.
  return QString::fromUtf8(file.read(1024 * 1024));
}

}  // namespace

QString CAboutDialog::LicenceText(const CLinkedLibrary& library, const QString& docRoot, const QString& licenceRoot) {
  QString text;
  const QDir docs(docRoot);
  for (const QString& pattern : library.packages) {
    for (const QString& folder : docs.entryList({pattern}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
      text = ReadLicenceFile(docs.filePath(folder + QStringLiteral("/copyright")));
      if (!text.isEmpty()) break;
    }
    // The inner break leaves only the folder loop; this one keeps later patterns from replacing
    // the text that was found.
    if (!text.isEmpty()) break;
  }
  // A copyright file that names a common licence without its text is followed by that text.
  if (!library.commonLicence.isEmpty()) {
    const QString common = ReadLicenceFile(QDir(licenceRoot).filePath(library.commonLicence));
    // With both files the licence follows after a blank line; with only the common licence there
    // is no leading gap.
    if (!common.isEmpty()) text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) + common;
  }
  // Neither file could be read: the message names the licence and the path expected from the first
  // pattern, which still holds its wildcard.
  if (text.isEmpty())
    text = Qel::CMessage("MSG_SH_ABOUT_LICENCE_NOT_FOUND", Qel::CUnicodeString(library.licence),
                         Qel::CUnicodeString(docs.filePath(library.packages.value(0) + QStringLiteral("/copyright"))))
               .Q();
  return text;
}

// Joins the fixed notices with blank lines, then adds one paragraph for each shown library. The
// key that introduces the libraries has to stay last, because their paragraphs follow it directly.
Qel::CUnicodeString CAboutDialog::BuildNoticesText() {
  static const char* const keys[] = {
      "MSG_SH_ABOUT_ORVYN",   "MSG_SH_ABOUT_ORVYN_PRODUCTS", "MSG_SH_ABOUT_ADOBE",      "MSG_SH_ABOUT_ADOBE_PRODUCTS",
      "MSG_SH_ABOUT_UNICODE", "MSG_SH_ABOUT_RIGHTS",         "MSG_SH_ABOUT_TRADEMARKS", "MSG_SH_ABOUT_LIBRARIES"};
  Qel::CUnicodeString text;
  for (const char* key : keys) {
    // The separator goes in front of every part but the first, so the text doesn't begin with
    // empty lines.
    if (!text.IsEmpty()) text += "\n\n";
    text += Qel::GetMessageText(key);
  }
  for (const CLinkedLibrary& library : ShownLibraries())
    text += Qel::CUnicodeString("\n\n") +
            Qel::CUnicodeString(Qel::CMessage("MSG_SH_ABOUT_LIBRARY", Qel::CUnicodeString(library.name),
                                              Qel::CUnicodeString(library.use), Qel::CUnicodeString(library.copyright),
                                              Qel::CUnicodeString(library.licence)));
  return text;
}

// Runs the licence window modally. It lives on the stack, and the widgets parented to it are
// destroyed with it when the method returns.
void CAboutDialog::OnLicenses() {
  QDialog dialog(GetSafeHwnd());
  dialog.setObjectName("licences");
  dialog.setWindowTitle(Qel::GetMessageText("MSG_SH_ABOUT_LICENCES_TITLE").Q());
  auto* outer = new QVBoxLayout(&dialog);
  auto* layout = new QHBoxLayout;
  outer->addLayout(layout, 1);
  auto* list = new QListWidget(&dialog);
  list->setObjectName("libraries");
  auto* text = new QTextBrowser(&dialog);
  text->setObjectName("licenceText");
  text->setLineWrapMode(QTextEdit::NoWrap);
  // Taken once, so that row numbers in the list and positions in the vector stay the same while
  // the window is open.
  const std::vector<CLinkedLibrary> libraries = ShownLibraries();
  for (const CLinkedLibrary& library : libraries) list->addItem(library.name);
  // Width of the longest name plus 40 pixels, which leaves the remaining space to the licence
  // text.
  list->setMaximumWidth(list->sizeHintForColumn(0) + 40);
  layout->addWidget(list);
  layout->addWidget(text, 1);
  // The lambda holds its own copy of the vector, so it doesn't depend on the local one. Files are
  // read again on each selection.
  QObject::connect(list, &QListWidget::currentRowChanged, text, [text, libraries](int row) {
    // The row is -1 when nothing is selected; the text then stays as it was.
    if (row >= 0 && row < int(libraries.size())) text->setPlainText(LicenceText(libraries[size_t(row)]));
  });
  // Must come after the connection: this change of row is what loads the first licence. The list
  // has at least the entries shown without an object.
  list->setCurrentRow(0);
  // Closed with its button, and with Esc (the dialog's own) wherever the focus is.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  QPushButton* close = buttons->button(QDialogButtonBox::Close);
  close->setObjectName("close");
  close->setText(Qel::GetMessageText("DLG_CLOSE").Q());
  // Removes the icon that the style may give a standard button.
  close->setIcon(QIcon());
  outer->addWidget(buttons);
  // A Close button has the reject role, so the box reports it through rejected and not accepted.
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  dialog.resize(820, 560);
  // A guarded pointer, because the focused widget could be destroyed while the nested event loop
  // runs; it would then read as null.
  const QPointer<QWidget> focus = QApplication::focusWidget();
  dialog.exec();
  Wex::HandKeyboardBack(focus);
}

bool CAboutDialog::OnInitDialog() {
  // The box can be opened before a station state exists; type 0 then chooses the icon.
  const int station = HasStationState() ? GetStationState().GetStationType() : 0;
  const QIcon icon = Res::GetResourceLibrary().LoadIcon(Qel::CUnicodeString::FromInt(GetApplicationIconId(station)));
  if (auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_ICON))) label->setPixmap(icon.pixmap(48, 48));
  if (auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_VERSION)))
    label->setText(Qel::CVerInfo::GetProductVersion().Q());
  // The notices control has to be attached before it can take the text. A dialog without that
  // control is an internal error, whereas a missing icon or version label is passed over.
  if (!m_notices.SubclassDlgItem(IDC_NOTICES, this)) Qel::GenerateInternalError();
  m_notices.SetUnicodeText(BuildNoticesText());
  const bool result = Wex::CDialog::OnInitDialog();
  // Called last, when the controls are filled and the base class has finished its own
  // initialisation.
  if (m_onReady) m_onReady();
  return result;
}

void CAboutDialog::OnSupportInfo() {
  // Only the workstation program has a support tool to start.
  if (!IsWorkstationRunning()) Qel::GenerateInternalError();
  // Success ends here; the message box below is only reached when the tool did not start.
  if (LaunchSupportTool(GetSafeHwnd())) return;
  // Without the tool the button still answers: with what the tool would have collected first.
  Qel::MessageBoxW(BuildSupportInformation(), Qel::MB_OK | Qel::MB_ICONINFORMATION, {}, GetSafeHwnd());
}
