#include "PdfReaderProcess.h"

#include "EngineInstallLayout.h"
#include "PdfReaderProtocol.h"
#include "QelError.h"
#include "QelSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <climits>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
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
// How long a reader that closed its end (it faulted, or broke off) is given to end by itself, so that it is told of
// with its own end (its signal) rather than with the kill that ends it otherwise.
constexpr qint64 OwnEndWaitMs = 10000;

qint64 NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Qel::CUnicodeString Number(qint64 value) { return Qel::CUnicodeString::FromInt(value); }

qint64 MegaBytes(qint64 bytes) { return (bytes + 1024 * 1024 - 1) / (1024 * 1024); }

#ifdef QV_READER_ADDRESS_SPACE_UNBOUNDED
// The program a process runs, as the system names it; empty when it cannot be read.
QByteArray ProgramOf(const QByteArray& process) {
  char target[PATH_MAX];
  const ssize_t length = ::readlink(("/proc/" + process + "/exe").constData(), target, sizeof target);
  return length > 0 ? QByteArray(target, qsizetype(length)) : QByteArray();
}

// What the reader holds resident. Until it runs the reader's program the forked process is a copy of this program,
// and the system counts all of this program's resident memory as the copy's too (a sanitized program's, with its
// shadow memory, is far past a reader's bound): it holds nothing of its own yet.
qint64 ResidentBytes(pid_t pid) {
  static const QByteArray self = ProgramOf("self");
  const QByteArray program = ProgramOf(QByteArray::number(pid));
  if (program.isEmpty() || program == self) return 0;
  QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.read(256).split(' ');
  return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}
#endif

// How a reader that ended on its own ended: its exit code, or its signal by name.
QString HowItEnded(int status) {
  if (WIFEXITED(status)) return QStringLiteral("exit code %1").arg(WEXITSTATUS(status));
  if (!WIFSIGNALED(status)) return QStringLiteral("no answer");
  const int signal = WTERMSIG(status);
  const char* name = ::sigabbrev_np(signal);
  return QStringLiteral("SIG%1, signal %2: %3")
      .arg(QString::fromLatin1(name ? name : "?"))
      .arg(signal)
      .arg(QString::fromLocal8Bit(::strsignal(signal)));
}

// Readers are forked by a thread of their own that lives as long as the program: a reader is told to end with its
// parent, and the system tells it when the thread that forked it ends, which for a thread of a file's drawing would be
// at the end of its round.
class CReaderSpawner {
public:
  struct CRequest {
    const char* program = nullptr;
    int socket = -1;
    rlimit addressSpace{};
    pid_t pid = -1;
    int error = 0;
    // The end of a close-on-exec pipe the new process writes its exec's errno to, when its exec fails: a reader whose
    // program could not be started tells so apart from one that started and ended.
    int started = -1;
    bool done = false;
  };

  static CReaderSpawner& Get() {
    // Never destroyed: its thread is the parent of every reader until the program ends.
    static CReaderSpawner* spawner = new CReaderSpawner;
    return *spawner;
  }

  void Spawn(CRequest& request) {
    std::unique_lock guard(m_mutex);
    m_requests.push_back(&request);
    m_changed.notify_all();
    m_changed.wait(guard, [&] { return request.done; });
  }

private:
  CReaderSpawner() : m_thread([this] { Run(); }) { m_thread.detach(); }

  void Run() {
    for (;;) {
      CRequest* request = nullptr;
      {
        std::unique_lock guard(m_mutex);
        m_changed.wait(guard, [&] { return !m_requests.empty(); });
        request = m_requests.front();
        m_requests.pop_front();
      }
      Fork(*request);
      {
        std::lock_guard guard(m_mutex);
        request->done = true;
      }
      m_changed.notify_all();
    }
  }

