#include "BatchExport.h"
#include "ExportOptions.h"
#include "EnginePageSource.h"
#include "FileNameTemplate.h"
#include "EngineAddImages.h"
#include "EngineHotFolder.h"
#include "EngineTaskPages.h"
#include "ImageFileFormats.h"
#include "PageSeparation.h"
#include "HotFolder.h"
#include "ProfileImport.h"
#include "ScanManager.h"
#include "QelArchive.h"
#include "QelFile.h"
#include "TestSupport.h"

#include <QDir>
#include <climits>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTest>
#include <MultiFormatWriter.h>
#include <QPainter>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <BitMatrix.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

void WritePage(const QString& path, int seed = 1) {
  QImage image(120, 80, QImage::Format_Grayscale8);
  image.fill(seed * 40);
  ASSERT_TRUE(image.save(path));
}

QStringList Files(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

QStringList MessageKeys(IBackgroundTask* task) {
  Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>> messages;
  task->GetMessages(messages, 0, -1);
  QStringList keys;
  for (const auto& m : messages) keys << m->GetError().Key().Q();
  return keys;
}

void ExpectRefused(const std::function<void()>& call, const char* key) {
  try {
    call();
    ADD_FAILURE() << "accepted, expected " << key;
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key().Q(), key);
  }
}

struct CProjectWithProfiles {
  CProjectWithProfiles() : folder(QvTest::NewTempDir()) {
    RegisterEngineClasses();
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(QvTest::NewTempDir(), "Profiles", 0);
    workspace->GetBatches()->AddNew("Incoming");
    path = workspace->GetPath();
  }
  ~CProjectWithProfiles() { workspace->CloseProject(); }
  Qel::CPtr<IHotFolderProfiles> Profiles() const { return workspace->GetProjectProperties()->GetHotFolderProfiles(); }
  Qel::CPtr<IBatch> Batch() const { return workspace->GetBatches()->GetAt(0); }
  void Reopen() {
    workspace->CloseProject();
    workspace->OpenProject(path);
  }
  QString folder;
  Qel::CPtr<IProject> workspace;
  QString path;
};

TEST(HotFolderProfiles, SettingsAndOptionsAreKeptInTheProjectFile) {
  CProjectWithProfiles p;
  const auto profile = p.Profiles()->AddProfile("Mail room", p.folder);
  profile->SetFileMask("*.tif;*.png");
  profile->SetSettleTime(Qel::CTimeSpan(500));
  profile->SetCheckPeriod(Qel::CTimeSpan(60000));
  profile->SetDeleteProcessedFiles(true);
  profile->SetProcessedFolder("Processed");
  profile->SetExceptionsFolder("/var/spool/failed");
  profile->SetExceptionsOption(true);
  profile->SetTargetBatch("Incoming", 7);
  profile->SetPriority(4);
  profile->SetMinImagesPerBatch(2);
  profile->SetMaxImagesPerBatch(9);
  profile->SetRegistrationParameters({{"Sender", "Post"}, {"Desk", "2"}});
  profile->SetComment("first\nsecond");
  auto grouping = Qel::Duplicate(profile->GetImageGroupingOptions());
  grouping->SetSeparationMode(SM_BarcodeSeparator);
  grouping->SetSeparatorBarcodeType(0x20);
  grouping->SetSeparatorBarcodeValue("NEXT");
  grouping->GetEmptyPageSettings()->SetMargins({10, 20, 30, 40});
  profile->SetImageGroupingOptions(grouping);
  auto loading = Qel::Duplicate(profile->GetImageLoadingOptions());
  loading->SetRotation(IR_CounterClockwise);
  loading->SetLoadingFlagC(true);
  profile->SetImageLoadingOptions(loading);

  p.Reopen();
  ASSERT_EQ(p.Profiles()->GetCount(), 1);
  const auto stored = p.Profiles()->GetProfile(0);
  EXPECT_EQ(stored->GetKind(), IPK_HotFolder);
  EXPECT_EQ(stored->GetName().Q(), "Mail room");
  EXPECT_EQ(stored->GetSourceName().Q(), p.folder);
  EXPECT_EQ(stored->GetFileMask().Q(), "*.tif;*.png");
  EXPECT_EQ(stored->GetSettleTime().GetTotalMilliseconds(), 500);
  EXPECT_EQ(stored->GetCheckPeriod().GetTotalMilliseconds(), 60000);
  EXPECT_TRUE(stored->GetDeleteProcessedFiles());
  EXPECT_EQ(stored->GetProcessedFolder().Q(), "Processed");
  EXPECT_EQ(stored->GetExceptionsFolder().Q(), "/var/spool/failed");
  EXPECT_TRUE(stored->GetExceptionsOption());
  Qel::CUnicodeString target;
  int64_t targetId = 0;
  stored->GetTargetBatch(target, targetId);
  EXPECT_EQ(target.Q(), "Incoming");
  EXPECT_EQ(targetId, 7);
  EXPECT_EQ(stored->GetPriority(), 4);
  EXPECT_EQ(stored->GetMinImagesPerBatch(), 2);
  EXPECT_EQ(stored->GetMaxImagesPerBatch(), 9);
  EXPECT_EQ(stored->GetRegistrationParameters(),
            (std::vector<CProfileRegistrationValue>{{"Sender", "Post"}, {"Desk", "2"}}));
  EXPECT_EQ(stored->GetComment().Q(), "first\nsecond");
  EXPECT_EQ(stored->GetImageGroupingOptions()->GetSeparationMode(), SM_BarcodeSeparator);
  EXPECT_EQ(stored->GetImageGroupingOptions()->GetSeparatorBarcodeType(), 0x20);
  EXPECT_EQ(stored->GetImageGroupingOptions()->GetSeparatorBarcodeValue().Q(), "NEXT");
  EXPECT_EQ(stored->GetImageGroupingOptions()->GetEmptyPageSettings()->GetMargins(), (CPageMargins{10, 20, 30, 40}));
  EXPECT_EQ(stored->GetImageGroupingOptions()->GetEmptyPageSettings()->GetFirstLimit(), -1);
  EXPECT_EQ(stored->GetImageLoadingOptions()->GetRotation(), IR_CounterClockwise);
  EXPECT_TRUE(stored->GetImageLoadingOptions()->GetLoadingFlagC());
  EXPECT_FALSE(stored->GetImageLoadingOptions()->GetLoadingFlagA());
}

TEST(HotFolderProfiles, AnEditedCopyIsCopiedBackWholeOrNotAtAll) {
  CProjectWithProfiles p;
  const auto profile = p.Profiles()->AddProfile("Scanner output", p.folder);
  const auto other = p.Profiles()->AddProfile("Fax", p.folder + "/fax");
  ExpectRefused([&] { p.Profiles()->AddProfile("Fax", p.folder); }, "ERR_EN_PROFILE_NAME_TAKEN");
  ExpectRefused([&] { p.Profiles()->AddProfile("  ", p.folder); }, "ERR_EN_EMPTY_NAME");
  // Names are compared exactly: another spelling is another profile.
  EXPECT_TRUE(p.Profiles()->AddProfile("fax", p.folder));

  // The sheet edits a copy; the profile stays as it is until the copy is copied back.
  const auto copy = Qel::Duplicate(profile);
  copy->SetName("Scanner output (new)");
  copy->SetFileMask("*.jpg");
  copy->GetImageLoadingOptions()->SetRotation(IR_Clockwise);
  EXPECT_EQ(profile->GetFileMask().Q(), "");
  EXPECT_EQ(p.Profiles()->GetCount(), 3);
  Qel::CopyObject(*profile, *copy);
  EXPECT_EQ(profile->GetName().Q(), "Scanner output (new)");
  EXPECT_EQ(profile->GetImageLoadingOptions()->GetRotation(), IR_Clockwise);

  const auto clash = Qel::Duplicate(profile);
  clash->SetName("Fax");
  clash->SetFileMask("*.png");
  ExpectRefused([&] { Qel::CopyObject(*profile, *clash); }, "ERR_EN_PROFILE_NAME_TAKEN");
  EXPECT_EQ(profile->GetFileMask().Q(), "*.jpg");

  // A record cut short changes nothing either.
  {
    const auto changed = Qel::Duplicate(profile);
    changed->SetFileMask("*.bmp");
    Qel::CMemoryFile whole;
    {
      Qel::CArchive archive(&whole, Qel::CArchive::store);
      changed->Serialize(archive);
      archive.Close();
    }
    // Everything but the last value: the file mask has been read when the record ends.
    Qel::CMemoryFile half(whole.GetData().left(whole.GetData().size() - 4));
    Qel::CArchive archive(&half, Qel::CArchive::load);
    EXPECT_THROW(profile->Serialize(archive), Qel::CException);
    EXPECT_EQ(profile->GetFileMask().Q(), "*.jpg");
    EXPECT_EQ(profile->GetImageLoadingOptions()->GetRotation(), IR_Clockwise);
  }

  const auto copied = p.Profiles()->CopyProfile("Scanner output 2", profile);
  EXPECT_EQ(copied->GetFileMask().Q(), "*.jpg");
  p.Profiles()->DeleteProfile(other);
  p.Reopen();
  QStringList names;
  for (int i = 0; i < p.Profiles()->GetCount(); ++i) names << p.Profiles()->GetAt(i)->GetName().Q();
  EXPECT_EQ(names, (QStringList{"Scanner output (new)", "fax", "Scanner output 2"}));
  EXPECT_EQ(p.Profiles()->FindProfile("Scanner output (new)")->GetFileMask().Q(), "*.jpg");
  EXPECT_EQ(p.Profiles()->FindProfile("Scanner output (new)")->GetImageLoadingOptions()->GetRotation(), IR_Clockwise);
}

