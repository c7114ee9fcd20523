// scripts/test-summary: the count at the end of a test run, read from the result files gtest and ctest write.

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdlib>

namespace QvTest {
// TestSupport.cpp: where a child run of this binary whose tests are part of the run writes its results.
QString ChildResultOutput(const QString& tag);
}  // namespace QvTest

namespace QV_FILE_NS {

namespace {

bool SummaryChild() { return qEnvironmentVariableIsSet("QV_TEST_SUMMARY_CHILD"); }

// A run with one test of each outcome; only CountsAndNamesEveryTestOfARun starts it.
TEST(TestSummaryChild, Passes) {
  if (!SummaryChild()) GTEST_SKIP() << "runs as the child of TestSummary";
}

TEST(TestSummaryChild, Fails) {
  if (!SummaryChild()) GTEST_SKIP() << "runs as the child of TestSummary";
  ADD_FAILURE() << "the second line";
}

TEST(TestSummaryChild, Skips) {
  GTEST_SKIP() << (SummaryChild() ? "no scanner here" : "runs as the child of TestSummary");
}

TEST(TestSummaryChild, DISABLED_WaitsForAFix) {}

// A test that runs others in a child of its own and fails when they do, as the server tests run theirs inside a
// throw-away cluster: QV_TEST_SUMMARY_RUN names the child's tests, QV_TEST_SUMMARY_FAULT a failure of its own. Only
// ATestRunInAChildCountsOnceUnderTheTestThatFailed starts it.
TEST(TestSummaryRunnerChild, RunsTestsInAChild) {
  const QString filter = qEnvironmentVariable("QV_TEST_SUMMARY_RUN");
  if (filter.isEmpty()) GTEST_SKIP() << "runs as the child of TestSummary";
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("QV_TEST_SUMMARY_RUN"));
  env.insert(QStringLiteral("QV_TEST_SUMMARY_CHILD"), QStringLiteral("1"));
  env.insert(QStringLiteral("GTEST_OUTPUT"), QvTest::ChildResultOutput(QStringLiteral("child")));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString out = QString::fromLocal8Bit(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  // Its own failure quotes a result file, as a runner quoting what its child wrote does: quoted, it is no test.
  if (qEnvironmentVariableIsSet("QV_TEST_SUMMARY_FAULT"))
    ADD_FAILURE() << "the cluster did not stop\n    <testcase name=\"Quoted\" status=\"run\" classname=\"Quote\">\n"
                     "      <failure message=\"quoted\" type=\"\">\n"
                     "      <property name=\"child_results_9\" value=\"qel_tests.xml\"/>";
}

// Ends its run before gtest writes the results, as a child killed at its time limit does.
TEST(TestSummaryRunnerChild, EndsBeforeItsResults) {
  if (!qEnvironmentVariableIsSet("QV_TEST_SUMMARY_CRASH")) GTEST_SKIP() << "runs as the child of TestSummary";
  std::_Exit(3);
}

QString Summary(const QString& folder) {
  QProcess summary;
  summary.start(QStringLiteral(QV_SOURCE_DIR "/scripts/test-summary"), {folder});
  if (!summary.waitForFinished(30000)) return QStringLiteral("test-summary did not end");
  return QString::fromUtf8(summary.readAllStandardOutput() + summary.readAllStandardError());
}

// The two files ctest leaves in a run's results folder: the entries it ran, and what became of each.
void WriteCtestRun(const QString& folder, const QString& entriesJson, const QByteArray& junitXml) {
  QFile entries(folder + QStringLiteral("/ctest-entries.json"));
  ASSERT_TRUE(entries.open(QIODevice::WriteOnly));
  entries.write(entriesJson.toUtf8());
  QFile junit(folder + QStringLiteral("/ctest.junit"));
  ASSERT_TRUE(junit.open(QIODevice::WriteOnly));
  junit.write(junitXml);
}

// Every test of the run once, by what became of it: the failed ones with their place and first line, the skipped ones
// with their reason, the disabled ones by name; ctest entries it never ran for being disabled are among those.
TEST(TestSummary, CountsAndNamesEveryTestOfARun) {
  const QString results = QvTest::NewTempDir(QStringLiteral("results"));
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QV_TEST_SUMMARY_CHILD"), QStringLiteral("1"));
  env.insert(QStringLiteral("GTEST_OUTPUT"), QStringLiteral("xml:%1/qel_tests.xml").arg(results));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=TestSummaryChild.*")});
  ASSERT_TRUE(child.waitForFinished(60000));
  ASSERT_EQ(child.exitCode(), 1) << child.readAll().toStdString();

  const QStringList lines = Summary(results).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
  EXPECT_TRUE(lines[0].startsWith(u"  failed: TestSummaryChild.Fails (") && lines[0].endsWith(u": Failed)"))
      << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith(u"  skipped: TestSummaryChild.Skips (") && lines[1].endsWith(u": no scanner here)"))
      << lines[1].toStdString();
  EXPECT_EQ(lines[2].toStdString(), "  disabled: TestSummaryChild.DISABLED_WaitsForAFix");
  EXPECT_EQ(lines[3].toStdString(), "tests: 1 passed, 1 failed, 1 skipped, 1 disabled");

