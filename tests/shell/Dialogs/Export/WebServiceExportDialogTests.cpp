// The web-service export's pane, advanced settings, folder browser and field mapping, through their real windows
// against the real HTTPS test service (tests/common/webservice/server.py).
#include "Dialogs/Export/DataFormatOptions.h"
#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/ExportProfiles.h"
#include "Dialogs/Export/ExportWizard.h"
#include "Dialogs/Export/ExportTypes.h"
#include "Dialogs/Export/WebServiceBrowse.h"
#include "Dialogs/Export/WebServiceMapping.h"
#include "Dialogs/Export/WebServiceOptions.h"
#include "Dialogs/Export/WebServiceWizardPages.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "ExportOptions.h"
#include "QelArchive.h"
#include "QelFile.h"
#include "QelMessage.h"
#include "Services/ShellSettings.h"
#include "Shared/Keyring.h"
#include "AppTestSupport.h"
#include "TestSupport.h"
#include "WebServiceTestServer.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using ExportSettings::CWebServiceTarget;
using QvTest::CWebServiceTestServer;

namespace {

QStringList ComboTexts(const Wex::CDialog& dialog, Wex::UINT id) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
  QStringList texts;
  for (int i = 0; combo && i < combo->count(); ++i) texts << combo->itemText(i);
  return texts;
}

QString Current(const Wex::CDialog& dialog, Wex::UINT id) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
  return combo ? combo->currentText() : QString("<no combo>");
}

void Choose(Wex::CDialog& dialog, Wex::UINT id, const QString& text) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
  ASSERT_TRUE(combo);
  const int index = combo->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

void Press(Wex::CDialog& dialog, Wex::UINT id) {
  dialog.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(id, Wex::BN_CLICKED), 0);
}

void Type(Wex::CDialog& dialog, Wex::UINT id, const QString& text) {
  auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(id));
  ASSERT_TRUE(edit);
  edit->setText(text);
}

bool Enabled(const Wex::CDialog& dialog, Wex::UINT id) {
  const Wex::HWND control = dialog.GetDlgItem(id);
  return control && control->isEnabled();
}

// The index of an icon's image in a strip bitmap of the resources (-1: none of them, or no icon).
int StripIndex(const QIcon& icon, const char* key) {
  if (icon.isNull()) return -1;
  const QImage shown = icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
  for (int i = 0; i < 32; ++i) {
    const QPixmap strip = ExportSettings::MappingStripImage(key, i);
    if (strip.isNull()) break;
    if (strip.toImage().convertToFormat(QImage::Format_ARGB32).scaled(shown.size()) == shown) return i;
  }
  return -1;
}

// The mapping tree as an outline: a row's field text and image, then its column cell's text and type image.
QString MappingOutline(QTreeWidget* tree) {
  QString outline;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    int depth = 0;
    for (QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent()) ++depth;
    outline += QString(2 * depth, ' ') + (*it)->text(0) +
               QString(" n%1").arg(StripIndex((*it)->icon(0), "IDB_PM_TEMPLATE_NODES_TREE_32")) + " | " +
               (*it)->text(1) + QString(" t%1").arg(StripIndex((*it)->icon(1), "IDB_PM_EXPORT_DATA_TYPES")) + "\n";
  }
  return outline;
}

// The rows of an open column list: text, type image, and "(grey)" when it cannot be chosen; ">" marks the current.
QStringList ListRows(QComboBox* combo) {
  QStringList rows;
  const auto* model = combo ? qobject_cast<QStandardItemModel*>(combo->model()) : nullptr;
  for (int i = 0; model && i < model->rowCount(); ++i)
    rows << QString(i == combo->currentIndex() ? ">" : "") + model->item(i)->text() +
                QString(" t%1").arg(StripIndex(model->item(i)->icon(), "IDB_PM_EXPORT_DATA_TYPES")) +
                (model->item(i)->isEnabled() ? "" : " (grey)");
  return rows;
}

// A definition of a text, a number, a date and a check mark field, and web-service options for the test service.
class WebServiceDialogs : public ::testing::Test {
protected:
  void SetUp() override {
    AppTest::UseFreshSettings();
    RegisterEngineClasses();
    RegisterExportClasses();
    // The export settings dialog's web-service pane, as the program registers it at start.
    RegisterExportTypes();
    settings = std::make_unique<CShellSettings>();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "Library", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Invoice");
    const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    const Qel::CPtr<ITemplateNode> head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    const auto add = [&](const char* fieldName, int dataType) {
      const Qel::CPtr<ITemplateNode> node = head->GetChildNodes()->CreateNode(TNT_Text, fieldName);
      if (dataType != FVT_Text) node->SetDataType(dataType);
      return node;
    };
    title = add("Title", FVT_Text);
    amount = add("Amount", FVT_Number);
    received = add("Received", FVT_Date);
    note = add("Note", FVT_Text);
  }
  void TearDown() override {
    project->CloseProject();
    Qel::SetUserSettingsFile({});
  }
  Qel::CPtr<ISharePointExportOptions> Options(const CWebServiceTestServer& server,
                                              const QString& library = "lib-docs") {
    const auto options = Qel::CheckedCast<ISharePointExportOptions>(
        ExportSettings::CreateDefaultExportOptionsOfType(ExportSettings::ET_WebService));
    options->SetServerUrl(Qel::CUnicodeString(server.Url()));
    options->SetUserName(Qel::CUnicodeString(server.Options().user));
    ConnectionOptions(*options).SetCertificateFile(Qel::CUnicodeString(CWebServiceTestServer::TrustedCertificate()));
    ConnectionOptions(*options).SetLibrary(Qel::CUnicodeString(library));
    ConnectionOptions(*options).SetContentType("Invoice scan");
    ExportSettings::StoreServicePassword(*options, server.Options().password);
    return options;
  }
  QStringList Told() {
    QStringList texts;
    for (const auto& r : boxes.Records()) texts << r.text.Q();
    return texts;
  }

  std::unique_ptr<CShellSettings> settings;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ITemplateNode> title, amount, received, note;
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use{&boxes};
  QWidget area;
};

}  // namespace