Qel::CPtr<IBackgroundTask> WaitForEnd(Qel::CPtr<IBackgroundTask> task) {
  EXPECT_TRUE(QTest::qWaitFor([&] { return task->GetState() >= BTS_Done; }, 60000));
  return task;
}

TEST(ProfileImport, TakesTheFolderMaskedFilesInTheBackgroundAndSetsBrokenOnesAside) {
  CProjectWithProfiles p;
  WritePage(p.folder + "/a.png", 1);
  WritePage(p.folder + "/b.png", 2);
  WritePage(p.folder + "/skipped.bmp", 3);
  {
    QFile broken(p.folder + "/c.png");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("\x89PNG\r\n\x1a\nnot really");
  }
  const auto profile = p.Profiles()->AddProfile("Scans", p.folder);
  profile->SetFileMask("*.png");
  profile->SetSettleTime(Qel::CTimeSpan(0));
  profile->SetProcessedFolder("Taken");

  const auto task = WaitForEnd(ScanManager::StartProfileImport(*profile, *p.Batch()));
  EXPECT_EQ(task->GetState(), BTS_EndedNotAll) << MessageKeys(task.Get()).join(' ').toStdString();
  EXPECT_EQ(task->GetDoneCount(), 3);
  EXPECT_EQ(task->GetLeftCount(), 0);
  EXPECT_EQ(MessageKeys(task.Get()).count("MSG_EN_FILE_IMPORTED"), 2);
  EXPECT_EQ(MessageKeys(task.Get()).count("MSG_SCN_FILE_SET_ASIDE"), 1);
  // The documents the task announced are in the batch by the time it shows its end.
  EXPECT_EQ(p.Batch()->GetDocuments()->GetCount(), 2);
  EXPECT_EQ(Files(p.folder), QStringList{"skipped.bmp"});
  EXPECT_EQ(Files(p.folder + "/Taken"), (QStringList{"a.png", "b.png"}));
  EXPECT_EQ(Files(p.folder + "/Errors"), (QStringList{"c.png", "c.png.reason.txt"}));
  p.Reopen();
  EXPECT_EQ(p.Batch()->GetDocuments()->GetCount(), 2);

  // A file delivered again after it went in is another delivery: it goes in again.
  ASSERT_TRUE(QFile::copy(p.folder + "/Taken/a.png", p.folder + "/a.png"));
  const auto again = WaitForEnd(ScanManager::StartProfileImport(*p.Profiles()->GetProfile(0), *p.Batch()));
  EXPECT_EQ(again->GetState(), BTS_Done);
  EXPECT_EQ(p.Batch()->GetDocuments()->GetCount(), 3);
  EXPECT_EQ(Files(p.folder + "/Taken"), (QStringList{"a (2).png", "a.png", "b.png"}));
}

TEST(ProfileImport, AnFtpFolderIsImportedThroughItsLoginWhichNoMessageShows) {
  // A loopback FTP server with a login, serving a folder of its own.
  const QString served = QvTest::NewTempDir();
  WritePage(served + "/a.png", 1);
  WritePage(served + "/b.png", 2);
  {
    QFile note(served + "/note.txt");
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("not an image, not in the mask");
  }
  const int port = QvTest::FreePort();
  QProcess server;
  server.start("/usr/bin/python3", {"-E", "-s", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", QString::number(port), "-w",
                                    "-d", served, "-u", "anna", "-P", "s3cret"});
  if (!server.waitForStarted(10000)) GTEST_SKIP() << "no pyftpdlib";
  // The server says when it listens.
  QByteArray said;
  ASSERT_TRUE(QvTest::WaitUntil(
      [&] {
        said += server.readAllStandardError() + server.readAllStandardOutput();
        return said.contains("starting FTP server");
      },
      20000))
      << said.toStdString();
  CProjectWithProfiles p;
  const auto profile = p.Profiles()->AddProfile("Remote", QStringLiteral("ftp://anna:s3cret@127.0.0.1:%1/").arg(port));
  profile->SetFileMask("*.png");
  // This server offers no TLS: the profile says plain FTP.
  SetHotFolderPlainFtp(*profile, true);
  const auto task = WaitForEnd(ScanManager::StartProfileImport(*profile, *p.Batch()));
  EXPECT_EQ(task->GetState(), BTS_Done) << MessageKeys(task.Get()).join(' ').toStdString();
  EXPECT_EQ(p.Batch()->GetDocuments()->GetCount(), 2);
  EXPECT_EQ(Files(served), QStringList{"note.txt"});
  EXPECT_EQ(Files(served + "/Done"), (QStringList{"a.png", "b.png"}));
  Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>> messages;
  task->GetMessages(messages, 0, -1);
  for (const auto& m : messages) EXPECT_FALSE(m->GetText().Q().contains("s3cret")) << m->GetText().Q().toStdString();

  // A wrong password: the run ends with an error that names the folder without any login.
  profile->SetFolder(QStringLiteral("ftp://anna:wrong@127.0.0.1:%1/").arg(port));
  try {
    const auto refused = WaitForEnd(ScanManager::StartProfileImport(*profile, *p.Batch()));
    EXPECT_EQ(refused->GetState(), BTS_EndedNotAll);
    refused->GetMessages(messages, 0, -1);
    ASSERT_FALSE(messages.IsEmpty());
    for (const auto& m : messages) {
      EXPECT_FALSE(m->GetText().Q().contains("wrong"));
      EXPECT_FALSE(m->GetText().Q().contains("anna"));
    }
  } catch (const Qel::CException& e) {
    EXPECT_FALSE(e.GetMessageText().Q().contains("wrong"));
  }
  server.kill();
  server.waitForFinished(5000);
}

// A loopback FTP server without TLS that says on its error output every password it is sent and when it listens.
class CPlainFtpServer {
public:
  CPlainFtpServer(const QString& folder, int port) {
    const QString script = QStringLiteral(
        "import sys\n"
        "from pyftpdlib.authorizers import DummyAuthorizer\n"
        "from pyftpdlib.handlers import FTPHandler\n"
        "from pyftpdlib.servers import FTPServer\n"
        "class Handler(FTPHandler):\n"
        "    def ftp_PASS(self, line):\n"
        "        sys.stderr.write('PASS RECEIVED\\n'); sys.stderr.flush()\n"
        "        return FTPHandler.ftp_PASS(self, line)\n"
        "authorizer = DummyAuthorizer()\n"
        "authorizer.add_user('anna', 's3cret', sys.argv[1], perm='elradfmwMT')\n"
        "Handler.authorizer = authorizer\n"
        "server = FTPServer(('127.0.0.1', int(sys.argv[2])), Handler)\n"
        "sys.stderr.write('LISTENING\\n'); sys.stderr.flush()\n"
        "server.serve_forever()\n");
    m_process.start("/usr/bin/python3", {"-c", script, folder, QString::number(port)});
    m_started =
        m_process.waitForStarted(10000) && QvTest::WaitUntil([&] { return Said().contains("LISTENING"); }, 20000);
  }
  ~CPlainFtpServer() {
    m_process.kill();
    m_process.waitForFinished(5000);
  }
  bool Started() const { return m_started; }
  QByteArray Said() {
    m_said += m_process.readAllStandardError() + m_process.readAllStandardOutput();
    return m_said;
  }

private:
  QProcess m_process;
  QByteArray m_said;
  bool m_started = false;
};

