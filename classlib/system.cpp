/*
 * Turns reals into Int64 with a range check, and gives objects their run-time identity. The
 * rounding functions first make the value whole and then share one check, so a value is judged
 * after rounding. The root constructor and destructor report to a process-wide observer kept in an
 * atomic pointer, which each of them reads once.
 */
#include "classlib/system.h"

#include <cxxabi.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "classlib/sysutils.h"
#include "classlib/typinfo.h"

namespace {
constexpr long double kInt64Limit = 9223372036854775808.0L;  // 2^63

int64_t CheckedToInt64(long double R) {
  // The upper bound is excluded because 2^63 itself does not fit, while -2^63 does.
  if (std::isnan(R) || R >= kInt64Limit || R < -kInt64Limit)
    throw EInvalidOp("'" + FloatToStr(R) + "' is outside the range of integers");
  return int64_t(R);
}
}  // namespace

int64_t Round(double X) { return CheckedToInt64(std::nearbyint(X)); }
int64_t Round(long double X) { return CheckedToInt64(std::nearbyintl(X)); }
int64_t Trunc(double X) { return CheckedToInt64(std::trunc(X)); }
int64_t Trunc(long double X) { return CheckedToInt64(std::truncl(X)); }

namespace {
std::atomic<TObjectLifeObserver> GLifeObserver{nullptr};
}  // namespace

void SetObjectLifeObserver(TObjectLifeObserver Observer) { GLifeObserver.store(Observer, std::memory_order_release); }

TObject::TObject() {
  if (TObjectLifeObserver O = GLifeObserver.load(std::memory_order_acquire)) O(this, true);
}

TObject::~TObject() {
  // The derived parts are already destroyed here, so virtual calls through the pointer no longer
  // reach them.
  if (TObjectLifeObserver O = GLifeObserver.load(std::memory_order_acquire)) O(this, false);
}

std::string TObject::ClassName() const {
  TClass C = ClassType();
  if (C && C->Type == std::type_index(typeid(*this))) return C->ClassName;
  int Status = 0;
  std::unique_ptr<char, void (*)(void*)> Name(abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &Status), std::free);
  std::string Result = Status == 0 && Name ? Name.get() : typeid(*this).name();
  size_t Colon = Result.rfind("::");
  // Template names keep their qualifiers, because the last "::" may lie inside the arguments.
  if (Colon != std::string::npos && Result.find('<') == std::string::npos) Result.erase(0, Colon + 2);
  return Result;
}

bool TObject::InheritsFrom(TClass AClass) const { return AClass && AClass->IsInstance && AClass->IsInstance(this); }