TEST_F(WebServiceDialogs, TheAddressIsStoredTrimmedWithSlashesAndASchemeAndBlanksAloneAreRefused) {
  struct CCase {
    QString typed;
    QString stored;  // empty: refused
  };
  const std::vector<CCase> cases = {
      {"  library.example\\sites\\docs\\ ", "https://library.example/sites/docs"},
      {"HTTPS://Library.example/sites/", "https://Library.example/sites"},
      {"https://library.example//", "https://library.example/"},
      {"   ", ""},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    boxes.Clear();
    const auto options = Qel::CheckedCast<ISharePointExportOptions>(
        ExportSettings::CreateDefaultExportOptionsOfType(ExportSettings::ET_WebService));
    CSharePointExportOptionsDialog pane(&area, options.Get(), definition.Get());
    Type(pane, CWebServiceTarget::IDC_SERVER_URL, c.typed);
    const bool saved = pane.Apply();
    EXPECT_EQ(saved, !c.stored.isEmpty());
    if (saved) {
      EXPECT_EQ(options->GetServerUrl().Q(), c.stored);
      // The edit shows what is stored.
      EXPECT_EQ(pane.GetDlgItemText(CWebServiceTarget::IDC_SERVER_URL).Q(), c.stored);
    } else {
      EXPECT_EQ(Told(), QStringList{Qel::GetMessageText("MSG_SH_SERVER_URL_EMPTY").Q()});
      EXPECT_TRUE(options->GetServerUrl().IsEmpty());
    }
  }
}

TEST_F(WebServiceDialogs, ConnectingFillsTheLibrariesSelectsTheStoredOneAndEditingTheAddressDisconnects) {
  CWebServiceTestServer& server = CWebServiceTestServer::Shared(CWebServiceTestServer::Trusted);
  const auto options = Options(server, "lib-inv");
  ConnectionOptions(*options).SetContentType("Invoice");
  CSharePointExportOptionsDialog pane(&area, options.Get(), definition.Get());
  pane.UpdateControls();
  // Nothing is asked of the server before Connect.
  EXPECT_TRUE(server.RequestPaths().isEmpty());
  EXPECT_FALSE(Enabled(pane, CWebServiceTarget::IDC_LIBRARY));
  EXPECT_EQ(pane.GetDlgItemText(CWebServiceTarget::IDC_STATUS).Q(),
            Qel::GetMessageText("MSG_SH_SHAREPOINT_STATUS_DISCONNECTED").Q());

  Press(pane, CWebServiceTarget::IDC_CONNECT);
  pane.UpdateControls();
  EXPECT_TRUE(Told().isEmpty()) << Told().join('\n').toStdString();
  EXPECT_TRUE(pane.Target().IsConnected());
  EXPECT_EQ(ComboTexts(pane, CWebServiceTarget::IDC_LIBRARY),
            (QStringList{"Documents", "Invoices", "Documents (same place)"}));
  EXPECT_EQ(Current(pane, CWebServiceTarget::IDC_LIBRARY), "Invoices");
  EXPECT_EQ(ComboTexts(pane, CWebServiceTarget::IDC_CONTENT_TYPE), QStringList{"Invoice"});
  EXPECT_EQ(Current(pane, CWebServiceTarget::IDC_CONTENT_TYPE), "Invoice");
  EXPECT_TRUE(Enabled(pane, CWebServiceTarget::IDC_LIBRARY));
  EXPECT_TRUE(Enabled(pane, CWebServiceTarget::IDC_MAPPING));
  EXPECT_FALSE(Enabled(pane, CWebServiceTarget::IDC_CONNECT));
  EXPECT_EQ(pane.GetDlgItemText(CWebServiceTarget::IDC_STATUS).Q(),
            Qel::GetMessageText("MSG_SH_SHAREPOINT_STATUS_CONNECTED").Q());
  // The password went from the keyring to the server, and only there.
  EXPECT_EQ(server.RequestsWithCredentials(), int(server.RequestPaths().size()));

  // Another library at another place: the folder goes back to its root and its content types come.
  Choose(pane, CWebServiceTarget::IDC_LIBRARY, "Documents");
  EXPECT_EQ(pane.GetDlgItemText(CWebServiceTarget::IDC_FOLDER).Q(), server.Url() + "/sites/Documents");
  EXPECT_EQ(ComboTexts(pane, CWebServiceTarget::IDC_CONTENT_TYPE), (QStringList{"Document", "Invoice scan"}));
  // No content type chosen: the pane is not saved.
  pane.UpdateControls();
  EXPECT_FALSE(Enabled(pane, CWebServiceTarget::IDC_MAPPING));
  EXPECT_FALSE(pane.Apply());
  EXPECT_EQ(Told().back(), Qel::GetMessageText("MSG_SH_CONTENT_TYPE_NOT_SELECTED").Q());
  Choose(pane, CWebServiceTarget::IDC_CONTENT_TYPE, "Invoice scan");
  // A library at the same place keeps the folder.
  pane.Target().Connection();
  ASSERT_TRUE(pane.Apply());
  EXPECT_EQ(ConnectionOptions(*options).GetLibrary().Q(), "lib-docs");
  EXPECT_EQ(ConnectionOptions(*options).GetContentType().Q(), "Invoice scan");
  EXPECT_EQ(options->GetFolder().Q(), server.Url() + "/sites/Documents");

  // Typing in the address disconnects at the next idle update; typing the old text back does not reconnect.
  Type(pane, CWebServiceTarget::IDC_SERVER_URL, server.Url() + "/x");
  pane.UpdateControls();
  EXPECT_FALSE(pane.Target().IsConnected());
  EXPECT_FALSE(Enabled(pane, CWebServiceTarget::IDC_LIBRARY));
  EXPECT_TRUE(Enabled(pane, CWebServiceTarget::IDC_CONNECT));
  Type(pane, CWebServiceTarget::IDC_SERVER_URL, server.Url());
  pane.UpdateControls();
  EXPECT_FALSE(pane.Target().IsConnected());
}

