#pragma once
// What a background task that brings pages in tells beside its counts of files.

namespace FormsController {

// An import counts the pages it has stored so far, a long file's parts as they are stored: a PDF file of a hundred
// pages is one file for minutes. Asked of a task (IBackgroundTask) that has it, from any thread.
class IStoredPageCount {
public:
  virtual ~IStoredPageCount() = default;
  virtual int GetStoredPageCount() const = 0;
};

}  // namespace FormsController
