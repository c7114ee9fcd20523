#pragma once
// The PDF reader program (PdfReaderProtocol.h) as the engine runs it: a process of its own, kept for the files of a
// run (one file at a time), bounded in memory (its address space, set anew for each file and each page), in the time of
// each answer and in the size of each answer, ended at once when the reading is stopped, and ended by the system when
// the program ends. Whatever it answers is read as a file from outside is: a reader that a file took over can make the
// import fail, never the program. The pages come in memory both share, never through the socket.

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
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
  // Starts the reader with at most `memoryBytes` of address space. A reader whose program cannot be started (missing,
  // not allowed to run, no program) raises ERR_EN_PDF_READER_MISSING with the system's reason at its first request
  // (Open); one that started and ended is told of by its end (ERR_EN_PDF_READER_ENDED(_OPENING)), with the file it
  // was opening. The reader is the
  // child of a thread that lives as long as the program, and the system ends it when the program ends, however the
  // program ends.
  CPdfReaderProcess(qint64 memoryBytes, int seconds);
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
  // Sends the file (named in the errors) and reads what the reader found; the file the reader held before is let go.
  // `stop` is asked while the reader works on this file. A damaged file raises ERR_EN_PDF_DAMAGED.
  COpened Open(const QString& path, const QByteArray& data, const QString& password, int maxPages,
               TStopQuery stop = {});
  // The address space the reader may take from now on (set for each file and each page), and the time it may take
  // to open a file or draw a page.
  // A reader refused memory is told of with the image limit (MB) the bound follows, when it is given.
  void SetMemoryBound(qint64 memoryBytes, int imageLimitMB = 0);
  void SetTimeBound(int seconds) { m_seconds = seconds; }
  // The page (from 0) drawn at the resolution, `bandRows` rows at a time (0: whole): a picture of exactly `size`
  // pixels, grey or colour, whose pixels lie in the memory the reader drew them in (no copy): the next page this
  // reader draws while the picture lives goes into memory of its own. A page the reader cannot draw raises
  // ERR_EN_PDF_DAMAGED, a page past a bound its reason.
  QImage Draw(int page, int dpi, QSize size, int bandRows = 0);
  // Whether the reader still runs: one that was refused something, stopped or failed is ended, and a run starts a
  // fresh one for its next file.
  bool Running() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }
  // The most memory the reader has held at once so far (its peak resident size; 0 once it ended), for a benchmark.
  qint64 PeakResidentBytes() const;

  struct CPixelFile;

private:
  // Sends or reads whole, within the time bound, while the reader lives and the reading is not stopped; `page` (from
  // 0, -1 while opening) names what was asked in an error.
  void Send(const char* bytes, qint64 size, qint64 deadline, int page);
  void SendDescriptor(const char* bytes, qint64 size, int descriptor, qint64 deadline, int page);
  void Receive(char* into, qint64 size, qint64 deadline, int page);
  bool WaitFor(short events, qint64 deadline, int page);
  quint32 ReceiveStatus(qint64 deadline, int page);
  [[noreturn]] void RaiseEnded(int page, qint64 deadline);
  [[noreturn]] void RaiseTooMuchMemory(int page);
  void HandPixels(qint64 bytes, qint64 deadline, int page);
  void End();

  QString m_path;
  // The reader's program, named when it cannot be started.
  QString m_program;
  qint64 m_memoryBytes = 0;
  int m_imageLimitMB = 0;
  int m_seconds = 0;
  TStopQuery m_stop;
  pid_t m_pid = -1;
  int m_socket = -1;
  // Whether the greeting went (with the first request).
  bool m_greeted = false;
  // Where the forked process tells an exec that failed (its errno); nothing once the reader's program runs.
  int m_started = -1;
  std::shared_ptr<CPixelFile> m_pixels;
};

}  // namespace FormsController