// An FTP folder's login goes only over TLS unless its profile says plain FTP; the password comes from the keyring
// entry of that server and user only; a taken file is moved on the server as the profile says, never deleted.
TEST(ProfileImport, AnFtpLoginGoesOnlyOverTlsOrAsThePlainProfileSaysAndTakenFilesAreMoved) {
  const QString served = QvTest::NewTempDir();
  WritePage(served + "/a.png", 1);
  const int port = QvTest::FreePort();
  CPlainFtpServer server(served, port);
  if (!server.Started()) GTEST_SKIP() << "no pyftpdlib: " << server.Said().toStdString();
  const QString address = QStringLiteral("ftp://anna@127.0.0.1:%1/").arg(port);
  EXPECT_EQ(ScanManager::FtpPasswordKey(address), QStringLiteral("ftp://anna@127.0.0.1:%1").arg(port));
  EXPECT_EQ(ScanManager::FtpPasswordKey(QStringLiteral("ftp://anna%40evil@127.0.0.1:%1/").arg(port)),
            QStringLiteral("ftp://anna%40evil@127.0.0.1:%1").arg(port));
  QStringList asked;
  ScanManager::SetFtpPasswordResolver([&](const QString& key) -> std::optional<QString> {
    asked << key;
    if (key == ScanManager::FtpPasswordKey(address)) return QStringLiteral("s3cret");
    return std::nullopt;
  });
  CProjectWithProfiles p;
  const auto profile = p.Profiles()->AddProfile("Remote", address);
  profile->SetFileMask("*.png");
  profile->SetDeleteProcessedFiles(false);
  profile->SetProcessedFolder("Processed");
  EXPECT_FALSE(IsHotFolderPlainFtp(*profile)) << "TLS is required unless the profile says otherwise";

  // The server refuses TLS: the import fails before it logs in, and the file stays.
  const auto refused = WaitForEnd(ScanManager::StartProfileImport(*profile, *p.Batch()));
  EXPECT_EQ(refused->GetState(), BTS_EndedNotAll) << MessageKeys(refused.Get()).join(' ').toStdString();
  EXPECT_FALSE(server.Said().contains("PASS RECEIVED")) << server.Said().toStdString();
  EXPECT_EQ(Files(served), QStringList{"a.png"});
  EXPECT_EQ(p.Batch()->GetDocuments()->GetCount(), 0);

  // Plain FTP as the profile says (kept in the project file): the keyring's password for this server and user.
  SetHotFolderPlainFtp(*profile, true);
  p.Reopen();
  const auto again = p.Profiles()->GetProfile(0);
  EXPECT_TRUE(IsHotFolderPlainFtp(*again));
  const auto task = WaitForEnd(ScanManager::StartProfileImport(*again, *p.Batch()));
  EXPECT_EQ(task->GetState(), BTS_Done) << MessageKeys(task.Get()).join(' ').toStdString();
  EXPECT_TRUE(server.Said().contains("PASS RECEIVED"));
  EXPECT_EQ(p.Batch()->GetDocuments()->GetCount(), 1);
  EXPECT_TRUE(Files(served).isEmpty());
  EXPECT_EQ(Files(served + "/Processed"), QStringList{"a.png"});
  for (const QString& key : asked) EXPECT_EQ(key, ScanManager::FtpPasswordKey(address));
  ScanManager::SetFtpPasswordResolver({});
}

// A page of 120 x 80 pixels at 200 dpi, white with a black mark in its top left corner.
QImage MarkedPage() {
  QImage image(120, 80, QImage::Format_Grayscale8);
  image.fill(255);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) image.setPixel(x, y, 0);
  image.setDotsPerMeterX(qRound(200 / 0.0254));
  image.setDotsPerMeterY(qRound(200 / 0.0254));
  return image;
}

TEST(ProfileImport, PagesAreTurnedAndSplitIntoDocumentsAsTheProfileSays) {
  CProjectWithProfiles p;
  ASSERT_TRUE(MarkedPage().save(p.folder + "/single.png"));
  {
    // Two pages in one file: the second one all black.
    const auto format = Qel::QueryInterface<Image::ISavingImageFileFormat>(
        Image::GetInstalledFileFormats()->FindFormat(Image::IFF_Tiff));
    ASSERT_TRUE(format);
    auto writer = format->CreateWriter(p.folder + "/pair.tif");
    QImage black = MarkedPage();
    black.fill(0);
    for (const QImage& page : {MarkedPage(), black})
      writer->AddImage(Image::CreateImage(page.convertToFormat(QImage::Format_Grayscale8), 200, 200),
                       *format->GetSavingSettings());
    writer->Close();
  }
  const auto profile = p.Profiles()->AddProfile("Turned", p.folder);
  profile->SetSettleTime(Qel::CTimeSpan(0));
  auto loading = Qel::Duplicate(profile->GetImageLoadingOptions());
  loading->SetRotation(IR_Clockwise);
  profile->SetImageLoadingOptions(loading);
  auto grouping = Qel::Duplicate(profile->GetImageGroupingOptions());
  grouping->SetSeparationMode(SM_PagePerDocument);
  profile->SetImageGroupingOptions(grouping);

  const auto task = WaitForEnd(ScanManager::StartProfileImport(*profile, *p.Batch()));
  ASSERT_EQ(task->GetState(), BTS_Done) << MessageKeys(task.Get()).join(' ').toStdString();
  // Its run window counts the pages stored beside the files.
  const auto* counted = dynamic_cast<const IStoredPageCount*>(task.Get());
  ASSERT_TRUE(counted);
  EXPECT_EQ(counted->GetStoredPageCount(), 3);
  p.Reopen();
  // A document per page: the two pages of the TIFF file, then the PNG file's page.
  QStringList names;
  for (int i = 0; i < p.Batch()->GetDocuments()->GetCount(); ++i)
    names << p.Batch()->GetDocuments()->GetAt(i)->GetName().Q() + ":" +
                 QString::number(p.Batch()->GetDocuments()->GetAt(i)->GetPageCount());
  EXPECT_EQ(names, (QStringList{"pair (1):1", "pair (2):1", "single:1"}));
  ASSERT_EQ(p.Batch()->GetDocuments()->GetCount(), 3);
  for (int i : {0, 2}) {
    SCOPED_TRACE(i);
    const QImage turned = p.Batch()->GetDocuments()->GetAt(i)->GetPages()->GetAt(0)->GetImage();
    // Turned clockwise: 80 x 120, the mark now in the top right corner, the resolution kept.
    EXPECT_EQ(turned.size(), QSize(80, 120));
    EXPECT_EQ(qGray(turned.pixel(75, 3)), 0);
    EXPECT_EQ(qGray(turned.pixel(3, 3)), 255);
    EXPECT_EQ(qRound(turned.dotsPerMeterX() * 0.0254), 200);
  }
  EXPECT_EQ(qGray(p.Batch()->GetDocuments()->GetAt(1)->GetPages()->GetAt(0)->GetImage().pixel(40, 60)), 0);
}

// An import that has seen a file and waits for it to settle for longer than any test runs.
Qel::CPtr<IBackgroundTask> StartWaitingImport(CProjectWithProfiles& p) {
  WritePage(p.folder + "/late.png");
  const auto profile = p.Profiles()->AddProfile("Slow", p.folder);
  profile->SetSettleTime(Qel::CTimeSpan(600000));
  const auto task = ScanManager::StartProfileImport(*profile, *p.Batch());
  if (!QTest::qWaitFor([&] { return task->GetLeftCount() == 1; }, 60000)) return nullptr;
  return task;
}

TEST(ProfileImport, ACancelWhileAFileSettlesLeavesItWhereItIs) {
  CProjectWithProfiles p;
  const auto task = StartWaitingImport(p);
  ASSERT_TRUE(task);
  task->Cancel();
  WaitForEnd(task);
  EXPECT_EQ(task->GetState(), BTS_Cancelled);
  EXPECT_EQ(Files(p.folder), QStringList{"late.png"});
  EXPECT_EQ(p.Batch()->GetDocuments()->GetCount(), 0);
}

TEST(ProfileImport, ClosingTheProjectStopsTheImportAndWaitsForIt) {
  CProjectWithProfiles p;
  const auto task = StartWaitingImport(p);
  ASSERT_TRUE(task);
  p.workspace->CloseProject();
  EXPECT_FALSE(task->IsValid());
  EXPECT_EQ(task->GetState(), BTS_Cancelled);
  EXPECT_EQ(Files(p.folder), QStringList{"late.png"});
  p.workspace->OpenProject(p.path);
}

// One run of the profile as its watch tick makes it: the batch it names or makes, then the import into it.
// Answers the documents the run's batch got.
int RunOnce(IProject& project, IHotFolderProfile& profile, QStringList* keys = nullptr) {
  const auto batch = ScanManager::ProfileTargetBatch(project, profile);
  EXPECT_TRUE(batch);
  if (!batch) return -1;
  const auto task = WaitForEnd(ScanManager::StartProfileImport(profile, *batch));
  if (keys) *keys << MessageKeys(task.Get());
  return batch->GetDocuments()->GetCount();
}

