/*
 * Keeps the settings of file, database, script and web service exports and moves them to and from
 * an archive. Settings common to all kinds sit in one base template; the concrete classes add
 * their own fields and may own nested naming and image options, which are stored inside them. One
 * Serialize works in both directions, so the order of its calls is the stored layout: version
 * first, then the fields, then the optional extras. Several setters treat a value out of range as
 * an internal error, while loading throws on a bad version or count and puts certain other values
 * back to defaults.
 */
#include "ExportOptions.h"

#include "EngineArchive.h"
#include "Exporters.h"
#include "ExportTarget.h"
#include "FileNaming.h"
#include "WebServiceProfile.h"

#include <map>

namespace FormsController {

namespace {

// Version 2 of the options kinds added the redacted fields, the field mappings and the property bag at the end.
// Options without any of them are written as version 1, which older readers take.
constexpr int32_t OptionsVersion = 2;

// Reads or writes the version of an options record: written as 2 when extras, else 1; read as 1 or 2.
int32_t ExchangeOptionsVersion(Qel::CArchive& archive, bool hasExtras) {
  // hasExtras decides only when storing. On load the number read replaces this one, so what the
  // object held before has no say.
  int32_t version = hasExtras ? OptionsVersion : 1;
  Exchange(archive, version);
  // An unknown version has to stop here, because the fields after it could not be matched to the
  // reads that follow.
  if (archive.IsLoading() && version != 1 && version != OptionsVersion) Qel::ThrowError(Qel::CError("ERR_BAD_ARCHIVE"));
  return version;
}

// A list of references as the naming options keep theirs; a stored count beyond max is no list of ours.
void ExchangeReferences(Qel::CArchive& archive, Qel::CArray<Qel::CPtr<IPersistentReference>>& references, int32_t max) {
  // Storing writes this size; loading overwrites it with the stored count before it is used.
  int32_t count = references.GetSize();
  Exchange(archive, count);
  if (archive.IsStoring()) {
    // Each reference is dereferenced without a test, so the list must hold no null.
    // SetRedactedFields sees to that for the list it takes.
    for (const auto& reference : references) reference->Serialize(archive);
    return;
  }
  // The count is checked before the list is emptied, so a bad count leaves the references as they
  // were and starts no loop.
  if (count < 0 || count > max) Qel::ThrowError(Qel::CError("ERR_BAD_ARCHIVE"));
  references.RemoveAll();
  for (int32_t i = 0; i < count; ++i) {
    const auto reference = Qel::CreateObject<IPersistentReference>("Pellomar7Controller.PersistentReference");
    reference->Serialize(archive);
    references.Add(reference);
  }
}

// A definition has a few thousand fields at most.
constexpr int32_t MaxStoredFieldReferences = 4096;

// One entry of the field mappings: which field it speaks of, its target and format texts, its
// kind, and whether the field is left out. The field may be unset, and an entry without one can
// still be stored.
class CFieldMapping : public IFieldMapping {
public:
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.FieldMapping"; }
  int GetKind() const override { return m_kind; }
  void SetKind(int kind) override {
    // Serialize makes the same test on what it reads, so a new kind has to be added in both
    // places.
    if (kind != FMK_Field && kind != FMK_PrimaryKey && kind != FMK_ForeignKey) Qel::GenerateInternalError();
    m_kind = kind;
  }
  bool IsExcluded() const override { return m_excluded; }
  void SetExcluded(bool excluded) override { m_excluded = excluded; }
  Qel::CPtr<IPersistentReference> GetField() const override { return m_field; }
  void SetField(IPersistentReference* field) override { m_field = Qel::CPtr<IPersistentReference>(field); }
  Qel::CUnicodeString GetTarget() const override { return m_target; }
  void SetTarget(const Qel::CUnicodeString& target) override { m_target = target; }
  Qel::CUnicodeString GetFormat() const override { return m_format; }
  void SetFormat(const Qel::CUnicodeString& format) override { m_format = format; }
  void Serialize(Qel::CArchive& archive) override {
    // Version 2 added the kind and the not-exported flag at the end; an entry of a field that is exported is
    // still written as version 1, which older readers take.
    int32_t version = m_kind != FMK_Field || m_excluded ? 2 : 1;
    // A plain exported field gives 1, while a primary key, or a plain field marked as excluded,
    // gives 2. On load the value read takes its place and decides below whether the last two
    // values are present.
    Exchange(archive, version);
    if (archive.IsLoading() && version != 1 && version != 2) Qel::ThrowError(Qel::CError("ERR_BAD_ARCHIVE"));
    // A flag goes ahead of the reference so that an unset field can be stored: the reader learns
    // from it whether reference data follows.
    bool hasField = bool(m_field);
    ExchangeBool(archive, hasField);
    // Loading makes a new reference instead of reading into the old one, so a reference handed out
    // earlier by GetField keeps its contents.
    if (archive.IsLoading())
      m_field = hasField ? Qel::CreateObject<IPersistentReference>("Pellomar7Controller.PersistentReference")
                         : Qel::CPtr<IPersistentReference>();
    if (m_field) m_field->Serialize(archive);
    Exchange(archive, m_target);
    Exchange(archive, m_format);
    // The defaults go in before the version test because a version 1 entry ends there. Without
    // them an object that is loaded a second time would keep the kind and flag it had before.
    if (archive.IsLoading()) {
      m_kind = FMK_Field;
      m_excluded = false;
    }
    if (version < 2) return;
    // The kind goes through a local, so m_kind changes only once the value has passed the check.
    // When storing, the check passes because SetKind lets no other kind in.
    int32_t kind = m_kind;
    Exchange(archive, kind);
    ExchangeBool(archive, m_excluded);
    if (kind != FMK_Field && kind != FMK_PrimaryKey && kind != FMK_ForeignKey)
      Qel::ThrowError(Qel::CError("ERR_BAD_ARCHIVE"));
    m_kind = kind;
  }

private:
  int m_kind = FMK_Field;
  bool m_excluded = false;
  Qel::CPtr<IPersistentReference> m_field;
  Qel::CUnicodeString m_target;
  Qel::CUnicodeString m_format;
};

// The ordered list of field mappings. It makes its own entries, in AddNew and on load, and hands
// out pointers to them, so an entry is edited in place. Order matters and survives storing.
class CFieldMappingList : public IFieldMappingList {
public:
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.FieldMappingList"; }
  int GetCount() const override { return int(m_entries.size()); }
  Qel::CPtr<IFieldMapping> GetAt(int index) const override {
    if (index < 0 || index >= GetCount()) Qel::GenerateInternalError();
    return m_entries[size_t(index)];
  }
  Qel::CPtr<IFieldMapping> AddNew() override {
    // The same limit applies on load, so a list built here can be read back: the 4096th entry is
    // accepted and the next one throws.
    if (GetCount() >= MaxStoredFieldReferences) Qel::ThrowError(Qel::CError("ERR_BAD_ARCHIVE"));
    m_entries.push_back(Qel::MakeObject<CFieldMapping>());
    return m_entries.back();
  }
  void Remove(int index) override {
    if (index < 0 || index >= GetCount()) Qel::GenerateInternalError();
    m_entries.erase(m_entries.begin() + index);
  }
  // Here to is the place the entry has afterwards, counted without the entry itself. With A, B, C,
  // D, Move(0, 2) first leaves B, C, D and then inserts at 2, giving B, C, A, D. Moving to the
  // last index inserts at the end of the shortened list, which is still a valid position.
  void Move(int from, int to) override {
    if (from < 0 || from >= GetCount() || to < 0 || to >= GetCount()) Qel::GenerateInternalError();
    // This copy of the pointer is needed because the erase removes the one in the list before the
    // insert puts it back.
    const Qel::CPtr<IFieldMapping> entry = m_entries[size_t(from)];
    m_entries.erase(m_entries.begin() + from);
    m_entries.insert(m_entries.begin() + to, entry);
  }
  void Serialize(Qel::CArchive& archive) override {
    int32_t count = GetCount();
    Exchange(archive, count);
    if (archive.IsStoring()) {
      for (const auto& entry : m_entries) entry->Serialize(archive);
      return;
    }
    // A bad count throws before the clear, so the present entries are still there afterwards.
    if (count < 0 || count > MaxStoredFieldReferences) Qel::ThrowError(Qel::CError("ERR_BAD_ARCHIVE"));
    m_entries.clear();
    for (int32_t i = 0; i < count; ++i) {
      // The entry joins the list before it is read. If reading it throws, the old entries are gone
      // and the list holds what was added so far, this entry included.
      m_entries.push_back(Qel::MakeObject<CFieldMapping>());
      m_entries.back()->Serialize(archive);
    }
  }

private:
  std::vector<Qel::CPtr<IFieldMapping>> m_entries;
};

// The classes a property bag keeps: the program's own, named here so that stored bytes cannot make anything else.
bool IsExportPropertyClass(const QString& className) { return className == QLatin1String(ExportTargetClassName); }

// Named objects attached to the options. Both ways in, SetProperty and loading, let only classes
// accepted by IsExportPropertyClass through. A new kind of property has to be added to that test
// first.
class CExportProperties : public IExportProperties {
public:
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.ExportProperties"; }
  // An unknown name gives an empty pointer, not an error. A known one gives the stored object
  // itself, not a duplicate.
  Qel::CPtr<Qel::IObject> GetProperty(const Qel::CUnicodeString& name) const override {
    const auto found = m_values.find(name.Q());
    return found == m_values.end() ? Qel::CPtr<Qel::IObject>() : found->second;
  }
  void SetProperty(const Qel::CUnicodeString& name, const Qel::IObject* value) override {
    // Null means remove, and removing a name that is not there does nothing. The map therefore
    // gets no null from here, and Serialize can write its values without a test.
    if (!value) {
      m_values.erase(name.Q());
      return;
    }
    // A wrong class is a mistake of the calling code here, hence the internal error; the same
    // finding on load is blamed on the archive.
    if (!IsExportPropertyClass(value->GetClassName().Q())) Qel::GenerateInternalError();
    m_values[name.Q()] = Qel::DuplicateObject(*value);
  }
  bool IsEmpty() const { return m_values.empty(); }
  void Serialize(Qel::CArchive& archive) override {
    int32_t count = int32_t(m_values.size());
    Exchange(archive, count);
    if (archive.IsStoring()) {
      // The map is sorted by name, so the same bag is written in the same order whatever the order
      // of the SetProperty calls.
      for (const auto& [name, value] : m_values) {
        archive << Qel::CUnicodeString(name);
        archive.WriteObject(value.Get());
      }
      return;
    }
    if (count < 0 || count > MaxProperties) Qel::ThrowError(Qel::CError("ERR_BAD_ARCHIVE"));
    m_values.clear();
    for (int32_t i = 0; i < count; ++i) {
      Qel::CUnicodeString name;
      archive >> name;
      // Loading takes the object apart by hand: it reads the class name, tests it, and only then
      // creates the object and lets it read its data. This depends on WriteObject putting the
      // class name first and the object's data right after it. Creating before testing would let
      // the archive choose the class.
      const Qel::CUnicodeString className = archive.ReadString();
      if (!IsExportPropertyClass(className.Q())) Qel::ThrowError(Qel::CError("ERR_BAD_ARCHIVE"));
      Qel::CPtr<Qel::IObject> value = Qel::DoCreateObject(className);
      value->Serialize(archive);
      // If a name is stored twice, the later value replaces the earlier one.
      m_values[name.Q()] = value;
    }
  }

private:
  static constexpr int32_t MaxProperties = 64;
  std::map<QString, Qel::CPtr<Qel::IObject>> m_values;
};

// What every kind of options has: name, flags, allowed documents, redacted fields, field mappings, properties.
template <class I, int Kind>
class CExportOptionsBase : public I {
public:
  // Both containers exist from the start, so HasExtras, the getters and Serialize can use them
  // without a null test. Code that replaces them, as ExchangeExtras does, has to put new objects
  // in their place.
  CExportOptionsBase()
      : m_mappings(Qel::MakeObject<CFieldMappingList>()), m_properties(Qel::MakeObject<CExportProperties>()) {}
  int GetKind() const override { return Kind; }
  Qel::CUnicodeString GetName() const override { return m_name; }
  void SetName(const Qel::CUnicodeString& name) override { m_name = name; }
  bool IsCritical() const override { return m_critical; }
  void SetCritical(bool critical) override { m_critical = critical; }
  bool GetEnabled() const override { return m_enabled; }
  void SetEnabled(bool enabled) override { m_enabled = enabled; }
  int GetAllowedDocuments() const override { return m_allowed; }
  void SetAllowedDocuments(int allowed) override {
    // CheckLoadedCommon keeps the same range of 0 to 2 for loaded values, so the two have to
    // change together.
    if (allowed < 0 || allowed > 2) Qel::GenerateInternalError();
    m_allowed = allowed;
  }
  Qel::CArray<Qel::CPtr<IPersistentReference>> GetRedactedFields() const override { return m_redacted; }
  void SetRedactedFields(const Qel::CArray<Qel::CPtr<IPersistentReference>>& fields) override {
    // More fields than this could be written but not read back, since ExchangeExtras loads with
    // the same limit.
    if (fields.GetSize() > MaxStoredFieldReferences) Qel::GenerateInternalError();
    for (const auto& field : fields)
      if (!field) Qel::GenerateInternalError();
    m_redacted = fields;
  }
  // Gives out the live list, so entries a caller adds count at once in HasExtras and raise the
  // stored version.
  Qel::CPtr<IFieldMappingList> GetFieldMappings() override { return m_mappings; }
  Qel::CPtr<IExportProperties> GetProperties() override { return m_properties; }

protected:
  // One redacted field, one mapping or one property is enough to make the stored version 2.
  // Anything added to ExchangeExtras has to be tested here too, or options that have only that
  // would be written as version 1 and lose it.
  bool HasExtras() const { return !m_redacted.IsEmpty() || m_mappings->GetCount() > 0 || !m_properties->IsEmpty(); }
  // Called right after the version by every kind's Serialize, and the counterpart of
  // CheckLoadedCommon: values are read here as they come and corrected only at the end.
  void ExchangeCommon(Qel::CArchive& archive) {
    Exchange(archive, m_name);
    ExchangeBool(archive, m_critical);
    ExchangeBool(archive, m_enabled);
    ExchangeInt(archive, m_allowed);
  }
  // Comes last among the fields shared by versions 1 and 2, so a version 1 record is simply one
  // that ends earlier.
  void ExchangeExtras(Qel::CArchive& archive, int32_t version) {
    if (version < 2) {
      // Nothing is lost by returning here, as version 1 is written only when there are no extras.
      // On load the extras are emptied instead, so that none from before the load survive.
      if (archive.IsStoring()) return;
      m_redacted.RemoveAll();
      // These are new objects, so a list or bag obtained before such a load no longer belongs to
      // the options. Callers should fetch them again after loading.
      m_mappings = Qel::MakeObject<CFieldMappingList>();
      m_properties = Qel::MakeObject<CExportProperties>();
      return;
    }
    ExchangeReferences(archive, m_redacted, MaxStoredFieldReferences);
    m_mappings->Serialize(archive);
    m_properties->Serialize(archive);
  }
  // The correction for loaded values: where SetAllowedDocuments would raise an error, a stored 3
  // or -1 quietly becomes 0.
  void CheckLoadedCommon() {
    if (m_allowed < 0 || m_allowed > 2) m_allowed = 0;
  }

private:
  Qel::CUnicodeString m_name;
  bool m_critical = false;
  bool m_enabled = true;
  int m_allowed = 0;
  Qel::CArray<Qel::CPtr<IPersistentReference>> m_redacted;
  Qel::CPtr<CFieldMappingList> m_mappings;
  Qel::CPtr<CExportProperties> m_properties;
};

// The file name template and the references to the fields used with it. It has a version of its
// own, so it can grow without a change to the versions of the options that contain it.
class CFileNamingOptions : public IFileNamingOptions {
public:
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.FileNamingOptions"; }
  Qel::CUnicodeString GetTemplate() const override { return m_template; }
  void SetTemplate(const Qel::CUnicodeString& text) override { m_template = text; }
  // The setter takes any text, so an unfinished template can be held and stored; callers ask here
  // before they use it.
  bool IsTemplateValid() const override { return Export::IsFileNameTemplateValid(m_template.Q()); }
  Qel::CArray<Qel::CPtr<IPersistentReference>> GetIndexFields() const override { return m_indexFields; }
  void SetIndexFields(const Qel::CArray<Qel::CPtr<IPersistentReference>>& fields) override {
    // Serialize calls through each reference without a test, so nulls are stopped here.
    for (const auto& field : fields)
      if (!field) Qel::GenerateInternalError();
    m_indexFields = fields;
  }
  void Serialize(Qel::CArchive& archive) override {
    // Version 2 added the index fields after the template; version 1 is read as having none.
    int32_t version = 2;
    Exchange(archive, version);
    if (archive.IsLoading() && version != 1 && version != 2) Qel::ThrowError(Qel::CError("ERR_BAD_ARCHIVE"));
    Exchange(archive, m_template);
    // Done before the version test, so version 1 leaves an empty list and version 2 adds to an
    // empty one. It must not happen when storing, where the list is about to be written.
    if (archive.IsLoading()) m_indexFields.RemoveAll();
    if (version < 2) return;
    // When storing, this count drives the loop over the existing fields; when loading, the value
    // read replaces it and tells how many to create.
    int32_t count = m_indexFields.GetSize();
    Exchange(archive, count);
    // A template names a handful of fields; a stored count beyond any template is no list of ours.
    if (archive.IsLoading() && (count < 0 || count > MaxIndexFields)) Qel::ThrowError(Qel::CError("ERR_BAD_ARCHIVE"));
    for (int32_t i = 0; i < count; ++i) {
      if (archive.IsStoring()) {
        m_indexFields[i]->Serialize(archive);
        continue;
      }
      const auto field = Qel::CreateObject<IPersistentReference>("Pellomar7Controller.PersistentReference");
      field->Serialize(archive);
      m_indexFields.Add(field);
    }
  }

private:
  static constexpr int32_t MaxIndexFields = 1024;
  Qel::CUnicodeString m_template;
  Qel::CArray<Qel::CPtr<IPersistentReference>> m_indexFields;
};

// Accepts 0 and 2 to 7, so 1 and 8 are refused. SetFormat turns a refusal into an internal error,
// while loading falls back to TIF.
bool IsImageFormat(int format) { return format == 0 || (format >= 2 && format <= 7); }

// How page images are saved: format, quality, text layer, grouping and place. The export options
// that save images each own one and store it inside their own record, where it carries its own
// version. Loading fills the members directly, past the setters, so Serialize ends by repeating
// the range checks.
class CImageSavingOptions : public IImageSavingOptions {
public:
  CImageSavingOptions() : m_naming(Qel::MakeObject<CFileNamingOptions>()) {}
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.ImageSavingOptions"; }
  int GetFormat() const override { return m_format; }
  void SetFormat(int format) override {
    if (!IsImageFormat(format)) Qel::GenerateInternalError();
    m_format = format;
  }
  bool IsPdfA() const override { return m_pdfA; }
  void SetPdfA(bool pdfA) override { m_pdfA = pdfA; }
  bool IsSearchablePdf() const override { return m_searchable; }
  void SetSearchablePdf(bool searchable) override { m_searchable = searchable; }
  int GetSearchArea() const override { return m_searchArea; }
  void SetSearchArea(int area) override {
    // The comparison needs ESA_AnnexesOnly and ESA_Everywhere to stay the lowest and highest
    // values. An area added outside them would be refused here and reset on load.
    if (area < ESA_AnnexesOnly || area > ESA_Everywhere) Qel::GenerateInternalError();
    m_searchArea = area;
  }
  Qel::CArray<Qel::CUnicodeString> GetRecognitionLanguages() const override { return m_languages; }
  void SetRecognitionLanguages(const Qel::CArray<Qel::CUnicodeString>& languages) override {
    // Loading refuses longer lists, so the limit is kept on the way in as well.
    if (languages.GetSize() > MaxLanguages) Qel::GenerateInternalError();
    m_languages = languages;
  }
  int GetCompression() const override { return m_compression; }
  void SetCompression(int compression) override { m_compression = compression; }
  int GetQuality() const override { return m_quality; }
  // 0 for formats without a quality choice.
  void SetQuality(int quality) override { m_quality = std::clamp(quality, 0, 100); }
  int GetColourMode() const override { return m_colourMode; }
  void SetColourMode(int mode) override { m_colourMode = mode; }
  int GetResolution() const override { return m_resolution; }
  // A negative resolution becomes 0, both here and after a load.
  void SetResolution(int dpi) override { m_resolution = std::max(0, dpi); }
  int GetPageGrouping() const override { return m_pageGrouping; }
  void SetPageGrouping(int grouping) override {
    if (grouping != EPG_FilePerPage && grouping != EPG_FilePerDocument && grouping != EPG_Database)
      Qel::GenerateInternalError();
    m_pageGrouping = grouping;
  }
  bool GetFileGrouping() const override { return m_fileGrouping; }
  void SetFileGrouping(bool grouping) override { m_fileGrouping = grouping; }
  Qel::CUnicodeString GetFolder() const override { return m_folder; }
  void SetFolder(const Qel::CUnicodeString& folder) override { m_folder = folder; }
  Qel::CUnicodeString GetFilePath() const override { return m_filePath; }
  void SetFilePath(const Qel::CUnicodeString& path) override { m_filePath = path; }
  Qel::CPtr<IFileNamingOptions> GetFileNaming() override { return m_naming; }
  // Answers for the format passed in, not for the one set in these options, so a caller can ask
  // about any format before choosing it.
  Qel::CUnicodeString GetFileExtension(int format) const override {
    switch (format) {
    case EIF_Bmp:
      return "bmp";
    case EIF_Jpg:
      return "jpg";
    case EIF_J2k:
      return "jp2";
    case EIF_Pcx:
      return "pcx";
    case EIF_Pdf:
      return "pdf";
    case EIF_Png:
      return "png";
    case EIF_Tif:
      return "tif";
    }
    // No value is returned after this call, so the method relies on it not coming back. A new
    // image format needs its case above.
    Qel::GenerateInternalError();
  }
  void Serialize(Qel::CArchive& archive) override {
    // Version 2 added the searchable flag at the end, version 3 the text area and the languages after it; older
    // versions are read as not searchable, everywhere, in the definition's languages. Options that keep the
    // defaults of version 3 are written as version 2, which older readers take.
    const bool defaultText = m_searchArea == ESA_Everywhere && m_languages.IsEmpty();
    // With the default area and no languages this gives 2, even for a searchable PDF; one
    // language, or another area, gives 3. Version 1 is still read but no longer written.
    int32_t version = defaultText ? 2 : 3;
    Exchange(archive, version);
    if (archive.IsLoading() && (version < 1 || version > 3)) Qel::ThrowError(Qel::CError("ERR_BAD_ARCHIVE"));
    ExchangeInt(archive, m_format);
    ExchangeBool(archive, m_pdfA);
    ExchangeInt(archive, m_compression);
    ExchangeInt(archive, m_quality);
    ExchangeInt(archive, m_colourMode);
    ExchangeInt(archive, m_resolution);
    ExchangeInt(archive, m_pageGrouping);
    ExchangeBool(archive, m_fileGrouping);
    Exchange(archive, m_folder);
    Exchange(archive, m_filePath);
    m_naming->Serialize(archive);
    // The other branch is reached only when loading version 1, because storing uses 2 or 3. It
    // clears a flag left from before the load.
    if (version >= 2)
      ExchangeBool(archive, m_searchable);
    else
      m_searchable = false;
    if (version >= 3) {
      ExchangeInt(archive, m_searchArea);
      int32_t count = m_languages.GetSize();
      Exchange(archive, count);
      if (archive.IsLoading()) {
        // Checked before the old languages are dropped and before any name is read.
        if (count < 0 || count > MaxLanguages) Qel::ThrowError(Qel::CError("ERR_BAD_ARCHIVE"));
        m_languages.RemoveAll();
        for (int32_t i = 0; i < count; ++i) {
          Qel::CUnicodeString name;
          archive >> name;
          m_languages.Add(name);
        }
      } else {
        for (const auto& name : m_languages) archive << name;
      }
    } else if (archive.IsLoading()) {
      // Older records say nothing of area or languages, so both go back to the defaults. Otherwise
      // an object loaded twice would keep those of the first record.
      m_searchArea = ESA_Everywhere;
      m_languages.RemoveAll();
    }
    if (archive.IsLoading()) {
      // A file may say anything: values outside the known ones fall back to the defaults.
      if (!IsImageFormat(m_format)) m_format = EIF_Tif;
      if (m_pageGrouping != EPG_FilePerPage && m_pageGrouping != EPG_FilePerDocument && m_pageGrouping != EPG_Database)
        m_pageGrouping = EPG_FilePerDocument;
      // A stored 140 becomes 100 and a stored -3 becomes 0, as SetQuality would have made them.
      m_quality = std::clamp(m_quality, 0, 100);
      m_resolution = std::max(0, m_resolution);
      if (m_searchArea < ESA_AnnexesOnly || m_searchArea > ESA_Everywhere) m_searchArea = ESA_Everywhere;
    }
  }

private:
  static constexpr int32_t MaxLanguages = 256;
  int m_format = EIF_Tif;
  bool m_pdfA = false;
  bool m_searchable = false;
  int m_searchArea = ESA_Everywhere;
  Qel::CArray<Qel::CUnicodeString> m_languages;
  int m_compression = 0;
  int m_quality = 75;
  int m_colourMode = 0;
  int m_resolution = 0;
  int m_pageGrouping = EPG_FilePerDocument;
  bool m_fileGrouping = false;
  Qel::CUnicodeString m_folder;
  Qel::CUnicodeString m_filePath;
  Qel::CPtr<CFileNamingOptions> m_naming;
};

// The options of an export to files, covering both the data file and the images. Naming and image
// options are created with the object and never replaced, only filled, so pointers from
// GetFileNaming and GetImageOptions stay the ones in use, even after a load.
class CFileExportOptions : public CExportOptionsBase<IFileExportOptions, EK_File> {
public:
  CFileExportOptions()
      : m_naming(Qel::MakeObject<CFileNamingOptions>()), m_images(Qel::MakeObject<CImageSavingOptions>()) {}
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.FileExportOptions"; }