TEST_F(WebServiceDialogs, AServerWithoutContentTypesLeavesTheirListOffAndAStoredLibraryItLacksIsNotSelected) {
  CWebServiceTestServer& server = CWebServiceTestServer::Shared(CWebServiceTestServer::NoContentTypes);
  const auto options = Options(server, "lib-gone");
  CSharePointExportOptionsDialog pane(&area, options.Get(), definition.Get());
  Press(pane, CWebServiceTarget::IDC_CONNECT);
  pane.UpdateControls();
  ASSERT_TRUE(pane.Target().IsConnected());
  EXPECT_EQ(Current(pane, CWebServiceTarget::IDC_LIBRARY), "");
  EXPECT_FALSE(pane.Apply());
  EXPECT_EQ(Told().back(), Qel::GetMessageText("MSG_SH_LIBRARY_NOT_SELECTED").Q());
  Choose(pane, CWebServiceTarget::IDC_LIBRARY, "Invoices");
  pane.UpdateControls();
  EXPECT_FALSE(Enabled(pane, CWebServiceTarget::IDC_CONTENT_TYPE));
  EXPECT_TRUE(Enabled(pane, CWebServiceTarget::IDC_MAPPING));
  ASSERT_TRUE(pane.Apply());
  EXPECT_TRUE(ConnectionOptions(*options).GetContentType().IsEmpty());
  EXPECT_EQ(ConnectionOptions(*options).GetLibrary().Q(), "lib-inv");
}

TEST_F(WebServiceDialogs, AnUntrustedCertificateAndARedirectElsewhereAreRefusedNamingTheServerWithNothingSent) {
  CWebServiceTestServer& untrusted = CWebServiceTestServer::Shared(CWebServiceTestServer::Untrusted);
  {
    CSharePointExportOptionsDialog pane(&area, Options(untrusted).Get(), definition.Get());
    Press(pane, CWebServiceTarget::IDC_CONNECT);
    pane.UpdateControls();
    EXPECT_FALSE(pane.Target().IsConnected());
    ASSERT_EQ(Told().size(), 1);
    EXPECT_TRUE(Told().front().contains("127.0.0.1")) << Told().front().toStdString();
    EXPECT_TRUE(Told().front().contains(Qel::GetMessageText("MSG_EXP_WEB_UNTRUSTED").Q().section('%', 0, 0).trimmed()));
    EXPECT_TRUE(untrusted.RequestPaths().isEmpty());
  }
  boxes.Clear();
  CWebServiceTestServer& server = CWebServiceTestServer::Shared(CWebServiceTestServer::Trusted);
  CWebServiceTestServer& elsewhere = CWebServiceTestServer::Shared(CWebServiceTestServer::OtherHost);
  server.Set("redirect", elsewhere.Url());
  CSharePointExportOptionsDialog pane(&area, Options(server).Get(), definition.Get());
  Press(pane, CWebServiceTarget::IDC_CONNECT);
  pane.UpdateControls();
  EXPECT_FALSE(pane.Target().IsConnected());
  ASSERT_EQ(Told().size(), 1);
  EXPECT_TRUE(Told().front().contains("localhost")) << Told().front().toStdString();
  EXPECT_TRUE(elsewhere.RequestPaths().isEmpty());
}

// A stored secret is read only for the server and user it was entered for: a profile that names another keyring
// entry (the station's own server login) or that points its entry at another host gets no password, and the
// service, which lets in only a caller with its password, refuses it.
TEST_F(WebServiceDialogs, AStoredSecretGoesOnlyToTheServerAndUserItWasEnteredFor) {
  if (!CKeyring::IsAvailable()) GTEST_SKIP() << "no keyring on this session (scripts/with-keyring)";
  CWebServiceTestServer& server = CWebServiceTestServer::Shared(CWebServiceTestServer::Trusted);
  const auto libraries = [](const Export::CWebServiceSettings& settings) {
    Export::CWebServiceConnection connection;
    connection.SetSettings(settings);
    try {
      return int(connection.GetLibraries().size());
    } catch (const Qel::CException&) {
      return -1;
    }
  };
  // The station's login to its processing server, as the station keeps it.
  const QString stationKey = "server:postgresql://127.0.0.1:5433/quorvant";
  CKeyring::WritePassword(Qel::CUnicodeString(stationKey), Qel::CUnicodeString(server.Options().password));
  const auto named = Options(server);
  ConnectionOptions(*named).SetCredentialKey(Qel::CUnicodeString(stationKey));
  EXPECT_TRUE(ExportSettings::ReadServicePassword(*named).isEmpty());
  EXPECT_EQ(libraries(ExportSettings::ServiceSettingsWithPassword(*named)), -1);
  EXPECT_EQ(server.RequestsWithCredentials(), 1) << "the user goes, the station's password does not";

  // Entered for this server and user: read for them, and let in.
  const auto entered = Options(server);
  EXPECT_EQ(ExportSettings::ReadServicePassword(*entered), server.Options().password);
  EXPECT_GT(libraries(ExportSettings::ServiceSettingsWithPassword(*entered)), 0);
  // The same profile pointed at another host, or another user: the entry is not theirs.
  CWebServiceTestServer& elsewhere = CWebServiceTestServer::Shared(CWebServiceTestServer::OtherHost);
  entered->SetServerUrl(Qel::CUnicodeString(elsewhere.Url()));
  EXPECT_TRUE(ExportSettings::ReadServicePassword(*entered).isEmpty());
  EXPECT_EQ(libraries(ExportSettings::ServiceSettingsWithPassword(*entered)), -1);
  entered->SetServerUrl(Qel::CUnicodeString(server.Url()));
  entered->SetUserName("someone else");
  EXPECT_TRUE(ExportSettings::ReadServicePassword(*entered).isEmpty());
  CKeyring::DeletePassword(Qel::CUnicodeString(stationKey));
}

