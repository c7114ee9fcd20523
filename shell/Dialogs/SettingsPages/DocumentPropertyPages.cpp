/*
 * Fills and saves three settings pages that show one or several documents of a batch: general
 * data, processing results and registration parameters. Loading turns the edited documents into
 * text members, each with a flag telling whether one text stands for the whole selection, and the
 * data exchange ties those members to the controls. Only the document comment and the registration
 * parameters are written back. Both are written under object locks that are committed after the
 * last write, and an ordinary engine exception becomes a warning and a false result, while an
 * internal error passes on. The registration page works on its own copy of the records, which
 * reaches the document in Apply.
 */
#include "Dialogs/SettingsPages/DocumentPropertyPages.h"

#include "Dialogs/Settings/SettingsDialog.h"
#include "EngineSync.h"
#include "Services/ObjectTexts.h"
#include "Services/StationState.h"
#include "Services/StationType.h"

#include "QelMessage.h"
#include "ResourceLibrary.h"
#include "WexApp.h"

#include <QLabel>

using namespace FormsController;
using namespace Wex;

namespace {

// These ids tie the text members to the controls of the general and processing pages, so they must
// match the dialog resources.
enum : UINT {
  IDC_DOC_NUMBER = 1586,
  IDC_DOC_EXTERNAL_ID = 2262,
  IDC_DOC_PAGES = 1589,
  IDC_DOC_OPENED_BY = 1590,
  IDC_DOC_MODIFIED_BY = 1592,
  IDC_DOC_COMMENT = 1078,
  IDC_DOC_DEFINITION = 1587,
  IDC_DOC_ICON = 1602,
  IDC_DOC_ASSEMBLED = 1085,
  IDC_DOC_RECOGNIZED = 1087,
  IDC_DOC_FIRST_STAGE = 1089,
  IDC_DOC_SECOND_STAGE = 1090,
  IDC_DOC_DETAIL = 1094,
  IDC_DOC_RECOGNIZED_CHARS = 1091,
  IDC_DOC_UNCERTAIN_CHARS = 1092,
  IDC_DOC_VERIFICATION_CHARS = 1093,
};

template <class T>
void RegisterDocumentPage(const Qel::CUnicodeString& name) {
  // A name that is already registered keeps its first factory, so registering the pages a second
  // time changes nothing. The factory hands out a new page as a plain IObject pointer.
  if (!Qel::IsRegisteredClassName(name))
    Qel::RegisterCreateObjectFunction(name, [] { return static_cast<Qel::IObject*>(new T); });
}

// A value only one document has: undecided for several.
template <class F>
void LoadSingleText(const Qel::CArray<Qel::CPtr<IDocument>>& documents, CMultiText& value, F text) {
  // An empty selection is a caller's error, not a case to display.
  if (documents.IsEmpty()) Qel::GenerateInternalError();
  // Only the number of documents counts here: two documents with equal texts still give an empty,
  // undefined value, and the text function is not called for them.
  if (documents.GetSize() == 1)
    value = {text(documents[0].Get()), true};
  else
    value = {{}, false};
}

// The version shown is the one the document holds, combined with the definition's current name. A
// document without a definition gets a message text instead, so the field is not left blank.
Qel::CUnicodeString DocumentDefinitionText(IDocument* document) {
  const Qel::CPtr<IDocumentTemplate> definition = document->GetTemplate();
  if (!definition) return Qel::GetMessageText("MSG_SH_NO_DOCUMENT_TEMPLATE");
  return Qel::CMessage("MSG_SH_FULL_DOC_TEMPLATE_NAME", definition->GetName(),
                       Qel::CUnicodeString::FromInt(document->GetTemplateVersion()));
}

// An external id is shown as it is. Without one the internal id stands in, padded to at least
// eight digits: 42 becomes "00000042", while 123456789 keeps its nine digits.
Qel::CUnicodeString DocumentExternalIdText(IDocument* document) {
  const Qel::CUnicodeString external = document->GetExternalId();
  if (!external.IsEmpty()) return external;
  return QString::asprintf("%08lld", static_cast<long long>(document->GetId()));
}

}  // namespace

// The numbers select the class names under which the settings sheet knows these pages, so each
// must stay paired with its page class.
void RegisterDocumentPropertyPages() {
  RegisterDocumentPage<CDocumentGeneralPage>(GetSettingsPageClassName(5));
  RegisterDocumentPage<CDocumentProcessingPage>(GetSettingsPageClassName(6));
  RegisterDocumentPage<CDocumentRegistrationParametersPage>(GetSettingsPageClassName(7));
}

