// An export stopped at any instant: the export runs in a child process that is stopped at each system call that
// writes, links, renames, unlinks, truncates or syncs a file of its target, one after the other; whatever the
// folder and the project hold at that instant (what a kill there leaves), the next export makes every document be
// in the target exactly once, marked exported, with nothing of the stopped run left beside it.

#include "BatchExport.h"
#include "DatabaseExport.h"
#include "EngineExport.h"
#include "ExportLedger.h"
#include "ExportOptions.h"
#include "ExportTestSupport.h"
#include "FieldMapper.h"
#include "QelError.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// ---- the child stopped at its writes

// The system calls that change what a folder holds (a kill right after one leaves what it did, right before it what
// came before), each with where its file or name lies among its arguments.
struct CWatchedCall {
  long number;
  const char* name;
};
const CWatchedCall kWatchedCalls[] = {
    {SYS_write, "write"},       {SYS_pwrite64, "pwrite"},     {SYS_writev, "writev"},
    {SYS_pwritev, "pwritev"},   {SYS_pwritev2, "pwritev2"},   {SYS_ftruncate, "ftruncate"},
    {SYS_fsync, "fsync"},       {SYS_fdatasync, "fdatasync"}, {SYS_fallocate, "fallocate"},
    {SYS_rename, "rename"},     {SYS_renameat, "renameat"},   {SYS_renameat2, "renameat2"},
    {SYS_link, "link"},         {SYS_linkat, "linkat"},       {SYS_unlink, "unlink"},
    {SYS_unlinkat, "unlinkat"}, {SYS_truncate, "truncate"},   {SYS_copy_file_range, "copy_file_range"},
};

// A text of the stopped thread's memory (a path), at most a page of it.
QString TraceeText(pid_t tid, unsigned long long address) {
  if (!address) return {};
  char buffer[4096];
  iovec local{buffer, sizeof buffer};
  iovec remote{reinterpret_cast<void*>(address), sizeof buffer};
  // A read across the end of the tracee's mapping gives what lies before it: the path ends well before.
  ssize_t got = ::process_vm_readv(tid, &local, 1, &remote, 1, 0);
  if (got <= 0) {
    remote.iov_len = local.iov_len = 256;
    got = ::process_vm_readv(tid, &local, 1, &remote, 1, 0);
  }
  if (got <= 0) return {};
  return QString::fromLocal8Bit(buffer, qsizetype(::strnlen(buffer, size_t(got))));
}

QString LinkTarget(const QString& link) {
  char buffer[4096];
  const ssize_t length = ::readlink(QFile::encodeName(link).constData(), buffer, sizeof buffer - 1);
  return length > 0 ? QFile::decodeName(QByteArray(buffer, int(length))) : QString();
}

// The path a call names: absolute as given, else below its folder (a folder descriptor, or the working folder).
QString CallPath(pid_t pid, pid_t tid, long long directory, unsigned long long address) {
  const QString path = TraceeText(tid, address);
  if (path.startsWith(u'/')) return QDir::cleanPath(path);
  const QString base = directory == AT_FDCWD ? LinkTarget(QStringLiteral("/proc/%1/cwd").arg(pid))
                                             : LinkTarget(QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(directory));
  return QDir::cleanPath(base + u'/' + path);
}

// The paths a stopped call changes.
QStringList CalledPaths(pid_t pid, pid_t tid, const user_regs_struct& r) {
  const auto fd = [&](unsigned long long descriptor) {
    return QStringList{LinkTarget(QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(descriptor))};
  };
  switch (long(r.orig_rax)) {
  case SYS_rename:
  case SYS_link:
    return {CallPath(pid, tid, AT_FDCWD, r.rdi), CallPath(pid, tid, AT_FDCWD, r.rsi)};
  case SYS_renameat:
  case SYS_renameat2:
  case SYS_linkat:
    return {CallPath(pid, tid, (long long)r.rdi, r.rsi), CallPath(pid, tid, (long long)r.rdx, r.r10)};
  case SYS_unlink:
  case SYS_truncate:
    return {CallPath(pid, tid, AT_FDCWD, r.rdi)};
  case SYS_unlinkat:
    return {CallPath(pid, tid, (long long)r.rdi, r.rsi)};
  case SYS_copy_file_range:
    return fd(r.rdx);
  default:
    return fd(r.rdi);
  }
}

