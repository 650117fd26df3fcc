#pragma once
// The parts a link (link.h) holds beside the rule that matches replies to requests (reply_rule.h):
// the feature-report transport (the Selka, the bootloader, the radio modem), the input-report
// transport (the Morvin), and what the link shares with them: the poll grid and the claims. To
// change how one kind of device answers, read its transport; what both share is the rule's. A
// transport knows its own wire; it is handed the rule and the poll grid (the feature transport also
// the claims and the current device) when it is made, the request and reply buffers with each call,
// and reaches nothing else of the link.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "controller/hid_controller.h"
#include "controller/reply_rule.h"
#include "controller/requests.h"

namespace controller {

// The grid replies are polled on (the poll that was due last, on both clocks) and when the newest
// reply was due, for TLink::PauseAfterReply (invalid after a wait that got no reply). Kept by the
// link, used under its exchange lock.
struct TPollGrid {
  bool Valid = false;
  uint32_t Tick = 0;
  std::chrono::steady_clock::time_point Point;
  bool ReplyDueValid = false;
  uint32_t ReplyDueTick = 0;
  std::chrono::steady_clock::time_point ReplyDue;
  // The newest reply was due now (an input report: not polled).
  void ReplyDueNow();
};

// Polls on a grid of PollIntervalMs that runs on from one wait to the next (see link.cpp).
class TPollPacer {
public:
  explicit TPollPacer(TPollGrid& Grid);
  void Wait();
  // Notes the time the latest poll was due (the start of the wait for the first poll) as the
  // newest reply's, for TLink::PauseAfterReply.
  void NoteReplyDue() const;

private:
  TPollGrid& FGrid;
  uint32_t FNextTick, FDueTick;
  std::chrono::steady_clock::time_point FNext, FDue;
};

// Claims so far, and the claim the newest request was sent in (used under the exchange lock): a
// reply is awaited only from the device the request went to, under the claim it was sent in.
struct TClaims {
  std::atomic<uint64_t> Count{0};
  uint64_t Sent = 0;
  // Whether no other device was claimed since the newest request was sent.
  bool Holds() const { return Count.load() == Sent; }
};

// Feature reports (the Selka, the bootloader, the radio modem): a request is a feature report
// set, its reply the feature report the device shows once it is ready, polled. What the device
// showed before the request is what a reply must differ from; where the reply may equal it, a
// clearing request goes first (see ClearingRequest). Used under the link's exchange lock.
class TFeatureTransport {
public:
  // Current: the link's current device (polled by the waits), Claims: the link's claims.
  TFeatureTransport(TReplyRule& Rule, TPollGrid& Grid, const TClaims& Claims, const std::atomic<THidDevice*>& Current)
      : FRule(Rule), FGrid(Grid), FClaims(Claims), FCurrent(Current) {}
  // A device was claimed: what the link learnt of the one before does not carry over.
  void Claimed() { FClearingDevice = nullptr; }
  // Sends Request (Length bytes) to D, after a clearing request where the shown report could pass
  // for its reply; false when a send failed.
  bool Send(THidDevice& D, const uint8_t* Request, uint32_t Length);
  // Polls until a reply to Command is taken into Reply (true), Timeout ticks after Start or another
  // claim.
  bool Wait(int Command, uint32_t Start, uint32_t Timeout, uint8_t* Reply);
  // Reads the current device's feature report into Reply; false for none or one cut short.
  bool Poll(uint8_t* Reply);
  // How many times in a row the newest request was sent before without its wait taking a reply.
  int SilentRepeats() const { return FSilentRepeats; }
  // The newest request's reply would not show were it equal to the report shown before the send:
  // that report could pass for it and the clearing request sent first got no answer.
  bool ReplyMayHide() const { return FReplyMayHide; }
  // How many clearing requests the devices answered.
  uint64_t ClearingsAnswered() const { return FClearingsAnswered; }

private:
  void NoteReportAfterSend(THidDevice& D, const uint8_t* Report, const uint8_t* Before, uint32_t BeforeLength);
  bool MayPassFor(const uint8_t* Report, TReplyKey K, int SilentRepeats, bool AfterReply) const;
  bool ClearShownReport(THidDevice& D, uint32_t Length, const uint8_t* Request, TReplyKey K, int SilentRepeats,
                        bool AfterReply);