// For a loose page the comment lives on its single page object, not on the document.
// SetDocumentComment makes the same choice, and the two must stay in step or a saved comment would
// not be the one read back.
Qel::CUnicodeString GetDocumentComment(IDocument* document) {
  if (!document) Qel::GenerateInternalError();
  if (IsLoosePage(document)) return document->GetPages()->GetAt(0)->GetComment();
  return document->GetComment();
}

void SetDocumentComment(IDocument* document, const Qel::CUnicodeString& comment) {
  if (!document) Qel::GenerateInternalError();
  if (IsLoosePage(document)) {
    const Qel::CPtr<IPage> page = document->GetPages()->GetAt(0);
    // The page is written, so the page is locked as well.
    CSyncWriter lock(page.Get(), 1);
    page->SetComment(comment);
    // The commit comes after the write and before the early return, so the document's own comment
    // stays untouched for a loose page.
    lock.CommitWrite();
    return;
  }
  document->SetComment(comment);
}

// Changes are watched on the batch's document collection rather than on the single document. A
// document outside a batch has no source, and the result is null.
Qel::CPtr<Qel::IObject> CDocumentPageBase::GetNotifySource(IDocument* document) {
  if (!document) Qel::GenerateInternalError();
  const Qel::CPtr<IBatch> batch = document->GetBatch();
  if (!batch) return {};
  return Qel::CPtr<Qel::IObject>(batch->GetDocuments().Get());
}

// The source counts as gone once the collection has lost its batch. Null or an object of another
// type gives false, because the cast then yields null.
bool CDocumentPageBase::IsNotifySourceGone(Qel::IObject* source) {
  auto* documents = dynamic_cast<IBatchDocuments*>(source);
  return documents && !documents->GetBatch();
}

// ---------------------------------------------------------------------------------------------- general

CDocumentGeneralPage::CDocumentGeneralPage() : CDocumentPageBase("IDD_SH_PROP_DOCUMENT_GENERAL") {
  m_icon = Res::GetResourceLibrary().LoadIcon("IDI_PM_PROPERTY_DOCUMENT");
}

void CDocumentGeneralPage::LoadFromObjects() {
  const Qel::CArray<Qel::CPtr<IDocument>>& documents = GetEditedObjects();
  if (documents.IsEmpty()) Qel::GenerateInternalError();
  const CWaitCursor wait(Qel::GetMessageText("MSG_SH_BATCH_UPDATE"));
  const bool one = documents.GetSize() == 1;
  // Indexes start at zero and the displayed number at one, so the document at index 0 is shown as
  // 1.
  LoadSingleText(documents, m_number, [](IDocument* d) { return Qel::CUnicodeString::FromInt(d->GetIndex() + 1); });
  // The title is set only when the page sits in a settings dialog; under another parent the cast
  // gives null and the step is skipped.
  if (auto* sheet = dynamic_cast<CSettingsDialog*>(GetParentSheet()))
    sheet->SetTitle(one ? documents[0]->GetName() : Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION));
  LoadSingleText(documents, m_definition, DocumentDefinitionText);
  LoadSingleText(documents, m_externalId, DocumentExternalIdText);
  LoadAgreedText(documents, m_pages, [](IDocument* d) {
    return Qel::CUnicodeString(
        Qel::CMessage("MSG_SH_PROPERTY_DOCUMENT_PAGES", Qel::CUnicodeString::FromInt(d->GetPageCount())));
  });
  LoadAgreedText(documents, m_openedBy,
                 [](IDocument* d) { return FormatProcessingStamp(d->GetLockRecord(LRK_OpenedBy)); });
  LoadAgreedText(documents, m_modifiedBy,
                 [](IDocument* d) { return FormatProcessingStamp(d->GetAccessRecord(ARK_ModifiedBy)); });
  LoadAgreedText(documents, m_comment, GetDocumentComment);
}

// Of these values only the comment is used again in SaveData; the others are there for display.
void CDocumentGeneralPage::DoDataExchange(CDataExchange& dx) {
  ExchangeMultiText(dx, IDC_DOC_NUMBER, m_number);
  ExchangeMultiText(dx, IDC_DOC_EXTERNAL_ID, m_externalId);
  ExchangeMultiText(dx, IDC_DOC_PAGES, m_pages);
  ExchangeMultiText(dx, IDC_DOC_OPENED_BY, m_openedBy);
  ExchangeMultiText(dx, IDC_DOC_MODIFIED_BY, m_modifiedBy);
  ExchangeMultiText(dx, IDC_DOC_COMMENT, m_comment);
  ExchangeMultiText(dx, IDC_DOC_DEFINITION, m_definition);
}