struct CTraceResult {
  // The watched calls the child made (all of them when it ran to its end).
  int calls = 0;
  bool killed = false;
  bool exited = false;
  int exitCode = -1;
};

// Runs this test binary again with the filter and the variables added, stopping it at every watched call that
// changes something below one of the folders; `at` hears each with its number (from 1) and what it is (its paths
// below the folder of the parent's folder, "run/target/data.csv"), while the child is
// stopped there, and answers whether the child is killed there (SIGKILL: the call is not made). Skips (no result)
// where the system does not let a process trace its child.
std::optional<CTraceResult> TraceChild(const QString& filter, const QStringList& variables, const QStringList& folders,
                                       const std::function<bool(int, const QString&)>& at) {
  // Everything the child needs is made before it is forked: between fork and exec it only calls the system.
  std::vector<QByteArray> argumentBytes{QFile::encodeName(QCoreApplication::applicationFilePath()),
                                        "--gtest_also_run_disabled_tests", ("--gtest_filter=" + filter).toUtf8()};
  std::vector<char*> arguments;
  for (QByteArray& argument : argumentBytes) arguments.push_back(argument.data());
  arguments.push_back(nullptr);
  std::vector<QByteArray> environmentBytes;
  for (char** entry = environ; *entry; ++entry) environmentBytes.emplace_back(*entry);
  for (const QString& variable : variables) environmentBytes.push_back(variable.toUtf8());
  std::vector<char*> environment;
  for (QByteArray& entry : environmentBytes) environment.push_back(entry.data());
  environment.push_back(nullptr);
  std::vector<sock_filter> program{
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  const int watched = int(std::size(kWatchedCalls));
  for (int i = 0; i < watched; ++i)
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(kWatchedCalls[i].number), __u8(watched - i), 0));
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE));
  sock_fprog filterProgram{static_cast<unsigned short>(program.size()), program.data()};

  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    ::setpgid(0, 0);
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(120);
    ::raise(SIGSTOP);
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filterProgram) != 0)
      ::_exit(121);
    ::execve(arguments[0], arguments.data(), environment.data());
    ::_exit(122);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return std::nullopt;
  }
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
           PTRACE_O_TRACESECCOMP | PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
  ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  CTraceResult result;
  QStringList below;
  for (const QString& folder : folders) below << QDir::cleanPath(folder) + u'/';
  const auto watchedFolder = [&](const QString& path) {
    for (const QString& folder : below)
      if (path.startsWith(folder)) return folder;
    return QString();
  };
  for (;;) {
    // The child and its threads, all of its process group: no other child of the test is waited for.
    const pid_t tid = ::waitpid(-pid, &status, __WALL);
    if (tid < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      if (tid != pid) continue;
      result.exited = WIFEXITED(status);
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    if (!WIFSTOPPED(status)) continue;
    const int event = status >> 16;
    int signal = WSTOPSIG(status);
    if (event == PTRACE_EVENT_SECCOMP) {
      user_regs_struct registers{};
      ::ptrace(PTRACE_GETREGS, tid, nullptr, &registers);
      const QStringList paths = CalledPaths(pid, tid, registers);
      const bool inside =
          std::any_of(paths.begin(), paths.end(), [&](const QString& p) { return !watchedFolder(p).isEmpty(); });
      if (inside) {
        ++result.calls;
        QString name;
        for (const CWatchedCall& call : kWatchedCalls)
          if (call.number == long(registers.orig_rax)) name = QString::fromLatin1(call.name);
        QStringList relative;
        for (const QString& p : paths) {
          const QString folder = watchedFolder(p);
          relative << (folder.isEmpty() ? p : QFileInfo(folder.chopped(1)).fileName() + u'/' + p.mid(folder.size()));
        }
        if (at(result.calls, name + u' ' + relative.join(QStringLiteral(" -> ")))) {
          ::kill(pid, SIGKILL);
          result.killed = true;
          // Reaps every thread; the process itself last.
          while (::waitpid(-pid, &status, __WALL) > 0) {}
          break;
        }
      }
      signal = 0;
    } else if (event != 0 || signal == SIGTRAP) {
      // A new thread, the exec: nothing to hand on.
      signal = 0;
    } else if (signal == SIGSTOP) {
      // A new thread's first stop.
      signal = 0;
    }
    ::ptrace(PTRACE_CONT, tid, nullptr, reinterpret_cast<void*>(intptr_t(signal)));
  }
  return result;
}

