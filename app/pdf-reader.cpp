// The PDF reader of the program: draws the pages of PDF files, one file at a time, as the engine asks over its standard
// input and output (PdfReaderProtocol.h), into the memory the engine hands it. The engine keeps it for the files of a
// run and bounds its memory for each file and page, its time and what it answers; a file that makes it fail ends this
// process, not the program, and the engine starts a fresh reader for the next file.

#include "PdfPageReader.h"
#include "PdfReaderProtocol.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <memory>
#include <new>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool ReadExactly(char* into, size_t size) {
  while (size > 0) {
    const ssize_t got = ::read(STDIN_FILENO, into, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got;
    size -= size_t(got);
  }
  return true;
}

bool WriteAll(const char* from, size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(STDOUT_FILENO, from, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    from += put;
    size -= size_t(put);
  }
  return true;
}

// The reader ends where PDFium ends it: a memory allocation refused (the engine bounds this process's address space)
// or a fault. The engine is told which, in place of the answer it waits for, before the process ends.
void EndForWantOfMemory() {
  char status[4];
  const uint32_t value = PdfPages::ST_OutOfMemory;
  for (int i = 0; i < 4; ++i) status[i] = char((value >> (8 * i)) & 0xff);
  (void)!::write(STDOUT_FILENO, status, 4);
  ::_exit(3);
}

void OnFault(int signal, siginfo_t* info, void*) {
  // A refused allocation leaves ENOMEM behind it on its way to the abort (or the trap PDFium ends with); a signal
  // another process sent says nothing of memory. The signal is raised again once this handler returns (the handler
  // was reset), so that the process ends by it and the engine sees which signal it was.
  const bool sent = info && info->si_code <= 0 && info->si_pid != ::getpid();
  const uint32_t value = errno == ENOMEM && !sent ? PdfPages::ST_OutOfMemory : PdfPages::ST_Fault;
  char status[4];
  for (int i = 0; i < 4; ++i) status[i] = char((value >> (8 * i)) & 0xff);
  (void)!::write(STDOUT_FILENO, status, 4);
  ::raise(signal);
}

void CatchFaults() {
  static char stack[64 * 1024];
  stack_t alternate{};
  alternate.ss_sp = stack;
  alternate.ss_size = sizeof stack;
  ::sigaltstack(&alternate, nullptr);
  struct sigaction action {};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_ONSTACK | SA_RESETHAND | SA_SIGINFO;
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGTRAP, SIGABRT, SIGFPE}) ::sigaction(signal, &action, nullptr);
  std::set_new_handler(EndForWantOfMemory);
}

bool Send(const QByteArray& bytes) { return WriteAll(bytes.constData(), size_t(bytes.size())); }

bool SendStatus(uint32_t status) {
  QByteArray answer;
  PdfPages::AppendU32(answer, status);
  return Send(answer);
}

bool ReadU32(uint32_t& value) {
  char bytes[4];
  if (!ReadExactly(bytes, 4)) return false;
  value = PdfPages::ReadU32(bytes);
  return true;
}

bool ReadU64(uint64_t& value) {
  char bytes[8];
  if (!ReadExactly(bytes, 8)) return false;
  value = PdfPages::ReadU64(bytes);
  return true;
}