  bool ExportsData() const override { return m_exportsData; }
  void SetExportsData(bool exports) override { m_exportsData = exports; }
  bool ExportsImages() const override { return m_exportsImages; }
  void SetExportsImages(bool exports) override { m_exportsImages = exports; }
  int GetFileFormat() const override { return m_format; }
  void SetFileFormat(int format) override {
    // Relies on DFF_Txt and DFF_Pdf being the first and last formats; the check after loading uses
    // the same two ends.
    if (format < DFF_Txt || format > DFF_Pdf) Qel::GenerateInternalError();
    m_format = format;
  }
  Qel::CUnicodeString GetFileExtension(int format) const override {
    switch (format) {
    case DFF_Txt:
      return "txt";
    case DFF_Csv:
      return "csv";
    case DFF_Dbf:
      return "dbf";
    case DFF_Xml:
      return "xml";
    case DFF_Xls:
      return "xls";
    case DFF_Rmaket:
      return "rmk";
    case DFF_Pdf:
      return "pdf";
    }
    Qel::GenerateInternalError();
  }
  Qel::CUnicodeString GetFolder() const override { return m_folder; }
  void SetFolder(const Qel::CUnicodeString& folder) override { m_folder = folder; }
  Qel::CUnicodeString GetFilePath() const override { return m_filePath; }
  void SetFilePath(const Qel::CUnicodeString& path) override { m_filePath = path; }
  Qel::CPtr<IFileNamingOptions> GetFileNaming() override { return m_naming; }
  // Copies into the object already owned instead of taking over the caller's. The argument is
  // dereferenced, so it must not be null.
  void SetFileNaming(const Qel::CPtr<IFileNamingOptions>& naming) override { Qel::CopyObject(*m_naming, *naming); }
  Qel::CPtr<IImageSavingOptions> GetImageOptions() override { return m_images; }
  int GetFileGrouping() const override { return m_fileGrouping; }
  void SetFileGrouping(int grouping) override { m_fileGrouping = grouping; }
  int GetExistingFileAction() const override { return m_existing; }
  void SetExistingFileAction(int action) override {
    if (action < EFA_Rewrite || action > EFA_Ask) Qel::GenerateInternalError();
    m_existing = action;
  }
  int GetSubfolderPerBatch() const override { return m_subfolder; }
  void SetSubfolderPerBatch(int subfolder) override { m_subfolder = subfolder; }
  int GetEncodingType() const override { return m_encoding; }
  void SetEncodingType(int type) override {
    if (type < EET_Oem || type > EET_Unicode) Qel::GenerateInternalError();
    m_encoding = type;
  }
  int GetUnicodeForm() const override { return m_unicodeForm; }
  void SetUnicodeForm(int form) override {
    if (form < EUF_Utf16LittleEndian || form > EUF_Utf8) Qel::GenerateInternalError();
    m_unicodeForm = form;
  }
  int GetCodePage() const override { return m_codePage; }
  void SetCodePage(int codePage) override { m_codePage = std::max(0, codePage); }
  Qel::CUnicodeString GetCellSeparator() const override { return m_separator; }
  void SetCellSeparator(const Qel::CUnicodeString& separator) override { m_separator = separator; }
  int GetXmlFlags() const override { return m_xmlFlags; }
  void SetXmlFlags(int flags) override { m_xmlFlags = flags; }
  int GetExcelFormat() const override { return m_excelFormat; }
  void SetExcelFormat(int format) override { m_excelFormat = format; }
  bool GetFormatOption11() const override { return m_option11; }
  void SetFormatOption11(bool value) override { m_option11 = value; }
  bool GetFormatOption27() const override { return m_option27; }
  void SetFormatOption27(bool value) override { m_option27 = value; }
  bool GetFormatOption21() const override { return m_option21; }
  void SetFormatOption21(bool value) override { m_option21 = value; }

