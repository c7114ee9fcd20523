// The explorer frame's event source: order of listeners, vetoes, re-entrant sending, errors of a listener.

#include "FrameBase/ExplorerFrameEvents.h"
#include "TestSupport.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {
// Writes each call to a log shared by all listeners of a test, so one list shows their order. The
// log is held by reference and must outlive the listeners.
class CListener : public IExplorerFrameEvents {
public:
  CListener(QString name, QStringList& log) : m_name(std::move(name)), m_log(log) {}
  void OnShowObject(Qel::IObject*) override {
    m_log << m_name;
    // The name is logged before the hook runs, so entries from a nested sending come after it.
    if (onShow) onShow();
  }
  void OnCanReleaseObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>&, bool* answer) override {
    // The sign is the answer as it arrived, before this listener's own veto. A veto only turns the
    // answer to false; it is never set back to true.
    m_log << m_name + (*answer ? "+" : "-");
    if (veto) *answer = false;
  }
  bool veto = false;
  std::function<void()> onShow;

private:
  QString m_name;
  QStringList& m_log;
};
}  // namespace

TEST(ExplorerFrameEvents, ListenersInDescendingPriorityThenSubscriptionOrder) {
  QStringList log;
  CListener l1("L1", log), l2("L2", log), l3("L3", log), l4("L4", log);
  CExplorerFrameEventSource source;
  // Advise returns the position taken. L1 gets 0, L2 with priority 5 goes before it at 0, L3 goes
  // behind L1 at 2, and L4 goes behind L2 at 1.
  EXPECT_EQ(source.Advise(&l1, 0), 0);
  EXPECT_EQ(source.Advise(&l2, 5), 0);
  EXPECT_EQ(source.Advise(&l3, 0), 2);
  EXPECT_EQ(source.Advise(&l4, 5), 1);
  source.SendShowObject(nullptr);
  EXPECT_EQ(log, QStringList({"L2", "L4", "L1", "L3"}));
  // A listener may subscribe once, even if the second priority differs.
  EXPECT_THROW(source.Advise(&l1, 7), Qel::CInternalError);
  // Unadvise returns the position the listener had, or -1 if it was not subscribed. With L2 gone
  // the list is L4, L1, L3, which gives the 2, 1 and 0 below.
  EXPECT_EQ(source.Unadvise(&l2), 0);
  EXPECT_EQ(source.Unadvise(&l2), -1);
  ASSERT_EQ(source.GetCount(), 3);
  EXPECT_EQ(source.GetAt(0), &l4);
  EXPECT_EQ(source.Unadvise(&l3), 2);
  EXPECT_EQ(source.Unadvise(&l1), 1);
  EXPECT_EQ(source.Unadvise(&l4), 0);
  EXPECT_EQ(source.GetCount(), 0);
}

TEST(ExplorerFrameEvents, OneVetoRefusesAndEveryListenerIsAsked) {
  QStringList log;
  CListener l1("L1", log), l2("L2", log), l3("L3", log);
  CExplorerFrameEventSource source;
  source.Advise(&l1, 0);
  source.Advise(&l2, 0);
  source.Advise(&l3, 0);
  EXPECT_TRUE(source.QueryCanReleaseObjects({}));
  l2.veto = true;
  log.clear();
  EXPECT_FALSE(source.QueryCanReleaseObjects({}));
  // Later listeners see the answer as the earlier ones left it.
  EXPECT_EQ(log, QStringList({"L1+", "L2+", "L3-"}));
  // The veto covers releasing only; CListener does not override the question about modifying.
  EXPECT_TRUE(source.QueryCanModifyObjects({}));
}

TEST(ExplorerFrameEvents, ResendingFromAListenerIsAnInternalErrorAndTheSourceRecovers) {
  QStringList log;
  CListener l1("L1", log), l2("L2", log);
  CExplorerFrameEventSource source;
  source.Advise(&l1, 0);
  l1.onShow = [&] { source.SendShowObject(nullptr); };
  // The error of the inner call leaves through the listener and the outer call. The sendings below
  // work only if the mark of a running event is cleared on that path too.
  EXPECT_THROW(source.SendShowObject(nullptr), Qel::CInternalError);
  // Another event may be sent from a listener, and the first one can be sent again afterwards.
  l1.onShow = [&] { EXPECT_TRUE(source.QueryCanReleaseObjects({})); };
  log.clear();
  source.SendShowObject(nullptr);
  EXPECT_EQ(log, QStringList({"L1", "L1+"}));
  // A listener subscribing during the sending hears the same event.
  l1.onShow = [&] { source.Advise(&l2, 0); };
  log.clear();
  source.SendShowObject(nullptr);
  EXPECT_EQ(log, QStringList({"L1", "L2"}));
}

TEST(ExplorerFrameEvents, AListenersErrorIsReportedAndEndsTheSending) {
  QvTest::CScriptedMessages messages;
  QStringList log;
  CListener l1("L1", log), l2("L2", log);
  CExplorerFrameEventSource source;
  source.Advise(&l1, 1);
  source.Advise(&l2, 0);
  l1.onShow = [] { throw Qel::CError("ERR_BAD_ARCHIVE"); };
  // Unlike the internal error of a repeated sending, this one does not reach the sender: it
  // becomes a single message, and L2, next in order, is not called.
  source.SendShowObject(nullptr);
  EXPECT_EQ(log, QStringList({"L1"}));
  EXPECT_EQ(messages.Records().size(), 1u);
}

}  // namespace QV_FILE_NS
