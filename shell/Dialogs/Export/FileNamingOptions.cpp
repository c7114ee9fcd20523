/*
 * Runs the naming dialog as a container that shows one view at a time over a single duplicate of
 * the caller's naming options. A view fills its controls from that duplicate when it opens and
 * writes the template and the index field references back when it is saved. CreateView therefore
 * saves the present view before it builds the next, except when the simple view starts from its
 * defaults. Validation has to come before saving, both on a switch and on OK. Fields are stored as
 * references and resolved again through m_definitions, which the container owns and the views only
 * refer to.
 */
#include "Dialogs/Export/FileNamingOptions.h"

#include "Views/NestedDialog.h"

#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Common/ValuePickers.h"
#include "QelError.h"
#include "QelMessage.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>

using namespace FormsController;
using namespace Export;

namespace ExportSettings {

namespace {

QString Tag(int tag) { return FileNameTag(tag); }
// A subfolder in a stored template is its tag followed by a backslash; Load looks for this form
// and saving writes it.
QString SubfolderPrefix(int tag) { return Tag(tag) + QLatin1Char('\\'); }

// The field a stored reference names in one of the definitions, or none where it is gone.
Qel::CPtr<ITemplateNode> ResolveNamingField(IPersistentReference& reference, const CNamingDefinitions& definitions) {
  // The first definition that yields a template node wins. An object of another type is passed
  // over and the search goes on.
  for (const auto& definition : definitions) {
    try {
      if (Qel::CPtr<Qel::IObject> found = reference.ResolveIn(definition.Get()))
        if (auto* node = dynamic_cast<ITemplateNode*>(found.Get())) return Qel::CPtr<ITemplateNode>(node);
    } catch (const Qel::CInternalError&) {
      // An internal error leaves the search at once instead of counting as a field that this
      // definition lacks.
      throw;
    } catch (const Qel::CException&) {
      // A reference into another definition or to a deleted field: not this one.
    }
  }
  return {};
}

// The counterpart of ResolveNamingField: saving turns each chosen field into a reference. A field
// that is not a persistent object is an internal error, since nothing could be stored for it.
Qel::CPtr<IPersistentReference> ReferenceOf(ITemplateNode& field) {
  auto* persistent = dynamic_cast<IPersistentObject*>(&field);
  if (!persistent) Qel::GenerateInternalError();
  return persistent->GetReference();
}

QLineEdit* TemplateEdit(Wex::CDialog& dialog, Wex::UINT id) {
  auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(id));
  if (!edit) Qel::GenerateInternalError();
  return edit;
}

// Radios of one group by their ids (the ids of a group are not consecutive).
void CheckOneOf(Wex::CDialog& dialog, std::initializer_list<Wex::UINT> ids, Wex::UINT checked) {
  for (Wex::UINT id : ids) dialog.CheckDlgButton(id, id == checked ? 1 : 0);
}

// With a selection its end counts, whichever way it was dragged, because the cursor itself may
// stand at the start of the selection.
int CaretEnd(const QLineEdit& edit) { return edit.hasSelectedText() ? edit.selectionEnd() : edit.cursorPosition(); }

// The field picker over the definitions with a first selection; false on Cancel.
bool PickNamingFields(Wex::HWND parent, const CNamingDefinitions& definitions, CTemplateNodeArray& fields) {
  CSelectFieldDialog::TDefinitions offered;
  for (const auto& definition : definitions) offered.Add(definition);
  CSelectFieldDialog::TFields selection;
  for (const auto& field : fields) selection.Add(field);
  CSelectFieldDialog picker(parent, offered, selection);
  // The caller's list changes only after OK, so OnChooseIndexFields can ignore the result and
  // simply show the list again.
  if (picker.DoModal() != Qel::IDOK) return false;
  fields.clear();
  for (const auto& field : picker.GetSelectedFields()) fields.push_back(field);
  return true;
}

}  // namespace

