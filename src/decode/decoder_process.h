#pragma once

#include <sys/types.h>
#include <time.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "decode/decode_protocol.h"
#include "decode/freeimage_bitmap.h"
#include "decode/image_decoding.h"
#include "decode/page_memory.h"
#include "engine/analysis/expected.h"

namespace markwise {

// The program's side of the decoder process: started on the first request,
// in a session of its own with no terminal, and started afresh after one
// that crashed, hit a limit, took longer than the time-out or sent a reply
// that does not answer its request, so the next file is decoded as if
// nothing had happened.
class DecoderProcess {
 public:
  DecoderProcess(std::string helperPath, std::chrono::milliseconds timeout);
  ~DecoderProcess();
  DecoderProcess(const DecoderProcess&) = delete;
  DecoderProcess& operator=(const DecoderProcess&) = delete;

  // The image, or why there is none, for a request about the open file fd
  // (which stays the caller's). The result of a request sent ahead is taken
  // when it was about the same file, unchanged since, and the same request.
  DecodedImage Decode(int fd, const DecodeRequest& request);

  // Sends a request that Decode is expected to make next, so the decoder
  // works on it while the program does something else. One request at a
  // time is ahead; another request in between first receives its result and
  // keeps it, a new one ahead drops it.
  void DecodeAhead(int fd, const DecodeRequest& request);

  // A request the program will make later, about the open file fd.
  struct Later {
    int fd = -1;  // none when below 0
    DecodeRequest request;
  };
  // DecodeAhead of the next two requests, each kept when it is ahead already:
  // the decoder goes on to the one after next as soon as the next is done,
  // writing it into the other page memory while the program reads the next
  // one out, and never waits for the program between pages.
  void DecodeAhead(const Later& next, const Later& afterNext);

  // The number of pages in the open file fd; 0 when it cannot be read.
  int CountPages(int fd, const DecodeRequest& request);

  // The reply to a survey or page-file request about the open file fd, with
  // the page file's bytes; the failure says why there is none (a reply that
  // does not answer the request also stops the decoder).
  Expected<DocumentAnswer> AskAboutDocument(int fd, const DecodeRequest& request);

  // Starts the process ahead of the first request, so that its start-up runs
  // beside the program's own.
  void StartEarly() {
    if (pid_ <= 0) Start();
  }

  // The process serving requests now; -1 when none is running.
  pid_t ProcessId() const { return pid_; }

 private:
  Status Start();
  Status Send(int fd, const DecodeRequest& request);
  DecodedImage DecodeNow(int fd, const DecodeRequest& request);
  // The reply to a request sent; a decoder that ended on the way is marked
  // when a signal from elsewhere ended it.
  DecodedImage ReceiveDecoded(const DecodeRequest& request,
                              std::chrono::steady_clock::time_point deadline);
  DecodedImage ReceiveAnswer(const DecodeRequest& request,
                             std::chrono::steady_clock::time_point deadline);
  Expected<DecodeReply> ReceiveReply(std::chrono::steady_clock::time_point deadline);
  Status ReceivePageFile(const DecodeReply& reply, std::uint32_t slot, std::string& file,
                         std::chrono::steady_clock::time_point deadline);
  // Refuses, and stops the decoder, when the reply does not answer the request.
  DecodedImage ReceiveImage(const DecodeReply& reply, const DecodeRequest& request,
                            std::chrono::steady_clock::time_point deadline);
  // Ends the process and says why it failed the request.
  std::string Abandon(bool timedOut);
  std::optional<DocumentAnswer> SurveyedAhead(int fd, const DecodeRequest& request);
  // Takes the result of the request sent ahead, when it answers this one.
  std::optional<DecodedImage> TakeAhead(int fd, const DecodeRequest& request);
  // Receives the results of the requests sent ahead, so the next reply on
  // the socket is the next request's.
  void CollectAhead();
  // Sends a request ahead behind the one ahead now, into the other page
  // memory; false when it was not sent.
  bool SendBehind(int fd, const DecodeRequest& request);
  // Receives the result of the request ahead_[i], not received yet.
  void ReceiveAheadAt(std::size_t i);
  // Drops the requests at the front that ended with a decoder unanswered.
  void DropLost();

  // Identifies a file's content: the same file, not written to since.
  struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const FileState& other) const;
  };
  static std::optional<FileState> StateOf(int fd);
  struct Ahead {
    DecodeRequest request;
    FileState file;
    std::chrono::steady_clock::time_point deadline;
    std::optional<DecodedImage> result;  // once received
    bool lost = false;                   // sent to a decoder that ended before it answered
  };
  // Whether `ahead` answers a request about fd: the same file, unchanged,
  // and the same request.
  static bool Answers(const Ahead& ahead, int fd, const DecodeRequest& request);

  std::string helperPath_;
  std::chrono::milliseconds timeout_;
  pid_t pid_ = -1;
  int socket_ = -1;
  bool endedFromOutside_ = false;  // the last decoder ended by a signal we did not send
  std::array<PageMemory, kPageMemorySlots> pageMemory_;
  std::vector<Ahead> ahead_;  // in the order sent; at most two
};

}  // namespace markwise
