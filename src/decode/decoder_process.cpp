#include "decode/decoder_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "decode/decoder_channel.h"

namespace markwise {

namespace {

constexpr int kChildSocket = 3;
constexpr int kChildPageMemory = 4;

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

class SpawnAttributes {
 public:
  SpawnAttributes() { posix_spawnattr_init(&attributes_); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_{};
};

std::string SecondsText(std::chrono::milliseconds time) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(time.count()) / 1000.0);
  return text;
}

std::string EndText(int status) {
  if (WIFSIGNALED(status)) {
    return "the image decoder stopped on signal " + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
  }
  if (WIFEXITED(status)) {
    return "the image decoder ended with code " + std::to_string(WEXITSTATUS(status));
  }
  return "the image decoder stopped";
}

bool SameRequest(const DecodeRequest& a, const DecodeRequest& b) {
  return a.operation == b.operation && a.format == b.format && a.flags == b.flags &&
         a.page == b.page && a.dpi == b.dpi && a.maxPixels == b.maxPixels;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A one-bit page's rows come out of the page memory as they are, apart from
// its header: page loading takes them so, and a bitmap to copy them into
// would first be cleared, a page's worth of memory written twice for nothing.
bool RowsApart(const DecodeReply& reply) {
  return reply.inPageMemory != 0 && reply.hasPixels != 0 && reply.imageType == FIT_BITMAP &&
         reply.bpp == 1;
}

}  // namespace

bool DecoderProcess::FileState::operator==(const FileState& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         SameTime(modified, other.modified) && SameTime(changed, other.changed);
}

std::optional<DecoderProcess::FileState> DecoderProcess::StateOf(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return std::nullopt;
  return FileState{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

DecoderProcess::DecoderProcess(std::string helperPath, std::chrono::milliseconds timeout)
    : helperPath_(std::move(helperPath)), timeout_(timeout) {}

DecoderProcess::~DecoderProcess() {
  if (pid_ > 0) Abandon(false);
}

Status DecoderProcess::Start() {
  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    return Status::Failure(std::string("no socket for the image decoder: ") + strerror(errno));
  }
  // Without page memory, pages come over the socket.
  bool memory = true;
  for (PageMemory& slot : pageMemory_) {
    slot = PageMemory::Create(kPageMemoryBytes);
    memory = memory && slot.valid();
  }
  if (!memory) pageMemory_ = {};
  SpawnActions actions;
  // dup2 clears close-on-exec for the copies the decoder keeps.
  posix_spawn_file_actions_adddup2(actions.get(), sockets[1], kChildSocket);
  for (std::size_t slot = 0; memory && slot < pageMemory_.size(); ++slot) {
    posix_spawn_file_actions_adddup2(actions.get(), pageMemory_[slot].descriptor(),
                                     kChildPageMemory + static_cast<int>(slot));
  }
  // No terminal on any descriptor, nor as its controlling terminal: a
  // decoder taken over by a crafted file could type into it as the operator
  // (TIOCSTI). What it would print goes nowhere.
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(
      actions.get(),
      memory ? kChildPageMemory + static_cast<int>(kPageMemorySlots) : kChildPageMemory);
  SpawnAttributes attributes;
  posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSID);
  std::string serve = "--serve";
  char* arguments[] = {helperPath_.data(), serve.data(), nullptr};
  const int spawned =
      posix_spawn(&pid_, helperPath_.c_str(), actions.get(), attributes.get(), arguments, environ);
  close(sockets[1]);
  if (spawned != 0) {
    close(sockets[0]);
    pid_ = -1;
    return Status::Failure("the image decoder " + helperPath_ +
                           " could not be started: " + strerror(spawned));
  }
  socket_ = sockets[0];
  return Status::Ok();
}

std::string DecoderProcess::Abandon(bool timedOut) {
  endedFromOutside_ = false;
  close(socket_);
  socket_ = -1;
  pageMemory_ = {};
  // Requests still ahead die with the decoder: each is decoded again when
  // its turn comes.
  for (Ahead& ahead : ahead_) ahead.lost = ahead.lost || !ahead.result;
  int status = 0;
  // A decoder that ended says why; its socket closes a moment before it can
  // be waited for. One still running is ended.
  pid_t ended = waitpid(pid_, &status, WNOHANG);
  for (int wait = 0; ended == 0 && !timedOut && wait < 100; ++wait) {
    usleep(2000);
    ended = waitpid(pid_, &status, WNOHANG);
  }
  if (ended == 0) {
    kill(pid_, SIGKILL);
    while ((ended = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (timedOut) {
      return "the image decoder took longer than " + SecondsText(timeout_) + " s and was stopped";
    }
    return "the image decoder sent no sound answer and was stopped";
  }
  pid_ = -1;
  // Only a decoder that ended by itself is here: we had sent it nothing. A
  // crash is the file's doing; SIGKILL or SIGTERM came from elsewhere.
  endedFromOutside_ = ended > 0 && WIFSIGNALED(status) &&
                      (WTERMSIG(status) == SIGKILL || WTERMSIG(status) == SIGTERM);
  return ended > 0 ? EndText(status) : "the image decoder stopped";
}

Status DecoderProcess::Send(int fd, const DecodeRequest& request) {
  // A decoder that ended between requests is only found out here: it is
  // started again once.
  // How it ended says why: a decoder killed before it read the request is
  // told from one that refuses it.
  std::string ended;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (pid_ <= 0) {
      if (Status started = Start(); !started) return started;
    }
    if (SendRequest(socket_, request, fd)) return Status::Ok();
    ended = Abandon(false);
  }
  return Status::Failure("the image decoder does not take requests: " + ended);
}

Expected<DecodeReply> DecoderProcess::ReceiveReply(std::chrono::steady_clock::time_point deadline) {
  DecodeReply reply;
  const ReceiveOutcome outcome = ReceiveExactly(socket_, &reply, sizeof reply, deadline);
  if (outcome != ReceiveOutcome::Received) {
    return Expected<DecodeReply>::Failure(Abandon(outcome == ReceiveOutcome::TimedOut));
  }
  if (reply.magic != kDecodeReplyMagic) {
    return Expected<DecodeReply>::Failure(Abandon(false));
  }
  return reply;
}

DecodedImage DecoderProcess::ReceiveImage(const DecodeReply& reply, const DecodeRequest& request,
                                          std::chrono::steady_clock::time_point deadline) {
  const bool apart = RowsApart(reply);
  Expected<FiBitmap> image =
      AllocateForReply(reply, request, apart ? RowRoom::Apart : RowRoom::InImage);
  if (!image) {
    Abandon(false);  // what follows the reply can no longer be told apart
    return DecodedImage::Failed(DecodeFailure::DecoderStopped, image.error());
  }
  FIBITMAP* bitmap = image->get();
  DecodedImage decoded;
  decoded.bitmap = std::move(*image);
  decoded.documentPages = reply.pageCount;
  decoded.documentPixels = reply.totalPixels;
  PageMemory& memory = pageMemory_[request.slot % kPageMemorySlots];
  if (apart) {
    if (Status read = ReadRowsFrom(memory, reply, bitmap, decoded.rows); !read) {
      Abandon(false);
      return DecodedImage::Failed(DecodeFailure::DecoderStopped, read.error());
    }
    return decoded;
  }
  if (reply.inPageMemory != 0) {
    if (Status read = ReadImageFrom(memory, reply, bitmap); !read) {
      Abandon(false);
      return DecodedImage::Failed(DecodeFailure::DecoderStopped, read.error());
    }
    return decoded;
  }
  ReceiveOutcome outcome =
      ReceiveExactly(socket_, FreeImage_GetPalette(bitmap), PaletteBytes(reply), deadline);
  if (outcome == ReceiveOutcome::Received) {
    outcome = ReceiveExactly(socket_, FreeImage_GetBits(bitmap), reply.pixelBytes, deadline);
  }
  if (outcome != ReceiveOutcome::Received) {
    return DecodedImage::Failed(DecodeFailure::DecoderStopped,
                                Abandon(outcome == ReceiveOutcome::TimedOut));
  }
  return decoded;
}

// A decoder killed from outside (the out-of-memory killer, an operator) costs
// no page: the page is decoded once more in a fresh decoder, and so is a page
// sent ahead to a decoder killed meanwhile.
DecodedImage DecoderProcess::Decode(int fd, const DecodeRequest& request) {
  if (std::optional<DecodedImage> ahead = TakeAhead(fd, request)) {
    if (!ahead->endedFromOutside) return std::move(*ahead);
  }
  CollectAhead();
  DecodedImage decoded = DecodeNow(fd, request);
  if (decoded.endedFromOutside) decoded = DecodeNow(fd, request);
  return decoded;
}

DecodedImage DecoderProcess::DecodeNow(int fd, const DecodeRequest& request) {
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  if (Status sent = Send(fd, request); !sent) {
    return DecodedImage::Failed(DecodeFailure::DecoderStopped, sent.error());
  }
  return ReceiveDecoded(request, deadline);
}

DecodedImage DecoderProcess::ReceiveDecoded(const DecodeRequest& request,
                                            std::chrono::steady_clock::time_point deadline) {
  endedFromOutside_ = false;
  DecodedImage decoded = ReceiveAnswer(request, deadline);
  decoded.endedFromOutside = decoded.failure == DecodeFailure::DecoderStopped && endedFromOutside_;
  return decoded;
}

DecodedImage DecoderProcess::ReceiveAnswer(const DecodeRequest& request,
                                           std::chrono::steady_clock::time_point deadline) {
  const Expected<DecodeReply> reply = ReceiveReply(deadline);
  if (!reply) return DecodedImage::Failed(DecodeFailure::DecoderStopped, reply.error());
  switch (reply->status) {
    case DecodeStatus::Decoded:
      return ReceiveImage(*reply, request, deadline);
    case DecodeStatus::NotDecoded:
    case DecodeStatus::OverPixelLimit:
      return FailureOf(*reply, request.maxPixels);
  }
  Abandon(false);
  return DecodedImage::Failed(DecodeFailure::DecoderStopped,
                              "the decoder's reply is of no kind it sends");
}

void DecoderProcess::DecodeAhead(int fd, const DecodeRequest& request) {
  CollectAhead();
  ahead_.clear();
  const std::optional<FileState> file = StateOf(fd);
  if (!file || request.operation != DecodeOperation::LoadPage) return;
  // The time-out runs from now: the decoder starts on the file at once.
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  DecodeRequest sent = request;
  sent.slot = 0;
  if (Send(fd, sent)) ahead_.push_back(Ahead{sent, *file, deadline, std::nullopt});
}

void DecoderProcess::DecodeAhead(const Later& next, const Later& afterNext) {
  if (next.fd < 0) return;
  DropLost();
  if (ahead_.empty() || !Answers(ahead_.front(), next.fd, next.request)) {
    DecodeAhead(next.fd, next.request);
  }
  if (afterNext.fd >= 0 && ahead_.size() == 1) SendBehind(afterNext.fd, afterNext.request);
}

bool DecoderProcess::SendBehind(int fd, const DecodeRequest& request) {
  if (ahead_.size() != 1 || request.operation != DecodeOperation::LoadPage) return false;
  const std::optional<FileState> file = StateOf(fd);
  if (!file) return false;
  DecodeRequest sent = request;
  sent.slot = (ahead_.front().request.slot + 1) % kPageMemorySlots;
  // Its time-out starts again once the one before it is received.
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  if (!Send(fd, sent)) return false;
  ahead_.push_back(Ahead{sent, *file, deadline, std::nullopt});
  return true;
}

bool DecoderProcess::Answers(const Ahead& ahead, int fd, const DecodeRequest& request) {
  // A file replaced or written to since was decoded as it was then. (File
  // times have the kernel's tick as their grain: a rewrite to the same size
  // within one tick of the last one goes unseen, as it would while decoding.)
  const std::optional<FileState> file = StateOf(fd);
  return file && *file == ahead.file && SameRequest(request, ahead.request);
}

void DecoderProcess::DropLost() {
  // Lost with their decoder, they are decoded afresh when asked for.
  while (!ahead_.empty() && ahead_.front().lost && !ahead_.front().result) {
    ahead_.erase(ahead_.begin());
  }
}

void DecoderProcess::ReceiveAheadAt(std::size_t i) {
  DecodedImage result = ReceiveDecoded(ahead_[i].request, ahead_[i].deadline);
  ahead_[i].result = std::move(result);
  // The decoder turns to the request behind only now.
  if (i + 1 < ahead_.size() && !ahead_[i + 1].result && !ahead_[i + 1].lost) {
    ahead_[i + 1].deadline =
        std::max(ahead_[i + 1].deadline, std::chrono::steady_clock::now() + timeout_);
  }
}

std::optional<DecodedImage> DecoderProcess::TakeAhead(int fd, const DecodeRequest& request) {
  DropLost();
  if (ahead_.empty() || !Answers(ahead_.front(), fd, request)) return std::nullopt;
  if (!ahead_.front().result) ReceiveAheadAt(0);
  std::optional<DecodedImage> taken = std::move(ahead_.front().result);
  ahead_.erase(ahead_.begin());
  return taken;
}

void DecoderProcess::CollectAhead() {
  // By index: a decoder that fails on one marks those behind it lost.
  for (std::size_t i = 0; i < ahead_.size(); ++i) {
    if (!ahead_[i].result && !ahead_[i].lost) ReceiveAheadAt(i);
  }
}

int DecoderProcess::CountPages(int fd, const DecodeRequest& request) {
  CollectAhead();
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  if (!Send(fd, request)) return 0;
  const Expected<DecodeReply> reply = ReceiveReply(deadline);
  if (!reply || reply->status == DecodeStatus::NotDecoded) return 0;
  // Every page takes at least a byte of the file: a larger count would have
  // the program ask for pages that are not there, one by one.
  const std::optional<FileState> file = StateOf(fd);
  if (reply->status != DecodeStatus::Decoded || reply->pageCount < 0 || !file ||
      reply->pageCount > file->size) {
    Abandon(false);
    return 0;
  }
  return reply->pageCount;
}

Status DecoderProcess::ReceivePageFile(const DecodeReply& reply, std::uint32_t slot,
                                       std::string& file,
                                       std::chrono::steady_clock::time_point deadline) {
  file.resize(reply.fileBytes);
  if (reply.inPageMemory != 0) {
    const std::uint8_t* bytes = pageMemory_[slot % kPageMemorySlots].Readable(file.size());
    if (bytes == nullptr) {
      Abandon(false);
      return Status::Failure("the image decoder's page file cannot be read");
    }
    std::memcpy(file.data(), bytes, file.size());
    return Status::Ok();
  }
  const ReceiveOutcome outcome = ReceiveExactly(socket_, file.data(), file.size(), deadline);
  if (outcome != ReceiveOutcome::Received) {
    return Status::Failure(Abandon(outcome == ReceiveOutcome::TimedOut));
  }
  return Status::Ok();
}

// The survey of a TIFF whose first page was decoded ahead, unchanged since:
// the decoder counted its pages then.
std::optional<DocumentAnswer> DecoderProcess::SurveyedAhead(int fd, const DecodeRequest& request) {
  if (request.operation != DecodeOperation::SurveyPages || ahead_.empty() ||
      !ahead_.front().result) {
    return std::nullopt;
  }
  const Ahead& ahead = ahead_.front();
  const DecodedImage& decoded = *ahead.result;
  if (decoded.documentPixels == 0 || ahead.request.format != request.format ||
      ahead.request.page != 0) {
    return std::nullopt;
  }
  const std::optional<FileState> file = StateOf(fd);
  if (!file || !(*file == ahead.file)) return std::nullopt;
  DocumentAnswer answer{SurveyReply(decoded.documentPages, decoded.documentPixels), {}};
  answer.reply.answers = DecodeOperation::SurveyPages;
  return answer;
}

Expected<DocumentAnswer> DecoderProcess::AskAboutDocument(int fd, const DecodeRequest& request) {
  // The page ahead of the others may answer a survey; those behind it are
  // left to the decoder.
  if (!ahead_.empty() && !ahead_.front().result && !ahead_.front().lost) ReceiveAheadAt(0);
  if (std::optional<DocumentAnswer> known = SurveyedAhead(fd, request)) return std::move(*known);
  CollectAhead();
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  if (Status sent = Send(fd, request); !sent) {
    return Expected<DocumentAnswer>::Failure(sent.error());
  }
  const Expected<DecodeReply> reply = ReceiveReply(deadline);
  if (!reply) return Expected<DocumentAnswer>::Failure(reply.error());
  const Status sound = request.operation == DecodeOperation::SurveyPages
                           ? CheckSurveyReply(*reply, request)
                           : CheckPageFileReply(*reply, request);
  if (!sound) {
    Abandon(false);  // what follows the reply can no longer be told apart
    return Expected<DocumentAnswer>::Failure(sound.error());
  }
  DocumentAnswer answer{*reply, {}};
  if (request.operation == DecodeOperation::PageAsFile && reply->status == DecodeStatus::Decoded) {
    if (Status received = ReceivePageFile(*reply, request.slot, answer.file, deadline); !received) {
      return Expected<DocumentAnswer>::Failure(received.error());
    }
  }
  return answer;
}

}  // namespace markwise
