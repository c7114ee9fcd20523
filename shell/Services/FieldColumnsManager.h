#pragma once
// User-added columns of the batch table: each shows, for a document, the value of chosen fields (the same
// field in several definitions) or of a document registration parameter. Stored per user and per project.

#include "Services/ListColumns.h"

#include "EngineObjects.h"

class CFieldColumn : public CCustomColumnData {
public:
  // The project's definitions; their project is the root against which the field references resolve.
  explicit CFieldColumn(FormsController::IDocumentTemplatesDB* definitions);

  void Serialize(Qel::CArchive& ar) override;
  bool IsValid() const override;
  std::unique_ptr<CCustomColumnData> Clone() const override;

  const Qel::CUnicodeString& GetName() const { return m_name; }
  void SetName(const Qel::CUnicodeString& name) { m_name = name; }
  int GetAlignment() const override { return m_alignment; }
  void SetAlignment(int alignment) { m_alignment = alignment; }
  // Parameters on the left; field values on the right, except those of value type 2.
  int GetDefaultAlignment(CListItem& row) override;
  // The parameter's value, or the first value the document has of the chosen fields ("####" for one that is not
  // valid).
  Qel::CUnicodeString GetText(CListItem& row) override;
  // Rows without a value come first; pictures compare equal.
  int Compare(CListItem& a, CListItem& b) override;
  TCellSortKey GetSortKey(CListItem& row) override;
  // The value of the first chosen field that the row's document has; null for a row that is no document.
  Qel::CPtr<FormsController::IFieldValue> FindFieldValue(CListItem& row) const;
  // The column shows the document registration parameter of that name instead of fields.
  void SetRegistrationParameter(const Qel::CUnicodeString& name);
  // The column shows the chosen definition fields (the same field of several definitions); the parameter
  // name goes.
  void SetFieldReferences(const Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>& fields);
  // The fields the stored references still point to in the open project, in their order.
  void ResolveFieldNodes(Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>& fields) const;
  bool IsParameterMode() const { return m_parameterMode; }
  const Qel::CUnicodeString& GetParameterName() const { return m_parameterName; }
  const Qel::CArray<Qel::CPtr<FormsController::IPersistentReference>>& GetFieldReferences() const {
    return m_references;
  }
  int GetNodeType() const { return m_nodeType; }
  int GetVersion() const { return m_version; }
  FormsController::IDocumentTemplatesDB* GetDefinitions() const { return m_definitions.Get(); }

private:
  static constexpr int32_t CurrentVersion = 6;

  Qel::CUnicodeString m_name;
  int32_t m_alignment = 0;
  Qel::CPtr<FormsController::IDocumentTemplatesDB> m_definitions;
  Qel::CArray<Qel::CPtr<FormsController::IPersistentReference>> m_references;
  int32_t m_nodeType = -1;
  int32_t m_version = CurrentVersion;
  bool m_parameterMode = false;
  Qel::CUnicodeString m_parameterName;
};

class CFieldColumnsManager : public CCustomColumnManager {
public:
  explicit CFieldColumnsManager(FormsController::IDocumentTemplatesDB* definitions);

  std::unique_ptr<CCustomColumnData> CreateColumnData() override;
  Qel::CUnicodeString GetSettingsKey() const override;

private:
  Qel::CPtr<FormsController::IDocumentTemplatesDB> m_definitions;
};