  TReplyRule& FRule;
  TPollGrid& FGrid;
  const TClaims& FClaims;
  const std::atomic<THidDevice*>& FCurrent;
  // The report a wait examined last (a feature report seen again is the same report still shown).
  uint8_t FExamined[LinkBufferSize] = {};
  uint32_t FExaminedLength = 0;
  // The feature report the device showed last before the newest request (see Send).
  uint8_t FShown[LinkBufferSize] = {};
  uint32_t FShownLength = 0;  // 0: none could be read, no reply can be told fresh
  // A device seen to clear its report when it takes a request (it shows a report that answers
  // no command until the reply is ready). Its matching report after a send is the reply, so it
  // needs no clearing requests. Forgotten when another device is claimed.
  std::atomic<THidDevice*> FClearingDevice{nullptr};
  // The newest send went to such a device: Wait takes the first matching report.
  bool FSentToClearingDevice = false;
  bool FReplyMayHide = false;       // see ReplyMayHide
  uint64_t FClearingsAnswered = 0;  // see ClearingsAnswered
  // The feature request sent last, and the claim it went out in: a request sent again (a retry,
  // a poll) may get the very reply the device shows already.
  uint8_t FLastRequest[LinkBufferSize] = {};
  uint32_t FLastRequestLength = 0;
  uint64_t FLastRequestClaim = 0;
  // Whether a wait took a reply since the newest feature request, and how many times in a row
  // that request was sent before without its wait taking one.
  bool FLastWaitTook = false;
  int FSilentRepeats = 0;
};

// Input reports (the Morvin): a request is an output report, its reply an input report that the
// device's read thread hands to the link (Queue) and that waits in a queue until a wait takes
// it, so a reply that comes before the wait starts is not lost. What is queued before a request
// is never taken for its reply.
class TInputTransport {
public:
  // Claims: the link's claims (a wait ends once another is made).
  TInputTransport(TReplyRule& Rule, TPollGrid& Grid, const TClaims& Claims) : FRule(Rule), FGrid(Grid), FClaims(Claims) {}
  // Another device was claimed.
  void NewClaim();
  // The link let go of its device: a wait in progress looks at the claims again at once.
  void Wake();
  // An input report (without its ID) from the device's read thread.
  void Queue(const uint8_t* Data, uint16_t Size);
  uint64_t Queued() const { return FQueued.load(); }
  // Writes Request (Length bytes) to D, after the reports queued before it are booked and, where
  // needed, a clearing request; false when the write failed.
  bool Send(THidDevice& D, const uint8_t* Request, uint32_t Length);
  // Waits until a reply to Command is taken into Reply (true), Timeout ticks after Start.
  bool Wait(int Command, uint32_t Start, uint32_t Timeout, uint8_t* Reply);

private:
  std::vector<uint8_t> Pop(bool& Again);
  bool Await(std::unique_lock<std::mutex>& G, uint32_t Start, uint32_t Timeout,
             std::chrono::steady_clock::time_point Deadline);
  void Settle(THidDevice& D, const uint8_t* Request, uint32_t Length);

  TReplyRule& FRule;
  TPollGrid& FGrid;
  const TClaims& FClaims;
  std::mutex FLock;
  std::condition_variable FReady;
  std::deque<std::vector<uint8_t>> FQueue;
  std::atomic<uint64_t> FQueued{0};
  // The input report examined last: one that comes again byte for byte may be the device sending
  // its previous report again instead of the reply. It is not taken; the request, when sent again,
  // first gets a reading request of another key, so that the reply, should it truly equal the
  // report before, is no longer equal to the previous report.
  std::vector<uint8_t> FLastInput;
  bool FRepeatSkipped = false;
  // The request sent before the newest, and whether its wait took a reply.
  std::vector<uint8_t> FPrevRequest;
  bool FPrevTook = false;
  // The length of the device's input reports without the ID: a shorter one was cut short.
  size_t FInputLength = 0;
  // Since the claim: the reports queued before it (not counted) and the requests written that owe
  // a reply. A wire that does not repeat delivers at most one report per such request.
  uint64_t FQueuedAtClaim = 0, FAsked = 0;
  void NoteDeliveries();
};

}  // namespace controller
