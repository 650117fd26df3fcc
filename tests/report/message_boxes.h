#pragma once
// Message boxes in report_test. The error modes and the help command show a box only where the
// program has an application, and any case that makes a form makes one, so a later case of the
// same process would wait for a click that never comes. A hook reads and closes every message box
// the process opens: a case that expects boxes collects them with TExpectedMessageBoxes; any other
// box fails the case that opened it, naming its caption and text.
#include <string>
#include <vector>

#include "classlib/forms.h"

struct TSeenMessageBox {
  std::string Caption, Text;
};

class TExpectedMessageBoxes {
public:
  TExpectedMessageBoxes();
  ~TExpectedMessageBoxes();
  TExpectedMessageBoxes(const TExpectedMessageBoxes&) = delete;
  TExpectedMessageBoxes& operator=(const TExpectedMessageBoxes&) = delete;

  const std::vector<TSeenMessageBox>& Seen() const { return FSeen; }

private:
  friend struct TMessageBoxReader;
  TExpectedMessageBoxes* FOuter = nullptr;
  std::vector<TSeenMessageBox> FSeen;
};

// The application for a case whose boxes need one: made when the process has none and freed when
// the case ends, so the cases after it run as they would alone.
class TCaseApplication {
public:
  TCaseApplication() : FMade(Application == nullptr) { InitApplication(); }
  ~TCaseApplication() {
    if (FMade) DoneApplication();
  }
  TCaseApplication(const TCaseApplication&) = delete;
  TCaseApplication& operator=(const TCaseApplication&) = delete;

private:
  bool FMade;
};
