#pragma once
// Exceptions and the SysUtils-style helpers of the class library.
#include <stdexcept>
#include <string>

namespace classlib {}

// Base of every exception the class library and the program raise.
class Exception : public std::exception {
public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  const std::string& Message() const noexcept { return FMessage; }
  void SetMessage(std::string message) { FMessage = std::move(message); }
  const char* what() const noexcept override { return FMessage.c_str(); }

private:
  std::string FMessage;
};

#define ORVALIN_EXCEPTION(Name, Base) \
  class Name : public Base {          \
  public:                             \
    using Base::Base;                 \
  }

ORVALIN_EXCEPTION(EAbort, Exception);
ORVALIN_EXCEPTION(EConvertError, Exception);
ORVALIN_EXCEPTION(EInOutError, Exception);
ORVALIN_EXCEPTION(EOutOfMemory, Exception);
ORVALIN_EXCEPTION(EIntError, Exception);
ORVALIN_EXCEPTION(EDivByZero, EIntError);
ORVALIN_EXCEPTION(ERangeError, EIntError);
ORVALIN_EXCEPTION(EMathError, Exception);
ORVALIN_EXCEPTION(EZeroDivide, EMathError);
ORVALIN_EXCEPTION(EInvalidOp, EMathError);
ORVALIN_EXCEPTION(EOverflow, EMathError);
ORVALIN_EXCEPTION(EInvalidCast, Exception);
ORVALIN_EXCEPTION(EInvalidPointer, Exception);
ORVALIN_EXCEPTION(EAccessViolation, Exception);
ORVALIN_EXCEPTION(EVariantError, Exception);
ORVALIN_EXCEPTION(EStreamError, Exception);
ORVALIN_EXCEPTION(EFileStreamError, EStreamError);
ORVALIN_EXCEPTION(EFCreateError, EFileStreamError);
ORVALIN_EXCEPTION(EFOpenError, EFileStreamError);
ORVALIN_EXCEPTION(EReadError, EStreamError);
ORVALIN_EXCEPTION(EWriteError, EStreamError);
ORVALIN_EXCEPTION(EListError, Exception);
ORVALIN_EXCEPTION(EStringListError, Exception);
ORVALIN_EXCEPTION(EComponentError, Exception);
ORVALIN_EXCEPTION(EIniFileException, Exception);
ORVALIN_EXCEPTION(EInvalidGraphic, Exception);
ORVALIN_EXCEPTION(EInvalidGraphicOperation, Exception);
ORVALIN_EXCEPTION(EOSError, Exception);
ORVALIN_EXCEPTION(EThread, Exception);
ORVALIN_EXCEPTION(EInvalidOperation, Exception);
ORVALIN_EXCEPTION(EPrinter, Exception);
