#pragma once
// Fixed-point currency amounts of field values.

#include "QelString.h"

#include <cstdint>

// ---- currency amounts: a signed 64-bit value × 10000 (four decimals; 12.5 is 125000, -0.0005 is -5)

bool AreCurrencyValuesEqual(int64_t a, int64_t b);
bool AreCurrencyValuesDifferent(int64_t a, int64_t b);
bool IsCurrencyValueNotLess(int64_t a, int64_t b);

// The input form of an amount: "." before the last four digits, at most two trailing zeros dropped
// ("12.50", "12.345", "-0.0005"). The point is the same in every locale.
Qel::CUnicodeString FormatCurrencyValue(int64_t amount);

// Reads an amount whose decimal separator is ".", "," or the user's locale separator; more than four
// decimals are rounded half away from zero. Malformed text returns false. An amount that is well formed but
// beyond the 64-bit range raises the user error "ERR_SH_CURRENCY_OUT_OF_RANGE" with the text as its parameter,
// so that the user learns why a number was refused. Either way amount stays untouched.
bool ParseCurrencyValue(const Qel::CUnicodeString& text, int64_t& amount);

// ---- the project workspace

#include "EngineNotify.h"
#include "EngineObjects.h"
#include "Project/ServerLogin.h"
#include "Services/ProjectPaths.h"
#include "QelObject.h"

#include <QIcon>
#include <memory>

class CCustomColumnManager;
class CHotFolderTaskManager;
class CProjectHotFolders;

// Who holds the open project: told when the batch the work area shows is removed.
class IProjectOwner {
public:
  virtual void ShowBatchListWorkArea(bool testBatches) = 0;

protected:
  ~IProjectOwner() = default;
};

// A counted object (the engine holds it as a batch sink): make it with Qel::MakeObject.
class CProject : public FormsController::ICollectionNotifySink<FormsController::IBatch> {
public:
  // stationType decides the version-update question; owner hears about the removal of the shown batch.
  CProject(IProjectOwner* owner, int stationType);
  ~CProject() override;

  void Open(const Qel::CUnicodeString& path);
  void CreateNew(const Qel::CUnicodeString& folder, const Qel::CUnicodeString& name);
  void Close();
  bool IsOpen() const { return m_workspace->IsOpen(); }
  FormsController::IProject* GetWorkspace() const { return m_workspace.Get(); }
  // Present while a project is open on the administrator and operator stations.
  CHotFolderTaskManager* GetHotFolderTaskManager() const { return m_hotFolderTasks.get(); }

  // The batch the work area shows (null: none); the project watches it.
  void SetCurrentBatch(FormsController::IBatch* batch);
  FormsController::IBatch* GetCurrentBatch() const { return m_watchedBatch.Get(); }

  // Connection status of a server project; empty for a local one.
  Qel::CUnicodeString GetStatusText() const;
  QIcon GetStatusIcon() const;
  // The server connection of a project on a processing server; null for a project of this computer.
  CServerSession* GetServerSession() const { return m_serverSession.Get(); }

  void OnCollectionChanged(Qel::IObject* source, const CElements* added, const CElements* removed,
                           const CElements* changed) override;
  void OnCollectionReset(Qel::IObject* source) override;

private:
  void Subscribe();
  void Unsubscribe();
  // What an open project adds to the program: the hot-folder imports and the user-added list columns.
  void InstallProjectParts();
  void RemoveColumnManagers();
  void DropWatchedBatch();
  // Connects to the server the path names, logs in and opens the project there.
  void OpenOnServer(const Qel::CUnicodeString& path);
  // The version of a project file; one that holds objects of another program is opened only once the user lets
  // them be removed (else a silent cancel).
  int32_t CheckedFileVersion(const Qel::CUnicodeString& path);

  IProjectOwner* m_owner;
  int m_stationType;
  Qel::CPtr<FormsController::IProject> m_workspace;
  Qel::CPtr<FormsController::IProjectBatches> m_watchedBatches;
  Qel::CPtr<FormsController::IBatch> m_watchedBatch;
  Qel::CPtr<FormsController::IProjectBatches> m_batches;
  Qel::CPtr<FormsController::IProjectBatches> m_testBatches;
  std::unique_ptr<CHotFolderTaskManager> m_hotFolderTasks;
  Qel::CPtr<CProjectHotFolders> m_hotFolders;
  // The column managers this project put into the view settings; another project may have replaced them.
  const CCustomColumnManager* m_batchColumnsManager = nullptr;
  const CCustomColumnManager* m_batchesColumnsManager = nullptr;
  QIcon m_onlineIcon;
  QIcon m_offlineIcon;
  QIcon m_statusIcon;
  Qel::CUnicodeString m_statusText;
  Qel::CPtr<CServerSession> m_serverSession;
};
