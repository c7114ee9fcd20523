/*
 * Runs PDF parsing and drawing in a child process and talks to it over a socket pair. The
 * constructor starts the child under a memory bound, Open sends it the password and the file's
 * bytes and reads back the page sizes, and Draw then asks for one page at a time over the same
 * connection. Both sides keep strict order on that stream, so Draw may follow only an Open that
 * returned its pages. Open and Draw each set one deadline for their whole exchange, and waits on
 * the socket go through WaitFor, which also asks the stop query. A stop, a timeout or a bad answer
 * kills the child before the error is thrown, and the object can't be used for another request.
 */
#include "PdfReaderProcess.h"

#include "EngineInstallLayout.h"
#include "PdfReaderProtocol.h"
#include "QelError.h"
#include "QelSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// A sanitized build reserves terabytes of address space for its shadow memory before it runs a line of the reader:
// there the reader's resident memory is watched against the bound instead of its address space.
#if defined(__SANITIZE_ADDRESS__)
#define QV_READER_ADDRESS_SPACE_UNBOUNDED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_READER_ADDRESS_SPACE_UNBOUNDED 1
#endif
#endif

namespace FormsController {

namespace {

// How often a wait for the reader looks at the stop query and the bounds.
constexpr int WatchIntervalMs = 50;

// Steady clock, so that a change of the system time neither shortens nor stretches a deadline.
qint64 NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Qel::CUnicodeString Number(qint64 value) { return Qel::CUnicodeString::FromInt(value); }

// Rounds up, so a bound of one byte over 1 MB is reported as 2 rather than 1.
qint64 MegaBytes(qint64 bytes) { return (bytes + 1024 * 1024 - 1) / (1024 * 1024); }

#ifdef QV_READER_ADDRESS_SPACE_UNBOUNDED
// The second field of statm counts resident pages, hence the multiplication by the page size. An
// unreadable file gives 0, which passes the bound.
qint64 ResidentBytes(pid_t pid) {
  QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.read(256).split(' ');
  return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}
#endif

}  // namespace

// A reader lying beside the running program wins over the installed one. The second path is
// returned without a look at the disk; the constructor checks it.
QString PdfReaderProgram() {
  const QString name = QLatin1String(PdfPages::ReaderProgramName);
  const QDir program(QCoreApplication::applicationDirPath());
  if (QFileInfo(program.filePath(name)).isFile()) return program.filePath(name);
  return QDir::cleanPath(program.filePath(QStringLiteral(QV_INSTALL_LIBEXEC_FROM_BIN "/") + name));
}

// The machine's value serves as the default of the user's, so a user setting wins. Zero or less
// falls back to the built-in default, and more than a day is cut to 86400 seconds.
int GetPdfPageTimeLimitSeconds() {
  const Qel::CSetup<int> machine("Engine", "PdfPageTimeLimitSeconds", DefaultPdfPageTimeLimitSeconds, Qel::STT_Machine);
  const Qel::CSetup<int> user("Engine", "PdfPageTimeLimitSeconds", machine.Get(), Qel::STT_User);
  const int seconds = user.Get();
  return seconds > 0 ? std::min(seconds, 24 * 3600) : DefaultPdfPageTimeLimitSeconds;
}

// Leaves a running reader with the parent's end of the socket pair in m_socket, or throws with
// nothing left open. A failed execv does not show here: the child exits with 127, and the first
// exchange reports it.
CPdfReaderProcess::CPdfReaderProcess(const QString& path, qint64 memoryBytes, int seconds, TStopQuery stop)
    : m_path(path), m_memoryBytes(memoryBytes), m_seconds(seconds), m_stop(std::move(stop)) {
  const QString program = PdfReaderProgram();
  const QFileInfo info(program);
  if (!info.isFile() || !info.isExecutable())
    throw Qel::CError("ERR_EN_PDF_READER_MISSING", {program, QString::fromLocal8Bit(std::strerror(ENOENT))});
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
    throw Qel::CError("ERR_EN_PDF_READER_MISSING", {program, QString::fromLocal8Bit(std::strerror(errno))});
  // Everything the new process needs is made before it is forked: from then on it calls only what a forked process
  // of a program with threads may.
  QByteArray file = QFile::encodeName(program);
  char* const arguments[] = {file.data(), nullptr};
  // Limits set in the child before execv carry over to the program it starts, so the bound holds
  // from the reader's first instruction.
  const rlimit addressSpace{rlim_t(memoryBytes), rlim_t(memoryBytes)};
  const rlimit noCore{0, 0};
  // A signal mask survives execv: without the reset the reader would inherit whatever the forking
  // thread had blocked.
  sigset_t none;
  sigemptyset(&none);
  // Used only if close_range fails. The clamp turns sysconf's -1 (no fixed limit) into 256 and
  // keeps a huge limit from making the loop run for long.
  const int openFiles = int(std::clamp<long>(::sysconf(_SC_OPEN_MAX), 256, 65536));
  const pid_t pid = ::fork();
  // dup2 copies lack the close-on-exec flag, so descriptors 0 and 1 stay open through execv while
  // the pair itself does not.
  if (pid == 0) {
    ::dup2(sockets[1], STDIN_FILENO);
    ::dup2(sockets[1], STDOUT_FILENO);
    if (::close_range(3, ~0U, 0) != 0)
      for (int descriptor = 3; descriptor < openFiles; ++descriptor) ::close(descriptor);
#ifndef QV_READER_ADDRESS_SPACE_UNBOUNDED
    ::setrlimit(RLIMIT_AS, &addressSpace);
#else
    (void)addressSpace;
#endif
    // A reader that a file made fail leaves no image of its memory behind.
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(file.constData(), arguments);
    ::_exit(127);
  }
  // Kept at once, since the close that follows may overwrite errno.
  const int forkError = errno;
  ::close(sockets[1]);
  if (pid < 0) {
    ::close(sockets[0]);
    throw Qel::CError("ERR_EN_PDF_READER_MISSING", {program, QString::fromLocal8Bit(std::strerror(forkError))});
  }
  m_pid = pid;
  // The parent's end is made non-blocking because Send and Receive rely on EAGAIN to get into
  // WaitFor; a blocking call would sit past the deadline and the stop query.
  m_socket = sockets[0];
  ::fcntl(m_socket, F_SETFL, ::fcntl(m_socket, F_GETFL) | O_NONBLOCK);
}

CPdfReaderProcess::~CPdfReaderProcess() { End(); }

// May be called repeatedly: the socket and the process id are reset to -1, so the destructor finds
// nothing to do after an error path has ended the reader.
void CPdfReaderProcess::End() {
  if (m_socket >= 0) ::close(m_socket);
  m_socket = -1;
  if (m_pid <= 0) return;
  // The reader keeps nothing worth a farewell: it ends now, whatever it does.
  ::kill(m_pid, SIGKILL);
  // Reaping keeps the killed child from staying as a zombie; a wait interrupted by a signal is
  // taken up again.
  while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {}
  m_pid = -1;
}

// Does not return. It reaps the child itself, because End would discard the status. Pages count
// from 0 here and from 1 in messages; -1 stands for the opening.
void CPdfReaderProcess::RaiseEnded(int page) {
  QString reason;
  if (m_pid > 0) {
    // The reader closed its end by ending (or is made to end now): its status says how it ended.
    ::kill(m_pid, SIGKILL);
    // SIGKILL doesn't change the status of a child that has already exited: a failed execv still
    // reads "exit code 127". One still running reads as signal 9.
    int status = 0;
    pid_t reaped = 0;
    while ((reaped = ::waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {}
    m_pid = -1;
    if (reaped > 0 && WIFEXITED(status))
      reason = QStringLiteral("exit code %1").arg(WEXITSTATUS(status));
    else if (reaped > 0 && WIFSIGNALED(status))
      reason = QStringLiteral("signal %1, %2")
                   .arg(WTERMSIG(status))
                   .arg(QString::fromLocal8Bit(::strsignal(WTERMSIG(status))));
  }
  End();
  if (reason.isEmpty()) reason = QStringLiteral("no answer");
  if (page < 0) throw Qel::CError("ERR_EN_PDF_READER_ENDED_OPENING", {m_path, reason});
  throw Qel::CError("ERR_EN_PDF_READER_ENDED", {m_path, Number(page + 1), reason});
}

// Returns only once the socket is ready, and throws otherwise. A hang-up counts as ready too: the
// caller's next send or recv then meets the closed end and goes to RaiseEnded.
bool CPdfReaderProcess::WaitFor(short events, qint64 deadline, int page) {
  for (;;) {
    if (m_stop && m_stop()) {
      End();
      throw Qel::CError("ERR_EN_READING_STOPPED", {m_path});
    }
    const qint64 now = NowMs();
    if (now >= deadline) {
      End();
      if (page < 0) throw Qel::CError("ERR_EN_PDF_OPEN_TOO_SLOW", {m_path, Number(m_seconds)});
      throw Qel::CError("ERR_EN_PDF_PAGE_TOO_SLOW", {m_path, Number(page + 1), Number(m_seconds)});
    }
#ifdef QV_READER_ADDRESS_SPACE_UNBOUNDED
    if (ResidentBytes(m_pid) > m_memoryBytes) {
      End();
      if (page < 0) throw Qel::CError("ERR_EN_PDF_OPEN_TOO_MUCH_MEMORY", {m_path, Number(MegaBytes(m_memoryBytes))});
      throw Qel::CError("ERR_EN_PDF_PAGE_TOO_MUCH_MEMORY",
                        {m_path, Number(page + 1), Number(MegaBytes(m_memoryBytes))});
    }
#endif
    pollfd watched{m_socket, events, 0};
    // Wakes after 50 ms at the latest to look at the stop query again, or sooner when less time is
    // left: with 20 ms to the deadline it waits 20.
    const int ready = ::poll(&watched, 1, int(std::min<qint64>(WatchIntervalMs, deadline - now)));
    if (ready < 0 && errno != EINTR) RaiseEnded(page);
    if (ready > 0) return true;
  }
}

void CPdfReaderProcess::Send(const char* bytes, qint64 size, qint64 deadline, int page) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a reader that has ended into an EPIPE error; otherwise SIGPIPE
    // could end this program.
    const ssize_t sent = ::send(m_socket, bytes, size_t(std::min<qint64>(size, 1 << 20)), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes += sent;
      size -= sent;
      continue;
    }
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      WaitFor(POLLOUT, deadline, page);
      continue;
    }
    RaiseEnded(page);
  }
}