  void Serialize(Qel::CArchive& archive) override {
    // The version is kept until the end of the record, because only ExchangeExtras depends on it.
    // The fields between are the same in versions 1 and 2, and adding or moving one would make
    // records already stored unreadable.
    const int32_t version = ExchangeOptionsVersion(archive, HasExtras());
    ExchangeCommon(archive);
    ExchangeBool(archive, m_exportsData);
    ExchangeBool(archive, m_exportsImages);
    ExchangeInt(archive, m_format);
    Exchange(archive, m_folder);
    Exchange(archive, m_filePath);
    ExchangeInt(archive, m_fileGrouping);
    ExchangeInt(archive, m_existing);
    ExchangeInt(archive, m_subfolder);
    ExchangeInt(archive, m_encoding);
    ExchangeInt(archive, m_unicodeForm);
    ExchangeInt(archive, m_codePage);
    Exchange(archive, m_separator);
    ExchangeInt(archive, m_xmlFlags);
    ExchangeInt(archive, m_excelFormat);
    ExchangeBool(archive, m_option11);
    ExchangeBool(archive, m_option27);
    ExchangeBool(archive, m_option21);
    // Nested options write their own version at this point, so each can be at a different version
    // from the record around it.
    m_naming->Serialize(archive);
    m_images->Serialize(archive);
    ExchangeExtras(archive, version);
    if (archive.IsLoading()) {
      CheckLoadedCommon();
      // Kept as stored even where this platform cannot write it (XLS): the run refuses it, the settings stay.
      if (m_format < DFF_Txt || m_format > DFF_Pdf) m_format = DFF_Csv;
      // This and the next two lines fall back to the values a new object starts with, where the
      // setters would raise an error.
      if (m_existing < EFA_Rewrite || m_existing > EFA_Ask) m_existing = EFA_AddSuffix;
      if (m_encoding < EET_Oem || m_encoding > EET_Unicode) m_encoding = EET_Unicode;
      if (m_unicodeForm < EUF_Utf16LittleEndian || m_unicodeForm > EUF_Utf8) m_unicodeForm = EUF_Utf8;
      m_codePage = std::max(0, m_codePage);
    }
  }

private:
  bool m_exportsData = true;
  bool m_exportsImages = false;
  int m_format = DFF_Csv;
  Qel::CUnicodeString m_folder;
  Qel::CUnicodeString m_filePath;
  int m_fileGrouping = 2;
  int m_existing = EFA_AddSuffix;
  int m_subfolder = 0;
  int m_encoding = EET_Unicode;
  int m_unicodeForm = EUF_Utf8;
  int m_codePage = 0;
  Qel::CUnicodeString m_separator = ",";
  int m_xmlFlags = 0;
  int m_excelFormat = 0;
  bool m_option11 = false;
  bool m_option27 = false;
  bool m_option21 = false;
  Qel::CPtr<CFileNamingOptions> m_naming;
  Qel::CPtr<CImageSavingOptions> m_images;
};

// The connection text less its password entries ("Password=…", "PWD=…"): a password is asked for, never kept.
QString WithoutPassword(const QString& connection) {
  QStringList kept;
  // Empty parts are kept by the split, so doubled or trailing semicolons come out as they went in,
  // and an empty text stays empty.
  for (const QString& part : connection.split(QLatin1Char(';'))) {
    // The key is the text before the first equals sign, without blanks around it. "Server=a; Pwd
    // =x;Database=b" gives the keys Server, Pwd and Database, and the result is
    // "Server=a;Database=b". The comparison ignores case.
    const QString key = part.section(QLatin1Char('='), 0, 0).trimmed();
    if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0 ||
        key.compare(QLatin1String("pwd"), Qt::CaseInsensitive) == 0)
      continue;
    kept << part;
  }
  return kept.join(QLatin1Char(';'));
}

// The options of an export to a database. The connection text passes through WithoutPassword on
// both ways in, so the member holds, and Serialize writes, only what that function leaves.
class CDatabaseExportOptions : public CExportOptionsBase<IDatabaseExportOptions, EK_Database> {
public:
  CDatabaseExportOptions() : m_images(Qel::MakeObject<CImageSavingOptions>()) {}
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.DatabaseExportOptions"; }
  Qel::CUnicodeString GetConnectionString() const override { return m_connection; }
  void SetConnectionString(const Qel::CUnicodeString& connection) override {
    m_connection = WithoutPassword(connection.Q());
  }
  Qel::CUnicodeString GetSchema() const override { return m_schema; }
  void SetSchema(const Qel::CUnicodeString& schema) override { m_schema = schema; }
  bool ExportsImages() const override { return m_exportsImages; }
  void SetExportsImages(bool exports) override { m_exportsImages = exports; }
  Qel::CPtr<IImageSavingOptions> GetImageOptions() override { return m_images; }
  void Serialize(Qel::CArchive& archive) override {
    const int32_t version = ExchangeOptionsVersion(archive, HasExtras());
    ExchangeCommon(archive);
    Exchange(archive, m_connection);
    // Loading writes the member directly and bypasses SetConnectionString, so the entries have to
    // be removed here again in case the record has them.
    if (archive.IsLoading()) m_connection = WithoutPassword(m_connection.Q());
    Exchange(archive, m_schema);
    ExchangeBool(archive, m_exportsImages);
    m_images->Serialize(archive);
    ExchangeExtras(archive, version);
    if (archive.IsLoading()) CheckLoadedCommon();
  }

private:
  Qel::CUnicodeString m_connection;
  Qel::CUnicodeString m_schema;
  bool m_exportsImages = false;
  Qel::CPtr<CImageSavingOptions> m_images;
};

// The options of an export done by a script: a language name and the script text, kept and stored
// as given.
class CScriptExportOptions : public CExportOptionsBase<IScriptExportOptions, EK_Script> {
public:
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.ScriptExportOptions"; }
  Qel::CUnicodeString GetScriptLanguage() const override { return m_language; }
  void SetScriptLanguage(const Qel::CUnicodeString& language) override { m_language = language; }
  Qel::CUnicodeString GetScriptText() const override { return m_text; }
  void SetScriptText(const Qel::CUnicodeString& text) override { m_text = text; }
  void Serialize(Qel::CArchive& archive) override {
    const int32_t version = ExchangeOptionsVersion(archive, HasExtras());
    ExchangeCommon(archive);
    Exchange(archive, m_language);
    Exchange(archive, m_text);
    ExchangeExtras(archive, version);
    if (archive.IsLoading()) CheckLoadedCommon();
  }

private:
  Qel::CUnicodeString m_language = "JScript";
  Qel::CUnicodeString m_text;
};

// The options of an export to SharePoint. The second interface carries the connection's further
// settings, which callers reach through ConnectionOptions. Those settings have a stored version of
// their own, above the one for the extras.
class CSharePointExportOptions : public CExportOptionsBase<ISharePointExportOptions, EK_WebService>,
                                 public IWebServiceConnectionOptions {
public:
  CSharePointExportOptions()
      : m_naming(Qel::MakeObject<CFileNamingOptions>()), m_images(Qel::MakeObject<CImageSavingOptions>()) {}
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.SharePointExportOptions"; }
  Qel::CUnicodeString GetServerUrl() const override { return m_url; }
  void SetServerUrl(const Qel::CUnicodeString& url) override { m_url = url; }
  Qel::CUnicodeString GetFolder() const override { return m_folder; }
  void SetFolder(const Qel::CUnicodeString& folder) override { m_folder = folder; }
  Qel::CUnicodeString GetUserName() const override { return m_user; }
  void SetUserName(const Qel::CUnicodeString& user) override { m_user = user; }
  Qel::CPtr<IFileNamingOptions> GetFileNaming() override { return m_naming; }
  void SetFileNaming(const Qel::CPtr<IFileNamingOptions>& naming) override { Qel::CopyObject(*m_naming, *naming); }
  Qel::CPtr<IImageSavingOptions> GetImageOptions() override { return m_images; }
  Qel::CUnicodeString GetProxyServer() const override { return m_proxy; }
  void SetProxyServer(const Qel::CUnicodeString& host) override { m_proxy = host; }
  int GetProxyPort() const override { return m_proxyPort; }
  void SetProxyPort(int port) override {
    // The range of TCP port numbers, with 0 as the value of a new or cleared object.
    // HasConnectionSettings takes 0 as no port set.
    if (port < 0 || port > 65535) Qel::GenerateInternalError();
    m_proxyPort = port;
  }
  Qel::CUnicodeString GetCarriedText() const override { return m_carried; }
  void SetCarriedText(const Qel::CUnicodeString& text) override { m_carried = text; }
  Qel::CUnicodeString GetCredentialKey() const override { return m_credentialKey; }
  void SetCredentialKey(const Qel::CUnicodeString& key) override { m_credentialKey = key; }
  Qel::CUnicodeString GetCertificateFile() const override { return m_certificates; }
  void SetCertificateFile(const Qel::CUnicodeString& path) override { m_certificates = path; }
  Qel::CUnicodeString GetLibrary() const override { return m_library; }
  void SetLibrary(const Qel::CUnicodeString& id) override { m_library = id; }
  Qel::CUnicodeString GetContentType() const override { return m_contentType; }
  void SetContentType(const Qel::CUnicodeString& name) override { m_contentType = name; }

  void Serialize(Qel::CArchive& archive) override {
    // The connection's further settings came later, as version 3; a profile without them is written as before so
    // that older readers keep reading it.
    int32_t version = HasConnectionSettings() ? ConnectionVersion : (HasExtras() ? OptionsVersion : 1);
    // A proxy port of 8080 alone gives 3, redacted fields alone give 2, and neither gives 1. This
    // is why the shared ExchangeOptionsVersion, which knows only 1 and 2, is not used here.
    Exchange(archive, version);
    if (archive.IsLoading() && version != 1 && version != OptionsVersion && version != ConnectionVersion)
      Qel::ThrowError(Qel::CError("ERR_BAD_ARCHIVE"));
    ExchangeCommon(archive);
    Exchange(archive, m_url);
    Exchange(archive, m_folder);
    Exchange(archive, m_user);
    m_naming->Serialize(archive);
    m_images->Serialize(archive);
    // Version 3 includes the extras even when there are none, as three counts of zero, so its
    // reader always finds them before the connection settings. Only version 1 leaves them out.
    ExchangeExtras(archive, version == 1 ? 1 : OptionsVersion);
    // The connection settings stand at the very end. When an older record is loaded they are
    // cleared, so that a proxy or key from before does not stay with the newly loaded server
    // address.
    if (version == ConnectionVersion)
      ExchangeConnection(archive);
    else if (archive.IsLoading())
      ClearConnection();
    if (archive.IsLoading()) {
      CheckLoadedCommon();
      if (m_proxyPort < 0 || m_proxyPort > 65535) m_proxyPort = 0;
    }
  }

private:
  // Has to name every setting that ExchangeConnection writes. One missing here would be dropped
  // without notice when it is the only one set, because the record would then be written as an
  // older version. The server address, folder and user are not tested, as all versions hold them.
  bool HasConnectionSettings() const {
    return !m_proxy.IsEmpty() || m_proxyPort != 0 || !m_carried.IsEmpty() || !m_credentialKey.IsEmpty() ||
           !m_certificates.IsEmpty() || !m_library.IsEmpty() || !m_contentType.IsEmpty();
  }
  void ExchangeConnection(Qel::CArchive& archive) {
    Exchange(archive, m_proxy);
    ExchangeInt(archive, m_proxyPort);
    Exchange(archive, m_carried);
    Exchange(archive, m_credentialKey);
    Exchange(archive, m_certificates);
    Exchange(archive, m_library);
    Exchange(archive, m_contentType);
  }
  // Has to reset the same settings, so that HasConnectionSettings gives false afterwards.
  void ClearConnection() {
    m_proxy = m_carried = m_credentialKey = m_certificates = m_library = m_contentType = Qel::CUnicodeString();
    m_proxyPort = 0;
  }

  static constexpr int32_t ConnectionVersion = OptionsVersion + 1;
  Qel::CUnicodeString m_url;
  Qel::CUnicodeString m_folder;
  Qel::CUnicodeString m_user;
  Qel::CPtr<CFileNamingOptions> m_naming;
  Qel::CPtr<CImageSavingOptions> m_images;
  Qel::CUnicodeString m_proxy;
  int m_proxyPort = 0;
  Qel::CUnicodeString m_carried;
  Qel::CUnicodeString m_credentialKey;
  Qel::CUnicodeString m_certificates;
  Qel::CUnicodeString m_library;
  Qel::CUnicodeString m_contentType;
};

}  // namespace

