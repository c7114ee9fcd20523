#pragma once

// While one lives, the server lists are read again without telling of a server that fails: whoever made it has told
// the user of that failure already, and one failing server is told of once.
class CServerListsQuiet {
public:
  CServerListsQuiet();
  ~CServerListsQuiet();
  CServerListsQuiet(const CServerListsQuiet&) = delete;
  CServerListsQuiet& operator=(const CServerListsQuiet&) = delete;

  static bool Active();
};
