// Pages added to the end of a file that is already there. The file is someone else's: it is read once, through
// one descriptor that refuses links and anything but a regular file, into a copy beside the new file; every check
// and the joining work on that copy, so the file itself is never written and what the checks saw is what is kept.

#include "FileWriters.h"

#include "QelError.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Image {
namespace {

[[noreturn]] void RaiseAppendError(const char* key, const QString& existing, const QString& detail = QString()) {
  Qel::CError error(key);
  error.Param(existing);
  if (!detail.isNull()) error.Param(detail);
  Qel::ThrowError(error);
}

// A file removed when it goes out of scope, unless it was kept.
class CScratchFile {
public:
  explicit CScratchFile(QString path) : m_path(std::move(path)) {}
  ~CScratchFile() {
    if (!m_path.isEmpty()) QFile::remove(m_path);
  }
  CScratchFile(const CScratchFile&) = delete;
  CScratchFile& operator=(const CScratchFile&) = delete;
  const QString& Path() const { return m_path; }
  void Keep() { m_path.clear(); }

private:
  QString m_path;
};

bool IsPdfHead(const QByteArray& head) { return head.contains("%PDF-"); }

// Copies `existing` to the new file `copy` after checking its kind, size and head (the first KiB).
void CopyExistingFile(const QString& existing, const QString& copy, bool (*isFormat)(const QByteArray&),
                      const char* formatName) {
  const int fd = ::open(QFile::encodeName(existing).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == ELOOP) RaiseAppendError("MSG_IMG_APPEND_NOT_A_FILE", existing);
    RaiseAppendError("MSG_IMG_APPEND_DAMAGED", existing, QString::fromLocal8Bit(std::strerror(error)));
  }
  std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* handle) {
    ::close(*handle);
    delete handle;
  });
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) RaiseAppendError("MSG_IMG_APPEND_NOT_A_FILE", existing);
  if (qint64(info.st_size) > kAppendableFileLimit)
    RaiseAppendError("MSG_IMG_APPEND_TOO_LARGE", existing, QString::number(kAppendableFileLimit / (1024 * 1024)));
  QByteArray head(1024, '\0');
  const ssize_t headSize = ::pread(fd, head.data(), size_t(head.size()), 0);
  if (headSize < 0) RaiseAppendError("MSG_IMG_APPEND_DAMAGED", existing, QString::fromLocal8Bit(std::strerror(errno)));
  head.truncate(qsizetype(headSize));
  if (!isFormat(head)) RaiseAppendError("MSG_IMG_APPEND_WRONG_FORMAT", existing, QString::fromLatin1(formatName));

  QFile out(copy);
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) Qel::ThrowFileException(copy, out.errorString());
  QByteArray buffer(1 << 16, '\0');
  qint64 total = 0;
  for (;;) {
    const ssize_t got = ::pread(fd, buffer.data(), size_t(buffer.size()), off_t(total));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) RaiseAppendError("MSG_IMG_APPEND_DAMAGED", existing, QString::fromLocal8Bit(std::strerror(errno)));
    if (got == 0) break;
    if (out.write(buffer.constData(), got) != got) Qel::ThrowFileException(copy, out.errorString());
    total += got;
    if (total > kAppendableFileLimit)
      RaiseAppendError("MSG_IMG_APPEND_TOO_LARGE", existing, QString::number(kAppendableFileLimit / (1024 * 1024)));
  }
  if (!out.flush()) Qel::ThrowFileException(copy, out.errorString());
}

// qpdf is run by its own name with each argument as given (no shell); every path handed to it is absolute, so
// none reads as an option or an argument file.
struct CQpdfResult {
  int exitCode = -1;
  QByteArray output;
  QString errors;
};

CQpdfResult RunQpdf(const QString& file, const QStringList& arguments) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
  if (program.isEmpty()) RaiseAppendError("MSG_IMG_APPEND_NEEDS_QPDF", file);
  QProcess process;
  process.start(program, arguments);
  CQpdfResult result;
  // A file of the largest size allowed takes seconds; a run that hangs is not waited for without end.
  if (!process.waitForStarted(30000)) {
    result.errors = process.errorString();
    return result;
  }
  if (!process.waitForFinished(300000)) {
    process.kill();
    process.waitForFinished(5000);
    result.errors = QStringLiteral("qpdf did not finish");
    return result;
  }
  result.output = process.readAllStandardOutput();
  result.errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
  if (process.exitStatus() == QProcess::NormalExit) result.exitCode = process.exitCode();
  return result;
}

QString FirstLine(const CQpdfResult& result) {
  const QString text = result.errors.isEmpty() ? QString::fromLocal8Bit(result.output).trimmed() : result.errors;
  return text.section(QLatin1Char('\n'), 0, 0).trimmed();
}

// The object a dictionary entry refers to ("/Key 12 0 R" gives "12,0"), empty when it refers to none.
QString ReferenceOf(const QByteArray& object, const char* key) {
  const QRegularExpression reference(QStringLiteral("/%1\\s+(\\d+)\\s+(\\d+)\\s+R").arg(QLatin1String(key)));
  const QRegularExpressionMatch match = reference.match(QString::fromLatin1(object));
  return match.hasMatch() ? match.captured(1) + QLatin1Char(',') + match.captured(2) : QString();
}

