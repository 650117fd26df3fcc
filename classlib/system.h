#pragma once
// TObject, class references, small set type and the class library's rounding rules.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "classlib/sets.h"
#include "classlib/sysutils.h"

struct TClassInfo;
// A class reference: the reflection record of a class (see classlib/typinfo.h).
using TClass = const TClassInfo*;

// Root of the class hierarchy. Objects are freed by plain delete; Free() is that delete and
// tolerates a null receiver only through FreeAndNil.
class TObject {
public:
  TObject();
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject();

  // The registered name of the most derived class, or its C++ name when it is not registered.
  std::string ClassName() const;
  // The reflection record of the most derived registered class (never null: TObject is registered).
  TClass ClassType() const;
  // True when this object is an instance of AClass or of a class derived from it.
  bool InheritsFrom(TClass AClass) const;
  void Free() { delete this; }
};

// Told of every object as its life begins (Born) and as it ends, on the thread that makes or frees
// it, when set: the script engine so knows which of the objects its scripts hold are gone. One
// observer per process; nullptr for none.
using TObjectLifeObserver = void (*)(TObject* Obj, bool Born);
void SetObjectLifeObserver(TObjectLifeObserver Observer);

template <class T>
inline void FreeAndNil(T*& Obj) {
  T* Tmp = Obj;
  Obj = nullptr;
  delete Tmp;
}

// Round half to even, as the class library's Round. Raises EInvalidOp "'<X>' is outside the range
// of integers" for NaN, infinities and values that do not fit in Int64 (Trunc too).
int64_t Round(double X);
int64_t Round(long double X);
// Truncation toward zero.
int64_t Trunc(double X);
int64_t Trunc(long double X);
inline double Frac(double X) { return X - std::trunc(X); }
inline long double Frac(long double X) { return X - std::trunc(X); }
inline double Int(double X) { return std::trunc(X); }
inline long double Int(long double X) { return std::trunc(X); }
