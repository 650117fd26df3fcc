#pragma once
// Component streaming: the text layout format of the program's windows, its reader (which
// creates the components by class name, sets their published properties and binds event
// handlers by name from a per-form handler table) and its writer; the store of layouts by name.
//
// The format:
//   // comment
//   Form1 : TForm1 {
//     Caption = "Орвалин"            strings in double quotes (\" \\ \n \t \xHH escapes)
//     Width = 1100                    integers (also $hex), floats
//     Color = clBtnFace               identifiers: enumeration values, colours, True/False,
//                                     component references (nil for none)
//     Font.Style = [fsBold]           sub-object properties by dotted path; sets in brackets
//     OnShow = @FormShow              event handlers by name
//     Picture.Data = #0A1B...#        binary data as hexadecimal
//     Columns = ( { Width = 50 } { Width = 60 } )   collections
//     Items.Strings = ( "один" "два" )   string lists (written only when not empty; the older
//                                     one-text form Items = "один\nдва" still reads)
//     Panel1 : TPanel { ... }         owned components, nested under their parent
//     Data = #0A1B...#                 properties the object defines itself (DefineProperties),
//     DataSources = ( "a" "b" )       after the published ones; filer values as text
//   }
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classlib/collection.h"
#include "classlib/persistent.h"
#include "classlib/strings.h"
#include "classlib/sysutils.h"
#include "classlib/typinfo.h"

// Fields and handlers of a form, bound by name when its layout is read.
class TLayoutBindings {
 public:
  // A component field: Ref receives the component named Name (its class must fit).
  template <class T>
  TLayoutBindings& Field(const std::string& Name, T*& Ref) {
    FFields[UpperCase(Name)] = [&Ref](TComponent* C) {
      T* Typed = dynamic_cast<T*>(C);
      if (C && !Typed) return false;
      Ref = Typed;
      return true;
    };
    return *this;
  }
  // An event handler with the event's exact function type.
  template <class F>
  TLayoutBindings& Handler(const std::string& Name, F Fn) {
    FHandlers[UpperCase(Name)].push_back(std::any(Fn));
    return *this;
  }
  // A handler that is a method of the form: the event type follows from its signature.
  template <class C, class R, class... A>
  TLayoutBindings& On(const std::string& Name, C* Obj, R (C::*Fn)(A...)) {
    std::function<R(A...)> F = [Obj, Fn](A... Args) { return (Obj->*Fn)(std::forward<A>(Args)...); };
    return Handler(Name, F);
  }
  const std::map<std::string, std::function<bool(TComponent*)>>& Fields() const { return FFields; }
  // The handler called Name that fits an event of the given property, or nullptr.
  const std::vector<std::any>* FindHandler(const std::string& Name) const;

 private:
  std::map<std::string, std::function<bool(TComponent*)>> FFields;
  std::map<std::string, std::vector<std::any>> FHandlers;
};

// String-list properties. Reflection describes them as one text (scripts read and write them so);
// a class also names them here, with the list behind the property, and layouts then keep them
// as lists, item by item. Described once per class during registration.
using TStringsAccessor = std::function<TStrings*(TObject* Instance)>;
void RegisterStringsProperty(const std::string& PropName, TStringsAccessor Get);
template <class T, class G>
void RegisterStringsProperty(const std::string& PropName, G Getter) {
  RegisterStringsProperty(PropName, TStringsAccessor([Getter](TObject* O) -> TStrings* {
                            T* t = dynamic_cast<T*>(O);
                            return t ? std::invoke(Getter, t) : nullptr;
                          }));
}
// The list behind a string-list property of Instance, or nullptr for any other property.
TStrings* StringsPropertyList(TObject* Instance, const std::string& PropName);

// Layouts by name: registered text (tests) or a provider (the program's embedded files).
void RegisterLayout(const std::string& Name, const std::string& Text);
void SetLayoutProvider(std::function<std::optional<std::string>(const std::string& Name)> Provider);
std::optional<std::string> FindLayout(const std::string& Name);

// How deep components, collections and value lists of a layout may open inside one another: as
// deep as the window system nests child windows. A deeper layout is refused with EReadError.
constexpr int MaxLayoutNesting = 50;
// How many components one layout may create besides its root: as many windows as the window
// system gives one program. Every new component is announced to all the others of its owner, so
// the work of a read grows with the square of their number; a larger layout is refused with
// EReadError.
constexpr int MaxLayoutComponents = 10000;

// Reads Text into Root (root properties, owned components, handlers). Raises EReadError with the
// line number for malformed text, unknown classes, properties or handlers.
void ReadComponentText(TComponent* Root, const std::string& Text, const TLayoutBindings& Bindings);
// Reads the layout registered under LayoutName; EReadError when there is none.
void ReadFormLayout(TComponent* Root, const std::string& LayoutName, const TLayoutBindings& Bindings);
// Writes Root and the components it owns in the layout format.
std::string WriteComponentText(TComponent* Root);
// The handler name bound to an event of a component when its layout was read ("" when none).
std::string BoundHandlerName(TComponent* Root, TObject* Instance, const std::string& EventName);
void SetBoundHandlerName(TComponent* Root, TObject* Instance, const std::string& EventName, const std::string& Handler);
