/*
 * Holds how one scan source scans and moves those values to and from an archive. A settings object
 * owns a brightness part and a page part; its Serialize handles its own fields first and then lets
 * the two parts add theirs, so the three form one record. Setters that check a mode treat a wrong
 * one as a programming error, while loading replaces such stored values with usable ones. The
 * getters of the two parts hand out the owned objects, so a change made through them changes the
 * settings themselves.
 */
#include "ScanManager.h"

#include "QelArchive.h"

#include <algorithm>

namespace ScanManager {

namespace {

// Stored ahead of the fields and compared for equality on loading, so a change to the field order
// or to either part's record needs a new number here.
constexpr int32_t SettingsVersion = 1;

class CBrightnessSettings : public IScanBrightnessSettings {
public:
  int GetMode() const override { return m_mode; }
  void SetMode(int mode) override {
    if (mode < SBM_Default || mode > SBM_Manual) Qel::GenerateInternalError();
    m_mode = mode;
  }
  int GetValue() const override { return m_value; }
  // Out-of-range input is pulled to the nearer end instead of being refused: 1500 is kept as 1000.
  void SetValue(int value) override { m_value = std::clamp(value, -1000, 1000); }
  void Serialize(Qel::CArchive& archive) override {
    if (archive.IsStoring()) {
      archive << int32_t(m_mode) << int32_t(m_value);
    } else {
      // Read into fixed-width locals and clamped, so a stored mode of 7 becomes SBM_Manual here,
      // where SetMode would raise an internal error.
      int32_t mode = 0, value = 0;
      archive >> mode >> value;
      m_mode = std::clamp<int>(mode, SBM_Default, SBM_Manual);
      m_value = std::clamp<int>(value, -1000, 1000);
    }
  }

private:
  int m_mode = SBM_Default;
  int m_value = 0;
};

class CPageSettings : public IScanPageSettings {
public:
  bool GetDuplex() const override { return m_duplex; }
  void SetDuplex(bool duplex) override { m_duplex = duplex; }
  int GetPause() const override { return m_pause; }
  void SetPause(int pause) override { m_pause = pause; }
  int GetPauseMode() const override { return m_pauseMode; }
  void SetPauseMode(int mode) override { m_pauseMode = mode; }
  void Serialize(Qel::CArchive& archive) override {
    if (archive.IsStoring()) {
      archive << uint8_t(m_duplex) << int32_t(m_pause) << int32_t(m_pauseMode);
    } else {
      uint8_t duplex = 0;
      int32_t pause = 0, mode = 0;
      archive >> duplex >> pause >> mode;
      m_duplex = duplex != 0;
      m_pause = pause;
      m_pauseMode = mode;
    }
  }

private:
  bool m_duplex = false;
  int m_pause = 0;
  int m_pauseMode = 0;
};

class CScanSourceSettings : public IScanSourceSettings {
public:
  CScanSourceSettings() : m_brightness(new CBrightnessSettings), m_pages(new CPageSettings) {}
  Qel::CUnicodeString GetClassName() const override { return "ScanManager.ScanSourceSettings"; }
  int GetResolution() const override { return m_resolution; }
  void SetResolution(int dpi) override {
    if (dpi < 0) Qel::GenerateInternalError();
    m_resolution = dpi;
  }
  int GetColorMode() const override { return m_colorMode; }
  void SetColorMode(int mode) override {
    if (mode < SCM_BlackWhite || mode > SCM_Default) Qel::GenerateInternalError();
    m_colorMode = mode;
  }
  int GetPaperSize() const override { return m_paperSize; }
  void SetPaperSize(int paperSize) override { m_paperSize = paperSize; }
  Qel::CRect GetScanArea() const override { return m_area; }
  void SetScanArea(const Qel::CRect& area) override { m_area = area; }
  int GetCompression() const override { return m_compression; }
  void SetCompression(int compression) override {
    if (compression < SCC_None || compression > SCC_Jpeg) Qel::GenerateInternalError();
    m_compression = compression;
  }
  int GetFeederMode() const override { return m_feeder; }
  void SetFeederMode(int mode) override { m_feeder = mode; }
  Qel::CPtr<IScanBrightnessSettings> GetBrightnessSettings() override { return m_brightness; }
  Qel::CPtr<IScanPageSettings> GetPageSettings() override { return m_pages; }

  void Serialize(Qel::CArchive& archive) override {
    if (archive.IsStoring()) {
      archive << SettingsVersion << int32_t(m_resolution) << int32_t(m_colorMode) << int32_t(m_paperSize)
              << int32_t(m_area.left) << int32_t(m_area.top) << int32_t(m_area.right) << int32_t(m_area.bottom)
              << int32_t(m_compression) << int32_t(m_feeder);
    } else {
      int32_t version = 0, resolution = 0, mode = 0, paper = 0, l = 0, t = 0, r = 0, b = 0, compression = 0, feeder = 0;
      archive >> version;
      // Checked before the other fields are read: another version may lay them out differently,
      // and values would land in the wrong members.
      if (version != SettingsVersion) Qel::ThrowError(Qel::CError("ERR_BAD_ARCHIVE"));
      archive >> resolution >> mode >> paper >> l >> t >> r >> b >> compression >> feeder;
      // Stored values come from a file: out-of-range ones fall back to the defaults instead of failing later.
      m_resolution = resolution >= 0 && resolution <= 19200 ? resolution : 0;
      // A wrong mode goes to the default, not to the nearest value: -1 becomes SCM_Default, where
      // clamping would give SCM_BlackWhite.
      m_colorMode = mode >= SCM_BlackWhite && mode <= SCM_Default ? mode : SCM_Default;
      m_paperSize = paper;
      m_area = Qel::CRect(l, t, r, b);
      m_compression = compression >= SCC_None && compression <= SCC_Jpeg ? compression : SCC_None;
      m_feeder = feeder;
    }
    // The parts come last and carry no version of their own. Both directions share these two
    // calls, which keeps the order of writing and reading the same.
    m_brightness->Serialize(archive);
    m_pages->Serialize(archive);
  }

private:
  int m_resolution = 0;
  int m_colorMode = SCM_Default;
  int m_paperSize = PaperSizeWholeArea;
  Qel::CRect m_area;
  int m_compression = SCC_None;
  int m_feeder = 0;
  Qel::CPtr<CBrightnessSettings> m_brightness;
  Qel::CPtr<CPageSettings> m_pages;
};

}  // namespace

// Returns a bare pointer that the caller has to take over; CreateScanSourceSettings gives the same
// kind of object already held by a CPtr.
Qel::IObject* NewScanSourceSettings() { return new CScanSourceSettings; }

Qel::CPtr<IScanSourceSettings> CreateScanSourceSettings() { return Qel::MakeObject<CScanSourceSettings>(); }

Qel::CUnicodeString GetScanSourceTypeName(int type) {
  switch (type) {
  case SST_Isis:
    return "ISIS";
  case SST_Twain:
    return "TWAIN";
  case SST_Wia:
    return "WIA";
  case SST_Sane:
    return "SANE";
  }
  // No return follows, so the function relies on this call not coming back.
  Qel::GenerateInternalError();
}

}  // namespace ScanManager
