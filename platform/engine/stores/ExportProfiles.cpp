// A definition's export profiles in its row: the options objects' archive, one text.

#include "DefinitionStore.h"

#include "QelArchive.h"
#include "QelError.h"
#include "QelFile.h"

#include <QByteArray>

namespace FormsController {

namespace {

// Written first and compared for equality on reading. Raising it makes the reader refuse each text
// already stored, unless the reader also learns the older layout.
constexpr int32_t ExportProfilesVersion = 1;
// The options classes a definition keeps; the stored class name picks one of them and nothing else.
const char* const StoredExportOptionsClasses[] = {
    "Pellomar7Controller.FileExportOptions", "Pellomar7Controller.DatabaseExportOptions",
    "Pellomar7Controller.ScriptExportOptions", "Pellomar7Controller.SharePointExportOptions"};

[[noreturn]] void RaiseProfilesDamaged() { throw Qel::CError("ERR_EN_DEFINITION_DAMAGED", {"export_profiles"}); }

}  // namespace

// The archive holds the version, the count and then the objects in list order; the reader takes
// them in that same order. No profiles give an empty text, which reads back as an empty list.
QString ExportProfilesToText(const std::vector<Qel::CPtr<IExportOptions>>& profiles) {
  if (profiles.empty()) return {};
  Qel::CMemoryFile memory;
  {
    Qel::CArchive archive(&memory, Qel::CArchive::store);
    int32_t version = ExportProfilesVersion;
    archive << version;
    int32_t count = int32_t(profiles.size());
    archive << count;
    for (const auto& profile : profiles) {
      if (!profile) Qel::GenerateInternalError();
      archive.WriteObject(profile.Get());
    }
    archive.Close();
  }
  // Base64 is plain ASCII, so Latin-1 loses nothing. The text grows by a third: 300 archive bytes
  // become 400 characters, which count towards MaxExportProfilesText on reading.
  return QString::fromLatin1(memory.GetData().toBase64());
}

std::vector<Qel::CPtr<IExportOptions>> ExportProfilesFromText(const QString& text) {
  std::vector<Qel::CPtr<IExportOptions>> profiles;
  if (text.isEmpty()) return profiles;
  if (text.size() > MaxExportProfilesText) RaiseProfilesDamaged();
  // Without the abort option Qt skips characters that are not Base64 and decodes the rest, so a
  // damaged text would reach the archive.
  const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) RaiseProfilesDamaged();
  try {
    Qel::CMemoryFile memory(*decoded);
    Qel::CArchive archive(&memory, Qel::CArchive::load);
    int32_t version = 0, count = 0;
    archive >> version;
    archive >> count;
    if (version != ExportProfilesVersion || count < 0 || count > MaxExportProfiles) RaiseProfilesDamaged();
    for (int32_t i = 0; i < count; ++i) {
      // The name is read by itself so that it is checked against the list before an object of that
      // class is made.
      const Qel::CUnicodeString className = archive.ReadString();
      if (std::none_of(std::begin(StoredExportOptionsClasses), std::end(StoredExportOptionsClasses),
                       [&](const char* known) { return className.Q() == QLatin1String(known); }))
        RaiseProfilesDamaged();
      const Qel::CPtr<Qel::IObject> object = Qel::DoCreateObject(className);
      object->Serialize(archive);
      auto* profile = dynamic_cast<IExportOptions*>(object.Get());
      if (!profile) RaiseProfilesDamaged();
      profiles.emplace_back(profile);
    }
    // Bytes left after the last counted profile mean that count and content disagree.
    if (!archive.IsAtEnd()) RaiseProfilesDamaged();
  } catch (const Qel::CInternalError&) {
    // Caught ahead of the handlers below, which would report a program error as damage of the
    // definition.
    throw;
  } catch (const Qel::CError& error) {
    // The options classes not being there is the program's state, not damage of the definition.
    if (error.Key().Q() == QLatin1String("ERR_CANT_CREATE_OBJECT") ||
        error.Key().Q() == QLatin1String("ERR_EN_DEFINITION_DAMAGED"))
      throw;
    RaiseProfilesDamaged();
  } catch (const Qel::CException&) {
    RaiseProfilesDamaged();
  }
  return profiles;
}

}  // namespace FormsController
