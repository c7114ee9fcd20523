/*
 * Shows the properties of selected batch pages on two sheet pages: one for name, source, image
 * facts and comment, the other for recognition state, character counts and processing messages.
 * Their shared base accepts only pages that are not deleted and watches the batch's documents,
 * clearing the sheet when a document of an edited page is removed. Loading turns each value into
 * text per page and keeps it as the common one only where the pages agree; DoDataExchange then
 * moves the texts to the controls. Only the comment is written back, under write locks covering
 * all the pages. The free functions format image facts and never touch the dialogs.
 */
#include "Dialogs/SettingsPages/PagePropertyPages.h"

#include "Dialogs/Settings/SettingsDialog.h"
#include "EngineSync.h"

#include "ImageFileFormats.h"
#include "QelMessage.h"
#include "ResourceLibrary.h"
#include "WexApp.h"

#include <QLabel>

using namespace FormsController;
using namespace Wex;

namespace {

// Control ids of both dialogs. They have to match the controls there, since every lookup and
// exchange below goes by these numbers.
enum : UINT {
  IDC_PAGE_NAME = 1596,
  IDC_PAGE_SOURCE = 1088,
  IDC_PAGE_RESOLUTION = 2266,
  IDC_PAGE_DIMENSION = 2263,
  IDC_PAGE_PRINTED_SIZE = 2264,
  IDC_PAGE_COLOR_TYPE = 2267,
  IDC_PAGE_DOCUMENT = 1084,
  IDC_PAGE_STAMP = 1086,
  IDC_PAGE_COMMENT = 1081,
  IDC_PAGE_ICON = 1598,
  IDC_PAGE_PROCESSING_STAMP = 1076,
  IDC_PAGE_RECOGNIZED = 1605,
  IDC_PAGE_MATCHED = 1077,
  IDC_PAGE_RECOGNIZED_CHARS = 1608,
  IDC_PAGE_UNCERTAIN_CHARS = 1609,
  IDC_PAGE_VERIFICATION_CHARS = 1610,
};

template <class T>
void RegisterPagePage(const Qel::CUnicodeString& name) {
  // A name that is already registered is left alone. The registered function makes a new T on each
  // call.
  if (!Qel::IsRegisteredClassName(name))
    Qel::RegisterCreateObjectFunction(name, [] { return static_cast<Qel::IObject*>(new T); });
}

Qel::CUnicodeString PageNumberText(int64_t n) { return Qel::CUnicodeString::FromInt(n); }

// The text all pages agree on, else the text of several.
template <class F>
Qel::CUnicodeString AgreedPageText(const Qel::CArray<Qel::CPtr<IPage>>& pages, F text) {
  CMultiText value;
  LoadAgreedText(pages, value, text);
  return value.defined ? value.text : Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION);
}

}  // namespace

void RegisterPagePropertyPages() {
  RegisterPagePage<CPageGeneralPage>(GetSettingsPageClassName(8));
  RegisterPagePage<CPageProcessingPage>(GetSettingsPageClassName(9));
}

// A null page is an internal error. Failure to read the image leaves as an exception, which
// CPageGeneralPage::LoadFromObjects turns into a text.
CPageImageFacts ReadPageImageFacts(IPage* page) {
  if (!page) Qel::GenerateInternalError();
  const Qel::CPtr<Image::IImageInfo> info = Image::ReadImageInfo(page->GetImageData(), page->GetImageFrame());
  CPageImageFacts facts;
  facts.width = info->GetWidth();
  facts.height = info->GetHeight();
  facts.horizontalResolution = info->GetHorizontalResolution();
  facts.verticalResolution = info->GetVerticalResolution();
  facts.colorKind = info->GetColorKind();
  return facts;
}

Qel::CUnicodeString FormatResolution(const CPageImageFacts& facts) {
  // One missing resolution makes the pair unknown: 300 by 0 is not shown as half a value.
  if (facts.horizontalResolution <= 0 || facts.verticalResolution <= 0)
    return Qel::GetMessageText("MSG_SH_VALUE_UNKNOWN_RESOLUTION");
  return Qel::CMessage("MSG_SH_VALUE_RESOLUTION", PageNumberText(facts.horizontalResolution),
                       PageNumberText(facts.verticalResolution));
}

Qel::CUnicodeString FormatDimension(const CPageImageFacts& facts) {
  return Qel::CMessage("MSG_SH_VALUE_DIMENSION", PageNumberText(facts.width), PageNumberText(facts.height));
}

