/*
 * Turns a data source's content into clipboard bytes and back, both ways through the derived
 * class's Serialize.
 */
#include "FrameBase/DataSource.h"

#include "QelFile.h"

bool CBaseDataSource::OnRenderData(Wex::CLIPFORMAT format, QByteArray& data) {
  if (format != GetClipboardFormat()) return false;
  Qel::CMemoryFile file(1024);
  Qel::CArchive archive(&file, Qel::CArchive::store, 4096);
  Serialize(archive);
  // Closed before the file's bytes are taken, so that nothing written still waits in the archive's
  // buffer.
  archive.Close();
  data = file.GetData();
  return true;
}

bool CBaseDataSource::LoadFromDataObject(Wex::COleDataObject* data) {
  if (!data) Qel::GenerateInternalError();
  if (!data->IsDataAvailable(GetClipboardFormat())) return false;
  Qel::CMemoryFile file(data->GetData(GetClipboardFormat()));
  Qel::CArchive archive(&file, Qel::CArchive::load, 4096);
  Serialize(archive);
  archive.Close();
  OnDataLoaded();
  return true;
}
