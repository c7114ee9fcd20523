// Image loading and grouping options: plain values, serialised with a version so that stored options survive
// later additions.

#include "EngineImportOptions.h"

#include "EngineArchive.h"

namespace FormsController {

namespace {

// One number for all three option classes, each of which puts it in front of its own fields.
// Raising it for a field added to one class therefore changes what the other two write as well.
constexpr int32_t OptionsVersion = 1;

void CheckVersion(Qel::CArchive& archive) { ExchangeVersion(archive, OptionsVersion); }

// A limit is a percentage or -1 (not set); anything else read from a file is taken as not set.
int CheckedLimit(int limit) { return limit >= 0 && limit <= 100 ? limit : -1; }

// Margins and four limits, with two ways of treating bad values: a setter raises an error, since
// the caller is at fault, while loading replaces them so that the rest of the stored options stays
// usable.
class CEmptyPageSettings : public IEmptyPageSettings {
public:
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.EmptyPageSettings"; }
  bool GetMarginsDisabled() const override { return m_marginsDisabled; }
  void SetMarginsDisabled(bool disabled) override { m_marginsDisabled = disabled; }
  CPageMargins GetMargins() const override { return m_margins; }
  void SetMargins(const CPageMargins& margins) override {
    if (margins.left < 0 || margins.top < 0 || margins.right < 0 || margins.bottom < 0) Qel::GenerateInternalError();
    m_margins = margins;
  }
  int GetFirstLimit() const override { return m_limits[0]; }
  void SetFirstLimit(int limit) override { SetLimit(0, limit); }
  int GetSecondLimit() const override { return m_limits[1]; }
  void SetSecondLimit(int limit) override { SetLimit(1, limit); }
  int GetThirdLimit() const override { return m_limits[2]; }
  void SetThirdLimit(int limit) override { SetLimit(2, limit); }
  int GetFourthLimit() const override { return m_limits[3]; }
  void SetFourthLimit(int limit) override { SetLimit(3, limit); }

  // The order of the calls is the stored format. Corrections come after all fields are read: a
  // limit of 150 becomes -1 and a margin of -3 becomes 0, while values in range pass unchanged.
  void Serialize(Qel::CArchive& archive) override {
    CheckVersion(archive);
    ExchangeBool(archive, m_marginsDisabled);
    Exchange(archive, m_margins.left);
    Exchange(archive, m_margins.top);
    Exchange(archive, m_margins.right);
    Exchange(archive, m_margins.bottom);
    for (int& limit : m_limits) ExchangeInt(archive, limit);
    if (archive.IsLoading()) {
      for (int& limit : m_limits) limit = CheckedLimit(limit);
      for (int32_t* side : {&m_margins.left, &m_margins.top, &m_margins.right, &m_margins.bottom})
        *side = std::max<int32_t>(0, *side);
    }
  }

private:
  // Accepts exactly the values that CheckedLimit leaves alone. 40 and -1 come back unchanged and
  // are stored; 101 and -5 both come back as -1, differ from what was passed, and raise an error.
  void SetLimit(int index, int limit) {
    if (CheckedLimit(limit) != limit) Qel::GenerateInternalError();
    m_limits[index] = limit;
  }
  bool m_marginsDisabled = false;
  CPageMargins m_margins;
  int m_limits[4] = {-1, -1, -1, -1};
};

// Relies on the mode constants forming one unbroken range between these two. A mode added outside
// it would be refused by the setter and reset on loading.
bool IsSeparationMode(int mode) { return mode >= SM_FilePerDocumentOld && mode <= SM_BarcodeSeparator; }

// The empty-page settings are a part of these options, created with them and never null. The
// getter hands out the object itself, so changes made through it take effect here without a
// setter.
class CImageGroupingOptions : public IImageGroupingOptions {
public:
  CImageGroupingOptions() : m_emptyPage(Qel::MakeObject<CEmptyPageSettings>()) {}
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.ImageGroupingOptions"; }
  int GetSeparationMode() const override { return m_mode; }
  void SetSeparationMode(int mode) override {
    if (!IsSeparationMode(mode)) Qel::GenerateInternalError();
    m_mode = mode;
  }
  bool GetSeparatorPageFlag() const override { return m_separatorPageFlag; }
  void SetSeparatorPageFlag(bool flag) override { m_separatorPageFlag = flag; }
  bool GetModeOneFlag() const override { return m_modeOneFlag; }
  void SetModeOneFlag(bool flag) override { m_modeOneFlag = flag; }
  Qel::CPtr<IEmptyPageSettings> GetEmptyPageSettings() override { return m_emptyPage; }
  int GetSeparatorBarcodeType() const override { return m_barcodeType; }
  // A kind is a single bit, and type & (type - 1) clears the lowest set bit. For 4 that is 4 & 3 =
  // 0, accepted; for 6 it is 6 & 5 = 4, refused because two bits are set; 0 passes as none.
  // Negative values are ruled out first, which also keeps the subtraction from overflowing.
  void SetSeparatorBarcodeType(int type) override {
    // One kind or none.
    if (type < 0 || (type & (type - 1)) != 0) Qel::GenerateInternalError();
    m_barcodeType = type;
  }
  Qel::CUnicodeString GetSeparatorBarcodeValue() const override { return m_barcodeValue; }
  void SetSeparatorBarcodeValue(const Qel::CUnicodeString& value) override { m_barcodeValue = value; }

