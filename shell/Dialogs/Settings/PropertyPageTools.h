#pragma once
// What the property pages of batches, documents and pages share: stamps, statistics, the list of processing
// messages, registration parameters between the grid and the engine, and the writer locks of a write.

#include "Dialogs/Common/RegistrationParamsCtrl.h"
#include "EngineObjects.h"

#include "WexGdi.h"
#include "WexListCtrl.h"

#include "QelContainers.h"

#include <functional>
#include <memory>
#include <vector>

// "date time, user (station)" of who last reached an object; empty when nobody did.
Qel::CUnicodeString FormatProcessingStamp(const FormsController::CAccessRecord& stamp);
// A message of several parts joined by ";" as one row per part; a text without ";" is one row.
Qel::CArray<Qel::CUnicodeString> SplitProcessingMessages(const Qel::CUnicodeString& text);
// part * 100 / whole in whole numbers, 0 when there is no whole.
int64_t GetPercentage(int64_t part, int64_t whole);
// Whether a list's key notification asks for a copy: C or Insert with Ctrl held.
bool IsCopyKey(const Wex::NMLVKEYDOWN* key);
// Puts text on the clipboard as Unicode text; an empty text leaves the clipboard alone.
void PutTextOnClipboard(const Qel::CUnicodeString& text);

// A report list of one column as wide as the list.
class CSingleColumnList : public Wex::CListCtrl {
  WEX_DECLARE_MESSAGE_MAP()
public:
  void FitColumn();

private:
  Wex::LRESULT OnSize(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled);
};

// The one-column list of a page's processing error and warning rows.
class CProcessingMessageList {
public:
  enum : int { IMAGE_ERROR = 0, IMAGE_WARNING = 1 };

  // Takes the place of the page's stand-in control of that id.
  void Attach(Wex::UINT id, Wex::CWindow* page);
  bool IsAttached() const { return m_list.IsWindow(); }
  void Clear();
  void AddRows(const Qel::CArray<Qel::CUnicodeString>& rows, int image);
  // The row at the selection mark as it goes to the clipboard, with its kind and a line break; empty without one.
  Qel::CUnicodeString GetCopyText() const;
  Wex::CListCtrl& GetList() { return m_list; }
  void Destroy();

private:
  CSingleColumnList m_list;
  Wex::CImageList m_images;
  std::unique_ptr<Wex::CBitmap> m_bitmap, m_mask;
};

// Writer locks on each object of a write, taken in order; Commit ends them as a successful write, otherwise they
// are released unlocked when the bundle goes.
class CObjectWriteLocks {
public:
  template <class T>
  explicit CObjectWriteLocks(const Qel::CArray<Qel::CPtr<T>>& objects) {
    for (const Qel::CPtr<T>& object : objects)
      m_locks.push_back(std::make_unique<FormsController::CSyncWriter>(object.Get(), 1));
  }
  void Commit() {
    for (auto& lock : m_locks) lock->CommitWrite();
  }

private:
  std::vector<std::unique_ptr<FormsController::CSyncWriter>> m_locks;
};

// The registration parameters of one engine object as grid records (none required unless named so).
Qel::CArray<CRegistrationParamInfo> ReadRegistrationParameters(FormsController::IRegistrationParameters* parameters,
                                                               const std::vector<Qel::CUnicodeString>& required);
// Writes the records into the parameters and removes the parameters the records do not name.
void WriteRegistrationParameters(FormsController::IRegistrationParameters* parameters,
                                 const Qel::CArray<CRegistrationParamInfo>& records);

// Runs write on the project's default batch type under the type's own writer lock, with the wait cursor; with
// lockProperties the project's properties are locked before the type and committed after it. An engine failure,
// also in reaching the type, is shown as a warning and commits nothing; returns whether the write went through.
bool WriteDefaultBatchType(FormsController::IProject& project,
                           const std::function<void(FormsController::IBatchType&)>& write,
                           const Qel::CUnicodeString& waitText = {}, bool lockProperties = false);
