// The hidraw backend against a device emulated by umockdev: listing through libudev, the
// product string, ids and report lengths from sysfs.
// Runs under umockdev-wrapper; skipped elsewhere.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "platform/hid/hid.h"
// After our own headers: glib defines TRUE and FALSE as macros.
#include <umockdev.h>

namespace {
uint8_t kDescriptor[] = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00,
                               0x75, 0x08, 0x95, 0x40, 0x09, 0x01, 0x81, 0x02, 0x95, 0x40, 0x09, 0x01,
                               0x91, 0x02, 0x95, 0x40, 0x09, 0x01, 0xB1, 0x02, 0xC0};

class HidrawUmockdev : public ::testing::Test {
protected:
  void SetUp() override {
    Bed = umockdev_testbed_new();
    if (!umockdev_in_mock_environment()) GTEST_SKIP() << "needs umockdev-wrapper";
    HidUseVirtualBackend(false);
    char* Usb = umockdev_testbed_add_device(Bed, "usb", "1-1", nullptr, "idVendor", "1209", "idProduct",
                                            "7004", "product", "Quelmar", "bcdDevice", "0102", nullptr,
                                            "DEVTYPE", "usb_device", nullptr);
    char* Hid = umockdev_testbed_add_device(Bed, "hid", "0003:1209:7004.0001", Usb, nullptr, "HID_ID",
                                            "0003:00001209:00007004", "HID_NAME", "Maker Quelmar", nullptr);
    umockdev_testbed_set_attribute_binary(Bed, Hid, "report_descriptor", kDescriptor, sizeof kDescriptor);
    Raw = umockdev_testbed_add_device(Bed, "hidraw", "hidraw0", Hid, "dev", "241:0", nullptr, "DEVNAME", "/dev/hidraw0", nullptr);
    g_free(Usb);
    g_free(Hid);
  }
  void TearDown() override {
    if (Bed) g_object_unref(Bed);
    g_free(Raw);
  }
  UMockdevTestbed* Bed = nullptr;
  char* Raw = nullptr;
};

TEST_F(HidrawUmockdev, ListsNamesAndMeasuresTheDevice) {
  auto List = HidListInterfaces();
  ASSERT_EQ(List.size(), 1u);
  EXPECT_EQ(List[0].DevicePath, "/dev/hidraw0");
  EXPECT_EQ(HidListInterfaces()[0].InstanceNumber, List[0].InstanceNumber);  // stable
  // umockdev emulates no hidraw node, so the read/write open fails cleanly; the
  // identification handle still names and measures the device from sysfs.
  EXPECT_EQ(HidOpenDevice(List[0].DevicePath, true), nullptr);
  EXPECT_NE(GetLastError(), ERROR_SUCCESS);
  HIDHANDLE H = HidOpenDevice(List[0].DevicePath, false);
  ASSERT_NE(H, nullptr) << GetLastError();
  EXPECT_FALSE(HidHasReadWriteAccess(H));
  char16_t Name[64] = {};
  ASSERT_TRUE(HidD_GetProductString(H, Name, sizeof Name));
  EXPECT_EQ(std::u16string(Name), u"Quelmar");  // the USB product string, not HID_NAME
  HIDD_ATTRIBUTES A;
  ASSERT_TRUE(HidD_GetAttributes(H, &A));
  EXPECT_EQ(A.VendorID, 0x1209);
  EXPECT_EQ(A.ProductID, 0x7004);
  EXPECT_EQ(A.VersionNumber, 0x0102);
  HIDP_CAPS Caps;
  ASSERT_TRUE(HidP_GetCaps(H, &Caps));
  EXPECT_EQ(Caps.InputReportByteLength, 65);
  EXPECT_EQ(Caps.OutputReportByteLength, 65);
  EXPECT_EQ(Caps.FeatureReportByteLength, 65);
  uint8_t Report[65] = {};
  EXPECT_FALSE(HidD_GetFeature(H, Report, sizeof Report));  // no access: refused, no crash
  HidCloseDevice(H);
}

TEST_F(HidrawUmockdev, RemovedDeviceIsNoLongerListed) {
  umockdev_testbed_remove_device(Bed, Raw);
  EXPECT_TRUE(HidListInterfaces().empty());
  EXPECT_EQ(HidOpenDevice("/dev/hidraw0", false), nullptr);
}

}  // namespace
