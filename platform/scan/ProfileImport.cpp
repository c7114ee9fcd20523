#include "ProfileImport.h"

#include "EngineHotFolder.h"
#include "PageSeparation.h"
#include "QelError.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>
#include <climits>
#include <curl/curl.h>
#include <mutex>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace ScanManager {

namespace {

using namespace FormsController;

// A file still changing after this many settle times is left for the next import.
constexpr int MaxSettleRounds = 5;

bool IsFtpAddress(const QString& path) { return path.size() > 6 && path.startsWith(QLatin1String("ftp://")); }

// The adapter of the watcher onto the task's own connection.
class CTaskImporter : public IHotFolderImporter {
public:
  CTaskImporter(IFolderTaskContext& task, const CFolderImportOptions& options) : m_task(task), m_options(options) {}
  bool IsImported(const QString& key) override {
    m_pages = 0;
    return m_task.IsImported(key);
  }
  void Import(const QString& path, const QString& key) override {
    m_pages = m_task.Import(path, key, m_options);
    m_added += m_pages;
    ++m_files;
  }
  // Files whose pages this run committed.
  int FilesImported() const { return m_files; }
  int LastPages() const { return m_pages; }
  int PagesAdded() const { return m_added; }

private:
  IFolderTaskContext& m_task;
  CFolderImportOptions m_options;
  int m_pages = 0;
  int m_added = 0;
  int m_files = 0;
};

// The processed and exceptions folders of the watched folder, as absolute paths.
struct CImportSettingsFolders {
  explicit CImportSettingsFolders(const CHotFolderSettings& settings) {
    const QDir watched(settings.folder);
    processed = QDir::cleanPath(watched.absoluteFilePath(
        settings.processedFolder.isEmpty() ? QStringLiteral("Done") : settings.processedFolder));
    exceptions = QDir::cleanPath(watched.absoluteFilePath(
        settings.exceptionsFolder.isEmpty() ? QStringLiteral("Errors") : settings.exceptionsFolder));
  }
  QString processed;
  QString exceptions;
};

// ---- FTP folders

// The folder's address without its login (what messages may show), the login apart.
struct CFtpFolder {
  QString url;  // ends with "/", no user name or password
  QString user;
  QString password;
  bool plain = false;  // no TLS: the profile says so
};

std::mutex FtpResolverMutex;
TFtpPasswordResolver& FtpResolver() {
  static TFtpPasswordResolver resolver;
  return resolver;
}

CFtpFolder FtpFolderOf(const QString& address, bool plain) {
  QUrl url(address);
  CFtpFolder folder;
  folder.plain = plain;
  folder.user = url.userName(QUrl::FullyDecoded);
  folder.password = url.password(QUrl::FullyDecoded);
  // The password is kept for the server and user it was entered for; an address of an older project may still
  // hold one of its own.
  if (folder.password.isEmpty() && !folder.user.isEmpty()) {
    TFtpPasswordResolver resolver;
    {
      const std::lock_guard<std::mutex> lock(FtpResolverMutex);
      resolver = FtpResolver();
    }
    if (resolver)
      if (const std::optional<QString> kept = resolver(FtpPasswordKey(address))) folder.password = *kept;
  }
  url.setUserInfo(QString());
  if (!url.path().endsWith(u'/')) url.setPath(url.path() + u'/');
  folder.url = url.toString(QUrl::FullyEncoded);
  return folder;
}

// What one transfer may bring: a listing of a few thousand names, an image of a few hundred megabytes.
constexpr qsizetype MaxFtpListing = 4 * 1024 * 1024;
constexpr qsizetype MaxFtpFile = 512 * 1024 * 1024;

struct CFtpBuffer {
  QByteArray bytes;
  qsizetype limit;
};

size_t CollectFtpBytes(char* data, size_t size, size_t count, void* target) {
  auto* buffer = static_cast<CFtpBuffer*>(target);
  const size_t bytes = size * count;
  if (buffer->bytes.size() + qsizetype(bytes) > buffer->limit) return 0;  // more than asked for: the transfer ends
  buffer->bytes.append(data, qsizetype(bytes));
  return bytes;
}

// One request to the folder's server: a file or listing fetched, or commands sent. The login goes to libcurl
// apart from the address, and only over TLS unless the profile says plain FTP (a server that refuses TLS then gets
// neither user name nor password); an error names the address without the login.
QByteArray FtpRequest(const CFtpFolder& folder, const QString& url, bool listOnly, const QStringList& commands,
                      qsizetype limit) {
  static std::once_flag init;
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) Qel::ThrowError(Qel::CError("MSG_SCN_FTP_FAILED").Param(folder.url).Param("libcurl"));
  const QByteArray address = url.toUtf8(), user = folder.user.toUtf8(), password = folder.password.toUtf8();
  CFtpBuffer buffer{{}, limit};
  curl_slist* quote = nullptr;
  std::vector<QByteArray> lines;
  for (const QString& command : commands) lines.push_back(command.toUtf8());
  for (const QByteArray& line : lines) quote = curl_slist_append(quote, line.constData());
  curl_easy_setopt(curl, CURLOPT_URL, address.constData());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
  curl_easy_setopt(curl, CURLOPT_USE_SSL, long(folder.plain ? CURLUSESSL_NONE : CURLUSESSL_ALL));
  if (!folder.user.isEmpty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
  }
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CollectFtpBytes);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &buffer);
  if (listOnly) curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);
  if (quote) {
    curl_easy_setopt(curl, CURLOPT_POSTQUOTE, quote);
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  }
  const CURLcode result = curl_easy_perform(curl);
  curl_slist_free_all(quote);
  curl_easy_cleanup(curl);
  if (result != CURLE_OK)
    Qel::ThrowError(
        Qel::CError("MSG_SCN_FTP_FAILED").Param(folder.url).Param(QString::fromUtf8(curl_easy_strerror(result))));
  return buffer.bytes;
}

