#pragma once
// The folder dialog of the image import: the shell folder tree from the computer down, opened at the folder given
// (as far as it exists), with the prompt above it and a button that makes a new folder in the selected one. Only
// folders of the file system can be chosen.

#include "Tools/ShellFolderTree.h"
#include "WexDialog.h"

#include <QString>

class CBrowseForFolderDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_TREE = 14145, IDC_PROMPT = 14146, IDC_NEW_FOLDER = 14150 };
  // The tree's icon updates run on this timer, as the tree asks of its dialog.
  enum : Wex::UINT_PTR { ICON_TIMER = 1 };

  CBrowseForFolderDialog(const QString& prompt, const QString& startFolder);
  // The chosen folder after OK; empty when cancelled.
  static QString Browse(Wex::HWND parent, const QString& prompt, const QString& startFolder);

  CShellFolderTree& GetTree() { return m_tree; }
  // The file-system folder of the selected item; empty when the item is none (the computer).
  QString GetSelectedFolder() const;
  // Opens the tree down to the folder, as far as it exists, and selects the deepest item reached.
  void SelectFolder(const QString& path);
  // Makes a folder of the name in the selected one and selects it; false with a message when it cannot be made.
  bool MakeNewFolder(const QString& name);
  const QString& GetChosenFolder() const { return m_chosen; }

  bool OnInitDialog() override;
  void OnOK() override;
  void DoUpdateUI() override;

private:
  Wex::HTREEITEM FindChild(Wex::HTREEITEM parent, const QString& path);
  void OnNewFolder();

  QString m_prompt;
  QString m_start;
  QString m_chosen;
  CShellFolderTree m_tree;
};