  // Everything the new process needs is made before it is forked: from then on it calls only what a forked process
  // of a program with threads may.
  static void Fork(CRequest& request) {
    char* const arguments[] = {const_cast<char*>(request.program), nullptr};
    const rlimit noCore{0, 0};
    sigset_t none;
    sigemptyset(&none);
    const int openFiles = int(std::clamp<long>(::sysconf(_SC_OPEN_MAX), 256, 65536));
    int started[2];
    if (::pipe2(started, O_CLOEXEC) != 0) {
      request.error = errno;
      return;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Ended with the program, however it ends (a kill -9 too); a program that ended before this line leaves the
      // reader to init.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      // The pipe's end goes to descriptor 3, above the socket's two and still closed at the exec; all else above
      // them is closed.
      int report = started[1];
      if (report < 3) report = ::fcntl(report, F_DUPFD_CLOEXEC, 3);
      ::dup2(request.socket, STDIN_FILENO);
      ::dup2(request.socket, STDOUT_FILENO);
      if (report != 3 && ::dup3(report, 3, O_CLOEXEC) == 3) report = 3;
      if (report != 3 || ::close_range(4, ~0U, 0) != 0)
        for (int descriptor = 3; descriptor < openFiles; ++descriptor)
          if (descriptor != report) ::close(descriptor);
#ifndef QV_READER_ADDRESS_SPACE_UNBOUNDED
      ::setrlimit(RLIMIT_AS, &request.addressSpace);
#endif
      // A reader that a file made fail leaves no image of its memory behind.
      ::setrlimit(RLIMIT_CORE, &noCore);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::execv(request.program, arguments);
      const int failed = errno;
      [[maybe_unused]] const ssize_t told = ::write(report, &failed, sizeof failed);
      ::_exit(127);
    }
    const int forkError = errno;
    ::close(started[1]);
    if (pid < 0) {
      ::close(started[0]);
      request.error = forkError;
      return;
    }
    request.pid = pid;
    request.started = started[0];
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<CRequest*> m_requests;
  std::thread m_thread;
};

}  // namespace

// The memory a reader draws pages into, shared with it: a memory file sealed against shrinking (a reader cannot take
// the pages from under the program's picture), mapped here. Lent to one picture at a time.
struct CPdfReaderProcess::CPixelFile {
  int descriptor = -1;
  unsigned char* bytes = nullptr;
  size_t size = 0;
  std::atomic<bool> lent{false};
  ~CPixelFile() {
    if (bytes) ::munmap(bytes, size);
    if (descriptor >= 0) ::close(descriptor);
  }
};

QString PdfReaderProgram() {
  const QString name = QLatin1String(PdfPages::ReaderProgramName);
  const QDir program(QCoreApplication::applicationDirPath());
  if (QFileInfo(program.filePath(name)).isFile()) return program.filePath(name);
  return QDir::cleanPath(program.filePath(QStringLiteral(QV_INSTALL_LIBEXEC_FROM_BIN "/") + name));
}

int GetPdfPageTimeLimitSeconds() {
  const Qel::CSetup<int> machine("Engine", "PdfPageTimeLimitSeconds", DefaultPdfPageTimeLimitSeconds, Qel::STT_Machine);
  const Qel::CSetup<int> user("Engine", "PdfPageTimeLimitSeconds", machine.Get(), Qel::STT_User);
  const int seconds = user.Get();
  return seconds > 0 ? std::min(seconds, 24 * 3600) : DefaultPdfPageTimeLimitSeconds;
}

CPdfReaderProcess::CPdfReaderProcess(qint64 memoryBytes, int seconds) : m_memoryBytes(memoryBytes), m_seconds(seconds) {
  // Whether the program is there and may run is the exec's to say, with its own reason.
  const QString program = PdfReaderProgram();
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
    throw Qel::CError("ERR_EN_PDF_READER_MISSING", {program, QString::fromLocal8Bit(std::strerror(errno))});
  const QByteArray file = QFile::encodeName(program);
  CReaderSpawner::CRequest request;
  request.program = file.constData();
  request.socket = sockets[1];
  request.addressSpace = rlimit{rlim_t(memoryBytes), rlim_t(memoryBytes)};
  CReaderSpawner::Get().Spawn(request);
  ::close(sockets[1]);
  if (request.pid < 0) {
    ::close(sockets[0]);
    throw Qel::CError("ERR_EN_PDF_READER_MISSING", {program, QString::fromLocal8Bit(std::strerror(request.error))});
  }
  m_pid = request.pid;
  m_socket = sockets[0];
  m_started = request.started;
  m_program = program;
  m_path = program;
  ::fcntl(m_socket, F_SETFL, ::fcntl(m_socket, F_GETFL) | O_NONBLOCK);
  ::fcntl(m_started, F_SETFL, ::fcntl(m_started, F_GETFL) | O_NONBLOCK);
}

