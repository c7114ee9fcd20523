#pragma once
// The open-files dialog with a pane of the caller's below its file list.

#include "WexDefs.h"

#include <QStringList>
#include <functional>

namespace Wex {

// Existing files to open, one or several, as GetOpenFileNames; the pane is made with the dialog as its parent when
// the dialog is, and lives as long as the dialog. Empty when the user cancels.
QStringList GetOpenFileNamesWithPane(HWND parent, const QString& caption, const QString& folder, const QString& filter,
                                     const std::function<QWidget*(QWidget* dialog)>& makePane);

}  // namespace Wex
