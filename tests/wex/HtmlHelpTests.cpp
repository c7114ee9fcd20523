// The help object: pages of the folder named by the help file, handed to the launcher; missing pages and a
// refusing launcher are told apart; the newest help object is the current one.

#include "TestSupport.h"
#include "WexHtmlHelp.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

using Wex::CHtmlHelp;

// Checks that help requests turn into the right page addresses, using a fresh temporary folder and
// a launcher that records addresses instead of opening them. A request for contents, topic or
// keyword is resolved to a page below the help folder, and only a page that exists is handed to
// the launcher, whose answer decides the result. Tests write just the pages they want found. The
// launcher is shared by all help objects, so the fixture swaps it in at set-up and puts the former
// one back afterwards. The last test does without the fixture, whose own help object would also be
// a candidate for the current one.
void WritePage(const QString& path) {
  // Opening a file for writing does not create its folders, so a page such as
  // Tutorial/tutorial_all.html needs them made first.
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  // A failed assertion leaves only this helper; the calling test runs on with the failure
  // recorded.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<html></html>");
}

class HtmlHelp : public ::testing::Test {
protected:
  void SetUp() override {
    m_dir = QvTest::NewTempDir();
    // The function captures the fixture, so it must not stay installed once the fixture is gone;
    // TearDown sees to that.
    m_previous = CHtmlHelp::SetLauncher([this](const QUrl& url) {
      m_opened.push_back(url);
      return m_launcherAnswer;
    });
    // The help file itself is not created here: its path is only used to derive the folder.
    m_help.SetHelpFile(QDir(m_dir).filePath("QuorvantStandAlone1.chm"));
  }
  void TearDown() override { CHtmlHelp::SetLauncher(m_previous); }
  QString Folder() const { return QDir(m_dir).filePath("QuorvantStandAlone1"); }

  QString m_dir;
  CHtmlHelp m_help;
  std::vector<QUrl> m_opened;
  bool m_launcherAnswer = true;
  CHtmlHelp::TLauncher m_previous;
};

TEST_F(HtmlHelp, FolderIsTheHelpFileWithoutItsExtension) {
  EXPECT_EQ(m_help.GetHelpFolder().Q(), Folder());
  // Only the last extension is cut, so the dot in ".v2" survives.
  m_help.SetHelpFile("/opt/quorvant/bin/QuorvantDistributed.v2.chm");
  EXPECT_EQ(m_help.GetHelpFolder().Q(), "/opt/quorvant/bin/QuorvantDistributed.v2");
}

TEST_F(HtmlHelp, OpensContentsTopicAndKeywordPages) {
  WritePage(Folder() + "/index.html");
  WritePage(Folder() + "/Tutorial/tutorial_all.html");

  EXPECT_EQ(m_help.DisplayContents(nullptr), CHtmlHelp::HDR_Opened);
  EXPECT_EQ(m_help.DisplayTopic(nullptr, "Tutorial/tutorial_all"), CHtmlHelp::HDR_Opened);
  // The contents are not the index: without an index page a keyword opens nothing.
  EXPECT_EQ(m_help.DisplayKeyword(nullptr, "Wex"), CHtmlHelp::HDR_PageMissing);
  // The page that was looked for is remembered even when it is missing, so a caller can name it.
  EXPECT_EQ(m_help.GetLastPage().Q(), Folder() + "/keywords.html");
  WritePage(Folder() + "/keywords.html");
  EXPECT_EQ(m_help.DisplayKeyword(nullptr, "a b&c=d/é"), CHtmlHelp::HDR_Opened);

  // Four requests were made, but the one with the missing page never reached the launcher.
  ASSERT_EQ(m_opened.size(), 3u);
  EXPECT_EQ(m_opened[0], QUrl::fromLocalFile(Folder() + "/index.html"));
  EXPECT_EQ(m_opened[1], QUrl::fromLocalFile(Folder() + "/Tutorial/tutorial_all.html"));
  EXPECT_EQ(m_opened[2].toLocalFile(), Folder() + "/keywords.html");
  // The space, "&", "=" and "/" are escaped, as a bare "&" would end the value early; é becomes
  // its two UTF-8 bytes C3 A9.
  EXPECT_EQ(m_opened[2].query(QUrl::FullyEncoded), "q=a%20b%26c%3Dd%2F%C3%A9");
}

TEST_F(HtmlHelp, MissingPageOpensNothingAndNamesThePage) {
  struct Case {
    const char* name;
    std::function<CHtmlHelp::TDisplayResult()> display;
    QString page;
  };
  const Case cases[] = {
      {"contents", [&] { return m_help.DisplayContents(nullptr); }, Folder() + "/index.html"},
      {"keyword", [&] { return m_help.DisplayKeyword(nullptr, "Wex"); }, Folder() + "/keywords.html"},
      {"topic", [&] { return m_help.DisplayTopic(nullptr, "Tutorial/tutorial_all"); },
       Folder() + "/Tutorial/tutorial_all.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.display(), CHtmlHelp::HDR_PageMissing);
    EXPECT_EQ(m_help.GetLastPage().Q(), c.page);
  }
  EXPECT_TRUE(m_opened.empty());
}

TEST_F(HtmlHelp, RefusingLauncherIsNotTakenForSuccess) {
  WritePage(Folder() + "/index.html");
  m_launcherAnswer = false;
  EXPECT_EQ(m_help.DisplayContents(nullptr), CHtmlHelp::HDR_NotLaunched);
  // The launcher was asked once, which sets a refusal apart from a missing page, where it is not
  // asked at all.
  EXPECT_EQ(m_opened.size(), 1u);
}

TEST(HtmlHelpCurrent, NewestLivingObjectIsCurrent) {
  // A help object may already exist outside this test, so the end compares with this one rather
  // than with null.
  CHtmlHelp* before = CHtmlHelp::GetCurrentHelp();
  {
    CHtmlHelp first;
    EXPECT_EQ(CHtmlHelp::GetCurrentHelp(), &first);
    auto second = std::make_unique<CHtmlHelp>();
    auto third = std::make_unique<CHtmlHelp>();
    EXPECT_EQ(CHtmlHelp::GetCurrentHelp(), third.get());
    // Removing an object that is not the newest must leave the current one alone, and must also
    // take it out of the succession: after the third, the first follows.
    second.reset();
    EXPECT_EQ(CHtmlHelp::GetCurrentHelp(), third.get());
    third.reset();
    EXPECT_EQ(CHtmlHelp::GetCurrentHelp(), &first);
  }
  EXPECT_EQ(CHtmlHelp::GetCurrentHelp(), before);
}

}  // namespace

}  // namespace QV_FILE_NS
