/*
 * Builds the language objects that the rest of the engine sees only through interfaces, and
 * decides which languages the installed Tesseract data can read. The Create functions wrap
 * immutable holders for simple languages, groups and lists. A question about support runs from a
 * Windows language identifier through TesseractLanguageCode to a file name in the data folder, and
 * then to a look at that file. The data folder is settled when the recognition collection is
 * created, while the files in it are looked up again at each question.
 */
#include "Languages.h"

#include "Linvo.h"
#include "LumoEngineWrapper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace FormsController {
namespace {

// Keeps only the name of the word list; the file is neither opened nor read here, so it may change
// or vanish after OpenLanguageDictionary has checked it.
class CLanguageDictionary : public ILanguageDictionary {
public:
  explicit CLanguageDictionary(Qel::CUnicodeString fileName) : m_fileName(std::move(fileName)) {}
  Qel::CUnicodeString GetFileName() const override { return m_fileName; }

private:
  Qel::CUnicodeString m_fileName;
};

class CSimpleLanguage : public ISimpleLanguage {
public:
  // The identifier is an int although callers see uint16_t, so that -1 can mean "none" without
  // taking a value from the 16-bit range. An identifier of 0 therefore still counts as present.
  CSimpleLanguage(Qel::CUnicodeString name, int id, bool coversAll, bool excluded,
                  TLanguageCategory category = LC_Natural, Qel::CPtr<ILanguageDictionary> dictionary = nullptr)
      : m_name(std::move(name)),
        m_id(id),
        m_coversAll(coversAll),
        m_excluded(excluded),
        m_category(category),
        m_dictionary(std::move(dictionary)) {}
  int IsSimple() const override { return 1; }
  TLanguageCategory GetCategory() const override { return m_category; }
  Qel::CPtr<ILanguageDictionary> GetDictionary() const override { return m_dictionary; }
  int IsExcludedFromLists() const override { return m_excluded; }
  Qel::CUnicodeString GetName() const override { return m_name; }
  bool HasLanguageId() const override { return m_id >= 0; }
  uint16_t GetLanguageId() const override {
    // Stops before the cast, which would turn -1 into 65535, a plausible-looking identifier.
    if (m_id < 0) Qel::GenerateInternalError();
    return uint16_t(m_id);
  }
  bool CoversAllLanguages() const override { return m_coversAll; }

private:
  Qel::CUnicodeString m_name;
  int m_id;
  bool m_coversAll;
  bool m_excluded;
  TLanguageCategory m_category;
  Qel::CPtr<ILanguageDictionary> m_dictionary;
};

class CGroupLanguage : public IGroupLanguage {
public:
  CGroupLanguage(Qel::CUnicodeString name, Qel::CArray<Qel::CPtr<ILanguage>> parts, TLanguageCategory category)
      : m_name(std::move(name)), m_parts(std::move(parts)), m_category(category) {}
  int IsSimple() const override { return 0; }
  TLanguageCategory GetCategory() const override { return m_category; }
  int IsExcludedFromLists() const override { return 0; }
  Qel::CUnicodeString GetName() const override { return m_name; }
  int GetCount() const override { return m_parts.GetSize(); }
  Qel::CPtr<ILanguage> GetAt(int index) const override { return m_parts[index]; }

private:
  Qel::CUnicodeString m_name;
  Qel::CArray<Qel::CPtr<ILanguage>> m_parts;
  TLanguageCategory m_category;
};

class CUserLanguages : public IUserLanguages {
public:
  explicit CUserLanguages(Qel::CArray<Qel::CPtr<ILanguage>> languages) : m_languages(std::move(languages)) {}
  int GetCount() const override { return m_languages.GetSize(); }
  Qel::CPtr<ILanguage> GetAt(int index) const override {
    if (index < 0 || index >= m_languages.GetSize()) Qel::GenerateInternalError();
    return m_languages[index];
  }

private:
  Qel::CArray<Qel::CPtr<ILanguage>> m_languages;
};

// A .traineddata file starts with the number of its components and their offsets, -1 for a missing one;
// component 17 is the LSTM line recogniser.
bool HasLstmModel(const QString& path) {
  // Reads only the count and one offset, so the question stays cheap however large the data file
  // is. Failure to open, a short read and an offset of -1 or 0 all answer false.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = file.read(4);
  if (head.size() != 4) return false;
  const qint32 entries = qFromLittleEndian<qint32>(head.constData());
  constexpr int kLstm = 17;
  // Component 17 is the eighteenth entry, so a table of 17 entries is too short. The upper limit
  // turns away files whose first four bytes are no believable count.
  if (entries <= kLstm || entries > 1000) return false;
  // The offsets are 8 bytes each after the 4-byte count, so the one for component 17 lies at 4 +
  // 17 * 8 = 140.
  if (!file.seek(4 + qint64(kLstm) * 8)) return false;
  const QByteArray offset = file.read(8);
  return offset.size() == 8 && qFromLittleEndian<qint64>(offset.constData()) > 0;
}

class CRecognitionLanguages : public IRecognitionLanguages {
public:
  CRecognitionLanguages(Qel::CArray<Qel::CPtr<ILanguage>> languages, QString folder)
      : m_languages(std::move(languages)), m_folder(std::move(folder)) {}
  int GetCount() const override { return m_languages.GetSize(); }
  Qel::CPtr<ILanguage> GetAt(int index) const override { return m_languages[index]; }
  bool IsSupported(uint16_t languageId, int flags) const override {
    if (flags != 0) Qel::GenerateInternalError();
    // The presence of the data file is enough here; its content is looked at only for the
    // handprint questions below.
    return !DataFile(languageId).isEmpty();
  }
  bool SupportsHandprint(uint16_t languageId) const override {
    const QString file = DataFile(languageId);
    return !file.isEmpty() && HasLstmModel(file);
  }
  QString GetHandprintCharacters(uint16_t languageId) const override {
    const QString file = DataFile(languageId);
    // The file is read anew on each call and nothing is kept, so a caller that needs the
    // characters often should hold on to them.
    return file.isEmpty() ? QString() : ReadHandprintCharacters(file);
  }

private:
  // Gives the path of the language's data file, or an empty string when the language has no code,
  // there is no folder or the file is absent. For 0x0407 the code is "deu", so the file sought is
  // deu.traineddata.
  QString DataFile(uint16_t languageId) const {
    const Qel::CUnicodeString code = TesseractLanguageCode(languageId);
    // An empty folder must be caught here, because QDir takes an empty path as the current
    // directory and would find data files lying there.
    if (code.IsEmpty() || m_folder.isEmpty()) return QString();
    const QString path = QDir(m_folder).filePath(code.Q() + QStringLiteral(".traineddata"));
    return QFileInfo::exists(path) ? path : QString();
  }