  void Serialize(Qel::CArchive& archive) override {
    CheckVersion(archive);
    ExchangeInt(archive, m_mode);
    ExchangeBool(archive, m_separatorPageFlag);
    ExchangeBool(archive, m_modeOneFlag);
    ExchangeInt(archive, m_barcodeType);
    Exchange(archive, m_barcodeValue);
    // Nested in the same archive with a version of its own. It corrects its own values on loading,
    // so only the fields of this class are left to check below.
    m_emptyPage->Serialize(archive);
    if (archive.IsLoading()) {
      // The same tests as in the setters, but with a fallback to the defaults: an unknown mode
      // becomes one file per document, and a type with several bits set becomes none.
      if (!IsSeparationMode(m_mode)) m_mode = SM_FilePerDocument;
      if (m_barcodeType < 0 || (m_barcodeType & (m_barcodeType - 1)) != 0) m_barcodeType = 0;
    }
  }

private:
  int m_mode = SM_FilePerDocument;
  bool m_separatorPageFlag = false;
  bool m_modeOneFlag = true;
  int m_barcodeType = 0;
  Qel::CUnicodeString m_barcodeValue;
  Qel::CPtr<CEmptyPageSettings> m_emptyPage;
};

// Six independent flags and a rotation. The flags are kept in an array so that Serialize can go
// through them in a loop; their index is their place in the stored format and must not be
// rearranged.
class CImageLoadingOptions : public IImageLoadingOptions {
public:
  Qel::CUnicodeString GetClassName() const override { return "Quorvant8Controller.ImageLoadingOptions"; }
  bool GetLoadingFlagA() const override { return m_flags[0]; }
  void SetLoadingFlagA(bool flag) override { m_flags[0] = flag; }
  bool GetLoadingFlagB() const override { return m_flags[1]; }
  void SetLoadingFlagB(bool flag) override { m_flags[1] = flag; }
  bool GetLoadingFlagC() const override { return m_flags[2]; }
  void SetLoadingFlagC(bool flag) override { m_flags[2] = flag; }
  bool GetLoadingFlagD() const override { return m_flags[3]; }
  void SetLoadingFlagD(bool flag) override { m_flags[3] = flag; }
  bool GetLoadingFlagE() const override { return m_flags[4]; }
  void SetLoadingFlagE(bool flag) override { m_flags[4] = flag; }
  bool GetLoadingFlagF() const override { return m_flags[5]; }
  void SetLoadingFlagF(bool flag) override { m_flags[5] = flag; }
  int GetRotation() const override { return m_rotation; }
  void SetRotation(int rotation) override {
    if (rotation < IR_None || rotation > IR_UpsideDown) Qel::GenerateInternalError();
    m_rotation = rotation;
  }

  void Serialize(Qel::CArchive& archive) override {
    CheckVersion(archive);
    for (bool& flag : m_flags) ExchangeBool(archive, flag);
    ExchangeInt(archive, m_rotation);
    // A stored rotation outside the known range is read as none, where the setter would raise an
    // error.
    if (archive.IsLoading() && (m_rotation < IR_None || m_rotation > IR_UpsideDown)) m_rotation = IR_None;
  }

private:
  bool m_flags[6] = {};
  int m_rotation = IR_None;
};

}  // namespace

Qel::CPtr<IEmptyPageSettings> CreateEmptyPageSettings() { return Qel::MakeObject<CEmptyPageSettings>(); }
Qel::CPtr<IImageGroupingOptions> CreateImageGroupingOptions() { return Qel::MakeObject<CImageGroupingOptions>(); }
Qel::CPtr<IImageLoadingOptions> CreateImageLoadingOptions() { return Qel::MakeObject<CImageLoadingOptions>(); }

void RegisterImportOptionClasses() {
  // The three classes are registered together, so finding this one name stands for all of them and
  // a repeated call does nothing. A class added here is covered by the same test.
  if (Qel::IsRegisteredClassName("Pellomar7Controller.ImageGroupingOptions")) return;
  Qel::RegisterCreateObjectFunction("Pellomar7Controller.EmptyPageSettings",
                                    [] { return static_cast<Qel::IObject*>(new CEmptyPageSettings); });
  Qel::RegisterCreateObjectFunction("Pellomar7Controller.ImageGroupingOptions",
                                    [] { return static_cast<Qel::IObject*>(new CImageGroupingOptions); });
  // The name must equal what the class returns from GetClassName, including its prefix, which
  // differs from that of the other two.
  Qel::RegisterCreateObjectFunction("Quorvant8Controller.ImageLoadingOptions",
                                    [] { return static_cast<Qel::IObject*>(new CImageLoadingOptions); });
}

}  // namespace FormsController
