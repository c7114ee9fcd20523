#include "Verification/VerificationSession.h"

#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "Services/MainFrameTasks.h"
#include "Services/VerificationSettingsAccess.h"
#include "WexApp.h"
#include "server/ServerLink.h"

#include <algorithm>

using namespace FormsController;

TVerificationGroupKind GetVerificationGroupKind(IVerificationGroup* group) {
  if (!group) return VGK_None;
  return dynamic_cast<IGroupVerificationGroup*>(group) ? VGK_Group : VGK_Field;
}

CVerificationSession::CVerificationSession(IEngineVerificationSession* session, IVerificationSessionCallback* callback)
    : m_session(session), m_callback(callback) {
  if (!m_session || !m_callback) Qel::GenerateInternalError("Verification\\VerificationSession", __LINE__);
  // Read afresh for every run, so that a changed value counts from the next run on.
  const bool extraSymbols = Qel::CSetup<bool>("Shell\\Frames\\Verification", "VerifyExtraSymbols", false).Get();
  IVerificationOptions* options = m_session->GetOptions();
  options->SetFlags(VF_Characters | VF_Fields | (extraSymbols ? VF_ExtraSymbols : 0));
  options->SetExcludedSymbols(VerificationSettings().ExcludedSymbols);
}

bool CVerificationSession::SetCurrentGroup(IVerificationGroup* group) {
  const int index = IndexOfGroup(group);
  if (index < 0) Qel::GenerateInternalError("Verification\\VerificationSession", __LINE__);
  if (group != m_currentGroup.Get() && m_currentGroup && !m_callback->CanLeaveCurrentGroup()) return false;
  m_currentGroup = m_groups[size_t(index)];
  if (std::find(m_shown.begin(), m_shown.end(), m_currentGroup) == m_shown.end()) m_shown.push_back(m_currentGroup);
  return true;
}

IVerificationGroup* CVerificationSession::FindGroupByObject(IVerificationObject* object) const {
  if (!m_package) Qel::GenerateInternalError("Verification\\VerificationSession", __LINE__);
  for (const Qel::CPtr<IVerificationGroup>& group : m_groups)
    for (int i = 0; i < group->GetObjectCount(); ++i)
      if (group->GetObject(i) == object) return group.Get();
  Qel::GenerateInternalError("Verification\\VerificationSession", __LINE__);
  return nullptr;
}

bool CVerificationSession::GoToNeighbourGroup(bool next) {
  // What the views still hold of the current group is written before the run leaves it, or the run stays.
  if (m_currentGroup && !m_callback->CanLeaveCurrentGroup()) return true;
  const Qel::CPtr<IVerificationGroup> old = m_currentGroup;
  const TVerificationGroupKind oldKind = GetVerificationGroupKind(old.Get());
  [&] {
    int position = 0;
    if (m_currentGroup) {
      position = IndexOfGroup(m_currentGroup.Get()) + (next ? 1 : -1);
      if (position < 0) return;
    }
    m_currentGroup = nullptr;
    if (position < int(m_groups.size())) {
      m_currentGroup = m_groups[size_t(position)];
      return;
    }
    if (!m_groupSet && !TakeNextGroupSet()) return;
    m_currentGroup = m_groupSet->GetNextGroup();
    if (!m_currentGroup) {
      if (!TakeNextGroupSet()) return;
      m_currentGroup = m_groupSet->GetNextGroup();
      if (!m_currentGroup) Qel::GenerateInternalError("Verification\\VerificationSession", __LINE__);
    }
    m_groups.push_back(m_currentGroup);
  }();
  // The package's save failed: the run stays where it was, its decisions and the views' typing with it.
  if (m_keepOnFailedSave && m_saveFailed && !m_currentGroup && old) {
    m_currentGroup = old;
    return true;
  }
  if (m_currentGroup && std::find(m_shown.begin(), m_shown.end(), m_currentGroup) == m_shown.end())
    m_shown.push_back(m_currentGroup);
  if (m_currentGroup.Get() != old.Get())
    m_callback->OnCurrentGroupChanged(GetVerificationGroupKind(m_currentGroup.Get()) != oldKind);
  return bool(m_currentGroup);
}

bool CVerificationSession::TakeNextGroupSet() {
  if (m_groupSet) {
    if (!m_package) Qel::GenerateInternalError("Verification\\VerificationSession", __LINE__);
    m_groupSet->Complete();
  }
  // The groups of the set at hand stay until the next set is there: a package whose save fails keeps them.
  Qel::CPtr<IVerificationGroupSet> set = m_package ? m_package->GetNextGroupSet() : nullptr;
  if (!set) {
    if (!TakeNextPackage()) return false;
    set = m_package->GetNextGroupSet();
  }
  m_groups.clear();
  m_currentGroup = nullptr;
  m_groupSet = std::move(set);
  return bool(m_groupSet);
}

