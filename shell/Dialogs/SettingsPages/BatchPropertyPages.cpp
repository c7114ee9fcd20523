/*
 * Fills, checks and saves the settings pages of one or several selected batches: general
 * properties, processing figures with messages, and registration parameters. Loading reads the
 * edited batches into text values that carry a flag telling whether the text is defined, and data
 * exchange passes these values to the controls. Saving on the general page skips undefined values,
 * so batches keep what they do not share. The parameters page works through its grid instead, and
 * its records reach the batch only in Apply. Both writing paths lock the batches before the first
 * change and commit after the last one.
 */
#include "Dialogs/SettingsPages/BatchPropertyPages.h"
#include "Shared/ObjectNames.h"

#include "Dialogs/Settings/SettingsDialog.h"
#include "EngineSync.h"
#include "Services/ObjectTexts.h"

#include "QelMessage.h"
#include "ResourceLibrary.h"

#include <QLabel>
#include <functional>
#include <memory>
#include <vector>

using namespace FormsController;
using namespace Wex;

namespace {

// The control ids of the general page; they have to match the controls in the dialog resource
// IDD_SH_PROP_BATCH_GENERAL.
enum : UINT {
  IDC_NAME = 1094,
  IDC_CONTENTS = 1079,
  IDC_PRIORITY = 2259,
  IDC_BATCH_TYPE = 2128,
  IDC_COMMENT = 1584,
  IDC_ICON = 1600,
};

// T needs a default constructor and Qel::IObject as a base. A name that is already registered
// keeps its first creator, so registering again changes nothing.
template <class T>
void RegisterPage(const Qel::CUnicodeString& name) {
  if (!Qel::IsRegisteredClassName(name))
    Qel::RegisterCreateObjectFunction(name, [] { return static_cast<Qel::IObject*>(new T); });
}

// Finds the type by comparing ids one by one. The result is null for id 0, for a project without a
// type collection and for an id the collection no longer holds; callers have to handle null.
Qel::CPtr<IBatchType> BatchTypeOf(IBatch* batch) {
  const int64_t id = batch->GetBatchType();
  if (id == 0) return {};
  Qel::CPtr<IBatchTypes> types = batch->GetProject()->GetBatchTypes();
  for (int i = 0; types && i < types->GetCount(); ++i)
    if (types->GetAt(i)->GetId() == id) return types->GetAt(i);
  return {};
}

Qel::CUnicodeString BatchTypeName(IBatch* batch) {
  // The project's own type is named as the batch-type choosers name it (a type deleted meanwhile gave its batches
  // to it).
  const Qel::CPtr<IBatchType> type = BatchTypeOf(batch);
  return type ? type->GetName() : Qel::GetMessageText("MSG_SH_DEFAULT_BATCH_TYPE_NAME");
}

// The parameters the batch's type names, in their order, with empty values; none without a type.
Qel::CArray<CRegistrationParamInfo> OfferedParameters(IBatch* batch) {
  Qel::CArray<CRegistrationParamInfo> offered;
  const Qel::CPtr<IBatchType> type = BatchTypeOf(batch);
  const Qel::CPtr<IBatchTypeRegistrationParameters> definitions =
      type ? type->GetRegistrationParameters() : Qel::CPtr<IBatchTypeRegistrationParameters>();
  // The test of the pointer inside the loop condition covers a batch without a type as well as a
  // type without definitions: both give an empty list.
  for (int i = 0; definitions && i < definitions->GetCount(); ++i)
    offered.Add(CRegistrationParamInfo(definitions->GetName(i), {}, definitions->IsRequired(i)));
  return offered;
}

}  // namespace

// The number passed for each page decides the class name it is registered under, so renumbering a
// page here makes it unreachable under its former name.
void RegisterBatchPropertyPages() {
  RegisterPage<CBatchGeneralPage>(GetSettingsPageClassName(2));
  RegisterPage<CBatchProcessingPage>(GetSettingsPageClassName(3));
  RegisterPage<CBatchRegistrationParametersPage>(GetSettingsPageClassName(4));
}

// Batches add no rule of their own to the shared check of object names; uniqueness is tested
// separately.
bool IsValidBatchName(const Qel::CUnicodeString& name) { return IsValidObjectName(name); }