// Serves both deleting, which removes begin to end, and inserting, which uses end alone. Since end
// lies behind a whole tag, an insertion never splits one.
CTemplateToken FindTemplateTokenAt(const QString& text, int caretEnd) {
  CTemplateToken token;
  if (caretEnd >= 0 && caretEnd <= text.size()) {
    // The search starts at the character before the caret. A caret at 0 is handled apart, because
    // a start of -1 would make lastIndexOf search from the last character and find a tag far from
    // the caret.
    const int open = caretEnd > 0 ? text.lastIndexOf(QLatin1Char('<'), caretEnd - 1) : -1;
    const int close = open >= 0 ? text.indexOf(QLatin1Char('>'), open) : -1;
    // The tag counts while the caret is inside it or directly behind it. In "a<T>b" the tag covers
    // 1 to 4: caret 4 gives close 3 >= 3 and finds it, caret 5 gives 3 >= 4 and does not, and
    // caret 1 finds no "<" before it.
    if (open >= 0 && close >= 0 && close >= caretEnd - 1) {
      token = {text.mid(open, close - open + 1), open, close + 1};
    } else if (caretEnd > 0 && (text[caretEnd - 1] == QLatin1Char('\\') || text[caretEnd - 1] == QLatin1Char('/'))) {
      // Both separators are accepted, since the edit box shows "/" while stored templates hold a
      // backslash.
      token = {QString(text[caretEnd - 1]), caretEnd - 1, caretEnd};
    } else {
      token = {{}, caretEnd, caretEnd};
    }
    return token;
  }
  // Past the text: before its extension.
  const QString suffix = QFileInfo(text).suffix();
  // The dot is counted with the suffix: "out.csv" has 7 characters and a suffix of 3, so the
  // position is 7 - 3 - 1 = 3, just before the dot. A negative caret comes here too.
  const int at = suffix.isEmpty() ? int(text.size()) : int(text.size() - suffix.size() - 1);
  return {{}, at, at};
}

// ---- the views

CFileNamingViewDialog::CFileNamingViewDialog(const Qel::CUnicodeString& templateKey, IFileNamingOptions* naming,
                                             bool forData, const CNamingDefinitions& definitions, bool forWebService)
    : Wex::CDialog(templateKey),
      m_naming(naming),
      m_forData(forData),
      m_definitions(definitions),
      m_forWebService(forWebService) {
  // The definitions are held by reference, so the vector passed in must outlive the view; the
  // container passes its own member.
  if (!naming) Qel::GenerateInternalError();
}

Wex::HWND CFileNamingViewDialog::CreateChild(Wex::HWND parent) { return CreateChildDialog(*this, parent); }

WEX_MESSAGE_MAP(CSimpleFileNamingOptionsDialog, CFileNamingViewDialog,
                {Wex::MapControl(Wex::BN_CLICKED, CSimpleFileNamingOptionsDialog::IDC_CHOOSE_INDEX,
                                 &CSimpleFileNamingOptionsDialog::OnChooseIndexFields)})

CSimpleFileNamingOptionsDialog::CSimpleFileNamingOptionsDialog(IFileNamingOptions* naming, bool forData,
                                                               bool fromDefaults, const CNamingDefinitions& definitions,
                                                               bool forWebService)
    : CFileNamingViewDialog(
          forData ? "IDD_SH_SIMPLE_FILE_NAMING_OPTIONS_DIALOG" : "IDD_SH_SIMPLE_FILE_NAMING_OPTIONS_FOR_IMAGE_DIALOG",
          naming, forData, definitions, forWebService),
      m_fromDefaults(fromDefaults) {}

// The defaults are set first and Load then replaces them with what the stored template says. When
// starting from defaults Load is skipped, which leaves the source file as the name and the
// subfolder box unticked.
bool CSimpleFileNamingOptionsDialog::OnInitDialog() {
  if (m_forData) CheckOneOf(*this, {IDC_IMPORT_SUBFOLDER, IDC_BATCH_SUBFOLDER}, IDC_IMPORT_SUBFOLDER);
  CheckOneOf(*this, {IDC_SOURCE_FILE, IDC_DEFINITION, IDC_PREFIX}, IDC_SOURCE_FILE);
  if (!m_fromDefaults) Load();
  ShowIndexFields();
  const bool result = Wex::CDialog::OnInitDialog();
  UpdateControls();
  return result;
}