Qel::CUnicodeString FormatPrintedSize(const CPageImageFacts& facts) {
  // This test also keeps the divisions below from dividing by zero.
  if (facts.horizontalResolution <= 0 || facts.verticalResolution <= 0)
    return Qel::GetMessageText("MSG_SH_VALUE_UNKNOWN");
  // Each side uses its own resolution: 1728 by 1078 pixels at 204 by 98 give 8.47 by 11.00.
  // Without the conversion to double the width would be cut to 8.
  const double width = double(facts.width) / facts.horizontalResolution;
  const double height = double(facts.height) / facts.verticalResolution;
  return Qel::CMessage("MSG_SH_VALUE_PRINTED_SIZE", Qel::CUnicodeString(QString::asprintf("%.2f", width)),
                       Qel::CUnicodeString(QString::asprintf("%.2f", height)));
}

Qel::CUnicodeString GetColorTypeName(Image::TColorKind kind) {
  switch (kind) {
  case Image::CK_BlackWhite:
    return Qel::GetMessageText("MSG_SH_VALUE_BLACK_WHITE");
  case Image::CK_Gray:
    return Qel::GetMessageText("MSG_SH_VALUE_GRAYSCALE");
  case Image::CK_Color:
    return Qel::GetMessageText("MSG_SH_VALUE_COLOR");
  }
  // Reached only by a value outside the three kinds. There is nothing to return here, so the
  // function depends on this call not coming back.
  Qel::GenerateInternalError();
}

Qel::CUnicodeString GetImageSourceTypeName(int type) {
  // Indexed directly by the source type, so the order of the keys must follow its values, 0 to 3.
  // The check below guards the index.
  static const char* const keys[] = {"MSG_SH_PAGE_IMAGE_SOURCE_FILE_TYPE", "MSG_SH_PAGE_IMAGE_SOURCE_SCANNER_TYPE",
                                     "MSG_SH_PAGE_IMAGE_SOURCE_CUSTOM_TYPE", "MSG_SH_PAGE_IMAGE_SOURCE_UNKNOWN_TYPE"};
  if (type < 0 || type > 3) Qel::GenerateInternalError();
  return Qel::GetMessageText(keys[type]);
}

Qel::CUnicodeString GetPageImageSourceText(IPage* page) {
  const int type = page->GetImageSourceType();
  const Qel::CUnicodeString kind = GetImageSourceTypeName(type);
  const Qel::CUnicodeString name = page->GetImageSourceName();
  // A source without a name gives an empty text, not a kind standing alone.
  if (kind.IsEmpty() || name.IsEmpty()) return {};
  if (type == PIST_File) return name;
  // A kind "Scanner" with the name "Desk" reads Scanner: "Desk". Both arguments are filled in by
  // one call, so a "%2" inside the kind is not taken for a placeholder.
  return QStringLiteral("%1: \"%2\"").arg(kind.Q(), name.Q());
}

// ---------------------------------------------------------------------------------------------- common

CPageCommonPage::~CPageCommonPage() = default;

// Anything but a page is turned away. The deleted flag is read under a reader lock, which is
// released again on return, so the result says nothing about later deletion.
Qel::CPtr<Qel::IObject> CPageCommonPage::GetEditedObject(Qel::IObject* selected) {
  auto* page = dynamic_cast<IPage*>(selected);
  if (!page) return {};
  CSyncReader lock(page);
  if (page->IsDeleted()) return {};
  return Qel::CPtr<Qel::IObject>(selected);
}

Qel::CPtr<Qel::IObject> CPageCommonPage::GetNotifySource(IPage* page) {
  if (!page) Qel::GenerateInternalError();
  // Changes are announced by the page collection of the document, so a page without a document has
  // no source to listen to.
  const Qel::CPtr<IDocument> document = page->GetDocument();
  if (!document) return {};
  const Qel::CPtr<IDocumentPages> pages = document->GetPages();
  return Qel::CPtr<Qel::IObject>(pages.Get());
}

bool CPageCommonPage::IsNotifySourceGone(Qel::IObject* source) {
  auto* pages = dynamic_cast<IDocumentPages*>(source);
  // The collection counts as gone once it no longer has a document. A source of another type is
  // never reported as gone here.
  return pages && !pages->GetDocument();
}

