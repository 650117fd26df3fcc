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
#include "controller/reply_rule.h"
#include "controller/requests.h"

namespace controller {

class TLink;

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
