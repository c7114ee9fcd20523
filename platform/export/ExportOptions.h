#pragma once
// The stored settings of a file export: what is written (data file, page images or both), in which format and
// encoding, where, and what happens to a file that is already there.

#include "EngineExportProfiles.h"
#include "EngineObjects.h"
#include "QelObject.h"
#include "QelString.h"

namespace FormsController {

// IFileExportOptions::GetFileFormat.
enum TDataFileFormat { DFF_Txt = 0, DFF_Csv = 1, DFF_Dbf = 2, DFF_Xml = 3, DFF_Xls = 4, DFF_Rmaket = 5, DFF_Pdf = 6 };

// IFileExportOptions::GetExistingFileAction.
// EFA_Ask: the run asks about each file there (AskExistingFile, DataWriters.h).
enum TExistingFileAction { EFA_Rewrite = 0, EFA_Append = 1, EFA_AddSuffix = 2, EFA_Ask = 3 };

// IFileExportOptions::GetEncodingType, and the Unicode form used with EET_Unicode.
enum TEncodingType { EET_Oem = 0, EET_Ansi = 1, EET_Unicode = 2 };
enum TUnicodeForm { EUF_Utf16LittleEndian = 0, EUF_Utf16BigEndian = 1, EUF_Utf8 = 2 };

// IImageSavingOptions::GetFormat.
enum TImageFileFormat { EIF_Bmp = 0, EIF_Jpg = 2, EIF_J2k = 3, EIF_Pcx = 4, EIF_Pdf = 5, EIF_Png = 6, EIF_Tif = 7 };
// IImageSavingOptions::GetCompression for TIFF: 2 JPEG at the quality, 6 lossless, 7 black-and-white. 0: never
// chosen (pages are written as they are, lossless).
inline constexpr int ExportTiffJpeg = 2;
inline constexpr int ExportTiffLossless = 6;
inline constexpr int ExportTiffBlackWhite = 7;
// IImageSavingOptions::GetColourMode.
enum TExportColourMode { ECM_BlackWhite = 0, ECM_Gray = 1, ECM_Color = 2 };
// IImageSavingOptions::GetSearchArea.
enum TSearchArea { ESA_AnnexesOnly = 0, ESA_FormsOnly = 1, ESA_Everywhere = 2 };
// IImageSavingOptions::GetPageGrouping.
enum TPageGrouping { EPG_FilePerPage = 0, EPG_FilePerDocument = 1, EPG_Database = 3 };

class IFileNamingOptions : public virtual Qel::IObject {
public:
  virtual Qel::CUnicodeString GetTemplate() const = 0;
  virtual void SetTemplate(const Qel::CUnicodeString& text) = 0;
  // Whether the template is one of the file-name template syntax (Export::IsFileNameTemplateValid).
  virtual bool IsTemplateValid() const = 0;
  // The fields the bare index tag stands for: references to fields of a definition, in their order.
  virtual Qel::CArray<Qel::CPtr<IPersistentReference>> GetIndexFields() const = 0;
  virtual void SetIndexFields(const Qel::CArray<Qel::CPtr<IPersistentReference>>& fields) = 0;
};

class IImageSavingOptions : public virtual Qel::IObject {
public:
  virtual int GetFormat() const = 0;  // TImageFileFormat
  virtual void SetFormat(int format) = 0;
  virtual bool IsPdfA() const = 0;
  virtual void SetPdfA(bool pdfA) = 0;
  // PDF only: each page carries its text hidden under the page image, so that the file can be searched and its
  // text copied: a form page the values recognition read in its fields where their blocks lie, a page no form
  // describes the words Tesseract finds on it when it is written.
  virtual bool IsSearchablePdf() const = 0;
  virtual void SetSearchablePdf(bool searchable) = 0;
  // Which pages of a searchable PDF carry text (TSearchArea), and the languages its text is read in (engine
  // names; empty: the definition's).
  virtual int GetSearchArea() const = 0;
  virtual void SetSearchArea(int area) = 0;
  virtual Qel::CArray<Qel::CUnicodeString> GetRecognitionLanguages() const = 0;
  virtual void SetRecognitionLanguages(const Qel::CArray<Qel::CUnicodeString>& languages) = 0;
  virtual int GetCompression() const = 0;
  virtual void SetCompression(int compression) = 0;
  virtual int GetQuality() const = 0;  // JPEG quality, 1 to 100; 0 for a format without one
  virtual void SetQuality(int quality) = 0;
  virtual int GetColourMode() const = 0;
  virtual void SetColourMode(int mode) = 0;
  virtual int GetResolution() const = 0;  // 0: each page keeps its own
  virtual void SetResolution(int dpi) = 0;
  virtual int GetPageGrouping() const = 0;  // TPageGrouping
  virtual void SetPageGrouping(int grouping) = 0;
  virtual bool GetFileGrouping() const = 0;
  virtual void SetFileGrouping(bool grouping) = 0;
  virtual Qel::CUnicodeString GetFolder() const = 0;
  virtual void SetFolder(const Qel::CUnicodeString& folder) = 0;
  virtual Qel::CUnicodeString GetFilePath() const = 0;
  virtual void SetFilePath(const Qel::CUnicodeString& path) = 0;
  virtual Qel::CPtr<IFileNamingOptions> GetFileNaming() = 0;
  // Without the dot; an unknown format is an internal error.
  virtual Qel::CUnicodeString GetFileExtension(int format) const = 0;
};

// "Pellomar7Controller.FileExportOptions".
class IFileExportOptions : public virtual IExportOptions {
public:
  virtual bool ExportsData() const = 0;
  virtual void SetExportsData(bool exports) = 0;
  virtual bool ExportsImages() const = 0;
  virtual void SetExportsImages(bool exports) = 0;
  virtual int GetFileFormat() const = 0;  // TDataFileFormat
  virtual void SetFileFormat(int format) = 0;
  // Without the dot; an unknown format is an internal error.
  virtual Qel::CUnicodeString GetFileExtension(int format) const = 0;
  virtual Qel::CUnicodeString GetFolder() const = 0;
  virtual void SetFolder(const Qel::CUnicodeString& folder) = 0;
  virtual Qel::CUnicodeString GetFilePath() const = 0;
  virtual void SetFilePath(const Qel::CUnicodeString& path) = 0;
  virtual Qel::CPtr<IFileNamingOptions> GetFileNaming() = 0;
  virtual void SetFileNaming(const Qel::CPtr<IFileNamingOptions>& naming) = 0;
  virtual Qel::CPtr<IImageSavingOptions> GetImageOptions() = 0;
  virtual int GetFileGrouping() const = 0;
  virtual void SetFileGrouping(int grouping) = 0;
  virtual int GetExistingFileAction() const = 0;  // TExistingFileAction
  virtual void SetExistingFileAction(int action) = 0;
  virtual int GetSubfolderPerBatch() const = 0;
  virtual void SetSubfolderPerBatch(int subfolder) = 0;
  virtual int GetEncodingType() const = 0;  // TEncodingType
  virtual void SetEncodingType(int type) = 0;
  virtual int GetUnicodeForm() const = 0;  // TUnicodeForm
  virtual void SetUnicodeForm(int form) = 0;
  // A Windows code-page number, 0 automatic; used with the OEM and ANSI encoding types.
  virtual int GetCodePage() const = 0;
  virtual void SetCodePage(int codePage) = 0;
  virtual Qel::CUnicodeString GetCellSeparator() const = 0;
  virtual void SetCellSeparator(const Qel::CUnicodeString& separator) = 0;
  virtual int GetXmlFlags() const = 0;
  virtual void SetXmlFlags(int flags) = 0;
  virtual int GetExcelFormat() const = 0;
  virtual void SetExcelFormat(int format) = 0;
  virtual bool GetFormatOption11() const = 0;
  virtual void SetFormatOption11(bool value) = 0;
  virtual bool GetFormatOption27() const = 0;
  virtual void SetFormatOption27(bool value) = 0;
  virtual bool GetFormatOption21() const = 0;
  virtual void SetFormatOption21(bool value) = 0;
};

// "Pellomar7Controller.DatabaseExportOptions": records written into the tables of a database, page images beside
// them in a folder or into the database. The connection text holds no password: the export asks for it.
class IDatabaseExportOptions : public virtual IExportOptions {
public:
  virtual Qel::CUnicodeString GetConnectionString() const = 0;
  virtual void SetConnectionString(const Qel::CUnicodeString& connection) = 0;
  virtual Qel::CUnicodeString GetSchema() const = 0;
  virtual void SetSchema(const Qel::CUnicodeString& schema) = 0;
  virtual bool ExportsImages() const = 0;
  virtual void SetExportsImages(bool exports) = 0;
  virtual Qel::CPtr<IImageSavingOptions> GetImageOptions() = 0;
};

// "Pellomar7Controller.ScriptExportOptions": an export script of the definition, in its language.
class IScriptExportOptions : public virtual IExportOptions {
public:
  virtual Qel::CUnicodeString GetScriptLanguage() const = 0;
  virtual void SetScriptLanguage(const Qel::CUnicodeString& language) = 0;
  virtual Qel::CUnicodeString GetScriptText() const = 0;
  virtual void SetScriptText(const Qel::CUnicodeString& text) = 0;
};

// "Pellomar7Controller.SharePointExportOptions": files uploaded to a folder of a document-management web service.
// The user name is kept; the password never is.
class ISharePointExportOptions : public virtual IExportOptions {
public:
  virtual Qel::CUnicodeString GetServerUrl() const = 0;
  virtual void SetServerUrl(const Qel::CUnicodeString& url) = 0;
  virtual Qel::CUnicodeString GetFolder() const = 0;
  virtual void SetFolder(const Qel::CUnicodeString& folder) = 0;
  virtual Qel::CUnicodeString GetUserName() const = 0;
  virtual void SetUserName(const Qel::CUnicodeString& user) = 0;
  virtual Qel::CPtr<IFileNamingOptions> GetFileNaming() = 0;
  virtual Qel::CPtr<IImageSavingOptions> GetImageOptions() = 0;
};

Qel::CPtr<IFileExportOptions> CreateFileExportOptions();
Qel::CPtr<IFileNamingOptions> CreateFileNamingOptions();

// Registers the four options classes, "Pellomar7Controller.FileNamingOptions",
// "Pellomar7Controller.ImageSavingOptions", the field mapping's and the export target ("ExportTarget").
void RegisterExportClasses();

}  // namespace FormsController
