#pragma once
// The parts a link (link.h) holds, one for each concern of its exchange: the rule that matches
// replies to requests as kept between requests, the feature-report transport (the Selka, the
// bootloader, the radio modem) and the input-report transport (the Morvin). To change how one
// kind of device answers, read its transport; what both share is the rule's.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "controller/hid_controller.h"
#include "controller/reply_ledger.h"
#include "controller/requests.h"

namespace controller {

class TLink;

// The rule's state between requests (see the controller README): the ledger of owed requests and
// known answers, what the newest wait took, and how late the wire's replies come. Used under the
// link's exchange lock.
struct TReplyRule {
  // The ledger, for the claim it was kept in.
  TReplyLedger Ledger;
  // The verdict on the newest report of the newest request's command (for logs and tests).
  TReplyLedger::TVerdict Verdict;
  // The wire the newest request went out on, as its transport tells: queued (input reports: every
  // report comes, in order, late ones behind newer ones) or shown (feature reports: only the newest
  // shows, and one equal to the report before it does not show at all).
  void SetWire(bool QueuedWire) { Ledger.SetQueued(QueuedWire); }
  bool Queued() const { return Ledger.Queued(); }
  uint64_t LedgerClaim = 0;
  // How many replies of other requests may still come that the newest reply taken could be
  // (0: it is proven the answer), see TLink::Transact.
  int Doubt = 0;
  // The reports of this send booked as late replies of other requests: seen again (a feature
  // report stays shown; the erase is waited for more than once) they are not booked twice.
  std::vector<std::vector<uint8_t>> Booked;
  // The newest request as sent (report length bytes), and its length.
  std::vector<uint8_t> SentRequest;
  uint32_t SentLength = 0;
  // The length of the newest reply taken.
  size_t TakenLength = 0;
  // A reply is being confirmed (see TLink::Transact): each read of it again is preceded by a
  // reading request of another key, so that its reply is seen anew however equal to the one before.
  bool Confirming = false;
  // This claim's wire was seen to repeat reports (more delivered than requests sent that owe a
  // reply: a stack that sends reports twice, or its previous report again). Only then is a report
  // equal to the answer of a request answered lately distrusted as a copy and held (see
  // TInputTransport::Wait); a wire that never repeated pays nothing for it. Kept for the claim.
  bool WireRepeats = false;
  // A wait on this claim's queued wire gave up: its reply may still come, behind a newer request's,
  // where it stands as a copy does. Kept for the claim.
  bool WireMissed = false;
  // Whether a report equal to a recent answer may be one that is not the newest request's own.
  bool MayBeCopy() const { return WireRepeats || WireMissed; }
  void NoteDeliveries(uint64_t Delivered, uint64_t Asked) {
    if (Delivered > Asked) WireRepeats = true;
    Ledger.SetRepeats(WireRepeats);
  }
  // The last two replies taken were equal byte for byte (answers to different requests): the
  // next may be equal too, so the shown report is cleared before it is asked.
  std::vector<uint8_t> LastTaken;
  bool EqualRun = false;
  // Sends of the newest reply's request whose replies may have come unseen (see TLink::TakeReply).
  int Unseen = 0;
  // Input reports with the newest request's command that came since it was first sent (and sent
  // again) and were neither taken nor booked to another request: the late replies of its sends
  // whose waits gave up are among them. Those equal to its answer, once known, are owed no more.
  std::vector<std::vector<uint8_t>> Unclaimed;
  // How late the wire's replies come (see NoteRoundTrip): smoothed round trip and its mean
  // deviation in link ticks (Srtt < 0: none measured since the claim). A wait lasts at least
  // their RetryTimeout. When the newest request went out, and whether it was owed already.
  double Srtt = -1, RttVar = 0;
  int Backoff = 1;
  uint32_t SentTick = 0;
  bool TimeFirstSend = false;

  // Another device was claimed: nothing it owed will come from the next.
  void NewClaim(uint64_t Claim);
  bool IsBooked(const uint8_t* Report, size_t Length) const;
  // Keeps an input report of the newest request's command among the unclaimed ones.
  void KeepUnclaimed(const std::vector<uint8_t>& Report);
  int UnclaimedEqual(const uint8_t* Report, size_t Length) const;
  void NoteRoundTrip(uint32_t Ticks);
  void NoteNoReply();
  uint32_t RetryTimeout() const;
};

// Feature reports (the Selka, the bootloader, the radio modem): a request is a feature report
// set, its reply the feature report the device shows once it is ready, polled. What the device
// showed before the request is what a reply must differ from; where the reply may equal it, a
// clearing request goes first (see ClearingRequest). Used under the link's exchange lock.
class TFeatureTransport {
public:
  explicit TFeatureTransport(TLink& Link) : FLink(Link) {}
  // A device was claimed: what the link learnt of the one before does not carry over.
  void Claimed() { FClearingDevice = nullptr; }
  // Sends the link's request buffer (Length bytes) to D, after a clearing request where the shown
  // report could pass for its reply; false when a send failed.
  bool Send(THidDevice& D, uint32_t Length);
  // Polls until a reply to Command is taken (true), Timeout ticks after Start or another claim.
  bool Wait(int Command, uint32_t Start, uint32_t Timeout);
  // How many times in a row the newest request was sent before without its wait taking a reply.
  int SilentRepeats() const { return FSilentRepeats; }

private:
  void NoteReportAfterSend(THidDevice& D, const uint8_t* Report, const uint8_t* Before, uint32_t BeforeLength);
  bool MayPassFor(const uint8_t* Report, TReplyKey K, int SilentRepeats, bool AfterReply) const;
  bool ClearShownReport(THidDevice& D, uint32_t Length, const uint8_t* Request, TReplyKey K, int SilentRepeats,
                        bool AfterReply);

  TLink& FLink;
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
  explicit TInputTransport(TLink& Link) : FLink(Link) {}
  // Another device was claimed.
  void NewClaim();
  // An input report (without its ID) from the device's read thread.
  void Queue(const uint8_t* Data, uint16_t Size);
  uint64_t Queued() const { return FQueued.load(); }
  // Writes the link's request buffer (Length bytes) to D, after the reports queued before it are
  // booked and, where needed, a clearing request; false when the write failed.
  bool Send(THidDevice& D, uint32_t Length);
  // Waits until a reply to Command is taken (true), Timeout ticks after Start.
  bool Wait(int Command, uint32_t Start, uint32_t Timeout);

private:
  std::vector<uint8_t> Pop(bool& Again);
  bool Await(std::unique_lock<std::mutex>& G, uint32_t Start, uint32_t Timeout,
             std::chrono::steady_clock::time_point Deadline);
  void Settle(THidDevice& D, uint32_t Length);

  TLink& FLink;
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