CBatchGeneralPage::CBatchGeneralPage() : CSettingsItemPage<IBatch>("IDD_SH_PROP_BATCH_GENERAL") {
  m_icon = Res::GetResourceLibrary().LoadIcon("IDI_PM_PROPERTY_BATCH");
}

// Notifications come from the batch's owner and not from the batch itself. A null batch is treated
// as an internal error.
Qel::CPtr<Qel::IObject> CBatchGeneralPage::GetNotifySource(IBatch* batch) {
  if (!batch) Qel::GenerateInternalError();
  return batch->GetOwner();
}

// Needs at least one edited batch. The name is the one value handled apart from the others: it is
// loaded and editable for a single batch only, since names have to differ between batches.
void CBatchGeneralPage::LoadFromObjects() {
  const Qel::CArray<Qel::CPtr<IBatch>>& batches = GetEditedObjects();
  if (batches.IsEmpty()) Qel::GenerateInternalError();
  const CWaitCursor wait(Qel::GetMessageText("MSG_SH_BATCH_UPDATE"));
  const bool one = batches.GetSize() == 1;
  // With several batches the text is empty and marked undefined, which later keeps SaveData from
  // renaming any of them.
  m_name = {one ? batches[0]->GetName() : Qel::CUnicodeString(), one};
  // Values are loaded even while the page has no window; only the enabling of the control depends
  // on one.
  if (IsWindow())
    if (HWND name = GetDlgItem(IDC_NAME)) name->setEnabled(one && !IsReadOnly());
  // A parent that is not a settings dialog gives null here and keeps its title.
  if (auto* sheet = dynamic_cast<CSettingsDialog*>(GetParentSheet()))
    sheet->SetTitle(one ? batches[0]->GetName() : Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION));

  LoadAgreedText(batches, m_batchType, BatchTypeName);
  LoadAgreedText(batches, m_priority, [](IBatch* b) { return GetTaskPriorityName(b->GetPriority()); });
  LoadAgreedText(batches, m_contents,
                 [](IBatch* b) { return FormatBatchContents(b->GetPageCount(), b->GetDocumentCount()); });
  LoadAgreedText(batches, m_comment, [](IBatch* b) { return b->GetComment(); });
}

// The values are exchanged in both directions first; the name is checked only when the user's
// input is being validated.
void CBatchGeneralPage::DoDataExchange(CDataExchange& dx) {
  ExchangeMultiText(dx, IDC_NAME, m_name);
  ExchangeMultiText(dx, IDC_PRIORITY, m_priority);
  ExchangeMultiText(dx, IDC_BATCH_TYPE, m_batchType);
  ExchangeMultiText(dx, IDC_CONTENTS, m_contents);
  ExchangeMultiText(dx, IDC_COMMENT, m_comment);
  if (!dx.IsValidating()) return;
  // The text is trimmed as SaveData trims it, so the name that is checked is the name that gets
  // stored.
  Qel::CUnicodeString name = GetDlgItemText(IDC_NAME);
  name.Trim();
  // This text stands in the box for several batches, which have no common name to check. Going on
  // would also end in an internal error, because IsBatchNameUnique accepts exactly one edited
  // batch.
  if (name == Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION)) return;
  if (!IsBatchNameUnique(name)) dx.Fail(IDC_NAME, Qel::GetMessageText("MSG_SH_BATCH_ALREADY_EXIST"));
  if (!IsValidBatchName(name)) dx.Fail(IDC_NAME, Qel::GetMessageText("MSG_SH_INVALID_BATCH_NAME"));
}

// Precondition: exactly one edited batch. The name is compared with the names of the batches in
// the same owner only.
bool CBatchGeneralPage::IsBatchNameUnique(const Qel::CUnicodeString& name) const {
  const Qel::CArray<Qel::CPtr<IBatch>>& batches = GetEditedObjects();
  if (batches.GetSize() != 1) Qel::GenerateInternalError();
  // The batch is itself a member of the collection searched below, so without this early return an
  // unchanged name would be reported as taken.
  if (batches[0]->GetName().Compare(name) == 0) return true;
  Qel::CPtr<IProjectBatches> collection = Qel::QueryInterface<IProjectBatches>(batches[0]->GetOwner());
  // An owner that holds no batch collection offers nothing to collide with.
  if (!collection) return true;
  for (int i = 0; i < collection->GetCount(); ++i)
    if (collection->GetAt(i)->GetName().Compare(name) == 0) return false;
  return true;
}

