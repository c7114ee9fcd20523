// A test area run as several ctest entries, each a share of the binary's tests (gtest's sharding): every test runs
// in one share, the summary counts it once, and a test that starts the binary again gets a whole run of the tests it
// names, not a share of them.

#include "TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

bool ShardChild() { return qEnvironmentVariableIsSet("QV_TEST_SHARD_CHILD"); }

// The tests of a run that the parent deals out over two shares; only EachTestRunsInOneShare starts them.
TEST(TestShardChild, First) {
  if (!ShardChild()) GTEST_SKIP() << "runs as the child of TestShard";
}

TEST(TestShardChild, Second) {
  if (!ShardChild()) GTEST_SKIP() << "runs as the child of TestShard";
}

TEST(TestShardChild, Third) {
  if (!ShardChild()) GTEST_SKIP() << "runs as the child of TestShard";
}

// What a test sees that starts the binary again for a child of its own: the child would inherit the variables.
TEST(TestShardChild, SeesNoShareOfItsOwn) {
  if (!ShardChild()) GTEST_SKIP() << "runs as the child of TestShard";
  EXPECT_FALSE(qEnvironmentVariableIsSet("GTEST_TOTAL_SHARDS")) << "a child of this test would run a share only";
  EXPECT_FALSE(qEnvironmentVariableIsSet("GTEST_SHARD_INDEX"));
}

TEST(TestShard, EachTestRunsInOneShareAndItsChildrenRunWhole) {
  const QString results = QvTest::NewTempDir(QStringLiteral("shares"));
  for (int index = 0; index < 2; ++index) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QV_TEST_SHARD_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("GTEST_TOTAL_SHARDS"), QStringLiteral("2"));
    env.insert(QStringLiteral("GTEST_SHARD_INDEX"), QString::number(index));
    env.insert(QStringLiteral("GTEST_OUTPUT"),
               QStringLiteral("xml:%1/qel_tests-%2-of-2.xml").arg(results).arg(index + 1));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=TestShardChild.*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // Two tests each: the share is a share, not the whole run again.
    EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ] 2 tests."))) << out.toStdString();
  }
  QProcess summary;
  summary.start(QStringLiteral(QV_SOURCE_DIR "/scripts/test-summary"), {results});
  ASSERT_TRUE(summary.waitForFinished(30000));
  EXPECT_EQ(QString::fromUtf8(summary.readAllStandardOutput()).trimmed().toStdString(),
            "tests: 4 passed, 0 failed, 0 skipped, 0 disabled");
}

}  // namespace

}  // namespace QV_FILE_NS
