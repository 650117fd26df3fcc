#pragma once
// What a filter editor learns from a filter: each filter describes its editable parameters to a
// builder (scroll bars, number fields, check boxes, colour choices, choices), and the builder
// makes the controls. A control shows its parameter's value, writes the user's change into it
// and then calls the change handler it was given. No window of the program edits filters: an
// editor brings its own builder.
#include <cmath>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

// Called after a control has written its parameter.
using TFilterChangeEvent = std::function<void()>;

// A parameter as a control reads and writes it: a whole number (a fractional parameter is
// rounded, a Boolean is 0 or 1, an enumeration is its value's index, a colour its value).
struct TFilterParam {
  std::string Name;  // the published property's name
  std::function<int()> Get;
  std::function<void(int)> Set;
};

template <class T>
TFilterParam FilterParam(std::string Name, T& Value) {
  return TFilterParam{std::move(Name),
                      [&Value] {
                        if constexpr (std::is_floating_point_v<T>) return int(std::nearbyint(Value));
                        else return int(Value);
                      },
                      [&Value](int V) { Value = static_cast<T>(V); }};
}

// A scroll bar made by the builder; a filter may give it a new range while the editor is open.
class TFilterScrollBar {
public:
  virtual ~TFilterScrollBar() = default;
  virtual void SetRange(int Min, int Max) = 0;
};

class TFilterEditorBuilder {
public:
  virtual ~TFilterEditorBuilder() = default;
  // A scroll bar from Min to Max; it belongs to the builder and lives as long as its editor.
  virtual TFilterScrollBar* AddScrollBar(const TFilterParam& Param, int Min, int Max,
                                         const TFilterChangeEvent& OnChange) = 0;
  virtual void AddNumber(const TFilterParam& Param, int Min, int Max, const std::string& Caption,
                         const TFilterChangeEvent& OnChange) = 0;
  virtual void AddCheckBox(const TFilterParam& Param, const std::string& Caption,
                           const TFilterChangeEvent& OnChange) = 0;
  virtual void AddColor(const TFilterParam& Param, const std::string& Caption, const TFilterChangeEvent& OnChange) = 0;
  // Values: the enumeration's value names in order; the parameter is the chosen one's index.
  virtual void AddChoice(const TFilterParam& Param, const std::vector<std::string>& Values,
                         const TFilterChangeEvent& OnChange) = 0;
};

// State that belongs to the one filter object an editor was made for: copying a filter leaves
// the copy's own value alone.
template <class T>
struct TEditorOnly {
  T Value{};
  TEditorOnly() = default;
  TEditorOnly(const TEditorOnly&) {}
  TEditorOnly& operator=(const TEditorOnly&) { return *this; }
};