// Writes the values in one pass: base class first, then locks, changes and commits. False means
// that nothing was committed by the base step's refusal, or that an exception was reported to the
// user.
bool CBatchGeneralPage::SaveData() {
  if (!CSettingsItemPage<IBatch>::SaveData()) return false;
  const Qel::CArray<Qel::CPtr<IBatch>>& batches = GetEditedObjects();
  try {
    const CWaitCursor wait(Qel::GetMessageText("MSG_SH_BATCH_UPDATE"));
    std::vector<std::unique_ptr<CSyncWriter>> locks;
    // All batches are locked before any of them is changed, so a lock that fails on the last one
    // leaves the first ones untouched. Holding the writers by pointer keeps each at its address
    // while the vector grows.
    for (const Qel::CPtr<IBatch>& batch : batches) locks.push_back(std::make_unique<CSyncWriter>(batch.Get(), 1));
    if (batches.GetSize() == 1 && m_name.defined) batches[0]->SetName(Qel::CUnicodeString(m_name.text).Trim());
    // An undefined comment is left out, so each batch keeps its own. A defined one goes to all
    // edited batches, even when it is empty.
    if (m_comment.defined)
      for (const Qel::CPtr<IBatch>& batch : batches) batch->SetComment(m_comment.text);
    // The commits come after all changes; an exception thrown while setting a name or comment
    // skips every one of them.
    for (std::unique_ptr<CSyncWriter>& lock : locks) lock->CommitWrite();
    return true;
  } catch (const Qel::CInternalError&) {
    // Internal errors are passed on to the caller and not turned into a warning like the
    // exceptions below.
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
}

bool CBatchGeneralPage::OnInitDialog() {
  if (auto* icon = qobject_cast<QLabel*>(GetDlgItem(IDC_ICON))) icon->setPixmap(m_icon.pixmap(32, 32));
  return CSettingsItemPage<IBatch>::OnInitDialog();
}

// ---------------------------------------------------------------------------------------------- processing

namespace {

// The control ids of the processing page, matching the dialog resource
// IDD_SH_PROP_BATCH_PROCESSING.
enum : UINT {
  IDC_ASSEMBLED = 1596,
  IDC_READ = 1597,
  IDC_VERIFIED = 1599,
  IDC_EXPORTED = 1601,
  IDC_RECOGNIZED_CHARS = 1603,
  IDC_UNCERTAIN_CHARS = 1604,
  IDC_VERIFICATION_CHARS = 1606,
};

// What recognition read in the batch's documents: characters read, and those left for verification.
struct CCharCounts {
  int64_t recognized = 0;
  int64_t forVerification = 0;
};

// Adds up the counts of all documents in 64 bits. Nothing is cached, so each call walks the whole
// batch again.
CCharCounts CountChars(IBatch* batch) {
  CCharCounts counts;
  Qel::CPtr<IBatchDocuments> documents = batch->GetDocuments();
  for (int i = 0; i < documents->GetCount(); ++i) {
    Qel::CPtr<IDocument> document = documents->GetAt(i);
    counts.recognized += document->GetRecognizedCharCount();
    counts.forVerification += document->GetCharsForVerificationCount();
  }
  return counts;
}

}  // namespace

WEX_MESSAGE_MAP(CBatchProcessingPage, CSettingsItemPage<IBatch>,
                {MapNotify(LVN_KEYDOWN, CBatchProcessingPage::IDC_MESSAGES, &CBatchProcessingPage::OnMessageKeyDown),
                 MapMessage(WM_DESTROY, &CBatchProcessingPage::OnDestroyPage)})

CBatchProcessingPage::CBatchProcessingPage() : CSettingsItemPage<IBatch>("IDD_SH_PROP_BATCH_PROCESSING") {}

bool CBatchProcessingPage::OnInitDialog() {
  // The list is attached before the base class initializes the page, because LoadFromObjects fills
  // in messages only when it finds the list attached.
  m_messages.Attach(IDC_MESSAGES, this);
  return CSettingsItemPage<IBatch>::OnInitDialog();
}

void CBatchProcessingPage::OnMessageKeyDown(NMHDR* header, LRESULT*) {
  if (IsCopyKey(reinterpret_cast<NMLVKEYDOWN*>(header))) PutTextOnClipboard(m_messages.GetCopyText());
}

LRESULT CBatchProcessingPage::OnDestroyPage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  m_messages.Destroy();
  return CSettingsPage::OnDestroy(message, wParam, lParam, handled);
}

