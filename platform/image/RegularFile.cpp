/*
 * Opens a path for reading after checking it twice, first by name and then on the open descriptor,
 * and hands the descriptor over only when both checks pass.
 */
#include "RegularFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Image {

COpenedRegularFile OpenRegularFileForReading(const QString& path) {
  COpenedRegularFile opened;
  const QByteArray name = QFile::encodeName(path);
  struct stat info {};
  if (::stat(name.constData(), &info) != 0) {
    opened.error = errno;
    return opened;
  }
  if (!S_ISREG(info.st_mode)) {
    opened.notRegular = true;
    return opened;
  }
  // If the name has become a pipe or a terminal since the stat, O_NONBLOCK keeps this open from
  // waiting and O_NOCTTY keeps the terminal from becoming the process's controlling one.
  int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == EWOULDBLOCK) fd = ::open(name.constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    opened.error = errno;
    return opened;
  }
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    opened.notRegular = true;
    return opened;
  }
  opened.fd = fd;
  return opened;
}

}  // namespace Image