CPdfReaderProcess::~CPdfReaderProcess() { End(); }

void CPdfReaderProcess::End() {
  if (m_socket >= 0) ::close(m_socket);
  m_socket = -1;
  if (m_started >= 0) ::close(m_started);
  m_started = -1;
  m_pixels.reset();
  if (m_pid <= 0) return;
  // The reader keeps nothing worth a farewell: it ends now, whatever it does.
  ::kill(m_pid, SIGKILL);
  while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {}
  m_pid = -1;
}

void CPdfReaderProcess::RaiseEnded(int page, qint64 deadline) {
  QString reason;
  if (m_pid > 0) {
    // The reader closed its end, or said it faulted: it ends by itself, and its own end says how (the signal of a
    // fault). A reader that keeps running after it broke off is ended once its time is up or the reading is stopped.
    const qint64 until = std::min(deadline, NowMs() + OwnEndWaitMs);
    const int process = int(::syscall(SYS_pidfd_open, m_pid, 0));
    int status = 0;
    pid_t reaped = 0;
    for (;;) {
      while ((reaped = ::waitpid(m_pid, &status, WNOHANG)) < 0 && errno == EINTR) {}
      if (reaped != 0) break;
      const qint64 now = NowMs();
      if (now >= until || (m_stop && m_stop())) {
        ::kill(m_pid, SIGKILL);
        while ((reaped = ::waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {}
        break;
      }
      pollfd watched{process, POLLIN, 0};
      if (process >= 0)
        ::poll(&watched, 1, int(std::min<qint64>(WatchIntervalMs, until - now)));
      else
        ::usleep(WatchIntervalMs * 1000);
    }
    if (process >= 0) ::close(process);
    m_pid = -1;
    if (reaped > 0) reason = HowItEnded(status);
  }
  // A reader whose program could not be started wrote its exec's errno before it ended: it is told of as such, not as
  // a reader that ended. One that ran its program wrote nothing (the pipe closed at the exec).
  int failed = 0;
  const bool notStarted = m_started >= 0 && ::read(m_started, &failed, sizeof failed) == ssize_t(sizeof failed);
  End();
  if (notStarted)
    throw Qel::CError("ERR_EN_PDF_READER_MISSING", {m_program, QString::fromLocal8Bit(std::strerror(failed))});
  if (reason.isEmpty()) reason = QStringLiteral("no answer");
  if (page < 0) throw Qel::CError("ERR_EN_PDF_READER_ENDED_OPENING", {m_path, reason});
  throw Qel::CError("ERR_EN_PDF_READER_ENDED", {m_path, Number(page + 1), reason});
}

void CPdfReaderProcess::RaiseTooMuchMemory(int page) {
  End();
  // The bound follows the image limit: the limit is what a person can change.
  const qint64 told = m_imageLimitMB > 0 ? m_imageLimitMB : MegaBytes(m_memoryBytes);
  if (page < 0) throw Qel::CError("ERR_EN_PDF_OPEN_TOO_MUCH_MEMORY", {m_path, Number(told)});
  throw Qel::CError("ERR_EN_PDF_PAGE_TOO_MUCH_MEMORY", {m_path, Number(page + 1), Number(told)});
}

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
    if (ResidentBytes(m_pid) > m_memoryBytes) RaiseTooMuchMemory(page);
#endif
    pollfd watched{m_socket, events, 0};
    const int ready = ::poll(&watched, 1, int(std::min<qint64>(WatchIntervalMs, deadline - now)));
    if (ready < 0 && errno != EINTR) RaiseEnded(page, deadline);
    if (ready > 0) return true;
  }
}

void CPdfReaderProcess::Send(const char* bytes, qint64 size, qint64 deadline, int page) {
  if (m_socket < 0) RaiseEnded(page, deadline);
  while (size > 0) {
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
    RaiseEnded(page, deadline);
  }
}