Qel::CPtr<Qel::IObject> CBatchProcessingPage::GetNotifySource(IBatch* batch) {
  Qel::CPtr<Qel::IObject> owner = batch->GetOwner();
  if (!owner) Qel::GenerateInternalError();
  return owner;
}

// The figures are loaded for any number of batches, the messages only for a single one.
void CBatchProcessingPage::LoadFromObjects() {
  const Qel::CArray<Qel::CPtr<IBatch>>& batches = GetEditedObjects();
  if (batches.IsEmpty()) Qel::GenerateInternalError();
  const auto number = [](int64_t n) { return Qel::CUnicodeString::FromInt(n); };
  LoadAgreedText(batches, m_assembled, [&](IBatch* b) { return number(b->GetAssembledCount()); });
  LoadAgreedText(batches, m_read, [&](IBatch* b) { return number(b->GetRecognizedCount()); });
  LoadAgreedText(batches, m_verified, [&](IBatch* b) { return number(b->GetVerifiedCount()); });
  LoadAgreedText(batches, m_exported, [&](IBatch* b) { return number(b->GetExportedCount()); });
  LoadAgreedText(batches, m_recognizedChars, [&](IBatch* b) {
    return Qel::CUnicodeString(
        Qel::CMessage("MSG_SH_PROPERTY_RECOGNIZED_CHARACTERS", number(CountChars(b).recognized)));
  });
  LoadAgreedText(batches, m_uncertainChars, [&](IBatch* b) {
    // Multiplying first keeps the fraction alive: 3 * 100 / 200 gives 1, while 3 / 200 * 100 would
    // give 0. A batch with no recognized characters shows 0 percent and avoids a division by zero.
    const CCharCounts counts = CountChars(b);
    // Integer division: 3 of 200 characters are 1 percent.
    const int64_t percent = counts.recognized > 0 ? counts.forVerification * 100 / counts.recognized : 0;
    return Qel::CUnicodeString(
        Qel::CMessage("MSG_SH_PROPERTY_UNCERTAIN_CHARACTERS", number(counts.forVerification), number(percent)));
  });
  LoadAgreedText(batches, m_verificationChars, [&](IBatch* b) { return number(CountChars(b).forVerification); });

  // Cleared before the return below, so that a change from one batch to several leaves no messages
  // of the former batch behind.
  m_messages.Clear();
  if (batches.GetSize() != 1 || !m_messages.IsAttached()) return;
  // The batch's error is what keeps it from being whole (documents without pages, assembling errors, pages with
  // errors); its warnings, what its pages were warned of and the notes its documents' runs left. Each message is a
  // row of its own: a page's warnings come as one text, and a row shows one line.
  Qel::CUnicodeString error;
  // A true result means the batch is whole; whatever text came with it is then dropped and no
  // error row appears.
  if (batches[0]->CheckIntegrity(error)) error = {};
  Qel::CArray<Qel::CUnicodeString> errors;
  // Blank lines make no rows: "a", a line of spaces and "b" give two rows. The split drops empty
  // parts, the trimmed test those made of spaces.
  for (const QString& line : error.Q().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    if (!line.trimmed().isEmpty()) errors.Add(Qel::CUnicodeString(line.trimmed()));
  Qel::CArray<Qel::CUnicodeString> warnings;
  const Qel::CPtr<IBatchDocuments> documents = batches[0]->GetDocuments();
  for (int d = 0; d < documents->GetCount(); ++d) {
    const Qel::CPtr<IDocument> document = documents->GetAt(d);
    const Qel::CPtr<IDocumentPages> pages = document->GetPages();
    for (int p = 0; p < pages->GetCount(); ++p)
      for (const Qel::CUnicodeString& text : SplitProcessingMessages(pages->GetAt(p)->GetWarningMessage()))
        if (!text.Q().trimmed().isEmpty())
          warnings.Add(Qel::CUnicodeString(
              Qel::CMessage("MSG_SH_BATCH_PAGE_WARNING", pages->GetAt(p)->GetName(), document->GetName(), text)));
  }
  // The batch's notes follow the page warnings and are shown as they are, without a page or
  // document name.
  for (const QString& line : batches[0]->GetProcessNotes().Q().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    if (!line.trimmed().isEmpty()) warnings.Add(Qel::CUnicodeString(line.trimmed()));
  m_messages.AddRows(errors, CProcessingMessageList::IMAGE_ERROR);
  m_messages.AddRows(warnings, CProcessingMessageList::IMAGE_WARNING);
}

void CBatchProcessingPage::DoDataExchange(CDataExchange& dx) {
  ExchangeMultiText(dx, IDC_ASSEMBLED, m_assembled);
  ExchangeMultiText(dx, IDC_READ, m_read);
  ExchangeMultiText(dx, IDC_VERIFIED, m_verified);
  ExchangeMultiText(dx, IDC_EXPORTED, m_exported);
  ExchangeMultiText(dx, IDC_RECOGNIZED_CHARS, m_recognizedChars);
  ExchangeMultiText(dx, IDC_UNCERTAIN_CHARS, m_uncertainChars);
  ExchangeMultiText(dx, IDC_VERIFICATION_CHARS, m_verificationChars);
}

// ---------------------------------------------------------------------------------------------- registration

WEX_MESSAGE_MAP(
    CBatchRegistrationParametersPage, CSettingsItemPage<IBatch>,
    {MapNotify(LVN_ITEMCHANGED, CBatchRegistrationParametersPage::IDC_PARAMETERS,
               &CBatchRegistrationParametersPage::OnGridItemChanged),
     MapNotify(LVN_KEYDOWN, CBatchRegistrationParametersPage::IDC_PARAMETERS,
               &CBatchRegistrationParametersPage::OnGridKeyDown),
     MapControl(BN_CLICKED, CBatchRegistrationParametersPage::IDC_ADD, &CBatchRegistrationParametersPage::OnAdd),
     MapControl(BN_CLICKED, CBatchRegistrationParametersPage::IDC_DELETE, &CBatchRegistrationParametersPage::OnDelete)})

CBatchRegistrationParametersPage::CBatchRegistrationParametersPage()
    : CSettingsItemPage<IBatch>("IDD_SH_PROP_BATCH_REG_PARAMS") {}

Qel::CPtr<Qel::IObject> CBatchRegistrationParametersPage::GetNotifySource(IBatch* batch) {
  Qel::CPtr<Qel::IObject> owner = batch->GetOwner();
  if (!owner) Qel::GenerateInternalError();
  return owner;
}

bool CBatchRegistrationParametersPage::OnInitDialog() {
  m_grid.Attach(IDC_PARAMETERS, this, !IsReadOnly());
  const Qel::CArray<Qel::CPtr<IBatch>>& batches = GetEditedObjects();
  // Several batches show one placeholder row instead of parameters, and the records stay empty.
  // Its item data marks the row as the entry for a multiple selection.
  if (batches.GetSize() != 1) {
    m_records.RemoveAll();
    m_grid.SetParameters({});
    m_grid.InsertItem(0, Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION), LPARAM(MultipleSelectionItemData));
  } else {
    // Which parameters are required is decided by the batch's type, so the names are collected
    // there and handed to the reader together with the batch's own values.
    std::vector<Qel::CUnicodeString> required;
    for (const CRegistrationParamInfo& offered : OfferedParameters(batches[0].Get()))
      if (offered.IsRequired) required.push_back(offered.Name);
    m_records = ReadRegistrationParameters(batches[0]->GetRegistrationParameters().Get(), required);
    m_grid.SetParameters(m_records);
  }
  return CSettingsItemPage<IBatch>::OnInitDialog();
}

// Shared by the Delete button's state and by OnDelete, so the Delete key, which bypasses the
// button, is held to the same conditions. The window test has to precede the question for the
// selection.
bool CBatchRegistrationParametersPage::CanDeleteParameters() const {
  return !IsReadOnly() && GetEditedObjects().GetSize() == 1 && m_grid.IsWindow() && m_grid.GetSelectedCount() > 0;
}

void CBatchRegistrationParametersPage::DoUpdateUI() {
  if (HWND add = GetDlgItem(IDC_ADD)) add->setEnabled(!IsReadOnly() && GetEditedObjects().GetSize() == 1);
  if (HWND del = GetDlgItem(IDC_DELETE)) del->setEnabled(CanDeleteParameters());
}

void CBatchRegistrationParametersPage::OnAdd() {
  if (IsReadOnly() || GetEditedObjects().GetSize() != 1) return;
  CAddRegParamDlg dialog(OfferedParameters(GetEditedObjects()[0].Get()), &m_grid);
  if (dialog.DoModal(GetSafeHwnd()) != Qel::IDOK) return;
  // The parameter starts with an empty value; if it is required and stays empty, ValidateData asks
  // about it later.
  m_grid.AddParameter(CRegistrationParamInfo(dialog.GetName(), {}, dialog.IsRequired()));
  SetModified(true);
}

void CBatchRegistrationParametersPage::OnDelete() {
  if (!CanDeleteParameters()) return;
  // The question appears only when the selection contains a required parameter, and any answer
  // other than Yes leaves the grid as it was.
  if (m_grid.HasSelectedRequiredParameter() &&
      Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_DELETE_REQUIRED_REG_PARAM"), Qel::MB_YESNO | Qel::MB_ICONQUESTION,
                       {}, GetSafeHwnd()) != Qel::IDYES)
    return;
  m_grid.DeleteSelectedParameters();
  SetModified(true);
}