// The memory file the pages are drawn into, as the engine sent it with its request (the request's size field is read
// in the same call, which takes the descriptor that came with it). The pages are written into it, not mapped: the
// engine reads them where they lie, and this process holds none of them in its own memory.
class CPixels : public PdfPages::IPageSink {
public:
  ~CPixels() override { Let(); }
  bool Take() {
    char bytes[8];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    iovec part{bytes, sizeof bytes};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got = 0;
    while ((got = ::recvmsg(STDIN_FILENO, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {}
    int descriptor = -1;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header))
      if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS &&
          header->cmsg_len == CMSG_LEN(sizeof(int)))
        std::memcpy(&descriptor, CMSG_DATA(header), sizeof descriptor);
    Let();
    if (got <= 0) {
      if (descriptor >= 0) ::close(descriptor);
      return false;
    }
    // The rest of the size, should the socket have parted it.
    if (got < ssize_t(sizeof bytes) && !ReadExactly(bytes + got, sizeof bytes - size_t(got))) {
      if (descriptor >= 0) ::close(descriptor);
      return false;
    }
    const uint64_t size = PdfPages::ReadU64(bytes);
    struct stat status {};
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0 || uint64_t(status.st_size) < size || size == 0) {
      if (descriptor >= 0) ::close(descriptor);
      return true;
    }
    m_descriptor = descriptor;
    m_size = size;
    return true;
  }
  bool Held() const { return m_descriptor >= 0; }
  uint64_t Size() const { return m_size; }
  bool Write(uint64_t offset, const unsigned char* bytes, size_t size) override {
    if (offset > m_size || size > m_size - offset) return false;
    while (size > 0) {
      const ssize_t put = ::pwrite(m_descriptor, bytes, size, off_t(offset));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      bytes += put;
      offset += uint64_t(put);
      size -= size_t(put);
    }
    return true;
  }
  bool Read(uint64_t offset, unsigned char* bytes, size_t size) override {
    if (offset > m_size || size > m_size - offset) return false;
    while (size > 0) {
      const ssize_t got = ::pread(m_descriptor, bytes, size, off_t(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      bytes += got;
      offset += uint64_t(got);
      size -= size_t(got);
    }
    return true;
  }

private:
  void Let() {
    if (m_descriptor >= 0) ::close(m_descriptor);
    m_descriptor = -1;
    m_size = 0;
  }
  int m_descriptor = -1;
  uint64_t m_size = 0;
};

// Reads a file and opens it, answering what the engine waits for; false when the request cannot be read.
bool OpenFile(std::unique_ptr<PdfPages::CPdfPageReader>& reader) {
  uint32_t passwordBytes = 0;
  if (!ReadU32(passwordBytes) || passwordBytes > PdfPages::MaxPasswordBytes) return false;
  QByteArray password(qsizetype(passwordBytes), '\0');
  if (!ReadExactly(password.data(), passwordBytes)) return false;
  uint64_t fileBytes = 0;
  if (!ReadU64(fileBytes)) return false;
  // What a byte array holds; the engine sends no file larger than its image limit.
  if (fileBytes > uint64_t(std::numeric_limits<int>::max()) / 2) return false;
  // The file before is let go before this one is read: one file's memory at a time.
  reader.reset();
  QByteArray file(qsizetype(fileBytes), '\0');
  if (!ReadExactly(file.data(), size_t(fileBytes))) return false;
  reader = std::make_unique<PdfPages::CPdfPageReader>();
  const PdfPages::TOpened opened = reader->Open(std::move(file), QString::fromUtf8(password));
  password.fill('\0');
  if (opened != PdfPages::TOpened::Opened) {
    reader.reset();
    return SendStatus(opened == PdfPages::TOpened::Damaged ? PdfPages::ST_Failed : PdfPages::ST_PasswordRequired);
  }
  QByteArray answer;
  const int pages = reader->PageCount();
  PdfPages::AppendU32(answer, PdfPages::ST_Done);
  PdfPages::AppendU32(answer, uint32_t(pages));
  if (!Send(answer)) return false;
  // The sizes go a share at a time: a file of many pages is refused by the engine after its count.
  for (int first = 0; first < pages; first += 4096) {
    answer.clear();
    for (int page = first; page < std::min(pages, first + 4096); ++page) {
      const QSizeF points = reader->PagePoints(page);
      PdfPages::AppendF64(answer, points.width());
      PdfPages::AppendF64(answer, points.height());
    }
    if (!Send(answer)) return false;
  }
  return true;
}

bool DrawPage(PdfPages::CPdfPageReader* reader, CPixels& pixels) {
  uint32_t page = 0, dpi = 0, bandRows = 0;
  if (!ReadU32(page) || !ReadU32(dpi) || !ReadU32(bandRows) || dpi == 0 || dpi > 4800) return false;
  std::optional<PdfPages::CDrawnPage> drawn;
  if (reader && pixels.Held() && page < uint32_t(reader->PageCount()) &&
      PdfPages::CPdfPageReader::DrawBytes(reader->PagePoints(int(page)), int(dpi)) <= pixels.Size())
    drawn = reader->Draw(int(page), int(dpi), int(std::min<uint32_t>(bandRows, 1u << 30)), pixels);
  if (!drawn) return SendStatus(PdfPages::ST_Failed);
  QByteArray answer;
  PdfPages::AppendU32(answer, PdfPages::ST_Done);
  PdfPages::AppendU32(answer, uint32_t(drawn->bytesPerPixel));
  PdfPages::AppendU32(answer, uint32_t(drawn->width));
  PdfPages::AppendU32(answer, uint32_t(drawn->height));
  PdfPages::AppendU32(answer, uint32_t(drawn->rowBytes));
  return Send(answer);
}

}  // namespace

int main(int argc, char** argv) {
  // PDFium's and Qt's complaints about a damaged file would only go to whoever started the program.
  if (!std::freopen("/dev/null", "w", stderr)) return 2;
  // The engine bounds this process's address space: one heap for whatever threads Qt starts, not one reserved for
  // each. Pages of one size follow one another: the memory a page was drawn in stays for the next one instead of
  // going back to the system and being asked for anew (zeroed, a fault for every page of memory touched), which cost
  // more than drawing the page itself.
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
  QCoreApplication application(argc, argv);
  CatchFaults();
  char magic[sizeof PdfPages::OpenMagic];
  if (!ReadExactly(magic, sizeof magic) || std::memcmp(magic, PdfPages::OpenMagic, sizeof magic) != 0) return 2;
  std::unique_ptr<PdfPages::CPdfPageReader> reader;
  CPixels pixels;
  for (;;) {
    uint32_t request = 0;
    if (!ReadU32(request)) return 0;
    bool answered = false;
    switch (request) {
    case PdfPages::RQ_Open:
      answered = OpenFile(reader);
      break;
    case PdfPages::RQ_Pixels:
      answered = pixels.Take() && SendStatus(pixels.Held() ? PdfPages::ST_Done : PdfPages::ST_Failed);
      break;
    case PdfPages::RQ_Draw:
      answered = DrawPage(reader.get(), pixels);
      break;
    default:
      break;
    }
    if (!answered) return 2;
  }
}
