#pragma once
// Reloading the flexible layout descriptions of a definition's sections after their files changed. The dialog lists
// the sections with the file each description was last loaded from, the version (file time) loaded and the file's
// time now, checks the rows whose file is newer, lets the user pick other files, and updates the checked sections:
// every checked file is read and checked first, then all of them are applied in one change, so that one bad file
// leaves the definition as it was.
//
// Per section the remembered file and loaded version live in the user settings under
// "Shell\Dialogs\UpdateSectionDescriptions\<definition identity>\<section id>".

#include "EngineDefinitions.h"
#include "QelTime.h"
#include "WexDialog.h"
#include "WexListCtrl.h"

#include <QIcon>
#include <memory>

class CControlsMover;

// The file time of a description file: the empty time for an empty path or a file that cannot be read.
Qel::CTime GetFileModificationTime(const Qel::CUnicodeString& path);
// The file's time as "dd.mm.yyyy hh:mm:ss", empty when the file cannot be read.
Qel::CUnicodeString GetFileTimeText(const Qel::CUnicodeString& path);
// Whether a description can be loaded from the path: an existing, readable regular file.
bool IsDescriptionFileAccessible(const Qel::CUnicodeString& path);
// Records the file a section's description was just loaded from and that file's time now.
void RememberLoadedDescriptionVersion(FormsController::ISectionTemplate* section, const Qel::CUnicodeString& path);
Qel::CUnicodeString GetRememberedDescriptionPath(FormsController::ISectionTemplate* section);
void SetRememberedDescriptionPath(FormsController::ISectionTemplate* section, const Qel::CUnicodeString& path);
// The empty time for a section without a description, whatever is recorded.
Qel::CTime GetLoadedDescriptionVersion(FormsController::ISectionTemplate* section);
void SetLoadedDescriptionVersion(FormsController::ISectionTemplate* section, Qel::CTime version);
// Loads a description into the section (nothing applied yet): a path ending in ".txt" (exactly) is read as a text,
// any other is given to the section as a description file.
void LoadSectionDescriptionFile(FormsController::ISectionTemplate* section, const Qel::CUnicodeString& path);
// The file dialog for description files, opened in the folder of the current file; text files are offered when the
// shell setting allows them. Empty when cancelled.
Qel::CUnicodeString BrowseFlexibleDescriptionFile(Wex::HWND parent, Wex::DWORD flags,
                                                  const Qel::CUnicodeString& current = {});

class CUpdatableSectionList : public Wex::CListCtrl {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum TColumn { COL_UPDATE = 0, COL_NAME = 1, COL_PATH = 2, COL_LOADED = 3, COL_NEW = 4, COLUMN_COUNT = 5 };
  static constexpr int kBrowseButtonWidth = 30;
  static constexpr int kMinColumnWidth = 34;
  static constexpr Wex::COLORREF kNewerColor = 0x000096;    // RGB(150, 0, 0)
  static constexpr Wex::COLORREF kInvalidColor = 0x646464;  // RGB(100, 100, 100)

  explicit CUpdatableSectionList(const Qel::CArray<Qel::CPtr<FormsController::ISectionTemplate>>& sections);

  // Takes the place of the dialog's control and fills the rows.
  void Initialize(Wex::CDialog* dialog, Wex::UINT id);
  FormsController::ISectionTemplate* GetSection(int row) const;
  Qel::CUnicodeString GetColumnText(int row, int column) const;
  void UpdateRow(int row);
  bool IsPathInvalid(int row) const;
  bool IsNewerFileAvailable(int row) const;
  Wex::COLORREF GetRowTextColor(int row, bool selected, bool focused) const;
  bool IsAnyRowChecked() const;
  // The file chosen for a row (what browsing does after its file dialog); false when it was refused.
  bool ChooseFile(int row, const Qel::CUnicodeString& path);
  void BrowseForFile(int row);
  Qel::CRect GetCheckRect(int row) const;
  Qel::CRect GetBrowseButtonRect(int row) const;

  void DrawItem(Wex::DRAWITEMSTRUCT* draw) override;

private:
  Wex::LRESULT OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnKeyDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnReflectedNotify(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

  Qel::CArray<Qel::CPtr<FormsController::ISectionTemplate>> m_sections;
};

class CUpdateFlexibleDescriptionsDlg : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_SECTION_LIST = 2281, IDC_UPDATE = 2282, IDC_SIZE_GRIP = 1547 };

  // Creates the window at once over the parent; the caller runs DoModal. At least one section.
  CUpdateFlexibleDescriptionsDlg(Wex::HWND parent,
                                 const Qel::CArray<Qel::CPtr<FormsController::ISectionTemplate>>& sections);
  ~CUpdateFlexibleDescriptionsDlg() override;

  int DoModal();
  CUpdatableSectionList& GetList() { return m_list; }
  // Reads and checks every checked file, then applies them all as one change; false when nothing was applied.
  bool UpdateCheckedSections();

  bool OnInitDialog() override;
  void DoUpdateUI() override;
  void DoRecalcLayout() override;

private:
  Wex::LRESULT OnGetMinMaxInfo(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  void OnUpdate() { UpdateCheckedSections(); }
  void SelectOnlyRow(int row);

  CUpdatableSectionList m_list;
  QIcon m_icon;
  std::unique_ptr<CControlsMover> m_controlsMover;
  Qel::CSize m_minSize;
  Wex::HWND m_parent;
};
