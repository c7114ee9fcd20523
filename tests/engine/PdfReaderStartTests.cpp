// A PDF reader whose program cannot be started is told of as such, naming the program and the system's reason, and
// apart from a reader that started and ended: the import of a real process (the import child, copied into a folder of
// its own) with its reader's program missing, not executable or no program at all, and with the real reader.

#include "EngineTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

constexpr const char* kReader = "quorvant-pdf-reader";

struct CReaderCase {
  const char* name;
  // What lies beside the program under the reader's name: "" nothing, "reader" the real reader, else the bytes of a
  // file.
  QByteArray planted;
  QFile::Permissions permissions;
  // Words of the one error told (none when empty), and the system's reason for a program that could not be started,
  // told with the program's path.
  QStringList said;
  int reason;
};

const QFile::Permissions kRunnable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                     QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
const QFile::Permissions kPlain = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

void PrintTo(const CReaderCase& c, std::ostream* out) { *out << c.name; }

class PdfReaderStart : public testing::TestWithParam<CReaderCase> {};

// The lines the import child printed until it ended.
QStringList RunImport(const QString& program, const QString& pdf) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(program, {"foreground", QvTest::NewTempDir(), pdf});
  EXPECT_TRUE(child.waitForStarted(30000)) << child.errorString().toStdString();
  EXPECT_TRUE(child.waitForFinished(300000)) << "the import did not end";
  QStringList lines;
  for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
    if (!line.isEmpty()) lines << QString::fromLocal8Bit(line);
  return lines;
}

TEST_P(PdfReaderStart, IsToldOfAsThePdfReaderItTriedToStart) {
  const CReaderCase& c = GetParam();
  // A folder of the program's own, as an installed tree has it, whose libexec holds no reader.
  const QString root = QvTest::NewTempDir();
  const QString bin = root + "/bin";
  ASSERT_TRUE(QDir().mkpath(bin));
  const QString program = bin + "/engine_import_child";
  ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/" QV_IMPORT_CHILD, program));
  ASSERT_TRUE(QFile::copy(QvTest::RuntimeDir() + "/quorvant-resources.rcc", bin + "/quorvant-resources.rcc"));
  const QString reader = bin + "/" + kReader;
  if (c.planted == "reader") {
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/" + kReader, reader));
  } else if (!c.planted.isEmpty()) {
    QFile file(reader);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(c.planted), c.planted.size());
    file.close();
    ASSERT_TRUE(file.setPermissions(c.permissions));
  }
  const QString pdf = QvTest::NewTempDir() + "/letter.pdf";
  {
    QPdfWriter writer(pdf);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A6));
    QPainter painter(&writer);
    painter.drawText(QRect(20, 20, 200, 200), Qt::AlignCenter, QStringLiteral("1"));
  }

  const QStringList lines = RunImport(program, pdf);
  QStringList errors;
  for (const QString& line : lines)
    if (line.startsWith("error ")) errors << line;
  ASSERT_EQ(lines.value(lines.size() - 1), "finished") << lines.join('\n').toStdString();
  if (c.said.isEmpty()) {
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("done letter")) << lines.join('\n').toStdString();
    return;
  }
  ASSERT_EQ(errors.size(), 1) << lines.join('\n').toStdString();
  EXPECT_FALSE(lines.contains("done letter"));
  const QString& error = errors.front();
  for (const QString& words : c.said) EXPECT_TRUE(error.contains(words)) << error.toStdString();
  if (c.reason == 0) return;
  // Where it looked: beside the program, or, with nothing there, in the tree's libexec folder.
  const QString named = c.planted.isEmpty() ? "\"" + root + "/" : "\"" + reader + "\"";
  EXPECT_TRUE(error.contains(named) && error.contains(kReader)) << error.toStdString();
  EXPECT_TRUE(error.contains("(" + QString::fromLocal8Bit(std::strerror(c.reason)) + ")")) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Readers, PdfReaderStart,
    testing::Values(
        CReaderCase{"Missing", "", {}, {"cannot be started"}, ENOENT},
        CReaderCase{"NotExecutable", "not to be run\n", kPlain, {"cannot be started"}, EACCES},
        CReaderCase{"NoProgram", "neither a program nor a script\n", kRunnable, {"cannot be started"}, ENOEXEC},
        CReaderCase{"ItsInterpreterMissing", "#!/nonexistent/interpreter\n", kRunnable, {"cannot be started"}, ENOENT},
        // Started, and ended at once with the code the system gives a program it could not run: a reader that ended,
        // told with the file it was opening.
        CReaderCase{"StartedAndEnded",
                    "#!/bin/sh\nexit 127\n",
                    kRunnable,
                    {"ended while it opened", "letter.pdf", "(exit code 127)"},
                    0},
        CReaderCase{"TheReader", "reader", {}, {}, 0}),
    [](const testing::TestParamInfo<CReaderCase>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace QV_FILE_NS