void CBatchRegistrationParametersPage::OnGridKeyDown(NMHDR* header, LRESULT*) {
  auto* key = reinterpret_cast<NMLVKEYDOWN*>(header);
  // The Delete key asks as the Delete button does: a required parameter is never dropped by one stray key.
  if (key->wVKey == VK_DELETE) {
    OnDelete();
    return;
  }
  if (IsCopyKey(key)) PutTextOnClipboard(m_grid.GetSelectedParametersText());
}

// Empty required values do not block the user: the page asks, and Yes accepts them. Several
// batches pass without a check because their grid holds only the placeholder row.
bool CBatchRegistrationParametersPage::ValidateData() {
  if (GetEditedObjects().GetSize() != 1) return true;
  if (!CSettingsItemPage<IBatch>::ValidateData()) return false;
  if (!m_grid.IsWindow() || m_grid.AreRequiredValuesFilled()) return true;
  return Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_EMPTY_REQUIRED_REGPARAM"), Qel::MB_YESNO | Qel::MB_ICONQUESTION,
                          {}, GetSafeHwnd()) == Qel::IDYES;
}

// Only gathers the grid's rows into m_records; the batch itself is written in Apply. Without a
// grid window the records loaded earlier remain.
bool CBatchRegistrationParametersPage::SaveData() {
  if (m_grid.IsWindow()) m_grid.GetParameters(m_records);
  return true;
}

