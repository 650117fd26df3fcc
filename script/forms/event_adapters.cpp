/*
 * Turns control events into calls of script procedures. Each Handler() returns a std::any holding
 * a lambda of one exact event type; when fired, the lambda finds its adapter through the shared
 * cell, converts the arguments to variants and runs the procedure through CallHandler. Events with
 * reference arguments then read the parameters back with ParamValue, counting from 0 for Sender.
 */
#include "script/forms/event_adapters.h"

#include "classlib/controls.h"
#include "classlib/forms.h"
#include "classlib/sysutils.h"

namespace {

Variant IntV(int64_t V) { return Variant(int32_t(V)); }
Variant Shift(TShiftState S) { return Variant(int32_t(S.Bits())); }
// A null object is passed as the integer 0.
Variant Obj(TObject* O) { return O ? Variant(O) : Variant(int32_t(0)); }

std::string CharText(char32_t C) {
  std::string S;
  AppendCodePoint(S, C);
  return S;
}

// The first character of a text; an empty text is the character #0.
char32_t FirstChar(const std::string& S) {
  if (S.empty()) return 0;
  size_t I = 0;
  return NextCodePoint(S, I);
}

}  // namespace

TscEventAdapter::TscEventAdapter(TObject* AInstance, TscProcVariable* AProc)
    : TscCustomEvent(AInstance, AProc), Cell(std::make_shared<TscEventAdapter*>(this)) {}

// The lambdas share ownership of the cell, so it outlives the adapter and they can still read the
// nullptr written here.
TscEventAdapter::~TscEventAdapter() { *Cell = nullptr; }

void TscEventAdapter::CallHandler(const std::vector<Variant>& Args) {
  if (Proc->Executing) return;
  // Stops at the shorter of the two lists, so a procedure may declare fewer parameters than the
  // event supplies.
  for (int I = 0; I < Proc->ParamCount() && size_t(I) < Args.size(); ++I) Proc->Param(I)->StoreValue(Args[size_t(I)]);
  Proc->FetchValue();
}

bool TscEventAdapter::ParamValue(int I, Variant& V) const {
  if (I >= Proc->ParamCount()) return false;
  V = Proc->Param(I)->Value;
  // A parameter left Null or Empty counts as no answer, so the host's argument is not overwritten
  // with a converted blank.
  return !V.IsNull() && !V.IsEmpty();
}

std::any TscNotifyEvent::Handler() {
  // The lambda captures the cell and not this, so it can be called after the adapter is gone.
  return TNotifyEvent([C = Cell](TObject* Sender) { if (TscEventAdapter* A = *C) A->CallHandler({Obj(Sender)}); });
}

std::any TscMouseEvent::Handler() {
  return TMouseEvent([C = Cell](TObject* Sender, TMouseButton Button, TShiftState S, int X, int Y) {
    TscEventAdapter* A = *C;
    if (!A) return;
    A->CallHandler({Obj(Sender), IntV(int(Button)), Shift(S), IntV(X), IntV(Y)});
  });
}

std::any TscMouseMoveEvent::Handler() {
  return TMouseMoveEvent([C = Cell](TObject* Sender, TShiftState S, int X, int Y) { if (TscEventAdapter* A = *C) A->CallHandler({Obj(Sender), Shift(S), IntV(X), IntV(Y)}); });
}

std::any TscKeyEvent::Handler() {
  return TKeyEvent([C = Cell](TObject* Sender, WORD& Key, TShiftState S) {
    TscEventAdapter* A = *C;
    if (!A) return;
    A->CallHandler({Obj(Sender), IntV(Key), Shift(S)});
    Variant V;
    // Parameter 1 is read back even if the script did not change it; the key then simply gets its
    // own value again.
    if (A->ParamValue(1, V)) Key = WORD(V.AsInteger());
  });
}

std::any TscKeyPressEvent::Handler() {
  return TKeyPressEvent([C = Cell](TObject* Sender, char32_t& Key) {
    TscEventAdapter* A = *C;
    if (!A) return;
    A->CallHandler({Obj(Sender), Variant(CharText(Key))});
    Variant V;
    // Only the first character returns to the control: 'ab' gives a, and an empty text gives #0.
    if (A->ParamValue(1, V)) Key = FirstChar(V.AsString());
  });
}

std::any TscCloseEvent::Handler() {
  return TCloseEvent([C = Cell](TObject* Sender, TCloseAction& Action) {
    TscEventAdapter* A = *C;
    if (!A) return;
    A->CallHandler({Obj(Sender), IntV(int(Action))});
    Variant V;
    if (A->ParamValue(1, V)) {
      int A = V.AsInteger();
      // An ordinal outside the close actions would leave the form in no defined state.
      if (A >= int(TCloseAction::caNone) && A <= int(TCloseAction::caMinimize)) Action = TCloseAction(A);
    }
  });
}

std::any TscCloseQueryEvent::Handler() {
  return TCloseQueryEvent([C = Cell](TObject* Sender, bool& CanClose) {
    TscEventAdapter* A = *C;
    if (!A) return;
    A->CallHandler({Obj(Sender), Variant(CanClose)});
    Variant V;
    if (A->ParamValue(1, V)) CanClose = V.AsBoolean();
  });
}

std::any TscCanResizeEvent::Handler() {
  return TCanResizeEvent([C = Cell](TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize) {
    TscEventAdapter* A = *C;
    if (!A) return;
    A->CallHandler({Obj(Sender), IntV(NewWidth), IntV(NewHeight), Variant(Resize)});
    Variant V;
    // The three results are taken back independently, so a procedure that declares only Sender and
    // the width can change the width and leaves the other two alone.
    if (A->ParamValue(1, V)) NewWidth = V.AsInteger();
    if (A->ParamValue(2, V)) NewHeight = V.AsInteger();
    if (A->ParamValue(3, V)) Resize = V.AsBoolean();
  });
}
