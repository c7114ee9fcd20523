#pragma once
// How exported files are named: one file-naming options object (template and index fields) edited in a simple
// view of radio buttons and check boxes that covers the common templates, or in an advanced view with a free
// template and a dialog that inserts tags at the caret. The view last used is kept in the export target. The
// dialog works on copies; after OK the caller takes its naming options and target.

#include "EngineDefinitions.h"
#include "ExportOptions.h"
#include "ExportTarget.h"
#include "FileNameTemplate.h"
#include "Views/ContainerDialog.h"

#include <vector>

namespace ExportSettings {

using CNamingDefinitions = std::vector<Qel::CPtr<FormsController::IDocumentTemplate>>;

// A file-name template as a summary or an edit box shows it: its subfolder separators as this system writes them,
// '/'; what is typed is stored with the stored separator (Export::StoredFileNameTemplate).
using Export::ShownFileNameTemplate;
using Export::StoredFileNameTemplate;

// A view of the naming dialog: a child dialog over the container's placeholder.
class CFileNamingViewDialog : public Wex::CDialog {
public:
  CFileNamingViewDialog(const Qel::CUnicodeString& templateKey, FormsController::IFileNamingOptions* naming,
                        bool forData, const CNamingDefinitions& definitions, bool forWebService);
  Wex::HWND CreateChild(Wex::HWND parent);
  // Enter and Escape belong to the container.
  void OnOK() override {}
  void OnCancel() override {}

protected:
  Qel::CPtr<FormsController::IFileNamingOptions> m_naming;
  bool m_forData;
  const CNamingDefinitions& m_definitions;
  bool m_forWebService;
};

class CSimpleFileNamingOptionsDialog : public CFileNamingViewDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_SUBFOLDER = 2352,
    IDC_IMPORT_SUBFOLDER = 2332,
    IDC_BATCH_SUBFOLDER = 2324,
    IDC_SOURCE_FILE = 2325,
    IDC_DEFINITION = 2326,
    IDC_PREFIX = 2327,
    IDC_PREFIX_TEXT = 2350,
    IDC_BARCODE = 2328,
    IDC_INDEX = 2333,
    IDC_CHOOSE_INDEX = 2354,
    IDC_INDEX_TEXT = 2349,
  };
  CSimpleFileNamingOptionsDialog(FormsController::IFileNamingOptions* naming, bool forData, bool fromDefaults,
                                 const CNamingDefinitions& definitions, bool forWebService);

  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  void OnChooseIndexFields();
  const Export::CTemplateNodeArray& GetIndexFields() const { return m_indexFields; }
  void SetIndexFields(const Export::CTemplateNodeArray& fields);

private:
  void Load();
  void ShowIndexFields();

  bool m_fromDefaults;
  Export::CTemplateNodeArray m_indexFields;
};

class CAdvancedFileNamingOptionsDialog : public CFileNamingViewDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_TEMPLATE = 2329, IDC_ADD_TAG = 2353, IDC_DELETE_TAG = 2330 };
  CAdvancedFileNamingOptionsDialog(FormsController::IFileNamingOptions* naming, bool forData,
                                   const CNamingDefinitions& definitions, bool forWebService);

  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  void OnAddTag();
  void OnDeleteTag();
  // Puts a tag (as the add-tag dialog gives it) into the template after the token at the caret.
  void InsertTag(const QString& tag);

private:
  Export::CTemplateNodeArray m_eligible;
};

// The stretch of a template the caret stands in or just after: a whole tag, a "\", or nothing (then the range is
// where an insertion goes). caretEnd is the end of the selection.
struct CTemplateToken {
  QString text;
  int begin = 0;
  int end = 0;
};
CTemplateToken FindTemplateTokenAt(const QString& text, int caretEnd);

class CAddFileNamingTagDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_PROJECT = 2323,
    IDC_BATCH = 2335,
    IDC_DEFINITION = 2336,
    IDC_IMPORT_SUBFOLDER = 2337,
    IDC_SOURCE_FILE = 2338,
    IDC_BARCODE = 2339,
    IDC_BATCH_TYPE = 2340,
    IDC_TIME = 2343,
    IDC_INDEX = 2341,
    IDC_REGISTRATION_PARAMETER = 2342,
    IDC_SUBFOLDER_SEPARATOR = 2344,
  };
  CAddFileNamingTagDialog(Wex::HWND parent, bool forData, const CNamingDefinitions& definitions);
  int DoModal() { return Wex::CDialog::DoModal(m_parent); }
  bool OnInitDialog() override;
  void OnOK() override;
  const QString& GetTag() const { return m_tag; }

private:
  Wex::HWND m_parent;
  bool m_forData;
  const CNamingDefinitions& m_definitions;
  std::vector<std::pair<Wex::UINT, int>> m_table;
  QString m_tag;
};

}  // namespace ExportSettings

class CFileNamingOptionsDialog : public CContainerDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_VIEW = 2322, IDC_PLACEHOLDER = 2331 };
  // definition: the one whose fields index tags may name; none: no index fields are offered.
  CFileNamingOptionsDialog(Wex::HWND parent, FormsController::IFileNamingOptions* naming, bool forData,
                           const FormsController::CExportTarget& target, FormsController::IDocumentTemplate* definition,
                           bool forWebService);
  ~CFileNamingOptionsDialog() override;

  int DoModal() { return Wex::CDialog::DoModal(m_parent); }
  bool OnInitDialog() override;
  void OnOK() override;
  // As a user's choice in the view list: switching to simple asks first and starts from its defaults; switching to
  // advanced saves the simple view, whose template the advanced view then shows. False: the view stayed.
  bool SwitchView(int view);

  Qel::CPtr<FormsController::IFileNamingOptions> GetNaming() const { return m_naming; }
  const FormsController::CExportTarget& GetTarget() const { return *m_target; }
  ExportSettings::CFileNamingViewDialog* GetView() const;

private:
  int& ViewField() { return m_forData ? m_target->DataNamingView : m_target->ImageNamingView; }
  bool CreateView(int view, bool fromDefaults);
  void SelectViewInList();
  void OnViewChanged();

  Wex::HWND m_parent;
  Qel::CPtr<FormsController::IFileNamingOptions> m_naming;
  bool m_forData;
  Qel::CPtr<FormsController::CExportTarget> m_target;
  ExportSettings::CNamingDefinitions m_definitions;
  bool m_forWebService;
};
