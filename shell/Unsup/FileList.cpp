/*
 * Keeps a list of recently used file names, newest first, and turns it into numbered menu labels.
 * Load reads the settings and brings them into range, and Save writes them back. m_names holds all
 * entries, but the indexes callers pass count only those visible for the station type; StoredIndex
 * translates between the two. SetVisibility, AddFile and RemoveFile can change what such an index
 * means, so it should not be kept across them.
 */
#include "Unsup/FileList.h"

#include "QelError.h"
#include "QelFile.h"
#include "QelSetup.h"
#include "Unsup/StringUtils.h"

#include <QDir>
#include <algorithm>

namespace {

const char* const section = "Shell\\MRU_List";

Qel::CCacheSetup<int>& ListSizeSetting() {
  static Qel::CCacheSetup<int> setting(section, "ListSize", 9);
  return setting;
}

Qel::CCacheSetup<int>& MaxDisplayLengthSetting() {
  static Qel::CCacheSetup<int> setting(section, "MaxDisplayLength", 48);
  return setting;
}

Qel::CCacheSetupArray<Qel::CUnicodeString>& ListSetting() {
  static Qel::CCacheSetupArray<Qel::CUnicodeString> setting(section, "List");
  return setting;
}

}  // namespace

// Until SetVisibility supplies a test, no name counts as a server path.
CFileList::CFileList() : m_isServerPath([](const Qel::CUnicodeString&) { return false; }) {}

// The test must not be empty, as IsEntryVisible calls it without checking.
void CFileList::SetVisibility(int stationType, TServerPathTest isServerPath) {
  m_stationType = stationType;
  m_isServerPath = std::move(isServerPath);
}

void CFileList::Load() {
  m_listSize = std::clamp(ListSizeSetting().Get(), 0, MaxListSize);
  m_maxDisplayLength = MaxDisplayLengthSetting().Get();
  // -1 means names are not shortened; other values are forced into 16 to 260, so 5 becomes 16.
  if (m_maxDisplayLength != -1) m_maxDisplayLength = std::clamp(m_maxDisplayLength, 16, 260);
  m_names = ListSetting().Get();
  // Runs backwards, so that erasing an entry does not shift those still to be looked at.
  for (int i = int(m_names.size()) - 1; i >= 0; i--) {
    if (m_names[i].IsEmpty()) m_names.erase(m_names.begin() + i);
  }
  if (int(m_names.size()) > m_listSize) m_names.resize(m_listSize);
}

void CFileList::Save() const {
  ListSizeSetting().Set(m_listSize);
  MaxDisplayLengthSetting().Set(m_maxDisplayLength);
  ListSetting().Set(m_names);
}

// Station types 0 and 1 see only names that are not server paths, type 4 sees both kinds, and
// other types see only server paths.
bool CFileList::IsEntryVisible(const Qel::CUnicodeString& name) const {
  if (m_isServerPath(name)) return m_stationType != 0 && m_stationType != 1;
  return m_stationType == 0 || m_stationType == 1 || m_stationType == 4;
}

int CFileList::CountUsedEntries() const {
  return int(std::count_if(m_names.begin(), m_names.end(), [this](const auto& n) { return IsEntryVisible(n); }));
}

// With a hidden entry followed by two visible ones, visible index 1 gives stored index 2. An index
// past the last visible entry ends in the internal error.
int CFileList::StoredIndex(int visibleIndex) const {
  QEL_ASSERT(visibleIndex >= 0);
  int visible = 0;
  for (int i = 0; i < int(m_names.size()); i++) {
    if (!IsEntryVisible(m_names[i])) continue;
    if (visible == visibleIndex) return i;
    visible++;
  }
  Qel::GenerateInternalError();
}

Qel::CUnicodeString CFileList::GetFileName(int visibleIndex) const { return m_names[StoredIndex(visibleIndex)]; }

void CFileList::RemoveFile(int visibleIndex) { m_names.erase(m_names.begin() + StoredIndex(visibleIndex)); }

void CFileList::AddFile(const Qel::CUnicodeString& nameIn) {
  // Only a name without a slash is expanded to a full path; others are stored as given.
  const Qel::CUnicodeString name = nameIn.Find(u'/') < 0 ? Qel::FileSystem::MakeFullPath(nameIn) : nameIn;
  // Linux paths differ by case, so only the same spelling is the same project.
  const int visible = CountUsedEntries();
  const int limit = std::min(visible, m_listSize - 1);
  int index = 0;
  while (index < limit && index < int(m_names.size()) && m_names[index] != name) index++;
  if (index < visible && index < int(m_names.size())) m_names.erase(m_names.begin() + index);
  m_names.insert(m_names.begin(), name);
  if (CountUsedEntries() > m_listSize) m_names.resize(m_listSize);
}

Qel::CUnicodeString CFileList::GetMenuDisplayName(const Qel::CUnicodeString& name) const {
  QEL_ASSERT(!name.IsEmpty());
  const Qel::CUnicodeString folder = Qel::FileSystem::GetDrivePath(name);
  // A file in the current directory is shown by its name alone.
  if (!folder.IsEmpty() && Qel::FileSystem::CmpNames(QDir::currentPath(), folder) == 0)
    return Qel::FileSystem::GetNameExt(name);
  if (m_maxDisplayLength == -1) return name;
  return AbbreviatePath(name, m_maxDisplayLength, true);
}

Qel::CArray<Qel::CUnicodeString> CFileList::GetMenuLabels() const {
  Qel::CArray<Qel::CUnicodeString> labels;
  const int count = std::min(CountUsedEntries(), m_listSize);
  for (int i = 0; i < count; i++) {
    Qel::CUnicodeString text = GetMenuDisplayName(GetFileName(i));
    if (text.IsEmpty()) break;
    // A single "&" marks the shortcut key in a menu, so those in the name are doubled before the
    // label's own is put in front.
    text.Replace("&", "&&");
    // The digit is the shortcut: entries 1 to 9 use their number, and a tenth gets 0.
    labels.push_back("&" + Qel::CUnicodeString::FromInt((i + 1) % 10) + " " + text);
  }
  return labels;
}