void CPageCommonPage::AttachObjects() {
  // A collection still held means the page was not detached since the last attach, and going on
  // would register the sink twice.
  if (m_documents) Qel::GenerateInternalError();
  const Qel::CArray<Qel::CPtr<IPage>>& pages = GetEditedObjects();
  // The set holds each document once, so five pages from two documents leave two entries. The bare
  // pointers serve only for comparing identity and are never followed.
  for (const Qel::CPtr<IPage>& page : pages)
    if (const Qel::CPtr<IDocument> document = page->GetDocument()) m_pageDocuments.insert(document.Get());
  // Only the first page's batch is watched, so the selected pages are taken to belong to one
  // batch.
  if (!pages.IsEmpty())
    if (const Qel::CPtr<IBatch> batch = pages[0]->GetBatch()) {
      m_documents = batch->GetDocuments();
      // The cast picks the document sink among this object's bases. DetachObjects must use the
      // same cast to take back the same registration.
      if (m_documents) m_documents->Advise(static_cast<CDocumentSink*>(this), 0);
    }
  CSettingsItemPage::AttachObjects();
}

// Undoes AttachObjects in reverse order: first the base class, then the watch on the batch's
// documents.
void CPageCommonPage::DetachObjects() {
  CSettingsItemPage::DetachObjects();
  // A deleted batch's collection has dropped its listeners already.
  if (m_documents && m_documents->GetBatch()) m_documents->Unadvise(static_cast<CDocumentSink*>(this));
  // Dropped even when no Unadvise was made, because the next AttachObjects insists on finding it
  // empty.
  m_documents = nullptr;
  m_pageDocuments.clear();
}

void CPageCommonPage::OnCollectionChanged(Qel::IObject*, const CDocumentSink::CElements*,
                                          const CDocumentSink::CElements* removed, const CDocumentSink::CElements*) {
  // Added or changed documents do not matter to the sheet; only a removal can take an edited page
  // away.
  if (!removed) return;
  for (const Qel::CPtr<IDocument>& document : *removed)
    if (m_pageDocuments.count(document.Get())) {
      ClearSettingsSheetOf(*this);
      // One match is enough. Clearing the sheet may detach this page and empty the set being
      // searched, so the loop must not go on.
      return;
    }
}

void CPageCommonPage::OnCollectionReset(Qel::IObject* source) {
  // Both collections clear the sheet when they change past description.
  (void)source;
  ClearSettingsSheetOf(*this);
}

// ---------------------------------------------------------------------------------------------- general

CPageGeneralPage::CPageGeneralPage() : CPageCommonPage("IDD_SH_PROP_PAGE_GENERAL") {
  m_icon = Res::GetResourceLibrary().LoadIcon("IDI_PM_PROPERTY_PAGE");
}

void CPageGeneralPage::LoadFromObjects() {
  const Qel::CArray<Qel::CPtr<IPage>>& pages = GetEditedObjects();
  if (pages.IsEmpty()) Qel::GenerateInternalError();
  const bool one = pages.GetSize() == 1;
  // The name is defined for a single page only. With several it is left empty and its control is
  // disabled below.
  m_name = {one ? pages[0]->GetName() : Qel::CUnicodeString(), one};
  // The control is touched only when the window exists, so the values can also be loaded without
  // one.
  if (IsWindow())
    if (HWND name = GetDlgItem(IDC_PAGE_NAME)) name->setEnabled(one);
  if (auto* sheet = dynamic_cast<CSettingsDialog*>(GetParentSheet()))
    sheet->SetTitle(one ? pages[0]->GetName() : Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION));
  LoadAgreedText(pages, m_source, GetPageImageSourceText);

  // The image facts are read under reader locks on all the pages; an image that cannot be read is shown as
  // such, never as a failure of the sheet.
  std::vector<std::unique_ptr<CSyncReader>> locks;
  // All the locks are taken before the first image is read, so the facts of the pages belong to
  // one state. If an exception leaves the method, the vector releases them.
  for (const Qel::CPtr<IPage>& page : pages) locks.push_back(std::make_unique<CSyncReader>(page.Get()));
  std::vector<CPageImageFacts> facts;
  Qel::CUnicodeString unreadable;
  for (const Qel::CPtr<IPage>& page : pages) {
    try {
      facts.push_back(ReadPageImageFacts(page.Get()));
    } catch (const Qel::CInternalError&) {
      throw;
    } catch (const Qel::CException& e) {
      unreadable = Qel::CMessage("MSG_SH_CANT_READ_PAGE_IMAGE", e.GetMessageText());
      // One unreadable image settles the result: its message fills all four image values, and
      // facts already gathered from other pages are not used.
      break;
    }
  }
  // Released as soon as the facts are copied, since formatting them no longer needs the pages.
  locks.clear();
  if (!unreadable.IsEmpty()) {
    m_resolution = m_dimension = m_printedSize = m_colorType = unreadable;
  } else {
    // The formatted texts are compared, not the raw numbers. Widths of 1650 pixels at 200 and 2475
    // at 300 both print as 8.25, so with matching heights the printed size agrees while the
    // dimension does not. The first element exists because the selection is not empty and no read
    // failed.
    const auto agreed = [&](auto format) {
      const Qel::CUnicodeString first = format(facts[0]);
      for (size_t i = 1; i < facts.size(); ++i)
        if (format(facts[i]) != first) return Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION);
      return first;
    };
    m_resolution = agreed(FormatResolution);
    m_dimension = agreed(FormatDimension);
    m_printedSize = agreed(FormatPrintedSize);
    m_colorType = agreed([](const CPageImageFacts& f) { return GetColorTypeName(f.colorKind); });
  }

  LoadAgreedText(pages, m_document, [](IPage* p) {
    const Qel::CPtr<IDocument> document = p->GetDocument();
    // Indexes start at 0 and are shown from 1, so the first document reads 1. A page without a
    // document gives an empty text.
    return document ? PageNumberText(document->GetIndex() + 1) : Qel::CUnicodeString();
  });
  LoadAgreedText(pages, m_stamp, [](IPage* p) {
    const Qel::CPtr<IDocument> document = p->GetDocument();
    return document ? FormatProcessingStamp(document->GetAccessRecord(ARK_ModifiedBy)) : Qel::CUnicodeString();
  });
  LoadAgreedText(pages, m_comment, [](IPage* p) { return p->GetComment(); });
}

