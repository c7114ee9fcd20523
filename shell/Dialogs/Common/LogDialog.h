#pragma once
// A resizable dialog around a one-column list of messages with severity marks, which a person can select,
// copy, search and save to a text file.

#include "WexDialog.h"
#include "WexGdi.h"
#include "WexListCtrl.h"

#include <memory>

namespace Wex {
class CFindReplaceDialog;
}

class CLogDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_LOG_LIST = 1036,
    IDC_SIZE_GRIP = 1547,
    ID_EDIT_COPY = 0xE122,
    ID_EDIT_FIND = 0xE124,
    ID_EDIT_SELECT_ALL = 0xE12A,
    ID_EDIT_FIND_NEXT = 40231,
    ID_LOG_EXPORT = 40893,
  };
  // Severity images of the rows.
  enum : int { IMAGE_ERROR = 0, IMAGE_WARNING = 1, IMAGE_NONE = -1 };

  explicit CLogDialog(const Qel::CUnicodeString& templateKey);
  ~CLogDialog() override;

  Wex::CListCtrl& GetList() { return m_list; }
  // A row as it is copied and saved: errors and warnings say what they are.
  Qel::CUnicodeString GetEntryText(int row) const;

  void SelectAll();
  void CopySelection();
  // Opens the shared find dialog, or brings it to the front.
  void OpenFindDialog();
  // Repeats the last search.
  void FindNext();
  // Asks for a file and writes every row to it.
  void ExportLog();
  // Writes every row as one line of the file.
  void WriteLog(const Qel::CUnicodeString& fileName) const;
  // Searches the rows from the selection with the shared search state; a hit becomes the only selection.
  bool Search();

  // The search state every log dialog of the process shares.
  static Qel::CUnicodeString GetSearchText();
  static void SetSearchState(const Qel::CUnicodeString& text, bool down, bool matchCase);
  static bool IsSearchDown();
  static bool IsSearchMatchCase();
  static Wex::CFindReplaceDialog* GetFindDialog();
  static void DestroyFindDialog();

  bool OnInitDialog() override;

protected:
  void ShowContextMenu();
  virtual bool IsListShown() const { return true; }

  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnFindMessage(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  void OnListRightClick(Wex::NMHDR*, Wex::LRESULT*);
  void OnUpdateListNotEmpty(Wex::CCmdUI* ui);
  void OnUpdateCopy(Wex::CCmdUI* ui);
  void OnUpdateFindNext(Wex::CCmdUI* ui);

  Wex::CListCtrl m_list;

private:
  std::unique_ptr<Wex::CBitmap> m_icons;
  std::unique_ptr<Wex::CBitmap> m_iconMask;
  Wex::CImageList m_images;
};