// Moves a taken or failed file on the server into a folder below the watched one (made when missing).
void FtpMoveInto(const CFtpFolder& folder, const QString& name, const QString& target) {
  FtpRequest(folder, folder.url, false,
             {QStringLiteral("*MKD ") + target, QStringLiteral("RNFR ") + name,
              QStringLiteral("RNTO ") + target + u'/' + name},
             0);
}

}  // namespace

QString FtpPasswordKey(const QString& address) {
  if (!IsFtpAddress(address)) return {};
  const QUrl url(address);
  const QString user = url.userName(QUrl::FullyDecoded);
  if (!url.isValid() || user.isEmpty() || url.host().isEmpty()) return {};
  // The user is written encoded, so that no character of it can make another host or port of the key.
  return QStringLiteral("ftp://%1@%2:%3")
      .arg(QString::fromLatin1(QUrl::toPercentEncoding(user)), url.host(QUrl::FullyEncoded).toLower())
      .arg(url.port(21));
}

void SetFtpPasswordResolver(TFtpPasswordResolver resolver) {
  const std::lock_guard<std::mutex> lock(FtpResolverMutex);
  FtpResolver() = std::move(resolver);
}

CHotFolderSettings ProfileImportSettings(IHotFolderProfile& profile) {
  const QString name = profile.GetName().Q();
  const QString folder = profile.GetSourceName().Q().trimmed();
  if (folder.isEmpty()) Qel::ThrowError(Qel::CError("MSG_SCN_PROFILE_NO_FOLDER").Param(name));
  CHotFolderSettings settings;
  // An FTP folder is kept as its address; it is read through libcurl.
  settings.folder = IsFtpAddress(folder) ? folder : QDir::cleanPath(folder);
  QStringList filters;
  for (const QString& part : profile.GetFileMask().Q().split(QLatin1Char(';'), Qt::SkipEmptyParts))
    if (!part.trimmed().isEmpty()) filters << part.trimmed();
  if (!filters.isEmpty()) settings.nameFilters = filters;
  settings.settleMs = profile.GetSettleTime().GetTotalMilliseconds();
  settings.deleteProcessed = profile.GetDeleteProcessedFiles();
  settings.plainFtp = IsHotFolderPlainFtp(profile);
  settings.processedFolder = profile.GetProcessedFolder().Q().trimmed();
  settings.exceptionsFolder = profile.GetExceptionsFolder().Q().trimmed();
  // A relative folder lies below the watched one: one that climbs out of it ("..") could move files anywhere.
  for (const QString& folder : {settings.processedFolder, settings.exceptionsFolder})
    if (QDir::isRelativePath(folder) && QDir::fromNativeSeparators(folder).split(u'/').contains(QStringLiteral("..")))
      Qel::ThrowError(Qel::CError("MSG_SCN_PROFILE_FOLDER_OUTSIDE").Param(name).Param(folder));
  // Two description formats are only configured: no layout of them is known here to read.
  if (profile.GetBatchesByDescription() &&
      (profile.GetDescriptionFormat() < HDF_Empty || profile.GetDescriptionFormat() > HDF_Subfolders ||
       profile.GetDescriptionFormat() == HDF_Captiva || profile.GetDescriptionFormat() == HDF_Kodak))
    Qel::ThrowError(Qel::CError("MSG_SCN_PROFILE_DESCRIPTION_FORMAT_NOT_SUPPORTED").Param(name));
  // A range from a damaged file is brought back into what the settings dialog accepts.
  settings.maxFiles = std::max(1, profile.GetMaxImagesPerBatch());
  settings.minFiles = std::clamp(profile.GetMinImagesPerBatch(), 0, settings.maxFiles);
  return settings;
}