struct CCreationCase {
  const char* name;
  // "p" profile settings: range, or by description with format and extension.
  int minFiles, maxFiles;
  bool byDescription;
  int format;
  const char* extension;
  // Files made below the watched folder ("sub/x.png"; a ".png" is a page, anything else is written as text).
  std::vector<std::pair<const char*, const char*>> files;
  // Documents of the batch each run makes.
  std::vector<int> batches;
  // What stays in the watched folder afterwards (files, then folders), and what is in Done.
  QStringList left, done;
};

TEST(ProfileImport, TheBatchesEachCreationModeMakes) {
  const char* xml = "<?xml version=\"1.0\"?><batch><image file=\"c.png\"/><image file=\"a.png\"/></batch>";
  const std::vector<CCreationCase> cases = {
      {"a batch per file",
       1,
       1,
       false,
       0,
       "",
       {{"a.png", ""}, {"b.png", ""}, {"c.png", ""}},
       {1, 1, 1, 0},
       {"Done"},
       {"a.png", "b.png", "c.png"}},
      {"all files",
       1,
       INT_MAX,
       false,
       0,
       "",
       {{"a.png", ""}, {"b.png", ""}, {"c.png", ""}},
       {3, 0},
       {"Done"},
       {"a.png", "b.png", "c.png"}},
      {"image ranges 2-2",
       2,
       2,
       false,
       0,
       "",
       {{"a.png", ""}, {"b.png", ""}, {"c.png", ""}},
       {2, 0},
       {"c.png", "Done"},
       {"a.png", "b.png"}},
      {"subfolders",
       1,
       INT_MAX,
       true,
       HDF_Subfolders,
       "s*",
       {{"s1/a.png", ""}, {"s1/b.png", ""}, {"s2/c.png", ""}, {"other/d.png", ""}, {"top.png", ""}},
       {2, 1, 0},
       {"top.png", "Done", "other"},
       {"s1", "s2"}},
      {"empty description",
       1,
       INT_MAX,
       true,
       HDF_Empty,
       "go",
       {{"a.png", ""}, {"b.png", ""}, {"ready.go", ""}},
       {2, 0},
       {"Done"},
       {"a.png", "b.png", "ready.go"}},
      {"XML description",
       1,
       INT_MAX,
       true,
       HDF_Xml,
       "*.xml",
       {{"a.png", ""}, {"b.png", ""}, {"c.png", ""}, {"first.xml", xml}},
       {2, 0},
       {"b.png", "Done"},
       {"a.png", "c.png", "first.xml"}},
  };
  for (const CCreationCase& c : cases) {
    SCOPED_TRACE(c.name);
    CProjectWithProfiles p;
    for (const auto& [name, text] : c.files) {
      const QString path = QDir(p.folder).filePath(name);
      QDir().mkpath(QFileInfo(path).path());
      if (QString(name).endsWith(".png")) {
        WritePage(path, int(qHash(QString(name)) % 5) + 1);
      } else {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
      }
    }
    const auto profile = p.Profiles()->AddProfile("Mode", p.folder);
    profile->SetFileMask("*.png");
    profile->SetSettleTime(Qel::CTimeSpan(0));
    profile->SetCreateNewBatch(true);
    profile->SetMinImagesPerBatch(c.minFiles);
    profile->SetMaxImagesPerBatch(c.maxFiles);
    profile->SetBatchesByDescription(c.byDescription);
    profile->SetDescriptionFormat(c.format);
    profile->SetDescriptionExtension(c.extension);
    std::vector<int> made;
    QStringList keys;
    for (size_t run = 0; run < c.batches.size(); ++run) made.push_back(RunOnce(*p.workspace, *profile, &keys));
    EXPECT_EQ(made, c.batches) << keys.join(' ').toStdString();
    EXPECT_FALSE(keys.contains("MSG_SCN_FILE_SET_ASIDE")) << keys.join(' ').toStdString();
    EXPECT_EQ(QDir(p.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::DirsLast | QDir::Name), c.left);
    QStringList done;
    QDirIterator it(p.folder + "/Done", QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (; it.hasNext();) {
      const QFileInfo info(it.next());
      if (info.dir().absolutePath() == QDir(p.folder + "/Done").absolutePath()) done << info.fileName();
    }
    done.sort();
    EXPECT_EQ(done, c.done);
  }
}

TEST(ProfileImport, AHostileDescriptionIsSetAsideAndNoFileIsTouched) {
  struct CCase {
    const char* name;
    QByteArray content;  // empty: see below
  };
  const QByteArray big = "<batch>" + QByteArray(1024 * 1024 + 10, ' ') + "</batch>";
  const std::vector<CCase> cases = {
      {"climbs out", "<batch><image file=\"../outside.png\"/></batch>"},
      {"absolute path", "<batch><image file=\"/etc/passwd\"/></batch>"},
      {"a path inside", "<batch><image file=\"sub/a.png\"/></batch>"},
      {"missing file", "<batch><image file=\"a.png\"/><image file=\"gone.png\"/></batch>"},
      {"a link", "<batch><image file=\"link.png\"/></batch>"},
      {"entities", "<!DOCTYPE batch [<!ENTITY x \"a.png\">]><batch><image file=\"&x;\"/></batch>"},
      {"not XML", "<batch><image file="},
      {"other root", "<images><image file=\"a.png\"/></images>"},
      {"too large", big},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    CProjectWithProfiles p;
    const QString outside = QvTest::NewTempDir();
    WritePage(outside + "/outside.png");
    WritePage(p.folder + "/a.png");
    QDir().mkpath(p.folder + "/sub");
    WritePage(p.folder + "/sub/a.png");
    ASSERT_TRUE(QFile::link(outside + "/outside.png", p.folder + "/link.png"));
    {
      QFile file(p.folder + "/d.xml");
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.content);
    }
    const auto profile = p.Profiles()->AddProfile("Hostile", p.folder);
    profile->SetFileMask("*.png");
    profile->SetSettleTime(Qel::CTimeSpan(0));
    profile->SetBatchesByDescription(true);
    profile->SetDescriptionFormat(HDF_Xml);
    profile->SetDescriptionExtension("xml");
    const auto task = WaitForEnd(ScanManager::StartProfileImport(*profile, *p.Batch()));
    EXPECT_EQ(task->GetState(), BTS_EndedNotAll);
    EXPECT_EQ(MessageKeys(task.Get()).count("MSG_SCN_FILE_SET_ASIDE"), 1);
    EXPECT_EQ(p.Batch()->GetDocuments()->GetCount(), 0);
    EXPECT_EQ(Files(p.folder), (QStringList{"a.png", "link.png"}));
    EXPECT_EQ(Files(p.folder + "/sub"), QStringList{"a.png"});
    EXPECT_EQ(Files(outside), QStringList{"outside.png"});
    EXPECT_EQ(Files(p.folder + "/Errors"), (QStringList{"d.xml", "d.xml.reason.txt"}));
  }
  // A description that is a link, or a folder, is no description.
  CProjectWithProfiles p;
  const QString outside = QvTest::NewTempDir();
  {
    QFile file(outside + "/real.xml");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<batch/>");
  }
  ASSERT_TRUE(QFile::link(outside + "/real.xml", p.folder + "/a.xml"));
  QDir().mkpath(p.folder + "/b.xml");
  WritePage(p.folder + "/a.png");
  const auto profile = p.Profiles()->AddProfile("Links", p.folder);
  profile->SetSettleTime(Qel::CTimeSpan(0));
  profile->SetBatchesByDescription(true);
  profile->SetDescriptionFormat(HDF_Empty);
  profile->SetDescriptionExtension("xml");
  const auto task = WaitForEnd(ScanManager::StartProfileImport(*profile, *p.Batch()));
  EXPECT_EQ(task->GetState(), BTS_Done);
  EXPECT_EQ(p.Batch()->GetDocuments()->GetCount(), 0);
  EXPECT_EQ(Files(outside), QStringList{"real.xml"});
  EXPECT_TRUE(QFileInfo::exists(p.folder + "/a.png"));
}