bool CDocumentGeneralPage::SaveData() {
  if (!CDocumentPageBase::SaveData()) return false;
  // An undefined comment means there is no single text for the selection. Writing it would replace
  // the documents' differing comments, so nothing is saved and the call still succeeds.
  if (!m_comment.defined) return true;
  const Qel::CArray<Qel::CPtr<IDocument>>& documents = GetEditedObjects();
  try {
    const CWaitCursor wait(Qel::GetMessageText("MSG_SH_BATCH_UPDATE"));
    // The whole selection is locked before the first comment is written and committed after the
    // last one. An exception in between skips the commit.
    CObjectWriteLocks locks(documents);
    for (const Qel::CPtr<IDocument>& document : documents) SetDocumentComment(document.Get(), m_comment.text);
    locks.Commit();
    return true;
  } catch (const Qel::CInternalError&) {
    // Internal errors are passed on and not shown as a warning; this handler has to stand before
    // the general one to be reached.
    throw;
  } catch (const Qel::CException& e) {
    // The sheet stays open on the page; the user is told why.
    Qel::Warning(e);
    return false;
  }
}

bool CDocumentGeneralPage::OnInitDialog() {
  if (auto* icon = qobject_cast<QLabel*>(GetDlgItem(IDC_DOC_ICON))) icon->setPixmap(m_icon.pixmap(32, 32));
  return CDocumentPageBase::OnInitDialog();
}

// ---------------------------------------------------------------------------------------------- processing

WEX_MESSAGE_MAP(CDocumentProcessingPage, CDocumentPageBase,
                {MapNotify(LVN_KEYDOWN, CDocumentProcessingPage::IDC_MESSAGES,
                           &CDocumentProcessingPage::OnMessageKeyDown),
                 MapMessage(WM_DESTROY, &CDocumentProcessingPage::OnDestroyPage)})

CDocumentProcessingPage::CDocumentProcessingPage() : CDocumentPageBase("IDD_SH_PROP_DOCUMENT_PROCESSING") {}

void CDocumentProcessingPage::LoadFromObjects() {
  const Qel::CArray<Qel::CPtr<IDocument>>& documents = GetEditedObjects();
  if (documents.IsEmpty()) Qel::GenerateInternalError();
  const auto number = [](int64_t n) { return Qel::CUnicodeString::FromInt(n); };
  LoadAgreedText(documents, m_assembled, [](IDocument* d) { return GetYesNoText(d->IsAssembled()); });
  LoadAgreedText(documents, m_recognized, [](IDocument* d) { return GetYesNoText(d->IsRecognized()); });
  // The stage fields and the access records are numbered one apart: the first stage reads
  // ARK_Second and the second stage ARK_Third.
  LoadAgreedText(documents, m_firstStage,
                 [](IDocument* d) { return FormatProcessingStamp(d->GetAccessRecord(ARK_Second)); });
  LoadAgreedText(documents, m_secondStage,
                 [](IDocument* d) { return FormatProcessingStamp(d->GetAccessRecord(ARK_Third)); });
  // The engine's stage records carry no detail of their own; the document's processing notes are that detail.
  LoadAgreedText(documents, m_detail, [](IDocument* d) { return d->GetProcessNotes(); });
  LoadAgreedText(documents, m_recognizedChars, [&](IDocument* d) {
    return Qel::CUnicodeString(
        Qel::CMessage("MSG_SH_PROPERTY_RECOGNIZED_CHARACTERS", number(d->GetRecognizedCharCount())));
  });
  LoadAgreedText(documents, m_uncertainChars, [&](IDocument* d) {
    return Qel::CUnicodeString(
        Qel::CMessage("MSG_SH_PROPERTY_UNCERTAIN_CHARACTERS", number(d->GetUncertainCharCount()),
                      number(GetPercentage(d->GetUncertainCharCount(), d->GetRecognizedCharCount()))));
  });
  LoadAgreedText(documents, m_verificationChars,
                 [&](IDocument* d) { return number(d->GetCharsForVerificationCount()); });

  // Clearing comes before the early return, so rows of an earlier load do not remain when several
  // documents are selected.
  m_messages.Clear();
  if (documents.GetSize() != 1 || !m_messages.IsAttached()) return;
  // A document's messages are those its pages carry, in page order.
  const Qel::CPtr<IDocumentPages> pages = documents[0]->GetPages();
  // Errors and warnings are gathered apart, so all errors are listed before the warnings. With a
  // warning on page 1 and an error on page 2, the error still comes first.
  Qel::CArray<Qel::CUnicodeString> errors, warnings;
  for (int i = 0; i < pages->GetCount(); ++i) {
    const Qel::CPtr<IPage> page = pages->GetAt(i);
    if (!page->GetErrorMessage().IsEmpty())
      for (const Qel::CUnicodeString& row : SplitProcessingMessages(page->GetErrorMessage())) errors.Add(row);
    if (!page->GetWarningMessage().IsEmpty())
      for (const Qel::CUnicodeString& row : SplitProcessingMessages(page->GetWarningMessage())) warnings.Add(row);
  }
  m_messages.AddRows(errors, CProcessingMessageList::IMAGE_ERROR);
  m_messages.AddRows(warnings, CProcessingMessageList::IMAGE_WARNING);
}