// ---- the project, the targets and what they hold

// A definition of three text fields, and documents of it: "Earlier" (exported before the run), then "Doc 1" … "Doc 3".
struct CKillProject {
  CKillProject() {
    RegisterEngineClasses();
    RegisterExportClasses();
    const Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(QvTest::NewTempDir(), "Kills", 0);
    const Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Invoice");
    const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    const Qel::CPtr<ITemplateNode> head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    std::vector<int64_t> fields;
    for (const char* name : {"Name", "Amount", "Note"})
      fields.push_back(head->GetChildNodes()->CreateNode(TNT_Text, name)->GetId());
    const Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Monday");
    for (const QString& name : Names()) {
      const Qel::CPtr<IDocument> document = batch->GetDocuments()->AddNew(name);
      document->SetTemplate(definition.Get(), 0, 0);
      const QStringList values{name, QStringLiteral("%1.50").arg(name.size()), QStringLiteral("Note of ") + name};
      for (size_t f = 0; f < fields.size(); ++f) document->SetFieldValue(fields[f], values[int(f)], FVT_Text, true, {});
    }
    folder = QFileInfo(workspace->GetPath().Q()).absolutePath();
    file = workspace->GetPath().Q();
    workspace->CloseProject();
  }
  static QStringList Names() { return {"Earlier", "Doc 1", "Doc 2", "Doc 3"}; }
  static QString FileName() { return QStringLiteral("Kills.qvproj"); }
  QString folder, file;
};

// The kinds of target a run writes into.
struct CTargetKind {
  const char* name;
  int format;  // a data-file format, or -1 for an SQLite database
  const char* file;
  // The file is named by the export itself (ExportDocumentData) rather than by a template in the folder.
  bool named = false;
};
const CTargetKind kTargets[] = {
    {"csv", DFF_Csv, "data.csv"}, {"dbf", DFF_Dbf, "data.dbf"},    {"txt", DFF_Txt, "data.txt"},
    {"xml", DFF_Xml, "data.xml"}, {"sqlite", -1, "target.sqlite"}, {"named", DFF_Csv, "named.csv", true},
};

const CTargetKind& TargetNamed(const QString& name) {
  for (const CTargetKind& kind : kTargets)
    if (name == QLatin1String(kind.name)) return kind;
  ADD_FAILURE() << "no target " << name.toStdString();
  return kTargets[0];
}

Qel::CPtr<IFileExportOptions> FileOptions(int format) {
  const auto options = CreateFileExportOptions();
  options->SetFileFormat(format);
  options->SetExistingFileAction(EFA_Append);
  options->SetSubfolderPerBatch(0);
  options->SetEncodingType(EET_Unicode);
  options->SetUnicodeForm(EUF_Utf8);
  options->GetFileNaming()->SetTemplate("data");
  return options;
}

Qel::CPtr<IDatabaseExportOptions> SqliteOptions(const QString& folder) {
  const auto options = Qel::CreateObject<IDatabaseExportOptions>("Pellomar7Controller.DatabaseExportOptions");
  options->SetConnectionString(Qel::CUnicodeString("Provider=QSQLITE;Database=" + folder + "/target.sqlite"));
  return options;
}

