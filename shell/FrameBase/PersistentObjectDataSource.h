#pragma once
// Engine objects and image files as they travel between views and programs: persistent references under the
// system's registered format, and files as the desktop drops them.

#include "EngineObjects.h"
#include "FrameBase/DataSource.h"

// The names of dropped files that exist as regular files, in the order of the drop.
class CFileDataSource : public CBaseDataSource {
public:
  bool LoadFromDataObject(Wex::COleDataObject* data) override;
  bool HasData() const override { return !m_files.IsEmpty(); }
  Wex::CLIPFORMAT GetClipboardFormat() const override { return Wex::CF_HDROP; }
  Wex::DROPEFFECT GetDropEffects(Wex::DWORD) const override { return Wex::DROPEFFECT_COPY; }
  // A file source is only ever read from a drop.
  bool OnRenderData(Wex::CLIPFORMAT, QByteArray&) override { return false; }
  void Serialize(Qel::CArchive&) override {}
  void GetFileNames(Qel::CArray<Qel::CUnicodeString>& files) const { files = m_files; }

private:
  Qel::CArray<Qel::CUnicodeString> m_files;
};

// Stored form: the count (signed 32 bits, at least 1), each reference as the archive writes an object, then a
// byte that is 1 when the batch explorer cut the documents (the paste deletes them where they are once copied)
// and 0 for a copy or a drag. Any process can offer this
// format, so reading it trusts nothing: the count is bounded by the bytes there are, and only reference objects
// are built.
class CPersistentObjectDataSource : public CBaseDataSource {
public:
  static constexpr const char* kFormatName = "Orvyn_Pellomar8_PersistentObjectDataSource";

  bool HasData() const override { return !m_references.IsEmpty(); }
  Wex::CLIPFORMAT GetClipboardFormat() const override;
  Wex::DROPEFFECT GetDropEffects(Wex::DWORD) const override { return Wex::DROPEFFECT_MOVE; }
  void Serialize(Qel::CArchive& archive) override;

  void AddObject(FormsController::IPersistentReference* reference);
  const Qel::CArray<Qel::CPtr<FormsController::IPersistentReference>>& GetReferences() const { return m_references; }
  bool GetClipboardFlag() const { return m_clipboard; }
  void SetClipboardFlag(bool clipboard) { m_clipboard = clipboard; }

protected:
  Qel::CArray<Qel::CPtr<FormsController::IPersistentReference>> m_references;
  bool m_clipboard = false;
};