  // ctest's own file lists every entry; those that ran are in the gtest files already and count once.
  QFile junit(results + QStringLiteral("/ctest.junit"));
  ASSERT_TRUE(junit.open(QIODevice::WriteOnly));
  junit.write(R"xml(<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)"
	tests="3"
	failures="1"
	disabled="1"
	skipped="0"
	>
	<testcase name="qel" classname="qel" time="1.5" status="fail">
		<failure message="Failed"/>
		<system-out></system-out>
	</testcase>
	<testcase name="scan/HotFolder.Overflow" classname="scan/HotFolder.Overflow" time="0" status="disabled">
		<skipped message="Disabled"/>
		<system-out>Disabled</system-out>
	</testcase>
</testsuite>
)xml");
  junit.close();
  const QStringList withCtest = Summary(results).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(withCtest.size(), 5) << withCtest.join(u'\n').toStdString();
  EXPECT_EQ(withCtest[3].toStdString(), "  disabled: scan/HotFolder.Overflow");
  EXPECT_EQ(withCtest[4].toStdString(), "tests: 1 passed, 1 failed, 1 skipped, 2 disabled");
}

// An entry killed at its time limit leaves no gtest file (gtest writes it at its end): every test it holds counts as
// failed, found by asking its binary for its list; an entry of another program (a corpus replay) counts as one test.
TEST(TestSummary, AnEntryKilledOrTimedOutCountsEveryTestItHolds) {
  const QString results = QvTest::NewTempDir(QStringLiteral("killed-results"));
  WriteCtestRun(results,
                QStringLiteral(R"json({"kind": "ctestInfo", "tests": [
  {"name": "qel", "command": ["%1", "--gtest_brief=1", "--gtest_filter=TestSummaryChild.*"], "properties": []},
  {"name": "fuzz/image", "command": ["/bin/false", "corpus"], "properties": []},
  {"name": "fuzz/pdf", "command": ["/bin/true", "corpus"], "properties": []}
]})json")
                    .arg(QCoreApplication::applicationFilePath()),
                R"xml(<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)" tests="3" failures="2" disabled="0" skipped="0">
	<testcase name="qel" classname="qel" time="900.1" status="fail">
		<failure message="Timeout"/>
		<system-out></system-out>
	</testcase>
	<testcase name="fuzz/image" classname="fuzz/image" time="0.1" status="fail">
		<failure message="Failed"/>
		<system-out></system-out>
	</testcase>
	<testcase name="fuzz/pdf" classname="fuzz/pdf" time="0.1" status="run">
		<system-out></system-out>
	</testcase>
</testsuite>
)xml");
  const QStringList lines = Summary(results).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 6) << lines.join(u'\n').toStdString();
  EXPECT_EQ(lines[0].toStdString(),
            "  failed: TestSummaryChild.Passes (its entry qel ended without its results (Timeout))");
  EXPECT_TRUE(lines[1].startsWith(u"  failed: TestSummaryChild.Fails (its entry qel")) << lines[1].toStdString();
  EXPECT_TRUE(lines[2].startsWith(u"  failed: TestSummaryChild.Skips (its entry qel")) << lines[2].toStdString();
  EXPECT_EQ(lines[3].toStdString(), "  failed: fuzz/image (Failed)");
  EXPECT_EQ(lines[4].toStdString(), "  disabled: TestSummaryChild.DISABLED_WaitsForAFix");
  EXPECT_EQ(lines[5].toStdString(), "tests: 1 passed, 4 failed, 0 skipped, 1 disabled");
}