// Exports the documents of the project's batch that are not marked yet into the target below the folder, as the
// run every test here stops does.
void ExportUnmarked(const CTargetKind& kind, const QString& project, const QString& folder) {
  const ExportTest::CChildBatch child = ExportTest::OpenFirstBatch(project);
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  for (const auto& document : child.documents)
    if (!document->IsExported()) documents.Add(document);
  // With nothing left to write, the export still settles what a stopped run left in the folder.
  if (kind.format < 0) {
    Export::ExportDocumentsToDatabase(*SqliteOptions(folder), *child.batch, documents);
  } else if (kind.named) {
    const auto options = FileOptions(kind.format);
    Export::ExportDocumentData(*options, *child.batch, documents,
                               Export::MappedColumns(*options, child.documents[0]->GetTemplate().Get()),
                               folder + u'/' + QLatin1String(kind.file));
  } else {
    const auto options = FileOptions(kind.format);
    Export::ExportBatchData(*options, *child.batch, documents,
                            Export::MappedColumns(*options, child.documents[0]->GetTemplate().Get()), folder);
  }
  child.workspace->CloseProject();
}

// The documents' names as the target holds them, in its order.
QStringList TargetNames(const CTargetKind& kind, const QString& folder) {
  const QString path = folder + u'/' + QLatin1String(kind.file);
  QStringList names;
  if (kind.format < 0) {
    {
      // Opened as the next writer would: a transaction a kill left unfinished is rolled back first.
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "qv-test-kill-target");
      db.setDatabaseName(path);
      EXPECT_TRUE(db.open());
      QSqlQuery q(db);
      EXPECT_TRUE(q.exec("SELECT \"Name\" FROM \"Invoice\""));
      while (q.next()) names << q.value(0).toString();
    }
    QSqlDatabase::removeDatabase("qv-test-kill-target");
    // The rows are keyed by the documents' identities, which hold no order: in the order of the documents.
    const QStringList order = CKillProject::Names();
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString& a, const QString& b) { return order.indexOf(a) < order.indexOf(b); });
    return names;
  }
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  const QByteArray bytes = file.readAll();
  switch (kind.format) {
  case DFF_Xml:
    for (const auto& document : ExportTest::ReadXml(path)) names << document.at(0).second;
    break;
  case DFF_Dbf: {
    // dBASE III: the header's record count and sizes, then records of a deletion flag and fixed-width fields.
    const auto le16 = [&](int at) { return int(uchar(bytes[at]) | (uchar(bytes[at + 1]) << 8)); };
    const int count = le16(4) | (le16(6) << 16), header = le16(8), record = le16(10);
    const int nameLength = uchar(bytes[32 + 16]);
    for (int r = 0; r < count; ++r)
      names << QString::fromUtf8(bytes.mid(header + r * record + 1, nameLength)).trimmed();
    break;
  }
  default: {
    // A header line, then a line a document; the first cell is its name.
    const QString separator = FileOptions(kind.format)->GetCellSeparator().Q();
    const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (int i = 1; i < lines.size(); ++i)
      names << lines[i].section(separator.isEmpty() ? QStringLiteral(",") : separator, 0, 0);
    break;
  }
  }
  return names;
}

std::vector<bool> StoredMarks(const QString& project) {
  const ExportTest::CChildBatch child = ExportTest::OpenFirstBatch(project);
  std::vector<bool> marks;
  for (const auto& document : child.documents) marks.push_back(document->IsExported());
  child.workspace->CloseProject();
  return marks;
}

// Every file below the folder, by its path inside it, sorted; a database's shared memory, which no kill leaves
// behind as state, left out.
QStringList FilesBelow(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString name = QDir(folder).relativeFilePath(it.next());
    if (!name.endsWith(QLatin1String("-shm"))) files << name;
  }
  files.sort();
  return files;
}

void CopyFolder(const QString& from, const QString& to) {
  QDir().mkpath(to);
  for (const QString& name : FilesBelow(from)) {
    QDir().mkpath(QFileInfo(to + u'/' + name).absolutePath());
    ASSERT_TRUE(QFile::copy(from + u'/' + name, to + u'/' + name)) << name.toStdString();
  }
}

// What a folder holds, byte for byte.
QByteArray Digest(const QString& folder) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (const QString& name : FilesBelow(folder)) {
    hash.addData(name.toUtf8());
    QFile file(folder + u'/' + name);
    if (file.open(QIODevice::ReadOnly)) hash.addData(file.readAll());
  }
  return hash.result();
}

// The state of a run: the project's folder and the target's folder as they are.
struct CState {
  QString project, folder;
};

QString ProjectFile(const CState& state) { return state.project + QStringLiteral("/") + CKillProject::FileName(); }

