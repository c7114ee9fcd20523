/*
 * Counts the living objects, so with nested ones quiet lasts until the last is destroyed.
 */
#include "Services/ServerListsQuiet.h"

namespace {
int serverListsQuietDepth = 0;
}  // namespace

CServerListsQuiet::CServerListsQuiet() { ++serverListsQuietDepth; }

CServerListsQuiet::~CServerListsQuiet() { --serverListsQuietDepth; }

bool CServerListsQuiet::Active() { return serverListsQuietDepth > 0; }