void CDocumentProcessingPage::DoDataExchange(CDataExchange& dx) {
  ExchangeMultiText(dx, IDC_DOC_ASSEMBLED, m_assembled);
  ExchangeMultiText(dx, IDC_DOC_RECOGNIZED, m_recognized);
  ExchangeMultiText(dx, IDC_DOC_FIRST_STAGE, m_firstStage);
  ExchangeMultiText(dx, IDC_DOC_SECOND_STAGE, m_secondStage);
  ExchangeMultiText(dx, IDC_DOC_DETAIL, m_detail);
  ExchangeMultiText(dx, IDC_DOC_RECOGNIZED_CHARS, m_recognizedChars);
  ExchangeMultiText(dx, IDC_DOC_UNCERTAIN_CHARS, m_uncertainChars);
  ExchangeMultiText(dx, IDC_DOC_VERIFICATION_CHARS, m_verificationChars);
}

bool CDocumentProcessingPage::OnInitDialog() {
  // The list is attached before the base initialisation, because LoadFromObjects adds no messages
  // while it is unattached.
  m_messages.Attach(IDC_MESSAGES, this);
  return CDocumentPageBase::OnInitDialog();
}

void CDocumentProcessingPage::OnMessageKeyDown(NMHDR* header, LRESULT*) {
  if (IsCopyKey(reinterpret_cast<NMLVKEYDOWN*>(header))) PutTextOnClipboard(m_messages.GetCopyText());
}

LRESULT CDocumentProcessingPage::OnDestroyPage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  // The message list is destroyed first, then the message goes on to the settings page's own
  // handling.
  m_messages.Destroy();
  return CSettingsPage::OnDestroy(message, wParam, lParam, handled);
}

// ---------------------------------------------------------------------------------------------- registration

WEX_MESSAGE_MAP(CDocumentRegistrationParametersPage, CDocumentPageBase,
                {MapNotify(LVN_ITEMCHANGED, CDocumentRegistrationParametersPage::IDC_PARAMETERS,
                           &CDocumentRegistrationParametersPage::OnGridItemChanged),
                 MapNotify(LVN_KEYDOWN, CDocumentRegistrationParametersPage::IDC_PARAMETERS,
                           &CDocumentRegistrationParametersPage::OnGridKeyDown),
                 MapControl(BN_CLICKED, CDocumentRegistrationParametersPage::IDC_ADD,
                            &CDocumentRegistrationParametersPage::OnAdd),
                 MapControl(BN_CLICKED, CDocumentRegistrationParametersPage::IDC_DELETE,
                            &CDocumentRegistrationParametersPage::OnDelete)})

CDocumentRegistrationParametersPage::CDocumentRegistrationParametersPage()
    : CDocumentPageBase("IDD_SH_PROP_DOCUMENT_REG_PARAMS") {}

// Editing is held back only for the combination of a validator station and a corrector role;
// either one alone still allows it.
bool CDocumentRegistrationParametersPage::IsEditableAtThisStation() {
  // Without a station (a tool run outside the program) nobody is held back.
  if (!HasStationState()) return true;
  const CStationState& state = GetStationState();
  return !(state.GetStationType() == ST_Validator && state.GetUserRole() == UR_Corrector);
}