  Qel::CArray<Qel::CPtr<ILanguage>> m_languages;
  QString m_folder;
};

}  // namespace

Qel::CPtr<ISimpleLanguage> CreateSimpleLanguage(const Qel::CUnicodeString& name, uint16_t languageId,
                                                bool excludedFromLists, TLanguageCategory category) {
  return Qel::MakeObject<CSimpleLanguage>(name, languageId, false, excludedFromLists, category);
}

Qel::CPtr<ILanguageDictionary> OpenLanguageDictionary(const Qel::CUnicodeString& fileName) {
  if (!QFileInfo(fileName.Q()).isFile()) return nullptr;
  return Qel::MakeObject<CLanguageDictionary>(fileName);
}

Qel::CPtr<ISimpleLanguage> CreateDictionaryLanguage(const Qel::CUnicodeString& name, uint16_t languageId,
                                                    TLanguageCategory category, ILanguageDictionary* dictionary) {
  return Qel::MakeObject<CSimpleLanguage>(name, languageId, false, false, category,
                                          Qel::CPtr<ILanguageDictionary>(dictionary));
}

Qel::CPtr<ISimpleLanguage> CreateUnboundLanguage(const Qel::CUnicodeString& name, bool coversAllLanguages) {
  return Qel::MakeObject<CSimpleLanguage>(name, -1, coversAllLanguages, false);
}

Qel::CPtr<IGroupLanguage> CreateGroupLanguage(const Qel::CUnicodeString& name,
                                              const Qel::CArray<Qel::CPtr<ILanguage>>& parts,
                                              TLanguageCategory category) {
  return Qel::MakeObject<CGroupLanguage>(name, parts, category);
}