// Fills exactly size bytes or throws. A recv of 0 means the reader closed its end in the middle of
// an answer, so it goes to RaiseEnded, not to another wait.
void CPdfReaderProcess::Receive(char* into, qint64 size, qint64 deadline, int page) {
  while (size > 0) {
    const ssize_t got = ::recv(m_socket, into, size_t(std::min<qint64>(size, 1 << 20)), 0);
    if (got > 0) {
      into += got;
      size -= got;
      continue;
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      WaitFor(POLLIN, deadline, page);
      continue;
    }
    RaiseEnded(page);
  }
}

// Out of memory and a fault are thrown from here; other statuses go back to the caller, which must
// treat what it doesn't expect as a failure.
quint32 CPdfReaderProcess::ReceiveStatus(qint64 deadline, int page) {
  char bytes[4];
  Receive(bytes, 4, deadline, page);
  const quint32 status = PdfPages::ReadU32(bytes);
  if (status == PdfPages::ST_OutOfMemory) {
    End();
    if (page < 0) throw Qel::CError("ERR_EN_PDF_OPEN_TOO_MUCH_MEMORY", {m_path, Number(MegaBytes(m_memoryBytes))});
    throw Qel::CError("ERR_EN_PDF_PAGE_TOO_MUCH_MEMORY", {m_path, Number(page + 1), Number(MegaBytes(m_memoryBytes))});
  }
  if (status == PdfPages::ST_Fault) RaiseEnded(page);
  return status;
}

