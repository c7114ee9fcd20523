#pragma once
// The About box: the program's icon and version, the notices of the parts it is built from, and the way to
// the support-information tool.

#include "WexControls.h"
#include "WexDialog.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class CAboutDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  static constexpr Wex::UINT IDC_SUPPORT_INFO = 1971;
  static constexpr Wex::UINT IDC_VERSION = 1068;
  static constexpr Wex::UINT IDC_ICON = 1069;
  static constexpr Wex::UINT IDC_NOTICES = 1481;
  static constexpr Wex::UINT IDC_LICENSES = 1972;

  CAboutDialog();
  bool OnInitDialog() override;
  // Runs once the box has been set up (the command's wait cursor ends there).
  std::function<void()> m_onReady;
  // The notices in their order, two line ends between each two: the program's own, then one for each library the
  // program links, with its copyright and licence.
  static Qel::CUnicodeString BuildNoticesText();

  // A library the program links: its name, what the program uses it for, its copyright holders and licence, and
  // where this system keeps the licence's text.
  struct CLinkedLibrary {
    QString name, use, copyright, licence;
    // Patterns of the folders below /usr/share/doc that hold its copyright file (Debian keeps the licence there).
    QStringList packages;
    // The licence's name in /usr/share/common-licenses, where the copyright file names it without its text.
    QString commonLicence;
    // Patterns of the file names of its shared objects; none for drawings the program holds itself.
    QStringList objects;
  };
  // Every library the program may link, and the drawings it holds that are not its own.
  static const std::vector<CLinkedLibrary>& LinkedLibraries();
  // Those the box and Licences... name: the libraries among the shared objects loaded (the running program's, as it
  // was really linked), and the drawings.
  static std::vector<CLinkedLibrary> ShownLibraries(const QStringList& loadedObjects = LoadedObjects());
  // The file names of the shared objects this process has loaded.
  static QStringList LoadedObjects();
  // The licence text of the library as this system keeps it, or a line saying where it was looked for. Files are
  // read only when regular and of a sensible size.
  static QString LicenceText(const CLinkedLibrary& library, const QString& docRoot = QStringLiteral("/usr/share/doc"),
                             const QString& licenceRoot = QStringLiteral("/usr/share/common-licenses"));

protected:
  void OnSupportInfo();
  // Licences...: the libraries with the full text of each one's licence, in a window of the program's own.
  void OnLicenses();

private:
  Wex::CRichEditCtrl m_notices;
};