namespace {

// The files of an FTP folder that match the mask, in name order, each fetched, committed with its key and then
// deleted or moved on the server (failed ones into the exceptions folder), on the task's worker thread.
Qel::CPtr<IBackgroundTask> StartFtpImport(const CHotFolderSettings& settings, const CFolderImportOptions& options,
                                          IBatch& batch, bool batchMadeForTheRun) {
  const CFtpFolder ftp = FtpFolderOf(settings.folder, settings.plainFtp);
  auto body = [ftp, settings, options](IFolderTaskContext& task) {
    QStringList names;
    for (const QByteArray& line : FtpRequest(ftp, ftp.url, true, {}, MaxFtpListing).split('\n')) {
      const QString name = QString::fromUtf8(line).trimmed();
      // A name with a path in it is no file of this folder.
      if (!name.isEmpty() && !name.contains(u'/') && name != "." && name != ".." &&
          QDir::match(settings.nameFilters, name))
        names << name;
    }
    names.sort();
    while (names.size() > settings.maxFiles) names.removeLast();
    if (names.size() < settings.minFiles) names.clear();
    const QString processed = settings.processedFolder.isEmpty() ? QStringLiteral("Done") : settings.processedFolder;
    const QString exceptions =
        settings.exceptionsFolder.isEmpty() ? QStringLiteral("Errors") : settings.exceptionsFolder;
    QTemporaryDir local;
    if (!local.isValid()) Qel::ThrowError(Qel::CError("MSG_SCN_FTP_FAILED").Param(ftp.url).Param(local.errorString()));
    int done = 0, imported = 0, failed = 0, pages = 0;
    task.SetCounts(0, int(names.size()));
    for (const QString& name : names) {
      if (task.IsCancelled()) return false;
      const QString url = ftp.url + QString::fromLatin1(QUrl::toPercentEncoding(name));
      try {
        const QByteArray bytes = FtpRequest(ftp, url, false, {}, MaxFtpFile);
        const QString path = QDir(local.path()).filePath(QStringLiteral("%1-%2").arg(done).arg(name));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
          Qel::ThrowError(Qel::CError("MSG_SCN_FTP_FAILED").Param(ftp.url).Param(file.errorString()));
        file.close();
        const QString key =
            QStringLiteral("ftp:%1%2:%3:%4")
                .arg(ftp.url, name)
                .arg(bytes.size())
                .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        int added = 0;
        if (!task.IsImported(key)) added = task.Import(path, key, options);
        pages += added;
        QFile::remove(path);
        // The file leaves the server's folder only after its pages were committed.
        if (settings.deleteProcessed)
          FtpRequest(ftp, ftp.url, false, {QStringLiteral("DELE ") + name}, 0);
        else
          FtpMoveInto(ftp, name, processed);
        ++imported;
        task.AddMessage(BTM_Information,
                        Qel::CError("MSG_EN_FILE_IMPORTED", {name, Qel::CUnicodeString::FromInt(added)}));
      } catch (const Qel::CException& e) {
        ++failed;
        task.AddMessage(BTM_Error, Qel::CError("MSG_SCN_FILE_SET_ASIDE", {name, e.GetMessageText()}));
        try {
          FtpMoveInto(ftp, name, exceptions);
        } catch (const Qel::CException&) {
          // The file stays in the folder for the next run.
        }
      }
      ++done;
      task.SetCounts(done, int(names.size()) - done);
    }
    task.AddMessage(BTM_Information, Qel::CError("MSG_EN_IMPORT_FINISHED", {Qel::CUnicodeString::FromInt(imported),
                                                                            Qel::CUnicodeString::FromInt(pages),
                                                                            Qel::CUnicodeString::FromInt(failed)}));
    return failed == 0;
  };
  return StartFolderTask(&batch, std::move(body), batchMadeForTheRun);
}

}  // namespace