CState Prepare(const CTargetKind& kind, const QString& at) {
  const CKillProject made;
  CState state{at + QStringLiteral("/project"), at + QStringLiteral("/target")};
  CopyFolder(made.folder, state.project);
  QDir().mkpath(state.folder);
  EXPECT_EQ(QFileInfo(made.file).fileName(), CKillProject::FileName());
  const QString project = ProjectFile(state);
  const ExportTest::CChildBatch child = ExportTest::OpenFirstBatch(project);
  // The target holds the document exported before: the run adds to it.
  if (kind.format < 0) {
    const auto options = SqliteOptions(state.folder);
    Export::PrepareExportDatabase(*options, child.documents[0]->GetTemplate().Get());
    Export::ExportDocumentsToDatabase(*options, *child.batch, {child.documents[0]});
  } else if (kind.named) {
    const auto options = FileOptions(kind.format);
    Export::ExportDocumentData(*options, *child.batch, {child.documents[0]},
                               Export::MappedColumns(*options, child.documents[0]->GetTemplate().Get()),
                               state.folder + u'/' + QLatin1String(kind.file));
  } else {
    const auto options = FileOptions(kind.format);
    Export::ExportBatchData(*options, *child.batch, {child.documents[0]},
                            Export::MappedColumns(*options, child.documents[0]->GetTemplate().Get()), state.folder);
  }
  child.workspace->CloseProject();
  return state;
}

// After the stop, the next export; then the target holds each document once, in order, every document is marked,
// and beside the target is nothing of the stopped run.
void ExpectExportedOnceAfter(const CTargetKind& kind, const CState& state, const QString& where) {
  SCOPED_TRACE(where.toStdString());
  ASSERT_NO_THROW(ExportUnmarked(kind, ProjectFile(state), state.folder));
  EXPECT_EQ(TargetNames(kind, state.folder), CKillProject::Names());
  EXPECT_EQ(StoredMarks(ProjectFile(state)), std::vector<bool>(4, true));
  EXPECT_EQ(FilesBelow(state.folder), QStringList{QString::fromLatin1(kind.file)});
}

}  // namespace

namespace {

// What this process has read so far through the system (every read of any file).
qint64 BytesRead() {
  QFile io(QStringLiteral("/proc/self/io"));
  if (!io.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : io.readAll().split('\n'))
    if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
  return -1;
}

}  // namespace

