#pragma once
// The names of a picture field's exported files: a file-name text of tags and free text, with one check box per tag
// that puts the tag in (before the extension) or takes it out, and the index fields chosen from the field's
// definition. Works on a copy of the naming options; after OK the caller reads GetNaming. Beside it, the check of a
// file-name text that this dialog and the quick export's file-name prefix share.

#include "EngineDefinitions.h"
#include "ExportOptions.h"
#include "WexDialog.h"

#include <vector>

// Passes an empty text (when allowed) or one that begins with "."; otherwise the text must be a template of the
// file-name syntax, else the exchange fails on the control (MSG_SH_FILE_PREFIX_EMPTY, MSG_SH_FILE_PREFIX_INVALID).
void CheckFileNamePrefix(Wex::CDataExchange& dx, const Qel::CUnicodeString& text, Wex::UINT id, bool emptyAllowed);

class CFileNamingDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_TEXT = 1345,
    IDC_PROJECT = 2000,
    IDC_BATCH = 1994,
    IDC_SOURCE_FILE = 1996,
    IDC_DEFINITION = 1995,
    IDC_BARCODE = 2004,
    IDC_TIME = 2148,
    IDC_INDEX = 2001,
    IDC_INDEX_TEXT = 1264,
    IDC_INDEX_LABEL = 2002,
    IDC_CHOOSE_INDEX = 1452,
  };
  // definition: whose fields may be index fields; none: every definition of the open project's (no index fields
  // are then offered).
  CFileNamingDialog(FormsController::IFileNamingOptions* naming, FormsController::IDocumentTemplate* definition,
                    Wex::HWND parent);
  ~CFileNamingDialog() override;
  int DoModal() { return Wex::CDialog::DoModal(m_parent); }

  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;

  FormsController::IFileNamingOptions* GetNaming() const { return m_naming.Get(); }
  const std::vector<Qel::CPtr<FormsController::ITemplateNode>>& GetIndexFields() const { return m_indexFields; }
  void SetIndexFields(const std::vector<Qel::CPtr<FormsController::ITemplateNode>>& fields);
  // The tag's text of a check box (internal error for another id).
  static QString TagOf(Wex::UINT id);
  // A tag box was clicked (and before validation): the text follows the boxes.
  void RebuildText();
  // The text was edited: the boxes follow the tags in it.
  void UpdateBoxesFromText();
  void OnChooseIndexFields();

private:
  void OnTagClicked();
  void OnTextChanged();
  void ShowIndexFields();

  Wex::HWND m_parent;
  Qel::CPtr<FormsController::IFileNamingOptions> m_naming;
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  std::vector<Qel::CPtr<FormsController::ITemplateNode>> m_indexFields;
  bool m_loading = false;
};
