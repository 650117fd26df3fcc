// Report descriptor parsing and the virtual backend's device semantics.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/hid/virtual_hid.h"

namespace {
// A vendor page device: input, output and feature reports of Count bytes each.
std::vector<uint8_t> Descriptor(uint8_t In, uint8_t Out, uint8_t Feature, bool WithId) {
  std::vector<uint8_t> D = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01};
  // The ID goes ahead of the three report sections, so it applies to all of them.
  if (WithId) D.insert(D.end(), {0x85, 0x02});
  D.insert(D.end(), {0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08});
  D.insert(D.end(), {0x95, In, 0x09, 0x01, 0x81, 0x02});
  D.insert(D.end(), {0x95, Out, 0x09, 0x01, 0x91, 0x02});
  D.insert(D.end(), {0x95, Feature, 0x09, 0x01, 0xB1, 0x02});
  D.push_back(0xC0);
  return D;
}

// Lengths include one byte for the ID whether or not the device uses IDs: 64 data bytes give 65,
// and 8 give 9. A report type without data stays at 0 rather than 1, and an empty descriptor
// parses successfully with all lengths 0.
TEST(HidDescriptor, ReportLengthsCountTheIdByte) {
  struct TCase { std::vector<uint8_t> D; bool Ok; USHORT In, Out, Feature; bool Ids; };
  std::vector<uint8_t> Truncated = Descriptor(64, 64, 64, false);
  // Drops the closing byte and the two-byte item before it, which leaves the end on an item
  // boundary for the byte added next.
  Truncated.resize(Truncated.size() - 3);
  Truncated.push_back(0x27);  // a 4-byte item cut short
  const TCase Cases[] = {
      {Descriptor(64, 64, 64, false), true, 65, 65, 65, false},
      {Descriptor(8, 2, 0, true), true, 9, 3, 0, true},
      {Truncated, false, 0, 0, 0, false},
      {{}, true, 0, 0, 0, false},
  };
  for (const auto& C : Cases) {
    HIDP_CAPS Caps;
    bool Ids = false;
    EXPECT_EQ(HidParseReportDescriptor(C.D.data(), C.D.size(), Caps, Ids), C.Ok);
    // After a failed parse the output values are not checked.
    if (!C.Ok) continue;
    EXPECT_EQ(Caps.InputReportByteLength, C.In);
    EXPECT_EQ(Caps.OutputReportByteLength, C.Out);
    EXPECT_EQ(Caps.FeatureReportByteLength, C.Feature);
    EXPECT_EQ(Ids, C.Ids);
  }
  HIDP_CAPS Caps;
  bool Ids;
  auto D = Descriptor(64, 64, 64, false);
  HidParseReportDescriptor(D.data(), D.size(), Caps, Ids);
  // The page is stored low byte first: 0x00, 0xFF reads as 0xFF00.
  EXPECT_EQ(Caps.UsagePage, 0xFF00);
  EXPECT_EQ(Caps.Usage, 1);
}

// A loopback device: a feature report set is the one handed back by the next get, and an output
// report returns as an input report. The lengths of 9 are the ID byte plus 8 data bytes.
struct TEcho : TVirtualHidDevice {
  TEcho() : TVirtualHidDevice(u"Echo", 0x1209, 0x0001, 9, 9, 9) {}
  std::vector<uint8_t> Last;
  bool OnSetFeature(const uint8_t* B, size_t L) override {
    Last.assign(B, B + L);
    return true;
  }
  bool OnGetFeature(uint8_t* B, size_t L) override {
    // Copies as many bytes as were last set, which relies on feature reports having one fixed
    // length. Before the first set it leaves the buffer untouched.
    std::copy(Last.begin(), Last.end(), B);
    return true;
  }
  bool OnWriteOutput(const uint8_t* B, size_t L) override {
    PushInputReport(std::vector<uint8_t>(B, B + L));
    return true;
  }
};

class VirtualHid : public ::testing::Test {
protected:
  void SetUp() override { HidUseVirtualBackend(true); }
  // Plugged devices outlive a test body, and one left behind would show up in the next test's
  // list.
  void TearDown() override {
    VirtualHidReset();
    HidSetChangeListener(nullptr);
  }
};