void CSimpleFileNamingOptionsDialog::Load() {
  const QString t = m_naming->GetTemplate().Q();
  if (m_forData) {
    // The import subfolder is recognised only with its separator, the batch by its tag alone. If
    // both are present the import subfolder wins; if neither is, the box is cleared and the batch
    // radio is marked but disabled.
    const bool import = t.contains(SubfolderPrefix(FNT_ImportSubfolder));
    const bool batch = t.contains(Tag(FNT_Batch));
    CheckDlgButton(IDC_SUBFOLDER, import || batch ? 1 : 0);
    CheckOneOf(*this, {IDC_IMPORT_SUBFOLDER, IDC_BATCH_SUBFOLDER}, import ? IDC_IMPORT_SUBFOLDER : IDC_BATCH_SUBFOLDER);
  }
  // The radios exclude each other, so the order decides: a source file tag wins over a definition
  // tag, and a template with neither is taken as a prefix.
  const bool source = t.contains(Tag(FNT_SourceFile)), definition = t.contains(Tag(FNT_Definition));
  const Wex::UINT name = source ? IDC_SOURCE_FILE : definition ? IDC_DEFINITION : IDC_PREFIX;
  CheckOneOf(*this, {IDC_SOURCE_FILE, IDC_DEFINITION, IDC_PREFIX}, name);
  SetDlgItemText(IDC_PREFIX_TEXT, name == IDC_PREFIX ? StripFileNamingTags(t) : QString());
  m_indexFields.clear();
  if (name == IDC_PREFIX) {
    CheckDlgButton(IDC_BARCODE, t.contains(Tag(FNT_Barcode)) ? 1 : 0);
    // References that no definition resolves are left out, so the next save writes only the fields
    // that were found. If none remain, the index box is cleared.
    for (const auto& reference : m_naming->GetIndexFields())
      if (reference)
        if (Qel::CPtr<ITemplateNode> field = ResolveNamingField(*reference, m_definitions))
          m_indexFields.push_back(field);
    CheckDlgButton(IDC_INDEX, m_indexFields.empty() ? 0 : 1);
  }
}

