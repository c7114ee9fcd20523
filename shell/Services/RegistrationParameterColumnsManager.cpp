/*
 * Implements batch list columns that show one registration parameter per batch type. The manager
 * makes blank columns and names the settings group of its project; a column maps type ids to
 * parameter names, and GetText looks up the row's batch in that map. Serialize defines the stored
 * form, which Clone also uses for copying.
 */
#include "Services/RegistrationParameterColumnsManager.h"

#include "Services/ListItem.h"

#include "QelArchive.h"
#include "QelError.h"
#include "QelFile.h"

#include <QUrl>
#include <cstdint>

// Braces are exempt from the encoding, so "{A/B}" becomes "{A%2FB}". The encoded result is plain
// ASCII, which is why Latin-1 is enough to read it back.
Qel::CUnicodeString ProjectIdentifierAsSettingsName(const Qel::CUnicodeString& identifier) {
  // An identifier comes from the project file; "\" or "/" in it would write into other settings groups.
  return Qel::CUnicodeString(QString::fromLatin1(QUrl::toPercentEncoding(identifier.Q(), "{}")));
}

CRegistrationParameterColumn::CRegistrationParameterColumn(FormsController::IBatchTypes* batchTypes)
    : m_batchTypes(batchTypes) {
  if (!m_batchTypes) Qel::GenerateInternalError();
}

// Both branches must keep one field order: version, alignment, name, count, then pairs of type id
// and parameter.
void CRegistrationParameterColumn::Serialize(Qel::CArchive& ar) {
  if (ar.IsStoring()) {
    ar << CurrentVersion;
    ar.WriteSmallValue(uint32_t(m_alignment));
    ar << m_name;
    ar << int32_t(m_parameterNames.size());
    for (const auto& [typeId, parameter] : m_parameterNames) ar << typeId << parameter;
    return;
  }
  // The version is only remembered here; IsValid judges it after the rest has been read in the
  // current layout.
  ar >> m_version;
  m_alignment = int32_t(ar.ReadSmallValue());
  // A stored value is outside input: an alignment the grid does not know drops the column.
  if (m_alignment < 0 || m_alignment > 3) ar.ThrowBadArchive();
  ar >> m_name;
  int32_t count = 0;
  ar >> count;
  // Every entry takes more than one byte, so a count above the length of the data cannot be true.
  if (count < 0 || count > ar.GetFile()->GetLength()) ar.ThrowBadArchive();
  // Without this, loading into a column already in use would mix old mappings with the stored
  // ones. If a type id is stored twice, the later entry wins.
  m_parameterNames.clear();
  for (int32_t i = 0; i < count; ++i) {
    int32_t typeId = 0;
    Qel::CUnicodeString parameter;
    ar >> typeId >> parameter;
    m_parameterNames[typeId] = parameter;
  }
}

Qel::CUnicodeString CRegistrationParameterColumn::GetText(CListItem& row) {
  FormsController::IBatch* batch = row.GetRowBatch();
  if (!batch || batch->IsDeleted()) return {};
  const int64_t type = batch->GetBatchType();
  // The map is keyed by 32-bit ids. A bare cast could wrap, so that type 4294967297 would show the
  // parameter of type 1.
  if (type < INT32_MIN || type > INT32_MAX) return {};
  const auto it = m_parameterNames.find(int32_t(type));
  if (it == m_parameterNames.end()) return {};
  const Qel::CPtr<FormsController::IRegistrationParameters> parameters = batch->GetRegistrationParameters();
  return parameters ? parameters->GetValue(it->second) : Qel::CUnicodeString();
}

bool CRegistrationParameterColumn::IsValid() const { return m_version == CurrentVersion; }

// The copy holds what Serialize writes; the batch types are not part of that and go in through the
// constructor. The result is null when the data cannot be read back.
std::unique_ptr<CCustomColumnData> CRegistrationParameterColumn::Clone() const {
  auto copy = std::make_unique<CRegistrationParameterColumn>(m_batchTypes.Get());
  if (!DeserializeCustomColumnData(SerializeCustomColumnData(*this), *copy)) return nullptr;
  return copy;
}

Qel::CUnicodeString CRegistrationParameterColumn::GetParameterName(int32_t batchTypeId) const {
  const auto it = m_parameterNames.find(batchTypeId);
  return it == m_parameterNames.end() ? Qel::CUnicodeString() : it->second;
}

// An empty name is stored as an entry and does not remove the type from the map.
void CRegistrationParameterColumn::SetParameterName(int32_t batchTypeId, const Qel::CUnicodeString& name) {
  m_parameterNames[batchTypeId] = name;
}

CRegistrationParameterColumnsManager::CRegistrationParameterColumnsManager(FormsController::IBatchTypes* batchTypes,
                                                                           FormsController::IProject* project)
    : m_batchTypes(batchTypes), m_project(project) {
  if (!m_batchTypes || !m_project) Qel::GenerateInternalError();
}

std::unique_ptr<CCustomColumnData> CRegistrationParameterColumnsManager::CreateColumnData() {
  return std::make_unique<CRegistrationParameterColumn>(m_batchTypes.Get());
}

Qel::CUnicodeString CRegistrationParameterColumnsManager::GetSettingsKey() const {
  return "Shell\\RegistrationParameterColumns\\" + ProjectIdentifierAsSettingsName(m_project->GetIdentifier());
}