CPdfReaderProcess::COpened CPdfReaderProcess::Open(const QByteArray& data, const QString& password, int maxPages) {
  const qint64 deadline = NowMs() + qint64(m_seconds) * 1000;
  QByteArray head(PdfPages::OpenMagic, sizeof PdfPages::OpenMagic);
  QByteArray secret = password.toUtf8();
  if (secret.size() > qsizetype(PdfPages::MaxPasswordBytes)) secret.truncate(PdfPages::MaxPasswordBytes);
  PdfPages::AppendU32(head, quint32(secret.size()));
  head += secret;
  // Appending copied the password into head, so both buffers are overwritten, head only after it
  // has been sent.
  secret.fill('\0');
  PdfPages::AppendU64(head, quint64(data.size()));
  Send(head.constData(), head.size(), deadline, -1);
  head.fill('\0');
  Send(data.constData(), data.size(), deadline, -1);
  COpened opened;
  const quint32 status = ReceiveStatus(deadline, -1);
  // No page count or sizes are read after this status; the caller learns of it from the flag, not
  // from an exception.
  if (status == PdfPages::ST_PasswordRequired) {
    opened.passwordRequired = true;
    return opened;
  }
  if (status != PdfPages::ST_Done) {
    End();
    throw Qel::CError("ERR_EN_PDF_DAMAGED", {m_path});
  }
  char count[4];
  Receive(count, 4, deadline, -1);
  const quint32 pages = PdfPages::ReadU32(count);
  // Checked before the cast: a count above the int range would turn negative and slip under
  // maxPages.
  if (pages == 0 || pages > quint32(std::numeric_limits<int>::max())) {
    End();
    throw Qel::CError("ERR_EN_PDF_DAMAGED", {m_path});
  }
  opened.pageCount = int(pages);
  // The sizes are left unread in the stream, so the caller must compare pageCount with its limit
  // and not call Draw on this reader.
  if (opened.pageCount > maxPages) return opened;
  // Two 8-byte doubles per page: three pages take 48 bytes, and the last one's values start at 32
  // and 40.
  QByteArray sizes(qsizetype(pages) * 16, '\0');
  Receive(sizes.data(), sizes.size(), deadline, -1);
  opened.pages.reserve(pages);
  for (quint32 i = 0; i < pages; ++i)
    opened.pages.emplace_back(PdfPages::ReadF64(sizes.constData() + i * 16),
                              PdfPages::ReadF64(sizes.constData() + i * 16 + 8));
  return opened;
}

