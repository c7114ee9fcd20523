#pragma once
// Scan sources and scanning over SANE: the sources, what each can do, its default settings, and scans that hand
// every page over as soon as it is read.

#include "EngineCallbacks.h"
#include "ImageTypes.h"
#include "QelContainers.h"
#include "QelGeometry.h"

#include <QStringList>

namespace ScanManager {

// Driver kind of a scan source. The first three are the kinds stored settings may name; SANE is this
// platform's own, and the only kind it scans with.
enum TScanSourceType { SST_Isis = 0, SST_Twain = 1, SST_Wia = 2, SST_Sane = 3 };
// "ISIS", "TWAIN", "WIA" or "SANE"; another value is an internal error.
Qel::CUnicodeString GetScanSourceTypeName(int type);

enum TScanColorMode { SCM_BlackWhite = 0, SCM_Gray = 1, SCM_Color = 2, SCM_Default = 3 };
enum TScanCompression { SCC_None = 0, SCC_Group3 = 1, SCC_Group4 = 2, SCC_Jpeg = 3 };
enum TBrightnessMode { SBM_Default = 0, SBM_Automatic = 1, SBM_Manual = 2 };
// Paper size ids that are not a standard size.
enum { PaperSizeWholeArea = 1, PaperSizeCustom = 65535 };
// Flag of IScanSupport::Scan.
enum TScanPurpose { SP_Preview = 0, SP_Scan = 1 };

struct CScanSourceRecord {
  Qel::CUnicodeString name;
  int type = SST_Sane;
  bool unnecessary = false;
};

class IScanBrightnessSettings : public virtual Qel::IObject {
public:
  virtual int GetMode() const = 0;
  virtual void SetMode(int mode) = 0;
  // -1000 (darkest) to 1000.
  virtual int GetValue() const = 0;
  virtual void SetValue(int value) = 0;
};

class IScanPageSettings : public virtual Qel::IObject {
public:
  virtual bool GetDuplex() const = 0;
  virtual void SetDuplex(bool duplex) = 0;
  virtual int GetPause() const = 0;
  virtual void SetPause(int pause) = 0;
  // 1: the scan stops after each flatbed page and asks whether another one follows.
  virtual int GetPauseMode() const = 0;
  virtual void SetPauseMode(int mode) = 0;
};

// How one source scans. Serialisable; copied with Qel::Duplicate and Qel::CopyObject.
class IScanSourceSettings : public virtual Qel::IObject {
public:
  virtual int GetResolution() const = 0;  // dots per inch, 0 the source's default
  virtual void SetResolution(int dpi) = 0;
  virtual int GetColorMode() const = 0;  // TScanColorMode
  virtual void SetColorMode(int mode) = 0;
  virtual int GetPaperSize() const = 0;  // paper id, PaperSizeWholeArea or PaperSizeCustom
  virtual void SetPaperSize(int paperSize) = 0;
  virtual Qel::CRect GetScanArea() const = 0;  // thousandths of an inch
  virtual void SetScanArea(const Qel::CRect& area) = 0;
  virtual int GetCompression() const = 0;  // TScanCompression, applied where pages are written to files
  virtual void SetCompression(int compression) = 0;
  virtual int GetFeederMode() const = 0;  // 1: pages come from the document feeder
  virtual void SetFeederMode(int mode) = 0;
  virtual Qel::CPtr<IScanBrightnessSettings> GetBrightnessSettings() = 0;
  virtual Qel::CPtr<IScanPageSettings> GetPageSettings() = 0;
};

Qel::CPtr<IScanSourceSettings> CreateScanSourceSettings();

class IScanSourceCapabilities : public virtual Qel::IObject {
public:
  virtual Qel::CArray<int> GetResolutions() const = 0;  // ascending
  virtual Qel::CArray<int> GetColorModes() const = 0;
  virtual Qel::CArray<int> GetBrightnessModes() const = 0;
  virtual Qel::CArray<int> GetPaperSizes() const = 0;
  virtual Qel::CArray<int> GetCompressions(int colorMode) const = 0;
  virtual bool HasFeeder() const = 0;
  virtual bool HasFlatbed() const = 0;
  virtual bool HasDuplex() const = 0;
  virtual bool HasPreview() const = 0;
  // The whole area, thousandths of an inch.
  virtual Qel::CSize GetMaxPaperSize() const = 0;
  // SANE sources have no settings dialog of their own.
  virtual bool CanEditSystemSettings() const { return false; }
};

// Where scanned pages go. AddPage is called once per page as soon as it is read and must commit it before it
// returns: a scan that stops later (jam, empty feeder, cancel, error) keeps every page already added.
class IScanPageSink {
public:
  virtual ~IScanPageSink() = default;
  virtual void AddPage(const Qel::CPtr<Image::IImage>& page) = 0;
  // Flatbed scans with a pause: whether another page lies on the glass (pages so far given).
  virtual bool ScanAnotherPage(int pagesDone) = 0;
};

// "Pellomar7Controller.ScanManager".
class IScanSupport : public virtual Qel::IObject {
public:
  virtual Qel::CArray<CScanSourceRecord> GetScanSources() = 0;
  virtual Qel::CPtr<IScanSourceCapabilities> GetSourceCapabilities(const Qel::CUnicodeString& name, int type) = 0;
  virtual Qel::CPtr<IScanSourceSettings> CreateDefaultSettings(const Qel::CUnicodeString& name, int type) = 0;
  // Scans with the settings (SP_Preview: one quick page of the whole area at the lowest usual resolution).
  // With a callback its cancel check is asked often and its end-of-run operation is called when the run ends,
  // stopped or not. A cancel keeps the pages already given to the sink and returns normally; a source
  // error after some pages throws, those pages kept. Returns the number of pages given to the sink.
  virtual int Scan(const Qel::CUnicodeString& name, int type, int purpose, const IScanSourceSettings& settings,
                   IScanPageSink& sink, FormsController::IBatchProcessCallback* callback) = 0;
};

// Registers "Pellomar7Controller.ScanManager" and "ScanManager.ScanSourceSettings".
void RegisterScanClasses();

}  // namespace ScanManager

namespace ScanManager {

// A sink that keeps each page as a file of its own in a folder ("scan_0001.tif", …), written whole under a
// temporary name and renamed: black-and-white pages as TIFF with the settings' compression (none, Group 3,
// Group 4), grey and colour pages as JPEG when the settings ask for it, else as uncompressed TIFF.
class CPageFileSink : public IScanPageSink {
public:
  CPageFileSink(QString folder, const IScanSourceSettings& settings, int pagesWanted = 1);
  void AddPage(const Qel::CPtr<Image::IImage>& page) override;
  bool ScanAnotherPage(int pagesDone) override { return pagesDone < m_pagesWanted; }
  const QStringList& Files() const { return m_files; }

private:
  QString m_folder;
  int m_compression;
  int m_pagesWanted;
  QStringList m_files;
};

}  // namespace ScanManager
