#pragma once
// Picks one document definition of a project: the enabled ones (optionally only those published for
// processing, or only those of a list the caller gives), sorted by name. It shows definitions only.

#include "EngineDefinitions.h"
#include "WexDialog.h"
#include "WexListCtrl.h"

#include <optional>

class CSelectDocumentTemplateDlg : public Wex::CDialog {
public:
  enum : Wex::UINT { IDC_TEMPLATES = 1234, IDC_PROMPT = 1680 };
  // The database stays the caller's. The window is made at once (not shown), so the list is filled before the
  // caller writes a prompt of its own into IDC_PROMPT. `own` replaces the database's definitions when given.
  CSelectDocumentTemplateDlg(FormsController::IDocumentTemplatesDB* database, int64_t templateKey, Wex::HWND parent,
                             bool onlyWithVersion,
                             std::optional<Qel::CArray<Qel::CPtr<FormsController::IDocumentTemplate>>> own = {});
  ~CSelectDocumentTemplateDlg() override;

  // Runs the dialog modally, showing what the caller wrote into IDC_PROMPT; IDOK when a definition was chosen.
  int DoModal(Wex::HWND parent);
  // The chosen definition's key; the initial one when the dialog was cancelled.
  int64_t GetTemplateKey() const { return m_templateKey; }
  Wex::CListCtrl& GetList() { return m_list; }

  bool OnInitDialog() override;
  void OnOK() override;

private:
  void FillTemplateList();

  FormsController::IDocumentTemplatesDB* m_database;
  int64_t m_templateKey;
  bool m_onlyWithVersion;
  std::optional<Qel::CArray<Qel::CPtr<FormsController::IDocumentTemplate>>> m_own;
  Wex::CListCtrl m_list;
  // What a caller wrote into the prompt of the window made at construction, for the window DoModal runs.
  std::optional<Qel::CUnicodeString> m_prompt;
};