TEST(ProfileImport, DescriptionFormatsWithoutAKnownLayoutAreRefusedNamingTheProfile) {
  CProjectWithProfiles p;
  WritePage(p.folder + "/a.png");
  for (const int format : {int(HDF_Captiva), int(HDF_Kodak)}) {
    const auto profile = p.Profiles()->AddProfile(QStringLiteral("Station %1").arg(format), p.folder);
    profile->SetBatchesByDescription(true);
    profile->SetDescriptionFormat(format);
    try {
      ScanManager::StartProfileImport(*profile, *p.Batch());
      ADD_FAILURE() << "accepted";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key().Q(), "MSG_SCN_PROFILE_DESCRIPTION_FORMAT_NOT_SUPPORTED");
      EXPECT_TRUE(e.GetMessageText().Q().contains(QStringLiteral("Station %1").arg(format)));
    }
  }
  EXPECT_EQ(Files(p.folder), QStringList{"a.png"});
  const auto ftp = p.Profiles()->AddProfile("Remote", "ftp://example.invalid/in");
  ftp->SetBatchesByDescription(true);
  ftp->SetDescriptionFormat(HDF_Subfolders);
  ExpectRefused([&] { ScanManager::StartProfileImport(*ftp, *p.Batch()); }, "MSG_SCN_PROFILE_FTP_BY_DESCRIPTION");
}

TEST(ProfileImport, TheProfileNamesItsBatchOrMakesANewOne) {
  CProjectWithProfiles p;
  const auto profile = p.Profiles()->AddProfile("Routing", p.folder);
  EXPECT_FALSE(ScanManager::ProfileTargetBatch(*p.workspace, *profile));

  const auto other = p.workspace->GetBatches()->AddNew("Other");
  profile->SetTargetBatch("Other", other->GetId());
  EXPECT_EQ(ScanManager::ProfileTargetBatch(*p.workspace, *profile).Get(), other.Get());

  p.workspace->GetBatches()->DeleteBatch(other.Get());
  ExpectRefused([&] { ScanManager::ProfileTargetBatch(*p.workspace, *profile); }, "MSG_SCN_PROFILE_BATCH_MISSING");

  profile->SetCreateNewBatch(true);
  profile->SetPriority(4);
  profile->SetRegistrationParameters({{"Sender", "Post"}});
  const auto made = ScanManager::ProfileTargetBatch(*p.workspace, *profile);
  ASSERT_TRUE(made);
  EXPECT_EQ(p.workspace->GetBatches()->GetCount(), 2);
  EXPECT_TRUE(made->GetName().Q().startsWith("Routing "));
  EXPECT_EQ(made->GetPriority(), 4);
  EXPECT_EQ(made->GetRegistrationParameters()->GetValue("Sender").Q(), "Post");
}

TEST(ProfileImport, WhatAnImportCannotHonourIsRefusedBeforeAnyFileIsTouched) {
  CProjectWithProfiles p;
  WritePage(p.folder + "/a.png");
  const auto profile = p.Profiles()->AddProfile("Refused", p.folder);
  struct CCase {
    std::function<void(IHotFolderProfile&)> change;
    const char* key;
  };
  const CCase cases[] = {
      {[](IHotFolderProfile& x) { x.SetFolder(""); }, "MSG_SCN_PROFILE_NO_FOLDER"},
      {[&](IHotFolderProfile& x) { x.SetFolder(p.folder + "/missing"); }, "MSG_SCN_HOT_FOLDER_MISSING"},
      {[](IHotFolderProfile& x) { x.SetProcessedFolder("../elsewhere"); }, "MSG_SCN_PROFILE_FOLDER_OUTSIDE"},
      {[](IHotFolderProfile& x) { x.SetExceptionsFolder("Errors/../../up"); }, "MSG_SCN_PROFILE_FOLDER_OUTSIDE"},
      {[](IHotFolderProfile& x) {
         x.GetImageGroupingOptions()->SetSeparationMode(SM_BarcodeSeparator);
         x.GetImageGroupingOptions()->SetSeparatorBarcodeType(0x10000);  // POSTNET
       },
       "MSG_SCN_SEPARATOR_BARCODE_NOT_SUPPORTED"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.key);
    const auto copy = Qel::Duplicate(profile);
    c.change(*copy);
    ExpectRefused([&] { ScanManager::StartProfileImport(*copy, *p.Batch()); }, c.key);
  }
  EXPECT_EQ(Files(p.folder), QStringList{"a.png"});
}

// A page of A6 at 150 dpi: white, some text-like ink, a Code 128 barcode of the value, or nothing.
enum class TPage { Text, Barcode, Empty, Specks };
QImage A6Page(TPage kind, const QString& barcode = {}) {
  QImage image(620, 870, QImage::Format_Grayscale8);
  image.fill(255);
  image.setDotsPerMeterX(qRound(150 / 0.0254));
  image.setDotsPerMeterY(qRound(150 / 0.0254));
  QPainter painter(&image);
  switch (kind) {
  case TPage::Text:
    for (int line = 0; line < 20; ++line) painter.fillRect(60, 80 + line * 36, 480 - (line % 3) * 60, 14, Qt::black);
    break;
  case TPage::Barcode: {
    const ZXing::BitMatrix bits =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::Code128).setMargin(0).encode(barcode.toStdString(), 0, 0);
    const int module = 3;
    for (int x = 0; x < bits.width(); ++x)
      if (bits.get(x, 0)) painter.fillRect(80 + x * module, 300, module, 160, Qt::black);
    break;
  }
  case TPage::Specks:
    // Dust in the body, and a dark edge inside the left margin as a scanner leaves it.
    for (int i = 0; i < 12; ++i) painter.fillRect(100 + i * 37, 200 + i * 41, 2, 2, Qt::black);
    painter.fillRect(0, 0, 20, 870, Qt::black);
    break;
  case TPage::Empty:
    break;
  }
  return image;
}

void WriteTiff(const QString& path, const std::vector<QImage>& pages) {
  const auto format =
      Qel::QueryInterface<Image::ISavingImageFileFormat>(Image::GetInstalledFileFormats()->FindFormat(Image::IFF_Tiff));
  ASSERT_TRUE(format);
  auto writer = format->CreateWriter(path);
  for (const QImage& page : pages) writer->AddImage(Image::CreateImage(page, 150, 150), *format->GetSavingSettings());
  writer->Close();
}

QStringList DocumentShapes(IBatch& batch) {
  QStringList shapes;
  for (int i = 0; i < batch.GetDocuments()->GetCount(); ++i)
    shapes << batch.GetDocuments()->GetAt(i)->GetName().Q() + ":" +
                  QString::number(batch.GetDocuments()->GetAt(i)->GetPageCount());
  return shapes;
}

TEST(PageSeparation, EmptyPagesAreFoundByTheMarginsAndLimits) {
  const auto settings = CreateEmptyPageSettings();
  // Margins of a quarter inch on every side (1/1440 inch each).
  settings->SetMargins({360, 360, 360, 360});
  struct CCase {
    TPage page;
    bool marginsDisabled;
    int firstLimit;
    int secondLimit;
    bool empty;
  };
  const CCase cases[] = {
      {TPage::Empty, false, -1, -1, true},
      {TPage::Text, false, -1, -1, false},
      {TPage::Barcode, false, -1, -1, false},
      // Dust stays under the default ink limit; the dark edge lies in the margin.
      {TPage::Specks, false, -1, -1, true},
      // Without margins the dark edge is ink: 20 of 620 columns is above 0.5 %, not above 5 %.
      {TPage::Specks, true, -1, -1, false},
      {TPage::Specks, true, 50, -1, true},
      // Black counts as ink only below the darkness limit: at 0 % nothing is ink.
      {TPage::Text, false, -1, 0, true},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(int(&c - cases));
    settings->SetMarginsDisabled(c.marginsDisabled);
    settings->SetFirstLimit(c.firstLimit);
    settings->SetSecondLimit(c.secondLimit);
    EXPECT_EQ(ScanManager::IsEmptyPage(A6Page(c.page, "SEP"), *settings), c.empty);
  }
  // Margins that leave nothing to look at never make a page empty.
  settings->SetMarginsDisabled(false);
  settings->SetMargins({14400, 0, 0, 0});
  EXPECT_FALSE(ScanManager::IsEmptyPage(A6Page(TPage::Empty), *settings));
}

TEST(ProfileImport, AFileIsSeparatedIntoDocumentsAtItsEmptyPages) {
  CProjectWithProfiles p;
  WriteTiff(p.folder + "/stack.tif", {A6Page(TPage::Text), A6Page(TPage::Text), A6Page(TPage::Empty),
                                      A6Page(TPage::Text), A6Page(TPage::Empty), A6Page(TPage::Empty)});
  WriteTiff(p.folder + "/sheet.tif", {A6Page(TPage::Empty)});
  const auto profile = p.Profiles()->AddProfile("Separated", p.folder);
  profile->SetSettleTime(Qel::CTimeSpan(0));
  auto grouping = Qel::Duplicate(profile->GetImageGroupingOptions());
  grouping->SetSeparationMode(SM_EmptyPageSeparator);
  grouping->GetEmptyPageSettings()->SetMargins({360, 360, 360, 360});
  profile->SetImageGroupingOptions(grouping);

  const auto task = WaitForEnd(ScanManager::StartProfileImport(*profile, *p.Batch()));
  ASSERT_EQ(task->GetState(), BTS_Done) << MessageKeys(task.Get()).join(' ').toStdString();
  p.Reopen();
  // The separators are dropped; a file of a separator only makes no document and still goes to Done.
  EXPECT_EQ(DocumentShapes(*p.Batch()), (QStringList{"stack (1):2", "stack (2):1"}));
  EXPECT_EQ(Files(p.folder + "/Done"), (QStringList{"sheet.tif", "stack.tif"}));
  const QImage kept = p.Batch()->GetDocuments()->GetAt(1)->GetPages()->GetAt(0)->GetImage();
  EXPECT_EQ(kept.size(), QSize(620, 870));
  EXPECT_EQ(qRound(kept.dotsPerMeterX() * 0.0254), 150);
}