// Casts sideways from one interface to the other, which works at run time because
// CSharePointExportOptions derives from both. An implementation of ISharePointExportOptions
// without the second interface ends in the internal error. The reference returned is to the same
// object and lives no longer than it does.
IWebServiceConnectionOptions& ConnectionOptions(ISharePointExportOptions& options) {
  auto* connection = dynamic_cast<IWebServiceConnectionOptions*>(&options);
  if (!connection) Qel::GenerateInternalError();
  return *connection;
}

// The same cast for options that may only be read.
const IWebServiceConnectionOptions& ConnectionOptions(const ISharePointExportOptions& options) {
  const auto* connection = dynamic_cast<const IWebServiceConnectionOptions*>(&options);
  if (!connection) Qel::GenerateInternalError();
  return *connection;
}

// The classes are in the unnamed namespace, so other code gets its objects from here or by
// registered name and sees only the interfaces.
Qel::CPtr<IFileExportOptions> CreateFileExportOptions() { return Qel::MakeObject<CFileExportOptions>(); }
Qel::CPtr<IFileNamingOptions> CreateFileNamingOptions() { return Qel::MakeObject<CFileNamingOptions>(); }

// Makes the classes known by name. It can be called again: the option classes are registered on
// the first call only. The names must match what each GetClassName returns. The
// PersistentReference class that loading creates by name is not among those registered here by
// name.
void RegisterExportClasses() {
  // The exporters that write these options are made by name as well.
  Export::RegisterExporterClasses();
  // This one name stands for the whole group, so a class added to the list must be registered
  // after this line, and FileExportOptions must not be registered on its own elsewhere, or the
  // rest would be skipped.
  if (Qel::IsRegisteredClassName("Pellomar7Controller.FileExportOptions")) return;
  Qel::RegisterCreateObjectFunction("Pellomar7Controller.FileExportOptions",
                                    [] { return static_cast<Qel::IObject*>(new CFileExportOptions); });
  Qel::RegisterCreateObjectFunction("Pellomar7Controller.FileNamingOptions",
                                    [] { return static_cast<Qel::IObject*>(new CFileNamingOptions); });
  Qel::RegisterCreateObjectFunction("Pellomar7Controller.ImageSavingOptions",
                                    [] { return static_cast<Qel::IObject*>(new CImageSavingOptions); });
  Qel::RegisterCreateObjectFunction("Pellomar7Controller.DatabaseExportOptions",
                                    [] { return static_cast<Qel::IObject*>(new CDatabaseExportOptions); });
  Qel::RegisterCreateObjectFunction("Pellomar7Controller.ScriptExportOptions",
                                    [] { return static_cast<Qel::IObject*>(new CScriptExportOptions); });
  // This class has two interface bases, and the cast compiles only while Qel::IObject is reached
  // through them without ambiguity.
  Qel::RegisterCreateObjectFunction("Pellomar7Controller.SharePointExportOptions",
                                    [] { return static_cast<Qel::IObject*>(new CSharePointExportOptions); });
  Qel::RegisterCreateObjectFunction("Pellomar7Controller.FieldMappingList",
                                    [] { return static_cast<Qel::IObject*>(new CFieldMappingList); });
  Qel::RegisterCreateObjectFunction("Pellomar7Controller.FieldMapping",
                                    [] { return static_cast<Qel::IObject*>(new CFieldMapping); });
  Qel::RegisterCreateObjectFunction("Pellomar7Controller.ExportProperties",
                                    [] { return static_cast<Qel::IObject*>(new CExportProperties); });
  RegisterExportTargetClass();
}

}  // namespace FormsController
