#pragma once
// The pages of the settings sheet for selected pages of a batch.

#include "Dialogs/Settings/PropertyPageTools.h"
#include "Dialogs/Settings/SettingsPage.h"
#include "EngineObjects.h"

#include "ImageTypes.h"

#include <QIcon>
#include <unordered_set>

// Registers the page pages under their catalogue names.
void RegisterPagePropertyPages();

// What the general page shows of a page image; a resolution of 0 is unknown.
struct CPageImageFacts {
  int width = 0;
  int height = 0;
  int horizontalResolution = 0;
  int verticalResolution = 0;
  Image::TColorKind colorKind = Image::CK_BlackWhite;
};
// The facts of the page's image, read from its stored bytes without decoding more than that image.
CPageImageFacts ReadPageImageFacts(FormsController::IPage* page);
// "H x V dpi"; both resolutions are shown, so a fax page's 204 x 98 reads as it is, and 0 reads "unknown".
Qel::CUnicodeString FormatResolution(const CPageImageFacts& facts);
Qel::CUnicodeString FormatDimension(const CPageImageFacts& facts);
// Width and height in inches with two decimals, each by its own resolution; "unknown" without a resolution.
Qel::CUnicodeString FormatPrintedSize(const CPageImageFacts& facts);
Qel::CUnicodeString GetColorTypeName(Image::TColorKind kind);
// Where the page image came from: the file it was read from, or nothing when that is not known.
Qel::CUnicodeString GetPageImageSourceText(FormsController::IPage* page);

// What both page pages share: they take pages only, and a document of theirs that goes clears the sheet.
class CPageCommonPage : public CSettingsItemPage<FormsController::IPage>,
                        public FormsController::ICollectionNotifySink<FormsController::IDocument> {
public:
  using CPageSink = FormsController::ICollectionNotifySink<FormsController::IPage>;
  using CDocumentSink = FormsController::ICollectionNotifySink<FormsController::IDocument>;

  explicit CPageCommonPage(const Qel::CUnicodeString& dialogName) : CSettingsItemPage(dialogName) {}
  ~CPageCommonPage() override;

  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override;
  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::IPage* page) override;
  bool IsNotifySourceGone(Qel::IObject* source) override;
  void AttachObjects() override;
  void DetachObjects() override;

  using CSettingsItemPage::OnCollectionChanged;
  using CSettingsItemPage::OnCollectionReset;
  void OnCollectionChanged(Qel::IObject* source, const CDocumentSink::CElements* added,
                           const CDocumentSink::CElements* removed, const CDocumentSink::CElements* changed) override;
  void OnCollectionReset(Qel::IObject* source) override;

private:
  std::unordered_set<const FormsController::IDocument*> m_pageDocuments;
  Qel::CPtr<FormsController::IBatchDocuments> m_documents;
};

// Name, source, document, image facts, stamp and the comment of the pages; only the comment is written.
class CPageGeneralPage : public CPageCommonPage {
public:
  CPageGeneralPage();
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  bool SaveData() override;
  bool OnInitDialog() override;

private:
  CMultiText m_name, m_source, m_document, m_stamp, m_comment;
  Qel::CUnicodeString m_resolution, m_dimension, m_printedSize, m_colorType;
  QIcon m_icon;
};

// Processing state and statistics of the pages and, for one page, its error and warning; never written.
class CPageProcessingPage : public CPageCommonPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_MESSAGES = 1607 };
  CPageProcessingPage();
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  bool OnInitDialog() override;
  CProcessingMessageList& GetMessages() { return m_messages; }

private:
  void OnMessageKeyDown(Wex::NMHDR* header, Wex::LRESULT* result);
  Wex::LRESULT OnDestroyPage(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled);

  CMultiText m_stamp, m_recognized, m_matched, m_recognizedChars, m_uncertainChars, m_verificationChars;
  CProcessingMessageList m_messages;
};