// Validation runs first because it may ask the user, then the rows are gathered, then written
// under locks. False keeps the change unapplied after a refusal or a reported exception.
bool CBatchRegistrationParametersPage::Apply() {
  if (!ValidateData() || !SaveData()) return false;
  const Qel::CArray<Qel::CPtr<IBatch>>& batches = GetEditedObjects();
  // Having nothing to write counts as success, as does a batch without a parameter collection
  // below.
  if (batches.GetSize() != 1 || IsReadOnly()) return true;
  try {
    const Qel::CPtr<IRegistrationParameters> parameters = batches[0]->GetRegistrationParameters();
    if (!parameters) return true;
    CObjectWriteLocks locks(batches);
    WriteRegistrationParameters(parameters.Get(), m_records);
    // Reached only when the whole set was written; an exception on the way skips the commit.
    locks.Commit();
    return true;
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
}

// One page and three documents combine the fixed singular text for the page with the counted text
// for 3. Zero takes the counted form too.
Qel::CUnicodeString FormatBatchContents(int pages, int documents) {
  // One page and one document read in the singular.
  const Qel::CUnicodeString pageText =
      pages == 1 ? Qel::GetMessageText("MSG_SH_ONE_PAGE") : Qel::CMessage("MSG_SH_PAGE_COUNT", QString::number(pages));
  const Qel::CUnicodeString documentText = documents == 1
                                               ? Qel::GetMessageText("MSG_SH_ONE_DOCUMENT")
                                               : Qel::CMessage("MSG_SH_DOCUMENT_COUNT", QString::number(documents));
  return Qel::CMessage("MSG_SH_PROPERTY_BATCH_CONTAINS", pageText, documentText);
}