void CSimpleFileNamingOptionsDialog::DoDataExchange(Wex::CDataExchange& dx) {
  // OnInitDialog has already filled the controls, so this exchange only validates and saves.
  if (dx.IsLoading()) return;
  const bool prefix = IsDlgButtonChecked(IDC_PREFIX) != 0;
  const bool barcode = IsDlgButtonChecked(IDC_BARCODE) != 0, index = IsDlgButtonChecked(IDC_INDEX) != 0;
  const QString typed = GetDlgItemText(IDC_PREFIX_TEXT).Q();
  if (dx.IsValidating()) {
    if (prefix) {
      // Blank text is accepted when a barcode or index tag will supply the name.
      if (typed.trimmed().isEmpty() && !barcode && !index)
        dx.Fail(IDC_PREFIX_TEXT, Qel::GetMessageText("MSG_SH_FILE_PREFIX_EMPTY"));
      // The characters come as one string separated by spaces. It is split for the test and shown
      // whole in the message.
      const QString forbidden = ForbiddenNameCharacters(m_forWebService);
      for (const QString& c : forbidden.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (typed.contains(c))
          dx.Fail(IDC_PREFIX_TEXT, Qel::CMessage("MSG_SH_FILE_PREFIX_INVALID", Qel::CUnicodeString(forbidden)));
      // Every file stays inside the export folder.
      const CFileNameProblem problem =
          CheckFileNameTemplate(typed.trimmed().isEmpty() ? QStringLiteral("x") : typed, true, m_forWebService, {});
      // Only a path that leaves the export folder is reported from this check; its other findings
      // are passed over. A blank prefix is checked as "x" so that the check has a name to work on.
      if (problem.key == QLatin1String("MSG_SH_TEMPLATE_OUTSIDE_EXPORT_FOLDER"))
        dx.Fail(IDC_PREFIX_TEXT, problem.Text());
    }
    if (index && m_indexFields.empty()) dx.Fail(IDC_INDEX_TEXT, Qel::GetMessageText("MSG_SH_INDEX_FIELD_EMPTY"));
    return;
  }
  ResetFileNamingOptions(*m_naming, false);
  // Emptied before the controls are read, so a template without an index tag keeps no references
  // from an earlier choice.
  m_naming->SetIndexFields({});
  QString t;
  if (m_forData && IsDlgButtonChecked(IDC_SUBFOLDER))
    t = SubfolderPrefix(IsDlgButtonChecked(IDC_IMPORT_SUBFOLDER) ? FNT_ImportSubfolder : FNT_Batch);
  if (IsDlgButtonChecked(IDC_SOURCE_FILE)) {
    t += Tag(FNT_SourceFile);
  } else if (IsDlgButtonChecked(IDC_DEFINITION)) {
    t += Tag(FNT_Definition);
  } else {
    // The parts always follow in one order: subfolder, typed text, barcode, index. With the batch
    // subfolder, "inv" and the barcode ticked, the result is the batch tag, a backslash, "inv" and
    // the barcode tag. The text is stored as typed, with its outer spaces.
    t += typed;
    if (barcode) t += Tag(FNT_Barcode);
    if (index) {
      // The tag and the references are built from the same list in the same order, so they name
      // the same fields.
      t += BuildIndexTag(m_indexFields);
      Qel::CArray<Qel::CPtr<IPersistentReference>> references;
      for (const auto& field : m_indexFields) references.Add(ReferenceOf(*field));
      m_naming->SetIndexFields(references);
    }
  }
  m_naming->SetTemplate(t);
}

void CSimpleFileNamingOptionsDialog::DoUpdateUI() {
  auto enable = [this](Wex::UINT id, bool on) {
    if (Wex::HWND control = GetDlgItem(id)) control->setEnabled(on);
  };
  if (m_forData) {
    const bool subfolder = IsDlgButtonChecked(IDC_SUBFOLDER) != 0;
    enable(IDC_IMPORT_SUBFOLDER, subfolder);
    enable(IDC_BATCH_SUBFOLDER, subfolder);
  }
  const bool prefix = IsDlgButtonChecked(IDC_PREFIX) != 0;
  for (Wex::UINT id : {IDC_PREFIX_TEXT, IDC_BARCODE, IDC_INDEX}) enable(id, prefix);
  // Choosing another name radio disables the index box but does not clear its tick, so both
  // conditions are needed here.
  const bool index = prefix && IsDlgButtonChecked(IDC_INDEX);
  enable(IDC_INDEX_TEXT, index);
  enable(IDC_CHOOSE_INDEX, index);
}

void CSimpleFileNamingOptionsDialog::OnChooseIndexFields() {
  PickNamingFields(GetSafeHwnd(), m_definitions, m_indexFields);
  ShowIndexFields();
}

// Replaces the list without ticking the index box; the fields are saved only if that box and the
// prefix radio are both on.
void CSimpleFileNamingOptionsDialog::SetIndexFields(const CTemplateNodeArray& fields) {
  m_indexFields = fields;
  ShowIndexFields();
}

void CSimpleFileNamingOptionsDialog::ShowIndexFields() {
  QStringList names;
  for (const auto& field : m_indexFields) names << field->GetName().Q();
  SetDlgItemText(IDC_INDEX_TEXT, names.join(QLatin1Char(';')));
}

WEX_MESSAGE_MAP(CAdvancedFileNamingOptionsDialog, CFileNamingViewDialog,
                {Wex::MapControl(Wex::BN_CLICKED, CAdvancedFileNamingOptionsDialog::IDC_ADD_TAG,
                                 &CAdvancedFileNamingOptionsDialog::OnAddTag),
                 Wex::MapControl(Wex::BN_CLICKED, CAdvancedFileNamingOptionsDialog::IDC_DELETE_TAG,
                                 &CAdvancedFileNamingOptionsDialog::OnDeleteTag)})

CAdvancedFileNamingOptionsDialog::CAdvancedFileNamingOptionsDialog(IFileNamingOptions* naming, bool forData,
                                                                   const CNamingDefinitions& definitions,
                                                                   bool forWebService)
    : CFileNamingViewDialog("IDD_SH_ADVANCED_FILE_NAMING_OPTIONS_DIALOG", naming, forData, definitions, forWebService),
      m_eligible(CollectIndexFields(definitions)) {}

// Loading, validating and saving all pass through here. The template goes through
// ShownFileNameTemplate on its way into the edit box and through StoredFileNameTemplate on its way
// out.
void CAdvancedFileNamingOptionsDialog::DoDataExchange(Wex::CDataExchange& dx) {
  if (dx.IsLoading()) {
    const QString shown = ExpandBareIndexTag(m_naming->GetTemplate().Q(), *m_naming, [this](IPersistentReference& r) {
      return ResolveNamingField(r, m_definitions);
    });
    SetDlgItemText(IDC_TEMPLATE, ShownFileNameTemplate(shown));
    return;
  }
  // Converted before the branch, so that validation judges exactly the text that saving stores.
  const QString typed = StoredFileNameTemplate(GetDlgItemText(IDC_TEMPLATE).Q());
  if (dx.IsValidating()) {
    const CFileNameProblem problem = CheckFileNameTemplate(typed, m_forData, m_forWebService, m_eligible);
    if (!problem.IsEmpty()) dx.Fail(IDC_TEMPLATE, problem.Text());
    return;
  }
  ResetFileNamingOptions(*m_naming, false);
  m_naming->SetTemplate(typed);
  // The references are derived anew from the saved text and the eligible fields, so deleting an
  // index tag by hand also drops its fields.
  m_naming->SetIndexFields(CollectTemplateIndexFields(typed, m_eligible));
}

void CAdvancedFileNamingOptionsDialog::DoUpdateUI() {
  QLineEdit* edit = TemplateEdit(*this, IDC_TEMPLATE);
  // Uses the same lookup as OnDeleteTag, so the button is enabled exactly when a click would
  // remove something.
  if (Wex::HWND button = GetDlgItem(IDC_DELETE_TAG))
    button->setEnabled(!FindTemplateTokenAt(edit->text(), CaretEnd(*edit)).text.isEmpty());
}

void CAdvancedFileNamingOptionsDialog::OnDeleteTag() {
  QLineEdit* edit = TemplateEdit(*this, IDC_TEMPLATE);
  const CTemplateToken token = FindTemplateTokenAt(edit->text(), CaretEnd(*edit));
  if (token.text.isEmpty()) return;
  edit->setText(QString(edit->text()).remove(token.begin, token.end - token.begin));
  edit->setFocus();
  // The caret is set after setText, which moves it to the end of the text. Deleting the tag from
  // "a<T>b" leaves "ab" with the caret at 1, where the tag began.
  edit->setCursorPosition(token.begin);
  UpdateControls();
}

void CAdvancedFileNamingOptionsDialog::OnAddTag() {
  CAddFileNamingTagDialog dialog(GetSafeHwnd(), m_forData, m_definitions);
  if (dialog.DoModal() != Qel::IDOK) return;
  InsertTag(dialog.GetTag());
}

void CAdvancedFileNamingOptionsDialog::InsertTag(const QString& tag) {
  QLineEdit* edit = TemplateEdit(*this, IDC_TEMPLATE);
  const QString text = edit->text();
  // Takes the end of the token, so with the caret inside a tag the new one goes behind it: in
  // "a<T>b" with caret 2 it is inserted at 4.
  const int at = FindTemplateTokenAt(text, CaretEnd(*edit)).end;
  QString inserted = tag;
  int caret = -1;
  if (tag == Tag(FNT_ImportSubfolder)) {
    // The separator is added in the form the edit box shows; it is converted when the template is
    // read back.
    inserted += QLatin1Char('/');
  } else if (tag == Tag(FNT_RegistrationParameter)) {
    // The colon goes in before the closing bracket, so this relies on the tag ending in one. "<P>"
    // becomes "<P:>"; inserted at 5, the caret lands at 5 + 4 - 1 = 8, between the colon and the
    // bracket.
    inserted.insert(inserted.size() - 1, QLatin1Char(':'));
    // Ready for the parameter's name.
    caret = at + int(inserted.size()) - 1;
  }
  edit->setText(QString(text).insert(at, inserted));
  edit->setFocus();
  edit->setCursorPosition(caret >= 0 ? caret : at + int(inserted.size()));
  UpdateControls();
}

// ---- the add-tag dialog

WEX_MESSAGE_MAP(CAddFileNamingTagDialog, Wex::CDialog, {})

CAddFileNamingTagDialog::CAddFileNamingTagDialog(Wex::HWND parent, bool forData, const CNamingDefinitions& definitions)
    : Wex::CDialog(forData ? "IDD_SH_ADD_FILE_NAMING_TAG" : "IDD_SH_ADD_IMAGE_FILE_NAMING_TAG"),
      m_parent(parent),
      m_forData(forData),
      m_definitions(definitions) {}

bool CAddFileNamingTagDialog::OnInitDialog() {
  // Assigned rather than appended to, so opening the dialog again does not double the entries.
  // OnOK walks this table, so a radio missing from it could not yield a tag.
  m_table = {{IDC_PROJECT, FNT_Project}, {IDC_BATCH, FNT_Batch}, {IDC_DEFINITION, FNT_Definition}};
  if (m_forData) m_table.push_back({IDC_IMPORT_SUBFOLDER, FNT_ImportSubfolder});
  m_table.insert(m_table.end(), {{IDC_SOURCE_FILE, FNT_SourceFile},
                                 {IDC_BARCODE, FNT_Barcode},
                                 {IDC_BATCH_TYPE, FNT_BatchType},
                                 {IDC_TIME, FNT_Time},
                                 {IDC_INDEX, FNT_Index},
                                 {IDC_REGISTRATION_PARAMETER, FNT_RegistrationParameter}});
  CheckDlgButton(IDC_PROJECT, 1);
  return Wex::CDialog::OnInitDialog();
}

void CAddFileNamingTagDialog::OnOK() {
  // The separator is plain text rather than a tag, so it has no table entry and is handled before
  // the loop.
  if (m_forData && IsDlgButtonChecked(IDC_SUBFOLDER_SEPARATOR)) {
    m_tag = QStringLiteral("/");
    CloseDialog(Qel::IDOK);
    return;
  }
  for (const auto& [id, tag] : m_table) {
    if (!IsDlgButtonChecked(id)) continue;
    m_tag = Tag(tag);
    // An index tag cannot be built from its number alone: the fields are picked first, while this
    // dialog is still open.
    if (tag == FNT_Index) {
      CTemplateNodeArray fields;
      // Cancelled: the dialog stays for another choice.
      if (!PickNamingFields(GetSafeHwnd(), m_definitions, fields)) return;
      m_tag = BuildIndexTag(fields);
    }
    CloseDialog(Qel::IDOK);
    return;
  }
}

}  // namespace ExportSettings