namespace {

// What one run of a local folder took.
struct CFolderRun {
  int imported = 0;
  int failed = 0;
  int pages = 0;
  CHotFolderPass pass;
};

// Takes the settled files of the settings' folder into the task's batch: the first look only notes the files; each
// further one takes those that stayed the same meanwhile. The run fills one batch: it starts with at least the
// least number of files and takes at most the most.
CFolderRun RunFolder(IFolderTaskContext& task, const CHotFolderSettings& settings,
                     const CFolderImportOptions& options) {
  CTaskImporter importer(task, options);
  CHotFolderWatcher watcher(settings, importer);
  CFolderRun run;
  int done = 0;
  watcher.SetStopCheck([&task] { return task.IsCancelled(); });
  watcher.SetReport([&](const QString& path, const QString& reason) {
    ++done;
    if (reason.isEmpty()) {
      ++run.imported;
      task.AddMessage(BTM_Information,
                      Qel::CError("MSG_EN_FILE_IMPORTED",
                                  {QFileInfo(path).fileName(), Qel::CUnicodeString::FromInt(importer.LastPages())}));
    } else {
      ++run.failed;
      task.AddMessage(BTM_Error, Qel::CError("MSG_SCN_FILE_SET_ASIDE", {QFileInfo(path).fileName(), reason}));
    }
  });
  CHotFolderPass& pass = run.pass;
  pass = watcher.Poll();
  task.SetCounts(done, pass.waiting);
  const auto taken = [&importer] { return importer.FilesImported(); };
  for (int round = 0; pass.waiting > 0 && round < MaxSettleRounds && taken() < settings.maxFiles; ++round) {
    if (!task.Wait(settings.settleMs)) break;
    watcher.SetFileRange(taken() > 0 ? 0 : settings.minFiles, settings.maxFiles - taken());
    pass = watcher.Poll();
    task.SetCounts(done, pass.waiting);
  }
  run.pages = importer.PagesAdded();
  if (task.IsCancelled()) return run;
  if (taken() >= settings.maxFiles) {
    // What is left belongs in the next batch, not this one.
    pass.deferred += pass.waiting;
    pass.waiting = 0;
  }
  if (pass.waiting > 0)
    task.AddMessage(BTM_Warning,
                    Qel::CError("MSG_SCN_FILES_STILL_CHANGING", {Qel::CUnicodeString::FromInt(pass.waiting)}));
  if (pass.deferred > 0)
    task.AddMessage(
        BTM_Information,
        Qel::CError(taken() == 0 ? "MSG_SCN_FILES_BELOW_BATCH_MINIMUM" : "MSG_SCN_FILES_LEFT_FOR_NEXT_BATCH",
                    {Qel::CUnicodeString::FromInt(pass.deferred),
                     Qel::CUnicodeString::FromInt(taken() == 0 ? settings.minFiles : settings.maxFiles)}));
  return run;
}

void ReportFinished(IFolderTaskContext& task, const CFolderRun& run) {
  task.AddMessage(BTM_Information, Qel::CError("MSG_EN_IMPORT_FINISHED", {Qel::CUnicodeString::FromInt(run.imported),
                                                                          Qel::CUnicodeString::FromInt(run.pages),
                                                                          Qel::CUnicodeString::FromInt(run.failed)}));
}

// The name filter of a profile's description files ("xml", ".xml" and "*.xml" alike).
QString DescriptionPattern(const QString& extension) {
  QString pattern = extension.trimmed();
  if (pattern.startsWith(QLatin1String("*."))) pattern = pattern.mid(2);
  if (pattern.startsWith(u'.')) pattern = pattern.mid(1);
  return QStringLiteral("*.") + pattern;
}

// A file name as a name filter that matches only itself.
QString LiteralFilter(const QString& name) {
  QString filter;
  for (const QChar c : name) {
    if (c == u'*' || c == u'?' || c == u'[' || c == u']')
      filter += u'[' + QString(c) + u']';
    else
      filter += c;
  }
  return filter;
}

bool IsBelowOrSame(const QString& path, const QString& folder) {
  const QString canonical = QFileInfo(path).canonicalFilePath(), base = QFileInfo(folder).canonicalFilePath();
  return !canonical.isEmpty() && !base.isEmpty() && (canonical == base || canonical.startsWith(base + u'/'));
}

// The image files a description names, as they stand in the watched folder. The description is outside input:
// it is read only as a regular file of bounded size; an XML one may not declare a document type (no entities
// to expand), and each name it gives is a plain file name of the watched folder, never a path.
constexpr qint64 MaxDescriptionBytes = 1024 * 1024;

}  // namespace

