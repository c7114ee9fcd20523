#pragma once
// The list of recently opened projects (local project files and projects on processing servers), kept in
// "Shell\MRU_List". Which entries are shown depends on the station: local projects on the administrator,
// operator and set-up stations, server projects everywhere but on administrator and operator stations.

#include "QelContainers.h"
#include "QelString.h"

#include <functional>

class CFileList {
public:
  // Command of the first recent-project item; entry i takes 40279 + i.
  static constexpr unsigned FirstCommand = 40279;
  static constexpr int MaxListSize = 16;

  // isServerPath tells server projects from local ones; stationType picks which ones are shown.
  using TServerPathTest = std::function<bool(const Qel::CUnicodeString&)>;
  CFileList();
  void SetVisibility(int stationType, TServerPathTest isServerPath);

  void Load();
  void Save() const;
  void AddFile(const Qel::CUnicodeString& name);
  int CountUsedEntries() const;
  Qel::CUnicodeString GetFileName(int visibleIndex) const;
  void RemoveFile(int visibleIndex);

  // The menu text of an entry: the name alone in the current folder, otherwise the path shortened.
  Qel::CUnicodeString GetMenuDisplayName(const Qel::CUnicodeString& name) const;
  // The labels of the visible entries as the menu shows them: "&<n> " and the display text with its
  // ampersands doubled; the list ends before the first entry without a display text.
  Qel::CArray<Qel::CUnicodeString> GetMenuLabels() const;

  const Qel::CArray<Qel::CUnicodeString>& GetStoredNames() const { return m_names; }
  int GetListSize() const { return m_listSize; }
  int GetMaxDisplayLength() const { return m_maxDisplayLength; }
  const Qel::CUnicodeString& GetEmptyMenuText() const { return m_emptyMenuText; }
  void SetEmptyMenuText(const Qel::CUnicodeString& text) { m_emptyMenuText = text; }

private:
  bool IsEntryVisible(const Qel::CUnicodeString& name) const;
  int StoredIndex(int visibleIndex) const;

  Qel::CArray<Qel::CUnicodeString> m_names;
  Qel::CUnicodeString m_emptyMenuText;
  int m_maxDisplayLength = 48;
  int m_listSize = 9;
  int m_stationType = 5;
  TServerPathTest m_isServerPath;
};