void CPageGeneralPage::DoDataExchange(CDataExchange& dx) {
  ExchangeMultiText(dx, IDC_PAGE_NAME, m_name);
  ExchangeMultiText(dx, IDC_PAGE_SOURCE, m_source);
  ExchangeMultiText(dx, IDC_PAGE_DOCUMENT, m_document);
  ExchangeMultiText(dx, IDC_PAGE_STAMP, m_stamp);
  ExchangeMultiText(dx, IDC_PAGE_COMMENT, m_comment);
  // The image facts go one way, from the members to the controls, and are not read back when the
  // dialog is saved.
  if (!dx.IsLoading()) return;
  SetDlgItemText(IDC_PAGE_RESOLUTION, m_resolution);
  SetDlgItemText(IDC_PAGE_DIMENSION, m_dimension);
  SetDlgItemText(IDC_PAGE_PRINTED_SIZE, m_printedSize);
  SetDlgItemText(IDC_PAGE_COLOR_TYPE, m_colorType);
}

// Returns true when the comment is written or there is none to write, and false when the base
// class or a page refuses.
bool CPageGeneralPage::SaveData() {
  if (!CPageCommonPage::SaveData()) return false;
  // Without one comment standing for all the pages there is nothing to write. Going on would
  // replace their differing comments with a single text.
  if (!m_comment.defined) return true;
  const Qel::CArray<Qel::CPtr<IPage>>& pages = GetEditedObjects();
  try {
    const CWaitCursor wait(Qel::GetMessageText("MSG_SH_BATCH_UPDATE"));
    // Every page is locked before the first comment is set, and Commit is reached only when all of
    // them were accepted. An exception on the way skips it.
    CObjectWriteLocks locks(pages);
    for (const Qel::CPtr<IPage>& page : pages) page->SetComment(m_comment.text);
    locks.Commit();
    return true;
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    // A page locked elsewhere is said as plainly as any other refusal: the sheet stays open and tells why.
    Qel::Warning(e);
    return false;
  }
}

bool CPageGeneralPage::OnInitDialog() {
  // A missing control, or one that is no label, simply leaves the icon out.
  if (auto* icon = qobject_cast<QLabel*>(GetDlgItem(IDC_PAGE_ICON))) icon->setPixmap(m_icon.pixmap(32, 32));
  return CPageCommonPage::OnInitDialog();
}

// ---------------------------------------------------------------------------------------------- processing

WEX_MESSAGE_MAP(CPageProcessingPage, CPageCommonPage,
                {MapNotify(LVN_KEYDOWN, CPageProcessingPage::IDC_MESSAGES, &CPageProcessingPage::OnMessageKeyDown),
                 MapMessage(WM_DESTROY, &CPageProcessingPage::OnDestroyPage)})