bool CVerificationSession::TakeNextPackage() {
  if (!m_session) Qel::GenerateInternalError("Verification\\VerificationSession", __LINE__);
  // What was decided in a package is kept before the run moves on: a run cut short later loses only the package at
  // hand. A package whose save fails stays the run's, with its groups, its decisions and its undo history.
  if (m_package) {
    try {
      Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_SAVING_VERIFICATION_RESULTS"));
      m_package->Save();
    } catch (const Qel::CException& e) {
      Qel::Warning(e);
      // Only a server out of reach is waited for: what it refuses stays refused, and the run ends with the package
      // held for the closing save.
      if (m_keepOnFailedSave && dynamic_cast<const Server::CServerOutageError*>(&e)) {
        m_saveFailed = true;
        return false;
      }
      m_saveFailed = false;
      m_failed = true;
      m_groups.clear();
      m_currentGroup = nullptr;
      m_groupSet = nullptr;
      DetachUndoStack();
      return false;
    }
    m_saveFailed = false;
  }
  m_groups.clear();
  m_shown.clear();
  m_currentGroup = nullptr;
  m_groupSet = nullptr;
  DetachUndoStack();
  m_package = nullptr;
  try {
    Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_COLLECTING_DATA"));
    m_package = m_session->GetNextPackage();
    if (m_package) {
      m_undoStack = Qel::CreateObject<IUndoStack>("Quorvant9Controller.UndoStack");
      m_package->SetUndoStack(m_undoStack.Get());
    }
  } catch (const Qel::CException& e) {
    m_failed = true;
    Qel::Warning(e);
    return false;
  }
  return bool(m_package);
}

void CVerificationSession::DetachUndoStack() {
  if (m_undoStack) {
    m_undoStack->Clear();
    m_undoStack = nullptr;
  }
  if (m_package) m_package->SetUndoStack(nullptr);
}

bool CVerificationSession::IsCurrentGroupVerified() const {
  if (!m_currentGroup) return true;
  for (int i = 0; i < m_currentGroup->GetObjectCount(); ++i)
    if (m_currentGroup->GetObject(i)->GetVerifyState() == FormsController::VS_Initial) return false;
  return true;
}

int CVerificationSession::IndexOfGroup(IVerificationGroup* group) const {
  for (size_t i = 0; i < m_groups.size(); ++i)
    if (m_groups[i].Get() == group) return int(i);
  return -1;
}

void CVerificationSession::SaveResults() {
  if (m_groupSet) m_groupSet->Complete();
  if (m_package) m_package->Save();
}

std::vector<CUnstoredValue> CVerificationSession::GetUnstoredValues() const {
  std::vector<CUnstoredValue> values;
  if (!m_package || !m_package->HasUnsavedChanges()) return values;
  for (const Qel::CPtr<IVerificationGroup>& group : m_shown) {
    for (int i = 0; i < group->GetObjectCount(); ++i) {
      IVerificationObject* object = group->GetObject(i);
      const int state = object ? object->GetVerifyState() : FormsController::VS_Initial;
      if (state != FormsController::VS_Corrected && state != FormsController::VS_Deleted) continue;
      const Qel::CPtr<IDocument> document = object->GetDocument();
      if (!document) continue;
      // One value a field: a field's characters each carry the field's text as corrected.
      std::erase_if(values, [&](const CUnstoredValue& v) {
        return v.documentId == document->GetId() && v.fieldId == object->GetFieldId();
      });
      CUnstoredValue value;
      value.documentId = document->GetId();
      value.documentName = document->GetName();
      value.fieldId = object->GetFieldId();
      value.fieldName = object->GetFieldName();
      value.text = object->GetText();
      // What the project holds of the field: the package's corrections reach it only with its save.
      const Qel::CPtr<IFieldValue> stored = document->GetFieldValue(value.fieldId);
      value.before = stored ? stored->GetText() : Qel::CUnicodeString();
      values.push_back(value);
    }
  }
  return values;
}

void CVerificationSession::Close() {
  DetachUndoStack();
  m_currentGroup = nullptr;
  m_shown.clear();
  m_groups.clear();
  m_groupSet = nullptr;
  m_package = nullptr;
  m_session = nullptr;
}