TEST_F(VirtualHid, ListOpenExchangeAndUnplug) {
  int Changes = 0;
  HidSetChangeListener([&] { ++Changes; });
  auto D = std::make_shared<TEcho>();
  VirtualHidPlug(D);
  // The count is read straight after plugging, so the listener has to run before VirtualHidPlug
  // returns.
  EXPECT_EQ(Changes, 1);
  auto List = HidListInterfaces();
  ASSERT_EQ(List.size(), 1u);
  HIDHANDLE H = HidOpenDevice(List[0].DevicePath, true);
  ASSERT_NE(H, nullptr);
  char16_t Name[3];
  // The size is in bytes: 6 bytes hold two characters and the terminator.
  ASSERT_TRUE(HidD_GetProductString(H, Name, sizeof Name));
  EXPECT_EQ(std::u16string(Name), u"Ec");  // cut to the buffer, zero-terminated
  HIDD_ATTRIBUTES A;
  A.Size = 12;
  ASSERT_TRUE(HidD_GetAttributes(H, &A));
  EXPECT_EQ(A.VendorID, 0x1209);
  uint8_t Report[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_FALSE(HidD_SetFeature(H, Report, 8));  // wrong length
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  ASSERT_TRUE(HidD_SetFeature(H, Report, 9));
  uint8_t Back[9] = {};
  ASSERT_TRUE(HidD_GetFeature(H, Back, 9));
  EXPECT_EQ(std::vector<uint8_t>(Back, Back + 9), std::vector<uint8_t>(Report, Report + 9));
  DWORD Written = 0;
  ASSERT_TRUE(HidWriteOutputReport(H, Report, 9, &Written));
  uint8_t In[9] = {};
  // The output report written above is already queued as input, so this read need not wait.
  EXPECT_EQ(HidReadInputReport(H, In, 9, 100), 9);
  EXPECT_EQ(In[8], 8);
  // The handle outlives the device: calls on it now fail, a read gives -1 instead of the 0 of a
  // time-out, and it still has to be closed.
  VirtualHidUnplug(D);
  EXPECT_EQ(Changes, 2);
  EXPECT_FALSE(HidD_GetFeature(H, Back, 9));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_EQ(HidReadInputReport(H, In, 9, 1000), -1);
  HidCloseDevice(H);
  EXPECT_TRUE(HidListInterfaces().empty());
}

TEST_F(VirtualHid, ReadWaitsEndsOnCancelAndIdentifyOnlyHandlesCannotTalk) {
  auto D = std::make_shared<TEcho>();
  // Refuses opening for reading and writing, while opening for identification alone still works.
  D->AllowReadWrite = false;
  VirtualHidPlug(D);
  std::string Path = HidListInterfaces().at(0).DevicePath;
  EXPECT_EQ(HidOpenDevice(Path, true), nullptr);
  HIDHANDLE Id = HidOpenDevice(Path, false);
  ASSERT_NE(Id, nullptr);
  EXPECT_FALSE(HidHasReadWriteAccess(Id));
  uint8_t B[9] = {};
  EXPECT_FALSE(HidD_SetFeature(Id, B, 9));
  HidCloseDevice(Id);
  // The new setting is tried on a freshly opened handle.
  D->AllowReadWrite = true;
  HIDHANDLE H = HidOpenDevice(Path, true);
  EXPECT_EQ(HidReadInputReport(H, B, 9, 20), 0);  // nothing within the time-out
  std::thread Cancel([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    HidCancelRead(H);
  });
  auto T0 = std::chrono::steady_clock::now();
  // A cancelled read returns 0 just as a time-out does, so only the elapsed time tells them apart:
  // under 2 seconds instead of the full 10.
  EXPECT_EQ(HidReadInputReport(H, B, 9, 10000), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - T0, std::chrono::seconds(2));
  // The thread uses H, so it must finish before the handle is closed.
  Cancel.join();
  HidCloseDevice(H);
}

}  // namespace