// The connection settings say which server a project's certificate file is trusted for: the one the pane's address
// names, by host and port, as typed and not yet connected; without a file, the computer's own certificates only.
// Closing the settings unchanged leaves the pane's address as it was.
TEST_F(WebServiceDialogs, TheConnectionSettingsShowThatTheCertificateFileIsTrustedForTheProfilesServerOnly) {
  CWebServiceTestServer& server = CWebServiceTestServer::Shared(CWebServiceTestServer::Trusted);
  const auto options = Options(server);
  CSharePointExportOptionsDialog pane(&area, options.Get(), definition.Get());
  struct CSeen {
    QString withFile, withoutFile;
  };
  const auto advanced = [&] {
    CSeen seen;
    int shown = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* dialog = dynamic_cast<CSharePointAdvancedDialog*>(
          Wex::CWindow::FromHandlePermanent(Wex::CModalState::GetCurrentModalWindow()));
      if (!dialog || shown++) return;
      dialog->UpdateControls();
      seen.withFile = dialog->GetDlgItemText(CSharePointAdvancedDialog::IDC_CERTIFICATE_SCOPE).Q();
      const QString file = dialog->GetDlgItemText(CSharePointAdvancedDialog::IDC_CERTIFICATE).Q();
      Type(*dialog, CSharePointAdvancedDialog::IDC_CERTIFICATE, "");
      dialog->UpdateControls();
      seen.withoutFile = dialog->GetDlgItemText(CSharePointAdvancedDialog::IDC_CERTIFICATE_SCOPE).Q();
      Type(*dialog, CSharePointAdvancedDialog::IDC_CERTIFICATE, file);
      Press(*dialog, Qel::IDOK);
    });
    timer.start(5);
    Press(pane, CWebServiceTarget::IDC_ADVANCED);
    EXPECT_EQ(shown, 1);
    return seen;
  };
  const QUrl url(server.Url());
  CSeen seen = advanced();
  EXPECT_EQ(seen.withFile, Qel::CMessage("MSG_SH_CERTIFICATE_FILE_FOR_THIS_SERVER_ONLY",
                                         Qel::CUnicodeString(QStringLiteral("%1:%2").arg(url.host()).arg(url.port())))
                               .Q());
  EXPECT_EQ(seen.withoutFile, Qel::GetMessageText("MSG_SH_CERTIFICATES_OF_THE_SYSTEM_ONLY").Q());

  // Another address typed above, no port: the file is for that server, on the port https takes.
  Type(pane, CWebServiceTarget::IDC_SERVER_URL, "library.example/sites");
  seen = advanced();
  EXPECT_EQ(seen.withFile, Qel::CMessage("MSG_SH_CERTIFICATE_FILE_FOR_THIS_SERVER_ONLY", "library.example:443").Q());
  Type(pane, CWebServiceTarget::IDC_SERVER_URL, "");
  seen = advanced();
  EXPECT_EQ(seen.withFile, Qel::GetMessageText("MSG_SH_CERTIFICATE_FILE_FOR_NO_SERVER_YET").Q());
  EXPECT_EQ(pane.GetDlgItemText(CWebServiceTarget::IDC_SERVER_URL).Q(), "");
  EXPECT_TRUE(Told().isEmpty()) << Told().join('\n').toStdString();
}

TEST_F(WebServiceDialogs, TheFolderTreeLoadsANodeWhenFirstExpandedAndSelectsPathsOfFoldersThatShareABeginning) {
  CWebServiceTestServer& server = CWebServiceTestServer::Shared(CWebServiceTestServer::Trusted);
  Export::CWebServiceConnection connection;
  auto settings = Export::WebServiceSettings(*Options(server));
  settings.password = server.Options().password;
  connection.SetSettings(settings);
  const Export::CWebLibrary library{"lib-docs", "Documents", server.Url() + "/sites/Documents"};
  const QString root = library.url;
  struct CCase {
    QString path;
    bool selects;
    QString selected;
    int requests;  // folders asked for, the root's included
  };
  const std::vector<CCase> cases = {
      {root, true, root, 1},
      {root + "/Repo", true, root + "/Repo", 1},
      {root + "/Repo/Inner", true, root + "/Repo/Inner", 2},
      {root + "/Reports/2024", true, root + "/Reports/2024", 2},
      {server.Url() + "/sites/Invoices", false, "", 1},
      {"", false, "", 1},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    CSharePointBrowseDialog dialog(connection, library, c.path, nullptr);
    ASSERT_TRUE(dialog.Create(nullptr));
    EXPECT_EQ(dialog.Control().GetSelectedUrl(), c.selected);
    EXPECT_EQ(dialog.Control().RequestCount(), c.requests);
    QTreeWidget* tree = dialog.Control().Tree();
    // Only folders appear: readme.txt and a.pdf do not.
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "Reports");
    EXPECT_EQ(tree->topLevelItem(0)->child(1)->text(0), "Repo");
    if (!c.selects) {
      // OK without a node is refused; the dialog stays.
      boxes.Clear();
      Press(dialog, Qel::IDOK);
      EXPECT_EQ(Told(), QStringList{Qel::GetMessageText("MSG_SH_LIBRARY_FOLDER_NOT_SELECTED").Q()});
    }
  }
  // Collapsing and expanding again asks nothing; a folder with only files loses its expand button.
  CSharePointBrowseDialog dialog(connection, library, root + "/Repo/Inner", nullptr);
  ASSERT_TRUE(dialog.Create(nullptr));
  QTreeWidget* tree = dialog.Control().Tree();
  QTreeWidgetItem* repo = tree->topLevelItem(0)->child(1);
  repo->setExpanded(false);
  repo->setExpanded(true);
  EXPECT_EQ(dialog.Control().RequestCount(), 2);
  QTreeWidgetItem* inner = repo->child(0);
  inner->setExpanded(true);
  EXPECT_EQ(dialog.Control().RequestCount(), 3);
  EXPECT_EQ(inner->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
  Press(dialog, Qel::IDOK);
  EXPECT_EQ(dialog.GetPath(), root + "/Repo/Inner");
}

