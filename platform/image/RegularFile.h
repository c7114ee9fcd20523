#pragma once
// Opening a file from outside for reading, as a regular file only.

#include <QString>

namespace Image {

struct COpenedRegularFile {
  int fd = -1;              // open, read-only, close-on-exec; the caller closes it
  bool notRegular = false;  // a folder, a pipe, a device or a socket: not opened
  int error = 0;            // errno of a failed stat or open
};

// A pipe or a device is refused before it is opened, since opening or reading one may wait for ever, and the
// opened file is checked again in case the name was swapped in between. A regular file under a lease (a file
// server's) refuses the non-blocking open; it is then opened waiting, within the time the system allows.
COpenedRegularFile OpenRegularFileForReading(const QString& path);

}  // namespace Image
