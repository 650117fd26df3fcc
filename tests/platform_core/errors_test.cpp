/*
 * Checks error codes that calls leave behind and the texts made from them. The last error is a
 * value per thread, so each test sets or triggers it and reads it back on the same thread. The
 * message test then turns such codes into text, first in a caller's buffer and then in an
 * allocated one.
 */
#include "platform/core/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "platform/core/synch.h"

namespace {

TEST(LastError, IsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  // Starts at 1, a value the thread must overwrite, so the zero checked below can only come from a
  // new thread's own fresh last error.
  DWORD seen = 1;
  std::thread([&] {
    seen = GetLastError();
    SetLastError(ERROR_INVALID_HANDLE);
  }).join();
  EXPECT_EQ(seen, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(LastError, ErrnoTranslation) {
  struct Case {
    int Errno;
    DWORD Expected;
  } cases[] = {{ENOENT, ERROR_FILE_NOT_FOUND}, {ENOTDIR, ERROR_PATH_NOT_FOUND}, {EACCES, ERROR_ACCESS_DENIED},
               {EBADF, ERROR_INVALID_HANDLE},  {ENOMEM, ERROR_NOT_ENOUGH_MEMORY}, {EINVAL, ERROR_INVALID_PARAMETER},
               {EEXIST, ERROR_ALREADY_EXISTS}, {ENOSPC, ERROR_DISK_FULL},         {ENODEV, ERROR_DEVICE_NOT_CONNECTED},
               {0, ERROR_SUCCESS}};
  for (const auto& c : cases) EXPECT_EQ(ErrnoToError(c.Errno), c.Expected) << c.Errno;
}

TEST(FormatMessage, SystemTextsAndBufferRules) {
  char buffer[256];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, buffer, 256, nullptr);
  EXPECT_EQ(std::string(buffer), "Не удается найти указанный файл.\r\n");
  EXPECT_EQ(length, std::strlen(buffer));

  // Too small a buffer fails instead of cutting the text.
  SetLastError(0);
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, buffer, 10, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  // An unknown code has no text.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x7FFF1234, 0, buffer, 256, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);

  char* allocated = nullptr;
  // With the allocate flag the buffer argument is really the address of a pointer, hence the cast.
  // The call stores its own block there, which the caller must release with LocalFree.
  length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, ERROR_ACCESS_DENIED, 0,
                          reinterpret_cast<LPSTR>(&allocated), 0, nullptr);
  ASSERT_NE(allocated, nullptr);
  EXPECT_EQ(std::string(allocated, length), "Отказано в доступе.\r\n");
  LocalFree(allocated);
}

}  // namespace