TEST(ProfileImport, BarcodePagesStartDocumentsAndAreKeptWhenTheProfileSays) {
  CProjectWithProfiles p;
  WriteTiff(p.folder + "/mail.tif",
            {A6Page(TPage::Text), A6Page(TPage::Barcode, "NEXT"), A6Page(TPage::Text), A6Page(TPage::Text),
             A6Page(TPage::Barcode, "OTHER"), A6Page(TPage::Barcode, "NEXT"), A6Page(TPage::Text)});
  const auto profile = p.Profiles()->AddProfile("Barcodes", p.folder);
  profile->SetSettleTime(Qel::CTimeSpan(0));
  auto grouping = Qel::Duplicate(profile->GetImageGroupingOptions());
  grouping->SetSeparationMode(SM_BarcodeSeparator);
  grouping->SetSeparatorBarcodeType(0x20);  // Code 128
  grouping->SetSeparatorBarcodeValue("NEXT");
  grouping->SetSeparatorPageFlag(true);
  profile->SetImageGroupingOptions(grouping);

  const auto task = WaitForEnd(ScanManager::StartProfileImport(*profile, *p.Batch()));
  ASSERT_EQ(task->GetState(), BTS_Done) << MessageKeys(task.Get()).join(' ').toStdString();
  // A barcode of another value is an ordinary page; the separators start their documents.
  EXPECT_EQ(DocumentShapes(*p.Batch()), (QStringList{"mail (1):1", "mail (2):4", "mail (3):2"}));

  // Another kind than the one asked for is no separator either.
  const auto options = CreateImageGroupingOptions();
  options->SetSeparationMode(SM_BarcodeSeparator);
  options->SetSeparatorBarcodeType(0x1);  // Code 39
  EXPECT_FALSE(ScanManager::IsBarcodeSeparatorPage(A6Page(TPage::Barcode, "NEXT"), *options));
  options->SetSeparatorBarcodeType(0);
  EXPECT_TRUE(ScanManager::IsBarcodeSeparatorPage(A6Page(TPage::Barcode, "NEXT"), *options));
  EXPECT_FALSE(ScanManager::IsBarcodeSeparatorPage(A6Page(TPage::Text), *options));
}

// Files added to a batch take the options handed to the import as a profile's files do: in the foreground and as
// a background task, as new documents and into a target document.
TEST(AddedFiles, TheGroupingAndLoadingOptionsGivenMakeTheDocumentsAndTurnThePages) {
  ScanManager::RegisterScanClasses();
  CProjectWithProfiles p;
  WriteTiff(p.folder + "/stack.tif",
            {A6Page(TPage::Text), A6Page(TPage::Text), A6Page(TPage::Empty), A6Page(TPage::Text)});
  const Qel::CArray<Qel::CUnicodeString> stack{p.folder + "/stack.tif"};
  const auto grouping = CreateImageGroupingOptions();
  const auto loading = CreateImageLoadingOptions();

  // None given: a document per file, as it was read.
  p.Batch()->AddImageFiles(stack, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(DocumentShapes(*p.Batch()), QStringList{"stack:4"});

  // Separated at the empty page, which is dropped.
  grouping->SetSeparationMode(SM_EmptyPageSeparator);
  grouping->GetEmptyPageSettings()->SetMargins({360, 360, 360, 360});
  AddImageFiles(*p.Batch(), stack, nullptr, nullptr, nullptr, grouping.Get(), loading.Get());
  EXPECT_EQ(DocumentShapes(*p.Batch()), (QStringList{"stack:4", "stack (1):2", "stack (2):1"}));

  // In the background, a document per page, every page turned clockwise.
  grouping->SetSeparationMode(SM_PagePerDocument);
  loading->SetRotation(IR_Clockwise);
  ASSERT_TRUE(MarkedPage().save(p.folder + "/single.png"));
  const auto task =
      WaitForEnd(StartAddImageFiles(*p.Batch(), {p.folder + "/single.png"}, nullptr, grouping.Get(), loading.Get()));
  ASSERT_EQ(task->GetState(), BTS_Done) << MessageKeys(task.Get()).join(' ').toStdString();
  p.Reopen();
  ASSERT_EQ(DocumentShapes(*p.Batch()), (QStringList{"stack:4", "stack (1):2", "stack (2):1", "single:1"}));
  const QImage turned = p.Batch()->GetDocuments()->GetAt(3)->GetPages()->GetAt(0)->GetImage();
  EXPECT_EQ(turned.size(), QSize(80, 120));
  EXPECT_EQ(qGray(turned.pixel(75, 3)), 0) << "the mark turned to the top right corner";

  // Into a target document the pages go turned, whatever the grouping says.
  const Qel::CPtr<IDocument> target = p.Batch()->GetDocuments()->GetAt(3);
  AddImageFiles(*p.Batch(), stack, nullptr, nullptr, target.Get(), grouping.Get(), loading.Get());
  EXPECT_EQ(DocumentShapes(*p.Batch()), (QStringList{"stack:4", "stack (1):2", "stack (2):1", "single:5"}));
  EXPECT_EQ(target->GetPages()->GetAt(1)->GetImage().size(), QSize(870, 620));

  // Separation without a separator test to read the pages by is refused before any file is read.
  FormsController::SetSeparatorTestMaker({});
  grouping->SetSeparationMode(SM_BarcodeSeparator);
  ExpectRefused([&] { AddImageFiles(*p.Batch(), stack, nullptr, nullptr, nullptr, grouping.Get(), nullptr); },
                "ERR_EN_SEPARATION_NOT_AVAILABLE");
  EXPECT_EQ(p.Batch()->GetDocuments()->GetCount(), 4);
}

}  // namespace

namespace {

// The files below the folder, by their path inside it.
QStringList Tree(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
  files.sort();
  return files;
}

}  // namespace