void CPdfReaderProcess::SendDescriptor(const char* bytes, qint64 size, int descriptor, qint64 deadline, int page) {
  // The descriptor goes with the first byte of the bytes, in a message of its own: the reader reads the request's
  // code before it and takes this part with recvmsg.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  for (;;) {
    iovec part{const_cast<char*>(bytes), size_t(size)};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &descriptor, sizeof descriptor);
    const ssize_t sent = ::sendmsg(m_socket, &message, MSG_NOSIGNAL);
    if (sent > 0) {
      if (sent < size) Send(bytes + sent, size - sent, deadline, page);
      return;
    }
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      WaitFor(POLLOUT, deadline, page);
      continue;
    }
    RaiseEnded(page, deadline);
  }
}

void CPdfReaderProcess::Receive(char* into, qint64 size, qint64 deadline, int page) {
  if (m_socket < 0) RaiseEnded(page, deadline);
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
    RaiseEnded(page, deadline);
  }
}

quint32 CPdfReaderProcess::ReceiveStatus(qint64 deadline, int page) {
  char bytes[4];
  Receive(bytes, 4, deadline, page);
  const quint32 status = PdfPages::ReadU32(bytes);
  if (status == PdfPages::ST_OutOfMemory) RaiseTooMuchMemory(page);
  if (status == PdfPages::ST_Fault) RaiseEnded(page, deadline);
  return status;
}

CPdfReaderProcess::COpened CPdfReaderProcess::Open(const QString& path, const QByteArray& data, const QString& password,
                                                   int maxPages, TStopQuery stop) {
  m_path = path;
  m_stop = std::move(stop);
  const qint64 deadline = NowMs() + qint64(m_seconds) * 1000;
  QByteArray head;
  // The greeting goes with the first request: a reader that ends at once is told with the file it was to open.
  if (!m_greeted) head.append(PdfPages::OpenMagic, qsizetype(sizeof PdfPages::OpenMagic));
  m_greeted = true;
  PdfPages::AppendU32(head, PdfPages::RQ_Open);
  QByteArray secret = password.toUtf8();
  if (secret.size() > qsizetype(PdfPages::MaxPasswordBytes)) secret.truncate(PdfPages::MaxPasswordBytes);
  PdfPages::AppendU32(head, quint32(secret.size()));
  head += secret;
  secret.fill('\0');
  PdfPages::AppendU64(head, quint64(data.size()));
  Send(head.constData(), head.size(), deadline, -1);
  head.fill('\0');
  Send(data.constData(), data.size(), deadline, -1);
  COpened opened;
  const quint32 status = ReceiveStatus(deadline, -1);
  if (status == PdfPages::ST_PasswordRequired) {
    opened.passwordRequired = true;
    return opened;
  }
  if (status != PdfPages::ST_Done) {
    // A refused file leaves no reader behind: the next file gets a fresh one.
    End();
    throw Qel::CError("ERR_EN_PDF_DAMAGED", {m_path});
  }
  char count[4];
  Receive(count, 4, deadline, -1);
  const quint32 pages = PdfPages::ReadU32(count);
  if (pages == 0 || pages > quint32(std::numeric_limits<int>::max())) {
    End();
    throw Qel::CError("ERR_EN_PDF_DAMAGED", {m_path});
  }
  opened.pageCount = int(pages);
  if (opened.pageCount > maxPages) {
    // The sizes that follow are not read: this reader's answers are no longer in step.
    End();
    return opened;
  }
  QByteArray sizes(qsizetype(pages) * 16, '\0');
  Receive(sizes.data(), sizes.size(), deadline, -1);
  opened.pages.reserve(pages);
  for (quint32 i = 0; i < pages; ++i)
    opened.pages.emplace_back(PdfPages::ReadF64(sizes.constData() + i * 16),
                              PdfPages::ReadF64(sizes.constData() + i * 16 + 8));
  return opened;
}