bool CDocumentRegistrationParametersPage::OnInitDialog() {
  // The result is fixed here for the life of the page. It must be known before the grid is
  // attached, and later decides on the buttons, the editing commands and whether Apply writes.
  m_editable = IsEditableAtThisStation() && !IsReadOnly();
  m_grid.Attach(IDC_PARAMETERS, this, m_editable);
  const Qel::CArray<Qel::CPtr<IDocument>>& documents = GetEditedObjects();
  // Parameters are shown for exactly one document. Otherwise the records are emptied and the grid
  // gets a single row with the multiple selection text.
  if (documents.GetSize() != 1) {
    m_records.RemoveAll();
    m_grid.SetParameters({});
    m_grid.InsertItem(0, Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION), LPARAM(MultipleSelectionItemData));
  } else {
    m_records = ReadRegistrationParameters(documents[0]->GetRegistrationParameters().Get(), {});
    m_grid.SetParameters(m_records);
  }
  // A page that cannot be edited hides the buttons altogether; DoUpdateUI merely disables them
  // when the selection does not fit.
  for (UINT id : {IDC_ADD, IDC_DELETE})
    if (HWND button = GetDlgItem(id)) button->setVisible(m_editable);
  return CDocumentPageBase::OnInitDialog();
}

// Shared by the button state, the button handler and the Delete key, so all three follow one rule.
// The window test comes before the grid is asked for its selection.
bool CDocumentRegistrationParametersPage::CanDeleteParameters() const {
  return m_editable && GetEditedObjects().GetSize() == 1 && m_grid.IsWindow() && m_grid.GetSelectedCount() > 0;
}

void CDocumentRegistrationParametersPage::DoUpdateUI() {
  if (HWND add = GetDlgItem(IDC_ADD)) add->setEnabled(m_editable && GetEditedObjects().GetSize() == 1);
  if (HWND del = GetDlgItem(IDC_DELETE)) del->setEnabled(CanDeleteParameters());
}

void CDocumentRegistrationParametersPage::OnAdd() {
  if (!m_editable || GetEditedObjects().GetSize() != 1) return;
  CAddRegParamDlg dialog({}, &m_grid);
  if (dialog.DoModal(GetSafeHwnd()) != Qel::IDOK) return;
  // The new parameter goes into the grid only. The document gets it at Apply, once SaveData has
  // read the grid.
  m_grid.AddParameter(CRegistrationParamInfo(dialog.GetName(), {}, dialog.IsRequired()));
  SetModified(true);
}

void CDocumentRegistrationParametersPage::OnDelete() {
  if (!CanDeleteParameters()) return;
  m_grid.DeleteSelectedParameters();
  SetModified(true);
}

void CDocumentRegistrationParametersPage::OnGridKeyDown(NMHDR* header, LRESULT*) {
  auto* key = reinterpret_cast<NMLVKEYDOWN*>(header);
  // When deletion is not allowed the key falls through to the copy test below.
  if (key->wVKey == VK_DELETE && CanDeleteParameters()) {
    m_grid.DeleteSelectedParameters();
    SetModified(true);
    return;
  }
  // Copying works on a page that only reads the parameters too.
  if (IsCopyKey(key)) PutTextOnClipboard(m_grid.GetSelectedParametersText());
}

// Takes the grid's rows into m_records without touching the document. If the grid has no window,
// the records read earlier are kept.
bool CDocumentRegistrationParametersPage::SaveData() {
  if (m_grid.IsWindow()) m_grid.GetParameters(m_records);
  return true;
}

bool CDocumentRegistrationParametersPage::Apply() {
  if (!SaveData()) return false;
  const Qel::CArray<Qel::CPtr<IDocument>>& documents = GetEditedObjects();
  // Nothing can be written for several documents or on a read-only page, and that counts as
  // success so the sheet is not held open.
  if (documents.GetSize() != 1 || !m_editable) return true;
  try {
    const Qel::CPtr<IRegistrationParameters> parameters = documents[0]->GetRegistrationParameters();
    // A document without a parameter collection has no place to write to, which is also treated as
    // success.
    if (!parameters) return true;
    CObjectWriteLocks locks(documents);
    WriteRegistrationParameters(parameters.Get(), m_records);
    locks.Commit();
    return true;
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    // After the warning, false tells the caller that the parameters were not applied; the edited
    // records remain in the page.
    return false;
  }
}
