#pragma once
// Event adapters: objects that carry a host event handler of the exact type a control expects
// and run a script procedure when the control fires the event. One adapter is made per binding
// (Button1.OnClick := 'Button1Click'); the binding program's name table owns it.
#include <any>
#include <functional>
#include <memory>
#include <vector>

#include "script/items.h"

class TscEventAdapter : public TscCustomEvent {
public:
  TscEventAdapter(TObject* AInstance, TscProcVariable* AProc);
  ~TscEventAdapter() override;

protected:
  // The handlers stored into controls reach their adapter through this cell, which the adapter
  // empties when it goes (with its program): a control that outlives the program then fires a
  // handler that does nothing instead of running freed script code.
  std::shared_ptr<TscEventAdapter*> Cell;

public:
  // Stores Args into the procedure's leading parameters and runs it, unless the procedure is
  // running already (the event fired again from inside its own handler): then nothing runs and
  // the write-back reads what the running activation holds.
  void CallHandler(const std::vector<Variant>& Args);
  // Parameter I's value for a var write-back; false when the procedure has no such parameter,
  // so the host's argument stays as it was.
  bool ParamValue(int I, Variant& V) const;
};

class TscNotifyEvent : public TscEventAdapter {
public:
  using TscEventAdapter::TscEventAdapter;
  std::any Handler() override;
  int ArgumentCount() const override { return 1; }
};

class TscMouseEvent : public TscEventAdapter {
public:
  using TscEventAdapter::TscEventAdapter;
  std::any Handler() override;
  int ArgumentCount() const override { return 5; }
};

class TscMouseMoveEvent : public TscEventAdapter {
public:
  using TscEventAdapter::TscEventAdapter;
  std::any Handler() override;
  int ArgumentCount() const override { return 4; }
};

class TscKeyEvent : public TscEventAdapter {
public:
  using TscEventAdapter::TscEventAdapter;
  std::any Handler() override;
  int ArgumentCount() const override { return 3; }
};

class TscKeyPressEvent : public TscEventAdapter {
public:
  using TscEventAdapter::TscEventAdapter;
  std::any Handler() override;
  int ArgumentCount() const override { return 2; }
};

class TscCloseEvent : public TscEventAdapter {
public:
  using TscEventAdapter::TscEventAdapter;
  std::any Handler() override;
  int ArgumentCount() const override { return 2; }
};

class TscCloseQueryEvent : public TscEventAdapter {
public:
  using TscEventAdapter::TscEventAdapter;
  std::any Handler() override;
  int ArgumentCount() const override { return 2; }
};

class TscCanResizeEvent : public TscEventAdapter {
public:
  using TscEventAdapter::TscEventAdapter;
  std::any Handler() override;
  int ArgumentCount() const override { return 4; }
};

// The adapter class value AddEvent takes, for adapter type A.
template <class A>
TscEventAdapterClass ScAdapter() {
  return [](TObject* Instance, TscProcVariable* Proc) -> std::unique_ptr<TscCustomEvent> { return std::make_unique<A>(Instance, Proc); };
}
