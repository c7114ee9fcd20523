#pragma once
// What a field of a definition keeps beside its kind's settings: a note, two yes/no options, how it is used (read,
// left unread, or a service field the editor fills), whether and how it is verified, and the option of a picture
// field. And the image preprocessing of a field's reading: whether the image is cleaned before the characters are
// read (automatically or by a given amount), two further options and the text's orientation.
//
// Every setter is one change of the definition and one step of its undo; a copy of the definition carries the
// values; a stored value out of range makes the definition damaged.

#include "EngineDefinitions.h"

namespace FormLayout {

// A value object: a copy changes nothing until it is set back on its owner.
class IImageProcessingParams : public virtual Qel::IObject {
public:
  // 0 off, a negative number automatic (kept as -1), 1 to MaxPreprocessAmount the amount; above it is an internal
  // error.
  virtual int GetPreprocessAmount() const = 0;
  virtual void SetPreprocessAmount(int amount) = 0;
  virtual bool GetPreprocessOption1() const = 0;
  virtual void SetPreprocessOption1(bool on) = 0;
  virtual bool GetPreprocessOption2() const = 0;
  virtual void SetPreprocessOption2(bool on) = 0;
  // TTextOrientation; outside it an internal error.
  virtual int GetTextOrientation() const = 0;
  virtual void SetTextOrientation(int orientation) = 0;
};

inline constexpr const char* ImageProcessingParamsClassName = "FormLayout.ImageProcessingParams";
inline constexpr int MaxPreprocessAmount = 30;

// How the text lies in a field's image: normal, read from bottom to top, from top to bottom, upside down.
enum TTextOrientation { TO_Normal = 0, TO_DownUp = 1, TO_UpDown = 2, TO_UpsideDown = 3 };
inline constexpr int MaxTextOrientation = TO_UpsideDown;

}  // namespace FormLayout

namespace FormsController {

// How a field is used: read by recognition, left unread (the usage box of its recognition page), or a service
// field whose value the definition's editor gives it.
enum TFieldUsageCode { FUC_Recognized = 0, FUC_NotRecognized = 1, FUC_Service = 2 };

// How uncertain characters of a text field are highlighted in verification: 0 none, 1 to 3 by level (few,
// standard, many), 4 every character.
enum THighlightMode { HM_None = 0, HM_Scanty = 1, HM_Standard = 2, HM_Thorough = 3, HM_All = 4 };
inline constexpr int MaxHighlightMode = HM_All;

// Group verification and field verification of a field: off, or one of two modes.
inline constexpr int MaxVerificationMode = 2;
// The longest character set of group verification.
inline constexpr int MaxVerificationCharset = 1024;

class ITemplateNodeSettings : public virtual Qel::IObject {
public:
  // Free text about the field for whoever edits the definition.
  virtual Qel::CUnicodeString GetNote() const = 0;
  virtual void SetNote(const Qel::CUnicodeString& note) = 0;
  // The field gives a single value that names files of an export.
  virtual bool GetSingleValueTextOption() const = 0;
  virtual void SetSingleValueTextOption(bool on) = 0;
  virtual bool GetGeneralOption() const = 0;
  virtual void SetGeneralOption(bool on) = 0;
  // TFieldUsageCode.
  virtual int GetUsageCode() const = 0;
  virtual void SetUsageCode(int code) = 0;
  // A field that is not verified is never handed to an operator for verification. New fields are.
  virtual bool GetVerify() const = 0;
  virtual void SetVerify(bool verify) = 0;
  // 0 off, 1 or 2; new fields have 1.
  virtual int GetGroupVerificationMode() const = 0;
  virtual void SetGroupVerificationMode(int mode) = 0;
  virtual int GetFieldVerificationMode() const = 0;
  virtual void SetFieldVerificationMode(int mode) = 0;
  // The characters group verification covers, each once in ascending code order (a setter sorts them); not empty.
  virtual Qel::CUnicodeString GetGroupVerificationCharset() const = 0;
  virtual void SetGroupVerificationCharset(const Qel::CUnicodeString& charset) = 0;
  // The option of a picture field; other nodes answer false and refuse a change (internal error).
  virtual bool GetPictureOption() const = 0;
  virtual void SetPictureOption(bool on) = 0;
};

// The settings of a field, group or table of a definition; null for a section, the document or a foreign object.
// An instance of a repeating field answers its field's.
Qel::CPtr<ITemplateNodeSettings> GetTemplateNodeSettings(ITemplateNode* node);

}  // namespace FormsController
