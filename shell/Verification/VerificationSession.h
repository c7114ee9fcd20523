#pragma once
// The program's side of one verification run: pulls packages, group sets and groups from the engine's session,
// keeps the groups of the current group set so that the person can step back to them, saves each package when
// the run moves past it, and tells its host whenever the current group changes.

#include "EngineUndo.h"
#include "EngineVerification.h"

#include <vector>

struct CUnstoredValue;

// Which view a group needs.
enum TVerificationGroupKind { VGK_Field = 0, VGK_Group = 1, VGK_None = 2 };
TVerificationGroupKind GetVerificationGroupKind(FormsController::IVerificationGroup* group);

class IVerificationSessionCallback {
public:
  virtual ~IVerificationSessionCallback() = default;
  // The current group has changed (to another group or to none); kindChanged when the new group needs another
  // view than the old one.
  virtual void OnCurrentGroupChanged(bool kindChanged) = 0;
  // Asked before the run leaves its current group; false keeps it there (the host has told the person why).
  virtual bool CanLeaveCurrentGroup() { return true; }
};

class CVerificationSession {
public:
  // Asks the engine for characters and fields (and the extra symbols when the setting says so) without the
  // excluded symbols of the verification settings.
  CVerificationSession(FormsController::IEngineVerificationSession* session, IVerificationSessionCallback* callback);
  CVerificationSession(const CVerificationSession&) = delete;
  CVerificationSession& operator=(const CVerificationSession&) = delete;

  // Moves to the next (true) or previous group; whether there is a current group afterwards. Moving past the last
  // group of a package saves the package. A move the host refuses leaves the current group as it is, and so does a
  // package whose save fails for want of the server in a run that keeps it (SetKeepRunOnFailedSave): its decisions
  // stay with the run, to be saved by the next move once the server answers. Any other failed save ends the run.
  bool GoToNeighbourGroup(bool next);
  // Makes a group of the list current; a group that is not listed is an internal error. False when the host
  // refused to leave the current group.
  bool SetCurrentGroup(FormsController::IVerificationGroup* group);
  // The listed group that holds the object; an object of no listed group is an internal error.
  FormsController::IVerificationGroup* FindGroupByObject(FormsController::IVerificationObject* object) const;
  FormsController::IVerificationGroup* GetCurrentGroup() const { return m_currentGroup.Get(); }
  // The undo stack of the package at hand; null while no package is held.
  FormsController::IUndoStack* GetUndoStack() const { return m_undoStack.Get(); }
  FormsController::IEngineVerificationSession* GetEngineSession() const { return m_session.Get(); }
  // True without a current group, or when every object of it has been decided.
  bool IsCurrentGroupVerified() const;
  int IndexOfGroup(FormsController::IVerificationGroup* group) const;
  // A task's run (keep: true) stays at its group when the package's save fails because the server is out of reach;
  // the verification window's run over the opener's data ends there, its decisions kept with the data for the
  // opener's save.
  void SetKeepRunOnFailedSave(bool keep) { m_keepOnFailedSave = keep; }
  // A package could not be collected (the run ended early), or its last save failed and no later one got through.
  bool HasFailed() const { return m_failed || m_saveFailed; }
  // Completes the current group set and saves the current package.
  void SaveResults();
  // The corrections of the package at hand not saved yet, one value a field (the project's path left empty).
  std::vector<CUnstoredValue> GetUnstoredValues() const;
  // Releases everything without saving.
  void Close();

private:
  bool TakeNextGroupSet();
  bool TakeNextPackage();
  void DetachUndoStack();

  Qel::CPtr<FormsController::IEngineVerificationSession> m_session;
  Qel::CPtr<FormsController::IVerificationPackage> m_package;
  Qel::CPtr<FormsController::IVerificationGroupSet> m_groupSet;
  std::vector<Qel::CPtr<FormsController::IVerificationGroup>> m_groups;
  // Every group of the package at hand the run has shown, those of group sets it left behind too: their decisions
  // wait for the package's save.
  std::vector<Qel::CPtr<FormsController::IVerificationGroup>> m_shown;
  Qel::CPtr<FormsController::IVerificationGroup> m_currentGroup;
  Qel::CPtr<FormsController::IUndoStack> m_undoStack;
  IVerificationSessionCallback* m_callback;
  bool m_failed = false;
  // The last save of the package at hand failed: the run stays at its group.
  bool m_saveFailed = false;
  bool m_keepOnFailedSave = false;
};