Qel::CPtr<IUserLanguages> CreateUserLanguages(const Qel::CArray<Qel::CPtr<ILanguage>>& languages) {
  // Refuses null entries at creation, so users of the list need not test what GetAt gives them.
  for (const auto& language : languages)
    if (!language) Qel::GenerateInternalError();
  return Qel::MakeObject<CUserLanguages>(languages);
}

Qel::CPtr<IRecognitionLanguages> CreateRecognitionLanguages(const Qel::CArray<Qel::CPtr<ILanguage>>& languages,
                                                            const Qel::CUnicodeString& tessdataFolder) {
  // The search may find nothing either; the folder then stays empty and the collection supports no
  // language.
  return Qel::MakeObject<CRecognitionLanguages>(
      languages, tessdataFolder.IsEmpty() ? FindTessdataFolder().Q() : tessdataFolder.Q());
}

Qel::CUnicodeString FindTessdataFolder() {
  QStringList candidates;
  const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
  // The variable may name the data folder itself or its parent, so both are tried, ahead of the
  // system folders.
  if (!prefix.isEmpty()) candidates << prefix << QDir(prefix).filePath(QStringLiteral("tessdata"));
  candidates << QStringLiteral("/usr/share/tesseract-ocr/5/tessdata")
             << QStringLiteral("/usr/share/tesseract-ocr/4.00/tessdata") << QStringLiteral("/usr/share/tessdata");
  for (const QString& folder : candidates)
    if (!QDir(folder).entryList({QStringLiteral("*.traineddata")}, QDir::Files).isEmpty()) return folder;
  return {};
}

Qel::CUnicodeString TesseractLanguageCode(uint16_t languageId) {
  struct CCode {
    uint16_t primary;
    const char* code;
  };
  // By the whole identifier where a language has several Tesseract codes, otherwise by its primary language.
  switch (languageId) {
  case 0x0404:
    return "chi_tra";
  case 0x0804:
    return "chi_sim";
  case 0x081A:
    return "srp_latn";
  case 0x0C1A:
    return "srp";
  default:
    break;
  }
  static constexpr CCode kCodes[] = {
      {0x01, "ara"}, {0x02, "bul"}, {0x03, "cat"}, {0x05, "ces"}, {0x06, "dan"}, {0x07, "deu"}, {0x08, "ell"},
      {0x09, "eng"}, {0x0A, "spa"}, {0x0B, "fin"}, {0x0C, "fra"}, {0x0D, "heb"}, {0x0E, "hun"}, {0x0F, "isl"},
      {0x10, "ita"}, {0x11, "jpn"}, {0x12, "kor"}, {0x13, "nld"}, {0x14, "nor"}, {0x15, "pol"}, {0x16, "por"},
      {0x18, "ron"}, {0x19, "rus"}, {0x1A, "hrv"}, {0x1B, "slk"}, {0x1D, "swe"}, {0x1E, "tha"}, {0x1F, "tur"},
      {0x22, "ukr"}, {0x24, "slv"}, {0x25, "est"}, {0x26, "lav"}, {0x27, "lit"}, {0x2A, "vie"}, {0x39, "hin"},
  };
  // The low ten bits hold the primary language and the upper six the regional variant: 0x0409 and
  // 0x0809 both give 0x09 and so "eng".
  const uint16_t primary = languageId & 0x3FF;
  for (const CCode& c : kCodes)
    if (c.primary == primary) return c.code;
  return {};
}

bool IsRecognitionLanguageInstalled(const Qel::CUnicodeString& name) {
  // The wrapper calls English (United States) plainly "English".
  const Qel::CUnicodeString internal = name == "English" ? Qel::CUnicodeString("EnglishUnitedStates") : name;
  // An unknown name is answered with false before its identifier is asked for.
  if (!Linvo::Languages::HasLanguageNamed(internal)) return false;
  // The list can be empty because IsSupported looks only at the folder. Creating the collection on
  // each call repeats the folder search, so newly installed data is noticed without a restart.
  const Qel::CPtr<IRecognitionLanguages> installed = CreateRecognitionLanguages({});
  return installed->IsSupported(Linvo::Languages::GetId(internal), 0);
}

// Hands over the function itself, not an answer worked out now, so each call of it looks at the
// data installed at that moment.
void RegisterLanguageAvailability() { LumoEngineWrapper::SetLanguageAvailability(IsRecognitionLanguageInstalled); }

}  // namespace FormsController
