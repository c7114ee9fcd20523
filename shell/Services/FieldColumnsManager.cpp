/*
 * Implements list columns that show either a registration parameter or a field value of the row's
 * document, and the manager that makes such columns for a project. A field column keeps persistent
 * references, possibly into several definitions, and looks up the matching field for each row.
 * Display, comparison and sort keys all go through that lookup, while storing and cloning go
 * through Serialize. The definitions object is required throughout, and a null one is an internal
 * error.
 */
#include "Services/FieldColumnsManager.h"

#include "Services/ListItem.h"
#include "Services/RegistrationParameterColumnsManager.h"

#include "QelArchive.h"
#include "QelError.h"
#include "QelFile.h"

namespace {
// The class the engine archives its references under; a stored column builds no object of any other class.
const Qel::CUnicodeString kReferenceClass("Pellomar7Controller.PersistentReference");
}  // namespace

CFieldColumn::CFieldColumn(FormsController::IDocumentTemplatesDB* definitions) : m_definitions(definitions) {
  if (!m_definitions) Qel::GenerateInternalError();
}

// Only the mode flag turns the column over to the parameter; references set earlier stay in the
// column but no longer supply its text or order.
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
    // One node type serves the whole column, and the last field sets it; it later decides whether
    // values compare by text.
    m_nodeType = field->GetNodeType();
  }
}

// References that do not resolve are skipped, so the result can be shorter than the stored list;
// without an owning project it is empty.
void CFieldColumn::ResolveFieldNodes(Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>& fields) const {
  fields.clear();
  const auto project = Qel::QueryInterface<FormsController::IProject>(m_definitions->GetOwner());
  if (!project) return;
  for (const auto& reference : m_references) {
    if (const auto node = Qel::QueryInterface<FormsController::ITemplateNode>(reference->Resolve(project.Get())))
      fields.push_back(node);
  }
}