TEST_F(WebServiceDialogs, TheMappingOffersTheLibrarysColumnsGreyingUsedAndIncompatibleOnesAndKeepsWhatWasChosen) {
  const Export::CSchemaTable table{
      "Documents", 0, {{"Title", 0, 0}, {"Name", 0, 0}, {"Amount", 8, 0}, {"Received", 2, 0}, {"Approved", 7, 0}}};
  const auto options = Qel::CheckedCast<ISharePointExportOptions>(
      ExportSettings::CreateDefaultExportOptionsOfType(ExportSettings::ET_WebService));
  MappingShowsAllColumns() = true;
  {
    CFieldsMappingDialog dialog(nullptr, definition.Get(), table, options.Get());
    ASSERT_TRUE(dialog.Create(nullptr));
    // The first mapping takes the columns named as the fields; Note has none.
    const QString none = Qel::GetMessageText("MSG_SH_EXPORT_NOT_EXPORTED_FIELD").Q();
    EXPECT_EQ((QStringList{dialog.TargetText(0), dialog.TargetText(1), dialog.TargetText(2), dialog.TargetText(3)}),
              (QStringList{"Title", "Amount", "Received", none}));
    // Note (text): every column shown; Title is used by another field, Amount/Received/Approved do not take text.
    QComboBox* combo = dialog.BeginEdit(3);
    ASSERT_TRUE(combo);
    const auto* model = static_cast<QStandardItemModel*>(combo->model());
    QStringList rows;
    for (int i = 0; i < model->rowCount(); ++i)
      rows << model->item(i)->text() + (model->item(i)->isEnabled() ? "" : " (grey)");
    EXPECT_EQ(rows, (QStringList{none, "Title (grey)", "Name", "Amount (grey)", "Received (grey)", "Approved (grey)"}));
    // A greyed row cannot be taken; Name can.
    combo->setCurrentIndex(1);
    dialog.EndEdit(true);
    EXPECT_EQ(dialog.TargetText(3), none);
    dialog.BeginEdit(3)->setCurrentIndex(2);
    dialog.EndEdit(true);
    EXPECT_EQ(dialog.TargetText(3), "Name");
    // Without show-all only what can be chosen is listed.
    MappingShowsAllColumns() = false;
    combo = dialog.BeginEdit(0);
    QStringList offered;
    for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
    EXPECT_EQ(offered, (QStringList{none, "Title"}));
    dialog.EndEdit(false);
    Press(dialog, Qel::IDOK);
    options->GetFieldMappings();
    Qel::CopyObject(*options, *dialog.GetOptions());
  }
  // Opened again on a library that lost Received: that field comes back not exported, the rest stays.
  Export::CSchemaTable fewer = table;
  fewer.columns.erase(fewer.columns.begin() + 3);
  CFieldsMappingDialog again(nullptr, definition.Get(), fewer, options.Get());
  ASSERT_TRUE(again.Create(nullptr));
  EXPECT_EQ(again.TargetText(0), "Title");
  EXPECT_EQ(again.TargetText(2), Qel::GetMessageText("MSG_SH_EXPORT_NOT_EXPORTED_FIELD").Q());
  EXPECT_EQ(again.TargetText(3), "Name");
  MappingShowsAllColumns() = true;
}

