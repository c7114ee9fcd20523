// The explorer frame base over a real project: its views hear the frame's events, can refuse, and hand their
// selection to the frame.

#include "EngineObjects.h"
#include "Explorer/Base/ExplorerFrame.h"
#include "TestSupport.h"

#include <QStringList>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// A view window of the frame that listens to it and answers the selection question with its own objects.
class CListeningView : public Wex::CWindow, public IExplorerFrameEvents {
  WEX_DECLARE_MESSAGE_MAP()
public:
  // The window deletes itself when it is destroyed, so the frame below keeps plain pointers to its
  // views. The log is held by reference and must outlive them.
  CListeningView(QStringList& log, QString name) : m_log(log), m_name(std::move(name)) { SetDeleteOnDestroy(true); }
  void OnShowObject(Qel::IObject* object) override { m_log << m_name + " show"; }
  void OnCanReleaseObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects, bool* answer) override {
    m_log << QString("%1 release %2").arg(m_name).arg(objects.GetSize());
    // Writes only a refusal and never sets the answer to true, so a view that does not mind cannot
    // overrule one that holds the objects, whatever the order they are asked in.
    if (holds) *answer = false;
  }
  // The caller passes its list of groups through lParam, and the view appends to it: the selection
  // first, if there is one, then a group with the root alone. With nothing selected the root is
  // the only group.
  Wex::LRESULT OnGetObjects(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
    auto* groups = reinterpret_cast<CObjectGroups*>(lParam);
    if (!selection.IsEmpty()) groups->push_back(std::make_unique<Qel::CArray<Qel::CPtr<Qel::IObject>>>(selection));
    groups->push_back(
        std::make_unique<Qel::CArray<Qel::CPtr<Qel::IObject>>>(Qel::CArray<Qel::CPtr<Qel::IObject>>{root}));
    return 0;
  }
  Wex::LRESULT OnClose(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
    m_log << m_name + " close";
    return 0;
  }
  bool holds = false;
  Qel::CArray<Qel::CPtr<Qel::IObject>> selection;
  Qel::CPtr<Qel::IObject> root;

private:
  QStringList& m_log;
  QString m_name;
};

WEX_MESSAGE_MAP(CListeningView, Wex::CWindow,
                {Wex::MapRegisteredMessage(WM_ORVYN_PELLOMAR8_GETOBJECTS, &CListeningView::OnGetObjects),
                 Wex::MapMessage(Wex::WM_CLOSE, &CListeningView::OnClose)})

class CTestExplorerFrame : public CExplorerFrame {
public:
  CTestExplorerFrame(Qel::IObject* root, QStringList& log) : CExplorerFrame(root), m_log(log) {
    // The ids 1 and 2 are the ones CreateView receives, and FindViewById is later asked for them.
    m_root.SetViews({1, 2}, 1, 1, 2);
  }
  ~CTestExplorerFrame() override {
    for (CListeningView* view : views) Unadvise(view);
  }
  // Gives the view its root and signs it up for the frame's events before its window is created.
  // Views are kept in the order of creation, and the tests rely on views[0] being V1 and views[1]
  // being V2.
  Wex::HWND CreateView(int viewId) override {
    auto* view = new CListeningView(m_log, QString("V%1").arg(viewId));
    view->root = GetRootObject();
    views.push_back(view);
    Advise(view, 0);
    return view->Create(GetSafeHwnd(), Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE, 0, Wex::UINT(viewId));
  }
  // Both views are always shown; the base answers only for views that exist.
  bool CanShowView(int) override { return true; }
  CViewLayoutNode* GetLayoutRoot() override { return &m_root; }
  std::vector<CListeningView*> views;

private:
  CViewLayoutNode m_root;
  QStringList& m_log;
};

class ExplorerFrame : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    m_project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    m_project->CreateProject(QvTest::NewTempDir(), "P", 0);
    m_batch = m_project->GetBatches()->AddNew("B");
  }
  void TearDown() override {
    // The batch belongs to the project, so its reference is released before the project closes.
    m_batch = nullptr;
    m_project->CloseProject();
  }
  Qel::CPtr<IProject> m_project;
  Qel::CPtr<IBatch> m_batch;
};

}  // namespace

TEST_F(ExplorerFrame, ViewsHearEventsAndOneHolderRefusesTheRelease) {
  QStringList log;
  QWidget host;
  auto* frame = new CTestExplorerFrame(m_project.Get(), log);
  // The frame is deleted by its own destruction, which is why the test ends with DestroyWindow and
  // no delete.
  frame->SetDeleteOnDestroy(true);
  // Before the window exists nothing is shown.
  frame->ShowObject(m_batch.Get());
  EXPECT_TRUE(log.isEmpty());
  ASSERT_TRUE(frame->CreateAndArrange(&host));
  ASSERT_EQ(frame->views.size(), 2u);
  frame->ShowObject(m_batch.Get());
  EXPECT_EQ(log, QStringList({"V1 show", "V2 show"}));
  log.clear();
  const Qel::CArray<Qel::CPtr<Qel::IObject>> objects{m_batch};
  EXPECT_TRUE(frame->QueryCanReleaseObjects(objects));
  frame->views[0]->holds = true;
  // V1 refuses and V2 does not, and the result is still false. V2 is asked all the same: two
  // queries to two views make the four entries checked below, each with a count of 1 for the
  // single batch.
  EXPECT_FALSE(frame->QueryCanReleaseObjects(objects));
  // The views do not override the question about modifying, so V1's hold has no bearing on it and
  // the log gets no entry.
  EXPECT_TRUE(frame->QueryCanModifyObjects(objects));
  EXPECT_EQ(log, QStringList({"V1 release 1", "V2 release 1", "V1 release 1", "V2 release 1"}));
  // A caption's close asks the view to close itself.
  log.clear();
  frame->OnCloseView(frame->FindViewById(2));
  // The view's close handler only writes to the log and destroys nothing, so the entry shows that
  // the request arrived at V2 alone.
  EXPECT_EQ(log, QStringList({"V2 close"}));
  frame->DestroyWindow();
}

TEST_F(ExplorerFrame, SelectedObjectsComeFromTheActiveViewWithTheRootLast) {
  QStringList log;
  QWidget host;
  auto* frame = new CTestExplorerFrame(m_project.Get(), log);
  frame->SetDeleteOnDestroy(true);
  ASSERT_TRUE(frame->CreateAndArrange(&host));
  CObjectGroups groups;
  frame->GetSelectedObjects(groups);
  // No view is active yet, so there is no one to ask and not even the root is returned.
  EXPECT_TRUE(groups.empty());
  frame->SetActiveView(frame->FindViewById(2));
  frame->views[1]->selection = {m_batch};
  frame->GetSelectedObjects(groups);
  // The selection of V2 makes the first group and its root the second. V1 is not asked, or its
  // root would add a third.
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ((*groups[0])[0].Get(), static_cast<Qel::IObject*>(m_batch.Get()));
  EXPECT_EQ((*groups[1])[0].Get(), static_cast<Qel::IObject*>(m_project.Get()));
  // Refresh waits for writers of the project and returns.
  EXPECT_TRUE(frame->OnCmdMsg(CExplorerFrame::ID_REFRESH, 0, nullptr));
  frame->DestroyWindow();
}

TEST_F(ExplorerFrame, ANullRootIsAnInternalError) {
  QStringList log;
  // The constructor itself throws, before any window is created, so there is nothing to destroy
  // here.
  EXPECT_THROW(CTestExplorerFrame(nullptr, log), Qel::CInternalError);
}

}  // namespace QV_FILE_NS