// A killed entry that ran a share of its binary's tests counts only that share: gtest deals the runnable tests out in
// turn, and the list its binary gives ignores the sharing.
TEST(TestSummary, AKilledShareCountsOnlyTheTestsItWasDealt) {
  const QString results = QvTest::NewTempDir(QStringLiteral("killed-share"));
  WriteCtestRun(results,
                QStringLiteral(R"json({"kind": "ctestInfo", "tests": [
  {"name": "qel/2-of-2", "command": ["%1", "--gtest_brief=1", "--gtest_filter=TestSummaryChild.*"],
   "properties": [{"name": "ENVIRONMENT", "value": ["GTEST_TOTAL_SHARDS=2", "GTEST_SHARD_INDEX=1"]}]}
]})json")
                    .arg(QCoreApplication::applicationFilePath()),
                R"xml(<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)" tests="1" failures="1" disabled="0" skipped="0">
	<testcase name="qel/2-of-2" classname="qel/2-of-2" time="900.1" status="fail">
		<failure message="Timeout"/>
		<system-out></system-out>
	</testcase>
</testsuite>
)xml");
  const QStringList lines = Summary(results).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
  EXPECT_EQ(lines[0].toStdString(),
            "  failed: TestSummaryChild.Fails (its entry qel/2-of-2 ended without its results (Timeout))");
  EXPECT_EQ(lines[1].toStdString(), "tests: 0 passed, 1 failed, 0 skipped, 0 disabled");
}

// A test that ran others in a child of its own stands for them: each of their failures is counted once, under the
// test that failed, and the running test, which failed with them, is not counted beside it; it counts only when it
// failed on its own, or when the child left no results (killed before its end).
TEST(TestSummary, ATestRunInAChildCountsOnceUnderTheTestThatFailed) {
  struct Case {
    const char* what;
    const char* run;  // the child's tests
    bool fault;       // the running test fails on its own too
    bool crash;       // the child ends before writing its results
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"a failure in the child",
       "TestSummaryChild.Passes:TestSummaryChild.Fails:TestSummaryChild.Skips",
       false,
       false,
       {"  failed: TestSummaryChild.Fails (", "  skipped: TestSummaryChild.Skips (",
        "tests: 1 passed, 1 failed, 1 skipped, 0 disabled"}},
      {"every test of the child passed",
       "TestSummaryChild.Passes",
       false,
       false,
       {"tests: 1 passed, 0 failed, 0 skipped, 0 disabled"}},
      {"a fault of the running test's own",
       "TestSummaryChild.Passes",
       true,
       false,
       {"  failed: TestSummaryRunnerChild.RunsTestsInAChild (", "tests: 1 passed, 1 failed, 0 skipped, 0 disabled"}},
      {"a child that left no results",
       "TestSummaryChild.Passes:TestSummaryRunnerChild.EndsBeforeItsResults",
       false,
       true,
       {"  failed: TestSummaryRunnerChild.RunsTestsInAChild (", "tests: 0 passed, 1 failed, 0 skipped, 0 disabled"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString results = QvTest::NewTempDir();
    QProcess runner;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QV_TEST_SUMMARY_RUN"), QString::fromLatin1(c.run));
    if (c.fault) env.insert(QStringLiteral("QV_TEST_SUMMARY_FAULT"), QStringLiteral("1"));
    if (c.crash) env.insert(QStringLiteral("QV_TEST_SUMMARY_CRASH"), QStringLiteral("1"));
    env.insert(QStringLiteral("GTEST_OUTPUT"), QStringLiteral("xml:%1/").arg(results));
    runner.setProcessEnvironment(env);
    runner.setProcessChannelMode(QProcess::MergedChannels);
    runner.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=TestSummaryRunnerChild.RunsTestsInAChild")});
    ASSERT_TRUE(runner.waitForFinished(120000));
    // Its result file and, but for the crash, the child's beside it.
    ASSERT_EQ(QDir(results).entryList({QStringLiteral("*.xml")}).size(), c.crash ? 1 : 2)
        << QString::fromLocal8Bit(runner.readAll()).toStdString();
    const QStringList lines = Summary(results).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(size_t(lines.size()), c.lines.size()) << lines.join(u'\n').toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i)
      EXPECT_TRUE(lines[i].startsWith(QString::fromStdString(c.lines[size_t(i)]))) << lines[i].toStdString();
  }
}

}  // namespace

}  // namespace QV_FILE_NS
