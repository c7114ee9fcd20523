/*
 * Holds the data of a custom column that stands either for a registration parameter, kept by name,
 * or for template fields, kept as persistent references, and supplies the manager that creates
 * such data and names its settings key. Serialize() defines the stored form for saving, loading
 * and Clone(), and it also reads older layouts.
 */
#include "Project/FieldColumnsManager.h"

#include "Project/RegistrationParameterColumnsManager.h"

#include "QelArchive.h"
#include "QelError.h"

CFieldColumn::CFieldColumn(FormsController::IDocumentTemplatesDB* definitions) : m_definitions(definitions) {
  if (!m_definitions) Qel::GenerateInternalError();
}

void CFieldColumn::SetRegistrationParameter(const Qel::CUnicodeString& name) {
  m_parameterMode = true;
  m_parameterName = name;
}

void CFieldColumn::SetFieldReferences(const Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>& fields) {
  m_parameterMode = false;
  m_parameterName.Empty();
  m_references.clear();
  for (const auto& field : fields) {
    m_references.push_back(Qel::CheckedCast<FormsController::IPersistentObject>(field)->GetReference());
    // The last field decides the node type; an empty list leaves the earlier one.
    m_nodeType = field->GetNodeType();
  }
}

void CFieldColumn::ResolveFieldNodes(Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>& fields) const {
  fields.clear();
  const auto project = Qel::QueryInterface<FormsController::IProject>(m_definitions->GetOwner());
  if (!project) return;
  for (const auto& reference : m_references) {
    // References that no longer lead to a template node are skipped, so the result may be shorter
    // than m_references and its indexes need not match.
    if (const auto node = Qel::QueryInterface<FormsController::ITemplateNode>(reference->Resolve(project.Get())))
      fields.push_back(node);
  }
}

void CFieldColumn::Serialize(Qel::CArchive& ar) {
  if (ar.IsStoring()) {
    ar << CurrentVersion << m_nodeType;
    ar.WriteSmallValue(uint32_t(m_alignment));
    ar << m_name;
    ar << uint8_t(m_parameterMode ? 1 : 0) << m_parameterName;
    ar << int32_t(m_references.size());
    for (const auto& reference : m_references) ar.WriteObject(reference.Get());
    return;
  }
  // Values must be read in the order they were written. The version read is kept, and IsValid()
  // turns down data from an older layout even though it loads.
  ar >> m_version >> m_nodeType;
  m_alignment = int32_t(ar.ReadSmallValue());
  ar >> m_name;
  // The object may hold earlier data, and layouts before 6 carry no mode, so they load as field
  // columns.
  m_parameterMode = false;
  m_parameterName.Empty();
  m_references.clear();
  if (m_version >= 6) {
    uint8_t mode = 0;
    ar >> mode >> m_parameterName;
    m_parameterMode = mode != 0;
  }
  const auto readReference = [&ar] {
    const Qel::CPtr<Qel::IObject> object = ar.ReadObject();
    auto* reference = dynamic_cast<FormsController::IPersistentReference*>(object.Get());
    // A null object fails the cast too and counts as a bad archive.
    if (!reference) ar.ThrowBadArchive();
    return Qel::CPtr<FormsController::IPersistentReference>(reference);
  };
  // Version 5 and later store a count and that many references; version 4 has exactly one,
  // followed by a string.
  if (m_version >= 5) {
    int32_t count = 0;
    ar >> count;
    if (count < 0) ar.ThrowBadArchive();
    for (int32_t i = 0; i < count; ++i) m_references.push_back(readReference());
  } else {
    m_references.push_back(readReference());
  }
  // Two older layouts carried one more value that nothing reads any longer.
  if (m_version == 2) {
    uint8_t ignored = 0;
    ar >> ignored;
  } else if (m_version == 4) {
    Qel::CUnicodeString ignored;
    ar >> ignored;
  }
}

bool CFieldColumn::IsValid() const {
  if (m_version != CurrentVersion) return false;
  return m_parameterMode ? !m_parameterName.IsEmpty() : !m_references.empty();
}

std::unique_ptr<CCustomColumnData> CFieldColumn::Clone() const {
  auto copy = std::make_unique<CFieldColumn>(m_definitions.Get());
  // Copying through the archive means a member left out of Serialize() is lost in the copy.
  // Callers must expect null when reading back fails.
  if (!DeserializeCustomColumnData(SerializeCustomColumnData(*this), *copy)) return nullptr;
  return copy;
}

CFieldColumnsManager::CFieldColumnsManager(FormsController::IDocumentTemplatesDB* definitions)
    : m_definitions(definitions) {
  if (!m_definitions) Qel::GenerateInternalError();
}

std::unique_ptr<CCustomColumnData> CFieldColumnsManager::CreateColumnData() {
  return std::make_unique<CFieldColumn>(m_definitions.Get());
}

Qel::CUnicodeString CFieldColumnsManager::GetSettingsKey() const {
  const auto project = Qel::CheckedCast<FormsController::IProject>(m_definitions->GetOwner());
  if (!project) Qel::GenerateInternalError();
  // The project identifier is part of the key, which keeps the column settings of different
  // projects apart.
  return "Shell\\FieldColumns\\" + ProjectIdentifierAsSettingsName(project->GetIdentifier());
}