TEST(ProfileImport, DocumentsKeepTheBarcodeThatSeparatedThemAndExportsAreNamedByIt) {
  RegisterExportClasses();
  CProjectWithProfiles p;
  // Any Code 128 value separates; "/" is no character a file name may hold.
  WriteTiff(p.folder + "/mail.tif", {A6Page(TPage::Text), A6Page(TPage::Barcode, "INV-1"), A6Page(TPage::Text),
                                     A6Page(TPage::Text), A6Page(TPage::Barcode, "INV/2"), A6Page(TPage::Text),
                                     A6Page(TPage::Barcode, "INV-1"), A6Page(TPage::Text)});
  const auto profile = p.Profiles()->AddProfile("Barcodes", p.folder);
  profile->SetSettleTime(Qel::CTimeSpan(0));
  auto grouping = Qel::Duplicate(profile->GetImageGroupingOptions());
  grouping->SetSeparationMode(SM_BarcodeSeparator);
  grouping->SetSeparatorBarcodeType(0x20);
  grouping->SetSeparatorBarcodeValue("");
  grouping->SetSeparatorPageFlag(false);
  profile->SetImageGroupingOptions(grouping);
  const auto task = WaitForEnd(ScanManager::StartProfileImport(*profile, *p.Batch()));
  ASSERT_EQ(task->GetState(), BTS_Done) << MessageKeys(task.Get()).join(' ').toStdString();

  // Kept in the project file; the pages before the first separator have no barcode.
  p.Reopen();
  EXPECT_EQ(DocumentShapes(*p.Batch()), (QStringList{"mail (1):1", "mail (2):2", "mail (3):1", "mail (4):1"}));
  QStringList barcodes;
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  for (int i = 0; i < p.Batch()->GetDocuments()->GetCount(); ++i) {
    documents.Add(p.Batch()->GetDocuments()->GetAt(i));
    barcodes << documents[i]->GetBarcodeValue().Q();
  }
  EXPECT_EQ(barcodes, (QStringList{"", "INV-1", "INV/2", "INV-1"}));
  // A copy of a document keeps its barcode.
  p.Batch()->CopyDocuments({documents[2]}, 0, nullptr, nullptr);
  EXPECT_EQ(p.Batch()->GetDocuments()->GetAt(4)->GetBarcodeValue().Q(), "INV/2");
  documents.Add(p.Batch()->GetDocuments()->GetAt(4));

  // The default naming of data files: a folder per batch, the prefix and the barcode. One file per document: a
  // document without a barcode and a barcode given twice still get names of their own.
  const QString folder = QvTest::NewTempDir();
  auto options = Qel::CreateObject<IFileExportOptions>("Pellomar7Controller.FileExportOptions");
  options->SetFileFormat(DFF_Csv);
  options->SetFileGrouping(1);
  options->GetFileNaming()->SetTemplate("<Batch>\\Export_<Barcode>");
  options->SetFolder(folder);
  Export::ExportBatchData(*options, *p.Batch(), documents, {{"Name", 1}});
  EXPECT_EQ(Tree(folder),
            (QStringList{"Incoming/Export_.csv", "Incoming/Export_INV-1 (2).csv", "Incoming/Export_INV-1.csv",
                         "Incoming/Export_INV_2 (2).csv", "Incoming/Export_INV_2.csv"}))
      << "the data files alone: the ledger of a run that ended forgets the documents it marked and goes";
  // Page images with the same naming, documents of one barcode in one file.
  const QString images = QvTest::NewTempDir();
  const auto imageOptions = options->GetImageOptions();
  imageOptions->SetFormat(EIF_Tif);
  imageOptions->SetPageGrouping(EPG_FilePerDocument);
  imageOptions->SetFileGrouping(true);
  imageOptions->GetFileNaming()->SetTemplate("<Batch>\\Images_<Barcode>");
  Export::ExportDocumentImages(*options, *p.Batch(), documents, images);
  EXPECT_EQ(Tree(images),
            (QStringList{"Incoming/Images_.tif", "Incoming/Images_INV-1.tif", "Incoming/Images_INV_2.tif"}));
  EXPECT_EQ(Image::ReadImageFile(images + "/Incoming/Images_INV-1.tif").GetSize(), 3);
  EXPECT_EQ(Image::ReadImageFile(images + "/Incoming/Images_INV_2.tif").GetSize(), 2);
}

// Pages keep the folder they were imported from: a watched folder's subfolder batch, the watched folder itself, and
// files a person chose (the folder they lie in). The hot-folder layout writes each document's file into that folder
// below the export folder; a stored folder that climbs out, or a link where its folder would be, writes nothing
// outside the export folder.
TEST(ProfileImport, PagesKeepTheirImportFolderAndTheHotFolderLayoutRecreatesIt) {
  RegisterExportClasses();
  CProjectWithProfiles p;
  QDir().mkpath(p.folder + "/s1");
  WritePage(p.folder + "/s1/a.png", 1);
  WritePage(p.folder + "/s1/b.png", 2);
  WritePage(p.folder + "/top.png", 3);
  const auto subfolders = p.Profiles()->AddProfile("Subfolders", p.folder);
  subfolders->SetFileMask("*.png");
  subfolders->SetSettleTime(Qel::CTimeSpan(0));
  subfolders->SetBatchesByDescription(true);
  subfolders->SetDescriptionFormat(HDF_Subfolders);
  subfolders->SetDescriptionExtension("s*");
  auto task = WaitForEnd(ScanManager::StartProfileImport(*subfolders, *p.Batch()));
  ASSERT_EQ(task->GetState(), BTS_Done) << MessageKeys(task.Get()).join(' ').toStdString();
  const auto plain = p.Profiles()->AddProfile("Plain", p.folder);
  plain->SetFileMask("*.png");
  plain->SetSettleTime(Qel::CTimeSpan(0));
  task = WaitForEnd(ScanManager::StartProfileImport(*plain, *p.Batch()));
  ASSERT_EQ(task->GetState(), BTS_Done) << MessageKeys(task.Get()).join(' ').toStdString();
  // Chosen files; one folder's name is a way out on a system that takes "\" for a separator.
  const QString chosen = QvTest::NewTempDir();
  const QString hostile = chosen + "/..\\..\\evil";
  QDir().mkpath(chosen + "/North");
  QDir().mkpath(hostile);
  WritePage(chosen + "/North/c.png", 4);
  WritePage(hostile + "/d.png", 5);
  p.Batch()->AddImageFiles({chosen + "/North/c.png", hostile + "/d.png"}, nullptr, nullptr, nullptr, 0);

  // Kept in the project file, page by page.
  p.Reopen();
  const auto documents = [&] {
    Qel::CArray<Qel::CPtr<IDocument>> all;
    for (int i = 0; i < p.Batch()->GetDocuments()->GetCount(); ++i) all.Add(p.Batch()->GetDocuments()->GetAt(i));
    return all;
  };
  QStringList kept;
  for (const auto& document : documents())
    kept << document->GetName().Q() + ":" + GetPageImportSubfolder(*document->GetPages()->GetAt(0)).Q();
  kept.sort();
  EXPECT_EQ(kept, (QStringList{"a:s1", "b:s1", "c:North", "d:..\\..\\evil", "top:"}));

  const auto options = Qel::CreateObject<IFileExportOptions>("Pellomar7Controller.FileExportOptions");
  options->SetFileFormat(DFF_Csv);
  options->SetFileGrouping(2);
  options->SetExistingFileAction(EFA_Rewrite);
  options->GetFileNaming()->SetTemplate(Export::FileNameTag(Export::FNT_ImportSubfolder) + "\\" +
                                        Export::FileNameTag(Export::FNT_SourceFile));
  const QString outer = QvTest::NewTempDir();
  const auto exportInto = [&](const QString& folder) {
    QDir().mkpath(folder);
    options->SetFolder(folder);
    Export::ExportBatchData(*options, *p.Batch(), documents(), {{"Name", 1}});
  };
  exportInto(outer + "/first");
  EXPECT_EQ(Tree(outer), (QStringList{"first/North/c.csv", "first/evil/d.csv", "first/s1/a.csv", "first/s1/b.csv",
                                      "first/top.csv"}));

  // A second writer stores folders that climb out of any export folder, or start at the root.
  p.workspace->CloseProject();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "second-writer");
    db.setDatabaseName(p.path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("UPDATE qv_pages SET source_label = '../../../../outside' WHERE source_label = 'North'"));
    ASSERT_TRUE(q.exec("UPDATE qv_pages SET source_label = '/tmp/rooted' WHERE source_label = 's1'"));
    db.close();
  }
  QSqlDatabase::removeDatabase("second-writer");
  p.workspace->OpenProject(p.path);
  exportInto(outer + "/second");
  EXPECT_EQ(Tree(outer + "/second"),
            (QStringList{"evil/d.csv", "outside/c.csv", "tmp/rooted/a.csv", "tmp/rooted/b.csv", "top.csv"}));
  EXPECT_EQ(QDir(outer).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"first", "second"}));

  // A link where a document's folder would be: the export refuses it, writes nothing there or anywhere.
  const QString elsewhere = QvTest::NewTempDir();
  QDir().mkpath(outer + "/third/tmp");
  ASSERT_TRUE(QFile::link(elsewhere, outer + "/third/tmp/rooted"));
  try {
    exportInto(outer + "/third");
    ADD_FAILURE() << "wrote through the link";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key().Q(), "MSG_EXP_FOLDER_IS_LINK");
  }
  EXPECT_EQ(Tree(elsewhere), QStringList{});
  EXPECT_EQ(Tree(outer + "/third"), QStringList{});
}

