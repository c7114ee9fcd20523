#pragma once
// Where a project named by a path lives (the project file of a folder, the server of a server project), and where
// an engine object stands in its project.

#include "QelObject.h"
#include "QelString.h"

// The first project file of a folder (sorted listing), or the path itself when it is no folder.
Qel::CUnicodeString ResolveProjectPath(const Qel::CUnicodeString& path);
// The server of a project on a processing server ("host[:port]/database"), empty for a local project.
Qel::CUnicodeString GetServerFromProjectPath(const Qel::CUnicodeString& path);
// The parent of an engine object in the project tree; null for the project. An object of another kind is an
// internal error.
Qel::CPtr<Qel::IObject> GetEngineObjectParent(Qel::IObject* object);