QStringList DescribedFilesOf(const QByteArray& bytes, const QString& descriptionName, const QString& watchedFolder) {
  const QDir folder(watchedFolder);
  QStringList names;
  QXmlStreamReader xml(bytes);
  const auto refuse = [&](const QString& reason) {
    Qel::ThrowError(Qel::CError("MSG_SCN_DESCRIPTION_UNREADABLE").Param(descriptionName).Param(reason));
  };
  bool inBatch = false;
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
    case QXmlStreamReader::DTD:
      refuse(QStringLiteral("a document type is not allowed"));
      break;
    case QXmlStreamReader::EntityReference:
      refuse(QStringLiteral("entities are not allowed"));
      break;
    case QXmlStreamReader::StartElement:
      if (!inBatch) {
        if (xml.name() != QLatin1String("batch")) refuse(QStringLiteral("the root element is not <batch>"));
        inBatch = true;
      } else if (xml.name() == QLatin1String("image")) {
        const QString name = xml.attributes().value(QLatin1String("file")).toString();
        if (name.isEmpty() || name == u'.' || name == QLatin1String("..") || name.contains(u'/') ||
            name.contains(u'\\') || name.contains(QChar(0)))
          refuse(QStringLiteral("\"%1\" is no file name of the watched folder").arg(name.left(100)));
        const QFileInfo image(folder.filePath(name));
        if (image.isSymLink() || !image.isFile() || !IsBelowOrSame(image.absoluteFilePath(), watchedFolder))
          refuse(QStringLiteral("\"%1\" is missing").arg(name.left(100)));
        if (image.fileName() == descriptionName || names.contains(name))
          refuse(QStringLiteral("\"%1\" is named twice").arg(name.left(100)));
        names << name;
      }
      break;
    default:
      break;
    }
  }
  if (xml.hasError()) refuse(xml.errorString());
  if (!inBatch) refuse(QStringLiteral("no <batch> element"));
  return names;
}

