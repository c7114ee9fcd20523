#pragma once
// What a document definition keeps of its exports: an ordered list of export profiles, each a set of export
// options of one kind with a name and two flags.

#include "EngineObjects.h"

#include "QelObject.h"
#include "QelString.h"

namespace FormsController {

// IExportOptions::GetKind.
enum TExportKind { EK_File = 0, EK_Database = 1, EK_Script = 2, EK_WebService = 3 };

class IExportOptions : public virtual Qel::IObject {
public:
  virtual int GetKind() const = 0;
  // Empty: the definition's primary profile.
  virtual Qel::CUnicodeString GetName() const = 0;
  virtual void SetName(const Qel::CUnicodeString& name) = 0;
  virtual bool IsCritical() const = 0;
  virtual void SetCritical(bool critical) = 0;
  virtual bool GetEnabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  bool IsEnabled() const { return GetEnabled(); }
  // 0 correct documents, 1 erroneous ones, 2 both.
  virtual int GetAllowedDocuments() const = 0;
  virtual void SetAllowedDocuments(int allowed) = 0;
  int GetDocumentFilter() const { return GetAllowedDocuments(); }
};

// IDocumentTemplate::GetExportProfiles. Profiles are handed out and taken in as copies: a profile read here and
// changed changes nothing until it is put back with Replace. Each Insert, Replace and Remove is one change of the
// definition, undone like any other. Only the options kinds the program registers are kept ("Pellomar7Controller.
// FileExportOptions"); stored profiles of another class are refused as damage.
class IExportProfiles : public virtual Qel::IObject {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<IExportOptions> GetAt(int index) const = 0;
  // -1 appends.
  virtual void Insert(int index, IExportOptions* profile) = 0;
  virtual void Replace(int index, IExportOptions* profile) = 0;
  virtual void Remove(int index) = 0;
};

// The most profiles a definition keeps; more are refused (ERR_EN_TOO_MANY_EXPORT_PROFILES).
inline constexpr int MaxExportProfiles = 256;

}  // namespace FormsController