using namespace ExportSettings;

// ---- the container

WEX_MESSAGE_MAP(CFileNamingOptionsDialog, CContainerDialog,
                {Wex::MapControl(Wex::CBN_SELCHANGE, CFileNamingOptionsDialog::IDC_VIEW,
                                 &CFileNamingOptionsDialog::OnViewChanged)})

CFileNamingOptionsDialog::CFileNamingOptionsDialog(Wex::HWND parent, IFileNamingOptions* naming, bool forData,
                                                   const CExportTarget& target, IDocumentTemplate* definition,
                                                   bool forWebService)
    : CContainerDialog("IDD_SH_FILE_NAMING_OPTIONS_DIALOG"),
      m_parent(parent),
      m_forData(forData),
      m_target(CreateExportTarget()),
      m_forWebService(forWebService) {
  // The check must come before the next line, which dereferences the pointer to duplicate the
  // object.
  if (!naming) Qel::GenerateInternalError();
  m_naming = Qel::CheckedCast<IFileNamingOptions>(Qel::DuplicateObject(*naming));
  // Only these four fields are taken from the given target. The others in GetTarget() stay as
  // CreateExportTarget set them, so it is not a full copy.
  m_target->Kind = target.Kind;
  m_target->DataNamingView = target.DataNamingView;
  m_target->ImageNamingView = target.ImageNamingView;
  m_target->Version = target.Version;
  if (definition) m_definitions.push_back(Qel::CPtr<IDocumentTemplate>(definition));
}

