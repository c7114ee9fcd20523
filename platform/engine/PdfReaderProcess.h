#pragma once
// The PDF reader program (PdfReaderProtocol.h) as the engine runs it: a process of its own for each drawer of a file,
// bounded in memory (its address space), in the time of each answer and in the size of each answer, and ended at once
// when the reading is stopped. Whatever it answers is read as a file from outside is: a reader that a file took over
// can make the import fail, never the program.

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <functional>
#include <sys/types.h>
#include <vector>

namespace FormsController {

// Asked a few times a second while the reader works: true ends it at once (ERR_EN_READING_STOPPED).
using TStopQuery = std::function<bool()>;

// The reader's program: beside the program (a build folder), else in the installed tree's libexec/quorvant.
QString PdfReaderProgram();

// How long the reader may take to open a file or to draw one of its pages: the setting "Engine"
// "PdfPageTimeLimitSeconds" (machine, then user), 60 unless set.
inline constexpr int DefaultPdfPageTimeLimitSeconds = 60;
int GetPdfPageTimeLimitSeconds();

class CPdfReaderProcess {
public:
  // Starts the reader for the file (named in the errors) with at most `memoryBytes` of address space. Raises
  // ERR_EN_PDF_READER_MISSING when it cannot be started.
  CPdfReaderProcess(const QString& path, qint64 memoryBytes, int seconds, TStopQuery stop);
  // Ends the reader, whatever it is doing.
  ~CPdfReaderProcess();
  CPdfReaderProcess(const CPdfReaderProcess&) = delete;
  CPdfReaderProcess& operator=(const CPdfReaderProcess&) = delete;

  struct COpened {
    bool passwordRequired = false;
    int pageCount = 0;
    // Each page's size in points; empty when there are more than the pages asked for at most.
    std::vector<QSizeF> pages;
  };
  // Sends the file and reads what the reader found. A damaged file raises ERR_EN_PDF_DAMAGED.
  COpened Open(const QByteArray& data, const QString& password, int maxPages);
  // The address space the reader may take from now on (a file's pages known, its bound is set anew).
  void SetMemoryBound(qint64 memoryBytes);
  // The page (from 0) drawn at the resolution: a picture of exactly `size` pixels, grey or colour. A page the reader
  // cannot draw raises ERR_EN_PDF_DAMAGED, a page past a bound its reason.
  QImage Draw(int page, int dpi, QSize size);
  // The most memory the reader has held at once so far (its peak resident size; 0 once it ended), for a benchmark.
  qint64 PeakResidentBytes() const;

private:
  // Sends or reads whole, within the time bound, while the reader lives and the reading is not stopped; `page` (from
  // 0, -1 while opening) names what was asked in an error.
  void Send(const char* bytes, qint64 size, qint64 deadline, int page);
  void Receive(char* into, qint64 size, qint64 deadline, int page);
  bool WaitFor(short events, qint64 deadline, int page);
  quint32 ReceiveStatus(qint64 deadline, int page);
  [[noreturn]] void RaiseEnded(int page);
  void End();

  QString m_path;
  qint64 m_memoryBytes = 0;
  int m_seconds = 0;
  TStopQuery m_stop;
  pid_t m_pid = -1;
  int m_socket = -1;
};

}  // namespace FormsController
