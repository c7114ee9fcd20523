/*
 * Joins and splits strings, sorts their characters and shortens paths for display. The functions
 * keep no state; the path helpers accept both slash and backslash, and AbbreviatePath builds on
 * them to separate root, folders and name.
 */
#include "Unsup/StringUtils.h"

#include "QelError.h"

#include <algorithm>

Qel::CUnicodeString JoinStrings(const Qel::CArray<Qel::CUnicodeString>& strings, const Qel::CUnicodeString& separator) {
  Qel::CUnicodeString result;
  for (size_t i = 0; i < strings.size(); i++) {
    if (i > 0) result += separator;
    result += strings[i];
  }
  return result;
}

int SplitString(Qel::CArray<Qel::CUnicodeString>& parts, const Qel::CUnicodeString& text,
                const Qel::CUnicodeString& separator, bool keepEmpty) {
  QEL_ASSERT(!separator.IsEmpty());
  parts.clear();
  int found = 0;
  int p = 0;
  // The limit includes the length, so a trailing separator yields a last empty part: "a;;b;" split
  // at ";" gives "a", "", "b", "" and returns 3. Without keepEmpty the parts are "a" and "b", but
  // the result is still 3. After the last part p passes the length because the separator is not
  // empty.
  while (p <= text.Length()) {
    int next = text.Find(separator, p);
    if (next < 0) {
      next = text.Length();
    } else {
      found++;
    }
    const Qel::CUnicodeString part = text.Mid(p, next - p);
    if (!part.IsEmpty() || keepEmpty) parts.push_back(part);
    p = next + separator.Length();
  }
  return found;
}

void SortStringCharacters(Qel::CUnicodeString& text) {
  std::u16string chars = text.ToStd();
  std::sort(chars.begin(), chars.end());
  text = Qel::CUnicodeString(chars);
}

void SortAndRemoveDuplicateChars(Qel::CUnicodeString& text) {
  if (text.IsEmpty()) return;
  std::u16string chars = text.ToStd();
  std::sort(chars.begin(), chars.end());
  // std::unique drops only neighbouring duplicates, so the sort must come first: "banana" becomes
  // "abn".
  chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
  text = Qel::CUnicodeString(chars);
}

namespace {

bool IsSeparator(char16_t ch) { return ch == u'/' || ch == u'\\'; }

// A drive letter with its colon and separator, or a leading separator, or nothing for a relative path.
Qel::CUnicodeString PathRoot(const Qel::CUnicodeString& path) {
  if (path.Length() >= 3 && path[1] == u':' && IsSeparator(path[2])) return path.Left(3);
  if (path.Length() >= 1 && IsSeparator(path[0])) return path.Left(1);
  return Qel::CUnicodeString();
}

int LastSeparator(const Qel::CUnicodeString& path) {
  for (int i = path.Length() - 1; i >= 0; i--) {
    if (IsSeparator(path[i])) return i;
  }
  return -1;
}

}  // namespace

Qel::CUnicodeString AbbreviatePath(const Qel::CUnicodeString& path, int maxLength, bool keepName) {
  if (path.Length() <= maxLength) return path;
  const int last = LastSeparator(path);
  // Without a separator last is -1, and the whole path counts as the name.
  const Qel::CUnicodeString nameExt = path.Mid(last + 1);
  // With keepName the full name is returned even though it exceeds maxLength.
  if (nameExt.Length() > maxLength) return keepName ? nameExt : Qel::CUnicodeString();
  Qel::CUnicodeString root = PathRoot(path);
  Qel::CUnicodeString dir = path.Left(last + 1);
  // The root's own separator stays at the start of dir, so that it follows the dots.
  if (!root.IsEmpty() && dir.StartsWith(root)) dir = dir.Mid(root.Length() - 1);
  root += "...";
  const int room = maxLength - nameExt.Length() - root.Length();
  if (room <= 0) return nameExt;
  // Each round drops the first folder. "C:\Docs\Work\Plan\a.txt" with a limit of 20 leaves room
  // for 9 characters; "\Docs\Work\Plan\" shrinks to "\Plan\", giving "C:\...\Plan\a.txt".
  while (dir.Length() > room) {
    int next = -1;
    for (int i = 1; i < dir.Length(); i++) {
      if (IsSeparator(dir[i])) {
        next = i;
        break;
      }
    }
    if (next < 0) break;
    dir = dir.Mid(next);
  }
  return root + dir + nameExt;
}