CFileNamingOptionsDialog::~CFileNamingOptionsDialog() = default;

bool CFileNamingOptionsDialog::OnInitDialog() {
  auto* list = qobject_cast<QComboBox*>(GetDlgItem(IDC_VIEW));
  if (!list) Qel::GenerateInternalError();
  // Each entry carries its view value as item data, and the list is read and set through that
  // data, not by position.
  list->addItem(Qel::GetMessageText("MSG_SH_SIMPLE_VIEW").Q(), int(ENV_Simple));
  list->addItem(Qel::GetMessageText("MSG_SH_ADVANCED_VIEW").Q(), int(ENV_Advanced));
  // A stored value that is neither view opens the advanced one, since CreateView treats an unknown
  // view as an internal error.
  if (ViewField() != ENV_Simple && ViewField() != ENV_Advanced) ViewField() = ENV_Advanced;
  // A stored template the simple view cannot show opens in the advanced view.
  if (ViewField() == ENV_Simple && !m_naming->GetTemplate().IsEmpty() &&
      !IsSimpleFileNameTemplate(m_naming->GetTemplate().Q()))
    ViewField() = ENV_Advanced;
  // Must follow the corrections above, because the list shows whatever ViewField holds.
  SelectViewInList();
  CreateView(ViewField(), false);
  return CContainerDialog::OnInitDialog();
}