// Fault of a ledger that only grew and was walked line by line: two million lines made an export of a few documents
// take minutes and gigabytes, and past 256 MB no export into the folder went at all. A text ledger of millions of
// lines (half of them naming a file no longer there) is taken in once, line by line, and removed; what it said still
// holds (a document it names is not written again). From then on an export looks documents up by key: it reads a
// small part of a ledger that holds a million documents, and a run that ends leaves the ledger no larger.
TEST(ExportLedger, ALedgerOfMillionsOfLinesIsTakenInOnceAndThenLookedUpByKey) {
  if (BytesRead() < 0) GTEST_SKIP() << "this system does not count what a process reads (/proc/self/io)";
  const CTargetKind& kind = TargetNamed("csv");
  const QString root = QvTest::NewTempDir();
  const CState state = Prepare(kind, root);
  // The documents of a project of that time: made before there were identities of their own, they are known by
  // their numbers, as the text ledger names them.
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "qv-test-earlier-documents");
    db.setDatabaseName(ProjectFile(state));
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(QSqlQuery(db).exec("UPDATE qv_documents SET export_key = 0"));
    db.close();
  }
  QSqlDatabase::removeDatabase("qv-test-earlier-documents");
  const ExportTest::CChildBatch child = ExportTest::OpenFirstBatch(ProjectFile(state));
  const QString project = Export::ExportProjectIdentifier(*child.documents[0]);
  child.workspace->CloseProject();
  // Written fast in pieces: "run<TAB>key<TAB>file" lines, the earlier ledger's form, of years of exports: most name
  // files moved away since, a tenth the file there. Doc 1 went into data.csv by a run that was not marked.
  constexpr int lines = 2'000'000;
  {
    QFile ledger(state.folder + QStringLiteral("/.quorvant-exported"));
    ASSERT_TRUE(ledger.open(QIODevice::WriteOnly));
    QByteArray piece;
    for (int i = 0; i < lines; ++i) {
      piece += "7f\tother:" + QByteArray::number(i) + (i % 10 ? "\tmoved.csv\n" : "\tdata.csv\n");
      if (piece.size() > (1 << 20)) {
        ASSERT_EQ(ledger.write(piece), piece.size());
        piece.clear();
      }
    }
    piece += "7f\t" + project.toUtf8() + ":2\tdata.csv\n";
    ASSERT_EQ(ledger.write(piece), piece.size());
  }
  const qint64 textBytes = QFileInfo(state.folder + QStringLiteral("/.quorvant-exported")).size();
  ASSERT_GT(textBytes, 30'000'000);

  // Doc 1 is in the file by the ledger: marked, not written again. Doc 2 and Doc 3 are written.
  ExportUnmarked(kind, ProjectFile(state), state.folder);
  EXPECT_EQ(TargetNames(kind, state.folder), (QStringList{"Earlier", "Doc 2", "Doc 3"}));
  EXPECT_EQ(StoredMarks(ProjectFile(state)), std::vector<bool>(4, true));
  EXPECT_FALSE(QFileInfo::exists(state.folder + QStringLiteral("/.quorvant-exported")));
  const QString ledger = state.folder + QStringLiteral("/.quorvant-exported.db");
  ASSERT_TRUE(QFileInfo(ledger).isFile()) << "the other project's documents are still held";
  const qint64 ledgerBytes = QFileInfo(ledger).size();

  // A new document of the batch: the next export reads a small part of the ledger (of 200,000 documents), not what
  // it holds.
  {
    const ExportTest::CChildBatch again = ExportTest::OpenFirstBatch(ProjectFile(state));
    const Qel::CPtr<IDocument> added = again.batch->GetDocuments()->AddNew("Doc 4");
    added->SetTemplate(again.documents[0]->GetTemplate().Get(), 0, 0);
    again.workspace->CloseProject();
  }
  const qint64 before = BytesRead();
  ExportUnmarked(kind, ProjectFile(state), state.folder);
  const qint64 read = BytesRead() - before;
  EXPECT_LT(read, ledgerBytes / 10) << read << " bytes read beside a ledger of " << ledgerBytes;
  EXPECT_EQ(TargetNames(kind, state.folder).size(), 4) << "Doc 4 holds no name";
  EXPECT_LE(QFileInfo(ledger).size(), ledgerBytes) << "the ledger grew";
}

// The child of the tests below: exports the documents not marked yet as ExportUnmarked does, and ends.
TEST(ExportChild, DISABLED_ExportsTheUnmarkedDocuments) {
  const QStringList args = qEnvironmentVariable("QV_EXPORT_KILL_CHILD").split('|');
  ASSERT_EQ(args.size(), 3);
  RegisterEngineClasses();
  RegisterExportClasses();
  try {
    ExportUnmarked(TargetNamed(args[0]), args[1], args[2]);
  } catch (const Qel::CException& e) {
    std::fprintf(stderr, "refused: %s\n", e.what());
    std::_Exit(3);
  }
  std::_Exit(0);
}

// Every instant of a run: the child is stopped at each of its calls into the target's folder and into the project's
// in turn, and what they hold there (what a kill there leaves; a sync and the like give the same state as the call
// before, and are looked at once) is taken; from each, the next export gives every document once. Where the run's
// file goes in place (a rename) or its database transaction ends, the child is really killed too, and the next
// export runs where it left off.
class ExportKills : public testing::TestWithParam<const char*> {};

