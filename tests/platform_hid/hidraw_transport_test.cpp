// The hidraw backend's report transport on a packet socket standing in for the device
// node: output reports written whole, input reports with the report-ID byte put in front,
// waking a waiting reader, and a vanished device.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/hid/hid_internal.h"

namespace {
struct TNode {
  int Device = -1;
  HIDHANDLE H = nullptr;
  explicit TNode(bool UsesIds) {
    int Fd[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, Fd), 0);
    Device = Fd[1];
    H = new THidHandle;
    H->ReadWrite = true;
    H->Fd = Fd[0];
    H->WakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    H->UsesReportIds = UsesIds;
  }
  ~TNode() {
    if (Device >= 0) ::close(Device);
    hidraw::Close(H);
  }
};
}  // namespace

TEST(HidrawTransport, OutputReportsAreWrittenWhole) {
  TNode N(false);
  uint8_t Out[65] = {0, 3, 42, 18, 1, 2};
  DWORD Written = 0;
  ASSERT_TRUE(hidraw::WriteOutput(N.H, Out, sizeof Out, &Written));
  EXPECT_EQ(Written, 65u);
  uint8_t Seen[128];
  ASSERT_EQ(::read(N.Device, Seen, sizeof Seen), 65);
  EXPECT_EQ(Seen[5], 2);
}

TEST(HidrawTransport, InputReportsGetTheirIdByte) {
  struct TCase { bool UsesIds; std::vector<uint8_t> Sent; std::vector<uint8_t> Got; };
  const TCase Cases[] = {
      {false, {7, 8, 9}, {0, 7, 8, 9}},  // no report IDs: the 0 ID is put in front
      {true, {2, 8, 9}, {2, 8, 9}},      // the device's own ID stays
  };
  for (const auto& C : Cases) {
    TNode N(C.UsesIds);
    ASSERT_EQ(::write(N.Device, C.Sent.data(), C.Sent.size()), ssize_t(C.Sent.size()));
    uint8_t In[65] = {};
    int Got = hidraw::ReadInput(N.H, In, sizeof In, 1000);
    ASSERT_EQ(Got, int(C.Got.size()));
    EXPECT_EQ(std::vector<uint8_t>(In, In + Got), C.Got);
    EXPECT_EQ(hidraw::ReadInput(N.H, In, sizeof In, 5), 0);  // nothing more
  }
}

TEST(HidrawTransport, CancelWakesTheReaderAndAVanishedDeviceIsAnError) {
  TNode N(false);
  uint8_t In[65];
  std::thread Waker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    hidraw::CancelRead(N.H);
  });
  auto T0 = std::chrono::steady_clock::now();
  EXPECT_EQ(hidraw::ReadInput(N.H, In, sizeof In, 10000), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - T0, std::chrono::seconds(2));
  Waker.join();
  ::close(N.Device);
  N.Device = -1;
  EXPECT_EQ(hidraw::ReadInput(N.H, In, sizeof In, 1000), -1);
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
}
