#pragma once
// How imported images are loaded (preprocessed) and grouped into documents. Batch types, scanning profiles and
// hot-folder profiles each hold their own pair; editors work on copies (Qel::Duplicate) and copy them back.

#include "QelObject.h"
#include "QelString.h"

namespace FormsController {

// The empty-page margins in the engine's unit, in the order left, top, right, bottom.
struct CPageMargins {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  friend bool operator==(const CPageMargins&, const CPageMargins&) = default;
};

// What makes a page count as empty. A limit of -1 is not set.
class IEmptyPageSettings : public virtual Qel::IObject {
public:
  virtual bool GetMarginsDisabled() const = 0;
  virtual void SetMarginsDisabled(bool disabled) = 0;
  virtual CPageMargins GetMargins() const = 0;
  virtual void SetMargins(const CPageMargins& margins) = 0;
  virtual int GetFirstLimit() const = 0;
  virtual void SetFirstLimit(int limit) = 0;
  virtual int GetSecondLimit() const = 0;
  virtual void SetSecondLimit(int limit) = 0;
  virtual int GetThirdLimit() const = 0;
  virtual void SetThirdLimit(int limit) = 0;
  virtual int GetFourthLimit() const = 0;
  virtual void SetFourthLimit(int limit) = 0;
};

// IImageGroupingOptions::GetSeparationMode. 0 and 1: a document per imported file; 2: a document per page;
// 3: documents separated by empty pages; 4: documents separated by barcode pages.
enum TSeparationMode {
  SM_FilePerDocumentOld = 0,
  SM_FilePerDocument = 1,
  SM_PagePerDocument = 2,
  SM_EmptyPageSeparator = 3,
  SM_BarcodeSeparator = 4
};

// "Pellomar7Controller.ImageGroupingOptions".
class IImageGroupingOptions : public virtual Qel::IObject {
public:
  virtual int GetSeparationMode() const = 0;  // TSeparationMode; any other value is an internal error
  virtual void SetSeparationMode(int mode) = 0;
  // The separator pages are kept in the documents (else they are dropped).
  virtual bool GetSeparatorPageFlag() const = 0;
  virtual void SetSeparatorPageFlag(bool flag) = 0;
  virtual bool GetModeOneFlag() const = 0;
  virtual void SetModeOneFlag(bool flag) = 0;
  // The grouping options' own object, edited in place.
  virtual Qel::CPtr<IEmptyPageSettings> GetEmptyPageSettings() = 0;
  // One bit of the barcode kinds, 0: any kind.
  virtual int GetSeparatorBarcodeType() const = 0;
  virtual void SetSeparatorBarcodeType(int type) = 0;
  // Empty: any value.
  virtual Qel::CUnicodeString GetSeparatorBarcodeValue() const = 0;
  virtual void SetSeparatorBarcodeValue(const Qel::CUnicodeString& value) = 0;
};

// IImageLoadingOptions::GetRotation: 0 none, 1 clockwise, 2 counter-clockwise, 3 upside down.
enum TImageRotation { IR_None = 0, IR_Clockwise = 1, IR_CounterClockwise = 2, IR_UpsideDown = 3 };

// "Quorvant8Controller.ImageLoadingOptions".
class IImageLoadingOptions : public virtual Qel::IObject {
public:
  virtual bool GetLoadingFlagA() const = 0;
  virtual void SetLoadingFlagA(bool flag) = 0;
  virtual bool GetLoadingFlagB() const = 0;
  virtual void SetLoadingFlagB(bool flag) = 0;
  virtual bool GetLoadingFlagC() const = 0;
  virtual void SetLoadingFlagC(bool flag) = 0;
  virtual bool GetLoadingFlagD() const = 0;
  virtual void SetLoadingFlagD(bool flag) = 0;
  virtual bool GetLoadingFlagE() const = 0;
  virtual void SetLoadingFlagE(bool flag) = 0;
  virtual bool GetLoadingFlagF() const = 0;
  virtual void SetLoadingFlagF(bool flag) = 0;
  virtual int GetRotation() const = 0;  // TImageRotation; any other value is an internal error
  virtual void SetRotation(int rotation) = 0;
};

Qel::CPtr<IEmptyPageSettings> CreateEmptyPageSettings();
Qel::CPtr<IImageGroupingOptions> CreateImageGroupingOptions();
Qel::CPtr<IImageLoadingOptions> CreateImageLoadingOptions();

// Registers the option classes above ("Pellomar7Controller.EmptyPageSettings" too); RegisterEngineClasses does.
void RegisterImportOptionClasses();

}  // namespace FormsController