TEST_P(ExportKills, AtEachWriteAndRenameOfTheRunTheNextExportWritesEveryDocumentOnce) {
  const CTargetKind& kind = TargetNamed(QString::fromLatin1(GetParam()));
  // In memory where the system has it: the runs sync every step, and what a kill leaves does not depend on the disk.
  QTemporaryDir memory(QStringLiteral("/dev/shm/quorvant-kills-XXXXXX"));
  const QString root = memory.isValid() ? memory.path() : QvTest::NewTempDir();
  const CState pristine = Prepare(kind, root + QStringLiteral("/pristine"));
  ASSERT_EQ(TargetNames(kind, pristine.folder), QStringList{"Earlier"});

  // One run, looked at each call in turn.
  const CState run{root + QStringLiteral("/run/project"), root + QStringLiteral("/run/target")};
  CopyFolder(pristine.project, run.project);
  CopyFolder(pristine.folder, run.folder);
  std::vector<std::pair<QString, CState>> states;
  std::map<QByteArray, int> seen;
  QStringList names;
  const auto traced =
      TraceChild("ExportChild.DISABLED_ExportsTheUnmarkedDocuments",
                 {QStringLiteral("QV_EXPORT_KILL_CHILD=%1|%2|%3").arg(kind.name, ProjectFile(run), run.folder)},
                 {run.folder, run.project}, [&](int number, const QString& call) {
                   names << call;
                   const QByteArray digest = Digest(run.folder) + Digest(run.project);
                   if (!seen.emplace(digest, number).second) return false;
                   const QString at = root + QStringLiteral("/at-%1").arg(number);
                   CState state{at + QStringLiteral("/project"), at + QStringLiteral("/target")};
                   CopyFolder(run.project, state.project);
                   CopyFolder(run.folder, state.folder);
                   states.emplace_back(QStringLiteral("before call %1: %2").arg(number).arg(call), state);
                   return false;
                 });
  if (!traced) GTEST_SKIP() << "this system does not let a test trace its child (ptrace, seccomp)";
  ASSERT_TRUE(traced->exited) << "the run did not end by itself";
  ASSERT_EQ(traced->exitCode, 0);
  // The run wrote its file (or rows), renamed it in place and kept its record: far more calls than that.
  EXPECT_GE(traced->calls, 6) << names.join('\n').toStdString();
  if (qEnvironmentVariableIsSet("QV_TEST_SHOW_CALLS")) std::fprintf(stderr, "%s\n", qPrintable(names.join('\n')));
  EXPECT_TRUE(names.filter(QRegularExpression("^(rename|renameat|renameat2) target/")).size() >=
              (kind.format < 0 ? 0 : 1))
      << names.join('\n').toStdString();
  ExpectExportedOnceAfter(kind, run, QStringLiteral("the run that ended"));

  // The instant the issue was about is among them: the target holds the run's documents, none is marked yet.
  bool inPlaceUnmarked = false;
  for (const auto& [where, state] : states) {
    if (!inPlaceUnmarked && TargetNames(kind, state.folder).size() == 4 &&
        StoredMarks(ProjectFile(state)) == std::vector<bool>{true, false, false, false})
      inPlaceUnmarked = true;
    ExpectExportedOnceAfter(kind, state, where);
  }
  EXPECT_TRUE(inPlaceUnmarked) << names.join('\n').toStdString();

  // Killed for real where the run's file goes in place (a rename), or its database transaction ends (its journal
  // goes): the next export runs where the killed one left off.
  for (int i = 0; i < names.size(); ++i) {
    if (!names[i].startsWith("rename") && names[i] != QLatin1String("unlink target/target.sqlite-journal")) continue;
    const QString at = root + QStringLiteral("/killed-%1").arg(i + 1);
    const CState killed{at + QStringLiteral("/project"), at + QStringLiteral("/target")};
    CopyFolder(pristine.project, killed.project);
    CopyFolder(pristine.folder, killed.folder);
    const auto result =
        TraceChild("ExportChild.DISABLED_ExportsTheUnmarkedDocuments",
                   {QStringLiteral("QV_EXPORT_KILL_CHILD=%1|%2|%3").arg(kind.name, ProjectFile(killed), killed.folder)},
                   {killed.folder, killed.project}, [&](int number, const QString&) { return number == i + 1; });
    ASSERT_TRUE(result && result->killed) << names[i].toStdString();
    ExpectExportedOnceAfter(kind, killed, QStringLiteral("killed at call %1: %2").arg(i + 1).arg(names[i]));
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, ExportKills, testing::Values("csv", "dbf", "txt", "xml", "sqlite", "named"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace QV_FILE_NS
