#pragma once
// What views drag, copy and accept: a data source carries content of its own kind under one clipboard format,
// renders it through an archive when a consumer asks for it, and reads it back from any data object that offers
// the format.

#include "QelArchive.h"
#include "WexDataTransfer.h"

class CBaseDataSource : public Wex::COleDataSource {
public:
  // Reads the content from a data object; false when the object does not offer the format. Malformed content
  // raises the object library's error and leaves the source without data.
  virtual bool LoadFromDataObject(Wex::COleDataObject* data);
  virtual bool HasData() const { return false; }
  virtual Wex::CLIPFORMAT GetClipboardFormat() const = 0;
  virtual Wex::DROPEFFECT GetDropEffects(Wex::DWORD keyState) const { return Wex::DROPEFFECT_NONE; }
  // Writes or reads the content, by the archive's direction.
  virtual void Serialize(Qel::CArchive& archive) = 0;
  virtual void OnDataLoaded() {}

  bool OnRenderData(Wex::CLIPFORMAT format, QByteArray& data) override;
};
