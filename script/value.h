#pragma once
// Script values are the class library's Variant; object references are TObject pointers
// (varObject) and host classes are its class references. This header adds the few operations
// the engine needs on top: index-array access, variant operators by name, code-point helpers.
#include <cstdint>
#include <string>
#include <vector>

#include "classlib/typinfo.h"
#include "classlib/variant.h"

using TscValue = Variant;
// A host class as scripts see it: the class library's reflection record.
using TscClassRef = TClassInfo;

// The largest text a script may make (16 MB) and the most elements of one of its arrays (4 Mi, of 16
// bytes each): a script that asks for more stops with EOutOfMemory, a run-time error, before the
// memory is taken.
inline constexpr size_t ScMaxTextBytes = size_t(16) << 20;
inline constexpr uint64_t ScMaxArrayCount = uint64_t(1) << 22;
// Raises EOutOfMemory when a text of Bytes bytes would pass ScMaxTextBytes.
void ScCheckTextSize(size_t Bytes);

// VarArrayCreate within ScMaxArrayCount.
Variant ScArrayOfBounds(const std::vector<int>& Bounds, TVarType ElementType = varVariant);
// A variant array with the given (low, high) bounds per dimension; elements Unassigned.
Variant ScArrayCreate(const std::vector<int32_t>& Low, const std::vector<int32_t>& High);
Variant ScArrayGet(const Variant& A, const int32_t* Index, size_t Count);
void ScArrayPut(Variant& A, const int32_t* Index, size_t Count, const Variant& V);
// Resizes a one-dimensional array so that its high bound becomes NewHigh (elements kept).
void ScArrayRedim(Variant& A, int32_t NewHigh);
// The class of the object a value references; nullptr for anything else.
TClass ScObjectClass(const Variant& V);
// The object a value references: nil for Null, Unassigned and 0; anything else raises, and so
// does an object that was freed after a script was handed it (SObjectFreed).
TObject* ScObject(const Variant& V);
// Notes the object a script was just handed (by a member, a function or, with Created, by its
// own constructor), so that using it after it is freed, by the script or by its owner, becomes
// an error instead of a use of freed memory. Values other than live objects are left alone.
void ScNoteObject(const Variant& V, bool Created);
// Whether a script made Obj with a constructor and it is still alive: a script frees only those.
bool ScCreatedByScript(TObject* Obj);
// A host's say before a script frees an object it made (TObject.Free): a check raises to keep an
// object that something running still uses, such as a report's object while the report prints
// it. Checks are added once, as hosts register their bindings, and stay for the process.
using TScFreeCheck = void (*)(TObject* Obj);
void ScAddFreeCheck(TScFreeCheck Check);
// Runs every check on Obj, raising as the first refusing one does.
void ScCheckFree(TObject* Obj);

Variant ScAdd(const Variant& L, const Variant& R);
Variant ScSub(const Variant& L, const Variant& R);
Variant ScMul(const Variant& L, const Variant& R);
Variant ScDivFloat(const Variant& L, const Variant& R);
Variant ScNeg(const Variant& V);
Variant ScNot(const Variant& V);
// -1, 0, 1; Null sorts before everything and equals only Null.
int ScCompare(const Variant& L, const Variant& R);
bool ScEquals(const Variant& L, const Variant& R);

size_t Utf8Length(const std::string& S);
// Byte offset of code point Index (0-based); S.size() when past the end.
size_t Utf8Offset(const std::string& S, size_t Index);
// Text -> number: an integer (decimal or $hex / 0x hex, Int64 when it does not fit) or a float.
bool TextToNumber(const std::string& S, Variant& Out);
