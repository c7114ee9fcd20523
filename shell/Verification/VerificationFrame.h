#pragma once
// The panes of verification: the group verification view, the field verification panes and the context of the
// verified object. It decides which panes the current mode shows, keeps their arrangement in the settings, carries
// the context zoom, answers the status panes of its host and asks whether results are to be saved on closing.
// Both hosts (the verification window and the main window's work area) create it over their session.

#include "EngineVerification.h"
#include "FrameBase/MoveabledViewFrame.h"

#include <functional>

class CVerificationSession;
class CGroupVerificationView;
class CFieldVerificationView;
class CVerificationContextView;
class CFieldSuggestsView;

class CVerificationFrame : public CMoveabledViewFrame {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : int {
    VIEW_GROUP = 1,
    VIEW_FIELD = 2,
    VIEW_CONTEXT = 3,
    VIEW_NEXT_FIELDS = 4,
    VIEW_PREVIOUS_FIELDS = 5,
    VIEW_SUGGESTIONS = 6,
  };
  enum : Wex::UINT {
    ID_ZOOM_FIRST = 40546,
    ID_ZOOM_LAST = 40551,
    ID_ZOOM_400 = 40864,
    ID_ZOOM_IN = 40054,
    ID_ZOOM_OUT = 40055,
    ID_SHOW_NEIGHBOUR_FIELDS = 40859,
    ID_SHOW_CONTEXT = 40663,
    ID_SHOW_CONTEXT_2 = 40721,
    ID_CONTEXT_ABOVE = 40664,
    ID_CONTEXT_BELOW = 40665,
    ID_SHRINK_TO_FIT = 40862,
    ID_VERIFICATION_OPTIONS = 40557,
    ID_SWITCH_SUGGESTIONS_FOCUS = 40935,
    ID_PANE_DOCUMENT = 40169,
    ID_PANE_FIELD = 40171,
    ID_PANE_PROGRESS = 40320,
  };
  // The arrangement without a stored one: previous fields across the top, next fields across the bottom, the
  // context below the working views, suggestions right of the field view.
  static const char* const DefaultLayout;

  explicit CVerificationFrame(CVerificationSession* session);
  ~CVerificationFrame() override;

  bool Create(Wex::HWND parent);

  // The object whose surroundings and names are shown; the views set it with the size of its region.
  void SetContextObject(FormsController::IVerificationObject* object, const Qel::CRect& objectRect);
  FormsController::IVerificationObject* GetContextObject() const { return m_contextObject.Get(); }
  // What the host's heading names: in field verification the field the operator is on (a group holds a document's
  // fields, one after the other), otherwise the group's caption.
  Qel::CUnicodeString GetHeadingText() const;
  // Called whenever what the heading names may have changed; the host sets its heading from GetHeadingText.
  void SetHeadingChanged(std::function<void()> changed) { m_headingChanged = std::move(changed); }
  const Qel::CRect& GetObjectRect() const { return m_objectRect; }
  void SetContextScale(const Qel::rational& ratio);
  // Makes the group of the first object current and selects the objects in its view.
  void ShowVerificationObject(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects);
  // Loads the current group into the view of its mode and focuses that view.
  void FocusCurrentView();
  // Gives the keyboard back to where the current group is typed, without loading it again.
  void RefocusCurrentView();
  CGroupVerificationView* GetGroupView();
  CFieldVerificationView* GetFieldView();
  CVerificationContextView* GetContextView();
  CFieldSuggestsView* GetSuggestionsView();
  CVerificationSession* GetSession() const { return m_session; }
  // Whether the current mode asks for the pane (the settings and the group's kind decide).
  bool WantsView(int viewId);
  // The row of the zoom table of the stored context ratio; a ratio not in the table counts as 1.
  static int ZoomRowOf(const Qel::rational& ratio);
  static Qel::rational ZoomRatio(int row);

  // ---- the movable-view frame
  bool CanClose() override;
  // What closing asks (the edit still in the field written, the question to save the results), asked without closing
  // and without a box of its own for what keeps the window: the reason is thrown for the asker to say, and the
  // person's Cancel to the question as a CUserException.
  void QueryRelease();
  // The run's task is no longer the station's: the decisions not saved go unsaved (the station has kept them for the
  // user), and the window closes without asking to save what the server would refuse.
  void DiscardResults();
  // Writes the field view's pending edit; false (told) when it could not be written.
  bool CanLeaveCurrentGroup();
  Wex::HWND CreateView(int viewId) override;
  void OnCloseView(Wex::HWND view) override;
  bool CanShowView(int viewId) override;
  CViewLayoutNode* GetLayoutRoot() override { return &m_layout; }

protected:
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  void OnShowNeighbourFields();
  void OnUpdateShowNeighbourFields(Wex::CCmdUI* ui);
  void OnShowContext(Wex::UINT id);
  void OnUpdateShowContext(Wex::CCmdUI* ui);
  void OnContextPlace(Wex::UINT id);
  void OnUpdateContextPlace(Wex::CCmdUI* ui);
  void OnZoom(Wex::UINT id);
  void OnUpdateZoom(Wex::CCmdUI* ui);
  void OnZoomStep(Wex::UINT id);
  void OnUpdateZoomStep(Wex::CCmdUI* ui);
  void OnShrinkToFit();
  void OnVerificationOptions();
  void OnSwitchSuggestionsFocus();
  void OnUpdateShrinkToFit(Wex::CCmdUI* ui);
  void OnUpdateDocumentPane(Wex::CCmdUI* ui);
  void OnUpdateFieldPane(Wex::CCmdUI* ui);
  void OnUpdateProgressPane(Wex::CCmdUI* ui);

private:
  bool& ShowContextSetting();
  CViewLayoutNode* ContextNode();

  Qel::CPtr<FormsController::IVerificationObject> m_contextObject;
  std::function<void()> m_headingChanged;
  Qel::CRect m_objectRect;
  CVerificationSession* m_session;
  CViewLayoutNode m_layout;
  // Decisions are being taken back before closing: the selections the undo brings back are not shown.
  bool m_discarding = false;
  // DiscardResults was called: closing asks nothing and writes nothing.
  bool m_discarded = false;
  // Takes the decisions of the package at hand back, so that its release writes nothing of them.
  void UndoPackage();
};