// The mapping as a user works it: the definition's sections, groups and tables as levels with their images, each
// field's column with its type image; F2 and a click open a field's list (a group's opens nothing), the arrow keys
// pass over the columns that cannot be chosen and stop at the ends, Page keys and typed letters choose nothing,
// Enter takes the row, Escape nothing, a scroll takes what was chosen, and Cancel leaves the caller's options.
TEST_F(WebServiceDialogs, TheMappingTreeShowsTheDefinitionsLevelsWithTypeImagesAndItsKeysChooseOnlyWhatCanBeChosen) {
  const Qel::CPtr<ITemplateNode> section = definition->GetTemplateNodes()->GetAt(0);
  section->GetChildNodes()->CreateNode(TNT_Group, "Parties")->GetChildNodes()->CreateNode(TNT_Text, "Supplier");
  section->GetChildNodes()->CreateNode(TNT_Table, "Lines")->GetChildNodes()->CreateNode(TNT_Number, "Price");
  const Export::CSchemaTable table{"Documents",
                                   0,
                                   {{"Title", 0, 0},
                                    {"Name", 0, 0},
                                    {"Amount", 8, 0},
                                    {"Received", 2, 0},
                                    {"Approved", 7, 0},
                                    {"Scan", 9, 0},
                                    {"DocId", 6, 2},
                                    {"Total", 1, 0}}};
  const auto options = Qel::CheckedCast<ISharePointExportOptions>(
      ExportSettings::CreateDefaultExportOptionsOfType(ExportSettings::ET_WebService));
  MappingShowsAllColumns() = true;
  const QString none = Qel::GetMessageText("MSG_SH_EXPORT_NOT_EXPORTED_FIELD").Q();
  const QString sectionName = section->GetName().Q();
  CFieldsMappingDialog dialog(nullptr, definition.Get(), table, options.Get());
  ASSERT_TRUE(dialog.Create(nullptr));
  QWidget* window = dialog.GetSafeHwnd();
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QTreeWidget* tree = dialog.Tree();
  ASSERT_TRUE(tree);
  // The definition (image 7) and its levels show the library's image (a table of kind 0: 4) and no text; a field
  // shows its column's type image (text 1, decimal 2, date 0), or that of "not exported" (8).
  EXPECT_EQ(MappingOutline(tree), QString("Invoice n7 |  t4\n"
                                          "  %1 n0 |  t4\n"
                                          "    Title n5 | Title t1\n"
                                          "    Amount n5 | Amount t2\n"
                                          "    Received n5 | Received t0\n"
                                          "    Note n5 | %2 t8\n"
                                          "    Parties n3 |  t4\n"
                                          "      Supplier n5 | %2 t8\n"
                                          "    Lines n7 |  t4\n"
                                          "      Price n5 | %2 t8\n")
                                      .arg(sectionName, none));

  // F2 on Note: every column, those it cannot take or another field uses in grey, each with its type image.
  tree->setFocus();
  tree->setCurrentItem(dialog.ItemOfRow(3));
  QTest::keyClick(tree, Qt::Key_F2);
  QComboBox* combo = dialog.GetEditor();
  ASSERT_TRUE(combo);
  EXPECT_EQ(dialog.GetEditRow(), 3);
  EXPECT_EQ(ListRows(combo),
            (QStringList{">" + none + " t8", "Title t1 (grey)", "Name t1", "Amount t2 (grey)", "Received t0 (grey)",
                         "Approved t5 (grey)", "Scan t1 (grey)", "DocId t7 (grey)", "Total t2 (grey)"}));
  ASSERT_TRUE(combo->hasFocus());
  const auto current = [&] { return combo->currentText(); };
  // Down passes over Title to Name and stops there (nothing after it can be chosen); Right is Down, Left is Up.
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(current(), "Name");
  QTest::keyClick(combo, Qt::Key_Down);
  QTest::keyClick(combo, Qt::Key_Right);
  QTest::keyClick(combo, Qt::Key_End);
  EXPECT_EQ(current(), "Name");
  QTest::keyClick(combo, Qt::Key_Left);
  EXPECT_EQ(current(), none);
  QTest::keyClick(combo, Qt::Key_Up);
  EXPECT_EQ(current(), none);
  QTest::keyClick(combo, Qt::Key_PageDown);
  QTest::keyClicks(combo, "Ap");
  EXPECT_EQ(current(), none) << "Page keys and typed letters choose nothing";
  EXPECT_EQ(dialog.GetEditor(), combo) << "and end nothing";
  // Escape changes nothing; Enter takes the row.
  QTest::keyClick(combo, Qt::Key_Right);
  QTest::keyClick(combo, Qt::Key_Escape);
  EXPECT_EQ(dialog.GetEditor(), nullptr);
  EXPECT_EQ(dialog.TargetText(3), none);
  EXPECT_TRUE(window->isVisible()) << "Escape was the list's, not the dialog's";
  QTest::keyClick(tree, Qt::Key_F2);
  combo = dialog.GetEditor();
  ASSERT_TRUE(combo);
  QTest::keyClick(combo, Qt::Key_Right);
  QTest::keyClick(combo, Qt::Key_Return);
  EXPECT_EQ(dialog.GetEditor(), nullptr);
  EXPECT_EQ(dialog.TargetText(3), "Name");
  EXPECT_TRUE(window->isVisible()) << "Enter was the list's, not the dialog's";
  EXPECT_TRUE(tree->hasFocus());
  EXPECT_TRUE(MappingOutline(tree).contains("    Note n5 | Name t1\n"));

  // A click on a group's column cell opens nothing, on a field's it opens the field's list.
  const auto clickColumnCell = [&](QTreeWidgetItem* item) {
    const QRect cell = tree->visualItemRect(item);
    const QPoint at(tree->header()->sectionViewportPosition(1) + 30, cell.center().y());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
  };
  clickColumnCell(dialog.ItemOfRow(4)->parent());
  EXPECT_EQ(dialog.GetEditor(), nullptr) << "Parties";
  clickColumnCell(dialog.ItemOfRow(0)->parent()->parent());
  EXPECT_EQ(dialog.GetEditor(), nullptr) << "the definition";
  clickColumnCell(dialog.ItemOfRow(4));
  combo = dialog.GetEditor();
  ASSERT_TRUE(combo) << "Supplier";
  // Name is Note's now; for Supplier only "not exported" can be chosen.
  EXPECT_EQ(ListRows(combo).filter(QRegularExpression(R"(^(?!.*\(grey\)$))")), (QStringList{">" + none + " t8"}));
  QTest::keyClick(combo, Qt::Key_Escape);

  // Without show-all only what can be chosen is listed; the choice leaves with the dialog's run.
  auto* showAll = qobject_cast<QCheckBox*>(dialog.GetDlgItem(CFieldsMappingDialog::IDC_SHOW_ALL));
  ASSERT_TRUE(showAll);
  QTest::mouseClick(showAll, Qt::LeftButton, {}, QPoint(8, showAll->height() / 2));
  EXPECT_FALSE(MappingShowsAllColumns());
  tree->setCurrentItem(dialog.ItemOfRow(5));
  QTest::keyClick(tree, Qt::Key_F2);
  EXPECT_EQ(ListRows(dialog.GetEditor()), (QStringList{">" + none + " t8", "Total t2"})) << "Price";

  // A scroll of the tree while the list is open takes its row first.
  QTest::keyClick(dialog.GetEditor(), Qt::Key_Down);
  // A short window, so that the tree scrolls.
  tree->setFixedHeight(90);
  QCoreApplication::processEvents();
  ASSERT_GT(tree->verticalScrollBar()->maximum(), 0);
  tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->maximum());
  EXPECT_EQ(dialog.GetEditor(), nullptr);
  EXPECT_EQ(dialog.TargetText(5), "Total");
  MappingShowsAllColumns() = true;

  // Cancel: the caller's options keep no mapping.
  QTest::keyClick(tree, Qt::Key_Escape);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(options->GetFieldMappings()->GetCount(), 0);
}

// A library of keyed rows (table kind 1) offers a field only its field columns (key kinds 1 and 3).
TEST_F(WebServiceDialogs, AKeyedLibraryOffersAFieldOnlyItsFieldColumns) {
  const Export::CSchemaTable keyed{
      "Register", 1, {{"Plain", 0, 0}, {"Field", 0, 1}, {"Key", 0, 2}, {"Both", 0, 3}, {"Counter", 0, 4}}};
  const auto options = Qel::CheckedCast<ISharePointExportOptions>(
      ExportSettings::CreateDefaultExportOptionsOfType(ExportSettings::ET_WebService));
  MappingShowsAllColumns() = false;
  CFieldsMappingDialog dialog(nullptr, definition.Get(), keyed, options.Get());
  ASSERT_TRUE(dialog.Create(nullptr));
  EXPECT_EQ(StripIndex(dialog.Tree()->topLevelItem(0)->icon(1), "IDB_PM_EXPORT_DATA_TYPES"), 6);
  const QString none = Qel::GetMessageText("MSG_SH_EXPORT_NOT_EXPORTED_FIELD").Q();
  EXPECT_EQ(ListRows(dialog.BeginEdit(0)), (QStringList{">" + none + " t8", "Field t1", "Both t1"}));
  MappingShowsAllColumns() = true;
}

