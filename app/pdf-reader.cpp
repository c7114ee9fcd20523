// The PDF reader of the program: draws the pages of one PDF file, as the engine asks over its standard input and
// output (PdfReaderProtocol.h). The engine starts it for each file it draws and bounds its memory, its time and what
// it answers; a file that makes it fail ends this process, not the program.

#include "PdfPageReader.h"
#include "PdfReaderProtocol.h"

#include <QCoreApplication>

#include <cerrno>
#include <malloc.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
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

void OnFault(int) {
  // A refused allocation leaves ENOMEM behind it on its way to the abort. The signal's own action then ends the
  // process (the handler was reset), so that the engine sees which signal it was.
  const uint32_t value = errno == ENOMEM ? PdfPages::ST_OutOfMemory : PdfPages::ST_Fault;
  char status[4];
  for (int i = 0; i < 4; ++i) status[i] = char((value >> (8 * i)) & 0xff);
  (void)!::write(STDOUT_FILENO, status, 4);
}

void CatchFaults() {
  static char stack[64 * 1024];
  stack_t alternate{};
  alternate.ss_sp = stack;
  alternate.ss_size = sizeof stack;
  ::sigaltstack(&alternate, nullptr);
  struct sigaction action {};
  action.sa_handler = OnFault;
  action.sa_flags = SA_ONSTACK | SA_RESETHAND;
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGTRAP, SIGABRT, SIGFPE}) ::sigaction(signal, &action, nullptr);
  std::set_new_handler(EndForWantOfMemory);
}

bool Send(const QByteArray& bytes) { return WriteAll(bytes.constData(), size_t(bytes.size())); }

bool ReadU32(uint32_t& value) {
  char bytes[4];
  if (!ReadExactly(bytes, 4)) return false;
  value = PdfPages::ReadU32(bytes);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // PDFium's and Qt's complaints about a damaged file would only go to whoever started the program.
  if (!std::freopen("/dev/null", "w", stderr)) return 2;
  // The engine bounds this process's address space: one heap for whatever threads Qt starts, not one reserved for
  // each.
  mallopt(M_ARENA_MAX, 1);
  QCoreApplication application(argc, argv);
  CatchFaults();
  char magic[sizeof PdfPages::OpenMagic];
  if (!ReadExactly(magic, sizeof magic) || std::memcmp(magic, PdfPages::OpenMagic, sizeof magic) != 0) return 2;
  uint32_t passwordBytes = 0;
  if (!ReadU32(passwordBytes) || passwordBytes > PdfPages::MaxPasswordBytes) return 2;
  QByteArray password(qsizetype(passwordBytes), '\0');
  if (!ReadExactly(password.data(), passwordBytes)) return 2;
  char sizeBytes[8];
  if (!ReadExactly(sizeBytes, 8)) return 2;
  const uint64_t fileBytes = PdfPages::ReadU64(sizeBytes);
  // What a byte array holds; the engine sends no file larger than its image limit.
  if (fileBytes > uint64_t(std::numeric_limits<int>::max()) / 2) return 2;
  QByteArray file(qsizetype(fileBytes), '\0');
  if (!ReadExactly(file.data(), size_t(fileBytes))) return 2;

  PdfPages::CPdfPageReader reader;
  const PdfPages::TOpened opened = reader.Open(std::move(file), QString::fromUtf8(password));
  password.fill('\0');
  QByteArray answer;
  switch (opened) {
  case PdfPages::TOpened::Opened:
    PdfPages::AppendU32(answer, PdfPages::ST_Done);
    break;
  case PdfPages::TOpened::Damaged:
    PdfPages::AppendU32(answer, PdfPages::ST_Failed);
    return Send(answer) ? 0 : 2;
  case PdfPages::TOpened::PasswordRequired:
    PdfPages::AppendU32(answer, PdfPages::ST_PasswordRequired);
    return Send(answer) ? 0 : 2;
  }
  const int pages = reader.PageCount();
  PdfPages::AppendU32(answer, uint32_t(pages));
  if (!Send(answer)) return 2;
  // The sizes go a share at a time: a file of many pages is refused by the engine after its count.
  for (int first = 0; first < pages; first += 4096) {
    answer.clear();
    for (int page = first; page < std::min(pages, first + 4096); ++page) {
      const QSizeF points = reader.PagePoints(page);
      PdfPages::AppendF64(answer, points.width());
      PdfPages::AppendF64(answer, points.height());
    }
    if (!Send(answer)) return 2;
  }

  for (;;) {
    uint32_t page = 0, dpi = 0;
    if (!ReadU32(page)) return 0;
    if (!ReadU32(dpi) || dpi == 0 || dpi > 4800) return 2;
    const std::optional<PdfPages::CDrawnPage> drawn =
        page < uint32_t(pages) ? reader.Draw(int(page), int(dpi)) : std::nullopt;
    answer.clear();
    if (!drawn) {
      PdfPages::AppendU32(answer, PdfPages::ST_Failed);
      if (!Send(answer)) return 2;
      continue;
    }
    PdfPages::AppendU32(answer, PdfPages::ST_Done);
    PdfPages::AppendU32(answer, uint32_t(drawn->bytesPerPixel));
    PdfPages::AppendU32(answer, uint32_t(drawn->width));
    PdfPages::AppendU32(answer, uint32_t(drawn->height));
    if (!Send(answer) || !Send(drawn->pixels)) return 2;
  }
}
