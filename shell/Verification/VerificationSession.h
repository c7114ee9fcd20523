#pragma once
// The program's side of one verification run: pulls packages, group sets and groups from the engine's session,
// keeps the groups of the current group set so that the person can step back to them, saves each package when
// the run moves past it, and tells its host whenever the current group changes.

#include "EngineVerification.h"

#include <vector>

// Which view a group needs.
enum TVerificationGroupKind { VGK_Field = 0, VGK_Group = 1, VGK_None = 2 };
TVerificationGroupKind GetVerificationGroupKind(FormsController::IVerificationGroup* group);

class IVerificationSessionCallback {
public:
  virtual ~IVerificationSessionCallback() = default;
  // The current group has changed (to another group or to none); kindChanged when the new group needs another
  // view than the old one.
  virtual void OnCurrentGroupChanged(bool kindChanged) = 0;
};

class CVerificationSession {
public:
  CVerificationSession(FormsController::IEngineVerificationSession* session, IVerificationSessionCallback* callback);
  CVerificationSession(const CVerificationSession&) = delete;
  CVerificationSession& operator=(const CVerificationSession&) = delete;

  // Moves to the next (true) or previous group; whether there is a current group afterwards. Moving past the last
  // group of a package saves the package.
  bool GoToNeighbourGroup(bool next);
  FormsController::IVerificationGroup* GetCurrentGroup() const { return m_currentGroup.Get(); }
  // True without a current group, or when every object of it has been decided.
  bool IsCurrentGroupVerified() const;
  int IndexOfGroup(FormsController::IVerificationGroup* group) const;
  // Completes the current group set and saves the current package.
  void SaveResults();
  // Releases everything without saving.
  void Close();

private:
  bool TakeNextGroupSet();
  bool TakeNextPackage();

  Qel::CPtr<FormsController::IEngineVerificationSession> m_session;
  Qel::CPtr<FormsController::IVerificationPackage> m_package;
  Qel::CPtr<FormsController::IVerificationGroupSet> m_groupSet;
  std::vector<Qel::CPtr<FormsController::IVerificationGroup>> m_groups;
  Qel::CPtr<FormsController::IVerificationGroup> m_currentGroup;
  IVerificationSessionCallback* m_callback;
};