TEST_F(WebServiceDialogs, TheWizardsLibraryPageIsNotLeftWithoutALibraryAndTheImagesPageShowsTheNamingTemplate) {
  CWebServiceTestServer& server = CWebServiceTestServer::Shared(CWebServiceTestServer::Trusted);
  const auto options = Options(server, "lib-gone");
  CSharePointPage library(options.Get(), definition.Get());
  CSharePointImagesPage images(options.Get(), definition.Get());
  Wex::CPropertySheet sheet{"Wizard", true};
  sheet.AddPage(&library);
  sheet.AddPage(&images);
  ASSERT_TRUE(sheet.Create(nullptr));
  ASSERT_TRUE(sheet.SetActivePage(0));
  // Enter in the address does not connect: only the Connect button does.
  auto* edit = qobject_cast<QLineEdit*>(library.GetDlgItem(CWebServiceTarget::IDC_SERVER_URL));
  ASSERT_TRUE(edit);
  emit edit->returnPressed();
  EXPECT_FALSE(library.Target().IsConnected());
  EXPECT_TRUE(server.RequestPaths().isEmpty());
  Press(library, CWebServiceTarget::IDC_CONNECT);
  library.UpdateControls();
  ASSERT_TRUE(library.Target().IsConnected());
  // The stored library is not on the server: Next stays on the page, saying why.
  EXPECT_FALSE(sheet.SetActivePage(1));
  EXPECT_EQ(Told().back(), Qel::GetMessageText("MSG_SH_LIBRARY_NOT_SELECTED").Q());
  EXPECT_EQ(sheet.GetActiveIndex(), 0);
  Choose(library, CWebServiceTarget::IDC_LIBRARY, "Invoices");
  Choose(library, CWebServiceTarget::IDC_CONTENT_TYPE, "Invoice");
  ASSERT_TRUE(sheet.SetActivePage(1));
  EXPECT_EQ(ConnectionOptions(*options).GetLibrary().Q(), "lib-inv");
  EXPECT_EQ(ConnectionOptions(*options).GetContentType().Q(), "Invoice");
  // The images page shows the naming template at every idle update.
  images.UpdateControls();
  EXPECT_EQ(images.GetDlgItemText(CSharePointImagesPage::IDC_TEMPLATE), options->GetFileNaming()->GetTemplate());
  options->GetFileNaming()->SetTemplate("<Batch>_<Source file>");
  images.UpdateControls();
  EXPECT_EQ(images.GetDlgItemText(CSharePointImagesPage::IDC_TEMPLATE).Q(), "<Batch>_<Source file>");
  EXPECT_FALSE(images.GetDlgItem(CSharePointImagesPage::IDC_REDACT_FIELDS)->isEnabled());
  sheet.DestroyWindow();
}

// A web-service profile's Edit: the export settings dialog shows the web-service pane.
TEST_F(WebServiceDialogs, TheSettingsDialogKeepsItsPaneUpToDateAndOkStoresTheProfileWithoutItsPassword) {
  CWebServiceTestServer& server = CWebServiceTestServer::Shared(CWebServiceTestServer::Trusted);
  const auto options = Options(server, "lib-inv");
  ConnectionOptions(*options).SetContentType("Invoice");
  CExportSettingsDialog dialog(nullptr, options.Get(), nullptr, definition.Get(), ESM_DefinitionProfile);
  ASSERT_TRUE(dialog.Create(nullptr));
  EXPECT_EQ(dialog.GetShownType(), ExportSettings::ET_WebService);
  auto* hosted = dynamic_cast<CHostedExportPane*>(dialog.GetPane());
  ASSERT_TRUE(hosted);
  auto* shown = dynamic_cast<CSharePointExportOptionsDialog*>(hosted->GetHostedDialog());
  ASSERT_TRUE(shown);
  CSharePointExportOptionsDialog& pane = *shown;
  Press(pane, CWebServiceTarget::IDC_CONNECT);
  dialog.UpdateControls();
  EXPECT_TRUE(Enabled(pane, CWebServiceTarget::IDC_BROWSE));
  // The dialog's idle update reaches the pane: an edited address disconnects it there.
  Type(pane, CWebServiceTarget::IDC_SERVER_URL, server.Url() + "/other");
  dialog.UpdateControls();
  EXPECT_FALSE(Enabled(pane, CWebServiceTarget::IDC_LIBRARY));
  EXPECT_TRUE(Enabled(pane, CWebServiceTarget::IDC_CONNECT));
  Type(pane, CWebServiceTarget::IDC_SERVER_URL, server.Url());
  Press(pane, CWebServiceTarget::IDC_CONNECT);
  Press(dialog, Qel::IDOK);
  ASSERT_EQ(dialog.GetResult(), Qel::IDOK) << Told().join('\n').toStdString();
  const auto stored = Qel::CheckedCast<ISharePointExportOptions>(dialog.GetOptions());
  EXPECT_EQ(ConnectionOptions(*stored).GetLibrary().Q(), "lib-inv");
  // The profile keeps the keyring entry's key; what it stores holds no password.
  EXPECT_FALSE(ConnectionOptions(*stored).GetCredentialKey().IsEmpty());
  Qel::CMemoryFile memory;
  {
    Qel::CArchive archive(&memory, Qel::CArchive::store);
    stored->Serialize(archive);
  }
  EXPECT_FALSE(memory.GetData().contains(server.Options().password.toUtf8()));
  const QString password = server.Options().password;
  EXPECT_FALSE(
      memory.GetData().contains(QByteArray(reinterpret_cast<const char*>(password.utf16()), password.size() * 2)));
}

