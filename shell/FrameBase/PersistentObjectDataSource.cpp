#include "FrameBase/PersistentObjectDataSource.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {
// The class the engine archives its references under; no other class is ever built from this format.
const Qel::CUnicodeString kReferenceClass("Pellomar7Controller.PersistentReference");
}  // namespace

bool CFileDataSource::LoadFromDataObject(Wex::COleDataObject* data) {
  if (!data) Qel::GenerateInternalError();
  m_files.RemoveAll();
  const QMimeData* mime = data->GetMimeData();
  if (!mime || !mime->hasUrls()) return false;
  for (const QUrl& url : mime->urls()) {
    // Only local files: a uri-list may name anything.
    if (!url.isLocalFile()) continue;
    const QFileInfo info(url.toLocalFile());
    if (info.isFile()) m_files.Add(Qel::CUnicodeString(info.filePath()));
  }
  return true;
}

Wex::CLIPFORMAT CPersistentObjectDataSource::GetClipboardFormat() const {
  static const Wex::CLIPFORMAT format = Wex::RegisterClipboardFormat(kFormatName);
  return format;
}

void CPersistentObjectDataSource::AddObject(FormsController::IPersistentReference* reference) {
  if (!reference) Qel::GenerateInternalError();
  m_references.Add(Qel::CPtr<FormsController::IPersistentReference>(reference));
}

void CPersistentObjectDataSource::Serialize(Qel::CArchive& archive) {
  if (archive.IsStoring()) {
    if (!HasData()) Qel::GenerateInternalError();
    archive << int32_t(m_references.GetSize());
    for (const auto& reference : m_references) archive.WriteObject(reference.Get());
    archive << uint8_t(m_clipboard ? 1 : 0);
    return;
  }
  m_references.RemoveAll();
  m_clipboard = false;
  try {
    int32_t count = 0;
    archive >> count;
    // Every reference takes more than one byte, so a count above the length of the data cannot be true.
    if (count < 0 || count > archive.GetFile()->GetLength()) archive.ThrowBadArchive();
    Qel::CArray<Qel::CPtr<FormsController::IPersistentReference>> references;
    for (int32_t i = 0; i < count; ++i) {
      if (archive.ReadString() != kReferenceClass) archive.ThrowBadArchive();
      Qel::CPtr<Qel::IObject> object = Qel::DoCreateObject(kReferenceClass);
      object->Serialize(archive);
      auto* reference = dynamic_cast<FormsController::IPersistentReference*>(object.Get());
      if (!reference) archive.ThrowBadArchive();
      references.Add(Qel::CPtr<FormsController::IPersistentReference>(reference));
    }
    uint8_t flag = 0;
    archive >> flag;
    if (flag > 1) archive.ThrowBadArchive();
    m_references = std::move(references);
    m_clipboard = flag == 1;
  } catch (...) {
    // On failure alone: nothing of a payload that did not read whole is kept.
    m_references.RemoveAll();
    throw;
  }
}