// The reading order must match the writing order. Reading also accepts older layouts: the mode and
// parameter name exist from version 6, the reference count from version 5, and earlier versions
// hold exactly one reference. Version 4 thus reads as version, node type, alignment, name, one
// reference and a string that is dropped.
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
  ar >> m_version >> m_nodeType;
  m_alignment = int32_t(ar.ReadSmallValue());
  // A stored value is outside input: an alignment the grid does not know drops the column.
  if (m_alignment < 0 || m_alignment > 3) ar.ThrowBadArchive();
  ar >> m_name;
  // Reset first, because layouts before version 6 carry no mode and must load as field columns,
  // and because the object may already hold references.
  m_parameterMode = false;
  m_parameterName.Empty();
  m_references.clear();
  if (m_version >= 6) {
    uint8_t mode = 0;
    ar >> mode >> m_parameterName;
    m_parameterMode = mode != 0;
  }
  const auto readReference = [&ar] {
    if (ar.ReadString() != kReferenceClass) ar.ThrowBadArchive();
    const Qel::CPtr<Qel::IObject> object = Qel::DoCreateObject(kReferenceClass);
    object->Serialize(ar);
    auto* reference = dynamic_cast<FormsController::IPersistentReference*>(object.Get());
    if (!reference) ar.ThrowBadArchive();
    return Qel::CPtr<FormsController::IPersistentReference>(reference);
  };
  if (m_version >= 5) {
    int32_t count = 0;
    ar >> count;
    // Every reference takes more than one byte, so a count above the length of the data cannot be true.
    if (count < 0 || count > ar.GetFile()->GetLength()) ar.ThrowBadArchive();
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

// Gives the first value found in reference order, or null for a row with no document, a deleted
// document or no definition. With references into definitions A and B, a document of B passes over
// the first if it does not resolve there and takes its value through the second.
Qel::CPtr<FormsController::IFieldValue> CFieldColumn::FindFieldValue(CListItem& row) const {
  FormsController::IDocument* document = row.GetRowDocument();
  if (!document || document->IsDeleted()) return nullptr;
  const Qel::CPtr<FormsController::IDocumentTemplate> definition = document->GetTemplate();
  if (!definition) return nullptr;
  for (const auto& reference : m_references) {
    // A reference names the field within one definition; in the document's own definition it is that field.
    const auto node = Qel::QueryInterface<FormsController::ITemplateNode>(reference->ResolveIn(definition.Get()));
    if (!node) continue;
    if (Qel::CPtr<FormsController::IFieldValue> value = document->GetFieldValue(node->GetId())) return value;
  }
  return nullptr;
}

namespace {
Qel::CUnicodeString DocumentParameter(CListItem& row, const Qel::CUnicodeString& name) {
  FormsController::IDocument* document = row.GetRowDocument();
  if (!document || document->IsDeleted()) return {};
  const Qel::CPtr<FormsController::IRegistrationParameters> parameters = document->GetRegistrationParameters();
  return parameters ? parameters->GetValue(name) : Qel::CUnicodeString();
}

// Node types whose values compare by their texts; pictures (3) and anything else compare equal.
bool ComparesByText(int nodeType) {
  return nodeType == 0 || nodeType == 1 || nodeType == 2 || nodeType == 4 || nodeType == 5;
}
}  // namespace

// A row without a value gets 1, like a value of any type other than 2.
int CFieldColumn::GetDefaultAlignment(CListItem& row) {
  if (m_parameterMode) return 0;
  const Qel::CPtr<FormsController::IFieldValue> value = FindFieldValue(row);
  return value && value->GetValueType() == 2 ? 0 : 1;
}

Qel::CUnicodeString CFieldColumn::GetText(CListItem& row) {
  if (m_parameterMode) return DocumentParameter(row, m_parameterName);
  const Qel::CPtr<FormsController::IFieldValue> value = FindFieldValue(row);
  if (!value) return {};
  // The marks replace an invalid value in the display only; Compare and GetSortKey still use its
  // real text.
  return value->IsValid() ? value->GetText() : Qel::CUnicodeString("####");
}

int CFieldColumn::Compare(CListItem& a, CListItem& b) {
  if (m_parameterMode)
    return DocumentParameter(a, m_parameterName).CompareNoCase(DocumentParameter(b, m_parameterName));
  const Qel::CPtr<FormsController::IFieldValue> va = FindFieldValue(a), vb = FindFieldValue(b);
  if (va && vb) {
    if (va->IsEqual(vb.Get()) || !ComparesByText(m_nodeType)) return 0;
    return va->GetText().CompareNoCase(vb->GetText());
  }
  // A row with a value comes after one without, and two rows without are equal.
  return va ? 1 : (vb ? -1 : 0);
}

// Must order rows as Compare does. No value gives an empty key, the text "Abc" gives "1Abc", and a
// type not compared by text gives just "1", so such rows tie.
TCellSortKey CFieldColumn::GetSortKey(CListItem& row) {
  TCellSortKey key;
  if (m_parameterMode) {
    key.text = DocumentParameter(row, m_parameterName);
    return key;
  }
  // A row without a value reads as nothing, a row with one as a mark followed by the value's text, so that the
  // rows without come first.
  const Qel::CPtr<FormsController::IFieldValue> value = FindFieldValue(row);
  if (value)
    key.text = Qel::CUnicodeString("1") + (ComparesByText(m_nodeType) ? value->GetText() : Qel::CUnicodeString());
  return key;
}

// Reading sets m_version to the stored number, so a column loaded from a layout other than the
// current one is not valid, even though its data was read.
bool CFieldColumn::IsValid() const {
  if (m_version != CurrentVersion) return false;
  return m_parameterMode ? !m_parameterName.IsEmpty() : !m_references.empty();
}

// Copies by storing and reading back, so a member that Serialize leaves out is lost in the copy.
// The result is null when reading back fails.
std::unique_ptr<CCustomColumnData> CFieldColumn::Clone() const {
  auto copy = std::make_unique<CFieldColumn>(m_definitions.Get());
  if (!DeserializeCustomColumnData(SerializeCustomColumnData(*this), *copy)) return nullptr;
  return copy;
}

CFieldColumnsManager::CFieldColumnsManager(FormsController::IDocumentTemplatesDB* definitions)
    : m_definitions(definitions) {
  if (!m_definitions) Qel::GenerateInternalError();
}

// The new column is not valid until a parameter, field references or stored data fill it.
std::unique_ptr<CCustomColumnData> CFieldColumnsManager::CreateColumnData() {
  return std::make_unique<CFieldColumn>(m_definitions.Get());
}

// The key contains the project's identifier, which keeps each project's columns apart. An owner
// that is no project is an internal error here, whereas ResolveFieldNodes just returns no fields.
Qel::CUnicodeString CFieldColumnsManager::GetSettingsKey() const {
  const auto project = Qel::CheckedCast<FormsController::IProject>(m_definitions->GetOwner());
  if (!project) Qel::GenerateInternalError();
  return "Shell\\FieldColumns\\" + ProjectIdentifierAsSettingsName(project->GetIdentifier());
}