CFileNamingViewDialog* CFileNamingOptionsDialog::GetView() const {
  return HasNestedDialog(IDC_PLACEHOLDER) ? dynamic_cast<CFileNamingViewDialog*>(GetNestedDialog(IDC_PLACEHOLDER))
                                          : nullptr;
}

bool CFileNamingOptionsDialog::CreateView(int view, bool fromDefaults) {
  // The present view has to be saved before the new one is built, since the new one reads the
  // shared naming options. If validation or saving fails, the old view stays. With fromDefaults
  // its unsaved edits are dropped, and the options keep their last saved content until the simple
  // view is saved.
  if (!fromDefaults)
    if (CFileNamingViewDialog* present = GetView())
      if (!present->ValidateData() || !present->SaveData()) return false;
  std::unique_ptr<CFileNamingViewDialog> created;
  if (view == ENV_Simple)
    created = std::make_unique<CSimpleFileNamingOptionsDialog>(m_naming.Get(), m_forData, fromDefaults, m_definitions,
                                                               m_forWebService);
  else if (view == ENV_Advanced)
    created =
        std::make_unique<CAdvancedFileNamingOptionsDialog>(m_naming.Get(), m_forData, m_definitions, m_forWebService);
  else
    Qel::GenerateInternalError();
  created->CreateChild(GetSafeHwnd());
  SetNestedDialog(std::move(created), IDC_PLACEHOLDER);
  // Recorded only once the new view is in place, so an early return leaves the field naming the
  // view still shown.
  ViewField() = view;
  return true;
}

void CFileNamingOptionsDialog::SelectViewInList() {
  auto* list = qobject_cast<QComboBox*>(GetDlgItem(IDC_VIEW));
  if (list) list->setCurrentIndex(list->findData(ViewField()));
}

bool CFileNamingOptionsDialog::SwitchView(int view) {
  // Choosing the view already shown neither asks nor saves. This also keeps SelectViewInList from
  // starting another switch, as it selects the current view.
  if (view == ViewField()) return true;
  bool switched = false;
  if (view == ENV_Simple) {
    // The advanced template is not carried over: the simple view starts from its defaults.
    switched = Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_VIEW_CHANGE_TYPE_CONFIRM"),
                                Qel::MB_OKCANCEL | Qel::MB_ICONQUESTION, {}, GetSafeHwnd()) == Qel::IDOK &&
               CreateView(view, true);
  } else {
    switched = CreateView(view, false);
  }
  // Needed after a refusal as well: the list already shows the user's pick, and this sets it back
  // to the view that stayed.
  SelectViewInList();
  return switched;
}

void CFileNamingOptionsDialog::OnViewChanged() {
  auto* list = qobject_cast<QComboBox*>(GetDlgItem(IDC_VIEW));
  // The result is not needed, since SwitchView has already brought the list into line with the
  // view.
  if (list && list->currentIndex() >= 0) SwitchView(list->currentData().toInt());
}

void CFileNamingOptionsDialog::OnOK() {
  CFileNamingViewDialog* view = GetView();
  // Saving writes into the duplicate that GetNaming returns. On a failure the dialog stays open
  // with the user's input still in the view.
  if (view && (!view->ValidateData() || !view->SaveData())) return;
  CloseDialog(Qel::IDOK);
}