qint64 CPdfReaderProcess::PeakResidentBytes() const {
  if (m_pid <= 0) return 0;
  QFile status(QStringLiteral("/proc/%1/status").arg(m_pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.read(64 * 1024).split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
  return 0;
}

void CPdfReaderProcess::SetMemoryBound(qint64 memoryBytes, int imageLimitMB) {
  m_memoryBytes = memoryBytes;
  m_imageLimitMB = imageLimitMB;
#ifndef QV_READER_ADDRESS_SPACE_UNBOUNDED
  const rlimit addressSpace{rlim_t(memoryBytes), rlim_t(memoryBytes)};
  if (m_pid > 0) ::prlimit(m_pid, RLIMIT_AS, &addressSpace, nullptr);
#endif
}

void CPdfReaderProcess::HandPixels(qint64 bytes, qint64 deadline, int page) {
  auto pixels = std::make_shared<CPixelFile>();
  pixels->descriptor = ::memfd_create("quorvant-pdf-page", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (pixels->descriptor < 0 || ::ftruncate(pixels->descriptor, off_t(bytes)) != 0 ||
      ::fcntl(pixels->descriptor, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0)
    Qel::ThrowMemoryException();
  void* mapped = ::mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_SHARED, pixels->descriptor, 0);
  if (mapped == MAP_FAILED) Qel::ThrowMemoryException();
  pixels->bytes = static_cast<unsigned char*>(mapped);
  pixels->size = size_t(bytes);
  QByteArray request;
  PdfPages::AppendU32(request, PdfPages::RQ_Pixels);
  Send(request.constData(), request.size(), deadline, page);
  QByteArray size;
  PdfPages::AppendU64(size, quint64(bytes));
  SendDescriptor(size.constData(), size.size(), pixels->descriptor, deadline, page);
  if (ReceiveStatus(deadline, page) != PdfPages::ST_Done) RaiseTooMuchMemory(page);
  m_pixels = std::move(pixels);
}

QImage CPdfReaderProcess::Draw(int page, int dpi, QSize size, int bandRows) {
  const qint64 deadline = NowMs() + qint64(m_seconds) * 1000;
  const qint64 needed = qint64(PdfPages::PdfRowBytes(quint64(size.width()), 3)) * size.height();
  // The memory of the page before serves again, unless a picture still holds it or it is too small.
  if (!m_pixels || qint64(m_pixels->size) < needed || m_pixels->lent.load()) HandPixels(needed, deadline, page);
  QByteArray request;
  PdfPages::AppendU32(request, PdfPages::RQ_Draw);
  PdfPages::AppendU32(request, quint32(page));
  PdfPages::AppendU32(request, quint32(dpi));
  PdfPages::AppendU32(request, quint32(std::max(0, bandRows)));
  Send(request.constData(), request.size(), deadline, page);
  const quint32 status = ReceiveStatus(deadline, page);
  if (status != PdfPages::ST_Done) {
    End();
    throw Qel::CError("ERR_EN_PDF_DAMAGED", {m_path});
  }
  char head[16];
  Receive(head, sizeof head, deadline, page);
  const quint32 bytesPerPixel = PdfPages::ReadU32(head), width = PdfPages::ReadU32(head + 4),
                height = PdfPages::ReadU32(head + 8), rowBytes = PdfPages::ReadU32(head + 12);
  // Only the picture asked for is taken, in the rows the memory holds.
  if ((bytesPerPixel != 1 && bytesPerPixel != 3) || width != quint32(size.width()) ||
      height != quint32(size.height()) || rowBytes != PdfPages::PdfRowBytes(width, bytesPerPixel) ||
      quint64(rowBytes) * height > m_pixels->size) {
    End();
    throw Qel::CError("ERR_EN_PDF_DAMAGED", {m_path});
  }
  // The picture holds the memory until it goes; the reader's next page then finds it free.
  auto* holder = new std::shared_ptr<CPixelFile>(m_pixels);
  m_pixels->lent = true;
  return QImage(
      m_pixels->bytes, int(width), int(height), qsizetype(rowBytes),
      bytesPerPixel == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888,
      [](void* info) {
        auto* held = static_cast<std::shared_ptr<CPixelFile>*>(info);
        (*held)->lent = false;
        delete held;
      },
      holder);
}

}  // namespace FormsController
