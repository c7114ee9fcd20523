#pragma once
// User-added columns of the batch list: each shows, for a batch, the value of a registration parameter
// chosen per batch type. Stored per user and per project.

#include "Services/ListColumns.h"

#include "EngineObjects.h"

#include <map>

class CRegistrationParameterColumn : public CCustomColumnData {
public:
  explicit CRegistrationParameterColumn(FormsController::IBatchTypes* batchTypes);

  void Serialize(Qel::CArchive& ar) override;
  bool IsValid() const override;
  std::unique_ptr<CCustomColumnData> Clone() const override;

  const Qel::CUnicodeString& GetName() const { return m_name; }
  void SetName(const Qel::CUnicodeString& name) { m_name = name; }
  int GetAlignment() const override { return m_alignment; }
  void SetAlignment(int alignment) { m_alignment = alignment; }
  // The value of the parameter mapped to the batch's type; empty for a type without one and for other rows.
  Qel::CUnicodeString GetText(CListItem& row) override;
  // The parameter shown for batches of a type; empty when the type has none.
  Qel::CUnicodeString GetParameterName(int32_t batchTypeId) const;
  void SetParameterName(int32_t batchTypeId, const Qel::CUnicodeString& name);
  const std::map<int32_t, Qel::CUnicodeString>& GetParameterNames() const { return m_parameterNames; }
  void SetParameterNames(const std::map<int32_t, Qel::CUnicodeString>& names) { m_parameterNames = names; }
  FormsController::IBatchTypes* GetBatchTypes() const { return m_batchTypes.Get(); }

private:
  static constexpr int32_t CurrentVersion = 1;

  Qel::CUnicodeString m_name;
  int32_t m_alignment = 0;
  Qel::CPtr<FormsController::IBatchTypes> m_batchTypes;
  std::map<int32_t, Qel::CUnicodeString> m_parameterNames;
  int32_t m_version = CurrentVersion;
};

class CRegistrationParameterColumnsManager : public CCustomColumnManager {
public:
  // The batch types of the open project; the project itself names the settings of its columns, since the
  // engine's batch types do not know their project.
  CRegistrationParameterColumnsManager(FormsController::IBatchTypes* batchTypes, FormsController::IProject* project);

  std::unique_ptr<CCustomColumnData> CreateColumnData() override;
  Qel::CUnicodeString GetSettingsKey() const override;

private:
  Qel::CPtr<FormsController::IBatchTypes> m_batchTypes;
  Qel::CPtr<FormsController::IProject> m_project;
};

// The project's identifier as one settings group name: anything that could open another group is escaped.
Qel::CUnicodeString ProjectIdentifierAsSettingsName(const Qel::CUnicodeString& identifier);
