#pragma once
// Streams as script objects. The class library's streams are no TObject, so scripts hold them
// through these small holders, registered for scripts as TStream, TFileStream and TMemoryStream.
#include <memory>

#include "classlib/streams.h"
#include "classlib/system.h"
#include "classlib/variant.h"

class TscStreamObject : public TObject {
public:
  TscStreamObject() = default;
  // Holds Stream without owning it (a stream the host hands to a script).
  explicit TscStreamObject(TStream* AStream) : Stream(AStream) {}
  explicit TscStreamObject(std::unique_ptr<TStream> AStream) : Owned(std::move(AStream)), Stream(Owned.get()) {}
  std::unique_ptr<TStream> Owned;
  TStream* Stream = nullptr;
};

class TscFileStreamObject : public TscStreamObject {
public:
  using TscStreamObject::TscStreamObject;
};

class TscMemoryStreamObject : public TscStreamObject {
public:
  TscMemoryStreamObject() : TscStreamObject(std::make_unique<TMemoryStream>()) {}
  TMemoryStream* Memory() { return static_cast<TMemoryStream*>(Stream); }
};

// The stream a script value holds (nullptr for nil); raises for other objects.
TStream* ScStreamOf(const Variant& V);