TEST(ProfileImport, AnImportTakesTheProfilesRangeOfFilesPerBatch) {
  struct CCase {
    int files;
    int least, most;
    // Documents of each import in turn, into a batch of its own, until one takes nothing.
    std::vector<QStringList> batches;
    const char* lastMessage;
    int left;  // files still in the folder at the end
  };
  const CCase cases[] = {
      // A batch for every file.
      {3, 1, 1, {{"f1"}, {"f2"}, {"f3"}}, nullptr, 0},
      // All files into one batch.
      {3, 1, INT_MAX, {{"f1", "f2", "f3"}}, nullptr, 0},
      // At most two a batch, taken in name order; the last one alone is enough for a batch of at least one.
      {5, 0, 2, {{"f1", "f2"}, {"f3", "f4"}, {"f5"}}, nullptr, 0},
      // Fewer files than a batch starts with: nothing is taken.
      {2, 3, 5, {}, "MSG_SCN_FILES_BELOW_BATCH_MINIMUM", 2},
      // A lower bound above the upper one (which the settings dialog refuses) asks for no more than the upper; the
      // file left over waits for a second one.
      {3, 7, 2, {{"f1", "f2"}}, "MSG_SCN_FILES_BELOW_BATCH_MINIMUM", 1},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 files, %2-%3").arg(c.files).arg(c.least).arg(c.most).toStdString());
    CProjectWithProfiles p;
    for (int i = 1; i <= c.files; ++i) WritePage(p.folder + QStringLiteral("/f%1.png").arg(i), i);
    const auto profile = p.Profiles()->AddProfile("Range", p.folder);
    profile->SetSettleTime(Qel::CTimeSpan(0));
    profile->SetMinImagesPerBatch(c.least);
    profile->SetMaxImagesPerBatch(c.most);
    std::vector<QStringList> batches;
    QStringList lastKeys;
    for (int run = 0; run < 6; ++run) {
      const auto batch = p.workspace->GetBatches()->AddNew(QStringLiteral("Run %1").arg(run));
      const auto task = WaitForEnd(ScanManager::StartProfileImport(*profile, *batch));
      ASSERT_EQ(task->GetState(), BTS_Done) << MessageKeys(task.Get()).join(' ').toStdString();
      lastKeys = MessageKeys(task.Get());
      QStringList names;
      for (int i = 0; i < batch->GetDocuments()->GetCount(); ++i)
        names << batch->GetDocuments()->GetAt(i)->GetName().Q();
      if (names.isEmpty()) break;
      batches.push_back(names);
      // Those beyond the batch's most stay in the folder, and the task says so.
      if (run + 1 < int(c.batches.size())) {
        EXPECT_TRUE(lastKeys.contains("MSG_SCN_FILES_LEFT_FOR_NEXT_BATCH")) << lastKeys.join(' ').toStdString();
      }
    }
    EXPECT_EQ(batches, c.batches);
    if (c.lastMessage) {
      EXPECT_TRUE(lastKeys.contains(c.lastMessage)) << lastKeys.join(' ').toStdString();
    }
    EXPECT_EQ(Files(p.folder).size(), c.left);
  }
}

// The same form arriving twice, in two watched folders and again after its document was deleted, goes in every
// time: no file leaves its folder for the processed one without its pages stored.
TEST(ProfileImport, TheSameFormDeliveredAgainGoesInAgain) {
  CProjectWithProfiles p;
  const QString second = QvTest::NewTempDir();
  WritePage(p.folder + "/form.png");
  ASSERT_TRUE(QFile::copy(p.folder + "/form.png", second + "/form.png"));
  const auto first = p.Profiles()->AddProfile("Front desk", p.folder);
  const auto other = p.Profiles()->AddProfile("Mail room", second);
  for (const auto& profile : {first, other}) profile->SetSettleTime(Qel::CTimeSpan(0));
  const auto run = [&](const Qel::CPtr<IHotFolderProfile>& profile) {
    const auto task = WaitForEnd(ScanManager::StartProfileImport(*profile, *p.Batch()));
    EXPECT_EQ(task->GetState(), BTS_Done) << MessageKeys(task.Get()).join(' ').toStdString();
    EXPECT_EQ(MessageKeys(task.Get()).count("MSG_EN_FILE_IMPORTED"), 1)
        << MessageKeys(task.Get()).join(' ').toStdString();
  };
  run(first);
  run(other);
  EXPECT_EQ(DocumentShapes(*p.Batch()), (QStringList{"form:1", "form:1"}));
  EXPECT_EQ(Files(second + "/Done"), QStringList{"form.png"});

  // Its documents deleted, the very file is put back: the same name, bytes, inode and modification time.
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  for (int i = 0; i < p.Batch()->GetDocuments()->GetCount(); ++i) documents.Add(p.Batch()->GetDocuments()->GetAt(i));
  p.Batch()->GetDocuments()->DeleteDocuments(documents);
  ASSERT_TRUE(QFile::rename(p.folder + "/Done/form.png", p.folder + "/form.png"));
  run(first);
  EXPECT_EQ(DocumentShapes(*p.Batch()), QStringList{"form:1"});
  EXPECT_EQ(Files(p.folder + "/Done"), QStringList{"form.png"});
  p.Reopen();
  EXPECT_EQ(DocumentShapes(*p.Batch()), QStringList{"form:1"});
}

namespace {

// A program writing a file in pieces and holding it open between them, as a scanner's software writes a
// multi-page TIFF page by page: each line it is sent lets it write the next piece; after the last one a line
// closes the file.
class CPieceWriter {
public:
  CPieceWriter(const QString& target, const QString& source, const std::vector<qint64>& cuts) {
    QStringList ends;
    for (qint64 cut : cuts) ends << QString::number(cut);
    m_process.start("/bin/sh", {"-c",
                                "exec 3>\"$1\"; at=0; for end in $3; do"
                                "  tail -c +$((at + 1)) \"$2\" | head -c $((end - at)) >&3; at=$end;"
                                "  echo \"wrote $end\"; read go; done;"
                                " exec 3>&-; echo closed",
                                "writer", target, source, ends.join(' ')});
  }
  ~CPieceWriter() {
    m_process.closeWriteChannel();
    m_process.waitForFinished(30000);
  }
  // The next line the writer says, once it has said it.
  QString Said() {
    while (!m_process.canReadLine())
      if (!m_process.waitForReadyRead(30000)) return {};
    return QString::fromUtf8(m_process.readLine()).trimmed();
  }
  void Go() { m_process.write("go\n"); }

private:
  QProcess m_process;
};

}  // namespace

TEST(ProfileImport, AFileStillOpenForWritingIsNotTakenHoweverLongItPauses) {
  CProjectWithProfiles p;
  const QString source = QvTest::NewTempDir() + "/stack.tif";
  std::vector<QImage> pages;
  for (int i = 0; i < 4; ++i) {
    QImage page = MarkedPage();
    page.fill(40 * (i + 1));
    pages.push_back(page);
  }
  WriteTiff(source, pages);
  const qint64 size = QFileInfo(source).size();
  const auto profile = p.Profiles()->AddProfile("Scanner", p.folder);
  // Every look at the folder finds the file settled: only its writer holding it open keeps it there.
  profile->SetSettleTime(Qel::CTimeSpan(0));
  const auto expectLeft = [&](const char* when) {
    SCOPED_TRACE(when);
    const auto task = WaitForEnd(ScanManager::StartProfileImport(*profile, *p.Batch()));
    EXPECT_EQ(task->GetState(), BTS_EndedNotAll);
    EXPECT_TRUE(MessageKeys(task.Get()).contains("MSG_SCN_FILES_STILL_CHANGING"))
        << MessageKeys(task.Get()).join(' ').toStdString();
    EXPECT_EQ(p.Batch()->GetDocuments()->GetCount(), 0);
    EXPECT_EQ(Files(p.folder), QStringList{"stack.tif"});
    EXPECT_FALSE(QFileInfo::exists(p.folder + "/Done"));
    EXPECT_FALSE(QFileInfo::exists(p.folder + "/Errors"));
  };

  CPieceWriter writer(p.folder + "/stack.tif", source, {size / 2, size});
  ASSERT_EQ(writer.Said(), QStringLiteral("wrote %1").arg(size / 2));
  expectLeft("half written");
  writer.Go();
  ASSERT_EQ(writer.Said(), QStringLiteral("wrote %1").arg(size));
  expectLeft("written whole, still open");
  writer.Go();
  ASSERT_EQ(writer.Said(), "closed");

  const auto task = WaitForEnd(ScanManager::StartProfileImport(*profile, *p.Batch()));
  EXPECT_EQ(task->GetState(), BTS_Done) << MessageKeys(task.Get()).join(' ').toStdString();
  EXPECT_EQ(DocumentShapes(*p.Batch()), QStringList{"stack:4"});
  EXPECT_EQ(Files(p.folder + "/Done"), QStringList{"stack.tif"});
}

// What the watcher asks where the system grants no lease: the descriptors of the processes of this machine.
TEST(HotFolder, AWriterProcessIsFoundByItsDescriptors) {
  const QString folder = QvTest::NewTempDir();
  const QString source = folder + "/source.bin";
  {
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(100, 'x'));
  }
  const QString target = folder + "/target.bin";
  CPieceWriter writer(target, source, {50});
  ASSERT_EQ(writer.Said(), "wrote 50");
  EXPECT_TRUE(ScanManager::IsOpenForWritingByAProcess(target));
  EXPECT_FALSE(ScanManager::IsOpenForWritingByAProcess(source));
  writer.Go();
  ASSERT_EQ(writer.Said(), "closed");
  EXPECT_FALSE(ScanManager::IsOpenForWritingByAProcess(target));
  {
    // A reader is no writer.
    QFile reader(target);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ScanManager::IsOpenForWritingByAProcess(target));
  }
}

}  // namespace QV_FILE_NS