CPageProcessingPage::CPageProcessingPage() : CPageCommonPage("IDD_SH_PROP_PAGE_PROCESSING") {}

void CPageProcessingPage::LoadFromObjects() {
  const Qel::CArray<Qel::CPtr<IPage>>& pages = GetEditedObjects();
  if (pages.IsEmpty()) Qel::GenerateInternalError();
  LoadAgreedText(pages, m_stamp, [](IPage* p) {
    const Qel::CPtr<IDocument> document = p->GetDocument();
    return document ? FormatProcessingStamp(document->GetAccessRecord(ARK_Second)) : Qel::CUnicodeString();
  });
  LoadAgreedText(pages, m_recognized, [](IPage* p) {
    const Qel::CPtr<IDocument> document = p->GetDocument();
    // Recognition is a state of the document, so all its pages show the same answer, and a page
    // without a document reads as not recognized.
    return GetYesNoText(document && document->IsRecognized());
  });
  // A page counts as matched as soon as it has a page template, whichever one it is.
  LoadAgreedText(pages, m_matched, [](IPage* p) { return GetYesNoText(p->GetPageTemplate() != 0); });
  LoadAgreedText(pages, m_recognizedChars, [](IPage* p) {
    return Qel::CUnicodeString(
        Qel::CMessage("MSG_SH_PROPERTY_RECOGNIZED_CHARACTERS", PageNumberText(p->GetRecognizedCharCount())));
  });
  // This text and the next use the same count; this one adds its share of the recognized
  // characters.
  LoadAgreedText(pages, m_uncertainChars, [](IPage* p) {
    return Qel::CUnicodeString(
        Qel::CMessage("MSG_SH_PROPERTY_UNCERTAIN_CHARACTERS", PageNumberText(p->GetCharsForVerificationCount()),
                      PageNumberText(GetPercentage(p->GetCharsForVerificationCount(), p->GetRecognizedCharCount()))));
  });
  LoadAgreedText(pages, m_verificationChars,
                 [](IPage* p) { return PageNumberText(p->GetCharsForVerificationCount()); });

  // Cleared before the early return, so that rows of an earlier page do not remain when several
  // are selected.
  m_messages.Clear();
  if (pages.GetSize() != 1 || !m_messages.IsAttached()) return;
  // The page keeps its messages joined by ';': one row each, as the document's page shows them.
  if (!pages[0]->GetErrorMessage().IsEmpty())
    m_messages.AddRows(SplitProcessingMessages(pages[0]->GetErrorMessage()), CProcessingMessageList::IMAGE_ERROR);
  if (!pages[0]->GetWarningMessage().IsEmpty())
    m_messages.AddRows(SplitProcessingMessages(pages[0]->GetWarningMessage()), CProcessingMessageList::IMAGE_WARNING);
}

// This class does not override SaveData, so it writes none of these texts to the pages itself.
void CPageProcessingPage::DoDataExchange(CDataExchange& dx) {
  ExchangeMultiText(dx, IDC_PAGE_PROCESSING_STAMP, m_stamp);
  ExchangeMultiText(dx, IDC_PAGE_RECOGNIZED, m_recognized);
  ExchangeMultiText(dx, IDC_PAGE_MATCHED, m_matched);
  ExchangeMultiText(dx, IDC_PAGE_RECOGNIZED_CHARS, m_recognizedChars);
  ExchangeMultiText(dx, IDC_PAGE_UNCERTAIN_CHARS, m_uncertainChars);
  ExchangeMultiText(dx, IDC_PAGE_VERIFICATION_CHARS, m_verificationChars);
}

bool CPageProcessingPage::OnInitDialog() {
  // The list is attached ahead of the base class's initialisation, because LoadFromObjects leaves
  // out the messages while it is not attached.
  m_messages.Attach(IDC_MESSAGES, this);
  return CPageCommonPage::OnInitDialog();
}

void CPageProcessingPage::OnMessageKeyDown(NMHDR* header, LRESULT*) {
  // Only the copy key is acted on; other keys do nothing here.
  if (IsCopyKey(reinterpret_cast<NMLVKEYDOWN*>(header))) PutTextOnClipboard(m_messages.GetCopyText());
}

LRESULT CPageProcessingPage::OnDestroyPage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  // The message list is torn down before the page's own destroy handling runs.
  m_messages.Destroy();
  return CSettingsPage::OnDestroy(message, wParam, lParam, handled);
}
