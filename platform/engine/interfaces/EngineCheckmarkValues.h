#pragma once
// How the value of a check mark is given as text: as 1 and 0, Yes and No, True and False, or two texts of the
// definition's own; and, for a checkmark group, how many marks it may hold, the texts of no mark and of several
// marks, and the export name of each of its check marks, which stands for the group's value when that mark alone
// is checked.
//
// Every setter is one change of the definition and one step of its undo; a copy of the definition carries the
// values; a stored value a setter would refuse makes the definition damaged. A document keeps a check mark's value
// as "1" or "0": the texts here are what it reads as where a text is wanted (export).

#include "EngineDefinitions.h"
#include "EngineFieldSettings.h"

#include <climits>
#include <vector>

namespace FormsController {

enum TCheckmarkValueForm { CVF_Digits = 0, CVF_YesNo = 1, CVF_TrueFalse = 2, CVF_OwnTexts = 3 };
inline constexpr int MaxCheckmarkValueForm = CVF_OwnTexts;
// The longest text of a mark, of a group's special texts and of an export name.
inline constexpr int MaxCheckmarkText = 256;

class ICheckmarkDataType : public virtual Qel::IObject {
public:
  // TCheckmarkValueForm; another value is an internal error.
  virtual int GetValueForm() const = 0;
  virtual void SetValueForm(int form) = 0;
  // The texts of form CVF_OwnTexts. Longer than MaxCheckmarkText: ERR_EN_CHECKMARK_TEXT_TOO_LONG.
  virtual Qel::CUnicodeString GetCheckedText() const = 0;
  virtual void SetCheckedText(const Qel::CUnicodeString& text) = 0;
  virtual Qel::CUnicodeString GetUncheckedText() const = 0;
  virtual void SetUncheckedText(const Qel::CUnicodeString& text) = 0;
  // The name the check mark's group gives as its value when this mark alone is checked; empty: the mark's name.
  virtual Qel::CUnicodeString GetExportName() const = 0;
  virtual void SetExportName(const Qel::CUnicodeString& name) = 0;
};

// The rules and texts of a checkmark group's value.
class ICheckmarkGroupDataType : public virtual Qel::IObject {
public:
  // How many marks must be checked: 0 (an empty group is allowed) or 1; another value is an internal error.
  virtual int GetMinCount() const = 0;
  virtual void SetMinCount(int count) = 0;
  // How many marks may be checked: 1, or more (INT_MAX: any number); below 1 is an internal error.
  virtual int GetMaxCount() const = 0;
  virtual void SetMaxCount(int count) = 0;
  // The group's value with no mark checked, and with several. Longer than MaxCheckmarkText:
  // ERR_EN_CHECKMARK_TEXT_TOO_LONG.
  virtual Qel::CUnicodeString GetEmptyText() const = 0;
  virtual void SetEmptyText(const Qel::CUnicodeString& text) = 0;
  virtual Qel::CUnicodeString GetSeveralText() const = 0;
  virtual void SetSeveralText(const Qel::CUnicodeString& text) = 0;
  // A count outside the rules is a warning rather than an error.
  virtual bool GetTreatErrorsAsWarnings() const = 0;
  virtual void SetTreatErrorsAsWarnings(bool warnings) = 0;
};

// Those of a checkmark group of a definition; null for every other node.
Qel::CPtr<ICheckmarkGroupDataType> GetCheckmarkGroupDataType(ITemplateNode* node);

// The group's value as exported: the export name of its one checked mark (the mark's name when it has none), or
// the group's text of no mark or of several. `checked` holds the marks' states in the group's order.
QString CheckmarkGroupValueText(ITemplateNode* group, const std::vector<bool>& checked);

// What is wrong with so many checked marks of the group: empty when the count keeps the group's rules, else the
// key of the error (ERR_EN_CHECKMARKS_TOO_FEW, ERR_EN_CHECKMARKS_TOO_MANY).
QString CheckmarkGroupCountError(ITemplateNode* group, int checkedCount);

// How the marks of a check mark or a checkmark group are read: the kind of mark (0 found automatically, 1 a square
// box, 2 an empty circle), whether the mark's frame is printed on the form (never for the automatic kind), and the
// image preprocessing.
enum TCheckmarkType { CMT_Auto = 0, CMT_Square = 1, CMT_Empty = 2 };

class ICheckmarkReading : public virtual Qel::IObject {
public:
  // TCheckmarkType; another value is an internal error.
  virtual int GetCheckmarkType() const = 0;
  virtual void SetCheckmarkType(int type) = 0;
  virtual bool GetTypeOption() const = 0;
  virtual void SetTypeOption(bool on) = 0;
  // A copy of the image preprocessing; changing it changes nothing until it is set back (one change).
  virtual Qel::CPtr<FormLayout::IImageProcessingParams> GetImageProcessingParams() const = 0;
  virtual void SetImageProcessingParams(FormLayout::IImageProcessingParams* params) = 0;
};

// Those of a check mark or checkmark group; null for every other node.
Qel::CPtr<ICheckmarkReading> GetCheckmarkReading(ITemplateNode* node);

// Those of a check mark of a definition (also one in a group); null for every other node.
Qel::CPtr<ICheckmarkDataType> GetCheckmarkDataType(ITemplateNode* node);

// The text a check mark's stored value ("1" checked, anything else not) reads as.
QString CheckmarkValueText(ITemplateNode* checkmark, bool checked);

}  // namespace FormsController
