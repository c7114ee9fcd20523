#pragma once
// Where a page came from, beyond IPage's source kind and name.

#include "EngineObjects.h"

namespace FormsController {

// The folder a page from a file was imported from, as the import kept it ("/" between levels; empty for a page of
// another source or one imported before the folder was kept). A stored text: not a safe path as it stands.
Qel::CUnicodeString GetPageImportSubfolder(const IPage& page);

}  // namespace FormsController