// The export settings wizard offers the web-service type with its registered pages and builds the profile: a copy
// of a selected web-service profile goes through the library page (connected, library chosen), the images page,
// the image format page and the name page.
TEST_F(WebServiceDialogs, TheWizardOffersTheWebServiceTypeAndBuildsItsProfileThroughItsPages) {
  CWebServiceTestServer& server = CWebServiceTestServer::Shared(CWebServiceTestServer::Trusted);
  const auto selected = Options(server, "lib-docs");
  selected->SetName("Library upload");
  const ExportSettings::CExportProfileArray profiles{Qel::CPtr<IExportOptions>(selected.Get())};
  QStringList pages;
  bool offered = false;
  int shown = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* wizard = dynamic_cast<CExportSettingsWizard*>(
        Wex::CWindow::FromHandlePermanent(Wex::CModalState::GetCurrentModalWindow()));
    if (!wizard || shown) return;
    ++shown;
    auto* type = qobject_cast<QComboBox*>(wizard->GetPage(0)->GetDlgItem(2230));
    offered = type && type->findData(int(ExportSettings::ET_WebService)) >= 0 &&
              type->currentData().toInt() == ExportSettings::ET_WebService;
    wizard->PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    pages = wizard->GetPageTemplates();
    auto* library = dynamic_cast<CSharePointPage*>(wizard->GetActivePage());
    if (!library) return Press(*wizard, Qel::IDCANCEL);
    Press(*library, CWebServiceTarget::IDC_CONNECT);
    library->UpdateControls();
    Choose(*library, CWebServiceTarget::IDC_LIBRARY, "Invoices");
    Choose(*library, CWebServiceTarget::IDC_CONTENT_TYPE, "Invoice");
    for (int guard = 0; guard < 6 && !(wizard->GetWizardButtons() & ExportSettings::PSWIZB_FINISH); ++guard)
      wizard->PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    wizard->PressWizardButton(CExportSettingsWizard::ID_WIZFINISH);
  });
  timer.start(5);
  CExportSettingsWizard wizard(profiles, definition.Get(), nullptr, selected.Get());
  ASSERT_EQ(wizard.DoModal(nullptr), CExportSettingsWizard::WizardFinish) << Told().join('\n').toStdString();
  EXPECT_TRUE(offered);
  ASSERT_GE(pages.size(), 4) << pages.join(", ").toStdString();
  EXPECT_EQ(pages[1], "IDD_SH_EXPORT_SHAREPOINT");
  EXPECT_EQ(pages[2], "IDD_SH_EXPORT_SHAREPOINT_IMAGES");
  EXPECT_EQ(pages.last(), "IDD_SH_EXPORT_PROFILE_SELECT_NAME_PAGE");
  const auto made = Qel::QueryInterface<ISharePointExportOptions>(wizard.GetOptions());
  ASSERT_TRUE(made);
  EXPECT_EQ(made->GetKind(), EK_WebService);
  EXPECT_EQ(ConnectionOptions(*made).GetLibrary().Q(), "lib-inv");
  EXPECT_EQ(ConnectionOptions(*made).GetContentType().Q(), "Invoice");
  EXPECT_NE(made->GetName().Q(), "Library upload") << "named uniquely among the profiles";
  EXPECT_NE(made.Get(), selected.Get());
}

// The wizard's library page follows what is chosen on it as the settings dialog's pane does: a content type picked
// with the keys enables Field Mapping at once, and the wizard's idle update reaches the page (an edited address
// disconnects it).
TEST_F(WebServiceDialogs, TheWizardsLibraryPageEnablesTheMappingOnceALibraryAndAContentTypeAreChosen) {
  CWebServiceTestServer& server = CWebServiceTestServer::Shared(CWebServiceTestServer::Trusted);
  const auto selected = Options(server, "lib-docs");
  ConnectionOptions(*selected).SetContentType({});
  selected->SetName("Library upload");
  const ExportSettings::CExportProfileArray profiles{Qel::CPtr<IExportOptions>(selected.Get())};
  int shown = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* wizard = dynamic_cast<CExportSettingsWizard*>(
        Wex::CWindow::FromHandlePermanent(Wex::CModalState::GetCurrentModalWindow()));
    if (!wizard || shown) return;
    ++shown;
    wizard->PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    auto* library = dynamic_cast<CSharePointPage*>(wizard->GetActivePage());
    if (!library) return Press(*wizard, Qel::IDCANCEL);
    Press(*library, CWebServiceTarget::IDC_CONNECT);
    Wex::RunIdleUpdate();
    EXPECT_TRUE(Told().isEmpty()) << Told().join('\n').toStdString();
    EXPECT_EQ(Current(*library, CWebServiceTarget::IDC_LIBRARY), "Documents");
    EXPECT_EQ(Current(*library, CWebServiceTarget::IDC_CONTENT_TYPE), "");
    EXPECT_FALSE(Enabled(*library, CWebServiceTarget::IDC_MAPPING));
    auto* types = qobject_cast<QComboBox*>(library->GetDlgItem(CWebServiceTarget::IDC_CONTENT_TYPE));
    if (!types) return Press(*wizard, Qel::IDCANCEL);
    wizard->GetSafeHwnd()->activateWindow();
    types->setFocus(Qt::TabFocusReason);
    QTest::keyClick(types, Qt::Key_Down);
    EXPECT_EQ(Current(*library, CWebServiceTarget::IDC_CONTENT_TYPE), "Document");
    EXPECT_TRUE(Enabled(*library, CWebServiceTarget::IDC_MAPPING));
    // The wizard's idle pass reaches its page: the edited address disconnects it.
    Type(*library, CWebServiceTarget::IDC_SERVER_URL, server.Url() + "/other");
    Wex::RunIdleUpdate();
    EXPECT_FALSE(library->Target().IsConnected());
    EXPECT_FALSE(Enabled(*library, CWebServiceTarget::IDC_LIBRARY));
    EXPECT_TRUE(Enabled(*library, CWebServiceTarget::IDC_CONNECT));
    Press(*wizard, Qel::IDCANCEL);
  });
  timer.start(5);
  CExportSettingsWizard wizard(profiles, definition.Get(), nullptr, selected.Get());
  EXPECT_EQ(wizard.DoModal(nullptr), Qel::IDCANCEL);
  EXPECT_EQ(shown, 1);
}

}  // namespace QV_FILE_NS
