#pragma once
// What a document definition keeps of its exports: an ordered list of export profiles, each a set of export
// options of one kind with a name and two flags.

#include "EngineObjects.h"

#include "QelObject.h"
#include "QelString.h"

namespace FormsController {

// IExportOptions::GetKind.
enum TExportKind { EK_File = 0, EK_Database = 1, EK_Script = 2, EK_WebService = 3 };

// IFieldMapping::GetKind: a definition field, or the key column a database table is given.
enum TFieldMappingKind { FMK_Field = 0, FMK_PrimaryKey = 4, FMK_ForeignKey = 5 };

// One definition field and where its value goes: a column of a file or table, a web-service column, in the format
// given (empty: as the field holds it). The list's order is the order of the columns.
class IFieldMapping : public virtual Qel::IObject {
public:
  virtual int GetKind() const = 0;  // TFieldMappingKind
  virtual void SetKind(int kind) = 0;
  // Not exported: the field has no column.
  virtual bool IsExcluded() const = 0;
  virtual void SetExcluded(bool excluded) = 0;
  virtual Qel::CPtr<IPersistentReference> GetField() const = 0;
  virtual void SetField(IPersistentReference* field) = 0;
  virtual Qel::CUnicodeString GetTarget() const = 0;
  virtual void SetTarget(const Qel::CUnicodeString& target) = 0;
  virtual Qel::CUnicodeString GetFormat() const = 0;
  virtual void SetFormat(const Qel::CUnicodeString& format) = 0;
};

class IFieldMappingList : public virtual Qel::IObject {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<IFieldMapping> GetAt(int index) const = 0;
  // A new empty entry at the end.
  virtual Qel::CPtr<IFieldMapping> AddNew() = 0;
  virtual void Remove(int index) = 0;
  // The entry at from goes to to; the others keep their order.
  virtual void Move(int from, int to) = 0;
};

// Named objects the program keeps with a profile (the file layout that wrote its settings, "ExportTargetProperty").
// Only classes the program registers as export properties are kept; a stored one of another class is damage.
class IExportProperties : public virtual Qel::IObject {
public:
  // Null when the bag holds nothing under the name.
  virtual Qel::CPtr<Qel::IObject> GetProperty(const Qel::CUnicodeString& name) const = 0;
  // Keeps a copy of the object; null removes the name.
  virtual void SetProperty(const Qel::CUnicodeString& name, const Qel::IObject* value) = 0;
};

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
  // The fields whose regions are blacked out in every exported image and left out of a searchable PDF's text.
  virtual Qel::CArray<Qel::CPtr<IPersistentReference>> GetRedactedFields() const = 0;
  virtual void SetRedactedFields(const Qel::CArray<Qel::CPtr<IPersistentReference>>& fields) = 0;
  // Never null.
  virtual Qel::CPtr<IFieldMappingList> GetFieldMappings() = 0;
  virtual Qel::CPtr<IExportProperties> GetProperties() = 0;
};

// IDocumentTemplate::GetExportProfiles. Profiles are handed out and taken in as copies: a profile read here and
// changed changes nothing until it is put back with Replace. Each Insert, Replace and Remove is one change of the
// definition, undone like any other. Only the four options kinds the program registers are kept (file, database,
// script, web service); stored profiles of another class are refused as damage.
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