// Zero when no reader runs or its status can't be read, so 0 means unknown rather than no memory
// used.
qint64 CPdfReaderProcess::PeakResidentBytes() const {
  if (m_pid <= 0) return 0;
  QFile status(QStringLiteral("/proc/%1/status").arg(m_pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  // The kernel gives the peak in kB: "VmHWM: 2048 kB" becomes 2048 * 1024 = 2097152 bytes.
  for (const QByteArray& line : status.read(64 * 1024).split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
  return 0;
}

// Also changes the figure that later out-of-memory errors name. With no reader running, only that
// figure changes.
void CPdfReaderProcess::SetMemoryBound(qint64 memoryBytes) {
  m_memoryBytes = memoryBytes;
#ifndef QV_READER_ADDRESS_SPACE_UNBOUNDED
  const rlimit addressSpace{rlim_t(memoryBytes), rlim_t(memoryBytes)};
  if (m_pid > 0) ::prlimit(m_pid, RLIMIT_AS, &addressSpace, nullptr);
#endif
}

// The page counts from 0, and size must be the pixel size the reader will arrive at for this dpi,
// as any other is refused. Each call gets the full time limit anew.
QImage CPdfReaderProcess::Draw(int page, int dpi, QSize size) {
  const qint64 deadline = NowMs() + qint64(m_seconds) * 1000;
  QByteArray request;
  PdfPages::AppendU32(request, quint32(page));
  PdfPages::AppendU32(request, quint32(dpi));
  Send(request.constData(), request.size(), deadline, page);
  const quint32 status = ReceiveStatus(deadline, page);
  if (status != PdfPages::ST_Done) {
    End();
    throw Qel::CError("ERR_EN_PDF_DAMAGED", {m_path});
  }
  char head[12];
  Receive(head, sizeof head, deadline, page);
  const quint32 bytesPerPixel = PdfPages::ReadU32(head), width = PdfPages::ReadU32(head + 4),
                height = PdfPages::ReadU32(head + 8);
  // Only the picture asked for is taken: its size bounds what is read.
  if ((bytesPerPixel != 1 && bytesPerPixel != 3) || width != quint32(size.width()) ||
      height != quint32(size.height())) {
    End();
    throw Qel::CError("ERR_EN_PDF_DAMAGED", {m_path});
  }
  QImage image(size, bytesPerPixel == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
  if (image.isNull()) Qel::ThrowMemoryException();
  // Lines are received one by one because QImage pads each to a multiple of 4 bytes while the
  // stream has no padding: 5 RGB pixels are 15 bytes sent, but 16 in the image.
  const qint64 line = qint64(width) * bytesPerPixel;
  for (int y = 0; y < image.height(); ++y) Receive(reinterpret_cast<char*>(image.scanLine(y)), line, deadline, page);
  return image;
}

}  // namespace FormsController
