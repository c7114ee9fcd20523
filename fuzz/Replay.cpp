// Runs a fuzz target over its corpus without libFuzzer: the target named first (its file's name with '_' for '-'),
// over every file of each folder (or each file) given after it, once, in name order. A crash or a sanitizer's report
// ends the run with the file named before it; the normal test run replays every target's corpus so.

#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace {

std::map<std::string, QvFuzz::TTarget>& Targets() {
  static std::map<std::string, QvFuzz::TTarget> targets;
  return targets;
}

}  // namespace

bool QvFuzz::RegisterTarget(const char* name, TTarget target) {
  Targets()[name] = target;
  return true;
}

int main(int argc, char** argv) {
  const auto found = argc > 1 ? Targets().find(argv[1]) : Targets().end();
  if (found == Targets().end()) {
    std::fprintf(stderr, "usage: %s TARGET CORPUS_FOLDER_OR_FILE...\ntargets:", argv[0]);
    for (const auto& [name, target] : Targets()) std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  const QvFuzz::TTarget run = found->second;
  QStringList files;
  for (int i = 2; i < argc; ++i) {
    const QString path = QString::fromLocal8Bit(argv[i]);
    if (QFileInfo(path).isDir()) {
      for (const QFileInfo& file : QDir(path).entryInfoList(QDir::Files, QDir::Name)) files << file.filePath();
    } else {
      files << path;
    }
  }
  if (files.isEmpty()) {
    std::fprintf(stderr, "usage: %s TARGET CORPUS_FOLDER_OR_FILE...\n", argv[0]);
    return 2;
  }
  for (const QString& path : files) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
      return 1;
    }
    const QByteArray bytes = file.readAll();
    std::fprintf(stderr, "%s\n", qPrintable(path));
    run(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
  }
  std::fprintf(stderr, "%lld inputs replayed\n", static_cast<long long>(files.size()));
  return 0;
}