namespace {

QStringList DescribedFiles(const QString& path, int format, const CHotFolderSettings& watched) {
  const QFileInfo info(path);
  if (info.isSymLink() || !info.isFile())
    Qel::ThrowError(Qel::CError("MSG_SCN_DESCRIPTION_UNREADABLE").Param(info.fileName()).Param("not a file"));
  if (info.size() > MaxDescriptionBytes)
    Qel::ThrowError(Qel::CError("MSG_SCN_DESCRIPTION_UNREADABLE").Param(info.fileName()).Param("too large"));
  const QDir folder(watched.folder);
  QStringList names;
  if (format == HDF_Empty) {
    // A plain description releases the images that stand beside it.
    for (const QFileInfo& image : folder.entryInfoList(watched.nameFilters, QDir::Files | QDir::NoSymLinks, QDir::Name))
      if (image.fileName() != info.fileName()) names << image.fileName();
    return names;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    Qel::ThrowError(Qel::CError("MSG_SCN_DESCRIPTION_UNREADABLE").Param(info.fileName()).Param(file.errorString()));
  const QByteArray bytes = file.read(MaxDescriptionBytes + 1);
  if (bytes.size() > MaxDescriptionBytes)
    Qel::ThrowError(Qel::CError("MSG_SCN_DESCRIPTION_UNREADABLE").Param(info.fileName()).Param("too large"));
  return DescribedFilesOf(bytes, info.fileName(), watched.folder);
}

// Moves a description or an emptied subfolder's leftovers aside; a description set aside keeps its reason beside it.
void PutDescriptionAway(const QString& path, const QString& folder, const QString& reason, bool remove) {
  if (remove && reason.isEmpty()) {
    QFile::remove(path);
    return;
  }
  if (!QDir().mkpath(folder)) Qel::ThrowError(Qel::CError("MSG_SCN_HOT_FOLDER_CANNOT_CREATE").Param(folder));
  QString target = QDir(folder).filePath(QFileInfo(path).fileName());
  for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
    target = QDir(folder).filePath(QStringLiteral("%1 (%2)").arg(QFileInfo(path).fileName()).arg(n));
  if (!reason.isEmpty()) {
    QFile reasonFile(target + QLatin1String(".reason.txt"));
    if (reasonFile.open(QIODevice::WriteOnly | QIODevice::NewOnly)) reasonFile.write(reason.toUtf8() + '\n');
  }
  QFile file(path);
  if (!file.rename(target))
    Qel::ThrowError(Qel::CError("MSG_SCN_HOT_FOLDER_CANNOT_MOVE").Param(path).Param(target).Param(file.errorString()));
}

// A batch per subfolder: the first subfolder (in name order) that matches the mask becomes this run's batch, all
// its files or none; its files go to a folder of the same name below the processed and exceptions folders, and
// the emptied subfolder goes. Links and the processed and exceptions folders are no batches.
bool RunSubfolder(IFolderTaskContext& task, CHotFolderSettings settings, const CFolderImportOptions& options,
                  const QString& mask) {
  CImportSettingsFolders folders(settings);
  QStringList masks;
  for (const QString& part : mask.split(u';', Qt::SkipEmptyParts))
    if (!part.trimmed().isEmpty()) masks << part.trimmed();
  if (masks.isEmpty()) masks << QStringLiteral("*");
  QString chosen;
  for (const QFileInfo& info :
       QDir(settings.folder).entryInfoList(masks, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
    const QString path = info.absoluteFilePath();
    if (info.isSymLink() || IsBelowOrSame(folders.processed, path) || IsBelowOrSame(path, folders.processed) ||
        IsBelowOrSame(folders.exceptions, path) || IsBelowOrSame(path, folders.exceptions))
      continue;
    if (QDir(path).entryInfoList(settings.nameFilters, QDir::Files | QDir::NoSymLinks).isEmpty()) continue;
    chosen = path;
    break;
  }
  CFolderRun run;
  if (!chosen.isEmpty()) {
    const QString name = QFileInfo(chosen).fileName();
    const int count = int(QDir(chosen).entryInfoList(settings.nameFilters, QDir::Files | QDir::NoSymLinks).size());
    settings.processedFolder = QDir(folders.processed).filePath(name);
    settings.exceptionsFolder = QDir(folders.exceptions).filePath(name);
    settings.folder = chosen;
    settings.minFiles = count;
    settings.maxFiles = INT_MAX;
    // The pages keep the subfolder they came from: an export can lay its files out the same way.
    CFolderImportOptions fromSubfolder = options;
    fromSubfolder.importSubfolder = name;
    run = RunFolder(task, settings, fromSubfolder);
    // Only an emptied subfolder goes; one with other files stays for a person to look at.
    if (run.pass.waiting == 0 && run.pass.deferred == 0) QDir().rmdir(chosen);
  } else {
    task.SetCounts(0, 0);
  }
  ReportFinished(task, run);
  return run.pass.waiting == 0;
}

// A batch per description file: the first description (in name order) is this run's batch, all the files it
// names or none; it follows its files into the processed folder, or goes to the exceptions folder with its reason
// when it cannot be read or names what is not there (then no file is touched).
bool RunDescription(IFolderTaskContext& task, CHotFolderSettings settings, const CFolderImportOptions& options,
                    int format, const QString& extension) {
  CImportSettingsFolders folders(settings);
  const QString pattern = DescriptionPattern(extension);
  CFolderRun run;
  const QFileInfoList descriptions =
      QDir(settings.folder).entryInfoList({pattern}, QDir::Files | QDir::NoSymLinks, QDir::Name);
  if (!descriptions.isEmpty()) {
    const QString path = descriptions.front().absoluteFilePath();
    QStringList names;
    try {
      names = DescribedFiles(path, format, settings);
    } catch (const Qel::CException& e) {
      task.AddMessage(BTM_Error,
                      Qel::CError("MSG_SCN_FILE_SET_ASIDE", {QFileInfo(path).fileName(), e.GetMessageText()}));
      PutDescriptionAway(path, folders.exceptions, e.GetMessageText().Q(), false);
      ReportFinished(task, run);
      return false;
    }
    if (!names.isEmpty()) {
      settings.nameFilters.clear();
      for (const QString& name : names) settings.nameFilters << LiteralFilter(name);
      settings.minFiles = int(names.size());
      settings.maxFiles = int(names.size());
      run = RunFolder(task, settings, options);
    }
    if (!task.IsCancelled() && run.pass.waiting == 0 && run.pass.deferred == 0)
      PutDescriptionAway(path, folders.processed, QString(), settings.deleteProcessed);
  } else {
    task.SetCounts(0, 0);
  }
  ReportFinished(task, run);
  return run.pass.waiting == 0;
}

}  // namespace

Qel::CPtr<IBackgroundTask> StartProfileImport(IHotFolderProfile& profile, IBatch& batch, bool batchMadeForTheRun) {
  const CHotFolderSettings settings = ProfileImportSettings(profile);
  CFolderImportOptions options;
  options.rotation = profile.GetImageLoadingOptions()->GetRotation();
  const Qel::CPtr<IImageGroupingOptions> grouping = profile.GetImageGroupingOptions();
  options.documentPerPage = grouping->GetSeparationMode() == SM_PagePerDocument;
  options.isSeparator = SeparatorTest(*grouping, profile.GetName().Q());
  options.keepSeparatorPages = grouping->GetSeparatorPageFlag();
  // Files of the watched folder itself come from no subfolder of it.
  options.importSubfolder = QString();
  const bool byDescription = profile.GetBatchesByDescription();
  const int format = profile.GetDescriptionFormat();
  const QString extension = profile.GetDescriptionExtension().Q();
  if (IsFtpAddress(settings.folder)) {
    if (byDescription) Qel::ThrowError(Qel::CError("MSG_SCN_PROFILE_FTP_BY_DESCRIPTION").Param(profile.GetName()));
    return StartFtpImport(settings, options, batch, batchMadeForTheRun);
  }
  if (!QFileInfo(settings.folder).isDir())
    Qel::ThrowError(Qel::CError("MSG_SCN_HOT_FOLDER_MISSING").Param(settings.folder));
  auto body = [settings, options, byDescription, format, extension](IFolderTaskContext& task) {
    if (byDescription && format == HDF_Subfolders) return RunSubfolder(task, settings, options, extension);
    if (byDescription) return RunDescription(task, settings, options, format, extension);
    const CFolderRun run = RunFolder(task, settings, options);
    if (task.IsCancelled()) return false;
    ReportFinished(task, run);
    return run.pass.waiting == 0;
  };
  return StartFolderTask(&batch, std::move(body), batchMadeForTheRun);
}

bool ProfileHasWork(IHotFolderProfile& profile) {
  CHotFolderSettings settings;
  try {
    settings = ProfileImportSettings(profile);
  } catch (const Qel::CException&) {
    return true;
  }
  const QDir folder(settings.folder);
  if (IsFtpAddress(settings.folder) || !folder.exists()) return true;
  const auto images = [&](const QDir& dir) {
    return int(dir.entryInfoList(settings.nameFilters, QDir::Files | QDir::NoSymLinks).size());
  };
  if (!profile.GetBatchesByDescription()) return images(folder) >= std::max(settings.minFiles, 1);
  const QString extension = profile.GetDescriptionExtension().Q().trimmed();
  if (profile.GetDescriptionFormat() == HDF_Subfolders) {
    QStringList masks;
    for (const QString& part : extension.split(u';', Qt::SkipEmptyParts))
      if (!part.trimmed().isEmpty()) masks << part.trimmed();
    if (masks.isEmpty()) masks << QStringLiteral("*");
    const CImportSettingsFolders folders(settings);
    for (const QFileInfo& info : folder.entryInfoList(masks, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
      if (QDir::cleanPath(info.absoluteFilePath()) != folders.processed &&
          QDir::cleanPath(info.absoluteFilePath()) != folders.exceptions && images(QDir(info.absoluteFilePath())) > 0)
        return true;
    return false;
  }
  return !folder.entryList({DescriptionPattern(extension)}, QDir::Files | QDir::NoSymLinks).isEmpty();
}

Qel::CPtr<IBatch> ProfileTargetBatch(IProject& project, IHotFolderProfile& profile) {
  if (profile.GetCreateNewBatch()) {
    const Qel::CPtr<IBatch> batch = project.GetBatches()->AddNew(QStringLiteral("%1 %2").arg(
        profile.GetName().Q(), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    try {
      if (profile.GetBatchTypeId() > 0) batch->SetBatchType(profile.GetBatchTypeId());
      batch->SetPriority(profile.GetPriority());
      for (const CProfileRegistrationValue& value : profile.GetRegistrationParameters())
        batch->GetRegistrationParameters()->SetValue(value.name, value.value);
    } catch (...) {
      // On failure alone: no half-made batch stays behind.
      project.GetBatches()->DeleteBatch(batch.Get());
      throw;
    }
    return batch;
  }
  Qel::CUnicodeString name;
  int64_t id = -1;
  profile.GetTargetBatch(name, id);
  if (id < 0) return nullptr;
  const Qel::CPtr<IBatch> batch = project.GetBatches()->FindBatchById(id);
  if (!batch) Qel::ThrowError(Qel::CError("MSG_SCN_PROFILE_BATCH_MISSING").Param(profile.GetName()).Param(name));
  return batch;
}

}  // namespace ScanManager