// Whether the catalog's metadata names the file a PDF/A file (its part number).
bool ClaimsPdfA(const QString& existing, const QString& copy) {
  const auto show = [&](const QString& object, bool streamData) {
    QStringList arguments{QStringLiteral("--show-object=") + object};
    if (streamData) arguments << QStringLiteral("--filtered-stream-data");
    arguments << copy;
    const CQpdfResult result = RunQpdf(existing, arguments);
    if (result.exitCode != 0) RaiseAppendError("MSG_IMG_APPEND_DAMAGED", existing, FirstLine(result));
    return result.output;
  };
  const QString root = ReferenceOf(show(QStringLiteral("trailer"), false), "Root");
  if (root.isEmpty()) RaiseAppendError("MSG_IMG_APPEND_DAMAGED", existing, QStringLiteral("no catalog"));
  const QString metadata = ReferenceOf(show(root, false), "Metadata");
  if (metadata.isEmpty()) return false;
  static const QRegularExpression part(QStringLiteral("pdfaid:part\\s*(=\\s*[\"']|>)\\s*\\d"));
  return part.match(QString::fromUtf8(show(metadata, true))).hasMatch();
}

// The new pages are written beside the joined file by the PDF writer, and joined after the existing file's pages
// by qpdf when the writer is closed. The existing file's catalog goes on: its document information, metadata and
// output intents stay as they were.
class CPdfAppender : public IImageFileWriter, public IPdfTextWriter {
public:
  CPdfAppender(const QString& existing, const QString& path, const CFormatDescriptor& format)
      : m_existing(existing),
        m_path(QFileInfo(path).absoluteFilePath()),
        m_base(m_path + QStringLiteral(".base")),
        m_added(m_path + QStringLiteral(".added")) {
    CopyExistingFile(existing, m_base.Path(), IsPdfHead, "PDF");
    // A protected file would be written out protected, or not at all: it is not joined.
    const CQpdfResult encryption = RunQpdf(existing, {QStringLiteral("--is-encrypted"), m_base.Path()});
    if (encryption.exitCode == 0) RaiseAppendError("MSG_IMG_APPEND_PROTECTED", existing);
    const CQpdfResult check = RunQpdf(existing, {QStringLiteral("--check"), m_base.Path()});
    // qpdf mends some damage on the way and says so (exit code 3); a file it had to mend is not built on.
    if (check.exitCode != 0) RaiseAppendError("MSG_IMG_APPEND_DAMAGED", existing, FirstLine(check));
    m_existingIsPdfA = ClaimsPdfA(existing, m_base.Path());
    // Pages added to a PDF/A file are PDF/A pages, so that it stays one.
    m_writer = CreatePdfWriter(m_added.Path(), format, m_existingIsPdfA);
    m_textWriter = Qel::QueryInterface<IPdfTextWriter>(m_writer);
    if (!m_textWriter) Qel::GenerateInternalError();
  }
  ~CPdfAppender() override {
    m_textWriter = nullptr;
    m_writer = nullptr;
    if (!m_closed) QFile::remove(m_path);
  }

  void AddImage(const Qel::CPtr<IImage>& image, const ISavingSettings& settings) override {
    AddImageWithText(image, settings, {});
  }

  void AddImageWithText(const Qel::CPtr<IImage>& image, const ISavingSettings& settings,
                        const std::vector<CPageText>& texts) override {
    if (!m_textWriter) Qel::GenerateInternalError();
    // The file would claim nothing of what its new pages promise.
    if (settings.IsPdfA() && !m_existingIsPdfA) RaiseAppendError("MSG_IMG_APPEND_NOT_PDFA", m_existing);
    m_textWriter->AddImageWithText(image, settings, texts);
  }

  void Close() override {
    if (!m_writer || m_closed) Qel::GenerateInternalError();
    m_writer->Close();
    const CQpdfResult joined = RunQpdf(m_existing, {m_base.Path(), QStringLiteral("--pages"), m_base.Path(),
                                                    m_added.Path(), QStringLiteral("--"), m_path});
    if (joined.exitCode != 0 || QFileInfo(m_path).size() <= 0) {
      QFile::remove(m_path);
      RaiseAppendError("MSG_IMG_APPEND_FAILED", m_existing, FirstLine(joined));
    }
    m_closed = true;
  }

private:
  QString m_existing;
  QString m_path;
  CScratchFile m_base;
  CScratchFile m_added;
  Qel::CPtr<IImageFileWriter> m_writer;
  Qel::CPtr<IPdfTextWriter> m_textWriter;
  bool m_existingIsPdfA = false;
  bool m_closed = false;
};

}  // namespace

Qel::CPtr<IImageFileWriter> CreateTiffAppender(const QString& existing, const QString& path,
                                               const CFormatDescriptor& format) {
  // The copy is the new file: libtiff appends the new pages' directories to it.
  CScratchFile copy(path);
  CopyExistingFile(existing, path, IsTiffFile, "TIFF");
  QString problem;
  const int pages = CountSoundTiffPages(path, problem);
  if (pages < 0) RaiseAppendError("MSG_IMG_APPEND_DAMAGED", existing, problem);
  Qel::CPtr<IImageFileWriter> writer;
  try {
    writer = CreateTiffWriter(path, format, pages);
  } catch (const Qel::CFileException&) {
    // The copy, not the file there, is what libtiff could not open: the file's name is the one to give.
    RaiseAppendError("MSG_IMG_APPEND_DAMAGED", existing, QStringLiteral("its pages cannot be added to"));
  }
  copy.Keep();
  return writer;
}

Qel::CPtr<IImageFileWriter> CreatePdfAppender(const QString& existing, const QString& path,
                                              const CFormatDescriptor& format) {
  return Qel::MakeObject<CPdfAppender>(existing, path, format);
}

}  // namespace Image
